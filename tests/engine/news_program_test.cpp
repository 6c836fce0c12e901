// Two nodes' copies of the suite that share one data folder fetch the same news file from a slow
// server: whatever each does, the news file is whole whenever it is there, each copy's caption
// tells what became of its own fetch, and what a stopped or killed copy left goes with the next
// fetch while the other's partial file is never touched.
#include "engine/running_copy.h"
#include "support/loopback_server.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace running_copy;

// Some 2.5 s of transfer: long enough for another copy to begin before it ends.
constexpr int kNewsBytes = 1000003;
const QString kCaption = QStringLiteral("caption Form13.Check1 ");

bool complete(const QString& caption) {
    return caption.startsWith("Download Complete  ");
}

class NewsInTheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        url = server.base() + QStringLiteral("/slow?n=%1&chunk=4000&delay=10").arg(kNewsBytes);
    }

    std::unique_ptr<Program> start(int node) {
        auto copy = std::make_unique<Program>(dir.filePath(QString("node%1").arg(node)), dir.filePath("data"),
                                              QProcessEnvironment::systemEnvironment());
        EXPECT_TRUE(copy->started());
        return copy;
    }
    // Fetches News1.mp3 by its button, then says the caption.
    void fetch(Program& copy) {
        copy.say(
            ("set Form13.txtURL11 " + url + "\nclick Form13.Command12\ncaption Form13.Check1\n").toUtf8());
    }
    QString drive() const { return dir.filePath("data/drive_c"); }
    // The partial files of News1.mp3 in the data folder, in any naming.
    QStringList partials() const {
        static const QRegularExpression partial(R"(^News1\.mp3\.(part|tarvelo-fetch-[A-Za-z0-9]{6})$)");
        return QDir(drive()).entryList(QDir::Files | QDir::Hidden, QDir::Name).filter(partial);
    }
    // Looks at the news file every few milliseconds, reading the copies' output, until done says so
    // or the bound passes; counts every look that found it short.
    bool watch(const std::function<bool()>& done, std::initializer_list<Program*> copies) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kBoundMs) {
            const QFileInfo news(drive() + "/News1.mp3");
            if (news.exists() && news.size() != kNewsBytes) ++shortLooks;
            for (Program* copy : copies)
                copy->runs(0);
            if (done()) return true;
            QThread::msleep(3);
        }
        return false;
    }
    // Waits for both copies' captions; each says its own fetch completed.
    void expectBothComplete(Program& a, Program& b) {
        ASSERT_TRUE(
            watch([&] { return !a.after(kCaption).isNull() && !b.after(kCaption).isNull(); }, {&a, &b}))
            << a.transcript().toStdString() << "\n"
            << b.transcript().toStdString();
        EXPECT_PRED1(complete, a.after(kCaption));
        EXPECT_PRED1(complete, b.after(kCaption));
    }
    // The news file is there, whole and alone.
    void expectWholeAndAlone() {
        QFile news(drive() + "/News1.mp3");
        ASSERT_TRUE(news.open(QIODevice::ReadOnly));
        EXPECT_EQ(news.readAll(), QByteArray(kNewsBytes, 's'));
        EXPECT_EQ(partials(), QStringList{});
        EXPECT_EQ(shortLooks, 0);
    }

    LoopbackServer server{LoopbackServer::Http};
    QTemporaryDir dir;
    QString url;
    int shortLooks = 0;
};

} // namespace

TEST_F(NewsInTheProgram, OverlappingFetchesEachEndWithAWholeFileAndATrueCaption) {
    auto first = start(1), second = start(2);
    fetch(*first);
    ASSERT_TRUE(watch([&] { return partials().size() == 1; }, {first.get(), second.get()}));
    fetch(*second);
    ASSERT_NO_FATAL_FAILURE(expectBothComplete(*first, *second));
    expectWholeAndAlone();
}

// A copy stopped while it fetches leaves the other's file whole, and its own partial file goes
// with it.
TEST_F(NewsInTheProgram, ACopyStoppedMidTransferLeavesTheOthersFileWhole) {
    auto first = start(1), second = start(2);
    fetch(*first);
    // The second begins a third of the way into the first's transfer, so that it still fetches
    // when the first has ended.
    ASSERT_TRUE(watch(
        [&] {
            const QStringList now = partials();
            return now.size() == 1 && QFileInfo(drive() + "/" + now[0]).size() >= kNewsBytes / 3;
        },
        {first.get(), second.get()}));
    fetch(*second);
    ASSERT_TRUE(watch([&] { return !first->after(kCaption).isNull(); }, {first.get(), second.get()}));
    EXPECT_PRED1(complete, first->after(kCaption));
    ::kill(pid_t(second->pid()), SIGTERM);
    ASSERT_TRUE(second->ends());
    EXPECT_FALSE(complete(second->after(kCaption))) << "it was stopped mid-transfer";
    expectWholeAndAlone();
}

// A copy killed while another still fetches: a third copy's fetch removes what the killed one
// left, and never the partial file of the one still at work.
TEST_F(NewsInTheProgram, AKilledCopysLeftoverGoesAtTheNextFetchAndNeverTheOthersFile) {
    auto first = start(1), second = start(2), third = start(3);
    fetch(*first);
    ASSERT_TRUE(watch([&] { return partials().size() == 1; }, {first.get(), second.get(), third.get()}));
    fetch(*second);
    ASSERT_TRUE(watch([&] { return partials().size() == 2; }, {first.get(), second.get(), third.get()}));
    ::kill(pid_t(second->pid()), SIGKILL);
    ASSERT_TRUE(second->ends());
    ASSERT_TRUE(first->after(kCaption).isNull()) << "the first still fetches";
    fetch(*third);
    ASSERT_NO_FATAL_FAILURE(expectBothComplete(*first, *third));
    expectWholeAndAlone();
}
