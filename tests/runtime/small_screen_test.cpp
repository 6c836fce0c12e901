// Windows on a screen smaller than they are: the test desktop's first screen holds every window
// whole, its second is a 1366 x 768 laptop's (tests/support/test_screens.json).
#include "support/fixture.h"

#include "bans/timed_bans.h"
#include "chat/chat_tool.h"
#include "chat/sysop_messages.h"
#include "conference/conference_controller.h"
#include "engine/news_download.h"
#include "main/internet_links.h"
#include "main/main_window.h"
#include "runtime/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

QScreen* desktop() {
    return QGuiApplication::screens().value(0);
}

QScreen* laptop() {
    return QGuiApplication::screens().value(1);
}

// Every window of the suite, by its place in this list.
std::vector<ToolWindow*> everyWindow(Suite& s) {
    std::vector<ToolWindow*> out = s.form5().toolWindows();
    out.insert(out.end(), {&s.form5(), &s.form126(), &s.form321()});
    return out;
}

// Lets the desktop carry out what the windows asked of it (it confirms a move or a new size a
// moment later, and the window answers a new screen after that).
void settle() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
}

// Moves the window as a stored position would, to a point of the screen (pixels to twips).
void placeOn(ToolWindow& w, QScreen* screen) {
    const QPoint at = screen->geometry().topLeft() + QPoint(20, 20);
    w.move(at.x() * 15 / twipsScale(), at.y() * 15 / twipsScale());
    settle();
}

// The window's scrolling area, while it has one.
QScrollArea* scroller(ToolWindow& w) {
    return w.form()->findChild<QScrollArea*>();
}

bool scrolls(ToolWindow& w) {
    QScrollArea* area = scroller(w);
    return area && (area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible());
}

// Where every control sits on the window's client area.
QList<QRect> placesOf(ToolWindow& w) {
    QList<QRect> out;
    for (const auto& c : w.controls())
        if (c->widget()) out << c->widget()->geometry();
    return out;
}

std::string text(const QRect& r) {
    return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The control of the window's last row: the lowest bottom edge of those shown on the client area
// (not those the design keeps beyond it), none taller than what the window shows of it.
struct Row {
    Control* control = nullptr;
    QRect part; // what the client area holds of it
};
Row lastRow(ToolWindow& w) {
    QWidget* surface = scroller(w)->widget();
    Row lowest;
    for (const auto& c : w.controls()) {
        QWidget* widget = c->widget();
        if (!widget || !widget->isVisibleTo(surface)) continue;
        const QRect part = QRect(widget->mapTo(surface, QPoint()), widget->size()) & surface->rect();
        if (part.isEmpty() || part.height() > scroller(w)->viewport()->height()) continue;
        if (!lowest.control || part.bottom() > lowest.part.bottom()) lowest = {c.get(), part};
    }
    return lowest;
}

} // namespace

TEST(SmallScreen, EveryWindowFitsTheLaptopWithItsLastRowInReachAndIsWholeAgainOnTheDesktop) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the test desktop is missing";
    const std::size_t windows = everyWindow(*TestSuite().suite).size();
    int scrolled = 0;
    for (std::size_t i = 0; i < windows; ++i) {
        TestSuite ts;
        ToolWindow& w = *everyWindow(*ts.suite)[i];
        SCOPED_TRACE(w.name().toStdString());
        w.ensureLoaded();
        for (const auto& c : w.controls())
            if (auto* web = dynamic_cast<WebBrowser*>(c.get())) web->navigate("about:blank");
        w.Show();
        settle();
        QWidget* form = w.form();
        const QSize designed = w.clientSize();
        const QList<QRect> places = placesOf(w);
        EXPECT_EQ(form->size(), designed);
        EXPECT_FALSE(scrolls(w));

        placeOn(w, laptop());
        EXPECT_TRUE(laptop()->availableGeometry().contains(form->frameGeometry()))
            << "frame " << text(form->frameGeometry()) << " on " << text(laptop()->availableGeometry());
        EXPECT_EQ(w.clientSize(), designed);
        EXPECT_EQ(placesOf(w), places);
        if (!scrolls(w)) {
            EXPECT_EQ(form->size(), designed) << "a window shown whole, or one that scrolls";
        } else {
            ++scrolled;
            const Row last = lastRow(w);
            ASSERT_NE(last.control, nullptr);
            scroller(w)->ensureWidgetVisible(last.control->widget(), 0, 0);
            QWidget* viewport = scroller(w)->viewport();
            const QRect shown = last.part.translated(scroller(w)->widget()->pos());
            EXPECT_TRUE(shown.top() >= 0 && shown.bottom() < viewport->height() &&
                        shown.intersects(viewport->rect()))
                << last.control->fullName().toStdString() << " at " << text(shown);
        }

        // Dragged back to the large screen, as the user would.
        form->move(desktop()->geometry().topLeft() + QPoint(40, 40));
        settle();
        EXPECT_EQ(form->size(), designed);
        EXPECT_FALSE(scrolls(w));
    }
    EXPECT_GE(scrolled, 2) << "the conference controller and the news player are taller than the laptop";
}

