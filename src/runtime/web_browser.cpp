// The web browser control on Qt WebEngine.
#include "runtime/controls.h"
#include "runtime/tool_window.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

// The control's widget: empty until it is shown with a page to load, then the page view filling
// it. A browser that only ever hands mail links on (the About window's) never starts one.
class WebBrowser::Host : public QWidget {
public:
    explicit Host(WebBrowser& control) : control_(control) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QWebEngineView* view() const { return view_; }
    void load(const QString& address) {
        // A mail link went to the shell when it was given; the page stays as it was.
        if (address.isEmpty() || address.startsWith("mailto:", Qt::CaseInsensitive)) return;
        if (!view_) {
            if (!isVisible()) return; // the first show loads it
            view_ = new QWebEngineView(this);
            layout()->addWidget(view_);
        }
        view_->load(QUrl::fromUserInput(address));
    }

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (!view_) load(control_.locationURL());
    }

private:
    WebBrowser& control_;
    QWebEngineView* view_ = nullptr;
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
