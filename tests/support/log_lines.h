#pragma once
// The lines the process logs (qWarning, qInfo, ...) while one of these lives, kept for the test
// instead of written: from any thread, in the order they came. With a prefix, only the lines
// that begin with it are kept (the suite's own begin "tarvelo:"). One lives at a time; a handler
// installed after it (the suite's filter of library chatter) passes its lines on to it.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogLines {
public:
    explicit LogLines(QString prefix = {});
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    QStringList lines() const;
    void clear();

private:
    QtMessageHandler previous_;
};
