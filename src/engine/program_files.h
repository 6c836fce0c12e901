#pragma once
// The suite's own sound files (the end-of-news and warning announcements, the courtesy tones,
// the beacon) live in the program folder "C:\Program Files\Tarvelo\" of the drive root, where the
// windows' settings name them. The build generates them; the first run puts them in place, and
// the talking clock's voices with them.
#include "runtime/services.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace ProgramFiles {

// The stored Windows path of the program folder, with its trailing backslash.
inline const QString kFolder = QStringLiteral("C:\\Program Files\\Tarvelo\\");

// The files the program folder holds.
const QStringList& names();

// Where the build put the generated files.
QString defaultSourceDir();

// One stored folder to fill and the installed folder its files come from.
struct Placement {
    QString folder;    // a stored Windows path with its trailing backslash ("C:\Tolvaine\M\")
    QString sourceDir; // a local folder
    QStringList names; // the files to place; empty: every .wav file of sourceDir
};

// The program folder's placement (sourceDir empty: the build's files).
std::vector<Placement> placements(const QString& sourceDir = QString());

struct Placed {
    int count = 0;       // files placed (one that another copy of the suite placed first among them)
    QStringList folders; // each local folder that could not be filled, with why: "FOLDER (WHY)"
    // The sysop's message when some folder could not be filled ("" when all went well).
    QString message() const;
};

enum class Sync {
    AtTheEnd, // the copies reach the disk before they take their names: a crash never leaves a
              // short file that a later start would take for complete
    None      // for folders that live no longer than a test
};

// Puts a copy of every file missing from the stored folders in place. Each folder is looked up
// and listed once (its letter case ignored, as for any stored path); a file already there under
// any letter case (the sysop's own among them) is left alone. Each copy is written under a
// temporary name of its own ("NAME.tarvelo-place-XXXXXX"); then one sync (with Sync::AtTheEnd)
// and each copy gets its name, so no start ever takes half a file for a whole one; where the sync
// fails, the copies it should have kept are removed unnamed and their folder is reported with why.
// A sysop's link at a file's name whose file is not there is filled where it points. A copy never
// replaces a file that took the name meanwhile: that one is kept and counts as placed. So copies
// of the suite that share one data folder may place the same files at once. The temporary copies
// of the suite's files that a start cut short left in the listed folders (in this naming or an
// earlier version's "NAME.part") are removed; another copy's that were still being written are
// written again by it. A folder that cannot be made or written is reported and the others are
// still filled. It touches nothing but files, so it may run on a thread of its own while the
// start-up goes on.
// Once stopAsked() says so (it is asked before each copy, from the copying threads), no further
// copy begins and the copies not yet named are removed: a placing stopped part-way leaves each
// file whole under its name or not there at all, and nothing under a temporary name.
Placed place(const Paths& paths, const std::vector<Placement>& placements, Sync sync,
             const std::function<bool()>& stopAsked = {});

// A placing on a thread of its own, begun at construction. The program may end while it runs
// (any road out ends the process without waiting for threads): stop() lets it end cleanly first.
class Placing {
public:
    Placing(const Paths& paths, std::vector<Placement> placements, Sync sync);
    // Waits for the placing, as a future does.
    ~Placing();
    Placing(const Placing&) = delete;
    Placing& operator=(const Placing&) = delete;

    // Waits for the placing to end and gives what it placed (the same answer each time).
    const Placed& result();
    // Asks the placing to stop and waits for it, at most for bound. True when it has ended, with
    // nothing half-written left; false when it still runs (a disk that holds up a sync).
    bool stop(std::chrono::milliseconds bound);

private:
    std::shared_ptr<std::atomic<bool>> stopAsked_ = std::make_shared<std::atomic<bool>>(false);
    std::future<Placed> placing_;
    std::optional<Placed> placed_;
};

// Places the program folder's files without a sync. Returns how many were placed.
int install(const Paths& paths, const QString& sourceDir = QString());

// True when every file is in place.
bool complete(const Paths& paths);

} // namespace ProgramFiles
