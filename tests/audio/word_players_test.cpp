// Players for words spoken one after another: what reaches the audio system, on fake players.
#include "audio/word_players.h"
#include "support/fake_audio.h"
#include "support/log_lines.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WordPlayersTest : public ::testing::Test {
protected:
    QString word(const QString& name, double seconds) { return writeFakeAudio(dir.filePath(name), seconds); }
    // The pipelines made so far.
    size_t made() const { return audio.players().size(); }

    QTemporaryDir dir;
    VirtualTime time;
    FakeAudioSystem audio{time};
    WordPlayers words{audio};
};

} // namespace

TEST_F(WordPlayersTest, ALoadReplacedBeforeItsCommitNeverSounds) {
    const QString a = word("a.wav", 1.5), b = word("b.wav", 0.5);
    // The first load of a file reads its length from a pipeline of its own.
    auto first = words.load(a);
    EXPECT_EQ(first->duration(), 1.5);
    EXPECT_EQ(made(), 1u);
    first.reset();
    // Known from then on: loaded, run, sought and set, then dropped, it makes nothing at all.
    auto again = words.load(a);
    again->run();
    again->setCurrentPosition(0);
    again->setVolume(-300);
    again.reset();
    EXPECT_EQ(made(), 1u);
    EXPECT_EQ(audio.players()[0]->runs, 0);
    // Stopped, it says where it stands without a pipeline; running, being asked puts it on the air.
    auto asked = words.load(a);
    asked->setCurrentPosition(0.75);
    EXPECT_EQ(asked->currentPosition(), 0.75);
    EXPECT_FALSE(asked->committed());
    asked->run();
    EXPECT_EQ(asked->currentPosition(), 0.75);
    EXPECT_TRUE(asked->committed());
    asked.reset();

    // The one left at the end of the handler sounds, as asked: from the pipeline its load made.
    auto last = words.load(b);
    last->setVolume(-500);
    last->setRate(2.0);
    last->run();
    EXPECT_FALSE(last->committed());
    last->commit();
    ASSERT_EQ(made(), 2u);
    const auto& s = *audio.players().back();
    EXPECT_EQ(s.path, b);
    EXPECT_EQ(s.runs, 1);
    EXPECT_EQ(s.volume, -500);
    EXPECT_EQ(s.rate, 2.0);
    time.advance(100);
    EXPECT_NEAR(last->currentPosition(), 0.2, 1e-9);

    // Another file rendered into it: that file's length, silent until committed again.
    last->renderFile(a);
    EXPECT_EQ(last->duration(), 1.5);
    EXPECT_FALSE(audio.players()[1]->running);
    last->run();
    last->commit();
    EXPECT_EQ(audio.players().back()->path, a);
    EXPECT_TRUE(audio.players().back()->running);
}

TEST_F(WordPlayersTest, APreparedWordIsThePipelineItsCommitRuns) {
    const QString a = word("a.wav", 1.0), b = word("b.wav", 1.0);
    auto playing = words.load(a);
    playing->run();
    playing->commit();
    words.prepare(b);
    ASSERT_EQ(made(), 2u);
    EXPECT_EQ(audio.players()[1]->runs, 0);

    // The next word: its length from the prepared pipeline, which its commit then runs.
    auto next = words.load(b);
    EXPECT_EQ(made(), 2u);
    playing.reset();
    EXPECT_FALSE(audio.players()[0]->running) << "a dropped word falls silent at once";
    next->run();
    next->commit();
    EXPECT_EQ(made(), 2u);
    EXPECT_EQ(audio.players()[1]->runs, 1);
    // The dropped word's pipeline goes at the next preparation.
    EXPECT_FALSE(audio.players()[0]->released);
    words.prepare(QString());
    EXPECT_TRUE(audio.players()[0]->released);
}

TEST_F(WordPlayersTest, AChangedOrMissingFileIsLoadedAfresh) {
    const QString a = word("a.wav", 1.0);
    words.load(a).reset();
    word("a.wav", 2.25); // replaced by a longer word
    EXPECT_EQ(words.load(a)->duration(), 2.25);

    QFile::remove(a);
    EXPECT_THROW(words.load(a), AudioError);
    words.prepare(a); // nothing to prepare, nothing thrown
    EXPECT_THROW(words.load(dir.filePath("none.wav")), AudioError);

    // A file that goes between its load and its commit ends at once rather than never.
    const QString b = word("b.wav", 1.0);
    words.load(b).reset();
    auto player = words.load(b);
    QFile::remove(b);
    player->run();
    LogLines log;
    player->commit();
    EXPECT_EQ(player->currentPosition(), player->duration());
    // Told on standard error, with why.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("Playing " + b + " failed: ")) << log.lines()[0].toStdString();
    EXPECT_GT(log.lines()[0].size(), ("Playing " + b + " failed: ").size());
}
