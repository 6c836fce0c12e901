#pragma once
// The talking clock's voices: folders of recorded words that the build speaks and the first run
// puts where the clock's settings and its "Default" buttons point.
#include "runtime/services.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace ClockVoices {

// Each generated voice (its folder under the build's voices/) and the stored folders it fills.
const std::vector<std::pair<QString, QStringList>>& placements();

// Copies every file missing from the voice folders out of `sourceDir` (default: the build's
// voices folder). Files already there are left alone. Returns how many were copied.
int install(const Paths& paths, const QString& sourceDir = QString());

} // namespace ClockVoices
