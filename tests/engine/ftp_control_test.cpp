// The FTP transfer control on the scripted network: outcomes with their texts, percents and
// colours, the stored properties, the property-changed notifications and the resize.
#include "support/fixture.h"
#include "support/log_lines.h"

#include "engine/ftp_control.h"
#include "support/map_property_bag.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const QString kDownLine = " >> DOWNLOADING FILE <<   This can take some time    >> PLEASE WAIT << ";
const QString kSessionError = "Error creating InetSession. Please check your Internet Explorer Version and "
                              "Internet connection status (working online/offline)";
const QString kConnectError =
    "Unable to connect. Please check your username, password, FTP Address and Port. "
    "Alternativly the server may be down.";

// Each test gets its own TestSuite and fake network, and c starts with the address, port, user and
// file pair set in SetUp; ts is declared before net and c, so the reference and the constructor
// argument point at an object that is already built.
class FtpControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake FTP server serves this body at this path; the download checks compare the local
        // file against these exact bytes.
        net.ftpFiles["/public_html/news.mp3"] = "remote news";
        c.set_ftp_remote_address("ftp://ftp.test");
        c.set_ftp_remote_port(21);
        c.set_ftp_username("anonymous");
        c.set_ftp_remote_filename("/public_html/news.mp3");
        c.set_ftp_local_filename("C:\\news.mp3");
        // Makes the folder that "C:\\" maps to under the data directory, as local() shows, so a
        // download has a place to write "C:\\news.mp3".
        QDir().mkpath(ts.dataDir.filePath("drive_c"));
    }
    QString local() const { return ts.dataDir.filePath("drive_c/news.mp3"); }
    QByteArray localBytes() const {
        QFile f(local());
        // A file that cannot be opened reads as "<absent>", which keeps a missing file distinct
        // from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }
    TestSuite ts;
    FakeNetwork& net = ts.network;
    ftpControl c{*ts.suite};
};

// A table of cases, each run on a fresh control, checks the boolean result, the returned text, the
// status caption, the progress percent and Label1's caption and colour.
TEST_F(FtpControlTest, OutcomesShowTheirTextsPercentsAndColours) {
    // Fault picks the one step made to fail: session creation, login, or the file, which is the
    // remote file for a download and the local file for an upload.
    enum Fault { None, Session, Login, File };
    struct Case {
        const char* what;
        bool upload;
        Fault fault;
        bool result;
        QString returnResult, status;
        int percent;
        QString label1;
        uint32_t label1Colour;
    } cases[] = {
        {"download", false, None, true, "download complete.", "Download Success, disconnecting. (100%)", 100,
         " >> DOWNLOADING COMPLETE <<     >> READY FOR NEXT FILE << ", 0x8000},
        {"download, no session", false, Session, false, kSessionError, kSessionError + " (25%)", 25,
         kDownLine, 255},
        {"download, login refused", false, Login, false, kConnectError, kConnectError + " (50%)", 50,
         kDownLine, 255},
        {"download, missing file", false, File, false,
         "Failed downloading file, check file permissions (both remote & local) and try again.",
         "Failed (100%)", 100, " >>>> FAILED <<<< ", 255},
        {"upload", true, None, true, "upload complete.", "Upload Success, disconnecting. (100%)", 100,
         kDownLine, 255},
        {"upload, no session", true, Session, false, kSessionError, kSessionError + " (100%)", 100, kDownLine,
         255},
        {"upload, login refused", true, Login, false, kConnectError, kConnectError + " (100%)", 100,
         kDownLine, 255},
        {"upload, missing local file", true, File, false,
         "Failed uploading file, check file permissions (both remote & local) and try again.",
         "Failed (100%)", 100, kDownLine, 255},
    };
    // A new control for each case means a caption, percent or colour left by an earlier case
    // cannot make a later one pass.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ftpControl fresh(*ts.suite);
        fresh.set_ftp_remote_address("ftp.test");
        // The user name "nobody" is how the login is refused.
        fresh.set_ftp_username(k.fault == Login ? "nobody" : "anonymous");
        fresh.set_ftp_remote_filename(k.fault == File && !k.upload ? "/absent.mp3" : "/public_html/news.mp3");
        fresh.set_ftp_local_filename(k.fault == File && k.upload ? "C:\\absent.mp3" : "C:\\news.mp3");
        // Assigned on every pass, so only the Session cases see the failure and it does not carry
        // into the next case.
        net.ftpSessionFails = k.fault == Session;
        // Each case starts with no local file; an upload then writes its own source bytes there.
        QFile::remove(local());
        if (k.upload) {
            QFile f(local());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("local news");
        }
        // The sentinel shows that every outcome, success or failure, overwrites the result text.
        QString result = "untouched";
        LogLines errors("tarvelo:");
        // The failure stops at different percents. A download stops at 25% with no session and at
        // 50% when the login is refused, while every upload failure reports 100%.
        EXPECT_EQ(k.upload ? fresh.ftp_Upload_quick(result) : fresh.ftp_Download_quick(result), k.result);
        // The texts say only that it failed: one line on standard error names the file and why.
        if (k.fault == File) {
            EXPECT_EQ(errors.lines(),
                      QStringList{"tarvelo: " +
                                  ts.dataDir.filePath(k.upload ? "drive_c/absent.mp3" : "drive_c/news.mp3") +
                                  ": " +
                                  (k.upload ? "the upload of it failed: cannot read the local file"
                                            : "the download to it failed: no such file")});
        }
        EXPECT_EQ(result, k.returnResult);
        EXPECT_EQ(fresh.lblStatusCaption(), k.status);
        EXPECT_EQ(fresh.progressValue(), k.percent);
        EXPECT_EQ(fresh.Label1Caption(), k.label1);
        EXPECT_EQ(fresh.Label1ForeColor(), k.label1Colour);
    }
}

