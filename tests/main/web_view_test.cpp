// The web browser control: its page view comes from the web view plugin when its window is first
// shown, and a browser engine that cannot start or stops leaves one message and a running suite.
// The tests name no browser engine type: the test program links none, as the suite links none.
#include "support/fixture.h"

#include "app/all_windows.h"
#include "webview/web_graphics.h"

#include <QColor>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Whether the browser engine's library is in this process's memory.
bool engineInMemory() {
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The suite's environment as a test found it, put back as the test ends.
struct KeptVariable {
    explicit KeptVariable(const char* name)
        : name(name), set(qEnvironmentVariableIsSet(name)), value(qgetenv(name)) {}
    ~KeptVariable() {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    const char* name;
    bool set;
    QByteArray value;
};

// Runs the event loop until done() holds, for at most 20 s (a bound, not a measure).
bool waitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    poll.callOnTimeout([&] {
        if (done()) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
}

struct WebView : ::testing::Test {
    WebView() {
        // The program decides about the engine's sandbox itself, as the tests' user (root too).
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        QFile f(page);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>Links page</title></head><body "
                "style='background:#c01020'>here</body></html>");
    }
    ~WebView() override {
        qunsetenv("TARVELO_WEB_VIEW_PLUGIN");
        qunsetenv("QTWEBENGINEPROCESS_PATH");
    }
    TestSuite ts;
    const QString page = ts.dataDir.filePath("page.html");
    Form99& links = ts.suite->form99();

    // Whether the view comes to show the page's title.
    bool showsTitle(const QString& title) {
        QWidget* view = links.WebBrowser1->view();
        return view && waitFor([&] { return view->property("title").toString() == title; });
    }
    // The suite still answers: a window's button works and time runs its timers.
    void suiteAnswers() {
        ts.suite->form5().Command7->click();
        EXPECT_FALSE(links.isVisible());
        EXPECT_FALSE(ts.advance(2000));
        links.Show();
        EXPECT_TRUE(links.isVisible());
    }
};

TEST_F(WebView, AHiddenWindowHasNoViewAndTheFirstShowLoadsTheLastAddressThroughThePlugin) {
    // Test discovery may run every test in one process; the engine is loaded there only by a test
    // that showed a page before.
    const bool freshProcess = !engineInMemory();
    links.Hide();
    links.WebBrowser1->navigate(QUrl::fromLocalFile(page).toString());
    EXPECT_EQ(links.WebBrowser1->view(), nullptr) << "hidden: no browser";
    if (freshProcess) {
        EXPECT_FALSE(engineInMemory()) << "nothing loads the engine before a page is shown";
    }

    links.Show();
    QWidget* view = links.WebBrowser1->view();
    ASSERT_NE(view, nullptr) << links.WebBrowser1->failure().toStdString();
    EXPECT_TRUE(engineInMemory());
    EXPECT_TRUE(showsTitle("Links page"));
    EXPECT_EQ(view->property("url").toUrl(), QUrl::fromLocalFile(page));
    EXPECT_EQ(links.WebBrowser1->failure(), "");

    // Unloading releases the view; the next load has none until shown.
    links.closeBox();
    links.Hide();
    EXPECT_EQ(links.WebBrowser1->view(), nullptr);
}
} // namespace

TEST_F(WebView, WithoutAGpuThePageIsDrawnAndTheEngineLeavesItsGpuAlone) {
    if (engineInMemory()) GTEST_SKIP() << "the engine has started already in this process";
    const QString renderer = openGlRenderer();
    if (!renderer.isEmpty() && !softwareRenderer(renderer)) GTEST_SKIP() << "a GPU's OpenGL here";
    KeptVariable flags("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3");
    links.WebBrowser1->navigate(QUrl::fromLocalFile(page).toString());
    links.Show();
    ASSERT_TRUE(showsTitle("Links page")) << links.WebBrowser1->failure().toStdString();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString(), "--log-level=3 --disable-gpu");
    // The page's own colour reaches the window.
    QWidget* view = links.WebBrowser1->view();
    EXPECT_TRUE(waitFor([&] {
        const QImage shot = view->grab().toImage();
        return !shot.isNull() &&
               shot.pixelColor(shot.width() / 2, shot.height() / 2) == QColor(0xc0, 0x10, 0x20);
    })) << "the page is not drawn";
}

TEST(WebGraphics, SoftwareRenderersAreToldFromGpus) {
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Google SwiftShader", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        // GPU drivers built on LLVM too.
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Mesa Intel(R) UHD Graphics 620)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(softwareRenderer(c.renderer), c.software) << c.renderer;
}

