#pragma once
// The talking clock's voices: folders of recorded words that the build speaks and the first run
// puts where the clock's settings and its "Default" buttons point.
#include "engine/program_files.h"
#include "runtime/services.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace ClockVoices {

// Each generated voice (its folder under the build's voices/) and the stored folders it fills.
const std::vector<std::pair<QString, QStringList>>& placements();

// The voice folders to fill from `sourceDir` (default: the build's voices folder).
std::vector<ProgramFiles::Placement> toPlace(const QString& sourceDir = QString());

// Places every file missing from the voice folders, without a sync; files already there are
// left alone. Returns how many were placed.
int install(const Paths& paths, const QString& sourceDir = QString());

} // namespace ClockVoices
