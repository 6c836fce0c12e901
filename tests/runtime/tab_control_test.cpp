// The tab control: pages as containers, the shown page, its click with the page shown before.
#include "support/fixture.h"

#include "runtime/tool_window.h"

#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

class TabbedWindow : public ToolWindow {
public:
    explicit TabbedWindow(Suite& s) : ToolWindow(s, "Tabbed") {}
    Ctl<TabControl> SSTab1{this, "SSTab1"};
    Ctl<OptionButton> Option1{this, "Option1"}, Option2{this, "Option2"}, Option3{this, "Option3"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<CheckBox> Check1{this, "Check1"};
    QList<int> clicks; // the page shown before, at each click
    int doubleClicks = 0;

protected:
    void build() override {
        auto& tabs = SSTab1.make(0, 0, 6000, 4000);
        Control* control = tabs.addTab("&Control");
        Control* utils = tabs.addTab("&Utils && More");
        Option1.make(120, 120, 1500, 285, control);
        Option2.make(120, 480, 1500, 285, control);
        auto& frame = Frame1.make(120, 120, 3000, 1500, utils);
        Option3.make(120, 240, 1500, 285, &frame);
        Check1.make(150, 300, 1500, 285, utils);
        tabs.onClick = [this](int previous) { clicks << previous; };
        tabs.onDblClick = [this] { ++doubleClicks; };
    }
};

} // namespace

TEST(TabControl, PagesAreContainersAndAClickTellsThePageShownBefore) {
    TestSuite ts;
    auto& w = ts.suite->window<TabbedWindow>();
    TabControl& tabs = *w.SSTab1;
    EXPECT_EQ(tabs.tabs(), 2);
    EXPECT_EQ(tabs.tab(), 0); // the first page at load, without a click
    EXPECT_TRUE(w.clicks.isEmpty());
    EXPECT_EQ(tabs.tabCaption(1), "&Utils && More");

    // Children sit on their page at positions relative to it.
    EXPECT_EQ(w.Option1->container(), tabs.page(0));
    EXPECT_EQ(w.Option1->widget()->parentWidget(), tabs.page(0)->widget());
    EXPECT_EQ(w.Check1->widget()->parentWidget(), tabs.page(1)->widget());
    EXPECT_EQ(w.Check1->widget()->geometry().topLeft(), QPoint(twips(150), twips(300)));

    // Option buttons group by page (and a frame on a page is a container of its own).
    w.Option1->setValue(true);
    w.Option3->setValue(true);
    EXPECT_TRUE(w.Option1->value());
    w.Option2->setValue(true);
    EXPECT_FALSE(w.Option1->value());
    EXPECT_TRUE(w.Option3->value());

    // From code, from the widget (a user's click on a tab) and from the script console alike.
    tabs.setTab(1);
    static_cast<QTabWidget*>(tabs.widget())->setCurrentIndex(0);
    tabs.scriptSet("1");
    tabs.setTab(1); // no change, no click
    EXPECT_EQ(w.clicks, (QList<int>{0, 1, 0}));
    EXPECT_EQ(tabs.scriptValue(), "1");

    for (int bad : {-1, 2})
        EXPECT_THROW(tabs.setTab(bad), ControlError) << bad;
    EXPECT_THROW(tabs.scriptSet("Utils"), ControlError);
    EXPECT_THROW(tabs.page(2), ControlError);
    EXPECT_EQ(tabs.tab(), 1);
}

TEST(TabControl, AnUnloadAndReloadBuildsThePagesAnewAtTheFirstPage) {
    TestSuite ts;
    auto& w = ts.suite->window<TabbedWindow>();
    w.SSTab1->setTab(1);
    w.unload();
    EXPECT_EQ(w.SSTab1->tab(), 0);
    EXPECT_EQ(w.SSTab1->tabs(), 2);
    EXPECT_EQ(w.Check1->widget()->parentWidget(), w.SSTab1->page(1)->widget());
}
