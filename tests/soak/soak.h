#pragma once
// The soak: the whole suite, every window loaded as at start-up, on the simulated node and
// virtual time, with settings that arm every timed action at once and a scripted stream of node
// events drawn from a fixed seed. Every action the suite takes on the node (and every file it
// plays and every address it fetches) is matched against what the settings and the event
// script ask for; what the suite keeps (memory, boxes, lists, timers, players) is measured at
// regular marks. Shared by bench/soak (a simulated week) and the soak test (a simulated hour).
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <vector>

namespace soak {

struct SoakOptions {
    qint64 minutes = 60;    // simulated length of the run
    quint32 seed = 26;      // the event script's seed
    qint64 markMinutes = 0; // minutes between two measurements; 0: once a simulated day
    // Progress lines (a mark reached); may be empty.
    std::function<void(const QString&)> progress;
    // Every operation, event, file and fetch between these simulated milliseconds goes to
    // `progress` too (for finding what a difference was).
    qint64 traceFrom = -1, traceTo = -1;
};

// One row of the table: a kind of action, how many the settings and the script ask for, how
// many the suite took.
struct SoakRow {
    QString kind;
    qint64 expected = 0;
    qint64 seen = 0;
    QString note;
};

// What the suite keeps, at one mark.
struct SoakMark {
    qint64 minute = 0;
    qint64 rssKb = 0;
    qint64 heapKb = 0;    // the heap in use (allocated and not freed)
    qint64 timers = 0;    // timers and single shots alive
    qint64 players = 0;   // audio players alive
    qint64 textChars = 0; // characters held by every text box and rich text box
    qint64 listItems = 0; // items of every list and combo box
    // Every box and list that holds something, "Window.Control" -> characters or items, and
    // the lines of the text boxes among them.
    std::map<QString, qint64> sizes;
    std::map<QString, qint64> lines;
    // The largest of them, largest first.
    std::vector<std::pair<QString, qint64>> largest;
};

struct SoakResult {
    std::vector<SoakRow> rows;
    std::vector<SoakMark> marks;
    QStringList problems; // every difference and every figure that grew, one line each
    QStringList growth;   // boxes that grew but are held by the cap on kept lines
    double cpuSeconds = 0;
    qint64 events = 0; // script events applied
    bool ok() const { return problems.isEmpty(); }
};

SoakResult runSoak(const SoakOptions& options);

// The table of kinds, the marks and the problems, as text.
QString formatSoak(const SoakResult& result);

// The bound within which the last mark's figures must equal the first's.
struct SoakGrowthBound {
    static constexpr double kRssFactor = 1.10; // last RSS and heap <= first x 1.10 + 8 MB
    static constexpr qint64 kRssSlackKb = 8 * 1024;
    static constexpr double kSizeFactor = 1.10; // each box: last <= first x 1.10 + 2048
    static constexpr qint64 kSizeSlack = 2048;
};

} // namespace soak
