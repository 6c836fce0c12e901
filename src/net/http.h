#pragma once
// A form post in three steps, for the start-up statistic: open the post, add the fields, send
// it and get the reply. It goes through the suite's network service, HTTP/1.0, with the form
// content type and the product's user agent; values are percent-encoded.
#include "net/form_encoding.h"
#include "net/network.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace http {

class Module {
public:
    // pump runs one pass of the event loop; it runs after every block of the reply read.
    Module(Network& network, std::function<void()> pump);

    // The post runs at most this long from its start, connect, send and answer together, so a
    // server that accepts and never answers (or answers a byte now and then) cannot hold the
    // start-up.
    int timeLimitMs = 5000;

    // server: a host name or host:port; path: "/QB/stats.php". Empties the form data.
    void HttpOpenPost(const QString& server, const QString& path);
    // Appends name=value, "&" between fields; the value is percent-encoded.
    void HttpAddField(const QString& name, const QString& value);
    // Sends the post and gives the reply's text, read in blocks of up to 1024 bytes.
    QString HttpSendPost();

    const QByteArray& formData() const { return form_; }

private:
    Network& network_;
    std::function<void()> pump_;
    QString url_;
    QByteArray form_;
};

} // namespace http
