#pragma once
// A test server on 127.0.0.1, run by /usr/bin/python3 from one of the scripts beside this file.
// It serves a folder, ends when this object goes (its standard input closes) and in any case
// after a bounded lifetime.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class LoopbackServer {
public:
    enum Kind { Http, Ftp };
    // bytesPerSecond (FTP only): every file goes out no faster than that; 0: as fast as it can.
    explicit LoopbackServer(Kind kind, int lifetimeSeconds = 120, int bytesPerSecond = 0);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" or "ftp://127.0.0.1:PORT"
    QString base() const;
    // The folder it serves (HTTP: under /files/).
    QString root() const { return root_.path(); }
    QString rootFile(const QString& name) const { return root_.filePath(name); }
    void writeFile(const QString& name, const QByteArray& bytes) const;

private:
    Kind kind_;
    QTemporaryDir root_;
    QProcess process_;
    int port_ = 0;
};

// A socket listening on 127.0.0.1 that never accepts: the system completes connections to it, and
// nothing ever answers. Closed, its port refuses.
class SilentListener {
public:
    SilentListener();
    ~SilentListener() { close(); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    quint16 port() const { return port_; } // 0 when it could not listen
    void close();

private:
    int fd_ = -1;
    quint16 port_ = 0;
};
