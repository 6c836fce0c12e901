#include "runtime/staged_file.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

bool fail(QString* why, const QString& reason) {
    if (why) *why = reason;
    return false;
}

QString shown(const QByteArray& path) {
    return QFile::decodeName(path);
}

// The folder a path stands in, as the kernel resolves it: the text before the last slash.
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

const char* kindOf(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return "a folder";
    case S_IFIFO:
        return "a FIFO";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    case S_IFLNK:
        return "a link made while the file was written";
    default:
        return "no regular file";
    }
}

QString notRegular(const QByteArray& path, mode_t mode) {
    return shown(path) + " is " + QLatin1String(kindOf(mode)) + ", not a regular file";
}

// True when path names a regular file or nothing; anything else (a FIFO or a device the sysop
// put there, a folder) is never removed, replaced or opened by a writer, and is told in why.
// Only the name is looked at: opening a FIFO to learn what it is could block for good.
bool regularOrAbsent(const QByteArray& path, QString* why, struct stat* found = nullptr) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return errno == ENOENT || fail(why);
    if (found) *found = st;
    if (S_ISREG(st.st_mode)) return true;
    return fail(why, notRegular(path, st.st_mode) + "; it is left as it is");
}

// The kernel's rule against links planted in shared folders (the one fs.protected_symlinks
// switches on), kept whatever the machine's setting, since the suite reads links itself: a link
// in a folder that is both sticky and world-writable is followed only when this process's user
// or the folder's owner owns it. Anyone may put a link in such a folder, and following one made
// by another user would let them point the write at any file this user may write.
bool mayFollow(const QByteArray& link, const struct stat& linkStat, QString* why) {
    if (linkStat.st_uid == ::geteuid()) return true;
    const QByteArray folder = folderOf(link);
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0) return fail(why);
    constexpr mode_t kShared = S_ISVTX | S_IWOTH;
    if ((st.st_mode & kShared) != kShared || st.st_uid == linkStat.st_uid) return true;
    return fail(why, shown(link) + " is a link another user made in the shared folder " + shown(folder) +
                         "; it is not followed");
}

bool isTail(QStringView tail) {
    if (tail.size() != kTail) return false;
    for (QChar c : tail)
        if (c.unicode() > 127 || !c.isLetterOrNumber()) return false;
    return true;
}

// copyOf on the bytes of names, so that a file whose name is not UTF-8 has its own copies only.
bool isCopyOf(const QByteArray& entry, const QByteArray& file, const StagedFile::Naming& naming) {
    if (!entry.startsWith(file) || entry.size() == file.size()) return false;
    const QByteArray rest = entry.sliced(file.size());
    if (!naming.olderSuffix.isEmpty() && rest == QFile::encodeName(naming.olderSuffix)) return true;
    const QByteArray infix = QFile::encodeName(naming.infix);
    return !infix.isEmpty() && rest.startsWith(infix) &&
           isTail(QString::fromLatin1(rest.sliced(infix.size())));
}

bool removeIfAbandonedFile(const QByteArray& name);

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

// ---- what a replaced file hands on ----------------------------------------------------------

using Attributes = StagedFile::Attributes;

const QByteArray kAclAccess = QByteArrayLiteral("system.posix_acl_access");

// Attributes that are no part of who may use a file, and are never handed on: a folder's default
// ACL, file capabilities (a settings file is no program to give privileges), and the content's
// own hash and signature, which would not match what is written.
bool neverHandedOn(const QByteArray& name) {
    return name == "system.posix_acl_default" || name == "security.capability" || name == "security.ima" ||
           name == "security.evm";
}

// An attribute this process may not read or set (another user's attribute, a namespace only root
// may use, one the file system does not take) is left out; any other failure is a failure.
bool mayNot(int error) {
    return error == EPERM || error == EACCES || error == ENOTSUP || error == ENODATA;
}

