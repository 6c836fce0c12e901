#include "net/network.h"

#include "runtime/staged_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// How long one wait for the sockets lasts before the event loop gets its pass.
constexpr int kPollMs = 4;
// Bytes held for the reader; when the next piece does not fit, the transfer pauses until the
// reader has made room.
constexpr qsizetype kBufferLimit = 1 << 20;
// What libcurl takes from the socket at a time for a body read in blocks: on a fast line, small
// pieces would cost a pass through libcurl for every few kilobytes. The ring bounds what one
// pass takes; a body that goes elsewhere keeps libcurl's small default, which bounds its pass.
constexpr long kReceiveBlock = 256 * 1024;
// A file fetched by FTP is written beside its local name as NAME + this + six letters or digits.
const StagedFile::Naming kFtpFetchNaming{QStringLiteral(".tarvelo-fetch-"), QString()};

void initialiseCurl() {
    static const bool once = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)once;
}

bool startsWithNoCase(const QByteArray& text, const char* prefix) {
    return text.toLower().startsWith(prefix);
}

// The body as it arrives, held until the reader takes it: a ring whose memory stays with the
// transfer, so draining it costs no freeing and no page faults to grow it back.
class BodyBuffer {
public:
    qsizetype size() const { return size_; }
    qsizetype room() const { return capacity_ - size_; }
    // Appends n bytes; the caller has made sure they fit.
    void append(const char* data, qsizetype n) {
        if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(size_t(capacity_));
        qsizetype at = (head_ + size_) % capacity_;
        size_ += n;
        while (n > 0) {
            const qsizetype part = std::min(n, capacity_ - at);
            memcpy(bytes_.get() + at, data, size_t(part));
            data += part;
            n -= part;
            at = (at + part) % capacity_;
        }
    }
    qsizetype take(char* out, qsizetype max) {
        const qsizetype n = std::min(max, size_);
        for (qsizetype done = 0; done < n;) {
            const qsizetype part = std::min(n - done, capacity_ - head_);
            memcpy(out + done, bytes_.get() + head_, size_t(part));
            done += part;
            head_ = (head_ + part) % capacity_;
        }
        size_ -= n;
        if (size_ == 0) head_ = 0;
        return n;
    }
    // Makes room for a piece larger than the whole ring; only while the ring is empty.
    void growTo(qsizetype capacity) {
        if (size_ != 0 || capacity <= capacity_) return;
        bytes_.reset();
        capacity_ = capacity;
        head_ = 0;
    }

private:
    std::unique_ptr<char[]> bytes_;
    qsizetype capacity_ = kBufferLimit;
    qsizetype head_ = 0;
    qsizetype size_ = 0;
};

