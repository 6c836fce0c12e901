/*
 * Answers a test's network calls from FakeNetwork's tables, or passes them to the forward network.
 * Each call is first recorded and passed to its hook. An open copies its Resource into a
 * FakeReader, which hands out the body a block at a time and breaks at failAfter. When forwarding,
 * a ForwardReader wraps the real reader so reads are still counted and hooked. FTP sessions serve
 * downloads from ftpFiles and store uploads there.
 */
#include "support/fake_network.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

class FakeReader : public NetReader {
public:
    FakeReader(FakeNetwork& net, FakeNetwork::Resource r) : net_(net), r_(std::move(r)) {}
    qint64 read(char* buffer, qint64 max, qint64 least) override {
        ++net_.readCalls;
        // The hook runs before any check, also on a closed reader, with the bytes this reader has
        // delivered.
        if (net_.onRead) net_.onRead(delivered_);
        if (closed_ || max <= 0) return 0;
        qint64 end = r_.body.size();
        if (r_.failAfter >= 0 && r_.failAfter < end) end = r_.failAfter;
        // What arrived since the last read; a reader that waits for more gets more.
        const qint64 n = std::min({max, end - delivered_, std::max(r_.arrival, least)});
        if (n <= 0) {
            // The break is reported only on the read that finds nothing left before failAfter:
            // with failAfter 1000, reads give 512 and 488, and the third read returns 0 and sets
            // the error.
            if (r_.failAfter >= 0 && delivered_ >= r_.failAfter)
                failed_ = r_.error.isEmpty() ? QStringLiteral("connection reset") : r_.error;
            return 0;
        }
        memcpy(buffer, r_.body.constData() + delivered_, size_t(n));
        delivered_ += n;
        return n;
    }
    void close() override {
        // Counted once per reader, however often close is called.
        if (!closed_) ++net_.readersClosed;
        closed_ = true;
    }
    TransferOutcome outcome() const override {
        TransferOutcome o;
        o.status = r_.status;
        o.error = failed_;
        o.bytes = delivered_;
        o.contentLength = r_.contentLength;
        return o;
    }

private:
    FakeNetwork& net_;
    FakeNetwork::Resource r_;
    qint64 delivered_ = 0;
    bool closed_ = false;
    QString failed_;
};

// A real reader that still passes the read hook.
class ForwardReader : public NetReader {
public:
    ForwardReader(FakeNetwork& net, std::unique_ptr<NetReader> real) : net_(net), real_(std::move(real)) {}
    qint64 read(char* buffer, qint64 max, qint64 least) override {
        ++net_.readCalls;
        if (net_.onRead) net_.onRead(delivered_);
        const qint64 n = real_->read(buffer, max, least);
        // A negative return is not counted as delivered.
        delivered_ += std::max<qint64>(n, 0);
        return n;
    }
    void close() override {
        // Counted on each call.
        ++net_.readersClosed;
        real_->close();
    }
    TransferOutcome outcome() const override { return real_->outcome(); }

private:
    FakeNetwork& net_;
    std::unique_ptr<NetReader> real_;
    qint64 delivered_ = 0;
};

class FakeFtpSession : public FtpSession {
public:
    explicit FakeFtpSession(FakeNetwork& net) : net_(net) {}
    bool connect(const FtpLogin& login, QString* error) override {
        call("connect " + login.host + ":" + QString::number(login.port) + " " + login.user);
        // Accepted when "user:password" is listed; the default "anonymous:" takes the anonymous
        // user with an empty password.
        connected_ = net_.ftpLogins.contains(login.user + ":" + login.password);
        if (!connected_ && error) *error = QStringLiteral("login refused");
        return connected_;
    }
    bool download(const QString& remote, const QString& local, bool ascii, QString* error) override {
        call("download " + remote + (ascii ? " ascii" : " binary"));
        if (!connected_ || !net_.ftpFiles.contains(remote)) {
            if (error) *error = QStringLiteral("no such file");
            return false;
        }
        // QSaveFile leaves the local file as it was unless the whole write commits. The ascii or
        // binary mode is only logged, and the bytes are copied as they are.
        QSaveFile f(local);
        if (!f.open(QIODevice::WriteOnly) || f.write(net_.ftpFiles.value(remote)) < 0 || !f.commit()) {
            if (error) *error = QStringLiteral("cannot write the local file");
            return false;
        }
        return true;
    }
    bool upload(const QString& local, const QString& remote, bool ascii, QString* error) override {
        call("upload " + remote + (ascii ? " ascii" : " binary"));
        QFile f(local);
        if (!connected_ || !f.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("cannot read the local file");
            return false;
        }
        // An upload replaces whatever the remote path held.
        net_.ftpFiles[remote] = f.readAll();
        return true;
    }

private:
    void call(const QString& what) {
        net_.ftpLog << what;
        if (net_.onFtp) net_.onFtp(what);
    }
    FakeNetwork& net_;
    bool connected_ = false;
};

} // namespace

std::unique_ptr<NetReader> FakeNetwork::open(const QString& url, QString* error) {
    opened << url;
    if (onOpen) onOpen(url);
    if (forward) {
        auto real = forward->open(url, error);
        return real ? std::make_unique<ForwardReader>(*this, std::move(real)) : nullptr;
    }
    auto it = resources.constFind(url);
    // The first check keeps the end iterator from being read; an unknown address or one without
    // its own error gets "cannot open".
    if (it == resources.constEnd() || it->openFails) {
        if (error)
            *error =
                it == resources.constEnd() || it->error.isEmpty() ? QStringLiteral("cannot open") : it->error;
        return nullptr;
    }
    // The reader gets a copy, so changing resources later does not change an open transfer.
    return std::make_unique<FakeReader>(*this, *it);
}

qint64 FakeNetwork::probeSize(const QString& url) {
    probed << url;
    if (onProbe) onProbe(url);
    if (forward) return forward->probeSize(url);
    auto it = resources.constFind(url);
    // 0 stands for an unknown address, a failing one or one with no announced size.
    if (it == resources.constEnd() || it->openFails || it->contentLength < 0) return 0;
    return it->contentLength;
}

HttpReply FakeNetwork::post(const HttpPost& request) {
    posts.push_back(request);
    if (forward) return forward->post(request);
    return postReply;
}

std::unique_ptr<FtpSession> FakeNetwork::ftpSession(const QString& agent) {
    ftpLog << "session " + agent;
    // Checked before forward, so a session fails even when a real network stands behind.
    if (ftpSessionFails) return nullptr;
    if (forward) return forward->ftpSession(agent);
    return std::make_unique<FakeFtpSession>(*this);
}