// The extended attributes of path (no link), as names and values. False, with why, for a failure
// other than one this process may meet for an attribute it may not read.
bool readExtended(const QByteArray& path, QList<std::pair<QByteArray, QByteArray>>& out, QString* why) {
    QByteArray names;
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = ::llistxattr(path.constData(), nullptr, 0);
        if (size < 0) return errno == ENOTSUP || fail(why);
        names.resize(size);
        const ssize_t got = size ? ::llistxattr(path.constData(), names.data(), size_t(size)) : 0;
        if (got >= 0) {
            names.truncate(got);
            break;
        }
        // The list grew between the two calls: asked again, a few times.
        if (errno != ERANGE || attempt == 4) return fail(why);
    }
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty() || neverHandedOn(name)) continue;
        QByteArray value;
        for (int attempt = 0;; ++attempt) {
            const ssize_t size = ::lgetxattr(path.constData(), name.constData(), nullptr, 0);
            ssize_t got = size;
            if (size > 0) {
                value.resize(size);
                got = ::lgetxattr(path.constData(), name.constData(), value.data(), size_t(size));
            }
            if (got >= 0) {
                value.truncate(got);
                out.append({name, value});
                break;
            }
            if (mayNot(errno)) break;
            if (errno != ERANGE || attempt == 4) return fail(why);
        }
    }
    return true;
}

bool readAttributes(const QByteArray& path, const struct stat& st, Attributes& out, QString* why) {
    Attributes read;
    read.present = true;
    read.owner = st.st_uid;
    read.group = st.st_gid;
    read.mode = st.st_mode & 07777;
    if (!readExtended(path, read.extended, why)) return false;
    out = std::move(read);
    return true;
}

// An ACL as the kernel keeps it in its attribute: a version, then entries of a tag, permissions
// and an id, all little-endian.
constexpr qsizetype kAclHeader = 4, kAclEntry = 8;
constexpr quint16 kAclGroupObj = 0x04, kAclMask = 0x10, kAclOther = 0x20;

// Where the file's group cannot be kept (this user does not belong to it), the group the file
// gets instead is given no more than everyone else has: what the old group was let do was never
// meant for it. Without an ACL that is the mode's group bits; with one, its owning group's entry
// (the mode's group bits are then the ACL's mask, which bounds the named entries, and stay).
void narrowGroup(mode_t& mode, QByteArray* acl) {
    const mode_t other = mode & 07;
    bool masked = false;
    if (acl && acl->size() >= kAclHeader) {
        char* entries = acl->data() + kAclHeader;
        const qsizetype count = (acl->size() - kAclHeader) / kAclEntry;
        quint16 otherPerm = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const quint16 tag = qFromLittleEndian<quint16>(entries + i * kAclEntry);
            if (tag == kAclOther) otherPerm = qFromLittleEndian<quint16>(entries + i * kAclEntry + 2);
            if (tag == kAclMask) masked = true;
        }
        for (qsizetype i = 0; i < count; ++i) {
            char* entry = entries + i * kAclEntry;
            if (qFromLittleEndian<quint16>(entry) == kAclGroupObj)
                qToLittleEndian<quint16>(qFromLittleEndian<quint16>(entry + 2) & otherPerm, entry + 2);
        }
    }
    if (!masked) mode = (mode & ~mode_t(070)) | (mode & 070 & (other << 3));
}