// Each network call is checked with the status and percent the control shows at the moment the
// call is made.
TEST_F(FtpControlTest, StepsShowTheirProgressBeforeEachCall) {
    for (bool ascii : {false, true}) {
        for (bool upload : {false, true}) {
            SCOPED_TRACE(std::string(upload ? "upload " : "download ") + (ascii ? "ascii" : "binary"));
            QStringList seen;
            // Clearing the log on each pass makes first(), at(1) and last() refer to this transfer
            // only.
            net.ftpLog.clear();
            // The callback keeps the call's first word and reads c's status and progress. For
            // example, an upload's connect is seen at "(50%) | 50", while a download's connect is
            // seen at "| 0" with no percent in the text.
            net.onFtp = [&](const QString& call) {
                seen << call.section(' ', 0, 0) + " | " + c.lblStatusCaption() + " | " +
                            QString::number(c.progressValue());
            };
            c.set_ftp_is_ascii_mode(ascii);
            const QString mode = ascii ? "Ascii Mode" : "Binary Mode";
            QString result;
            if (upload) {
                EXPECT_TRUE(c.ftp_Upload_quick(result));
                EXPECT_EQ(seen, (QStringList{"connect | Creating FTP Session.. (50%) | 50",
                                             "upload | Connected! Uploading File..  (" + mode +
                                                 ").. Please Wait. (75%) | 75"}));
                EXPECT_EQ(net.ftpLog.first(), "session Zemk Bramtell Upload Session");
            } else {
                EXPECT_TRUE(c.ftp_Download_quick(result));
                EXPECT_EQ(seen, (QStringList{"connect | Creating FTP Session.. | 0",
                                             "download | Connected! Downloading File..  (" + mode +
                                                 ").. Please Wait. (75%) | 75"}));
                EXPECT_EQ(net.ftpLog.first(), "session Zemk Bramtell Download Session");
            }
            // The web-style prefix goes before the host is reached.
            EXPECT_EQ(net.ftpLog.at(1), "connect ftp.test:21 anonymous");
            // The transfer call is the last one logged, and it ends with the mode word that
            // matches set_ftp_is_ascii_mode.
            EXPECT_TRUE(net.ftpLog.last().endsWith(ascii ? " ascii" : " binary"));
        }
    }
    // seen lived inside the loop, so the callback that holds it by reference must not run again.
    net.onFtp = nullptr;
    // A download replaces the local file.
    QFile f(local());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("older");
    f.close();
    QString result;
    EXPECT_TRUE(c.ftp_Download_quick(result));
    // The download replaced "older" completely with the served body.
    EXPECT_EQ(localBytes(), "remote news");
}

