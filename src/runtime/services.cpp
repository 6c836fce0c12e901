#include "runtime/services.h"

#include "runtime/output_streams.h"
#include "runtime/settings_file.h"
#include "runtime/staged_file.h"
#include "runtime/suite.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool DesktopShell::open(const QString& address) {
    return QDesktopServices::openUrl(QUrl(address));
}

void ProcessEnd::end(ExitStatus status) {
    for (const auto& stop : stopWorkFirst)
        stop();
    if (finalStatus) status = finalStatus(status);
    if (beforeExit) beforeExit();
    // The last lines get a moment to reach a reader; one that does not read never holds the end.
    // Nothing of the suite's is left in the C library's buffers, which could wait on the reader.
    OutputStreams::drain(OutputStreams::kEndWait);
    std::_Exit(int(status));
}

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString userName(uid_t uid) {
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return "user " + QString::number(uid);
}

// What a lock file that could not be taken turned out to be.
struct LockSeen {
    enum Kind {
        Held,    // a live copy holds it
        Again,   // it is gone or was removed just now: the lock may be tried again
        InTheWay // it stands in the way; why says what it is
    } kind;
    QString why = {};
};

// Where a link at the lock's name leads, when it leads to no file.
QString brokenLink(const QByteArray& name, int error) {
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(name.constData(), target.data(), target.size());
    const QByteArray text(target.data(), length > 0 ? length : 0);
    const QString to = "is a link to " + QFile::decodeName(text);
    if (error == ELOOP) return to + ", which leads round in a loop";
    if (error == ENOENT) {
        // A relative target is read from the link's own folder.
        const QString from = QFileInfo(QFile::decodeName(name)).absolutePath();
        const QString folder = QFileInfo(QDir(from).filePath(QFile::decodeName(text))).absolutePath();
        return to +
               (QFileInfo(folder).isDir() ? ", which does not exist" : ", in a folder that does not exist");
    }
    return to + ", which cannot be followed (" + systemError(error) + ")";
}

// What a lock file says of the copy that made it, one line each: its process number, its
// program, its computer's name, that computer's machine id and the id of the boot it ran in.
struct LockMaker {
    qint64 pid = 0;
    QString program;
    QString host;
    QByteArray hostId;
    QByteArray bootId;
};

LockMaker lockMaker(int fd) {
    // A lock file is some hundred bytes; whatever else stands there is read no further.
    std::array<char, 1024> bytes{};
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    const QList<QByteArray> lines = QByteArray(bytes.data(), got > 0 ? got : 0).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).toLongLong(&ok);
    return {ok && pid > 0 ? pid : 0, QString::fromUtf8(lines.value(1)), QString::fromUtf8(lines.value(2)),
            lines.value(3), lines.value(4)};
}

// How long a lock file without a process number may be one a copy is making at this moment: it
// writes its number at once, so one that stays without longer is what a crash left.
constexpr qint64 kUnwrittenLockSeconds = 5;

enum class Maker { Ended, Runs, Elsewhere };

// Whether the copy that made a lock that no process holds has ended, by the process number the
// lock holds, as the lock itself judges it: a number no process has, one another program has
// taken since, or one from before the computer last started is a copy that has ended. A number
// this user may not look into (another user's process) counts as ended too: no process holds the
// lock, which every live copy does. Only a live process of the same program keeps its lock.
Maker makerOf(const LockMaker& maker, const struct stat& file) {
    if (maker.pid == 0) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        return std::llabs(qint64(now.tv_sec) - qint64(file.st_mtim.tv_sec)) >= kUnwrittenLockSeconds
                   ? Maker::Ended
                   : Maker::Runs;
    }
    const QByteArray ourId = QSysInfo::machineUniqueId();
    const bool elsewhere = !maker.hostId.isEmpty() && !ourId.isEmpty()
                               ? maker.hostId != ourId
                               : !maker.host.isEmpty() && maker.host != QSysInfo::machineHostName();
    if (elsewhere) return Maker::Elsewhere;
    if (!maker.bootId.isEmpty() && maker.bootId != QSysInfo::bootUniqueId()) return Maker::Ended;
    if (::kill(pid_t(maker.pid), 0) != 0 && errno == ESRCH) return Maker::Ended;
    std::array<char, 4096> exe{};
    const ssize_t length = ::readlink(
        QByteArray("/proc/" + QByteArray::number(maker.pid) + "/exe").constData(), exe.data(), exe.size());
    if (length <= 0) return Maker::Ended;
    QByteArray program(exe.data(), length);
    if (program.endsWith(" (deleted)")) program.chop(10); // a program replaced while it runs
    return QFileInfo(QFile::decodeName(program)).fileName() == QFileInfo(maker.program).fileName()
               ? Maker::Runs
               : Maker::Ended;
}

