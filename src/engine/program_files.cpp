#include "engine/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <future>
#include <map>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

std::vector<Placement> placements(const QString& sourceDir) {
    const QString from = sourceDir.isEmpty() ? defaultSourceDir() : sourceDir;
    if (from.isEmpty()) return {};
    return {{kFolder, from, names()}};
}

QString Placed::message() const {
    if (folders.isEmpty()) return QString();
    return "The suite's own sound files could not be placed in these folders; the announcements, "
           "tones and clock words missing there will not play:\r\n\r\n" +
           folders.join("\r\n");
}

namespace {

enum class Copy { Written, NoSource, Failed };

// Writes one copy under a temporary name; on failure removes it and says why.
Copy copyTo(const QString& source, const QString& partial, QString* why) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return Copy::NoSource;
    const QByteArray bytes = in.readAll();
    QFile out(partial);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        // A short write is no error of its own; the next write tells why (no room, too large).
        qint64 written = 0, n = 0;
        while (written < bytes.size() &&
               (n = out.write(bytes.constData() + written, bytes.size() - written)) > 0)
            written += n;
        if (written == bytes.size()) {
            out.close();
            if (out.error() == QFileDevice::NoError) return Copy::Written;
        }
    }
    *why = out.errorString();
    out.close();
    QFile::remove(partial);
    return Copy::Failed;
}

// Brings what was written in these folders to the disk: one call per file system rather than
// one per file.
void syncFileSystems(const QStringList& folders) {
#ifdef Q_OS_LINUX
    QSet<dev_t> synced;
    for (const QString& folder : folders) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && !synced.contains(st.st_dev)) {
            synced.insert(st.st_dev);
            ::syncfs(fd);
        }
        ::close(fd);
    }
#else
    Q_UNUSED(folders);
#endif
}

} // namespace

Placed place(const Paths& paths, const std::vector<Placement>& placements, Sync sync,
             const std::function<bool()>& stopAsked) {
    const auto stopped = [&] { return stopAsked && stopAsked(); };
    struct Folder {
        QSet<QString> present;                         // file names in lower case
        std::vector<std::pair<QString, QString>> copy; // source, target
        QStringList written;                           // targets written under a temporary name
        QString failure;
    };
    std::map<QString, Folder> folders;      // by local path
    std::map<QString, QStringList> sources; // listed once each
    for (const Placement& p : placements) {
        QStringList files = p.names;
        if (files.isEmpty()) {
            auto [it, fresh] = sources.try_emplace(p.sourceDir);
            if (fresh) it->second = QDir(p.sourceDir).entryList({"*.wav"}, QDir::Files, QDir::Name);
            files = it->second;
        }
        if (files.isEmpty()) continue;
        const QString local = paths.local(p.folder);
        auto [it, fresh] = folders.try_emplace(local);
        Folder& f = it->second;
        if (fresh) {
            if (QString why; !makeFolder(local, &why))
                f.failure = why;
            else
                for (const QString& e : QDir(local).entryList(QDir::Files | QDir::Hidden))
                    f.present.insert(e.toLower());
        }
        if (!f.failure.isEmpty()) continue;
        for (const QString& name : files)
            if (!f.present.contains(name.toLower())) {
                f.present.insert(name.toLower());
                f.copy.emplace_back(QDir(p.sourceDir).filePath(name), local + "/" + name);
            }
    }

    // The folders are copied side by side: on a first start that is some 500 files.
    std::vector<std::future<void>> copying;
    for (auto& [local, folder] : folders) {
        if (folder.copy.empty()) continue;
        copying.push_back(std::async(std::launch::async, [&f = folder, &stopped] {
            for (const auto& [source, target] : f.copy) {
                if (stopped()) break;
                const Copy copy = copyTo(source, target + ".part", &f.failure);
                if (copy == Copy::Failed) break;
                if (copy == Copy::Written) f.written << target;
            }
        }));
    }
    for (auto& c : copying)
        c.get();

    Placed result;
    // Stopped before the sync: what was copied has no name yet, and goes. The files come again
    // at the next start, which is quicker than a sync that the end would wait for.
    if (stopped()) {
        for (const auto& [local, f] : folders)
            for (const QString& target : f.written)
                QFile::remove(target + ".part");
        return result;
    }
    if (sync == Sync::AtTheEnd && copying.size() > 0) {
        QStringList touched;
        for (const auto& [local, f] : folders)
            touched << local;
        syncFileSystems(touched);
    }
    for (auto& [local, f] : folders) {
        for (const QString& target : f.written) {
            if (QFile::rename(target + ".part", target)) {
                ++result.count;
                continue;
            }
            QFile::remove(target + ".part");
            if (f.failure.isEmpty()) f.failure = "a file cannot be named in it";
        }
        if (!f.failure.isEmpty()) result.folders << local + " (" + f.failure + ")";
    }
    return result;
}

Placing::Placing(const Paths& paths, std::vector<Placement> placements, Sync sync)
    : placing_(std::async(std::launch::async,
                          [paths, placements = std::move(placements), sync, stop = stopAsked_] {
                              return place(paths, placements, sync, [&stop] { return stop->load(); });
                          })) {}

Placing::~Placing() = default;

const Placed& Placing::result() {
    if (!placed_) placed_ = placing_.get();
    return *placed_;
}

bool Placing::stop(std::chrono::milliseconds bound) {
    stopAsked_->store(true);
    return placed_ || placing_.wait_for(bound) == std::future_status::ready;
}

int install(const Paths& paths, const QString& sourceDir) {
    return place(paths, placements(sourceDir), Sync::None).count;
}

bool complete(const Paths& paths) {
    for (const QString& name : names())
        if (!QFileInfo(paths.local(kFolder + name)).isFile()) return false;
    return true;
}

} // namespace ProgramFiles