TEST_F(FtpControlTest, CreationAndPropertyNotifications) {
    ftpControl fresh(*ts.suite);
    EXPECT_EQ(fresh.lblStatusCaption(), "Status: Idle.");
    EXPECT_EQ(fresh.Label1Caption(), " >> SYSTEM READY TO DOWNLOAD FILE << ");
    EXPECT_EQ(fresh.Label1ForeColor(), 0x8000u);
    EXPECT_EQ(fresh.ftp_remote_port(), 0);
    EXPECT_EQ(fresh.ftp_remote_address(), "");
    EXPECT_FALSE(fresh.ftp_is_ascii_mode());
    EXPECT_EQ(fresh.CancelButton_Text(), "Cancel Transfer");
    EXPECT_EQ(fresh.CancelButton_Width(), 1575);

    QStringList raised;
    // Each setter raises one notification named after its property, in the order the setters are
    // called.
    fresh.propertyChanged = [&](const QString& p) { raised << p; };
    fresh.set_ftp_remote_port(2121);
    fresh.set_ftp_remote_address("a");
    fresh.set_ftp_password("b");
    fresh.set_ftp_is_ascii_mode(true);
    fresh.set_ftp_username("c");
    fresh.set_ftp_local_filename("d");
    fresh.set_ftp_remote_filename("e");
    fresh.set_BackColour(0xFF);
    fresh.set_FontColour(0xFF00);
    fresh.set_CancelButton_Text("Stop");
    fresh.set_CancelButton_Enabled(false);
    fresh.set_CancelButton_Width(2000);
    EXPECT_EQ(raised,
              (QStringList{"ftp_remote_port", "ftp_remote_address", "ftp_password", "ftp_is_ascii_mode",
                           "ftp_username", "ftp_local_filename", "ftp_remote_filename", "BackColour",
                           "FontColour", "CancelButton_Text", "CancelButton_Enabled", "CancelButton_Width"}));
    // The enabled and text setters reach the real push button, not only the stored values.
    EXPECT_FALSE(fresh.cancelButton()->isEnabled());
    EXPECT_EQ(fresh.cancelButton()->text(), "Stop");
}

