#include "runtime/services.h"

#include "runtime/output_streams.h"
#include "runtime/settings_file.h"
#include "runtime/staged_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QUrl>
#include <cstdlib>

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

InstanceLock::Claim FileInstanceLock::claim() {
    if (claim_) return *claim_;
    const QString folder = QFileInfo(folder_).absoluteFilePath();
    if (QString why; !makeFolder(folder, &why)) return fail(why);
    // The lock's file is read to learn whether its process lives: a FIFO there would block the
    // start for good.
    if (const QString why = notARegularFile(folder + "/" + kFileName); !why.isEmpty()) return fail(why);
    lock_ = std::make_unique<QLockFile>(folder + "/" + kFileName);
    // Age alone never makes a lock stale; one whose process has ended is taken over.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return *(claim_ = Claim::Ours);
    switch (lock_->error()) {
    case QLockFile::LockFailedError:
        return *(claim_ = Claim::OtherInstance);
    case QLockFile::PermissionError:
        return fail("there is no permission to write in it");
    default:
        return fail("its lock file " + kFileName + " cannot be made");
    }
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
