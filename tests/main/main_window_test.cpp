// The main window's status display, talk time-out, launcher and tray.
#include "support/fixture.h"

#include "app/all_windows.h"
#include "main/web_addresses.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Fixture: the tray reports itself available before anything loads, then the main window is loaded
// inside a "startup" dispatch, so each test begins with a loaded main window whose tray can be
// used.
struct MainWindow : ::testing::Test {
    MainWindow() {
        // Set before the load so that anything the load decides about the tray already sees an
        // available tray.
        main.tray.available = [] { return true; };
        ts.suite->dispatch("startup", [&] { main.ensureLoaded(); });
    }
    TestSuite ts;
    // Members are initialised in declaration order, so `ts` must stay above this reference, which
    // is bound through `ts.suite` at construction.
    Form5& main = ts.suite->form5();

    // The time-out label's captions as they change, sampled every 100 ms for `ms`.
    QStringList countFor(qint64 ms) {
        QStringList seen;
        // Steps simulated time 100 ms at a time and keeps a caption only when it differs from the
        // previous one. A count held across several samples therefore appears once: 3400 ms gives
        // 34 samples, which reduce to four captions in the test further down.
        for (qint64 t = 0; t < ms; t += 100) {
            ts.advance(100);
            const QString c = main.BeaconSeconds2->caption();
            if (seen.isEmpty() || seen.last() != c) seen << c;
        }
        return seen;
    }
};

// Steps the node through three carrier/receive states and checks that the main window copies the
// PTT, IP and RF labels and their colours. It also checks that the count timer runs only while a
// carrier is up, and that the clock labels follow the set time.
TEST_F(MainWindow, MirrorsTheRepeaterWindowsIndicatorsAndTheClock) {
    ts.suite->form22().Option6->setValue(true); // "Repeater": RF shows as PTT ON
    struct Case {
        bool carrier, rx;
        const char *ptt, *ip, *rf;
        uint32_t pttBack, ipBack, ipFore, rfBack;
        bool counting;
    } cases[] = {
        {false, false, "PTT OFF", "IP  TX  OFF", "RX  Standby", vbcolor::ButtonFace, vbcolor::ButtonFace,
         vbcolor::ButtonText, vbcolor::ButtonFace, false},
        {false, true, "PTT OFF", "IP  TX  ON", "RX  Standby", vbcolor::ButtonFace, vbcolor::Red,
         vbcolor::White, vbcolor::ButtonFace, false},
        {true, false, "PTT ON", "IP  TX  OFF", "Receiving  RF", vbcolor::ButtonFace, vbcolor::ButtonFace,
         vbcolor::ButtonText, vbcolor::Green, true},
    };
    EXPECT_EQ(main.PTT1->caption(), "IP TX OFF") << "one blank until the first copy";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ptt) + c.ip + c.rf);
        ts.node.setCarrier(c.carrier);
        ts.node.setRx(c.rx);
        // Gives the windows' timers 250 ms of simulated time to copy the new node state before the
        // labels are read.
        ts.advance(250);
        EXPECT_EQ(main.PTT->caption(), c.ptt);
        // In Repeater mode with a carrier the engine paints the label on button face and the
        // repeater's keying on red; whichever ran last is mirrored.
        if (c.carrier)
            EXPECT_TRUE(main.PTT->backColor() == c.pttBack || main.PTT->backColor() == vbcolor::Red);
        else
            EXPECT_EQ(main.PTT->backColor(), c.pttBack);
        EXPECT_EQ(main.PTT1->caption(), c.ip);
        EXPECT_EQ(main.PTT1->backColor(), c.ipBack);
        EXPECT_EQ(main.PTT1->foreColor(), c.ipFore);
        EXPECT_EQ(main.RFUser->caption(), c.rf);
        EXPECT_EQ(main.RFUser->backColor(), c.rfBack);
        // Timer2 drives the time-out count: running only in the carrier case, stopped otherwise.
        EXPECT_EQ(main.Timer2->enabled(), c.counting);
    }
    // Fixes the clock, then lets 200 ms pass so the clock refresh runs; the date shows
    // day/month/year and the time uses 24 hours with seconds.
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(21, 7, 3)));
    ts.advance(200);
    EXPECT_EQ(main.Label1->caption(), "14/12/2026");
    EXPECT_EQ(main.Label2->caption(), "21:07:03");
}

