// The display's end when Qt's warning comes from a thread that is not the window thread (Wayland's
// event reader, a thread Xlib found the break on), when the end itself meets the break again, and
// when another end holds the window thread as the break comes. Which thread sees a real display's
// break first is a race, so these drive the warnings themselves, each at the point where it
// matters, in a process of their own: every road here ends the process.
#include "app/application.h"
#include "app/lost_display.h"
#include "host/sim_node.h"
#include "runtime/dialogs.h"
#include "runtime/services.h"
#include "runtime/suite.h"
#include "support/virtual_time.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// How the child process ends, by what ended it.
enum ChildExit {
    kEnded = 20,         // the end ran and ended the process
    kEndedAtOnce = 21,   // the end at once ran and ended the process
    kReturnedToQt = 22,  // a warning came back to Qt, whose own exit would follow
    kEndBegunTwice = 23, // the end was begun again while it ran
    kNoEnd = 24,         // nothing ended the process within the bound
};

std::thread::id windowThread;

const char* thisThread() {
    return std::this_thread::get_id() == windowThread ? "the window thread" : "another thread";
}

// What Qt's platforms do: the warning, then the process's own exit, which the watch must keep
// Qt from reaching.
[[noreturn]] void breakAsQtDoes(const char* warning) {
    qWarning("%s", warning);
    std::fprintf(stderr, "returned to Qt on %s\n", thisThread());
    std::_Exit(kReturnedToQt);
}

constexpr char kWaylandBroke[] = "The Wayland connection broke. Did the Wayland compositor die?";
constexpr char kWaylandFailed[] = "The Wayland connection experienced a fatal error: Broken pipe";

struct Road {
    const char* name;
    // The window thread meets the break itself after the other thread handed the end over, before
    // the handed-over end runs.
    bool windowThreadFirst;
    // The end touches the display and meets the break again.
    bool endMeetsItAgain;
    int exit;
    const char* reported;
};

const Road kRoads[] = {
    {"handed over", false, false, kEnded, "end on the window thread: the Wayland connection broke\n"},
    {"the window thread's own warning first", true, false, kEnded,
     "end on the window thread: the Wayland connection failed\n"},
    {"met again by the handed-over end", false, true, kEndedAtOnce,
     "end on the window thread: the Wayland connection broke\nat once on the window thread\n"},
};

// Sees the handed-over end arrive on the window thread before it runs: where the window thread
// meets the break first, its own warning comes there.
class HandOverSeen : public QObject {
public:
    explicit HandOverSeen(const Road& road) : road_(road) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall &&
            road_.windowThreadFirst)
            breakAsQtDoes(kWaylandFailed);
        return false;
    }

private:
    const Road& road_;
};

// Another thread writes the warning, and the window thread's event loop runs until the process
// ends.
[[noreturn]] void breakOnAnotherThread() {
    std::thread([] { breakAsQtDoes(kWaylandBroke); }).detach();
    // A generous bound: the end comes as soon as the window thread's loop runs.
    QTimer::singleShot(30000, [] {
        std::fprintf(stderr, "no end came\n");
        std::_Exit(kNoEnd);
    });
    QEventLoop().exec();
    std::_Exit(kNoEnd);
}

// Runs on the window thread's event loop: another thread writes the warning, and the process ends.
[[noreturn]] void loseTheDisplayOnAnotherThread(const Road& road) {
    windowThread = std::this_thread::get_id();
    int ends = 0;
    const LostDisplayWatch watch(
        [&](const QString& what) {
            if (++ends > 1) {
                std::fprintf(stderr, "end begun again on %s\n", thisThread());
                std::_Exit(kEndBegunTwice);
            }
            std::fprintf(stderr, "end on %s: %s\n", thisThread(), qPrintable(what));
            if (road.endMeetsItAgain) breakAsQtDoes(kWaylandBroke);
            std::_Exit(kEnded);
        },
        [] {
            std::fprintf(stderr, "at once on %s\n", thisThread());
            std::_Exit(kEndedAtOnce);
        });
    HandOverSeen seen(road);
    QCoreApplication::instance()->installEventFilter(&seen);
    breakOnAnotherThread();
}

