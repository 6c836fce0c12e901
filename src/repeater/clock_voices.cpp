/*
 * Maps each voice folder of the build onto the stored folders it fills, and passes that list to
 * the program-file placer with no sync, returning the number of files it placed.
 */
#include "repeater/clock_voices.h"

#include "engine/program_files.h"

#include <QDir>

namespace ClockVoices {

const std::vector<std::pair<QString, QStringList>>& placements() {
    // A voice may fill several folders, and each folder becomes its own placement.
    static const std::vector<std::pair<QString, QStringList>> list{
        {"US", {"C:\\Program Files\\Tarvelo\\", "C:\\Program Files\\Tolvane\\"}},
        {"M", {"C:\\Tolvaine\\M\\"}},
        {"F_UK", {"C:\\Tolvaine\\F_UK\\"}},
        {"M_UK", {"C:\\Tolvaine\\M_UK\\"}},
        {"Other", {"C:\\Tolvaine\\Other\\"}},
        {"F", {"C:\\Tolvaine\\F\\"}},
    };
    return list;
}

std::vector<ProgramFiles::Placement> toPlace(const QString& sourceDir) {
    QString from = sourceDir;
    if (from.isEmpty()) {
        const QString assets = ProgramFiles::defaultSourceDir();
        // With no source given and no default asset folder, the list to place is empty.
        if (assets.isEmpty()) return {};
        from = QDir(assets).filePath("voices");
    }
    std::vector<ProgramFiles::Placement> out;
    for (const auto& [voice, folders] : placements())
        for (const QString& folder : folders)
            out.push_back({folder, QDir(from).filePath(voice), {}});
    return out;
}

int install(const Paths& paths, const QString& sourceDir) {
    return ProgramFiles::place(paths, toPlace(sourceDir), ProgramFiles::Sync::None).count;
}

} // namespace ClockVoices
