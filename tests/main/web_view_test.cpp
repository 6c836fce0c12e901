// The web browser control makes its page view only when its window is first shown.
#include "support/fixture.h"

#include "app/all_windows.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <gtest/gtest.h>

TEST(WebView, AHiddenWindowHasNoViewAndTheFirstShowLoadsTheLastAddress) {
    TestSuite ts;
    const QString page = ts.dataDir.filePath("page.html");
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>Links page</title></head><body>here</body></html>");
    }
    Form99& links = ts.suite->form99();
    links.Hide();
    links.WebBrowser1->navigate(QUrl::fromLocalFile(page).toString());
    EXPECT_EQ(links.WebBrowser1->view(), nullptr) << "hidden: no browser process";

    links.Show();
    auto* view = qobject_cast<QWebEngineView*>(links.WebBrowser1->view());
    ASSERT_NE(view, nullptr);
    bool ok = false;
    QEventLoop wait;
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool good) {
        ok = good;
        wait.quit();
    });
    QTimer::singleShot(20000, &wait, &QEventLoop::quit); // a bound, not a measure
    wait.exec();
    EXPECT_TRUE(ok);
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(page));
    EXPECT_EQ(view->title(), "Links page");

    // Unloading releases the view; the next load has none until shown.
    links.closeBox();
    links.Hide();
    EXPECT_EQ(links.WebBrowser1->view(), nullptr);
}