// Gives the open file fd what the file it replaces had.
bool giveAttributes(int fd, const Attributes& old, QString* why) {
    // Owner and group first: a change of owner takes the set-user-ID and set-group-ID bits off,
    // and the mode, given last, puts them back.
    if (::fchown(fd, old.owner, old.group) != 0) {
        if (errno != EPERM) return fail(why);
        // Not root: the owner is this user, and the group is kept where this user belongs to it.
        if (::fchown(fd, uid_t(-1), old.group) != 0 && errno != EPERM) return fail(why);
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0) return fail(why);
    mode_t mode = old.mode;
    QByteArray acl;
    bool hasAcl = false;
    for (const auto& [name, value] : old.extended)
        if (name == kAclAccess) {
            acl = value;
            hasAcl = true;
        }
    if (now.st_gid != old.group) narrowGroup(mode, hasAcl ? &acl : nullptr);
    for (const auto& [name, value] : old.extended) {
        const QByteArray& given = name == kAclAccess ? acl : value;
        if (::fsetxattr(fd, name.constData(), given.constData(), size_t(given.size()), 0) == 0) continue;
        const int error = errno;
        // Who may read the file is never left to chance.
        if (name == kAclAccess)
            return fail(why, "its ACL could not be kept: " + QString::fromLocal8Bit(std::strerror(error)));
        if (mayNot(error)) continue;
        return fail(why, "its extended attribute " + QString::fromUtf8(name) +
                             " could not be kept: " + QString::fromLocal8Bit(std::strerror(error)));
    }
    // A folder's default ACL gives a new file entries of its own; a file that had none has none.
    if (!hasAcl && ::fremovexattr(fd, kAclAccess.constData()) != 0 && errno != ENODATA && errno != ENOTSUP)
        return fail(why);
    return ::fchmod(fd, mode) == 0 || fail(why);
}

} // namespace

QString notARegularFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    return ::stat(name.constData(), &st) != 0 || S_ISREG(st.st_mode) ? QString()
                                                                     : notRegular(name, st.st_mode);
}

bool openRegularFile(QFile& file, const QString& path, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    if (const QString not_ = notARegularFile(path); !not_.isEmpty()) return fail(why, not_);
    // Looked at again once open: the name may have been given to a FIFO in between, and the open
    // itself must not wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(why);
    struct stat st {};
    QString reason;
    if (::fstat(fd, &st) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(st.st_mode))
        reason = notRegular(name, st.st_mode);
    if (!reason.isEmpty()) {
        ::close(fd);
        return fail(why, reason);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(why, file.errorString());
    }
    return true;
}

StagedFile::StagedFile(QString name, Naming naming) : name_(std::move(name)), naming_(std::move(naming)) {}

StagedFile::~StagedFile() {
    discard();
}

bool StagedFile::create(QString* why) {
    discard();
    // Looked up at each copy: a sysop may make or change the link between two saves.
    target_ = finalFile(name_, why);
    if (target_.isEmpty()) return false;
    struct stat old {};
    if (!regularOrAbsent(target_, why, &old)) return false;
    Attributes handedOn = inherited_;
    if (S_ISREG(old.st_mode) && !readAttributes(target_, old, handedOn, why)) return false;
    // A copy that will be the old file again is its owner's alone until it is: no one the umask
    // lets in may open it in the meantime and read what is written later.
    const mode_t created = handedOn.present ? 0600 : 0666;
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray stem = target_ + QFile::encodeName(naming_.infix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = stem;
        for (int i = 0; i < kTail; ++i)
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, created);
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
        temporary_ = name;
        // The file is what it was for everyone who may use it; a new one has what the umask gives.
        if (handedOn.present) {
            QString failure;
            if (!giveAttributes(fd, handedOn, &failure)) {
                discard();
                return fail(why, failure);
            }
        }
        return true;
    }
    return fail(why, QStringLiteral("no temporary copy could be made beside it"));
}

QString StagedFile::temporaryPath() const {
    return shown(temporary_);
}

