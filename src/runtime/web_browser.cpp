// The web browser control. The page view comes from the web view plugin, loaded when a page is
// first shown, so the program itself never links or loads the browser engine before that.
#include "runtime/controls.h"
#include "runtime/shipped_files.h"
#include "runtime/tool_window.h"
#include "runtime/web_view_plugin.h"

#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QPluginLoader>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString cannotShow(const QString& why) {
    return QStringLiteral("Web pages cannot be shown here: ") + why;
}

// The plugin named by TARVELO_WEB_VIEW_PLUGIN (for packagers and tests), else the one shipped
// with the program. A loaded plugin stays for the life of the process: a browser engine that has
// run cannot be unloaded. Null, with why, when there is none that works.
WebViewPlugin* webViewPlugin(QString* why) {
    QString file = qEnvironmentVariable("TARVELO_WEB_VIEW_PLUGIN");
    if (file.isEmpty()) file = shipped::webViewPlugin();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        *why =
            cannotShow(QStringLiteral("the browser part of Tarvelo (%1) is not installed with the program.")
                           .arg(file.isEmpty() ? QStringLiteral("its web view plugin") : file));
        return nullptr;
    }
    // Held through a pointer that is never freed, so the loaders outlive every view.
    static auto* loaders = new QHash<QString, QPluginLoader*>;
    QPluginLoader*& loader = (*loaders)[file];
    if (!loader) loader = new QPluginLoader(file);
    auto* plugin = qobject_cast<WebViewPlugin*>(loader->instance());
    if (!plugin)
        *why = cannotShow(QStringLiteral("the browser part of Tarvelo (%1) cannot be loaded: %2")
                              .arg(file, loader->isLoaded() ? QStringLiteral("it is not a web view plugin.")
                                                            : loader->errorString()));
    return plugin;
}

} // namespace

// The control's widget: empty until it is shown with a page to load, then the page view filling
// it. A browser that only ever hands mail links on (the About window's) never starts one. When
// the engine cannot start or stops, one message takes the page's place; the rest of the suite
// goes on.
class WebBrowser::Host : public QWidget {
public:
    explicit Host(WebBrowser& control) : control_(control) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    ~Host() override {
        // The view goes first, so that nothing it tells on its way out reaches a half-gone host.
        if (view_) delete view_->widget();
    }
    QWidget* view() const { return view_ ? view_->widget() : nullptr; }
    const QString& failure() const { return failure_; }

    void load(const QString& address) {
        // A mail link went to the shell when it was given; the page stays as it was.
        if (address.isEmpty() || address.startsWith("mailto:", Qt::CaseInsensitive)) return;
        if (!view_) {
            if (!isVisible()) return; // the first show loads it
            if (!start()) return;
        }
        clearFailure();
        view_->load(QUrl::fromUserInput(address));
    }

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (!view_) load(control_.locationURL());
    }

private:
    bool start() {
        QString why;
        WebViewPlugin* plugin = webViewPlugin(&why);
        if (plugin) {
            view_ = plugin->createView(
                this, [this](const QString& stopped) { fail(stopped); }, &why);
            if (!view_) why = cannotShow(why);
        }
        if (!view_) {
            fail(why);
            return false;
        }
        layout()->addWidget(view_->widget());
        return true;
    }

    void fail(const QString& why) {
        if (!message_) {
            message_ = new QLabel(this);
            message_->setTextFormat(Qt::PlainText);
            message_->setWordWrap(true);
            message_->setAlignment(Qt::AlignCenter);
            message_->setMargin(12);
            layout()->addWidget(message_);
        }
        // Told once on the terminal too, not again while the same message stands.
        if (why != failure_)
            qWarning().noquote() << "tarvelo:" << control_.owner().name() + "." + control_.fullName() + ":"
                                 << why;
        failure_ = why;
        message_->setText(why);
        message_->show();
        if (view_) view_->widget()->hide();
    }

    void clearFailure() {
        failure_.clear();
        if (message_) message_->hide();
        view_->widget()->show();
    }

    WebBrowser& control_;
    WebPageView* view_ = nullptr;
    QLabel* message_ = nullptr;
    QString failure_;
};

WebBrowser::WebBrowser(ToolWindow& owner, QString name, int index) : Control(owner, std::move(name), index) {
    host_ = new Host(*this);
    setWidget(host_);
}

void WebBrowser::navigate(const QString& address) {
    location_ = address;
    if (address.startsWith("mailto:", Qt::CaseInsensitive)) {
        owner().suite().shell().open(address);
        return;
    }
    host_->load(address);
}

QWidget* WebBrowser::view() const {
    return host_->view();
}

QString WebBrowser::failure() const {
    return host_->failure();
}
