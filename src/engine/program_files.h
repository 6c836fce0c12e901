#pragma once
// The suite's own sound files (the end-of-news and warning announcements, the courtesy tones,
// the beacon) live in the program folder "C:\Program Files\Tarvelo\" of the drive root, where the
// windows' settings name them. The build generates them; the first run puts them in place.
#include "runtime/services.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace ProgramFiles {

// The stored Windows path of the program folder, with its trailing backslash.
inline const QString kFolder = QStringLiteral("C:\\Program Files\\Tarvelo\\");

// The files the program folder holds.
const QStringList& names();

// The talking clock's voices: where each generated voice goes on the drive root, by the folder
// the build spoke it into. Voice 1 also fills the program folder.
struct VoiceFolder {
    QString built;  // below the build's "voices" folder
    QString stored; // a stored Windows folder, with its trailing backslash
};
const std::vector<VoiceFolder>& voiceFolders();
// The files of one voice folder (every voice has the same names).
const QStringList& voiceNames();

// Where the build put the generated files.
QString defaultSourceDir();

// Copies every file missing from the program folder out of `sourceDir` (default: the build's).
// Files already there, including ones the user replaced, are left alone. Returns how many files
// were copied.
int install(const Paths& paths, const QString& sourceDir = QString());

// Copies every file missing from the voice folders (all of them, or the first `count` of
// voiceFolders()) the same way. Returns how many files were copied.
int installVoices(const Paths& paths, const QString& sourceDir = QString(), int count = -1);

// True when every file is in place.
bool complete(const Paths& paths);

} // namespace ProgramFiles
