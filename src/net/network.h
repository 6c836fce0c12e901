#pragma once
// HTTP and FTP transfers for the windows. Every call that waits (look-up, connect, a read that
// has no data yet, a post, an FTP command) passes through the event loop every few milliseconds,
// so window timers and host events go on whatever the server does; a handler sees each call as
// one that returns when its work is done.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

// How an opened address ended. Byte counts are 64-bit: news files and sizes may pass 2 GiB.
struct TransferOutcome {
    int status = 0;            // HTTP status of the final answer; 0 for FTP or before an answer
    QString error;             // empty when the transfer itself did not fail
    qint64 bytes = 0;          // body bytes received
    qint64 contentLength = -1; // size announced by the server; -1 when none was
    // A complete, good body: no transfer error, no HTTP error status, at least one byte, and
    // no fewer bytes than were announced.
    bool complete() const {
        return error.isEmpty() && status < 400 && bytes > 0 && (contentLength < 0 || bytes >= contentLength);
    }
};

// One opened address, read in blocks by the caller.
class NetReader {
public:
    virtual ~NetReader() = default;
    // Reads what has arrived, at most max bytes, into buffer. Gives the count read; 0 at the end
    // of the data or when the transfer failed (outcome() tells which). While fewer than least
    // bytes (at least 1, at most max) have arrived and the transfer goes on, it waits, so a read
    // gives fewer than least bytes only at the end.
    virtual qint64 read(char* buffer, qint64 max, qint64 least) = 0;
    qint64 read(char* buffer, qint64 max) { return read(buffer, max, 1); }
    // Stops the transfer; later reads give 0.
    virtual void close() = 0;
    virtual TransferOutcome outcome() const = 0;
};

struct HttpPost {
    QString url;            // "http://host/path"
    QString userAgent;      // empty: none sent
    QByteArray contentType; // e.g. "application/x-www-form-urlencoded"
    QByteArray body;        // sent as it stands
    bool http10 = false;    // HTTP/1.0 instead of 1.1
    // The whole exchange (connect, send and answer together) ends with a failure once it has
    // run this long; 0: the network's own bounds only.
    int timeLimitMs = 0;
};

struct HttpReply {
    int status = 0;  // 0 when no answer came
    QString error;   // empty when the exchange itself did not fail
    QByteArray body; // at most Network::kMaxReplyBytes of it
};

struct FtpLogin {
    QString host;  // a bare host name or address
    int port = 21; // 0: the FTP default port
    QString user;
    QString password;
};

// An FTP session: connect (log in) once, then transfer files; active mode, as the control's
// users expect. Each call returns when its work has ended; false with a reason in *error.
class FtpSession {
public:
    virtual ~FtpSession() = default;
    virtual bool connect(const FtpLogin& login, QString* error = nullptr) = 0;
    // Fetches the remote file into localPath, replacing a file there; a failure leaves an
    // existing local file as it was.
    virtual bool download(const QString& remotePath, const QString& localPath, bool ascii,
                          QString* error = nullptr) = 0;
    virtual bool upload(const QString& localPath, const QString& remotePath, bool ascii,
                        QString* error = nullptr) = 0;
};

class Network {
public:
    virtual ~Network() = default;

    static constexpr qint64 kMaxReplyBytes = 1 << 20;

    // Opens an "http://" address (a GET) or an "ftp://" address (anonymous retrieval). Null when
    // the address cannot be opened: host not found, connection refused, FTP file missing, time-out
    // before an answer. An HTTP answer of any status opens; its body is the data.
    virtual std::unique_ptr<NetReader> open(const QString& url, QString* error = nullptr) = 0;
    // The "Content-Length" of an HTTP answer, reading its headers only; 0 for FTP, when there is
    // none, or on any failure.
    virtual qint64 probeSize(const QString& url) = 0;
    // Sends a POST and reads the whole reply.
    virtual HttpReply post(const HttpPost& request) = 0;
    // A new FTP session; null when no session can be had.
    virtual std::unique_ptr<FtpSession> ftpSession(const QString& agent) = 0;
};

// The network on libcurl's multi interface, on the calling (user-interface) thread.
class CurlNetwork : public Network {
public:
    // pump runs one pass of the event loop; it is called every few milliseconds while a call
    // waits. The default runs Qt's event loop.
    explicit CurlNetwork(std::function<void()> pump = {});
    ~CurlNetwork() override;

    // Bounds of every transfer: the time to connect, and the time a transfer may stay below one
    // byte a second before it fails.
    int connectTimeoutSeconds = 30;
    int stallTimeoutSeconds = 60;
    // A transfer also fails once its body passes this many bytes (a server that never stops
    // sending must not fill the disk), or once it has run this long (a server that trickles a
    // byte now and then must not hold the one transfer the news window allows for hours).
    qint64 bodyLimitBytes = qint64(512) << 20;
    int transferLimitMs = 30 * 60 * 1000;

    std::unique_ptr<NetReader> open(const QString& url, QString* error = nullptr) override;
    qint64 probeSize(const QString& url) override;
    HttpReply post(const HttpPost& request) override;
    std::unique_ptr<FtpSession> ftpSession(const QString& agent) override;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};
