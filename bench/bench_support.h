#pragma once
// What the benchmarks that flood the suite share: the long texts they send, and the watch that
// ends a run whose window thread never comes back.
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <unistd.h>
#include <utility>

inline constexpr char kCallsignCharacters[] = "K1ABCDEFGHIJLMNOPQRSTUVWXYZ0123456789";

// A run of letters and digits with no blank or line break, the same for every run of a
// benchmark, varied by a seed.
inline QString unbrokenText(qsizetype characters, int seed = 0, const char* alphabet = kCallsignCharacters) {
    const qsizetype size = qstrlen(alphabet);
    QString s(characters, Qt::Uninitialized);
    for (qsizetype i = 0; i < characters; ++i)
        s[i] = QLatin1Char(alphabet[(i * 7 + i / 13 + seed) % size]);
    return s;
}

// The window thread stamps the watch on each of its turns; a stamp older than the give-up time
// ends the run with exit code 3, saying where it was held. The watch runs on a thread of its own,
// since the window thread is then held.
class HangWatch {
public:
    HangWatch(int giveUpSeconds, std::function<QString()> heldAt)
        : giveUpMs_(giveUpSeconds * 1000LL), heldAt_(std::move(heldAt)) {
        since_.start();
        watch_ = std::thread([this, giveUpSeconds] {
            while (!done_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                if (since_.elapsed() - stamp_ > giveUpMs_) {
                    std::printf("no answer for %d s%s: the window thread never came back\n", giveUpSeconds,
                                qPrintable(heldAt_ ? heldAt_() : QString()));
                    std::fflush(stdout);
                    _exit(3);
                }
            }
        });
    }
    ~HangWatch() {
        done_ = true;
        watch_.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

    void stamp() { stamp_ = since_.elapsed(); }

private:
    const qint64 giveUpMs_;
    std::function<QString()> heldAt_;
    QElapsedTimer since_;
    std::atomic<qint64> stamp_{0};
    std::atomic<bool> done_{false};
    std::thread watch_;
};
