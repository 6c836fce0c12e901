// The About, call history and internet links windows, and the resize helper.
#include "support/fixture.h"

#include "app/all_windows.h"
#include "main/resize_helper.h"
#include "main/web_addresses.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Label6 and the window caption carry the same title line. Command2 hands the maker's site to the
// shell. Command3 points the browser at a mailto address, which the shell also opens, so no
// browser view is made. Command1 hides the window but leaves it loaded.
TEST(About, ShowsTheTitleLineAndHandsOnTheMakersSiteAndMail) {
    TestSuite ts;
    Form14& about = ts.suite->form14();
    EXPECT_EQ(about.Label6->caption(), "Tarvelo    W1AW-L   v1.3.0");
    EXPECT_EQ(about.Label6->caption(), about.caption());
    EXPECT_EQ(about.Command3->toolTip(), "Send me an email");
    EXPECT_EQ(about.Command2->toolTip(), "For more information on this program visit the Feldrake web site");
    about.Command2->click();
    EXPECT_EQ(ts.shell.opened, QStringList{web::kMakerSite});
    about.Command3->click();
    EXPECT_EQ(about.WebBrowser1->locationURL(), "mailto:" + web::kMakerEmail + "?subject= Tarvelo Program ");
    EXPECT_EQ(ts.shell.opened.last(), "mailto:" + web::kMakerEmail + "?subject= Tarvelo Program ");
    about.Show();
    EXPECT_EQ(about.WebBrowser1->view(), nullptr) << "a mail link starts no browser";
    about.Command1->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(about.isLoaded());
}

// Linking and unlinking a station leaves the history empty. Command2 clears it, and a second click
// on an empty box is harmless.
TEST(CallHistory, ClearEmptiesAndStationsWriteNothing) {
    TestSuite ts;
    Form27& history = ts.suite->form27();
    EXPECT_EQ(history.Frame13->caption(),
              "Call Connect History          ( Time - Call - Name - IP Address  )");
    ts.node.linkStation("K1ABC-R", "Bob");
    ts.node.unlinkStation("K1ABC-R");
    EXPECT_EQ(history.CallHistory->text(), "");
    history.CallHistory->setText("09:05 K1ABC-R Bob 10.0.0.1");
    history.Command2->click();
    EXPECT_EQ(history.CallHistory->text(), "");
    history.Command2->click();
    EXPECT_EQ(history.CallHistory->text(), "");
    EXPECT_EQ(history.Command1->caption(), "Hide");
}

struct Links : ::testing::Test {
    TestSuite ts;
    Form99& links = ts.suite->form99();
};

TEST_F(Links, DefaultsAndTheLengthOfAStoredValue) {
    EXPECT_EQ(links.address(1)->text(), web::kMakerHost);
    EXPECT_EQ(links.address(2)->text(), web::kProductHost);
    EXPECT_EQ(links.comment(1)->text(), "Feldrake");
    EXPECT_EQ(links.comment(2)->text(), "Quobrin");
    for (int row = 3; row <= Form99::kRows; ++row) {
        EXPECT_EQ(links.address(row)->text(), "http://");
        EXPECT_EQ(links.comment(row)->text(), "");
    }
    EXPECT_EQ(links.WebBrowser1->locationURL(), web::kProductPage);

    TestSuite t;
    // TEXT5 fills row 4's address, and a 300-character value comes back cut to 264.
    t.writeSettings("orvalis2.ini", "[SETTINGS]\nTEXT5=" + QString(300, 'a') + "\n");
    EXPECT_EQ(t.suite->form99().address(4)->text(), QString(264, 'a'));
}

TEST_F(Links, EachButtonOpensItsPage) {
    links.address(3)->setText("www.example.org/a b");
    links.Text[0]->setText("QQ9AA");
    const std::pair<Ctl<CommandButton>*, QString> cases[] = {
        {&links.Command1, web::kLookupPage + "QQ9AA"},
        {&links.Command2, web::kQslPage},
        {&links.Command3, web::kTranslatorPage},
        {&links.Command9, web::kHostSite},
        {&links.Command10, web::kHostSite + "/logins.jsp"},
        {&links.Command11, web::kHostSite + "/proxylist.jsp"},
        {&links.Command6, web::kMakerHost},
        {&links.Command8, "www.example.org/a b"}, // as typed
        {&links.Command18, "http://"},
    };
    for (const auto& [button, address] : cases) {
        SCOPED_TRACE(address.toStdString());
        // Resetting to about:blank before each click makes every check see only that click's
        // navigation.
        links.WebBrowser1->navigate("about:blank");
        (*button)->click();
        EXPECT_EQ(links.WebBrowser1->locationURL(), address);
    }
    // The lookup callsign is percent-encoded into the query, so spaces, & and = cannot split it.
    // An empty callsign gives the bare lookup page.
    const std::pair<QString, QString> lookups[] = {{"", ""}, {"QQ9AA & X=1", "QQ9AA%20%26%20X%3D1"}};
    for (const auto& [typed, query] : lookups) {
        links.Text[0]->setText(typed);
        links.Command1->click();
        EXPECT_EQ(links.WebBrowser1->locationURL(), web::kLookupPage + query);
    }
    EXPECT_TRUE(links.Text[0]->upperCase());
}

