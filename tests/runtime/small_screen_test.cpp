// Windows on a screen smaller than they are: the test desktop's first screen holds every window
// whole, its second is a 1366 x 768 laptop's (tests/support/test_screens.json).
#include "support/fixture.h"

#include "bans/timed_bans.h"
#include "chat/chat_tool.h"
#include "chat/sysop_messages.h"
#include "main/main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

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
