#include "audio/word_players.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>

namespace {

// Prerolled pipelines held for later: the next word, and one spare for a word asked again.
constexpr size_t kPreparedKept = 2;
// Pipelines of dropped players waiting for their teardown.
constexpr size_t kDroppedKept = 4;

} // namespace

// ---- a word's player -------------------------------------------------------------------------

WordPlayer::WordPlayer(WordPlayers& owner, QString path, double duration) noexcept
    : owner_(owner), path_(std::move(path)), duration_(duration) {}

WordPlayer::~WordPlayer() {
    if (!real_) return;
    if (committed_)
        owner_.drop(std::move(real_));
    else
        owner_.keep(path_, std::move(real_));
}

void WordPlayer::commit() {
    if (committed_ || failed_) return;
    try {
        if (!real_) real_ = owner_.pipelineFor(path_);
        if (volume_) real_->setVolume(*volume_);
        if (rate_) real_->setRate(*rate_);
        if (balance_) real_->setBalance(*balance_);
        // A pipeline stands at 0 after its load: seeking there again would only preroll it anew.
        if (position_ > 0) real_->setCurrentPosition(position_);
        if (running_) real_->run();
        committed_ = true;
    } catch (const AudioError& e) {
        // Counted as the word's end, so the words after it and the transmitter's release come.
        qWarning().noquote() << "Playing" << path_ << "failed:" << e.what();
        failed_ = true;
        real_.reset();
    }
}

void WordPlayer::renderFile(const QString& localPath) {
    std::unique_ptr<WordPlayer> other = owner_.load(localPath);
    if (real_) {
        if (committed_)
            owner_.drop(std::move(real_));
        else
            owner_.keep(path_, std::move(real_));
    }
    path_ = other->path_;
    duration_ = other->duration_;
    real_ = std::move(other->real_);
    committed_ = failed_ = running_ = false;
    position_ = 0;
    volume_.reset();
    rate_.reset();
    balance_.reset();
}

void WordPlayer::run() {
    if (committed_)
        real_->run();
    else
        running_ = true;
}

void WordPlayer::stop() {
    if (committed_)
        real_->stop();
    else
        running_ = false;
}

double WordPlayer::currentPosition() {
    if (!committed_ && running_) commit();
    if (failed_) return duration_;
    return committed_ ? real_->currentPosition() : position_;
}

void WordPlayer::setCurrentPosition(double seconds) {
    if (committed_)
        real_->setCurrentPosition(seconds);
    else
        position_ = std::clamp(seconds, 0.0, duration_);
}

void WordPlayer::setVolume(int hundredthsOfDb) {
    if (committed_)
        real_->setVolume(hundredthsOfDb);
    else
        volume_ = hundredthsOfDb;
}

void WordPlayer::setRate(double rate) {
    if (committed_) {
        real_->setRate(rate);
        return;
    }
    if (!(rate > 0)) throw AudioError("rate must be positive");
    rate_ = rate;
}

void WordPlayer::setBalance(int balance) {
    if (committed_)
        real_->setBalance(balance);
    else
        balance_ = balance;
}

// ---- the players -----------------------------------------------------------------------------

WordPlayers::~WordPlayers() = default;

WordPlayers::Stamp WordPlayers::stampOf(const QString& localPath) {
    const QFileInfo info(localPath);
    if (!info.isFile()) return {};
    return {info.size(), info.lastModified()};
}

std::unique_ptr<WordPlayer> WordPlayers::load(const QString& localPath) {
    const Stamp stamp = stampOf(localPath);
    if (stamp.size < 0) throw AudioError("no such file");
    auto known = lengths_.find(localPath);
    if (known != lengths_.end() && known->second.stamp == stamp)
        return std::unique_ptr<WordPlayer>(new WordPlayer(*this, localPath, known->second.duration));
    // A file not seen before, or changed since: a real load reads its length, and its pipeline
    // stays with the player for its commit.
    std::unique_ptr<AudioFilePlayer> real = pipelineFor(localPath);
    const double duration = real->duration();
    lengths_[localPath] = {stamp, duration};
    std::unique_ptr<WordPlayer> player(new WordPlayer(*this, localPath, duration));
    player->real_ = std::move(real);
    return player;
}

void WordPlayers::prepare(const QString& localPath) {
    dropped_.clear();
    if (localPath.isEmpty()) return;
    const Stamp stamp = stampOf(localPath);
    if (stamp.size < 0) return;
    for (const Prepared& p : prepared_)
        if (p.path == localPath && p.stamp == stamp) return;
    std::unique_ptr<AudioFilePlayer> player = audio_.createPlayer();
    try {
        player->beginRenderFile(localPath);
    } catch (const AudioError&) {
        return;
    }
    prepared_.push_back({localPath, stamp, std::move(player)});
    while (prepared_.size() > kPreparedKept)
        prepared_.pop_front();
}

void WordPlayers::clear() {
    prepared_.clear();
    dropped_.clear();
}

std::unique_ptr<AudioFilePlayer> WordPlayers::pipelineFor(const QString& localPath) {
    auto it = std::find_if(prepared_.begin(), prepared_.end(),
                           [&](const Prepared& p) { return p.path == localPath; });
    if (it != prepared_.end()) {
        std::unique_ptr<AudioFilePlayer> player = std::move(it->player);
        const bool current = it->stamp == stampOf(localPath);
        prepared_.erase(it);
        if (current) {
            try {
                player->duration(); // waits for its preroll, if it is not done yet
                return player;
            } catch (const AudioError&) {
                // Loaded afresh below, which reports the failure.
            }
        }
    }
    std::unique_ptr<AudioFilePlayer> player = audio_.createPlayer();
    player->renderFile(localPath);
    return player;
}

void WordPlayers::keep(const QString& localPath, std::unique_ptr<AudioFilePlayer> real) {
    // Wanted less than the words prepared ahead: kept only where there is room, first to go.
    auto known = lengths_.find(localPath);
    if (known == lengths_.end() || prepared_.size() >= kPreparedKept) {
        drop(std::move(real));
        return;
    }
    prepared_.push_front({localPath, known->second.stamp, std::move(real)});
}

void WordPlayers::drop(std::unique_ptr<AudioFilePlayer> real) {
    try {
        real->stop();
    } catch (const AudioError&) {
        // Nothing sounds from a pipeline that cannot even stop.
    }
    // An owner that never prepares still holds only a few.
    if (dropped_.size() >= kDroppedKept) dropped_.erase(dropped_.begin());
    dropped_.push_back(std::move(real));
}