// One easy handle on a multi handle of its own (or of its FTP session), driven from the
// calling thread.
class Transfer {
public:
    Transfer(const std::function<void()>& pump, const CurlNetwork& net, CURLM* sharedMulti = nullptr)
        : pump_(pump), multi_(sharedMulti ? sharedMulti : curl_multi_init()), ownsMulti_(!sharedMulti),
          easy_(curl_easy_init()) {
        if (!easy_) return;
        errorText_[0] = 0;
        curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, long(net.connectTimeoutSeconds));
        curl_easy_setopt(easy_, CURLOPT_ACCEPTTIMEOUT_MS, long(net.connectTimeoutSeconds) * 1000);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, long(net.stallTimeoutSeconds));
        setTimeLimit(net.transferLimitMs);
        bodyLimit_ = net.bodyLimitBytes;
        // An announced size past the limit fails at once; the body is counted as well, for a
        // server that announces nothing or less than it sends.
        if (bodyLimit_ >= 0) curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(bodyLimit_));
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    }
    ~Transfer() {
        stop();
        if (easy_) curl_easy_cleanup(easy_);
        if (ownsMulti_ && multi_) curl_multi_cleanup(multi_);
        if (headers_) curl_slist_free_all(headers_);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }
    bool usable() const { return easy_ && multi_; }

    void setUrl(const QString& url) {
        url_ = url.toUtf8();
        curl_easy_setopt(easy_, CURLOPT_URL, url_.constData());
    }
    void addHeader(const QByteArray& line) { headers_ = curl_slist_append(headers_, line.constData()); }
    // The whole transfer fails once it has run this long; 0 or less: no limit of its own.
    void setTimeLimit(int ms) { curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, long(std::max(ms, 0))); }

    bool start() {
        if (!usable()) return false;
        if (headers_) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return false;
        added_ = true;
        return true;
    }
    void stop() {
        if (added_) curl_multi_remove_handle(multi_, easy_);
        added_ = false;
    }

    // Lets libcurl take what the sockets hold, without waiting.
    void step() {
        if (!added_ || done_) return;
        int running = 0;
        curl_multi_perform(multi_, &running);
        collect();
    }
    // Drives the transfer, with a pass of the event loop every few milliseconds, until ready()
    // holds or the transfer has ended.
    void waitUntil(const std::function<bool()>& ready) {
        while (added_ && !done_ && !ready()) {
            step();
            if (done_ || ready()) break;
            curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
            if (pump_) pump_();
        }
    }
    void finish() {
        waitUntil([] { return false; });
    }

    bool done() const { return done_; }
    CURLcode result() const { return result_; }
    QString errorText() const {
        if (!done_) return QString();
        if (result_ == CURLE_OK) return QString();
        if (overLimit_) return QStringLiteral("the body passed the limit of %1 bytes").arg(bodyLimit_);
        return errorText_[0] ? QString::fromUtf8(errorText_) : QString::fromUtf8(curl_easy_strerror(result_));
    }
    bool isHttp() const {
        char* scheme = nullptr;
        curl_easy_getinfo(easy_, CURLINFO_SCHEME, &scheme);
        return scheme && QByteArray(scheme).toLower().startsWith("http");
    }
    int status() const {
        if (!isHttp()) return 0;
        long code = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
        return int(code);
    }

    // The body as it arrives, held until read.
    qsizetype available() const { return buffer_.size(); }
    qint64 take(char* out, qint64 max) {
        if (max <= 0) return 0;
        const qint64 n = buffer_.take(out, max);
        if (paused_ && buffer_.room() >= kBufferLimit / 2) {
            paused_ = false;
            curl_easy_pause(easy_, CURLPAUSE_CONT);
        }
        return n;
    }
    // Where the body goes instead of the buffer (an FTP download into a file); returns false
    // to fail the transfer.
    std::function<bool(const char*, qsizetype)> sink;
    // Discard the body beyond this many bytes (a post's reply).
    qsizetype keepAtMost = -1;
    // Ends the transfer at the final answer's headers (the size probe).
    bool stopAtHeaders = false;

    bool headersDone() const { return headersDone_; }
    qint64 announcedLength() const { return announced_; }

private:
    static size_t onWrite(char* data, size_t, size_t n, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const auto size = qsizetype(n);
        if (self->stopAtHeaders) return CURL_WRITEFUNC_ERROR;
        const bool buffered = !self->sink && self->keepAtMost < 0;
        if (buffered && size > self->buffer_.room()) {
            self->buffer_.growTo(size);
            if (size > self->buffer_.room()) {
                // libcurl hands the same piece over again when the transfer goes on, so it is
                // counted only once it is taken.
                self->paused_ = true;
                return CURL_WRITEFUNC_PAUSE;
            }
        }
        self->received_ += size;
        if (self->bodyLimit_ >= 0 && self->received_ > self->bodyLimit_) {
            self->overLimit_ = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (self->sink) return self->sink(data, size) ? n : CURL_WRITEFUNC_ERROR;
        if (!buffered) {
            const qsizetype room = std::min(self->keepAtMost - self->buffer_.size(), self->buffer_.room());
            if (room > 0) self->buffer_.append(data, std::min(room, size));
            return n;
        }
        self->buffer_.append(data, size);
        return n;
    }
    static size_t onHeader(char* data, size_t, size_t n, void* user) {
        auto* self = static_cast<Transfer*>(user);
        if (!self->isHttp()) return n;
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        if (startsWithNoCase(line, "http/")) {
            self->announced_ = -1;
        } else if (startsWithNoCase(line, "content-length:")) {
            bool ok = false;
            const qint64 v = line.mid(15).trimmed().toLongLong(&ok);
            self->announced_ = ok && v >= 0 ? v : -1;
        } else if (line.isEmpty()) {
            // Redirects are followed (or fail the transfer), so the answer that counts is the
            // first one below 300 or from 400 on.
            long code = 0;
            curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
            if (code >= 200 && (code < 300 || code >= 400)) {
                self->headersDone_ = true;
                if (self->stopAtHeaders) return 0;
            }
        }
        return n;
    }
    void collect() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
                done_ = true;
                result_ = msg->data.result;
            }
        }
    }

    std::function<void()> pump_;
    CURLM* multi_;
    bool ownsMulti_;
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    QByteArray url_;
    BodyBuffer buffer_;
    qint64 received_ = 0;
    qint64 bodyLimit_ = -1;
    bool overLimit_ = false;
    bool paused_ = false;
    bool added_ = false;
    bool done_ = false;
    bool headersDone_ = false;
    qint64 announced_ = -1;
    CURLcode result_ = CURLE_OK;
    char errorText_[CURL_ERROR_SIZE];
};

