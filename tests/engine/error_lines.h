#pragma once
// The lines the suite writes on standard error ("tarvelo: ..."), caught for a test's scope.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class ErrorLines {
public:
    ErrorLines() : previous_(qInstallMessageHandler(&ErrorLines::take)) { caught().clear(); }
    ~ErrorLines() { qInstallMessageHandler(previous_); }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;
    static QStringList& caught() {
        static QStringList lines;
        return lines;
    }

private:
    static void take(QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.startsWith("tarvelo:")) caught() << text;
    }
    QtMessageHandler previous_;
};
