#include "engine/program_files.h"

#include "runtime/staged_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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

// A copy is written under its file's name, this and six letters or digits of its own, so that
// no two processes ever write the same file (two nodes' copies of the suite may share one data
// folder) and what a killed copy left can be told from the sysop's files. Earlier versions wrote
// every copy as its file's name and ".part", a name shared by all.
const StagedFile::Naming kPlaceNaming{QStringLiteral(".tarvelo-place-"), QStringLiteral(".part")};

// How often a copy whose temporary file another copy's start removed is written again.
constexpr int kRewrites = 3;

// SourceFailed: the source could not be read whole; the other files of its folder are still
// copied.
enum class Copy { Written, NoSource, SourceFailed, Failed };

// Writes one copy of source under a temporary name beside its target (brought to the disk when
// syncNow) and closes it: some hundreds are written before one sync names them all, more than a
// process may hold open. On failure nothing is left and why says what went wrong.
Copy copyTo(const QString& source, StagedFile& file, bool syncNow, QString* why) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return Copy::NoSource;
    // Read to its end, not to the size it had: a source the disk fails part of the way through
    // would be placed cut short (a short read ends readAll() without an error), and a file
    // already placed is never placed again, so such a copy is no copy.
    QByteArray bytes;
    for (char block[65536];;) {
        const qint64 n = in.read(block, sizeof block);
        if (n < 0) {
            if (why) *why = source + ": " + in.errorString();
            return Copy::SourceFailed;
        }
        if (n == 0) break;
        bytes.append(block, n);
    }
    if (file.create(why) && file.write(bytes.constData(), bytes.size(), why) &&
        (!syncNow || file.sync(why)) && file.close(why))
        return Copy::Written;
    file.discard();
    return Copy::Failed;
}

// Brings what was written in these folders to the disk: one call per file system rather than
// one per file. Gives why for each folder whose file system may not have kept what was written
// there (its sync failed, or it could not be asked to sync).
std::map<QByteArray, QString> syncFileSystems(const QSet<QByteArray>& folders) {
    const auto error = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    std::map<dev_t, QString> synced; // each file system's why, empty when it kept all
    std::map<QByteArray, QString> unsynced;
    for (const QByteArray& folder : folders) {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            unsynced[folder] = error();
            continue;
        }
        QString why;
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            why = error();
        } else {
            const auto [it, fresh] = synced.try_emplace(st.st_dev);
            if (fresh && ::syncfs(fd) != 0) it->second = error();
            why = it->second;
        }
        ::close(fd);
        if (!why.isEmpty()) unsynced[folder] = why;
    }
    return unsynced;
}

} // namespace

Placed place(const Paths& paths, const std::vector<Placement>& placements, Sync sync,
             const std::function<bool()>& stopAsked) {
    const auto stopped = [&] { return stopAsked && stopAsked(); };
    struct Copying {
        QString source;
        std::unique_ptr<StagedFile> file;
    };
    struct Folder {
        QStringList entries;           // as listed
        QSet<QString> present;         // file names in lower case
        QSet<QString> ours;            // the names the suite places here, as it writes them
        std::vector<Copying> copy;     // the files missing
        std::vector<Copying*> written; // those written under a temporary name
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
                f.entries = QDir(local).entryList(QDir::Files | QDir::Hidden);
            for (const QString& e : f.entries)
                f.present.insert(e.toLower());
        }
        if (!f.failure.isEmpty()) continue;
        for (const QString& name : files) {
            f.ours.insert(name);
            if (!f.present.contains(name.toLower())) {
                f.present.insert(name.toLower());
                // A FIFO, a device or a folder the sysop put at the name (or behind a link there)
                // is theirs, as a file is: left alone, and no reason to give up the folder.
                if (!notARegularFile(local + "/" + name).isEmpty()) continue;
                f.copy.push_back({QDir(p.sourceDir).filePath(name),
                                  std::make_unique<StagedFile>(local + "/" + name, kPlaceNaming)});
            }
        }
    }

    // What a start that was cut short left (a killed copy's temporary files, beside the files a
    // later start or another copy placed) goes. Another copy that is placing now may lose one of
    // its own so; it writes that copy again, or finds the file placed.
    for (auto& [local, f] : folders)
        for (const QString& e : f.entries)
            if (f.ours.contains(StagedFile::copyOf(e, kPlaceNaming)))
                StagedFile::removeIfAbandoned(local + "/" + e);

    // The folders are copied side by side: on a first start that is some 500 files. One sync
    // follows for them all.
    std::vector<std::future<void>> copying;
    for (auto& [local, folder] : folders) {
        if (folder.copy.empty()) continue;
        copying.push_back(std::async(std::launch::async, [&f = folder, &stopped] {
            for (Copying& c : f.copy) {
                if (stopped()) break;
                QString why;
                const Copy copy = copyTo(c.source, *c.file, false, &why);
                if (copy == Copy::SourceFailed || copy == Copy::Failed)
                    if (f.failure.isEmpty()) f.failure = why;
                if (copy == Copy::Failed) break;
                if (copy == Copy::Written) f.written.push_back(&c);
            }
        }));
    }
    for (auto& c : copying)
        c.get();

    Placed result;
    // Stopped before the sync: what was copied has no name yet, and goes with its StagedFile. The
    // files come again at the next start, which is quicker than a sync that the end would wait for.
    if (stopped()) return result;
    // The copies stand beside the files they will be (where a link the sysop put there points,
    // which may be another file system): those are the folders to sync.
    // Named as the file system names them: a link's target need not be UTF-8.
    const auto folderOf = [](const Copying* c) { return c->file->temporaryFolder(); };
    std::map<QByteArray, QString> unsynced;
    if (sync == Sync::AtTheEnd && copying.size() > 0) {
        QSet<QByteArray> touched;
        for (const auto& [local, f] : folders)
            for (const Copying* c : f.written)
                touched.insert(folderOf(c));
        unsynced = syncFileSystems(touched);
    }
    for (auto& [local, f] : folders) {
        for (Copying* c : f.written) {
            // A copy the disk may not have kept is not named as if it were: it goes, and comes
            // again at the next start.
            if (const auto failed = unsynced.find(folderOf(c)); failed != unsynced.end()) {
                c->file->discard();
                if (f.failure.isEmpty()) f.failure = failed->second;
                continue;
            }
            // A file that took the name meanwhile (another copy's, or the sysop's own) is kept.
            using Put = StagedFile::Put;
            using Named = StagedFile::Placed;
            Named named = c->file->putInPlace(Put::KeepExisting);
            for (int again = 0; named == Named::Gone && again < kRewrites && !stopped(); ++again) {
                // Another copy's start took this one's temporary file for a leftover: it is
                // written anew, and synced on its own.
                QString why;
                if (copyTo(c->source, *c->file, sync == Sync::AtTheEnd, &why) != Copy::Written) {
                    if (f.failure.isEmpty()) f.failure = why;
                    break;
                }
                named = c->file->putInPlace(Put::KeepExisting);
            }
            if (named == Named::Yes || named == Named::NameTaken)
                ++result.count;
            else if (f.failure.isEmpty() && !(named == Named::Gone && stopped()))
                f.failure = "a file cannot be named in it";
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