// Looks at a lock file that could not be taken for what it is. Every copy holds the lock it made
// with a flock, which the kernel drops with the process, however it ends. One that no process
// holds, made by a copy that has ended, is removed here under that flock (so that no copy takes
// it meanwhile), as the lock itself removes one only where it may write it (not another user's);
// only where this user may not read it, or may not remove it, or where a link leads to no file,
// does it stand in the way.
LockSeen lookAtLock(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat seen {};
    if (::lstat(name.constData(), &seen) != 0)
        return errno == ENOENT
                   ? LockSeen{LockSeen::Again}
                   : LockSeen{LockSeen::InTheWay, "cannot be looked at (" + systemError(errno) + ")"};
    if (S_ISLNK(seen.st_mode) && ::stat(name.constData(), &seen) != 0)
        return {LockSeen::InTheWay, brokenLink(name, errno)};
    const QString me = userName(::geteuid());
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {LockSeen::Again};
        if (errno == EACCES)
            return {LockSeen::InTheWay, "belongs to " + userName(seen.st_uid) +
                                            " and cannot be read by the user " + me +
                                            ", so it cannot be told whether a copy holds it"};
        return {LockSeen::InTheWay, "cannot be read (" + systemError(errno) + ")"};
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        return {LockSeen::InTheWay, "is not a regular file"};
    // Held: a live copy. A file system that keeps no locks cannot tell; the process number in the
    // file decided already, and a live number is a copy that runs.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return {LockSeen::Held};
    const LockMaker maker = lockMaker(fd);
    switch (makerOf(maker, opened)) {
    case Maker::Runs:
        return {LockSeen::Held};
    case Maker::Elsewhere:
        // Another computer's copy may hold its lock where this one cannot see (a file system
        // that keeps its locks on each computer).
        return {LockSeen::InTheWay,
                "was made by a copy on the computer " + maker.host + ", which this one cannot look into"};
    case Maker::Ended:
        break;
    }
    // The name may have been given to another lock since it was opened.
    struct stat now {};
    if (::stat(name.constData(), &now) != 0 || now.st_dev != opened.st_dev || now.st_ino != opened.st_ino)
        return {LockSeen::Again};
    if (::unlink(name.constData()) == 0 || errno == ENOENT) return {LockSeen::Again};
    const QString why = systemError(errno);
    return {LockSeen::InTheWay, "was left by a copy that has ended, but it belongs to " +
                                    userName(opened.st_uid) + " and cannot be removed by the user " + me +
                                    " (" + why + ")"};
}

} // namespace

FileInstanceLock::FileInstanceLock(QString folder) : folder_(std::move(folder)) {}

FileInstanceLock::~FileInstanceLock() = default;

void FileInstanceLock::release() {
    // Only a lock this process holds: unlocking removes the file.
    if (lock_ && lock_->isLocked()) lock_->unlock();
}

InstanceLock::Claim FileInstanceLock::fail(const QString& why) {
    failure_ = "The settings folder " + QDir::toNativeSeparators(folder_) + " cannot be used: " + why + ".";
    return *(claim_ = Claim::Failed);
}

InstanceLock::Claim FileInstanceLock::inTheWay(const QString& why) {
    failure_ = "The lock file " + QDir::toNativeSeparators(folder_ + "/" + kFileName) + " " + why +
               ". When no copy of " + Suite::kProductName +
               " runs with this settings folder, it may be removed.";
    return *(claim_ = Claim::InTheWay);
}

InstanceLock::Claim FileInstanceLock::claim() {
    if (claim_) return *claim_;
    const QString folder = QFileInfo(folder_).absoluteFilePath();
    if (QString why; !makeFolder(folder, &why)) return fail(why);
    const QString path = folder + "/" + kFileName;
    // The lock's file is read to learn whether its process lives: a FIFO there would block the
    // start for good.
    if (const QString why = notARegularFile(path); !why.isEmpty()) return fail(why);
    lock_ = std::make_unique<QLockFile>(path);
    // Age alone never makes a lock stale; one whose process has ended is taken over.
    lock_->setStaleLockTime(0);
    // A lock removed as stale may be taken by another copy starting at the same moment: it is
    // looked at again, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (lock_->tryLock(0)) return *(claim_ = Claim::Ours);
        switch (lock_->error()) {
        case QLockFile::LockFailedError:
            break;
        case QLockFile::PermissionError:
            return fail("there is no permission to write in it");
        default:
            return fail("its lock file " + kFileName + " cannot be made");
        }
        const LockSeen seen = lookAtLock(path);
        if (seen.kind == LockSeen::Held) break;
        if (seen.kind == LockSeen::InTheWay) return inTheWay(seen.why);
    }
    return *(claim_ = Claim::OtherInstance);
}

bool makeFolder(const QString& folder, QString* why) {
    if (QDir().mkpath(folder)) return true;
    if (!why) return false;
    QString existing = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    const QFileInfo blocker(existing);
    if (!blocker.isDir())
        *why = blocker.filePath() + " is a file, not a folder";
    else if (!blocker.isWritable())
        *why = "there is no permission to create it in " + blocker.filePath();
    else
        *why = "it cannot be created";
    return false;
}

Paths::Paths(QString settingsDir, QString dataDir)
    : settings_(std::move(settingsDir)), data_(std::move(dataDir)) {}

Paths Paths::standard() {
    auto home = QDir::homePath();
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME", home + "/.config");
    QString data = qEnvironmentVariable("XDG_DATA_HOME", home + "/.local/share");
    return Paths(config + "/tarvelo", data + "/tarvelo");
}

QString Paths::settingsFile(const QString& bareName) const {
    return SettingsFile::locate(settings_, bareName);
}

QString Paths::driveRoot() const {
    return data_ + "/drive_c";
}

QString Paths::local(const QString& storedPath) const {
    QString p = storedPath;
    if (p.startsWith('/')) return p;
    QString base;
    if (p.size() >= 2 && p[1] == ':' && p[0].toUpper() == 'C') {
        base = driveRoot();
        p = p.mid(2);
    } else if (p.size() >= 2 && p[1] == ':') {
        base = data_ + "/drive_" + p[0].toLower();
        p = p.mid(2);
    } else {
        base = QDir::currentPath();
    }
    p.replace('\\', '/');
    QString result = base;
    const auto parts = p.split('/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString candidate = result + "/" + part;
        if (!QFileInfo::exists(candidate)) {
            const auto entries =
                QDir(result).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    candidate = result + "/" + e;
                    break;
                }
        }
        result = candidate;
    }
    return result;
}
