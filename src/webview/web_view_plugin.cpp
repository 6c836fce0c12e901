// The web view plugin on Qt WebEngine: the one place the browser engine is linked.
#include "runtime/web_view_plugin.h"
#include "webview/web_graphics.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <unistd.h>

namespace {

// Qt WebEngine ends the whole program when it cannot find its page process, so the plugin looks
// for it first, where the engine will: the variable alone when set, else Qt's program folder and
// the program's own.
bool pageProcessFound() {
    const QString named = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!named.isEmpty()) return QFileInfo(named).isExecutable();
    const QString dirs[] = {QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                            QCoreApplication::applicationDirPath()};
    for (const QString& dir : dirs)
        if (QFileInfo(dir + "/QtWebEngineProcess").isExecutable()) return true;
    return false;
}

// The scene graph and the engine's GPU use, settled here rather than at start-up: the Quick
// scene graph is read at the first Quick window and the engine's flags when it starts, both at
// the first view, and a suite whose links window stays hidden never pays for asking OpenGL.
void chooseGraphics() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const WebGraphics choice = chooseWebGraphics(userSceneBackend(), flags, openGlRenderer);
    if (!choice.sceneBackend.isEmpty())
        QQuickWindow::setSceneGraphBackend(QString::fromLocal8Bit(choice.sceneBackend));
    if (choice.chromiumFlags != flags) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", choice.chromiumFlags);
}

// What the engine needs before its first use; false, with why, when it cannot start.
bool prepareEngine(QString* why) {
    // The engine refuses to run as root with its sandbox on, and refuses by ending the process.
    // The variable is read when the engine starts, that is at the first view.
    if ((getuid() == 0 || geteuid() == 0) && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The view draws through Qt Quick on OpenGL. Linked into a program, the engine asks for that
    // before the application object exists; loaded later, the plugin asks before the first view
    // makes the first Quick window, unless another graphics API was chosen.
    const auto api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
    if (!pageProcessFound()) {
        *why = QStringLiteral("the browser engine cannot start, as its page program QtWebEngineProcess is "
                              "missing (on Debian it comes with libqt6webenginecore6-bin).");
        return false;
    }
    chooseGraphics();
    return true;
}

QString stopped(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    QString how;
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
        how = QStringLiteral("crashed");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        how = QStringLiteral("was killed");
        break;
    default:
        how = QStringLiteral("ended with code %1").arg(exitCode);
        break;
    }
    return QStringLiteral("The page stopped: the browser engine's page process %1. Choose a page to load it "
                          "again.")
        .arg(how);
}

class View : public QWebEngineView, public WebPageView {
public:
    View(QWidget* parent, std::function<void(const QString&)> failed)
        : QWebEngineView(parent), failed_(std::move(failed)) {
        connect(page(), &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                    if (status != QWebEnginePage::NormalTerminationStatus && failed_)
                        failed_(stopped(status, exitCode));
                });
    }
    QWidget* widget() override { return this; }
    void load(const QUrl& address) override { QWebEngineView::load(address); }

private:
    std::function<void(const QString&)> failed_;
};

} // namespace

class QtWebEngineViewPlugin : public QObject, public WebViewPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TARVELO_WEB_VIEW_PLUGIN_IID)
    Q_INTERFACES(WebViewPlugin)

public:
    WebPageView* createView(QWidget* parent, std::function<void(const QString&)> failed,
                            QString* why) override {
        // Until the engine has started, each view looks again: a sysop may mend what was missing
        // while the suite runs.
        QString failure;
        if (!started_ && !prepareEngine(&failure)) {
            if (why) *why = failure;
            return nullptr;
        }
        started_ = true;
        return new View(parent, std::move(failed));
    }

private:
    bool started_ = false;
};

#include "web_view_plugin.moc"
