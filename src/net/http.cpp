/*
 * Builds a form post in member state and sends it through the network service: HttpOpenPost sets
 * the URL and empties the form, HttpAddField appends pairs, and HttpSendPost posts them, then
 * copies the reply in blocks, running the pump after each.
 */
#include "net/http.h"

#include <algorithm>
#include <utility>

namespace http {

Module::Module(Network& network, std::function<void()> pump) : network_(network), pump_(std::move(pump)) {}

void Module::HttpOpenPost(const QString& server, const QString& path) {
    url_ = "http://" + server + path;
    form_.clear();
}

void Module::HttpAddField(const QString& name, const QString& value) {
    // Puts "&" only between fields, so two adds give "a=1&b=2".
    if (!form_.isEmpty()) form_ += '&';
    form_ += name.toUtf8() + '=' + percentEncode(value).toLatin1();
}

QString Module::HttpSendPost() {
    HttpPost request;
    request.url = url_;
    request.userAgent = QStringLiteral("Tarvelo");
    request.contentType = "application/x-www-form-urlencoded";
    request.body = form_;
    request.http10 = true;
    request.timeLimitMs = timeLimitMs;
    const HttpReply reply = network_.post(request);

    QByteArray text;
    // A 2500-byte reply gives blocks of 1024, 1024 and 452, with three pumps; an empty reply gives
    // no block and no pump.
    for (qsizetype at = 0; at < reply.body.size(); at += 1024) {
        text += reply.body.mid(at, std::min<qsizetype>(1024, reply.body.size() - at));
        if (pump_) pump_();
    }
    return QString::fromLatin1(text);
}

} // namespace http
