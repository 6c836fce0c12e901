#include "support/desktop_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {
// Xvfb's display descriptor, as its -displayfd option names it.
constexpr int kDisplayFd = 3;
constexpr int kStartBoundMs = 20000;
} // namespace

VirtualScreen::VirtualScreen(const QString& size) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) return;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    const int writeEnd = pipeFds[1];
    // The child gets the write end as descriptor 3; both ends as the pipe made them close at
    // exec, so the read end stays ours alone and Xvfb's end is the pipe's last writer.
    server_.setChildProcessModifier([writeEnd] {
        if (writeEnd == kDisplayFd)
            ::fcntl(kDisplayFd, F_SETFD, 0);
        else
            ::dup2(writeEnd, kDisplayFd);
    });
    server_.start(
        xvfb, {"-displayfd", QString::number(kDisplayFd), "-nolisten", "tcp", "-screen", "0", size + "x24"});
    ::close(writeEnd);
    // The number comes as one line; Xvfb ending first closes the pipe.
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    pollfd readable{pipeFds[0], POLLIN, 0};
    while (clock.elapsed() < kStartBoundMs && !number.endsWith('\n')) {
        if (::poll(&readable, 1, 100) <= 0) continue;
        char c;
        if (::read(pipeFds[0], &c, 1) != 1) break;
        number += c;
    }
    ::close(pipeFds[0]);
    number = number.trimmed();
    if (!number.isEmpty()) display_ = ":" + QString::fromLatin1(number);
}

VirtualScreen::~VirtualScreen() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(5000)) {
        server_.kill();
        server_.waitForFinished(5000);
    }
}

void VirtualScreen::end(int signal) {
    if (server_.state() == QProcess::NotRunning) return;
    ::kill(pid_t(server_.processId()), signal);
    server_.waitForFinished(10000);
}

QString VirtualScreen::errors() {
    return QString::fromLocal8Bit(server_.readAllStandardError());
}

void sanitizersForXKeyboard(QProcessEnvironment& env, bool leakCheck) {
    if (!env.contains("ASAN_OPTIONS")) return;
    // A later option overrides an earlier one of the same name. The fast unwinder too: on X the
    // links window's browser has Mesa's software renderer compile its shaders, and LLVM registers
    // each compiled frame with the C++ unwinder from inside malloc while it holds the unwinder's
    // lock; the slow unwind that the sanitizer would make for that malloc waits for the same lock,
    // for ever.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":strict_string_checks=0:fast_unwind_on_malloc=1" +
                                   (leakCheck ? "" : ":detect_leaks=0"));
}

bool waitForLockOrEnd(const QProcess& program, const QString& settingsDir) {
    const QString lock = QDir(settingsDir).filePath("tarvelo.lock");
    for (int i = 0; i < 300 && !QFile::exists(lock) && program.state() == QProcess::Running; ++i)
        QThread::msleep(50);
    return QFile::exists(lock);
}
