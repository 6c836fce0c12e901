// The start-up statistics post: what goes out, how it is encoded, and that nothing the server
// does (or fails to do) stops the start-up.
#include "support/fixture.h"
#include "support/loopback_server.h"

#include "app/all_windows.h"
#include "net/http.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Points the main window at the given statistics server and loads it under a "startup" dispatch;
// the tests expect false back from ts.ends, as the start-up must not end the suite.
bool startUp(TestSuite& ts, const QString& server) {
    ts.suite->form5().statsServer = server;
    return ts.ends([&] { ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); }); });
}

TEST(StatsPost, TheStartUpPostsCallsignProgramAndVersionAsAForm) {
    // Each case pairs a callsign with the exact body expected; in the second, "&" becomes %26, "="
    // %3D and the blank %20 rather than "+", while "-" stays as it is.
    struct Case {
        const char* callsign;
        QByteArray body;
    } cases[] = {
        {"W1AW-L", "Callsign=W1AW-L&Program=Tarvelo&Ver=1.3.0"},
        // "&", "=" and blanks are encoded, so they cannot add or split fields.
        {"K1A&B=C D-L", "Callsign=K1A%26B%3DC%20D-L&Program=Tarvelo&Ver=1.3.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callsign);
        TestSuite ts(c.callsign);
        ASSERT_FALSE(startUp(ts, "stats.example.org"));
        ASSERT_EQ(ts.network.posts.size(), 1u);
        const HttpPost& p = ts.network.posts[0];
        EXPECT_EQ(p.url, "http://stats.example.org/QB/stats.php");
        EXPECT_EQ(p.userAgent, "Tarvelo");
        EXPECT_EQ(p.contentType, "application/x-www-form-urlencoded");
        EXPECT_TRUE(p.http10);
        EXPECT_EQ(p.body, c.body);
        EXPECT_EQ(p.timeLimitMs, 5000) << "one limit for connect, send and answer together";
    }
}

TEST(StatsPost, NoServerMeansNoPostAndAFailedPostLetsTheStartUpGoOn) {
    TestSuite quiet;
    ASSERT_FALSE(startUp(quiet, ""));
    EXPECT_TRUE(quiet.network.posts.empty());

    TestSuite failing;
    // A reply of status 0 with an error text stands for a post that got no answer; the start-up
    // still ends with the window loaded and no failure counted.
    failing.network.postReply = HttpReply{0, "Connection refused", {}};
    ASSERT_FALSE(startUp(failing, "127.0.0.1:9"));
    EXPECT_EQ(failing.network.posts.size(), 1u);
    EXPECT_TRUE(failing.suite->form5().isLoaded());
    EXPECT_EQ(failing.suite->failureCount(), 0);
}

TEST(StatsPost, TheRequestOnTheWire) {
    LoopbackServer server(LoopbackServer::Http, 30);
    ASSERT_TRUE(server.running());
    CurlNetwork network;
    int pumps = 0;
    // The callback runs while the module waits for the reply, so pumps counts how often events got
    // a turn.
    http::Module post(network, [&] { ++pumps; });
    post.HttpOpenPost(QStringLiteral("127.0.0.1:%1").arg(server.port()), "/QB/stats.php");
    post.HttpAddField("Callsign", "W1AW-L");
    post.HttpAddField("Program", "Tarvelo");
    post.HttpAddField("Ver", "1.3.0");
    // The loopback server answers with the request it received as JSON, which the checks below
    // read back field by field.
    const QString reply = post.HttpSendPost();
    const QJsonObject seen = QJsonDocument::fromJson(reply.toLatin1()).object();
    EXPECT_EQ(seen["path"].toString(), "/QB/stats.php");
    EXPECT_EQ(seen["version"].toString(), "HTTP/1.0");
    EXPECT_EQ(seen["type"].toString(), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen["agent"].toString(), "Tarvelo");
    EXPECT_EQ(seen["body"].toString(), "Callsign=W1AW-L&Program=Tarvelo&Ver=1.3.0");
    EXPECT_GE(pumps, 1) << "events run while the reply is read";
}

TEST(StatsPost, ARefusedPortOrASilentServerEndsThePostWithinItsBounds) {
    CurlNetwork network;
    // This listener is opened only to take a free port and is then closed, so connecting there is
    // refused; the silent listener accepts but never answers.
    SilentListener closed;
    const quint16 refusedPort = closed.port();
    closed.close();
    SilentListener silent;
    ASSERT_NE(refusedPort, 0);
    ASSERT_NE(silent.port(), 0);

    for (quint16 port : {refusedPort, silent.port()}) {
        SCOPED_TRACE(port);
        http::Module post(network, [] { QCoreApplication::processEvents(); });
        // One second keeps both cases short; an empty reply is how a failed post shows.
        post.timeLimitMs = 1000;
        post.HttpOpenPost(QStringLiteral("127.0.0.1:%1").arg(port), "/QB/stats.php");
        post.HttpAddField("Callsign", "W1AW-L");
        EXPECT_EQ(post.HttpSendPost(), "");
    }
    EXPECT_EQ(network.connectTimeoutSeconds, CurlNetwork().connectTimeoutSeconds)
        << "the network's own bounds come back after the post";
}

} // namespace