QByteArray StagedFile::temporaryFolder() const {
    return folderOf(temporary_);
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
    const QByteArray from = temporary_, to = target_;
    const QString gone = QStringLiteral("its temporary copy was removed by another start");
    // Only this writer's own file is ever put in place: a name that no longer refers to it (the
    // file was taken for a leftover and the name made anew) is left to whoever made it.
    if (fd_ >= 0 && !namesOpenFile(from, fd_)) {
        closeHandle();
        temporary_.clear();
        fail(why, gone);
        return Placed::Gone;
    }
    int done;
    if (how == Put::Replace) {
        // What create() found is looked at again: the sysop may have put a FIFO or a device there
        // since. Never over one; only the moment between this look and the rename is open.
        if (!regularOrAbsent(to, why)) {
            discard();
            return Placed::Failed;
        }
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
    temporary_.clear();
    if (done == 0) return Placed::Yes;
    fail(why, error);
    if (error == ENOENT && !nameTaken(from)) {
        if (how == Put::KeepExisting && nameTaken(to)) return Placed::NameTaken;
        fail(why, gone);
        return Placed::Gone;
    }
    ::unlink(from.constData());
    return how == Put::KeepExisting && error == EEXIST ? Placed::NameTaken : Placed::Failed;
}

void StagedFile::discard() {
    if (temporary_.isEmpty()) return;
    const QByteArray& name = temporary_;
    // An open file is removed under its lock, and only while the name is still its own.
    if (fd_ < 0 || namesOpenFile(name, fd_)) ::unlink(name.constData());
    closeHandle();
    temporary_.clear();
}

QByteArray StagedFile::finalFile(const QString& name, QString* why) {
    if (name.isEmpty()) {
        fail(why, ENOENT);
        return QByteArray();
    }
    // Bytes all the way: a link's text need not be UTF-8, and a round trip through text would
    // write a file of another name.
    const QByteArray start = QFile::encodeName(name);
    QByteArray path = start;
    for (int links = 0;; ++links) {
        struct stat st {};
        // Anything but a link (a file, nothing yet, a folder in the way) is for the writer's own
        // calls to meet, with their own why.
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        if (links == kMostLinks) {
            fail(why, ELOOP);
            return QByteArray();
        }
        if (!mayFollow(path, st, why)) return QByteArray();
        // A link's text is shorter than PATH_MAX on Linux; a longer answer was cut.
        char to[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), to, sizeof to);
        if (n < 0 || n == ssize_t(sizeof to)) {
            fail(why, n < 0 ? errno : ENAMETOOLONG);
            return QByteArray();
        }
        // A relative link is relative to the folder the link stands in; the text is kept as it is
        // (no ".." taken out), since the folders on the way may be links themselves.
        const QByteArray target(to, qsizetype(n));
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    struct stat folder {};
    if (path != start && (::stat(folderOf(path).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
        fail(why, name + " is a link to " + shown(path) + ", in a folder that does not exist");
        return QByteArray();
    }
    return path;
}

bool StagedFile::removeFinalFile(const QString& name, QString* why, Attributes* removed) {
    const QByteArray file = finalFile(name, why);
    struct stat st {};
    if (file.isEmpty() || !regularOrAbsent(file, why, &st)) return false;
    if (!S_ISREG(st.st_mode)) return true;
    if (removed && !readAttributes(file, st, *removed, why)) return false;
    return ::unlink(file.constData()) == 0 || errno == ENOENT || fail(why);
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
    return removeIfAbandonedFile(QFile::encodeName(path));
}

void StagedFile::removeLeftovers(const QString& name, const Naming& naming) {
    const QByteArray target = finalFile(name);
    if (target.isEmpty()) return;
    const QByteArray folder = folderOf(target);
    const QByteArray own = target.sliced(target.lastIndexOf('/') + 1);
    DIR* entries = ::opendir(folder.constData());
    if (!entries) return;
    QList<QByteArray> copies;
    while (const dirent* e = ::readdir(entries)) {
        const QByteArray entry(e->d_name);
        if (isCopyOf(entry, own, naming)) copies << folder + '/' + entry;
    }
    ::closedir(entries);
    for (const QByteArray& copy : copies)
        removeIfAbandonedFile(copy);
}

namespace {

bool removeIfAbandonedFile(const QByteArray& name) {
    // Never through a link, never anything but a regular file: what is no regular file by its
    // name is not even opened (opening a device may act on it). Opened without blocking, for
    // writing where it can be, as a lock on NFS asks; a file the sysop made read-only is still
    // locked here.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.constData(), O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_RDONLY | kFlags);
    if (fd < 0) return false;
    bool removed = false;
    // Its lock taken, the name is checked again: the file may have been put in place meanwhile,
    // and a new file made under the name.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && takeLock(fd) == Lock::Taken &&
        namesOpenFile(name, fd))
        removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace
