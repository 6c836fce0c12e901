// The news download window fetching for real from loopback HTTP and FTP servers, in the test
// suite and through the program's script console.
#include "support/fixture.h"
#include "support/loopback_server.h"
#include "support/script_run.h"

#include "engine/news_download.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixed seed 14 makes every call with the same n return the same bytes, so a file written here
// can be compared byte for byte with what a transfer stores; each byte is the low eight bits of
// one 32-bit draw.
QByteArray randomBytes(qsizetype n) {
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator gen(14);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(gen.generate() & 0xff);
    return b;
}

// A file that cannot be opened reads as the marker "<absent>", so a missing file can be told apart
// from an empty one in the checks below.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// The two servers are shared by every test in the suite, while each test gets its own TestSuite,
// CurlNetwork and data folder.
class NewsLoopbackTest : public ::testing::Test {
protected:
    // Both servers hold a file named news.mp3, of 100003 and 40000 bytes; the cases compare
    // downloads against the server's own copy, read back through rootFile.
    static void SetUpTestSuite() {
        http = new LoopbackServer(LoopbackServer::Http);
        ftp = new LoopbackServer(LoopbackServer::Ftp);
        http->writeFile("news.mp3", randomBytes(100003));
        ftp->writeFile("news.mp3", randomBytes(40000));
    }
    static void TearDownTestSuite() {
        delete http;
        delete ftp;
    }
    // Each test starts with a News1.mp3 that already holds "last week", so a failed fetch can be
    // seen to leave no file at all rather than the old one.
    void SetUp() override {
        // Stops the test at once if either shared server failed to start, so the cases do not fail
        // one by one for that reason.
        ASSERT_TRUE(http->running() && ftp->running());
        // Routes the suite's network calls through the real curl client, so transfers reach the
        // loopback servers.
        ts.network.forward = &curl;
        QDir().mkpath(ts.dataDir.filePath("drive_c"));
        QFile old(local());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("last week");
    }
    // The file that the name "C:\\News1.mp3" lands on under the test's data folder, as the cases
    // below show by checking it after each DownloadAFile.
    QString local() const { return ts.dataDir.filePath("drive_c/News1.mp3"); }
    // Lists only files, so any partial or leftover file in drive_c makes the list differ from the
    // single expected name.
    QStringList driveFiles() const { return QDir(ts.dataDir.filePath("drive_c")).entryList(QDir::Files); }

    TestSuite ts;
    // The callback pumps the virtual clock's events, so events queued while a transfer is under
    // way are handled during it.
    CurlNetwork curl{[this] { ts.time.pumpEvents(); }};
    Form13& f = ts.suite->form13();
    static LoopbackServer* http;
    static LoopbackServer* ftp;
};
LoopbackServer* NewsLoopbackTest::http = nullptr;
LoopbackServer* NewsLoopbackTest::ftp = nullptr;

TEST_F(NewsLoopbackTest, RealTransfersKeepOnlyWholeFiles) {
    const QString h = http->base();
    struct Case {
        QString url;
        bool result;
        QByteArray file;
    } cases[] = {
        {h + "/files/news.mp3", true, readFile(http->rootFile("news.mp3"))},
        {h + "/nolength?n=3000", true, QByteArray(3000, 'n')},
        {h + "/slow?n=3000&chunk=1000&delay=20", true, QByteArray(3000, 's')},
        {ftp->base() + "/news.mp3", true, readFile(ftp->rootFile("news.mp3"))},
        {h + "/missing", false, "<absent>"},
        {h + "/cut?length=5000&send=3000", false, "<absent>"},
        {ftp->base() + "/absent.mp3", false, "<absent>"},
        {"http://127.0.0.1:1/news.mp3", false, "<absent>"},
    };
    // The cases run in turn on one window and one drive, so each must hold whatever the case
    // before it left; for example, after the FTP success the "/missing" case still expects no
    // News1.mp3 at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(f.DownloadAFile("C:\\News1.mp3", c.url, true), c.result);
        EXPECT_EQ(readFile(local()), c.file);
        // A success leaves exactly News1.mp3 and a failure leaves the folder empty.
        EXPECT_EQ(driveFiles(), c.result ? QStringList{"News1.mp3"} : QStringList{});
    }
}

