#pragma once
// The suite's own sound files (the end-of-news and warning announcements, the courtesy tones,
// the beacon) live in the program folder "C:\Program Files\Tarvelo\" of the drive root, where the
// windows' settings name them. The build generates them; the first run puts them in place.
#include "runtime/services.h"

#include <QString>
#include <QStringList>

namespace ProgramFiles {

// The stored Windows path of the program folder, with its trailing backslash.
inline const QString kFolder = QStringLiteral("C:\\Program Files\\Tarvelo\\");

// The files the program folder holds.
const QStringList& names();

// Where the build put the generated files.
QString defaultSourceDir();

// Copies every file missing from the program folder out of `sourceDir` (default: the build's).
// Files already there, including ones the user replaced, are left alone. Returns how many files
// were copied.
int install(const Paths& paths, const QString& sourceDir = QString());

// True when every file is in place.
bool complete(const Paths& paths);

} // namespace ProgramFiles
