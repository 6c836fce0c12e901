// The FTP transfer control against a loopback FTP server: down and up in active mode, a refused
// login and a missing file.
#include "support/fixture.h"
#include "support/loopback_server.h"

#include "engine/ftp_control.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

TEST(FtpControlLoopback, MovesFilesBothWaysAndReportsFailures) {
    LoopbackServer server(LoopbackServer::Ftp);
    ASSERT_TRUE(server.running());
    server.writeFile("news.mp3", QByteArray(50000, 'r'));
    TestSuite ts;
    CurlNetwork curl{[&] { ts.time.pumpEvents(); }};
    ts.network.forward = &curl;
    QDir().mkpath(ts.dataDir.filePath("drive_c"));

    ftpControl c(*ts.suite);
    c.set_ftp_remote_address("ftp://127.0.0.1");
    c.set_ftp_remote_port(qint16(server.port()));
    c.set_ftp_username("sysop");
    c.set_ftp_password("secret");
    c.set_ftp_remote_filename("/news.mp3");
    c.set_ftp_local_filename("C:\\down.mp3");
    QString result;
    ASSERT_TRUE(c.ftp_Download_quick(result)) << result.toStdString();
    EXPECT_EQ(readFile(ts.dataDir.filePath("drive_c/down.mp3")), QByteArray(50000, 'r'));

    c.set_ftp_remote_filename("/up.mp3");
    EXPECT_TRUE(c.ftp_Upload_quick(result)) << result.toStdString();
    EXPECT_EQ(readFile(server.rootFile("up.mp3")), QByteArray(50000, 'r'));

    c.set_ftp_remote_filename("/absent.mp3");
    EXPECT_FALSE(c.ftp_Download_quick(result));
    EXPECT_EQ(c.Label1Caption(), " >>>> FAILED <<<< ");
    EXPECT_EQ(readFile(ts.dataDir.filePath("drive_c/down.mp3")), QByteArray(50000, 'r'));

    // A FIFO the sysop put at the local name, or behind a link there, is neither replaced nor
    // opened, for a download or an upload: both fail and leave it as it is.
    const QByteArray fifo = QFile::encodeName(ts.dataDir.filePath("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0666), 0);
    ASSERT_EQ(
        ::symlink(fifo.constData(), QFile::encodeName(ts.dataDir.filePath("drive_c/linked.mp3")).constData()),
        0);
    c.set_ftp_remote_filename("/news.mp3");
    for (const QString& name : {QStringLiteral("C:\\linked.mp3"), QFile::decodeName(fifo)}) {
        SCOPED_TRACE(name.toStdString());
        c.set_ftp_local_filename(name);
        EXPECT_FALSE(c.ftp_Download_quick(result));
        EXPECT_FALSE(c.ftp_Upload_quick(result));
        struct stat st {};
        ASSERT_EQ(::lstat(fifo.constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    EXPECT_EQ(QDir(ts.dataDir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
              QStringList{"fifo"});

    c.set_ftp_password("wrong");
    EXPECT_FALSE(c.ftp_Download_quick(result));
    EXPECT_EQ(c.progressValue(), 50);
    EXPECT_TRUE(result.startsWith("Unable to connect."));
}

} // namespace
