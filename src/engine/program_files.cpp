#include "engine/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <map>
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

// A copy is written under its file's name, this and six letters or digits of its own (made
// with O_EXCL), so that no two processes ever write the same file (two nodes' copies of the
// suite may share one data folder) and what a killed copy left can be told from the sysop's
// files.
const QString kPartialInfix = QStringLiteral(".tarvelo-place-");
constexpr int kPartialTail = 6;
// Earlier versions wrote every copy as its file's name and this, a name shared by all.
const QString kSharedPartialSuffix = QStringLiteral(".part");

// How often a copy whose temporary file another copy's start removed is written again.
constexpr int kRewrites = 3;

QString errnoText(int error = errno) {
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isPartialTail(QStringView tail) {
    if (tail.size() != kPartialTail) return false;
    for (QChar c : tail)
        if (c.unicode() > 127 || !c.isLetterOrNumber()) return false;
    return true;
}

// True when entry is a temporary copy of one of the names, in either naming: only the suite's
// own names, so that no file of the sysop's that merely ends so is ever taken for one.
bool isPartialOf(const QString& entry, const QSet<QString>& names) {
    if (entry.endsWith(kSharedPartialSuffix) && names.contains(entry.chopped(kSharedPartialSuffix.size())))
        return true;
    const qsizetype at = entry.size() - kPartialTail - kPartialInfix.size();
    return at > 0 && QStringView(entry).sliced(at).startsWith(kPartialInfix) &&
           isPartialTail(QStringView(entry).sliced(entry.size() - kPartialTail)) &&
           names.contains(entry.left(at));
}

// A new file beside target under a temporary name of this copy's own; -1 (errno set) when none
// can be made.
int createPartial(const QString& target, QString* partial) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString tail;
        for (int i = 0; i < kPartialTail; ++i)
            tail += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        *partial = target + kPartialInfix + tail;
        const int fd =
            ::open(QFile::encodeName(*partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

enum class Copy { Written, NoSource, Failed };

// Writes one copy of source under a temporary name beside target (brought to the disk when
// syncNow); on failure removes it and says why.
Copy copyTo(const QString& source, const QString& target, bool syncNow, QString* partial, QString* why) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return Copy::NoSource;
    const QByteArray bytes = in.readAll();
    const int fd = createPartial(target, partial);
    if (fd < 0) {
        *why = errnoText();
        return Copy::Failed;
    }
    // A short write is no error of its own; the next write tells why (no room, too large).
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    int error = errno;
    if (done == bytes.size()) {
        if ((!syncNow || ::fsync(fd) == 0) && ::close(fd) == 0) return Copy::Written;
        error = errno;
    } else {
        ::close(fd);
    }
    *why = errnoText(error);
    ::unlink(QFile::encodeName(*partial).constData());
    return Copy::Failed;
}

bool nameTaken(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

enum class Named {
    Placed,  // under its name
    Already, // a file has that name already and is kept: another copy of the suite placed it
             // first, or the sysop put their own there
    Gone,    // the temporary copy is gone (another copy's start removed it) and the name is free
    Failed
};

// Gives a temporary copy its name, never replacing a file that has it.
Named giveName(const QString& partial, const QString& target) {
    const QByteArray from = QFile::encodeName(partial), to = QFile::encodeName(target);
    int done = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system that cannot rename so (NFS): a second link never replaces a file either.
        done = ::link(from.constData(), to.constData());
        if (done == 0) {
            ::unlink(from.constData());
        } else if (errno == EPERM || errno == EOPNOTSUPP) {
            // Nor links (some FUSE file systems): only a file put there in the moment between the
            // look and the rename is at risk.
            if (nameTaken(to)) {
                errno = EEXIST;
            } else {
                done = ::rename(from.constData(), to.constData());
            }
        }
    }
    if (done == 0) return Named::Placed;
    const int error = errno;
    if (error == ENOENT && !nameTaken(from)) return nameTaken(to) ? Named::Already : Named::Gone;
    ::unlink(from.constData());
    return error == EEXIST ? Named::Already : Named::Failed;
}

// Brings what was written in these folders to the disk: one call per file system rather than
// one per file.
void syncFileSystems(const QStringList& folders) {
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
}

} // namespace

Placed place(const Paths& paths, const std::vector<Placement>& placements, Sync sync,
             const std::function<bool()>& stopAsked) {
    const auto stopped = [&] { return stopAsked && stopAsked(); };
    struct Copying {
        QString source, target, partial;
    };
    struct Folder {
        QStringList entries;          // as listed
        QSet<QString> present;        // file names in lower case
        QSet<QString> ours;           // the names the suite places here, as it writes them
        std::vector<Copying> copy;    // the files missing
        std::vector<Copying> written; // those written under a temporary name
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
                f.copy.push_back({QDir(p.sourceDir).filePath(name), local + "/" + name, QString()});
            }
        }
    }

    // What a start that was cut short left (a killed copy's temporary files, beside the files a
    // later start or another copy placed) goes. Another copy that is placing now may lose one of
    // its own so; it writes that copy again, or finds the file placed.
    for (auto& [local, f] : folders)
        for (const QString& e : f.entries)
            if (isPartialOf(e, f.ours) && !QFileInfo(local + "/" + e).isSymLink())
                QFile::remove(local + "/" + e);

    // The folders are copied side by side: on a first start that is some 500 files. One sync
    // follows for them all.
    std::vector<std::future<void>> copying;
    for (auto& [local, folder] : folders) {
        if (folder.copy.empty()) continue;
        copying.push_back(std::async(std::launch::async, [&f = folder, &stopped] {
            for (Copying& c : f.copy) {
                if (stopped()) break;
                const Copy copy = copyTo(c.source, c.target, false, &c.partial, &f.failure);
                if (copy == Copy::Failed) break;
                if (copy == Copy::Written) f.written.push_back(c);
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
            for (const Copying& c : f.written)
                QFile::remove(c.partial);
        return result;
    }
    if (sync == Sync::AtTheEnd && copying.size() > 0) {
        QStringList touched;
        for (const auto& [local, f] : folders)
            touched << local;
        syncFileSystems(touched);
    }
    for (auto& [local, f] : folders) {
        for (Copying& c : f.written) {
            Named named = giveName(c.partial, c.target);
            for (int again = 0; named == Named::Gone && again < kRewrites && !stopped(); ++again) {
                // Another copy's start took this one's temporary file for a leftover: it is
                // written anew, and synced on its own.
                if (copyTo(c.source, c.target, sync == Sync::AtTheEnd, &c.partial, &f.failure) !=
                    Copy::Written)
                    break;
                named = giveName(c.partial, c.target);
            }
            if (named == Named::Placed || named == Named::Already)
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
