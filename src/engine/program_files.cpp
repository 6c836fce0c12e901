#include "engine/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ProgramFiles {

const QStringList& names() {
    static const QStringList list{"EndNews.wav", "WarnNews.wav", "Beacon.wav",
                                  "RF.wav",      "IP.wav",       "NoStationConnected.wav"};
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

int install(const Paths& paths, const QString& sourceDir) {
    const QString from = sourceDir.isEmpty() ? defaultSourceDir() : sourceDir;
    if (from.isEmpty()) return 0;
    int copied = 0;
    for (const QString& name : names()) {
        const QString target = paths.local(kFolder + name);
        if (QFileInfo(target).isFile()) continue;
        const QString source = QDir(from).filePath(name);
        if (!QFileInfo(source).isFile()) continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Copy under a temporary name first, so an interrupted copy never leaves a half file
        // that a later start would take for complete.
        const QString partial = target + ".part";
        QFile::remove(partial);
        if (QFile::copy(source, partial) && QFile::rename(partial, target))
            ++copied;
        else
            QFile::remove(partial);
    }
    return copied;
}

} // namespace ProgramFiles
