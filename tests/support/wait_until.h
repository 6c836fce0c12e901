#pragma once
// A wait on something that runs on threads of its own (a GStreamer pipeline): polls until `done`
// holds, for at most a generous deadline (a bound, not a measure); false if it never did.
#include <QElapsedTimer>
#include <QThread>

#include <functional>

inline bool waitUntil(const std::function<bool()>& done, int deadlineMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > deadlineMs) return false;
        QThread::msleep(5);
    }
    return true;
}
