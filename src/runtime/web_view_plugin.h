#pragma once
// The interface of the web view plugin. The browser engine lives in that plugin alone: the
// program links none of it and loads it only when a page is first shown, so a suite whose links
// window stays hidden never has a browser engine in memory.
#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>

class QWidget;

// One page view. Its widget belongs to the parent it was made in; the view lives as long as its
// widget does.
class WebPageView {
public:
    virtual ~WebPageView() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& address) = 0;
};

class WebViewPlugin {
public:
    virtual ~WebViewPlugin() = default;
    // A page view in parent. failed is told, in a sysop's words, when the engine stops showing
    // pages (its page process ended); a later load starts it again. Null, with why set (a clause
    // in a sysop's words), when the engine cannot start at all.
    virtual WebPageView* createView(QWidget* parent, std::function<void(const QString&)> failed,
                                    QString* why) = 0;
};

#define TARVELO_WEB_VIEW_PLUGIN_IID "net.tarvelo.WebViewPlugin/1"
Q_DECLARE_INTERFACE(WebViewPlugin, TARVELO_WEB_VIEW_PLUGIN_IID)
