#include "repeater/clock_voices.h"

#include "engine/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ClockVoices {

const std::vector<std::pair<QString, QStringList>>& placements() {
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

int install(const Paths& paths, const QString& sourceDir) {
    QString from = sourceDir;
    if (from.isEmpty()) {
        const QString assets = ProgramFiles::defaultSourceDir();
        if (assets.isEmpty()) return 0;
        from = QDir(assets).filePath("voices");
    }
    int copied = 0;
    for (const auto& [voice, folders] : placements()) {
        const QDir source(QDir(from).filePath(voice));
        const QStringList files = source.entryList({"*.wav"}, QDir::Files, QDir::Name);
        for (const QString& folder : folders) {
            for (const QString& name : files) {
                const QString target = paths.local(folder + name);
                if (QFileInfo(target).isFile()) continue;
                QDir().mkpath(QFileInfo(target).absolutePath());
                // Under a temporary name first, so an interrupted copy never passes for a word.
                const QString partial = target + ".part";
                QFile::remove(partial);
                if (QFile::copy(source.filePath(name), partial) && QFile::rename(partial, target))
                    ++copied;
                else
                    QFile::remove(partial);
            }
        }
    }
    return copied;
}

} // namespace ClockVoices