TEST_F(NewsLoopbackTest, ATransferPastItsLimitsFailsAsAnyFailedTransfer) {
    LoopbackServer slowFtp(LoopbackServer::Ftp, 60, 2000);
    ASSERT_TRUE(slowFtp.running());
    slowFtp.writeFile("news.mp3", randomBytes(100000));
    ftp->writeFile("big.mp3", randomBytes(400000));
    // big.mp3, at 400000 bytes, is over this 300000-byte body limit; the 100003-byte file fetched
    // after the loop is under it.
    curl.bodyLimitBytes = 300000;
    curl.transferLimitMs = 1500;
    for (const QString& url : {http->base() + "/endless", http->base() + "/trickle?delay=400&n=40",
                               ftp->base() + "/big.mp3", slowFtp.base() + "/news.mp3"}) {
        SCOPED_TRACE(url.toStdString());
        // The old file is written again before every URL, so each failure is checked against a
        // file that already existed.
        QFile old(local());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("last week");
        old.close();
        f.txtURL11->setText(url);
        f.Command12->click();
        // Only the prefix is fixed; the text after the two spaces varies, so it is printed when
        // the check fails.
        EXPECT_TRUE(f.Check1->caption().startsWith("Download Failed  ")) << f.Check1->caption().toStdString();
        EXPECT_TRUE(driveFiles().isEmpty()) << driveFiles().join(' ').toStdString();
        EXPECT_FALSE(f.TransferRunning);
    }
    // The next fetch goes through.
    f.txtURL11->setText(http->base() + "/files/news.mp3");
    // The limits are still set here, so this shows that they do not block a normal fetch after a
    // run of failures.
    f.Command12->click();
    EXPECT_EQ(readFile(local()), readFile(http->rootFile("news.mp3")));
}

TEST_F(NewsLoopbackTest, CancelDuringASlowBody) {
    f.txtURL11->setText(http->base() + "/slow?n=20000&chunk=512&delay=10");
    // n sets the body length, so the cancel comes once 2048 of the 20000 bytes are in, from inside
    // the read callback while the transfer is still running.
    ts.network.onRead = [&](qint64 delivered) {
        if (delivered >= 2048) f.cmdCancel->click();
    };
    f.Command12->click();
    EXPECT_TRUE(f.Check1->caption().startsWith("Download Failed  "));
    // A cancelled transfer leaves no partial file and no old file behind.
    EXPECT_TRUE(driveFiles().isEmpty());
}

TEST(NewsConsole, ScriptFetchesIntoTheDataFolder) {
    LoopbackServer server(LoopbackServer::Http);
    ASSERT_TRUE(server.running());
    const QByteArray news = randomBytes(1000003);
    server.writeFile("news.mp3", news);
    QTemporaryDir data;
    QDir().mkpath(data.filePath("drive_c"));
    QFile old(data.filePath("drive_c/News1.mp3"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older news");
    old.close();

    // The script pins the clock, fills in the URL, clicks the download button and reads back the
    // label and three captions; runScript is given the callsign, no script file and the data
    // folder.
    const ScriptRun run = runScript(QString("time 2026-12-14 09:00:00\n"
                                            "set Form13.txtURL11 %1/files/news.mp3\n"
                                            "click Form13.Command12\n"
                                            "get Form13.Label2\n"
                                            "caption Form13.Check1\n"
                                            "caption Form13.Frame2\n"
                                            "caption Form13.txtURL11\n"
                                            "quit\n")
                                        .arg(server.base()),
                                    {"--callsign", "W1AW-L"}, QString(), data.path());
    // indexOf gives -1 when the line is missing, so EXPECT_GE against 0 checks that the line is in
    // the transcript.
    EXPECT_GE(run.indexOf("value Form13.Label2 Stand By"), 0) << run.transcript().toStdString();
    const QString caption = run.valueAfter("caption Form13.Check1 ");
    EXPECT_TRUE(caption.startsWith("Download Complete  ")) << run.transcript().toStdString();
    // The caption carries the scripted time; only the hour and minute are fixed, since the seconds
    // may move on during the 1000003-byte transfer.
    EXPECT_TRUE(caption.contains(" at 09:00:")) << caption.toStdString();
    EXPECT_GE(run.indexOf("caption Form13.Frame2 Files 1 && 2"), 0);
    // txtURL11 is a text box, so asking for its caption gives an error line instead of a value.
    EXPECT_GE(run.indexOf("error Form13.txtURL11 has no caption"), 0);
    EXPECT_EQ(readFile(data.filePath("drive_c/News1.mp3")), news);
    // The download replaces the older file under the same name and leaves nothing else in drive_c.
    EXPECT_EQ(QDir(data.filePath("drive_c")).entryList(QDir::Files), QStringList{"News1.mp3"});
}

} // namespace