// A carrier held for 300 s outlasts the 240 s count, so the label must reach "Time Out" and stay
// there; dropping the carrier then resets it.
TEST_F(MainWindow, ALongOverCountsDownToTimeOutAndHoldsItUntilTheChannelIsQuiet) {
    EXPECT_EQ(main.BeaconSeconds2->caption(), "240");
    ts.node.setCarrier(true);
    std::map<QString, uint32_t> fore;
    QStringList seen;
    // 3000 steps of 100 ms make 300 s, about 60 s more than the count needs.
    for (int t = 0; t < 300 * 10; ++t) {
        ts.advance(100);
        const QString c = main.BeaconSeconds2->caption();
        if (seen.isEmpty() || seen.last() != c) {
            seen << c;
            // Keeps the foreground colour each caption had when it first appeared.
            fore[c] = main.BeaconSeconds2->foreColor();
        }
    }
    // 240 distinct captions: "240", then 239 down to 2 (238 captions), then "Time Out". "1" and
    // "0" never show, so seen[1] is "239", seen[238] is "2" and seen[239] is the last.
    ASSERT_EQ(seen.size(), 240) << "240 down to 2, then Time Out after 239 ticks";
    EXPECT_EQ(seen[1], "239");
    EXPECT_EQ(seen[238], "2");
    EXPECT_EQ(seen.last(), "Time Out");
    // The text turns red from the last minute onward; "61" is the last caption still in dark grey.
    EXPECT_EQ(fore["61"], vbcolor::DarkGrey);
    EXPECT_EQ(fore["60"], vbcolor::Red);
    EXPECT_EQ(main.BeaconSeconds2->backColor(), vbcolor::Red);
    EXPECT_EQ(main.BeaconSeconds2->foreColor(), vbcolor::DarkGrey);

    // Within 300 ms of the carrier dropping, the label reloads to the full count, its background
    // returns to button face and the count timer stops.
    ts.node.setCarrier(false);
    ts.advance(300);
    EXPECT_EQ(main.BeaconSeconds2->caption(), "240");
    EXPECT_EQ(main.BeaconSeconds2->backColor(), vbcolor::ButtonFace);
    EXPECT_FALSE(main.Timer2->enabled());
}

// The minutes box drives the reload value (minutes × 60). "0" times out at once and is raised to
// "1"; text that is not a number leaves the label where it stands.
TEST_F(MainWindow, MinutesZeroTimesOutAtOnceAndMinutesWithoutANumberKeepTheLabel) {
    main.BeaconPeriod2->setText("0");
    ts.advance(200);
    EXPECT_EQ(main.BeaconSeconds2->caption(), "0");
    ts.node.setCarrier(true);
    // 1.3 s with a carrier is enough for a zero count to time out and for the box to be rewritten
    // as "1".
    ts.advance(1300);
    EXPECT_EQ(main.BeaconPeriod2->text(), "1");
    EXPECT_EQ(main.BeaconSeconds2->caption(), "Time Out");
    ts.node.setCarrier(false);
    ts.advance(300);
    // The reload uses the raised value: 1 minute gives 60.
    EXPECT_EQ(main.BeaconSeconds2->caption(), "60");

    main.BeaconPeriod2->setText("x");
    ts.node.setCarrier(true);
    // With no number the count keeps running from the 60 left by the last reload: 34 samples give
    // 60, 59, 58, 57.
    EXPECT_EQ(countFor(3400), (QStringList{"60", "59", "58", "57"}));
    ts.node.setCarrier(false);
    ts.advance(1000);
    EXPECT_EQ(main.BeaconSeconds2->caption(), "57") << "no number: no reload";
    // No failure is recorded for the non-numeric entry.
    EXPECT_EQ(ts.suite->failureCount(), 0);
}

// Keying by the node's PTT alone, with no carrier, also starts the count, and the main window
// shows the key-up in red.
TEST_F(MainWindow, TheEngineKeyingTheTransmitterCountsToo) {
    // The talking clock in the middle of an announcement: the engine leaves the transmitter alone,
    // and the clock's own release waits for the announcement's end.
    ts.suite->form20().StopTX = 1;
    ts.suite->form20().PTT->setCaption("PTT ON");
    ts.node.ptt = true;
    // 2.4 s of keying gives three captions, one per elapsed second after the start.
    EXPECT_EQ(countFor(2400), (QStringList{"240", "239", "238"}));
    EXPECT_EQ(main.PTT->caption(), "PTT ON");
    EXPECT_EQ(main.PTT->backColor(), vbcolor::Red);
}

// While a station is linked the five talker boxes keep what is written into them; once no station
// is linked, all five are emptied.
TEST_F(MainWindow, TheTalkerFieldsEmptyWhenNoStationIsLinked) {
    auto fields = [&] {
        return QStringList{main.Text37->text(), main.Text2->text(), main.Text3->text(), main.Text1->text(),
                           main.Text35->text()};
    };
    // Text1 keeps its leading blank and Text35 its trailing CR LF, so the comparison also checks
    // that nothing is trimmed.
    const QStringList written{"K1ABC", "K2ABC", "K3ABC", " rest", "K1ABC\r\n"};
    ts.node.linkStation("K1ABC-R");
    ts.advance(200);
    for (auto [box, text] : {std::pair{&main.Text37, "K1ABC"},
                             {&main.Text2, "K2ABC"},
                             {&main.Text3, "K3ABC"},
                             {&main.Text1, " rest"},
                             {&main.Text35, "K1ABC\r\n"}})
        (*box)->setText(text);
    // 400 ms with the link still up shows that the window leaves the written texts alone.
    ts.advance(400);
    EXPECT_EQ(fields(), written);
    ts.node.unlinkStation("K1ABC-R");
    // Within 200 ms of the unlink, every box is empty.
    ts.advance(200);
    EXPECT_EQ(fields(), QStringList(5, ""));
}