TEST(WebGraphics, TheSuiteChoosesOnlyWhatTheUserLeftOpen) {
    const char* llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
    const char* gpu = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
    struct Case {
        const char* userBackend;
        const char* flags;
        const char* renderer;
        const char* sceneBackend;
        const char* flagsAfter;
        bool rendererAsked;
    } cases[] = {
        {"", "", llvmpipe, "software", "--disable-gpu", true},
        {"", "--log-level=3", llvmpipe, "software", "--log-level=3 --disable-gpu", true},
        {"", " --log-level=3 ", "", "software", "--log-level=3 --disable-gpu", true}, // no OpenGL at all
        {"", "--log-level=3", gpu, "", "--log-level=3", true},
        // What is there already is not given twice; a longer flag is another flag.
        {"", "--disable-gpu --log-level=3", llvmpipe, "software", "--disable-gpu --log-level=3", true},
        {"", "--disable-gpu-compositing", llvmpipe, "software", "--disable-gpu-compositing --disable-gpu",
         true},
        // The user's scene graph stands, either way, and no OpenGL is asked; it is asked for by
        // name, so that the engine reads the one Qt Quick takes.
        {"rhi", "--log-level=3", llvmpipe, "rhi", "--log-level=3", false},
        {"software", "--log-level=3", gpu, "software", "--log-level=3 --disable-gpu", false},
        {"software", "--disable-gpu", gpu, "software", "--disable-gpu", false},
        // Qt Quick's other name for its software scene graph; a name it does not know (blanks
        // and all) gives its OpenGL one.
        {"softwarecontext", "--log-level=3", gpu, "softwarecontext", "--log-level=3 --disable-gpu", false},
        {" software", "--log-level=3", llvmpipe, " software", "--log-level=3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.userBackend) + " / " + c.flags + " / " + c.renderer);
        bool asked = false;
        const WebGraphics choice = chooseWebGraphics(c.userBackend, c.flags, [&] {
            asked = true;
            return QString::fromLatin1(c.renderer);
        });
        EXPECT_EQ(choice.sceneBackend.toStdString(), c.sceneBackend);
        EXPECT_EQ(choice.chromiumFlags.toStdString(), c.flagsAfter);
        EXPECT_EQ(asked, c.rendererAsked);
    }
}

TEST(WebGraphics, TheUsersSceneGraphIsReadAsQtQuickReadsIt) {
    KeptVariable older("QMLSCENE_DEVICE"), newer("QT_QUICK_BACKEND");
    struct Case {
        const char* qmlsceneDevice; // nullptr: unset
        const char* quickBackend;
        const char* read;
    } cases[] = {
        {nullptr, nullptr, ""},
        {nullptr, "software", "software"},
        {"rhi", nullptr, "rhi"},
        // Both set: Qt Quick takes the older name.
        {"rhi", "software", "rhi"},
        {"software", "rhi", "software"},
        // Set empty, a name names nothing.
        {"", "software", "software"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.qmlsceneDevice ? c.qmlsceneDevice : "(unset)") + " / " +
                     (c.quickBackend ? c.quickBackend : "(unset)"));
        if (c.qmlsceneDevice)
            qputenv("QMLSCENE_DEVICE", c.qmlsceneDevice);
        else
            qunsetenv("QMLSCENE_DEVICE");
        if (c.quickBackend)
            qputenv("QT_QUICK_BACKEND", c.quickBackend);
        else
            qunsetenv("QT_QUICK_BACKEND");
        EXPECT_EQ(userSceneBackend().toStdString(), c.read);
    }
}

TEST_F(WebView, AStoppedPageProcessLeavesOneMessageAndTheNextPageLoadsAgain) {
    links.WebBrowser1->navigate(QUrl::fromLocalFile(page).toString());
    links.Show();
    ASSERT_TRUE(showsTitle("Links page")) << links.WebBrowser1->failure().toStdString();
    links.WebBrowser1->navigate("chrome://kill");
    ASSERT_TRUE(waitFor([&] { return !links.WebBrowser1->failure().isEmpty(); }));
    EXPECT_TRUE(links.WebBrowser1->failure().contains("page process"))
        << links.WebBrowser1->failure().toStdString();
    suiteAnswers();
    links.WebBrowser1->navigate(QUrl::fromLocalFile(page).toString());
    EXPECT_EQ(links.WebBrowser1->failure(), "");
    EXPECT_TRUE(showsTitle("Links page"));
}

TEST_F(WebView, AnEngineThatCannotStartLeavesOneMessageInTheWindowAndTheSuiteRunning) {
    const QString broken = ts.dataDir.filePath("libbroken.so");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library");
    }
    struct Case {
        const char* variable;
        QString value;
        const char* told;
    } cases[] = {
        {"TARVELO_WEB_VIEW_PLUGIN", ts.dataDir.filePath("missing.so"), "is not installed"},
        {"TARVELO_WEB_VIEW_PLUGIN", broken, "cannot be loaded"},
        // The engine would end the whole program without its page process.
        {"QTWEBENGINEPROCESS_PATH", ts.dataDir.filePath("QtWebEngineProcess"),
         "QtWebEngineProcess is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        qputenv(c.variable, c.value.toUtf8());
        links.WebBrowser1->navigate(QUrl::fromLocalFile(page).toString());
        links.Show();
        if (links.WebBrowser1->view()) {
            // Only a process whose engine has not started yet can show a missing page process.
            ASSERT_STREQ(c.variable, "QTWEBENGINEPROCESS_PATH");
            qunsetenv(c.variable);
            continue;
        }
        EXPECT_TRUE(links.WebBrowser1->failure().startsWith("Web pages cannot be shown here: "));
        EXPECT_TRUE(links.WebBrowser1->failure().contains(c.told))
            << links.WebBrowser1->failure().toStdString();
        links.Command3->click(); // another page: the same one message
        EXPECT_TRUE(links.WebBrowser1->failure().contains(c.told));
        EXPECT_EQ(ts.messages(), QStringList()) << "no message box";
        suiteAnswers();
        qunsetenv(c.variable);
        links.closeBox();
    }
    // Mended, the next show has its page.
    links.WebBrowser1->navigate(QUrl::fromLocalFile(page).toString());
    links.Show();
    EXPECT_EQ(links.WebBrowser1->failure(), "");
    EXPECT_TRUE(showsTitle("Links page"));
}
