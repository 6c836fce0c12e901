#pragma once
// A scripted network for tests: each address answers from a table, reads come in blocks as the
// caller asks, and hooks let a test act in the middle of a transfer (a cancel, a tick of virtual
// time) exactly where the real network would pass through the event loop.
#include "net/network.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <vector>

class FakeNetwork : public Network {
public:
    struct Resource {
        QByteArray body;
        int status = 200;          // 0 for FTP
        qint64 contentLength = -1; // announced size; -1: none
        bool openFails = false;    // host not found, refused, file missing
        qint64 failAfter = -1;     // the transfer breaks after this many bytes
        QString error;             // the error of a failed open or a break
        qint64 arrival = 512;      // bytes that arrive between two reads
    };
    // When set, opens, probes and posts go to this network (a real one against loopback servers),
    // still recorded and still passing the hooks.
    Network* forward = nullptr;

    // Answers by address, as given to open() and probeSize().
    QMap<QString, Resource> resources;
    // An address missing from the table cannot be opened.

    // Hooks: before an open answers, while a probe waits, before each read answers (with the
    // bytes delivered so far by that reader).
    std::function<void(const QString& url)> onOpen;
    std::function<void(const QString& url)> onProbe;
    std::function<void(qint64 delivered)> onRead;

    // What was asked, in order.
    QStringList opened;
    QStringList probed;
    std::vector<HttpPost> posts;
    int readCalls = 0;
    int readersClosed = 0;

    // The answer to every post.
    HttpReply postReply{200, QString(), QByteArray("OK")};

    // FTP: the session's server. Files by remote path; logins accepted by "user:password".
    bool ftpSessionFails = false;
    QMap<QString, QByteArray> ftpFiles;
    QStringList ftpLogins{"anonymous:"};
    // Every FTP call, e.g. "connect host:21 anonymous", "download /a.mp3 binary",
    // "upload /b.txt ascii".
    QStringList ftpLog;
    std::function<void(const QString& call)> onFtp;

    std::unique_ptr<NetReader> open(const QString& url, QString* error = nullptr) override;
    qint64 probeSize(const QString& url) override;
    HttpReply post(const HttpPost& request) override;
    std::unique_ptr<FtpSession> ftpSession(const QString& agent) override;
};
