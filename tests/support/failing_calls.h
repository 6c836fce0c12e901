#pragma once
// System calls a test makes fail on demand, with no seam in the program: the test executable that
// uses this defines fsync, syncfs, renameat2, link, flock, read and open itself (failing_calls.cpp),
// each passing the call on to the C library's own unless the test has armed a failure.
#include <QByteArray>
#include <QDir>
#include <functional>

namespace failing_calls {

struct Armed {
    int fsyncError = 0;     // fsync fails with this errno
    int renameat2Error = 0; // renameat2 fails with this errno
    int linkError = 0;      // link fails with this errno
    int syncfsError = 0;    // syncfs fails with this errno (after beforeSyncfs has run)
    int flockError = 0;     // flock fails with this errno: a file system that keeps no locks
    // Runs before each syncfs: what another process does while a placing brings its files to
    // the disk.
    std::function<void()> beforeSyncfs;
    // Reads of the file at failReadsOf fail with readError once failReadsAfter bytes of it have
    // been read (0: the first read fails): a disk that fails part of the way through a file.
    QByteArray failReadsOf;
    qint64 failReadsAfter = 0;
    int readError = 0;
    // Runs before each open of a file by its name: what another process does to the name in the
    // moment between a look at it and its open.
    std::function<void(const char* path)> beforeOpen;
};

// What is armed now; nothing, unless a test armed it.
Armed& armed();

// Arms failures for its scope.
class Arm {
public:
    explicit Arm(Armed failures);
    ~Arm();
    Arm(const Arm&) = delete;
    Arm& operator=(const Arm&) = delete;
};

// How many descriptors the process holds open: a failed call must leave none behind.
inline qsizetype openDescriptors() {
    return QDir("/proc/self/fd")
        .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
        .size();
}

} // namespace failing_calls
