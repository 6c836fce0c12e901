/*
 * Collects, while a LogLines lives, the Qt messages that start with its prefix, into one
 * process-wide record behind a mutex. Messages that are kept are not passed on to the previous
 * handler.
 */
#include "support/log_lines.h"

#include <mutex>

namespace {

struct Kept {
    std::mutex mutex;
    QString prefix;
    QStringList lines;
};

Kept& kept() {
    static Kept k;
    return k;
}

void keep(QtMsgType, const QMessageLogContext&, const QString& text) {
    Kept& k = kept();
    const std::lock_guard lock(k.mutex);
    // An empty prefix keeps every message.
    if (text.startsWith(k.prefix)) k.lines << text;
}

} // namespace

LogLines::LogLines(QString prefix) {
    {
        Kept& k = kept();
        const std::lock_guard lock(k.mutex);
        k.prefix = std::move(prefix);
        k.lines.clear();
    }
    previous_ = qInstallMessageHandler(&keep);
}

LogLines::~LogLines() {
    qInstallMessageHandler(previous_);
}

QStringList LogLines::lines() const {
    Kept& k = kept();
    const std::lock_guard lock(k.mutex);
    return k.lines;
}

void LogLines::clear() {
    Kept& k = kept();
    const std::lock_guard lock(k.mutex);
    k.lines.clear();
}