TEST(SmallScreen, AWindowTheCodeMakesTallerScrollsAtOnceAndFitsWholeAgainWhenMadeSmaller) {
    TestSuite ts;
    Messages& chat = ts.suite->messages();
    placeOn(chat, laptop());
    chat.Show();
    settle();
    const QSize narrow = chat.clientSize();
    ASSERT_FALSE(scrolls(chat)) << "the chat window fits the laptop as designed";

    chat.Command39->click(); // "Show Extra": 9700 twips tall
    settle();
    EXPECT_TRUE(scrolls(chat));
    EXPECT_EQ(chat.clientSize().height(), twips(9700));
    EXPECT_TRUE(laptop()->availableGeometry().contains(chat.form()->frameGeometry()));

    chat.Command39->click();
    settle();
    EXPECT_FALSE(scrolls(chat));
    EXPECT_EQ(chat.form()->size(), narrow);
}

void PrintTo(const QPoint& p, std::ostream* os) {
    *os << p.x() << "," << p.y();
}

// A window's place (its Left and Top, what its save writes) is where the code or the user put its
// frame's corner, never where the suite moved it only to keep the frame on a small screen.
TEST(SmallScreen, AWindowKeepsThePlaceTheCodeOrTheUserGaveItNotTheOneTheFitChose) {
    TestSuite ts;
    ToolWindow& w = ts.suite->form13();
    w.Show();
    settle();
    const QRect area = laptop()->availableGeometry();
    const auto inTwips = [](int pixels) { return pixels * 15.0 / twipsScale(); };
    // Stored as if for a larger screen, past the laptop's right edge: the frame is pulled in.
    const double left = inTwips(area.right() - 40), top = inTwips(area.y() + 20);
    w.move(left, top);
    settle();
    ASSERT_TRUE(area.contains(w.form()->frameGeometry())) << text(w.form()->frameGeometry());
    EXPECT_EQ(w.left(), left);
    EXPECT_EQ(w.top(), top);
    Q_EMIT laptop()->availableGeometryChanged(area);
    settle();
    EXPECT_EQ(w.left(), left) << "fitted again for a new free area";

    // Moved by the user, as the window manager reports a drag: the place is where the frame's
    // corner stands, in twips that give back that pixel.
    const QPoint to = area.topLeft() + QPoint(30, 10);
    w.form()->move(to);
    settle();
    ASSERT_EQ(w.form()->pos(), to);
    EXPECT_EQ(QPoint(twips(int(w.left())), twips(int(w.top()))), to);

    // And the code's own move is its place again.
    w.move(left, top);
    settle();
    EXPECT_EQ(w.left(), left);
    EXPECT_EQ(w.top(), top);
}

// ---- the fit's rule, for any frame and screen ------------------------------------------------

void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}

void PrintTo(const WindowFit& f, std::ostream* os) {
    *os << f.client.width() << "x" << f.client.height() << (f.down ? " down" : "")
        << (f.across ? " across" : "") << " at " << f.at.x() << "," << f.at.y();
}

