#pragma once
// A file written beside its final name under a temporary name of its own, and put in place only
// whole: the settings files, the sound files a first start places, a downloaded news file, a
// saved recording, a file fetched over FTP.
//
// Several processes may write the same final name at once (two nodes' copies of the suite that
// share a data folder), so each writer's temporary file has a name no other process uses
// (created with O_EXCL, a random tail), and only a writer's own file is ever put in place. While
// its writer holds it open, the file carries an exclusive lock (flock): a file of the suite's
// naming whose lock can be taken was left by a writer that died, and only such a file is ever
// removed as a leftover. A writer that closes its file before naming it (the sound files: some
// hundreds of copies, then one sync) gives up that protection and finds its file gone when
// another start removed it.
//
// A final name that is a symbolic link (a sysop who links a bulletin into the node program's
// folder) stays a link, for every writer alike: the file is written where the link points,
// through a chain of links, and its temporary copies and leftovers are beside that file. A link's
// text is kept as the bytes it holds, so a name that is not UTF-8 (made on an older system) is
// the name written. A link that leads nowhere a file can be written (a loop, a folder that does
// not exist) is a failure with why, never a reason to replace the link.
//
// Only a regular file is ever replaced: a FIFO, a device, a socket or a folder at the final name
// or behind a link there (a bulletin "switched off" with a link to /dev/null) makes the write
// fail with why, and is left as it is; none is ever opened.
//
// The file that replaces one is that file again for everyone who may use it: it takes the old
// file's permissions, its owner and group where this process may give them (root may; a user may
// give a group they belong to), its ACL and its other extended attributes, so a root session that
// saves a sysop's 0600 file leaves it the sysop's. A group that cannot be kept gives the group the
// file gets instead no more than everyone else has. What marks a file's content or program (a
// content hash, file capabilities) is never copied; an attribute this process may not set is left
// out and the write goes on, but an ACL that cannot be kept fails it. A file made new takes the
// permissions the umask gives; a second hard link keeps the old file. A link is followed only where the
// kernel's rule against links planted in shared folders would follow it, whatever the machine's
// fs.protected_symlinks says: in a folder that is sticky and world-writable (such as /tmp), only
// a link owned by this process's user or by the folder's owner.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <sys/types.h>
#include <utility>

class QFile;

// A file the sysop controls (a settings file, the lock file, a file to send) is read only when it
// is a regular file: a FIFO that nobody writes would block its open for good, and opening a device
// may act on it. Both look at what path names (through links) without opening it.
// Why path is no regular file ("... is a FIFO, not a regular file"); empty for a regular file or
// for nothing there.
QString notARegularFile(const QString& path);
// Opens path for reading, never blocking: false, with why, when it cannot be opened or is no
// regular file.
bool openRegularFile(QFile& file, const QString& path, QString* why = nullptr);

class StagedFile {
public:
    // How the temporary copies of a file are named: NAME + infix + six letters or digits. The
    // shared name NAME + olderSuffix that earlier versions wrote (when given) is a leftover too.
    struct Naming {
        QString infix;
        QString olderSuffix;
    };

    // How the final name is taken: over whatever has it (the file is a newer copy of it), or
    // never over a file that has it (another writer or the sysop put one there first).
    enum class Put { Replace, KeepExisting };
    enum class Placed {
        Yes,
        NameTaken, // KeepExisting: a file has the name and is kept; this copy is gone
        Gone,      // the temporary file had gone (another start took it for a leftover)
        Failed
    };

    // What a file hands on to the one that replaces it: read from the file at the final name by
    // create(), or by removeFinalFile() for a writer that removes the old file before it writes.
    struct Attributes {
        bool present = false; // false: no file; a file made new takes the umask's permissions
        uid_t owner = 0;
        gid_t group = 0;
        mode_t mode = 0;
        QList<std::pair<QByteArray, QByteArray>> extended; // name, value; the ACL among them
    };

    // name is the final name as the writer knows it; where a link there points is looked up
    // by create().
    StagedFile(QString name, Naming naming);
    // A file never put in place is discarded.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Makes the temporary file beside the file the name stands for (finalFile; its folder must
    // exist) and takes its lock; it has the attributes of the file it will replace. False, with
    // why, when none can be made.
    bool create(QString* why = nullptr);
    // The file create() makes takes these where no file is there to replace: those of the file
    // the writer removed itself (removeFinalFile) before it began.
    void inheritFrom(Attributes removed) { inherited_ = std::move(removed); }
    // All of bytes, or false with why.
    bool write(const char* bytes, qsizetype size, QString* why = nullptr);
    // Brings what was written to the disk.
    bool sync(QString* why = nullptr);
    // Closes the file (the lock goes with it) and keeps it under its temporary name, to be put
    // in place later. The descriptor is closed whatever close says.
    bool close(QString* why = nullptr);
    // Gives the temporary file the final name (where a link there points), then closes it.
    // Nothing is left under the temporary name, whatever the answer.
    Placed putInPlace(Put how, QString* why = nullptr);
    // Closes and removes the temporary file.
    void discard();

    int handle() const { return fd_; }
    // The temporary file's name as the file system holds it, and as text for messages.
    const QByteArray& temporaryFile() const { return temporary_; }
    QByteArray temporaryFolder() const;
    QString temporaryPath() const;

    // The file a writer of name writes, as the file system names it: where the symbolic link there
    // points, through a chain of links; name itself when it is no link. Empty, with why, when the
    // chain leads nowhere a file can be written: a loop (or a chain longer than the system
    // follows), a link into a folder that does not exist, a link planted in a shared folder.
    static QByteArray finalFile(const QString& name, QString* why = nullptr);
    // Removes the file a writer of name writes (where a link there points), when it is a regular
    // file: the link stays. True when no file is there afterwards; false, with why, for anything
    // that is not a regular file (a folder, a FIFO, a device), which is left as it is. removed,
    // when given, receives the attributes of the file removed, for the file that comes after it.
    static bool removeFinalFile(const QString& name, QString* why = nullptr, Attributes* removed = nullptr);
    // The name of the file an entry of a folder is a temporary copy of, in this naming; empty
    // when it is none (nothing of the sysop's that merely ends so is ever taken for one).
    static QString copyOf(QStringView entry, const Naming& naming);
    // Removes path if it is a regular file whose writer has gone (its lock can be taken). True
    // when it was removed.
    static bool removeIfAbandoned(const QString& path);
    // Removes the abandoned temporary copies of the file a writer of name writes, beside that file.
    static void removeLeftovers(const QString& name, const Naming& naming);

private:
    void closeHandle();
    QString name_;
    QByteArray target_; // finalFile(name_), found by create()
    Naming naming_;
    Attributes inherited_;
    QByteArray temporary_;
    int fd_ = -1;
};
