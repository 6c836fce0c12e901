#pragma once
// Players for short files spoken one after another (the talking clock's words).
//
// Loading a word is cheap once its length is known: its player builds a pipeline only when it is
// committed (goes on the air) or is asked where it stands while running, so a load that the next
// load replaces before that never touches the audio system. A word prepared ahead stands
// prerolled, so the word after the one that plays starts at once when it is committed.
#include "audio/audio_system.h"

#include <QDateTime>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class WordPlayers;

// A player from WordPlayers. Until it is committed it only records what is asked of it; a failed
// start of its pipeline counts as its end, as a stream that fails while playing does.
class WordPlayer : public AudioFilePlayer {
public:
    ~WordPlayer() override;

    // Brings the pipeline to the state asked of it so far: the owner calls it when a handler is
    // done with the player.
    void commit();
    // True once the player has a pipeline of its own.
    bool committed() const { return committed_; }

    void renderFile(const QString& localPath) override;
    void run() override;
    void stop() override;
    double currentPosition() override;
    void setCurrentPosition(double seconds) override;
    double duration() override { return duration_; }
    void setVolume(int hundredthsOfDb) override;
    void setRate(double rate) override;
    void setBalance(int balance) override;

private:
    friend class WordPlayers;
    WordPlayer(WordPlayers& owner, QString path, double duration) noexcept;

    WordPlayers& owner_;
    QString path_;
    double duration_;
    // The pipeline: its own once committed; before that, one its load prerolled to read the length.
    std::unique_ptr<AudioFilePlayer> real_;
    bool committed_ = false;
    bool failed_ = false;
    // What is asked of a player not yet committed.
    bool running_ = false;
    double position_ = 0;
    std::optional<int> volume_;
    std::optional<double> rate_;
    std::optional<int> balance_;
};

class WordPlayers {
public:
    explicit WordPlayers(AudioSystem& audio) : audio_(audio) {}
    ~WordPlayers();
    WordPlayers(const WordPlayers&) = delete;
    WordPlayers& operator=(const WordPlayers&) = delete;

    // A player of the file, stopped at 0, its length read. Throws AudioError when the file
    // cannot be played. The player must not outlive this object.
    std::unique_ptr<WordPlayer> load(const QString& localPath);
    // Tears down the pipelines of players dropped since the last call, then begins prerolling
    // the file (if one is named) for a later commit, without waiting; a file that cannot be played
    // is left for its load to report. Both take the user-interface thread for some milliseconds:
    // the owner calls this once the word on the air sounds, so neither delays a word's start.
    void prepare(const QString& localPath);
    // Releases every pipeline held for later.
    void clear();

private:
    friend class WordPlayer;
    // What tells a file's recorded length from a changed file's.
    struct Stamp {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& localPath);
    // The pipeline of a committed player: a prepared one when there is one for the file.
    std::unique_ptr<AudioFilePlayer> pipelineFor(const QString& localPath);
    // Takes back the pipeline of a player dropped before its commit: it never ran.
    void keep(const QString& localPath, std::unique_ptr<AudioFilePlayer> real);
    // Takes the pipeline of a committed player that was dropped: it falls silent at once and is
    // torn down by the next prepare.
    void drop(std::unique_ptr<AudioFilePlayer> real);

    struct Known {
        Stamp stamp;
        double duration = 0;
    };
    struct Prepared {
        QString path;
        Stamp stamp;
        std::unique_ptr<AudioFilePlayer> player;
    };

    AudioSystem& audio_;
    std::map<QString, Known> lengths_;
    std::deque<Prepared> prepared_;
    std::vector<std::unique_ptr<AudioFilePlayer>> dropped_;
};