TEST(WindowFitRule, TheWholeFrameLiesInsideTheAreaAndOnlyWhatIsCutScrolls) {
    const QRect laptop(0, 0, 1366, 742); // 768 less a 26 px task bar
    const QRect wide(0, 0, 1920, 1054);
    const QMargins none, framed(5, 24, 5, 5);
    const QSize small(500, 400), tall(500, 800), huge(1500, 800);
    struct Case {
        const char* what;
        WindowFitInput in;
        WindowFit want;
    };
    const Case cases[] = {
        {"fits, no frame", {small, laptop, none, 16, {20, 20}}, {small, false, false, {20, 20}}},
        {"fits, framed", {small, laptop, framed, 16, {20, 20}}, {small, false, false, {20, 20}}},
        // Cut in height: the room is the area less the title bar and the borders, and the frame's
        // top (the title bar) is on the area's top edge, not above it.
        {"tall, framed", {tall, laptop, framed, 16, {20, 20}}, {{516, 713}, true, false, {20, 0}}},
        {"tall, no frame", {tall, laptop, none, 16, {20, 20}}, {{516, 742}, true, false, {20, 0}}},
        {"past the right edge", {small, laptop, framed, 16, {1300, 20}}, {small, false, false, {856, 20}}},
        {"past the bottom edge", {small, laptop, framed, 16, {20, 700}}, {small, false, false, {20, 313}}},
        {"past the left and top edges",
         {small, laptop, framed, 16, {-50, -30}},
         {small, false, false, {0, 0}}},
        {"a panel on the left and at the top",
         {small, QRect(40, 30, 1326, 712), framed, 16, {0, 0}},
         {small, false, false, {40, 30}}},
        {"too wide and too tall", {huge, laptop, framed, 16, {20, 20}}, {{1356, 713}, true, true, {0, 0}}},
        // The vertical bar takes the last of the width: it must scroll across as well.
        {"the bar makes it too wide",
         {{1345, 800}, laptop, framed, 16, {0, 0}},
         {{1356, 713}, true, true, {0, 0}}},
        {"the screen grew back", {tall, wide, framed, 16, {20, 0}}, {tall, false, false, {20, 0}}},
        // 1600 x 974 at a scale of 1.5: the area's 649.33 rows count as 650 in Qt's pixels.
        {"fractional scale",
         {{592, 662}, QRect(0, 0, 1067, 650), QMargins(3, 16, 3, 3), 14, {27, 27}, 1.5},
         {{606, 630}, true, false, {27, 0}}},
        // 1366 x 768 at 1.5 less a 26 pixel task bar: 742 rows, 494.67 of Qt's, which it counts as
        // 495. A frame of 24 + 713 + 5 rows fills them to the pixel: it fits, and does not scroll.
        {"fractional scale, a frame that fills the area to the screen's pixel",
         {{600, 475},
          QRect(0, 0, 911, 495),
          QMargins(3, 16, 3, 3),
          14,
          {0, 100},
          1.5,
          false,
          QRect(0, 0, 911, 512)},
         {{600, 475}, false, false, {0, 0}}},
        {"a frame larger than the area",
         {small, QRect(10, 10, 100, 20), framed, 16, {50, 50}},
         {{90, 1}, true, true, {10, 10}}},
        {"resizable, only made smaller",
         {tall, laptop, framed, 16, {20, 20}, 1.0, true},
         {{500, 713}, false, false, {20, 0}}},
        {"resizable, the screen grew back: it keeps the size it was given",
         {{500, 713}, wide, framed, 16, {20, 0}, 1.0, true},
         {{500, 713}, false, false, {20, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowFit got = fitWindow(c.in);
        EXPECT_EQ(got, c.want);
        const QRect outer(got.at, got.client.grownBy(c.in.frame));
        if (c.in.area.width() > 100) {
            EXPECT_TRUE(c.in.area.contains(outer)) << testing::PrintToString(got);
        }
    }
}

// At a fractional scale Qt rounds on its own every number the fit works with: the free area's start
// and its size, and each side of the frame the window manager drew, read in Qt's pixels. It puts a
// frame's corner where asked one of two ways, each rounded to the screen's pixels: the client the
// frame's near side (as Qt reads it) past the corner, with the frame drawn around it; or the frame's
// corner itself. Wherever those roundings fall, a frame the fit pushes against the free area's near
// or far edge lies on it either way, in the screen's own pixels, with panels before or after the
// area, or none.
TEST(WindowFitRule, AtAFractionalScaleAFramePushedToAnEdgeLiesOnTheAreaWhateverQtRounds) {
    const auto qt = [](int screenPixels, double scale) { return qRound(screenPixels / scale); };
    const auto onScreen = [](int qtPixels, double scale) { return qRound(qtPixels * scale); };
    for (const double scale : {1.25, 1.4, 1.5, 1.75, 2.5}) {
        int outside = 0;
        std::string first;
        for (const int panelBefore : {0, 20, 27, 28, 33}) {
            for (const int panelAfter : {0, 26}) {
                for (int length = 700; length <= 1400; length += 29) { // the screen, in its own pixels
                    const int start = panelBefore, end = length - panelAfter;
                    WindowFitInput in;
                    in.screen = QRect(0, 0, qt(length, scale), 100);
                    in.area = QRect(qt(start, scale), 0, qt(end - start, scale), 100);
                    in.scale = scale;
                    for (const int near : {0, 1, 4, 5, 20, 24}) {
                        for (const int far : {0, 1, 4, 5}) {
                            in.frame = QMargins(qt(near, scale), 0, qt(far, scale), 0);
                            for (int client = 150; client <= 300; client += 9) {
                                in.client = QSize(client, 10);
                                for (const int asked : {-100000, 100000}) {
                                    in.at = QPoint(asked, 0);
                                    const WindowFit fit = fitWindow(in);
                                    const int byClient = onScreen(fit.at.x() + in.frame.left(), scale);
                                    const int byFrame = onScreen(fit.at.x(), scale) + near;
                                    const int frameStart = std::min(byClient, byFrame) - near;
                                    const int frameEnd = std::max(byClient, byFrame) +
                                                         onScreen(fit.client.width(), scale) + far;
                                    if ((frameStart < start || frameEnd > end) && outside++ == 0)
                                        first = testing::PrintToString(std::vector<int>{
                                            start, end, near, far, client, frameStart, frameEnd});
                                }
                            }
                        }
                    }
                }
            }
        }
        EXPECT_EQ(outside, 0)
            << "at " << scale
            << ", the first {area's start, its end, near side, far side, client, frame's start, "
               "its end}: "
            << first;
    }
}

// A window the user left against each edge of the free area, on desktops whose panels Qt's roundings
// make awkward: the area's start and its size are rounded each on its own, so with a panel at the
// left (or the top) the area may read a Qt pixel short of the screen's edge that it reaches, or one
// past it. The window comes back as close to the edge as on a desktop with no panel, and its frame
// never lies past the area, whichever way Qt places it. Sizes are in the screen's pixels; the
// panels, the frame and how far in the frame may come back are (left, top, right, bottom).
TEST(WindowFitRule, AWindowLeftAgainstAnEdgeComesBackAsCloseWithAPanelAtAnyEdge) {
    struct Case {
        const char* what;
        QSize screen;
        QMargins panels;
        double scale;
        QMargins frame;
        QMargins in;
    };
    const QMargins thin(1, 22, 1, 1), thick(4, 27, 5, 5);
    const Case cases[] = {
        {"no panel, 150 %", {2560, 1600}, {}, 1.5, thin, {1, 1, 2, 2}},
        {"no panel, 150 %, a thick frame", {2560, 1600}, {}, 1.5, thick, {1, 0, 1, 0}},
        // 53 pixels are 35.33 of Qt's, the rest of the width 1671.33: 1706 against the screen's 1707.
        {"a panel at the left, 150 %", {2560, 1600}, {53, 0, 0, 0}, 1.5, thin, {2, 1, 2, 2}},
        {"a panel at the left, 150 %, a thick frame", {2560, 1600}, {53, 0, 0, 0}, 1.5, thick, {2, 0, 1, 0}},
        // 27.43 and 1435.43 of Qt's pixels: 1462 against 1463.
        {"a panel at the left, 175 %", {2560, 1440}, {48, 0, 0, 0}, 1.75, thin, {2, 1, 3, 3}},
        {"a panel at the left, 175 %, a thick frame", {2560, 1440}, {48, 0, 0, 0}, 1.75, thick, {1, 2, 2, 2}},
        {"no panel, 175 %", {1920, 1080}, {}, 1.75, thick, {0, 2, 2, 4}},
        // 28.57 and 1068.57 of Qt's pixels: 1098 against 1097.
        {"a panel at the left, 175 %, the area past the screen",
         {1920, 1080},
         {50, 0, 0, 0},
         1.75,
         thick,
         {1, 2, 2, 4}},
        // 21.33 and 1045.33 rows: 1066 against 1067.
        {"panels at the top and left, 150 %", {2560, 1600}, {53, 32, 0, 0}, 1.5, thin, {2, 2, 2, 2}},
        // 19.43 and 803.43 rows: 822 against 823.
        {"panels at the top and left, 175 %", {2560, 1440}, {48, 34, 0, 0}, 1.75, thick, {1, 1, 2, 2}},
        // With panels at both sides the far edge is known only within the roundings of the area's
        // start and its size, taken at their worst: up to two pixels more than with no panel.
        {"a panel at each edge, 150 %", {2560, 1600}, {53, 32, 30, 40}, 1.5, thick, {2, 0, 4, 1}},
        {"a panel at each edge, 175 %", {2560, 1440}, {48, 34, 30, 40}, 1.75, thick, {1, 1, 3, 4}},
    };
    const auto qt = [](int screenPixels, double scale) { return qRound(screenPixels / scale); };
    const auto onScreen = [](int qtPixels, double scale) { return qRound(qtPixels * scale); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double k = c.scale;
        const QRect free = QRect(QPoint(0, 0), c.screen) - c.panels; // in the screen's pixels
        const int freeRight = free.x() + free.width(), freeBottom = free.y() + free.height();
        WindowFitInput in;
        in.client = QSize(600, 400);
        in.screen = QRect(0, 0, qt(c.screen.width(), k), qt(c.screen.height(), k));
        in.area = QRect(qt(free.x(), k), qt(free.y(), k), qt(free.width(), k), qt(free.height(), k));
        in.frame = QMargins(qt(c.frame.left(), k), qt(c.frame.top(), k), qt(c.frame.right(), k),
                            qt(c.frame.bottom(), k));
        in.scale = k;
        const QSize client(onScreen(in.client.width(), k), onScreen(in.client.height(), k));
        // Where Qt may put a frame's edges for its corner at `at`: it places the client the frame's
        // near side (as Qt reads it) past the corner, or the frame's corner itself with the side
        // drawn before the client. The frame's left and top edges at their earliest and latest.
        const auto frameAt = [&](const QPoint& at) {
            const QPoint byClient(onScreen(at.x() + in.frame.left(), k),
                                  onScreen(at.y() + in.frame.top(), k));
            const QPoint byFrame(onScreen(at.x(), k) + c.frame.left(), onScreen(at.y(), k) + c.frame.top());
            const QPoint shift(c.frame.left(), c.frame.top());
            return std::pair{
                QPoint(std::min(byClient.x(), byFrame.x()), std::min(byClient.y(), byFrame.y())) - shift,
                QPoint(std::max(byClient.x(), byFrame.x()), std::max(byClient.y(), byFrame.y())) - shift};
        };
        const QSize frameSize = client.grownBy(c.frame);
        // Left with its frame on the area's edges, the window's place is the one Qt reports: the
        // client's corner in Qt's pixels less the frame as Qt reads it.
        const auto reported = [&](const QPoint& frameCorner) {
            const QPoint clientCorner = frameCorner + QPoint(c.frame.left(), c.frame.top());
            return QPoint(qt(clientCorner.x(), k) - in.frame.left(),
                          qt(clientCorner.y(), k) - in.frame.top());
        };

        in.at = reported(free.topLeft());
        WindowFit fit = fitWindow(in);
        ASSERT_EQ(fit.client, in.client);
        auto [earliest, latest] = frameAt(fit.at);
        EXPECT_GE(earliest.x(), free.x());
        EXPECT_GE(earliest.y(), free.y());
        EXPECT_EQ(latest.x() - free.x(), c.in.left());
        EXPECT_EQ(latest.y() - free.y(), c.in.top());

        in.at = reported(QPoint(freeRight - frameSize.width(), freeBottom - frameSize.height()));
        fit = fitWindow(in);
        ASSERT_EQ(fit.client, in.client);
        std::tie(earliest, latest) = frameAt(fit.at);
        EXPECT_LE(latest.x() + frameSize.width(), freeRight);
        EXPECT_LE(latest.y() + frameSize.height(), freeBottom);
        EXPECT_EQ(freeRight - (earliest.x() + frameSize.width()), c.in.right());
        EXPECT_EQ(freeBottom - (earliest.y() + frameSize.height()), c.in.bottom());
    }
}

// A corner the desktop reports is the suite's own when it is the one asked for, give or take the
// pixel a fractional scale cannot name; any other is the user's move, to be kept.
TEST(WindowFitRule, AReportedCornerIsTheOneAskedForOnlyWithinTheRoundingOfItsScale) {
    const QPoint asked(269, 208);
    struct Case {
        QPoint reported;
        double scale;
        bool asked;
    };
    const Case cases[] = {
        {{269, 208}, 1.0, true},  {{270, 208}, 1.0, false}, {{269, 207}, 2.0, false},
        {{270, 208}, 1.5, true},  {{268, 209}, 1.5, true},  {{271, 208}, 1.5, false},
        {{269, 206}, 1.5, false}, {{270, 207}, 1.25, true}, {{270, 210}, 1.75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reported.x() << "," << c.reported.y() << " at " << c.scale);
        EXPECT_EQ(isAskedCorner(c.reported, asked, c.scale), c.asked);
    }
}

// A size the desktop reports is one the suite allows when it lies within the least and the most,
// give or take the pixel a fractional scale cannot name; any other came from another program and
// is answered by a fit.
TEST(WindowFitRule, AReportedSizeIsAllowedOnlyWithinTheRoundingOfItsScale) {
    const QSize fixed(718, 666), none(0, 0), most(1364, 724);
    struct Case {
        QSize reported, least, most;
        double scale;
        bool allowed;
    };
    const Case cases[] = {
        {{718, 666}, fixed, fixed, 1.0, true},  {{718, 679}, fixed, fixed, 1.0, false},
        {{717, 666}, fixed, fixed, 1.0, false}, {{719, 665}, fixed, fixed, 1.5, true},
        {{718, 668}, fixed, fixed, 1.5, false}, {{716, 666}, fixed, fixed, 1.75, false},
        {{1364, 724}, none, most, 1.0, true},   {{1365, 724}, none, most, 1.0, false},
        {{1365, 725}, none, most, 1.25, true},  {{3000, 2000}, none, most, 1.5, false},
        {{1, 1}, none, most, 2.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.reported.width() << "x" << c.reported.height() << " at " << c.scale);
        EXPECT_EQ(isAllowedSize(c.reported, c.least, c.most, c.scale), c.allowed);
    }
}

// The window the user may resize is never allowed larger than its screen's free area, on the
// screen it is on: a window manager may otherwise give it any size it likes.
TEST(SmallScreen, TheResizableWindowIsNeverAllowedLargerThanItsScreensFreeArea) {
    TestSuite ts;
    Form99& links = ts.suite->form99();
    links.WebBrowser1->navigate("about:blank");
    links.Show();
    settle();
    QWidget* form = links.form();
    const auto allowed = [&](QScreen* screen) {
        const QRect frame = form->frameGeometry(), client = form->geometry();
        return screen->availableGeometry().size() - (frame.size() - client.size());
    };
    EXPECT_EQ(form->maximumSize(), allowed(desktop()));
    placeOn(links, laptop());
    EXPECT_EQ(form->maximumSize(), allowed(laptop()));
    EXPECT_TRUE(laptop()->availableGeometry().contains(form->frameGeometry()))
        << "frame " << text(form->frameGeometry()) << " on " << text(laptop()->availableGeometry());
    form->move(desktop()->geometry().topLeft() + QPoint(40, 40));
    settle();
    EXPECT_EQ(form->maximumSize(), allowed(desktop()));
}

// The task bar or a panel that takes more of the screen fits the windows on it again; one that
// gives room back lets them grow back to their designed size.
TEST(SmallScreen, AChangeOfTheScreensFreeAreaFitsTheWindowAgain) {
    TestSuite ts;
    ToolWindow& w = ts.suite->form6();
    w.Show();
    settle();
    placeOn(w, laptop());
    QWidget* form = w.form();
    const QSize fitted = form->size();
    ASSERT_TRUE(scrolls(w)) << "the conference controller is taller than the laptop";
    // As it stood before the area changed: the size the larger area gave it.
    form->setFixedSize(w.clientSize());
    ASSERT_FALSE(laptop()->availableGeometry().contains(form->frameGeometry()));
    Q_EMIT laptop()->availableGeometryChanged(laptop()->availableGeometry());
    settle();
    EXPECT_EQ(form->size(), fitted);
    EXPECT_TRUE(laptop()->availableGeometry().contains(form->frameGeometry()))
        << "frame " << text(form->frameGeometry()) << " on " << text(laptop()->availableGeometry());
}
