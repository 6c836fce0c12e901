#include "engine/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace ProgramFiles {

const QStringList& names() {
    static const QStringList list{"EndNews.wav", "WarnNews.wav", "Beacon.wav",
                                  "RF.wav",      "IP.wav",       "NoStationConnected.wav"};
    return list;
}

const std::vector<VoiceFolder>& voiceFolders() {
    static const std::vector<VoiceFolder> folders{
        {"us", kFolder},
        {"us", "C:\\Program Files\\Tolvane\\"},
        {"m", "C:\\Tolvaine\\M\\"},
        {"f_uk", "C:\\Tolvaine\\F_UK\\"},
        {"m_uk", "C:\\Tolvaine\\M_UK\\"},
        {"other", "C:\\Tolvaine\\Other\\"},
        {"f", "C:\\Tolvaine\\F\\"},
    };
    return folders;
}

const QStringList& voiceNames() {
    static const QStringList list = [] {
        QStringList l{"Blank",         "DingDong",    "DingDong2", "GoodMorning",
                      "GoodAfternoon", "GoodEvening", "TheTimeIs", "Hour",
                      "Minutes",       "AM",          "PM"};
        for (int n = 0; n < 60; ++n)
            l << QString::asprintf("%02d", n);
        for (QString& name : l)
            name += ".wav";
        return l;
    }();
    return list;
}

QString defaultSourceDir() {
    const QString fromEnv = qEnvironmentVariable("TARVELO_ASSET_DIR");
    if (!fromEnv.isEmpty()) return fromEnv;
#ifdef TARVELO_ASSET_DIR
    return QStringLiteral(TARVELO_ASSET_DIR);
#else
    return QString();
#endif
}

bool complete(const Paths& paths) {
    for (const QString& name : names())
        if (!QFileInfo(paths.local(kFolder + name)).isFile()) return false;
    return true;
}

namespace {
// Copies one file unless it is in place, under a temporary name first, so an interrupted copy
// never leaves a half file that a later start would take for complete.
bool placeFile(const QString& source, const QString& target) {
    if (QFileInfo(target).isFile() || !QFileInfo(source).isFile()) return false;
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString partial = target + ".part";
    QFile::remove(partial);
    if (QFile::copy(source, partial) && QFile::rename(partial, target)) return true;
    QFile::remove(partial);
    return false;
}
} // namespace

int install(const Paths& paths, const QString& sourceDir) {
    const QString from = sourceDir.isEmpty() ? defaultSourceDir() : sourceDir;
    if (from.isEmpty()) return 0;
    int copied = 0;
    for (const QString& name : names())
        copied += placeFile(QDir(from).filePath(name), paths.local(kFolder + name));
    return copied;
}

int installVoices(const Paths& paths, const QString& sourceDir, int count) {
    const QString from = sourceDir.isEmpty() ? defaultSourceDir() : sourceDir;
    if (from.isEmpty()) return 0;
    const auto& folders = voiceFolders();
    const size_t n = count < 0 ? folders.size() : std::min(folders.size(), size_t(count));
    int copied = 0;
    for (size_t i = 0; i < n; ++i)
        for (const QString& name : voiceNames())
            copied += placeFile(QDir(from).filePath("voices/" + folders[i].built + "/" + name),
                                paths.local(folders[i].stored + name));
    return copied;
}

} // namespace ProgramFiles