// Each launcher button has its expected caption and shows its own tool window; each entry pairs
// the caption and the window name, separated by '|'.
TEST_F(MainWindow, EachLauncherButtonShowsItsWindow) {
    const std::pair<Ctl<CommandButton>*, const char*> buttons[] = {
        {&main.Command1, "Horvick / Beacon|Form20"},
        {&main.Command2, "News Downloads|Form13"},
        {&main.Command3, "DTMF MP3 Player|Form23"},
        {&main.Command4, "Player Utils|Form1"},
        {&main.Command6, "About|Form14"},
        {&main.Command8, "News Player|Form24"},
        {&main.Command10, "Conference Controller|Form6"},
        {&main.Command11, "Orvalys|Form99"},
        {&main.Command13, "Call Connect History|Form27"},
        {&main.Command14, "Courtesy Tones - Rep/Link|Form22"},
        {&main.Command15, "Text Box Greetings|Form10"},
        {&main.Command16, "Palvorin|Form25"},
        {&main.Command17, "Text Box Chat|Messages"},
        {&main.Command20, "Utils|Form30"},
        {&main.Command21, "Serial Player|Form12"},
        {&main.Command22, "Text Box Message|Form116"},
        {&main.Command18, "Form1 show|Form1"},
        {&main.Command19, "Command19|frmSettings"},
    };
    // Shown, the links window would load its page: keep the tests off the network.
    ts.suite->form99().WebBrowser1->navigate("about:blank");
    for (auto [button, expected] : buttons) {
        const QStringList parts = QString(expected).split('|');
        SCOPED_TRACE(parts[0].toStdString());
        // Hides every window first, so the visibility check below reflects only this button's
        // click.
        main.Command7->click(); // everything hidden again
        ToolWindow* window = ts.suite->windowByName(parts[1]);
        ASSERT_FALSE(window->isVisible());
        EXPECT_EQ((*button)->caption(), parts[0]);
        (*button)->click();
        EXPECT_TRUE(window->isVisible());
    }
    // Command12 is not a launcher: it carries "Help", which the next test covers.
    EXPECT_EQ(main.Command12->caption(), "Help");
}

// Help always hands the shell exactly one local page. When the shell reports failure, one message
// tells where that page is; when it succeeds, nothing is shown.
TEST_F(MainWindow, HelpOpensTheSuitesOwnPageOrSaysWhereItIs) {
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        ts.shell.opens = opens;
        ts.shell.opened.clear();
        // Counts the messages so far, so that only the ones raised by this click are compared.
        const qsizetype shownBefore = ts.messages().size();
        main.Command12->click();
        ASSERT_EQ(ts.shell.opened.size(), 1);
        const QUrl page(ts.shell.opened[0]);
        // The page must be a local file for it to be opened and read below.
        ASSERT_TRUE(page.isLocalFile()) << page.toString().toStdString();
        QFile file(page.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("<title>Tarvelo help</title>"));
        const QStringList shown = ts.messages().mid(shownBefore);
        if (opens) {
            EXPECT_EQ(shown, QStringList());
        } else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith("Help | ")) << shown[0].toStdString();
            // The message ends with the page's local path, so the user can open it by hand.
            EXPECT_TRUE(shown[0].endsWith(page.toLocalFile())) << shown[0].toStdString();
        }
    }
}

// TrayMouseMessage maps a double-click to 1, a context click to 2 and every other reason to 0;
// only a non-zero result brings the window back and removes the icon.
TEST_F(MainWindow, OnlyADoubleOrRightClickOnTheTrayIconRestoresTheWindow) {
    const std::tuple<QSystemTrayIcon::ActivationReason, int> cases[] = {
        {QSystemTrayIcon::DoubleClick, 1}, {QSystemTrayIcon::Context, 2}, {QSystemTrayIcon::Trigger, 0},
        {QSystemTrayIcon::MiddleClick, 0}, {QSystemTrayIcon::Unknown, 0},
    };
    for (auto [reason, message] : cases) {
        SCOPED_TRACE(int(reason));
        EXPECT_EQ(TrayModule::TrayMouseMessage(reason), message);
        // Command9 hides the main window to the tray, which must show the icon before the
        // activation is sent.
        main.Command9->click();
        ASSERT_TRUE(main.tray.iconShown());
        main.tray.activated(reason);
        // Lets any handling queued by the activation run before the checks.
        ts.advance(0);
        EXPECT_EQ(main.isVisible(), message != 0);
        EXPECT_EQ(main.tray.iconShown(), message == 0);
        // Ignored reasons leave the window in the tray, so it is restored by hand to start the
        // next case from a shown window with no icon.
        if (message == 0) main.tray.TrayRestore(main);
        EXPECT_FALSE(main.tray.iconShown());
    }
}

} // namespace
