#include "runtime/staged_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kTail = 6;
// As many links in a chain as the kernel follows in a path.
constexpr int kMostLinks = 40;

bool fail(QString* why, int error = errno) {
    if (why) *why = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool isTail(QStringView tail) {
    if (tail.size() != kTail) return false;
    for (QChar c : tail)
        if (c.unicode() > 127 || !c.isLetterOrNumber()) return false;
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True while path names the file open as fd.
bool namesOpenFile(const QByteArray& path, int fd) {
    struct stat named {
    }, open{};
    return ::lstat(path.constData(), &named) == 0 && ::fstat(fd, &open) == 0 && sameFile(named, open);
}

bool nameTaken(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

// Takes the lock that marks a file as being written. A file system that keeps no locks (some
// FUSE file systems) leaves the file unmarked, as every file was before: no leftover is ever
// removed there, which is the safe side.
enum class Lock { Taken, Held, Unsupported };
Lock takeLock(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::Held : Lock::Unsupported;
}

} // namespace

StagedFile::StagedFile(QString name, Naming naming) : name_(std::move(name)), naming_(std::move(naming)) {}

StagedFile::~StagedFile() {
    discard();
}

bool StagedFile::create(QString* why) {
    discard();
    // Looked up at each copy: a sysop may make or change the link between two saves.
    target_ = finalFile(name_, why);
    if (target_.isEmpty()) return false;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString tail;
        for (int i = 0; i < kTail; ++i)
            tail += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        const QString temporary = target_ + naming_.infix + tail;
        const QByteArray name = QFile::encodeName(temporary);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fail(why);
        }
        // Another start may have taken the new file for a leftover in the moment before the lock:
        // then it holds the lock or has removed the name, and this writer makes another.
        const Lock lock = takeLock(fd);
        if (lock == Lock::Held || (lock == Lock::Taken && !namesOpenFile(name, fd))) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        temporary_ = temporary;
        // The file keeps the permissions it had; a new one takes those the umask gives.
        struct stat old {};
        if (::stat(QFile::encodeName(target_).constData(), &old) == 0 &&
            ::fchmod(fd, old.st_mode & 07777) != 0) {
            const int error = errno;
            discard();
            return fail(why, error);
        }
        return true;
    }
    if (why) *why = QStringLiteral("no temporary copy could be made beside it");
    return false;
}

bool StagedFile::write(const char* bytes, qsizetype size, QString* why) {
    // A short write is no error of its own; the next write tells why (no room, too large).
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = ::write(fd_, bytes + done, size_t(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(why);
        if (n == 0) return fail(why, ENOSPC);
        done += n;
    }
    return true;
}

bool StagedFile::sync(QString* why) {
    return ::fsync(fd_) == 0 || fail(why);
}

void StagedFile::closeHandle() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool StagedFile::close(QString* why) {
    // The descriptor is gone after close whatever it answers: it is never closed twice.
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0 || fail(why);
}

StagedFile::Placed StagedFile::putInPlace(Put how, QString* why) {
    if (temporary_.isEmpty()) {
        fail(why, ENOENT);
        return Placed::Failed;
    }
    const QByteArray from = QFile::encodeName(temporary_), to = QFile::encodeName(target_);
    // Only this writer's own file is ever put in place: a name that no longer refers to it (the
    // file was taken for a leftover and the name made anew) is left to whoever made it.
    if (fd_ >= 0 && !namesOpenFile(from, fd_)) {
        closeHandle();
        temporary_.clear();
        fail(why, ENOENT);
        return Placed::Gone;
    }
    int done;
    if (how == Put::Replace) {
        // One rename: the final name always names a whole file, the old one or this one.
        done = ::rename(from.constData(), to.constData());
    } else {
        done = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system that cannot rename so (NFS): a second link never replaces a file either.
            done = ::link(from.constData(), to.constData());
            if (done == 0) {
                ::unlink(from.constData());
            } else if (errno == EPERM || errno == EOPNOTSUPP) {
                // Nor links (some FUSE file systems): only a file put there in the moment between
                // the look and the rename is at risk.
                if (nameTaken(to)) {
                    errno = EEXIST;
                } else {
                    done = ::rename(from.constData(), to.constData());
                }
            }
        }
    }
    const int error = errno;
    closeHandle();
    const QString temporary = std::exchange(temporary_, QString());
    if (done == 0) return Placed::Yes;
    fail(why, error);
    if (error == ENOENT && !nameTaken(from))
        return how == Put::KeepExisting && nameTaken(to) ? Placed::NameTaken : Placed::Gone;
    ::unlink(from.constData());
    return how == Put::KeepExisting && error == EEXIST ? Placed::NameTaken : Placed::Failed;
}