// The program's own ends, as it gives them to the watch, on a suite whose lock is a file in the
// settings folder and whose end ends the process.
struct LockedSuite {
    explicit LockedSuite(const QString& settings)
        : node(time, "W1AW-L"), hub(node), lock(settings), suite([&] {
              node.setHub(&hub);
              end.beforeExit = [] { std::fprintf(stderr, "last words\n"); };
              Services services;
              services.clock = &time;
              services.timers = &time;
              services.dialogs = &dialogs;
              services.programEnd = &end;
              services.instance = &lock;
              services.hub = &hub;
              services.paths = Paths(settings, settings);
              return services;
          }()) {
        windowThread = std::this_thread::get_id();
        if (lock.claim() != InstanceLock::Claim::Ours || !QFile::exists(settings + "/tarvelo.lock")) {
            std::fprintf(stderr, "the lock could not be taken\n");
            std::_Exit(kNoEnd);
        }
        std::fprintf(stderr, "locked\n");
        suite.addReleaseStep("keying line", [] { std::fprintf(stderr, "line released\n"); });
    }
    VirtualTime time;
    SimNode node;
    HostHub hub;
    ScriptedDialogs dialogs;
    FileInstanceLock lock;
    ProcessEnd end;
    Suite suite;
};

// The break comes from another thread, and the handed-over end meets it again once it has
// released a line.
[[noreturn]] void endTheProgramAtOnce(const QString& settings) {
    LockedSuite s(settings);
    s.suite.addReleaseStep("touches the display", [] { breakAsQtDoes(kWaylandBroke); });
    const LostDisplayWatch watch = watchTheDisplay(s.suite, s.hub, s.end);
    breakOnAnotherThread();
}

// A clean end (a stop signal's, the console's input ending) holds the window thread when the
// break comes on another thread: the hand-over waits for a loop that end never returns to.
[[noreturn]] void endCleanlyAsTheDisplayGoes(const QString& settings) {
    LockedSuite s(settings);
    s.suite.addReleaseStep("the display goes meanwhile", [] {
        std::thread([] { breakAsQtDoes(kWaylandBroke); }).detach();
        waitUntil([] { return !LostDisplayWatch::goneAlready().isEmpty(); });
    });
    const LostDisplayWatch watch = watchTheDisplay(s.suite, s.hub, s.end);
    s.suite.endProgram(ExitStatus::Clean);
    std::_Exit(kNoEnd);
}

} // namespace

TEST(DisplayEndDeathTest, TheProgramsEndsGiveTheLockUpAndTellADisplayGoneAsAFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct End {
        const char* name;
        void (*run)(const QString& settings);
        const char* told;
    } ends[] = {
        {"the display's own end, cut short", endTheProgramAtOnce,
         "locked\nline released\n.*tarvelo: the display went away \\(the Wayland connection broke\\): "
         ".*last words\n"},
        {"a clean end under way", endCleanlyAsTheDisplayGoes,
         "locked\nline released\n.*tarvelo: the display went away \\(the Wayland connection broke\\): "
         "the lines are released\\.\nlast words\n"},
    };
    // The child runs this test again from its start: it finds the parent's folder in its
    // environment.
    constexpr char kFolder[] = "TARVELO_TEST_END_FOLDER";
    std::optional<QTemporaryDir> made;
    if (qEnvironmentVariableIsEmpty(kFolder)) {
        made.emplace();
        qputenv(kFolder, QFile::encodeName(made->path()));
    }
    const QString folder = qEnvironmentVariable(kFolder);
    for (std::size_t i = 0; i < std::size(ends); ++i) {
        SCOPED_TRACE(ends[i].name);
        const QString settings = folder + "/settings" + QString::number(i);
        EXPECT_EXIT(ends[i].run(settings), testing::ExitedWithCode(int(ExitStatus::Failed)), ends[i].told);
        EXPECT_FALSE(QFile::exists(settings + "/tarvelo.lock"));
    }
    qunsetenv(kFolder);
}

TEST(DisplayEndDeathTest, AWarningOnAnotherThreadIsEndedOnTheWindowThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        EXPECT_EXIT(loseTheDisplayOnAnotherThread(road), testing::ExitedWithCode(road.exit), road.reported);
    }
}
