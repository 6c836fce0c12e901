// The libcurl network against loopback servers that the tests start themselves.
#include "net/network.h"
#include "support/loopback_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Bytes that depend on their position: i*7 cycles every 256 bytes and i/251 shifts the cycle every
// 251, so i=1 gives 7 and i=251 gives (1757+1)&0xff = 222.
QByteArray pattern(qsizetype n) {
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 251) & 0xff);
    return b;
}

// reads counts every call to read, including the last one that gave zero or less.
struct Read {
    QByteArray data;
    TransferOutcome outcome;
    int reads = 0;
};

// Drains the reader in 512-byte blocks until read gives zero or an error, then takes the outcome
// before closing the reader.
Read readAll(NetReader& r) {
    Read out;
    char block[512];
    for (;;) {
        const qint64 n = r.read(block, sizeof block);
        ++out.reads;
        if (n <= 0) break;
        out.data.append(block, n);
    }
    out.outcome = r.outcome();
    r.close();
    return out;
}

// A missing file reads as "<missing>", so it cannot pass for an empty or an expected file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The two loopback servers live for the whole suite and are shared by its tests, while each test
// gets its own network whose event callback only counts into pumps.
class NetworkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        http = new LoopbackServer(LoopbackServer::Http);
        ftp = new LoopbackServer(LoopbackServer::Ftp);
        // The HTTP server serves these under /files/ and the FTP server at its root, as the
        // addresses below show.
        http->writeFile("news.mp3", pattern(70000));
        http->writeFile("empty.mp3", QByteArray());
        ftp->writeFile("news.mp3", pattern(30000));
    }
    static void TearDownTestSuite() {
        delete http;
        delete ftp;
    }
    void SetUp() override {
        // Checked per test, so servers that failed to start fail each test before its body runs.
        ASSERT_TRUE(http->running());
        ASSERT_TRUE(ftp->running());
    }
    int pumps = 0;
    CurlNetwork net{[this] { ++pumps; }};
    static LoopbackServer* http;
    static LoopbackServer* ftp;
};
LoopbackServer* NetworkTest::http = nullptr;
LoopbackServer* NetworkTest::ftp = nullptr;