// The first connect reloads the closed window and the second finds it loaded, so the load count
// rises by one. Label2 shows call, space and name, keeping the space when the name is empty; the
// main window shows the call alone.
TEST_F(Links, AConnectShowsTheStationHereAndInTheMainWindowReloadingAClosedWindow) {
    links.ensureLoaded();
    links.closeBox();
    ASSERT_FALSE(links.isLoaded());
    const int loads = links.loadCount();
    struct Case {
        const char *call, *name, *shown;
    } cases[] = {{"K1ABC-R", "Bob", "K1ABC-R Bob"}, {"K2XYZ-L", "", "K2XYZ-L "}};
    for (const auto& c : cases) {
        ts.node.linkStation(c.call, c.name);
        EXPECT_EQ(links.Label2->caption(), c.shown);
        EXPECT_EQ(ts.suite->form5().Label4->caption(), c.call);
    }
    EXPECT_EQ(links.loadCount(), loads + 1);
}

// Closing writes TEXT2 to TEXT21 in that order, and the controls read afterwards give the typed
// values back.
TEST_F(Links, TheCloseBoxWritesTheTwentyKeysAndTheNextLoadReadsThem) {
    links.address(5)->setText("http://example.org/");
    links.comment(5)->setText("mine");
    links.closeBox();
    QStringList keys;
    for (const QString& line : ts.settingsText("orvalis2.ini").split('\n'))
        if (line.contains('=')) keys << line.section('=', 0, 0);
    QStringList expected;
    for (int k = 2; k <= 21; ++k)
        expected << QStringLiteral("TEXT%1").arg(k);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(links.address(5)->text(), "http://example.org/");
    EXPECT_EQ(links.comment(5)->text(), "mine");
    EXPECT_EQ(links.Command4->toolTip(), "Save Data");
}

// The helper on the links window's own controls, with the form's size given by the test.
struct Resize : Links {
    Resize() {
        links.ensureLoaded();
        // The helper reads the form's size through this lambda, so setting the size member before
        // FormResize acts as a resize.
        helper.formSize = [this] { return size; };
        helper.FormInitialize(links);
    }
    QSize size{11760, 6705};
    clsResize helper;
    // Rectangles are kept in controls() order, so two lists compare control by control.
    QList<QRect> geometry() const {
        QList<QRect> out;
        for (const auto& c : links.controls())
            out << QRect(c->Left(), c->Top(), c->Width(), c->Height());
        return out;
    }
};

TEST_F(Resize, DoublingDoublesEveryControlAndBackKeepsTheRounding) {
    const QList<QRect> design = geometry();
    size = {23520, 13410};
    helper.FormResize();
    const QList<QRect> doubled = geometry();
    for (int i = 0; i < design.size(); ++i) {
        const QRect& d = design[i];
        EXPECT_EQ(doubled[i], QRect(d.left() * 2, d.top() * 2, d.width() * 2, d.height() * 2))
            << links.controls()[size_t(i)]->name().toStdString();
    }
    // 15390 is twice the frame's design width of 7695.
    EXPECT_EQ(links.PicFrame->Width(), 15390);

    size = {11760, 6705};
    helper.FormResize();
    EXPECT_EQ(geometry(), design);

    // A third of the width: 255 / 3 = 85 exactly, 1815 / 3 = 605; 3360 / 3 = 1120.
    size = {3920, 6705};
    helper.FormResize();
    EXPECT_EQ(links.Command6->Width(), 85);
    EXPECT_EQ(links.Text[1]->Width(), 605);
    EXPECT_EQ(links.Command6->Left(), 1120);
    // 7695 / 3 = 2565 and 120 / 3 = 40: then back by three.
    size = {11760, 6705};
    helper.FormResize();
    EXPECT_EQ(links.PicFrame->Width(), 7695);
}

// A zero size at FormInitialize gives a factor of one, so the doubled size leaves the design as it
// is. The helper still takes the doubled size as its current one, so the return to 11760 halves
// every control.
TEST_F(Resize, ASizeOfZeroGivesTheFactorOne) {
    const QList<QRect> design = geometry();
    size = {0, 0};
    helper.FormInitialize(links);
    size = {23520, 13410};
    helper.FormResize();
    EXPECT_EQ(geometry(), design);
    size = {11760, 6705};
    helper.FormResize();
    EXPECT_EQ(links.PicFrame->Width(), 3848) << "7695 / 2, half to even";
}

TEST(ResizeInTheWindow, AReopenedWindowDoesNotShrinkByTheSizeItHadBeforeItClosed) {
    TestSuite ts;
    Form99& links = ts.suite->form99();
    links.WebBrowser1->navigate("about:blank"); // shown, it would load its page
    links.Show();
    QWidget* form = links.form();
    // Half as large again, which the test desktop's first screen still holds whole: the window is
    // never let grow past its screen's free area. Within a pixel or two of twips.
    form->resize(form->width() * 3 / 2, form->height() * 3 / 2);
    QCoreApplication::processEvents();
    // 7695 * 3 / 2 is 11542 in integer arithmetic; 30 allows for pixel rounding on the way.
    EXPECT_NEAR(links.PicFrame->Width(), 7695 * 3 / 2, 30);
    links.closeBox();
    links.WebBrowser1->navigate("about:blank"); // the reload pointed it at the home page again
    links.Show();
    form = links.form();
    // A resize to the window's own size gives the first resize event. A width of 7695 shows the
    // reopened window scales from its design, not from the larger size it had when closed.
    form->resize(form->width(), form->height()); // the first resize event at the design size
    QCoreApplication::processEvents();
    EXPECT_EQ(links.PicFrame->Width(), 7695);
}

} // namespace