void StagedFile::discard() {
    if (temporary_.isEmpty()) return;
    const QByteArray name = QFile::encodeName(temporary_);
    // An open file is removed under its lock, and only while the name is still its own.
    if (fd_ < 0 || namesOpenFile(name, fd_)) ::unlink(name.constData());
    closeHandle();
    temporary_.clear();
}

QString StagedFile::finalFile(const QString& name, QString* why) {
    if (name.isEmpty()) {
        fail(why, ENOENT);
        return QString();
    }
    QString path = name;
    for (int links = 0;; ++links) {
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st {};
        // Anything but a link (a file, nothing yet, a folder in the way) is for the writer's own
        // calls to meet, with their own why.
        if (::lstat(encoded.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (links == kMostLinks) {
            fail(why, ELOOP);
            return QString();
        }
        // A link's text is shorter than PATH_MAX on Linux; a longer answer was cut.
        char to[PATH_MAX];
        const ssize_t n = ::readlink(encoded.constData(), to, sizeof to);
        if (n < 0 || n == ssize_t(sizeof to)) {
            fail(why, n < 0 ? errno : ENAMETOOLONG);
            return QString();
        }
        // A relative link is relative to the folder the link stands in; the text is kept as it is
        // (no ".." taken out), since the folders on the way may be links themselves.
        const QString target = QFile::decodeName(QByteArray(to, qsizetype(n)));
        path = target.startsWith('/') ? target : QFileInfo(path).path() + "/" + target;
    }
    if (path != name && !QFileInfo(QFileInfo(path).path()).isDir()) {
        if (why) *why = name + " is a link to " + path + ", in a folder that does not exist";
        return QString();
    }
    return path;
}

QString StagedFile::copyOf(QStringView entry, const Naming& naming) {
    if (!naming.olderSuffix.isEmpty() && entry.size() > naming.olderSuffix.size() &&
        entry.endsWith(naming.olderSuffix))
        return entry.chopped(naming.olderSuffix.size()).toString();
    const qsizetype at = entry.size() - kTail - naming.infix.size();
    if (naming.infix.isEmpty() || at <= 0 || !entry.sliced(at).startsWith(naming.infix) ||
        !isTail(entry.sliced(entry.size() - kTail)))
        return QString();
    return entry.left(at).toString();
}

bool StagedFile::removeIfAbandoned(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Never through a link, never anything but a regular file, never blocking on a device.
    // Opened for writing where it can be, as a lock on NFS asks; a file the sysop made read-only
    // is still locked here.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.constData(), O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_RDONLY | kFlags);
    if (fd < 0) return false;
    struct stat st {};
    bool removed = false;
    // Its lock taken, the name is checked again: the file may have been put in place meanwhile,
    // and a new file made under the name.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && takeLock(fd) == Lock::Taken &&
        namesOpenFile(name, fd))
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

void StagedFile::removeLeftovers(const QString& name, const Naming& naming) {
    const QString target = finalFile(name);
    if (target.isEmpty()) return;
    const QFileInfo file(target);
    const QString own = file.fileName();
    const QDir folder = file.absoluteDir();
    for (const QString& entry :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (copyOf(entry, naming) == own) removeIfAbandoned(folder.filePath(entry));
}