// Each case gives bytes read, status (0 for FTP), announced length (-1 when none is sent) and
// whether the outcome is complete: /cut announces 5000 but sends 3000 and is incomplete, /nolength
// is complete without a length, and a 404 or an empty 200 body is not complete.
TEST_F(NetworkTest, ReadsWhatTheServerSendsAndJudgesTheOutcome) {
    const QString h = http->base(), f = ftp->base();
    struct Case {
        QString url;
        qsizetype bytes;
        int status;
        qint64 announced;
        bool complete;
    } cases[] = {
        {h + "/files/news.mp3", 70000, 200, 70000, true},
        {"HTTP" + h.mid(4) + "/files/news.mp3", 70000, 200, 70000, true},
        {h + "/redirect?to=" + h + "/files/news.mp3", 70000, 200, 70000, true},
        {h + "/missing", 35, 404, 35, false},
        {h + "/cut?length=5000&send=3000", 3000, 200, 5000, false},
        {h + "/nolength?n=1536", 1536, 200, -1, true},
        {h + "/files/empty.mp3", 0, 200, 0, false},
        {h + "/slow?n=2000&chunk=300&delay=20", 2000, 200, 2000, true},
        {f + "/news.mp3", 30000, 0, 30000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        QString error;
        auto reader = net.open(c.url, &error);
        ASSERT_TRUE(reader) << error.toStdString();
        const Read r = readAll(*reader);
        EXPECT_EQ(r.data.size(), c.bytes);
        EXPECT_EQ(r.outcome.bytes, c.bytes);
        EXPECT_EQ(r.outcome.status, c.status);
        EXPECT_EQ(r.outcome.contentLength, c.announced);
        EXPECT_EQ(r.outcome.complete(), c.complete) << r.outcome.error.toStdString();
    }
    // The table checks sizes only; this read checks the bytes themselves against the pattern.
    auto reader = net.open(h + "/files/news.mp3");
    ASSERT_TRUE(reader);
    EXPECT_EQ(readAll(*reader).data, pattern(70000));
}

TEST_F(NetworkTest, AddressesThatCannotBeOpenedGiveNoReader) {
    const QString closed = "http://127.0.0.1:1/files/news.mp3";
    for (const QString& url :
         {closed, ftp->base() + "/absent.mp3", http->base() + "/redirect?to=file:///etc/hostname",
          QString("gopher://127.0.0.1/")}) {
        SCOPED_TRACE(url.toStdString());
        QString error;
        EXPECT_FALSE(net.open(url, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// probeSize gives the announced length, and 0 when none is announced, for FTP, or when nothing
// answers; the stall case returning at all shows it does not wait for the body.
TEST_F(NetworkTest, ProbeReadsTheAnnouncedLengthOnly) {
    const QString h = http->base();
    EXPECT_EQ(net.probeSize(h + "/files/news.mp3"), 70000);
    EXPECT_EQ(net.probeSize(h + "/stall?n=10"), 1010); // returns at the headers, not the body
    EXPECT_EQ(net.probeSize(h + "/nolength?n=10"), 0);
    EXPECT_EQ(net.probeSize(ftp->base() + "/news.mp3"), 0);
    EXPECT_EQ(net.probeSize("http://127.0.0.1:1/x"), 0);
}

TEST_F(NetworkTest, WaitingPassesThroughTheEventLoop) {
    auto reader = net.open(http->base() + "/slow?n=600&chunk=100&delay=30");
    ASSERT_TRUE(reader);
    // Reset after open, so only the waits during the reads are counted.
    pumps = 0;
    EXPECT_EQ(readAll(*reader).data.size(), 600);
    EXPECT_GT(pumps, 0);
}

TEST_F(NetworkTest, AStalledTransferFails) {
    // With a one-second stall bound the 100 bytes sent still arrive, but the outcome carries an
    // error and is incomplete.
    net.stallTimeoutSeconds = 1;
    auto reader = net.open(http->base() + "/stall?n=100");
    ASSERT_TRUE(reader);
    const Read r = readAll(*reader);
    EXPECT_EQ(r.data.size(), 100);
    EXPECT_FALSE(r.outcome.error.isEmpty());
    EXPECT_FALSE(r.outcome.complete());
}

TEST_F(NetworkTest, ReadsWaitForTheLeastTheyAskAndGiveLessOnlyAtTheEnd) {
    auto reader = net.open(http->base() + "/slow?n=3000&chunk=100&delay=5");
    ASSERT_TRUE(reader);
    QList<qint64> sizes;
    char block[65536];
    // The third argument is the least a read waits for: 3000 bytes sent in 100-byte chunks must
    // come back as reads of at least 512 each, with a smaller one allowed only last.
    for (qint64 n; (n = reader->read(block, sizeof block, 512)) > 0;)
        sizes << n;
    qint64 total = 0;
    for (qint64 n : sizes)
        total += n;
    ASSERT_EQ(total, 3000);
    for (int i = 0; i + 1 < sizes.size(); ++i)
        EXPECT_GE(sizes[i], 512) << "read " << i;
}

TEST_F(NetworkTest, ATransferEndsAtItsSizeOrTimeLimit) {
    // A server that never stops sending, one that trickles, an FTP file announced past the size
    // limit and one that goes out too slowly: each ends in a failure, within the lowered limits.
    LoopbackServer slowFtp(LoopbackServer::Ftp, 60, 2000);
    ASSERT_TRUE(slowFtp.running());
    slowFtp.writeFile("news.mp3", pattern(100000));
    ftp->writeFile("big.mp3", pattern(400000));
    // With the bounds at 300000 bytes and 1.5 s, the 400000-byte FTP file announces a size past
    // the bound, so open already fails, while the others open and fail while reading.
    net.bodyLimitBytes = 300000;
    net.transferLimitMs = 1500;
    const QString h = http->base();
    struct Case {
        QString url;
        bool opens;
        const char* error;
    } cases[] = {
        {h + "/endless", true, "limit of 300000 bytes"},
        {h + "/trickle?delay=400&n=40", true, "timed out"},
        {ftp->base() + "/big.mp3", false, "Maximum file size exceeded"},
        {slowFtp.base() + "/news.mp3", true, "timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        QString error;
        auto reader = net.open(c.url, &error);
        ASSERT_EQ(bool(reader), c.opens) << error.toStdString();
        // A reader that opened reports its failure through the outcome, after reading no more than
        // the body bound.
        if (reader) {
            const Read r = readAll(*reader);
            EXPECT_LE(r.data.size(), 300000);
            EXPECT_FALSE(r.outcome.complete());
            error = r.outcome.error;
        }
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    }
    // Within the limits the same servers deliver.
    net.bodyLimitBytes = 400000;
    // With the bound at exactly 400000 the same file opens and arrives whole, so a size equal to
    // the bound is allowed.
    auto reader = net.open(ftp->base() + "/big.mp3");
    ASSERT_TRUE(reader);
    const Read r = readAll(*reader);
    EXPECT_TRUE(r.outcome.complete()) << r.outcome.error.toStdString();
    EXPECT_EQ(r.data, pattern(400000));
}

// The bounds every transfer keeps unless its owner lowers them (the program's network, and with
// it the news window's transfer, is made with no settings): 512 MiB of body and 30 minutes.
TEST_F(NetworkTest, ANetworkMadeWithNoSettingsBoundsEveryTransferAt512MiBAnd30Minutes) {
    // 512 * 1024 * 1024 = 536870912 bytes; 30 * 60 * 1000 = 1800000 ms.
    constexpr qint64 k512MiB = 512LL * 1024 * 1024;
    EXPECT_EQ(net.bodyLimitBytes, k512MiB);
    EXPECT_EQ(net.transferLimitMs, 30 * 60 * 1000);
    // The body bound acts without being set: an answer announcing one byte past it fails before
    // its body, one announcing exactly that much opens.
    for (const qint64 announced : {k512MiB + 1, k512MiB}) {
        SCOPED_TRACE(announced);
        QString error;
        // /cut announces the given length but sends only 100 bytes, so 536870913 fails at the
        // headers with the size error, and 536870912 opens with that length as its announced
        // length.
        auto reader =
            net.open(http->base() + QStringLiteral("/cut?length=%1&send=100").arg(announced), &error);
        if (reader) {
            const Read r = readAll(*reader);
            error = r.outcome.error;
            EXPECT_EQ(r.outcome.contentLength == announced, announced == k512MiB);
        }
        EXPECT_EQ(error.contains("Maximum file size exceeded"), announced > k512MiB) << error.toStdString();
    }
}

// Each post is bounded at 1000 ms: a silent server and one that keeps trickling both end timed
// out, with fewer than 100 body bytes received.
TEST_F(NetworkTest, APostEndsAtItsTimeLimitWhateverTheServerDoes) {
    // Silent, or never silent for long: the limit counts the whole exchange, not the silence.
    for (const QString path : {"/silent", "/trickle?delay=200&n=100"}) {
        SCOPED_TRACE(path.toStdString());
        HttpPost p;
        p.url = http->base() + path;
        p.body = "Callsign=W1AW-L";
        p.http10 = true;
        p.timeLimitMs = 1000;
        const HttpReply reply = net.post(p);
        EXPECT_TRUE(reply.error.contains("timed out")) << reply.error.toStdString();
        EXPECT_LT(reply.body.size(), 100);
    }
}

// post sends the body untouched: the blanks and the extra "&" and "=" arrive as given, so any form
// encoding must be done before the body reaches post.
TEST_F(NetworkTest, PostSendsTheBodyAsItStands) {
    HttpPost p;
    p.url = http->base() + "/QB/stats.php";
    p.userAgent = "Tarvelo";
    p.contentType = "application/x-www-form-urlencoded";
    p.body = "Callsign=W1AW-L&Program=A & B=C&Ver=1.3.0";
    p.http10 = true;
    const HttpReply reply = net.post(p);
    ASSERT_EQ(reply.status, 200) << reply.error.toStdString();
    const QJsonObject echo = QJsonDocument::fromJson(reply.body).object();
    EXPECT_EQ(echo["path"].toString(), "/QB/stats.php");
    EXPECT_EQ(echo["version"].toString(), "HTTP/1.0");
    EXPECT_EQ(echo["type"].toString(), "application/x-www-form-urlencoded");
    EXPECT_EQ(echo["agent"].toString(), "Tarvelo");
    EXPECT_EQ(echo["body"].toString(), "Callsign=W1AW-L&Program=A & B=C&Ver=1.3.0");

    // Nothing answers on port 1 here, so the reply has status 0 and an error.
    p.url = "http://127.0.0.1:1/QB/stats.php";
    const HttpReply none = net.post(p);
    EXPECT_EQ(none.status, 0);
    EXPECT_FALSE(none.error.isEmpty());
}

TEST_F(NetworkTest, FtpSessionLogsInAndMovesFilesBothWays) {
    QTemporaryDir local;
    const QString into = local.filePath("down.mp3");
    auto session = net.ftpSession("test");
    ASSERT_TRUE(session);
    QString error;
    ASSERT_TRUE(session->connect({"127.0.0.1", ftp->port(), "sysop", "secret"}, &error))
        << error.toStdString();

    QFile old(into);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old copy");
    old.close();
    // A failed download leaves the local file it would replace as it was.
    EXPECT_FALSE(session->download("/absent.mp3", into, false, &error));
    EXPECT_EQ(fileBytes(into), "old copy");
    EXPECT_TRUE(session->download("/news.mp3", into, false, &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(into), pattern(30000));

    // A link at the local name stays a link: the file comes where it points.
    QDir(local.path()).mkdir("node");
    const QString linked = local.filePath("linked.mp3"), bulletin = local.filePath("node/bulletin.mp3");
    ASSERT_EQ(::symlink("node/bulletin.mp3", QFile::encodeName(linked).constData()), 0);
    // Downloading through the link writes the file where it points; the link stays a link, and
    // node holds no other file afterwards.
    EXPECT_TRUE(session->download("/news.mp3", linked, false, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(linked).symLinkTarget(), QFileInfo(bulletin).absoluteFilePath());
    EXPECT_EQ(fileBytes(bulletin), pattern(30000));
    EXPECT_EQ(QDir(local.filePath("node")).entryList(QDir::Files), QStringList{"bulletin.mp3"});

    // The remote path /up/../sent.mp3 lands as sent.mp3 at the server's root.
    EXPECT_TRUE(session->upload(into, "/up/../sent.mp3", false, &error)) << error.toStdString();
    EXPECT_EQ(fileBytes(ftp->rootFile("sent.mp3")), pattern(30000));
    // Uploading a local file that does not exist fails and creates nothing on the server.
    EXPECT_FALSE(session->upload(local.filePath("none.mp3"), "/x.mp3", false, &error));
    EXPECT_FALSE(QFile::exists(ftp->rootFile("x.mp3")));
}

TEST_F(NetworkTest, FtpLoginRefusedAndAnonymousReadOnly) {
    auto refused = net.ftpSession("test");
    ASSERT_TRUE(refused);
    QString error;
    EXPECT_FALSE(refused->connect({"127.0.0.1", ftp->port(), "sysop", "wrong"}, &error));
    EXPECT_FALSE(error.isEmpty());

    QTemporaryDir local;
    QFile src(local.filePath("a.txt"));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write("x");
    src.close();
    auto anon = net.ftpSession("test");
    // An anonymous login with an empty password is accepted, but an upload through it fails and
    // leaves nothing on the server.
    ASSERT_TRUE(anon->connect({"127.0.0.1", ftp->port(), "anonymous", ""}, &error)) << error.toStdString();
    EXPECT_FALSE(anon->upload(src.fileName(), "/a.txt", true, &error));
    EXPECT_FALSE(QFile::exists(ftp->rootFile("a.txt")));
}

} // namespace