class CurlReader : public NetReader {
public:
    explicit CurlReader(std::unique_ptr<Transfer> t) : t_(std::move(t)) {}
    qint64 read(char* buffer, qint64 max, qint64 least) override {
        if (closed_ || max <= 0) return 0;
        least = std::clamp<qint64>(least, 1, max);
        // The socket is emptied at every read, not only once the reader has drained what was
        // held, so a fast line keeps flowing while the reader works.
        t_->step();
        if (t_->available() < least) t_->waitUntil([this, least] { return t_->available() >= least; });
        const qint64 n = t_->take(buffer, max);
        bytes_ += n;
        return n;
    }
    void close() override {
        if (closed_) return;
        closed_ = true;
        outcome_ = current();
        if (!t_->done() && outcome_.error.isEmpty()) outcome_.error = QStringLiteral("closed before the end");
        t_->stop();
    }
    TransferOutcome outcome() const override { return closed_ ? outcome_ : current(); }

private:
    TransferOutcome current() const {
        TransferOutcome o;
        o.status = t_->status();
        o.error = t_->errorText();
        o.bytes = bytes_;
        if (t_->isHttp()) {
            o.contentLength = t_->announcedLength();
        } else {
            curl_off_t size = -1;
            curl_easy_getinfo(t_->easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
            o.contentLength = size;
        }
        return o;
    }
    std::unique_ptr<Transfer> t_;
    qint64 bytes_ = 0;
    bool closed_ = false;
    TransferOutcome outcome_;
};

QByteArray ftpPathPart(const QString& remotePath) {
    // A leading "/" names the server's root rather than the login folder.
    QString path = remotePath;
    QByteArray out;
    if (path.startsWith('/')) {
        out = "%2F";
        path = path.mid(1);
    }
    return out + QUrl::toPercentEncoding(path, "/");
}

class CurlFtpSession : public FtpSession {
public:
    CurlFtpSession(const CurlNetwork& net, std::function<void()> pump)
        : net_(net), pump_(std::move(pump)), multi_(curl_multi_init()) {}
    ~CurlFtpSession() override {
        if (multi_) curl_multi_cleanup(multi_);
    }
    bool valid() const { return multi_ != nullptr; }

