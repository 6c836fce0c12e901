// The news download window on the scripted network and virtual time: the transfer and its
// outcomes, the progress and speed texts, runs, buttons, the two schedules, cancel and close.
#include "support/failing_calls.h"
#include "support/fixture.h"
#include "support/log_lines.h"

#include "engine/news_download.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

namespace {

const QString kUrl1 = "http://news.test/one.mp3";
const QString kUrl2 = "http://news.test/two.mp3";
const QString kUrl3 = "ftp://news.test/three.mp3";
const QString kUrl4 = "http://news.test/four.mp3";

QByteArray bytes(qsizetype n, char c = 'x') {
    return QByteArray(n, c);
}

FakeNetwork::Resource good(qsizetype n) {
    FakeNetwork::Resource r;
    r.body = bytes(n);
    r.contentLength = n;
    return r;
}

class NewsDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(drive());
        net.resources[kUrl1] = good(1024);
        net.resources[kUrl2] = good(600);
        FakeNetwork::Resource ftp;
        ftp.body = bytes(700, 'f');
        ftp.status = 0;
        net.resources[kUrl3] = ftp;
        net.resources[kUrl4] = good(100);
        f.ensureLoaded();
        f.txtURL11->setText(kUrl1);
        f.txtURL22->setText(kUrl2);
        f.txtURL33->setText(kUrl3);
        f.Text1->setText(kUrl4);
    }
    QString drive() const { return ts.dataDir.filePath("drive_c"); }
    QString local(int n) const { return drive() + QString("/News%1.mp3").arg(n); }
    void put(int n, const QByteArray& b) const {
        QFile file(local(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(b);
    }
    QByteArray content(int n) const {
        QFile file(local(n));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
    }
    // Every file in the drive: no partial file may stand beside the news files.
    QStringList driveFiles() const { return QDir(drive()).entryList(QDir::Files, QDir::Name); }
    QString stamp() const { return ts.time.dateText() + " at " + ts.time.timeText(); }
    // Sets the clock to the given time today (Monday 14 December 2026).
    void at(const QString& hms, const QDate& day = QDate(2026, 12, 14)) {
        ts.time.setNow(QDateTime(day, QTime::fromString(hms, "HH:mm:ss")));
    }

    TestSuite ts;
    FakeNetwork& net = ts.network;
    Form13& f = ts.suite->form13();
};

TEST_F(NewsDownloadTest, TransferOutcomesAndWhatStaysOnDisk) {
    auto res = [](QByteArray body, int status, qint64 length, qint64 failAfter = -1, bool openFails = false) {
        FakeNetwork::Resource r;
        r.body = body;
        r.status = status;
        r.contentLength = length;
        r.failAfter = failAfter;
        r.openFails = openFails;
        return r;
    };
    const QByteArray old = "last week";
    struct Case {
        const char* what;
        QString typed;  // as the user typed it
        QString served; // the address the network knows ("" = none)
        FakeNetwork::Resource r;
        bool result;
        QByteArray file; // what News1.mp3 holds afterwards
        bool opened;
    } cases[] = {
        {"whole file", "http://h/a.mp3", "http://h/a.mp3", res(bytes(1300), 200, 1300), true, bytes(1300),
         true},
        {"capital scheme, opened as typed", "HTTP://H/A.MP3", "HTTP://H/A.MP3", res(bytes(10), 200, 10), true,
         bytes(10), true},
        {"ftp, no size", "ftp://h/a.mp3", "ftp://h/a.mp3", res(bytes(2000), 0, -1), true, bytes(2000), true},
        {"no length", "http://h/a.mp3", "http://h/a.mp3", res(bytes(1536), 200, -1), true, bytes(1536), true},
        {"https refused", "https://h/a.mp3", "https://h/a.mp3", res(bytes(10), 200, 10), false, old, false},
        {"leading blank refused", " http://h/a.mp3", " http://h/a.mp3", res(bytes(10), 200, 10), false, old,
         false},
        {"empty address", "", "", res(bytes(10), 200, 10), false, old, false},
        {"error page", "http://h/a.mp3", "http://h/a.mp3", res(bytes(35), 404, 35), false, "<absent>", true},
        {"cut short", "http://h/a.mp3", "http://h/a.mp3", res(bytes(5000), 200, 5000, 3000), false,
         "<absent>", true},
        {"broken, no length", "http://h/a.mp3", "http://h/a.mp3", res(bytes(5000), 200, -1, 3000), false,
         "<absent>", true},
        {"empty body", "http://h/a.mp3", "http://h/a.mp3", res(QByteArray(), 200, 0), false, "<absent>",
         true},
        {"cannot open", "http://h/a.mp3", "http://h/a.mp3", res({}, 0, -1, -1, true), false, "<absent>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net.resources.clear();
        net.opened.clear();
        net.resources[c.served] = c.r;
        put(1, old);
        EXPECT_EQ(f.DownloadAFile("C:\\News1.mp3", c.typed, true), c.result);
        EXPECT_EQ(content(1), c.file);
        EXPECT_EQ(net.opened, c.opened ? QStringList{c.typed} : QStringList{});
        EXPECT_FALSE(f.TransferRunning);
        for (const QString& name : driveFiles())
            EXPECT_EQ(name, "News1.mp3");
    }
}

TEST_F(NewsDownloadTest, LocalFileFailuresAndLeftovers) {
    // The leftovers of fetches the program did not live to finish go with the next fetch of the
    // file, in this naming and the earlier one; the partial file of another copy that fetches it
    // now (two nodes sharing the data folder) stays, and the file is put in place beside it.
    const StagedFile::Naming naming{".tarvelo-fetch-", ".part"};
    for (const QString& leftover : {local(1) + ".part", local(1) + naming.infix + "Ab12Z9"}) {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    StagedFile otherCopys(local(1), naming);
    ASSERT_TRUE(otherCopys.create());
    EXPECT_TRUE(f.DownloadAFile("C:\\News1.mp3", kUrl1, true));
    EXPECT_EQ(driveFiles(), QStringList({"News1.mp3", QFileInfo(otherCopys.temporaryPath()).fileName()}));
    EXPECT_EQ(content(1), bytes(1024));
    // A start (the window's load) removes them too, the other copy's still aside.
    QFile(local(3) + naming.infix + "Ab12Z9").open(QIODevice::WriteOnly);
    QFile(local(4) + ".part").open(QIODevice::WriteOnly);
    f.unload();
    f.ensureLoaded();
    EXPECT_EQ(driveFiles(), QStringList({"News1.mp3", QFileInfo(otherCopys.temporaryPath()).fileName()}));
    otherCopys.discard();

    // A disk that cannot keep the file: the whole body arrives, and still it never takes its name
    // (the old copy went as the fetch began), and nothing stays open.
    f.txtURL11->setText(kUrl1); // the load put the stored address back
    {
        const qsizetype open = failing_calls::openDescriptors();
        failing_calls::Arm arm({.fsyncError = EIO});
        net.opened.clear();
        f.Command12->click();
        EXPECT_EQ(net.opened, QStringList{kUrl1});
        EXPECT_EQ(f.BytesDone, 1024);
        EXPECT_TRUE(f.Check1->caption().startsWith("Download Failed  ")) << f.Check1->caption().toStdString();
        EXPECT_EQ(failing_calls::openDescriptors(), open);
        EXPECT_EQ(driveFiles(), QStringList{});
    }
    put(1, "older");

    // A folder where the file should go: the result is false and nothing partial stays.
    QDir().mkpath(local(2));
    EXPECT_FALSE(f.DownloadAFile("C:\\News2.mp3", kUrl2, true));
    EXPECT_EQ(driveFiles(), QStringList{"News1.mp3"});
    EXPECT_FALSE(f.TransferRunning);

    // A POSIX path is used as it stands.
    const QString posix = ts.dataDir.filePath("elsewhere.mp3");
    EXPECT_TRUE(f.DownloadAFile(posix, kUrl2, true));
    EXPECT_TRUE(f.Fexist(posix));
    ASSERT_TRUE(QFile::remove(posix));
    EXPECT_FALSE(f.Fexist(posix));
    EXPECT_FALSE(f.Fexist("C:\\News2.mp3")); // a folder is no file
}

// A sysop who links the bulletin into the node program's folder keeps the link: each fetch
// writes where it points, the old copy going as the fetch begins, so that a failed fetch leaves
// the link with no file behind it rather than last week's news, and the next fetch fills it again.
TEST_F(NewsDownloadTest, ALinkAtTheNewsNameStaysALinkAcrossFetches) {
    const QString node = ts.dataDir.filePath("node");
    ASSERT_TRUE(QDir().mkpath(node));
    const QString bulletin = node + "/bulletin.mp3";
    ASSERT_EQ(::symlink("../node/bulletin.mp3", QFile::encodeName(local(1)).constData()), 0);
    const auto nodeFiles = [&] { return QDir(node).entryList(QDir::Files, QDir::Name); };
    // A link with no file behind it is listed too.
    const auto driveEntries = [&] { return QDir(drive()).entryList(QDir::Files | QDir::System, QDir::Name); };
    const auto linkKept = [&] {
        return QFileInfo(local(1)).symLinkTarget() == QFileInfo(bulletin).filePath();
    };
    // What a copy killed while it fetched left beside the file the link names.
    QFile(bulletin + ".tarvelo-fetch-Ab12Z9").open(QIODevice::WriteOnly);

    struct Step {
        const char* what;
        FakeNetwork::Resource served;
        bool result;
        QByteArray bulletin;
    } steps[] = {
        {"first fetch", good(1024), true, bytes(1024)},
        {"a fetch that fails",
         [] {
             FakeNetwork::Resource r = good(600);
             r.status = 404;
             return r;
         }(),
         false, "<absent>"},
        {"the next fetch", good(600), true, bytes(600)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        net.resources[kUrl1] = step.served;
        EXPECT_EQ(f.DownloadAFile("C:\\News1.mp3", kUrl1, true), step.result);
        EXPECT_TRUE(linkKept());
        EXPECT_EQ(content(1), step.bulletin);
        EXPECT_EQ(driveEntries(), QStringList{"News1.mp3"});
        EXPECT_EQ(nodeFiles(), step.result ? QStringList{"bulletin.mp3"} : QStringList{});
    }
}

// Whatever keeps the fetched file from its name, the caption stays "Download Failed" and one line
// on standard error names the file and why; a FIFO or a device the sysop put at the name, or
// behind a link there, is left as it is.
TEST_F(NewsDownloadTest, EveryLocalFileFailureIsToldWithItsReasonAndNoNodeIsReplaced) {
    struct Case {
        const char* what;
        std::function<bool(const QByteArray& name, const QByteArray& node)> lay; // false: cannot here
        QString why;                                                             // part of the reason told
        failing_calls::Armed arm;                                                // calls that fail meanwhile
    };
    const auto fifo = [](const QByteArray&, const QByteArray& node) {
        return ::mkfifo(node.constData(), 0666) == 0;
    };
    const auto linked = [](auto make) {
        return [make](const QByteArray& name, const QByteArray& node) {
            return make(name, node) && ::symlink(node.constData(), name.constData()) == 0;
        };
    };
    const Case cases[] = {
        {"a FIFO at the name",
         [](const QByteArray& name, const QByteArray&) { return ::mkfifo(name.constData(), 0666) == 0; },
         "is a FIFO, not a regular file",
         {}},
        {"a link to a FIFO", linked(fifo), "is a FIFO, not a regular file", {}},
        {"a link to a character device",
         linked([](const QByteArray&, const QByteArray& node) {
             return ::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         }),
         "is a character device, not a regular file",
         {}},
        {"a loop of links",
         [](const QByteArray& name, const QByteArray& node) {
             return ::symlink(name.constData(), node.constData()) == 0 &&
                    ::symlink(node.constData(), name.constData()) == 0;
         },
         QString::fromLocal8Bit(strerror(ELOOP)),
         {}},
        {"a link into a folder that does not exist",
         [](const QByteArray& name, const QByteArray& node) {
             return ::symlink((node + "/gone/News1.mp3").constData(), name.constData()) == 0;
         },
         "in a folder that does not exist",
         {}},
        {"a disk that cannot keep it",
         [](const QByteArray&, const QByteArray&) { return true; },
         QString::fromLocal8Bit(strerror(EIO)),
         {.fsyncError = EIO}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray name = QFile::encodeName(local(1)),
                         node = QFile::encodeName(ts.dataDir.filePath("node"));
        ::unlink(name.constData());
        ::unlink(node.constData());
        if (!c.lay(name, node)) {
            std::cerr << c.what << " cannot be made here: " << strerror(errno) << "\n";
            continue;
        }
        struct stat before {};
        ::lstat(node.constData(), &before);
        const QStringList driveBefore = QDir(drive()).entryList(QDir::Files | QDir::System, QDir::Name);
        f.txtURL11->setText(kUrl1);
        LogLines errors("tarvelo:");
        {
            failing_calls::Arm arm(c.arm);
            f.Command12->click();
        }
        EXPECT_TRUE(f.Check1->caption().startsWith("Download Failed  ")) << f.Check1->caption().toStdString();
        ASSERT_EQ(errors.lines().size(), 1) << errors.lines().join("\n").toStdString();
        const QString line = errors.lines().first();
        EXPECT_TRUE(line.startsWith("tarvelo: " + local(1) + ": ")) << line.toStdString();
        EXPECT_TRUE(line.contains(c.why)) << line.toStdString();
        struct stat after {};
        ::lstat(node.constData(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(QDir(drive()).entryList(QDir::Files | QDir::System, QDir::Name), driveBefore);
    }
}

TEST_F(NewsDownloadTest, ProgressTextsFollowTheBlocks) {
    struct Case {
        qsizetype size;
        qint64 announced;
        QStringList kb;      // lblData(0) after each read
        QStringList percent; // Percent after each read
    } cases[] = {
        {1024, 1024, {"0.5 Kb ", "1.0 Kb ", "1.0 Kb "}, {"50 %", "100 %", "100 %"}},
        {1536, -1, {"0.5 Kb ", "1.0 Kb ", "1.5 Kb ", "1.5 Kb "}, {"0 %", "0 %", "0 %", "100 %"}},
        {2000,
         4000,
         {"0.5 Kb ", "1.0 Kb ", "1.5 Kb ", "2.0 Kb ", "2.0 Kb "},
         {"12 %", "25 %", "38 %", "100 %", "100 %"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FakeNetwork::Resource r;
        r.body = bytes(c.size);
        r.contentLength = c.announced;
        net.resources[kUrl1] = r;
        QStringList kb, percent;
        int reads = 0;
        net.onRead = [&](qint64) {
            if (reads++ == 0) return;
            kb << f.lblData(0)->caption();
            percent << f.Percent->caption();
        };
        f.DownloadAFile("C:\\News1.mp3", kUrl1, true);
        kb << f.lblData(0)->caption();
        percent << f.Percent->caption();
        EXPECT_EQ(kb, c.kb);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(f.BytesDone, c.size);
    }
    net.onRead = nullptr;
    // An empty body writes no kilobyte text.
    f.lblData(0)->setCaption("before");
    net.resources[kUrl1] = good(0);
    f.DownloadAFile("C:\\News1.mp3", kUrl1, true);
    EXPECT_EQ(f.lblData(0)->caption(), "before");
    EXPECT_EQ(f.speedTestTag(), "0");
}

TEST_F(NewsDownloadTest, ABlockIsWhatHasArrivedUpTo64KiBAndEachIsCountedAndShown) {
    struct Case {
        const char* what;
        qsizetype size;
        qint64 arrival; // bytes that arrive between two reads
        QStringList kb, percent;
    } cases[] = {
        {"a fast line",
         150000,
         150000,
         {"65.5 Kb ", "131.1 Kb ", "150.0 Kb ", "150.0 Kb "},
         {"43 %", "87 %", "100 %", "100 %"}},
        // A read waits for 512 bytes, so a piece that has arrived alone does not end the data.
        {"a trickle",
         1200,
         100,
         {"0.5 Kb ", "1.0 Kb ", "1.2 Kb ", "1.2 Kb "},
         {"42 %", "85 %", "100 %", "100 %"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetwork::Resource r = good(c.size);
        r.body = QByteArray(c.size, Qt::Uninitialized);
        for (qsizetype i = 0; i < c.size; ++i)
            r.body[i] = char(i * 7);
        r.arrival = c.arrival;
        net.resources[kUrl1] = r;
        QStringList kb, percent;
        int reads = 0;
        net.onRead = [&](qint64) {
            if (reads++ == 0) return;
            kb << f.lblData(0)->caption();
            percent << f.Percent->caption();
        };
        EXPECT_TRUE(f.DownloadAFile("C:\\News1.mp3", kUrl1, true));
        kb << f.lblData(0)->caption();
        percent << f.Percent->caption();
        EXPECT_EQ(kb, c.kb);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(f.BytesDone, c.size);
        EXPECT_EQ(content(1), r.body);
    }
}

TEST_F(NewsDownloadTest, TheKilobyteLabelPaintsAgainAfterEveryTransfer) {
    // Blocks come faster than frames here, so the label's paints wait during the transfer; every
    // way out of it must let the label paint again.
    f.Show();
    struct Case {
        const char* what;
        qint64 failAfter;
        qint64 cancelAt;
    } cases[] = {{"complete", -1, -1}, {"broken", 20 * 512, -1}, {"cancelled", -1, 20 * 512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetwork::Resource r = good(40 * 512);
        r.failAfter = c.failAfter;
        net.resources[kUrl1] = r;
        net.onRead = [&](qint64 delivered) {
            if (delivered == c.cancelAt) f.cmdCancel->click();
        };
        f.CancelRequested = false;
        f.DownloadAFile("C:\\News1.mp3", kUrl1, true);
        EXPECT_TRUE(f.lblData(0)->widget()->updatesEnabled());
    }
}

TEST_F(NewsDownloadTest, SpeedTickShowsKilobytesPerSecond) {
    net.resources[kUrl1] = good(512 * 12);
    // Four blocks every second of virtual time: 2048 bytes between ticks.
    net.onRead = [&](qint64) { ts.time.advance(250); };
    f.DownloadAFile("C:\\News1.mp3", kUrl1, true);
    EXPECT_EQ(f.lblData(1)->caption(), "Average : 2.0 / Kbps");
    EXPECT_EQ(f.lblData(2)->caption(), "Average : 2.0 / Kbps");
    EXPECT_FALSE(f.tmrSpeedTest->enabled());
    // The last block came after the last tick; once shown, ticks without new bytes change nothing.
    f.tmrSpeedTest->setEnabled(true);
    ts.advance(1000);
    EXPECT_EQ(f.lblData(1)->caption(), "Average : 0.5 / Kbps");
    ts.advance(2000);
    EXPECT_EQ(f.lblData(2)->caption(), "Average : 0.5 / Kbps");
    EXPECT_EQ(f.BytesAtLastTick, f.BytesDone);
}

TEST_F(NewsDownloadTest, FetchButtonsShowTheRunAndTheOutcome) {
    struct Seen {
        QString label2, check;
        bool buttons, cancel;
    };
    std::vector<Seen> seen;
    net.onRead = [&](qint64) {
        seen.push_back({f.Label2->caption(), f.Check1->caption(),
                        f.Command12->enabled() || f.Command17->enabled() || f.Command14->enabled() ||
                            f.Command1->enabled(),
                        f.cmdCancel->enabled()});
    };
    at("10:15:30");
    f.Check1->setValue(0); // a button fetches its file whether it is ticked or not
    f.Command12->click();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].label2, "Downloading");
    EXPECT_EQ(seen[0].check, "Downloading File ");
    EXPECT_FALSE(seen[0].buttons);
    EXPECT_TRUE(seen[0].cancel);
    EXPECT_EQ(f.Check1->caption(), "Download Complete  14/12/2026 at 10:15:30");
    EXPECT_EQ(f.Label2->caption(), "Stand By");
    EXPECT_EQ(f.lblData(0)->caption(), "");
    EXPECT_TRUE(f.Command12->enabled() && f.Command17->enabled() && f.Command14->enabled() &&
                f.Command1->enabled());
    EXPECT_FALSE(f.cmdCancel->enabled());
    EXPECT_EQ(content(1), bytes(1024));
    EXPECT_EQ(f.Check2->caption(), "Download This File");

    net.resources[kUrl2].status = 404;
    f.Command17->click();
    EXPECT_EQ(f.Check2->caption(), "Download Failed  14/12/2026 at 10:15:30");
    EXPECT_EQ(content(2), "<absent>");

    // "Connect" fetches its own address into the fourth file and leaves the labels alone.
    f.txtURL->setText(kUrl3);
    f.cmdGo->click();
    EXPECT_EQ(content(4), bytes(700, 'f'));
    EXPECT_EQ(f.Check4->caption(), "Download This File");
    EXPECT_TRUE(f.cmdGo->enabled());
    EXPECT_FALSE(f.cmdCancel->enabled());
}

TEST_F(NewsDownloadTest, RunsFetchTheirTickedFiles) {
    struct Case {
        const char* what;
        int checks[4];
        bool runA, runB;
        QStringList opened;
    } cases[] = {
        {"nothing ticked", {0, 0, 0, 0}, true, false, {}},
        {"files 1 and 2", {1, 1, 1, 1}, true, false, {kUrl1, kUrl2}},
        {"file 2 only", {0, 1, 0, 0}, true, false, {kUrl2}},
        {"files 3 and 4", {1, 1, 1, 1}, false, true, {kUrl3, kUrl4}},
        {"file 4 alone", {0, 0, 0, 1}, false, true, {kUrl4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net.opened.clear();
        f.lblData(0)->setCaption("x");
        for (int n = 0; n < 4; ++n)
            (n == 0 ? f.Check1 : n == 1 ? f.Check2 : n == 2 ? f.Check3 : f.Check4)->setValue(c.checks[n]);
        if (c.runA) f.GetURL2();
        if (c.runB) f.GetURL();
        EXPECT_EQ(net.opened, c.opened);
        EXPECT_EQ(f.Label2->caption(), "Stand By");
        EXPECT_EQ(f.lblData(0)->caption(), "");
    }
    // A failing first file does not stop the second.
    net.resources[kUrl1].openFails = true;
    net.opened.clear();
    f.Check1->setValue(1);
    f.Check2->setValue(1);
    f.GetURL2();
    EXPECT_EQ(net.opened, (QStringList{kUrl1, kUrl2}));
    EXPECT_TRUE(f.Check1->caption().startsWith("Download Failed  "));
    EXPECT_TRUE(f.Check2->caption().startsWith("Download Complete  "));
}

TEST_F(NewsDownloadTest, SchedulesCompareTimeTexts) {
    struct Case {
        QString format, hour, mins, now;
        bool runs;
    } cases[] = {
        {"HH:mm:ss", "08", "30", "08:30:00", true},  {"HH:mm:ss", "8", "30", "08:30:00", false},
        {"H:mm:ss", "8", "30", "8:30:00", true},     {"H:mm:ss", "08", "30", "8:30:00", false},
        {"HH:mm:ss", "24", "00", "00:00:00", false}, {"HH:mm:ss", "08", "30", "08:30:01", false},
    };
    for (const Case& c : cases) {
        for (bool b : {false, true}) {
            SCOPED_TRACE((c.format + " " + c.hour + ":" + c.mins + (b ? " B" : " A")).toStdString());
            ts.time.timeFormat = c.format;
            net.opened.clear();
            f.Check1->setValue(1);
            f.Check3->setValue(1);
            (b ? f.Monx : f.Mon)->setValue(1);
            (b ? f.Hourx : f.Hour)->setText(c.hour);
            (b ? f.Minsx : f.Mins)->setText(c.mins);
            const QTime t = QTime::fromString(c.now, c.format).addMSecs(-500);
            ts.time.setNow(QDateTime(QDate(2026, 12, 14), t));
            ts.advance(1000);
            EXPECT_EQ(net.opened, c.runs ? QStringList{b ? kUrl3 : kUrl1} : QStringList{});
            EXPECT_EQ(f.ShowTime2->caption(), ts.time.timeText());
            (b ? f.Monx : f.Mon)->setValue(0);
            (b ? f.Hourx : f.Hour)->setText("24");
        }
    }
    // Another day's box does not count.
    ts.time.timeFormat = "HH:mm:ss";
    net.opened.clear();
    f.Tue->setValue(1);
    f.Hour->setText("08");
    f.Mins->setText("30");
    at("08:29:59");
    ts.advance(1500);
    EXPECT_TRUE(net.opened.isEmpty());
}

// Schedule B falling due while schedule A's run transfers waits for that run and then runs,
// however long the run holds the tick up; its files are fetched once.
TEST_F(NewsDownloadTest, ScheduleBDueWhileAsRunTransfersRunsOnceItEnds) {
    struct Case {
        const char* what;
        int runSeconds;          // how long the run of files 1 and 2 takes
        QString hourB, minutesB; // schedule A is set to 09:10
    } cases[] = {
        {"A quick, both due in one second", 0, "09", "10"},
        {"A taking 8 s, both due in one second", 8, "09", "10"},
        {"A taking 90 s, B due a minute into it", 90, "09", "11"},
        {"A taking 8 s, B due a minute later", 8, "09", "11"},
        {"A taking 150 min, B due two hours into it", 9000, "11", "10"},
    };
    // Each case on a Monday of its own: a schedule once run never runs again for that time.
    QDate monday(2026, 12, 14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net.opened.clear();
        net.onProbe = [&](const QString& address) {
            if (address == kUrl1) ts.time.advance(c.runSeconds * 1000);
        };
        for (auto* day : {&f.Mon, &f.Monx})
            (*day)->setValue(1);
        f.Hour->setText("09");
        f.Hourx->setText(c.hourB);
        f.Mins->setText("10");
        f.Minsx->setText(c.minutesB);
        f.Check1->setValue(1);
        f.Check3->setValue(1);
        at("09:09:59", monday);
        monday = monday.addDays(7);
        ts.time.setNow(ts.time.now().addMSecs(500));
        // The run's own time passes inside the tick, counted in what the advance covers.
        ts.advance(qint64(c.runSeconds) * 1000 + 3 * 60 * 1000);
        EXPECT_EQ(net.opened, (QStringList{kUrl1, kUrl3}));
    }

    // Closed during A's run, the window unloads once the run has ended: B does not start.
    net.opened.clear();
    net.onProbe = nullptr;
    bool closed = false;
    net.onRead = [&](qint64) {
        if (std::exchange(closed, true)) return;
        ts.time.advance(8000);
        f.closeBox();
    };
    f.Hourx->setText("09");
    f.Minsx->setText("10");
    at("09:09:59", monday);
    ts.time.setNow(ts.time.now().addMSecs(500));
    ts.advance(8000 + 3000);
    EXPECT_EQ(net.opened, QStringList{kUrl1});
    EXPECT_FALSE(f.isLoaded());
}

TEST_F(NewsDownloadTest, CancelEndsTheTransferAndSkipsTheRest) {
    put(1, "old one");
    put(2, "old two");
    f.Check1->setValue(1);
    f.Check2->setValue(1);
    net.onRead = [&](qint64 delivered) {
        if (delivered == 512) f.cmdCancel->click();
    };
    f.GetURL2();
    EXPECT_EQ(net.opened, QStringList{kUrl1});
    EXPECT_EQ(content(1), "<absent>");
    EXPECT_EQ(content(2), "old two");
    EXPECT_TRUE(f.Check1->caption().startsWith("Download Failed  "));
    EXPECT_EQ(f.Check2->caption(), "Download This File");
    EXPECT_EQ(driveFiles(), QStringList{"News2.mp3"});
    EXPECT_FALSE(f.TransferRunning);

    // The next run starts afresh.
    net.onRead = nullptr;
    f.GetURL2();
    EXPECT_EQ(content(2), bytes(600));

    // A cancel while the size is probed: the address is still opened, then nothing is kept.
    net.opened.clear();
    net.onProbe = [&](const QString&) { f.cmdCancel->click(); };
    EXPECT_FALSE(f.DownloadAFile("C:\\News1.mp3", kUrl1, true));
    EXPECT_EQ(net.opened, QStringList{kUrl1});
    EXPECT_EQ(content(1), "<absent>");
}

TEST_F(NewsDownloadTest, CloseBoxWaitsForTheTransfer) {
    // Idle: the window unloads at once and its schedules stop until the next load.
    f.closeBox();
    EXPECT_FALSE(f.isLoaded());
    f.ensureLoaded();
    f.txtURL11->setText(kUrl1);
    f.txtURL22->setText(kUrl2);

    put(2, "old two");
    f.Check1->setValue(1);
    f.Check2->setValue(1);
    f.Show();
    net.onRead = [&](qint64 delivered) {
        if (delivered == 512) f.closeBox();
    };
    f.GetURL2();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.isLoaded());
    EXPECT_EQ(f.speedTestTag(), "CLOSEAPP");
    EXPECT_EQ(content(1), "<absent>");
    EXPECT_EQ(content(2), "old two");
    ts.advance(500);
    EXPECT_FALSE(f.isLoaded());

    // Unloaded, the schedule does not run.
    net.onRead = nullptr;
    net.opened.clear();
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 59, 59)));
    // The schedule's boxes are read from the settings file at the next load.
    ts.writeSettings("breviskd.ini",
                     "[SETTINGS]\nMON=1\nHOUR=10\nMINS=00\nCHECK1=1\nTXTURL11=" + kUrl1 + "\n");
    ts.advance(2000);
    EXPECT_TRUE(net.opened.isEmpty());
    f.ensureLoaded();
    ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 59, 59)));
    ts.advance(2000);
    EXPECT_EQ(net.opened, QStringList{kUrl1});
}

// A close while the size is probed is a close during the transfer: the window stays hidden,
// nothing is kept, and it unloads once the transfer has ended.
TEST_F(NewsDownloadTest, ACloseDuringTheProbeActsAsOneDuringTheTransfer) {
    struct Case {
        const char* when;
        bool duringTheProbe; // or after the first block
    };
    for (const Case c : {Case{"during the probe", true}, Case{"during the transfer", false}}) {
        SCOPED_TRACE(c.when);
        f.ensureLoaded();
        f.txtURL11->setText(kUrl1);
        f.Show();
        put(1, "old one");
        net.onProbe = [&](const QString&) {
            if (c.duringTheProbe) f.closeBox();
        };
        net.onRead = [&](qint64 delivered) {
            if (!c.duringTheProbe && delivered == 512) f.closeBox();
        };
        net.opened.clear();
        f.Command12->click();
        EXPECT_EQ(net.opened.size(), 1);
        EXPECT_TRUE(f.Check1->caption().startsWith("Download Failed  "));
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.speedTestTag(), "CLOSEAPP");
        EXPECT_EQ(driveFiles(), QStringList{});
        ts.advance(500);
        EXPECT_FALSE(f.isLoaded());
    }
}

// The close box stops the schedules until the next load, and that load starts them afresh: a
// time that passed while the window was closed does not run late.
TEST_F(NewsDownloadTest, ClosedOverItsSecondAndLoadedAgainWithinFiveSecondsRunsNot) {
    ts.writeSettings("breviskd.ini", "[SETTINGS]\nMON=1\nHOUR=10\nMINS=00\nCHECK1=1\nTXTURL11=" + kUrl1 +
                                         "\nMONx=1\nHOURx=10\nMINSx=00\nCHECK3=1\nTXTURL33=" + kUrl3 + "\n");
    struct Case {
        QTime closed, reloaded;
        QStringList opened;
    } cases[] = {
        {{9, 59, 59, 900}, {10, 0, 0, 500}, {}},
        {{9, 59, 59, 900}, {10, 0, 4, 800}, {}},
        {{9, 59, 58}, {9, 59, 59, 500}, {kUrl1, kUrl3}},
    };
    QDate monday(2026, 12, 14);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed.toString("HH:mm:ss.zzz").toStdString() + " to " +
                     c.reloaded.toString("HH:mm:ss.zzz").toStdString());
        f.unload();
        ts.time.setNow(QDateTime(monday, QTime(9, 59, 55)));
        f.ensureLoaded();
        net.opened.clear();
        ts.advance(QTime(9, 59, 55).msecsTo(c.closed));
        f.closeBox();
        ASSERT_FALSE(f.isLoaded());
        ts.advance(c.closed.msecsTo(c.reloaded));
        f.ensureLoaded();
        ts.advance(10000);
        EXPECT_EQ(net.opened, c.opened);
        monday = monday.addDays(7);
    }
}

TEST_F(NewsDownloadTest, AFetchDuringATransferIsRefusedAndARunDueMeanwhileWaits) {
    put(2, "old two");
    bool nestedResult = true;
    net.onRead = [&](qint64 delivered) {
        if (delivered == 512) nestedResult = f.DownloadAFile("C:\\News2.mp3", kUrl2, true);
    };
    f.Command12->click();
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(net.opened, QStringList{kUrl1});
    EXPECT_EQ(content(2), "old two");
    EXPECT_EQ(content(1), bytes(1024));

    // Schedule A falls due while "Connect" transfers: it runs once that transfer has ended.
    f.Mon->setValue(1);
    f.Hour->setText("09");
    f.Mins->setText("00");
    f.Check2->setValue(1);
    at("08:59:59");
    net.opened.clear();
    f.txtURL->setText(kUrl4);
    net.onRead = [&](qint64) { ts.time.advance(400); };
    f.cmdGo->click();
    EXPECT_EQ(net.opened, QStringList{kUrl4});
    net.onRead = nullptr;
    ts.advance(1000);
    EXPECT_EQ(net.opened, (QStringList{kUrl4, kUrl2}));
    EXPECT_EQ(content(2), bytes(600));
}

TEST_F(NewsDownloadTest, SettingsKeepTheirKeysInOrder) {
    ts.writeSettings("breviskd.ini", "[SETTINGS]\nCHECK4=1\nTEXT1=" + kUrl4 +
                                         "\nHOURx=07\nMINSx=45\nMONx=1\n" + "TXTURL22=" + QString(300, 'u') +
                                         "\nLEFT=600\n");
    f.unload();
    f.ensureLoaded();
    EXPECT_EQ(f.Check4->value(), 1);
    EXPECT_EQ(f.Text1->text(), kUrl4);
    EXPECT_EQ(f.Hourx->text(), "07");
    EXPECT_EQ(f.Monx->value(), 1);
    EXPECT_EQ(f.txtURL22->text(), QString(255, 'u'));
    EXPECT_EQ(f.Hour->text(), "24");
    EXPECT_EQ(f.txtURL->text().left(7), "http://");
    EXPECT_EQ(f.left(), 600);
    // File 4 joins every run of the second schedule, unseen.
    net.opened.clear();
    f.GetURL();
    EXPECT_EQ(net.opened, QStringList{kUrl4});

    QFile::remove(ts.settingsPath("breviskd.ini"));
    f.SaveData();
    QStringList keys;
    for (const QString& line : ts.settingsText("breviskd.ini").split('\n'))
        if (line.contains('=')) keys << line.section('=', 0, 0);
    EXPECT_EQ(keys, (QStringList{"SUNx",   "MONx",   "TUEx",   "WEDx",   "THURx",    "FRIx",     "SATx",
                                 "HOURx",  "MINSx",  "SUN",    "MON",    "TUE",      "WED",      "THUR",
                                 "FRI",    "SAT",    "HOUR",   "MINS",   "TXTURL11", "TXTURL22", "TXTURL33",
                                 "CHECK1", "CHECK2", "CHECK3", "CHECK4", "TEXT1",    "LEFT",     "TOP"}));
}

TEST_F(NewsDownloadTest, HostClosingUnkeysAndEnds) {
    EXPECT_TRUE(ts.ends([&] { ts.node.closing(); }));
    EXPECT_TRUE(ts.node.actions("Form13").contains("SetPtt false"));
}

} // namespace
