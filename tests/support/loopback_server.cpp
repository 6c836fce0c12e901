/*
 * Runs one of the Python server scripts as a child process and learns its port from the first line
 * the script prints; the server is stopped by closing its standard input. SilentListener instead
 * holds a plain socket that listens without ever accepting.
 */
#include "support/loopback_server.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackServer::LoopbackServer(Kind kind, int lifetimeSeconds, int bytesPerSecond) : kind_(kind) {
    const QString script = QStringLiteral(TARVELO_TESTS_DIR) +
                           (kind == Http ? "/support/loopback_http.py" : "/support/loopback_ftp.py");
    QStringList arguments{script, root_.path(), QString::number(lifetimeSeconds)};
    if (kind == Ftp && bytesPerSecond > 0) arguments << QString::number(bytesPerSecond);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("/usr/bin/python3", arguments);
    if (!process_.waitForStarted(10000)) return;
    if (!process_.waitForReadyRead(10000)) return;
    // If the process does not start, or prints nothing within ten seconds, port_ stays 0 and
    // running() is false; a line that is not a number also gives 0.
    port_ = process_.readLine().trimmed().toInt();
}

LoopbackServer::~LoopbackServer() {
    if (process_.state() == QProcess::NotRunning) return;
    // Closing standard input is what ends the server; it is killed only if it has not finished
    // within three seconds.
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

SilentListener::SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // sin_port is zero, so bind picks a free port, which getsockname reads back; if any step
    // fails, port_ stays 0.
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

void SilentListener::close() {
    if (fd_ >= 0) ::close(fd_);
    // Setting fd_ to -1 makes a second close, such as the destructor after an explicit close(), do
    // nothing.
    fd_ = -1;
}