TEST_F(FtpControlTest, StoredPropertiesKeepTheirOrdersAndDefaults) {
    MapPropertyBag empty;
    ftpControl a(*ts.suite);
    a.ReadProperties(empty);
    // The read order is not the write order: ftp_is_ascii_mode is read fifth, but it is written
    // after ftp_username.
    EXPECT_EQ(empty.reads, (QStringList{"ftp_remote_port", "ftp_remote_address", "ftp_local_filename",
                                        "ftp_remote_filename", "ftp_is_ascii_mode", "ftp_password",
                                        "ftp_username", "BackColour", "FontColour", "CancelButton_Text",
                                        "CancelButton_Enabled", "CancelButton_Width"}));
    EXPECT_EQ(a.ftp_remote_port(), 21);
    EXPECT_EQ(a.ftp_remote_address(), "ftp://ftp.");
    EXPECT_EQ(a.ftp_local_filename(), "c:\\");
    EXPECT_EQ(a.ftp_remote_filename(), "/public_html/");
    EXPECT_FALSE(a.ftp_is_ascii_mode());
    EXPECT_EQ(a.ftp_password(), "");
    EXPECT_EQ(a.ftp_username(), "anonymous");
    EXPECT_EQ(a.BackColour(), 0x8000000Fu);
    EXPECT_EQ(a.FontColour(), 0x80000012u);
    EXPECT_TRUE(a.CancelButton_Enabled());
    EXPECT_EQ(a.CancelButton_Width(), 1575);

    // Defaults written are not kept; the password shares the empty default both ways.
    MapPropertyBag saved;
    // Every property is written, yet a bag that receives only default values stores none of them.
    a.WriteProperties(saved);
    EXPECT_EQ(saved.writes, (QStringList{"ftp_remote_port", "ftp_remote_address", "ftp_local_filename",
                                         "ftp_remote_filename", "ftp_password", "ftp_username",
                                         "ftp_is_ascii_mode", "BackColour", "FontColour", "CancelButton_Text",
                                         "CancelButton_Enabled", "CancelButton_Width"}));
    EXPECT_TRUE(saved.values.isEmpty());

    a.set_ftp_remote_port(2121);
    a.set_ftp_password("secret");
    a.set_ftp_is_ascii_mode(true);
    a.set_BackColour(0xFF);
    a.set_CancelButton_Enabled(false);
    a.set_CancelButton_Width(1800);
    // The same bag is written again, now with non-default values, and a second control reads them
    // back.
    a.WriteProperties(saved);
    ftpControl b(*ts.suite);
    b.ReadProperties(saved);
    EXPECT_EQ(b.ftp_remote_port(), 2121);
    EXPECT_EQ(b.ftp_password(), "secret");
    EXPECT_TRUE(b.ftp_is_ascii_mode());
    EXPECT_EQ(b.BackColour(), 0xFFu);
    EXPECT_FALSE(b.CancelButton_Enabled());
    EXPECT_EQ(b.CancelButton_Width(), 1800);

    // A value that cannot be read is skipped and the rest still read; widths round half to even.
    MapPropertyBag bad;
    // "many" is skipped, so the port stays at the constructor's 0 rather than the default 21.
    // "perhaps" leaves Enabled true. Rounding half to even takes 1574.5 down to 1574, not up to
    // 1575.
    bad.values = {{"ftp_remote_port", "many"},
                  {"CancelButton_Enabled", "perhaps"},
                  {"ftp_username", "sysop"},
                  {"CancelButton_Width", "1574.5"}};
    ftpControl d(*ts.suite);
    d.ReadProperties(bad);
    EXPECT_EQ(d.ftp_remote_port(), 0);
    EXPECT_TRUE(d.CancelButton_Enabled());
    EXPECT_EQ(d.ftp_username(), "sysop");
    EXPECT_EQ(d.CancelButton_Width(), 1574);
}

TEST_F(FtpControlTest, ResizeHoldsTheHeightAndCentresTheButton) {
    // The requested height of 3000 is ignored and held at 1410. The bar and the status label are
    // 9000 - 120 = 8880 twips wide, and the button's left edge is (9000 - 1575) / 2 = 3712.5.
    c.setSizeTwips(9000, 3000);
    EXPECT_EQ(c.heightTwips(), 1410);
    EXPECT_EQ(c.progressWidthTwips(), 9000 - 120);
    EXPECT_EQ(c.lblStatusWidthTwips(), 9000 - 120);
    EXPECT_DOUBLE_EQ(c.cancelLeftTwips(), (9000 - 1575) / 2.0);
    // Changing the button's width does not move the button; its position is recomputed only by
    // UserControl_Resize, which gives (9000 - 2001) / 2 = 3499.5.
    c.set_CancelButton_Width(2001);
    EXPECT_DOUBLE_EQ(c.cancelLeftTwips(), (9000 - 1575) / 2.0);
    c.UserControl_Resize();
    EXPECT_DOUBLE_EQ(c.cancelLeftTwips(), (9000 - 2001) / 2.0);
}

} // namespace