    bool connect(const FtpLogin& login, QString* error) override {
        login_ = login;
        QString host = login.host.trimmed();
        if (host.contains(':') && !host.startsWith('[')) host = '[' + host + ']';
        base_ = "ftp://" + host + (login.port > 0 ? ":" + QString::number(login.port) : QString()) + "/";
        auto t = make();
        if (!t) return fail(error, QStringLiteral("no transfer could be made"));
        t->setUrl(base_);
        curl_easy_setopt(t->easy(), CURLOPT_NOBODY, 1L);
        const bool ok = run(*t, error);
        connected_ = ok;
        return ok;
    }
    bool download(const QString& remotePath, const QString& localPath, bool ascii, QString* error) override {
        if (!connected_) return fail(error, QStringLiteral("not connected"));
        auto t = make();
        if (!t) return fail(error, QStringLiteral("no transfer could be made"));
        // Written beside the local file (where a link there points) and put over it only whole
        // and on the disk, under a name that tells what a killed copy left from the sysop's
        // files; that goes with the next download of the file.
        StagedFile::removeLeftovers(localPath, kFtpFetchNaming);
        StagedFile file(localPath, kFtpFetchNaming);
        QString why;
        if (!file.create(&why)) return fail(error, why);
        t->setUrl(base_ + QString::fromLatin1(ftpPathPart(remotePath)));
        curl_easy_setopt(t->easy(), CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
        t->sink = [&file](const char* data, qsizetype n) { return file.write(data, n); };
        if (!run(*t, error)) return false; // the file is discarded with it
        if (!file.sync(&why) || file.putInPlace(StagedFile::Put::Replace, &why) != StagedFile::Placed::Yes)
            return fail(error, why);
        return true;
    }
    bool upload(const QString& localPath, const QString& remotePath, bool ascii, QString* error) override {
        if (!connected_) return fail(error, QStringLiteral("not connected"));
        QFile file(localPath);
        if (QString why; !openRegularFile(file, localPath, &why)) return fail(error, why);
        auto t = make();
        if (!t) return fail(error, QStringLiteral("no transfer could be made"));
        t->setUrl(base_ + QString::fromLatin1(ftpPathPart(remotePath)));
        curl_easy_setopt(t->easy(), CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(t->easy(), CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
        curl_easy_setopt(t->easy(), CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
        curl_easy_setopt(t->easy(), CURLOPT_READFUNCTION, &CurlFtpSession::onRead);
        curl_easy_setopt(t->easy(), CURLOPT_READDATA, &file);
        return run(*t, error);
    }

private:
    static size_t onRead(char* buffer, size_t size, size_t n, void* user) {
        const qint64 got = static_cast<QFile*>(user)->read(buffer, qint64(size * n));
        return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
    }
    std::unique_ptr<Transfer> make() {
        auto t = std::make_unique<Transfer>(pump_, net_, multi_);
        if (!t->usable()) return nullptr;
        const QByteArray user = login_.user.toUtf8(), password = login_.password.toUtf8();
        curl_easy_setopt(t->easy(), CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(t->easy(), CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(t->easy(), CURLOPT_FTPPORT, "-"); // active mode
        curl_easy_setopt(t->easy(), CURLOPT_PROTOCOLS_STR, "ftp");
        return t;
    }
    bool run(Transfer& t, QString* error) {
        if (!t.start()) return fail(error, QStringLiteral("the transfer could not start"));
        t.finish();
        if (t.result() != CURLE_OK) return fail(error, t.errorText());
        return true;
    }
    static bool fail(QString* error, const QString& why) {
        if (error) *error = why;
        return false;
    }

    const CurlNetwork& net_;
    std::function<void()> pump_;
    CURLM* multi_;
    FtpLogin login_;
    QString base_;
    bool connected_ = false;
};

} // namespace

struct CurlNetwork::Impl {
    std::function<void()> pump;
};

CurlNetwork::CurlNetwork(std::function<void()> pump) : d_(std::make_unique<Impl>()) {
    initialiseCurl();
    d_->pump = pump ? std::move(pump) : [] {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    };
}

CurlNetwork::~CurlNetwork() = default;

std::unique_ptr<NetReader> CurlNetwork::open(const QString& url, QString* error) {
    auto t = std::make_unique<Transfer>(d_->pump, *this);
    if (!t->usable()) {
        if (error) *error = QStringLiteral("no transfer could be made");
        return nullptr;
    }
    t->setUrl(url);
    curl_easy_setopt(t->easy(), CURLOPT_BUFFERSIZE, kReceiveBlock);
    if (!t->start()) {
        if (error) *error = QStringLiteral("the transfer could not start");
        return nullptr;
    }
    Transfer* raw = t.get();
    t->waitUntil([raw] { return raw->available() > 0 || raw->headersDone(); });
    if (t->done() && t->result() != CURLE_OK && t->available() == 0 && !t->headersDone()) {
        if (error) *error = t->errorText();
        return nullptr;
    }
    return std::make_unique<CurlReader>(std::move(t));
}

qint64 CurlNetwork::probeSize(const QString& url) {
    if (!url.toLower().startsWith("http")) return 0;
    Transfer t(d_->pump, *this);
    if (!t.usable()) return 0;
    t.setUrl(url);
    t.stopAtHeaders = true;
    if (!t.start()) return 0;
    t.finish();
    return t.headersDone() && t.announcedLength() > 0 ? t.announcedLength() : 0;
}

HttpReply CurlNetwork::post(const HttpPost& request) {
    HttpReply reply;
    Transfer t(d_->pump, *this);
    if (!t.usable()) {
        reply.error = QStringLiteral("no transfer could be made");
        return reply;
    }
    t.setUrl(request.url);
    const QByteArray agent = request.userAgent.toUtf8();
    if (!agent.isEmpty()) curl_easy_setopt(t.easy(), CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(t.easy(), CURLOPT_POST, 1L);
    curl_easy_setopt(t.easy(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    curl_easy_setopt(t.easy(), CURLOPT_COPYPOSTFIELDS, request.body.constData());
    if (request.http10) curl_easy_setopt(t.easy(), CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0));
    if (!request.contentType.isEmpty()) t.addHeader("Content-Type: " + request.contentType);
    t.addHeader("Expect:");
    if (request.timeLimitMs > 0)
        t.setTimeLimit(transferLimitMs > 0 ? std::min(request.timeLimitMs, transferLimitMs)
                                           : request.timeLimitMs);
    t.keepAtMost = kMaxReplyBytes;
    if (!t.start()) {
        reply.error = QStringLiteral("the transfer could not start");
        return reply;
    }
    t.finish();
    reply.status = t.status();
    reply.error = t.errorText();
    QByteArray body(int(t.available()), Qt::Uninitialized);
    t.take(body.data(), body.size());
    reply.body = body;
    return reply;
}

std::unique_ptr<FtpSession> CurlNetwork::ftpSession(const QString&) {
    auto s = std::make_unique<CurlFtpSession>(*this, d_->pump);
    if (!s->valid()) return nullptr;
    return s;
}
