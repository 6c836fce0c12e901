#pragma once
// The small platform services the suite is built on. Their test sides (a shell and a program end
// that record, a lock of fixed answer) live with the tests, in tests/support/test_services.h.
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLockFile;

// Opens web addresses in the user's browser.
// Hands an address (a web page, a mail link, a local file's URL) to the desktop. False when
// nothing could take it, so that a caller with something to show can say where it is instead.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool open(const QString& address) = 0;
};

class DesktopShell : public Shell {
public:
    bool open(const QString& address) override;
};

// How the program ended, as its exit status tells whoever started it (arguments that cannot be
// used end it with 2 before anything starts).
enum class ExitStatus { Clean = 0, Failed = 1, Refused = 3 };

// Ends the process. The production side never returns; the test side records the end.
class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    virtual void end(ExitStatus status) = 0;
};

class ProcessEnd : public ProgramEnd {
public:
    std::function<void()> beforeExit; // last words (the script console prints "ended")
    // Work on a thread of its own that an end must not cut off half-done (files being written):
    // each step asks it to stop and waits for it, bounded, before the last words. The process
    // ends without running destructors, so nothing else would wait for it.
    std::vector<std::function<void()>> stopWorkFirst;
    // Asked once that work has stopped, before the last words, with the status the end was given:
    // what the exit tells may still change with what only the process's end can see (a display
    // found gone by then makes the end a failure). What it says goes out before the last words.
    std::function<ExitStatus(ExitStatus)> finalStatus;
    [[noreturn]] void end(ExitStatus status) override;
};

// The single-instance lock: one copy of the program per settings folder. Only a lock held by a
// live process means that another copy runs; a lock left by a process that has ended is taken
// over. A lock that stands in the way without being known to be held (one this user may not
// read, or not remove; a link that leads nowhere) is told for what it is, and so is any other
// failure to take it (a folder that cannot be made or written).
class InstanceLock {
public:
    enum class Claim {
        Ours,
        OtherInstance,
        InTheWay, // a lock file no live copy is known to hold, which the program may not take over
        Failed    // the settings folder cannot be used
    };
    virtual ~InstanceLock() = default;
    // Takes the lock on the first call and keeps it; later calls give the same answer.
    virtual Claim claim() = 0;
    // Why the lock could not be taken, when claim() is InTheWay or Failed.
    virtual QString failure() const { return {}; }
    // Gives the lock up as the program ends, so that a clean end leaves no trace; a lock that
    // another copy holds is never touched.
    virtual void release() {}
    bool otherInstanceRunning() { return claim() == Claim::OtherInstance; }
};

// The lock as a file "tarvelo.lock" in the settings folder, held while the process lives: made
// with O_EXCL and held with an exclusive flock, which the kernel drops as the process ends. A lock
// that no process holds, made by a process that has ended, is taken over wherever this user may
// remove it, another user's too (root's, left in the sysop's folder by a root session that was
// killed); one that a live copy holds is another instance.
class FileInstanceLock : public InstanceLock {
public:
    explicit FileInstanceLock(QString folder);
    ~FileInstanceLock() override;
    Claim claim() override;
    QString failure() const override { return failure_; }
    void release() override;
    static inline const QString kFileName = QStringLiteral("tarvelo.lock");

private:
    Claim fail(const QString& why);
    Claim inTheWay(const QString& why);
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    std::optional<Claim> claim_;
    QString failure_;
};

// Makes a folder and the folders above it. On failure, *why says what stands in the way: the
// nearest part of the path that exists is a file, or may not be written in.
bool makeFolder(const QString& folder, QString* why);

// Values that the original platform kept in the user's registry, read with a default.
class Registry {
public:
    virtual ~Registry() = default;
    virtual QString value(const QString& app, const QString& section, const QString& key,
                          const QString& def) = 0;
};

class MapRegistry : public Registry {
public:
    QString value(const QString& app, const QString& section, const QString& key,
                  const QString& def) override {
        return values.value(app + "/" + section + "/" + key, def);
    }
    QMap<QString, QString> values;
};

// Where the settings files live, and where the drive "C:\" of stored paths is.
class Paths {
public:
    Paths() = default;
    Paths(QString settingsDir, QString dataDir);
    static Paths standard(); // $XDG_CONFIG_HOME/tarvelo and $XDG_DATA_HOME/tarvelo

    QString settingsDir() const { return settings_; }
    QString dataDir() const { return data_; }
    // The settings file of that bare name, found whatever the letter case of its name.
    QString settingsFile(const QString& bareName) const;
    QString driveRoot() const; // the folder that stands for "C:\"

    // A stored Windows path ("C:\Program Files\Tarvelo\EndNews.wav") as a local path: "C:\" is
    // the drive root, backslashes become slashes and each existing component is matched without
    // regard to letter case. A POSIX path is returned as it stands.
    QString local(const QString& storedPath) const;

private:
    QString settings_;
    QString data_;
};
