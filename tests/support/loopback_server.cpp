#include "support/loopback_server.h"

#include <QFile>

LoopbackServer::LoopbackServer(Kind kind, int lifetimeSeconds, int bytesPerSecond) : kind_(kind) {
    const QString script = QStringLiteral(TARVELO_TESTS_DIR) +
                           (kind == Http ? "/support/loopback_http.py" : "/support/loopback_ftp.py");
    QStringList arguments{script, root_.path(), QString::number(lifetimeSeconds)};
    if (kind == Ftp && bytesPerSecond > 0) arguments << QString::number(bytesPerSecond);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("/usr/bin/python3", arguments);
    if (!process_.waitForStarted(10000)) return;
    if (!process_.waitForReadyRead(10000)) return;
    port_ = process_.readLine().trimmed().toInt();
}

LoopbackServer::~LoopbackServer() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QString LoopbackServer::base() const {
    return (kind_ == Http ? "http://127.0.0.1:" : "ftp://127.0.0.1:") + QString::number(port_);
}

void LoopbackServer::writeFile(const QString& name, const QByteArray& bytes) const {
    QFile f(root_.filePath(name));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}
