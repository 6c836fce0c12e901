#pragma once
// The test sides of the platform services (runtime/services.h): a shell that records the
// addresses it was given, a program end that records the end instead of ending the process, and
// a single-instance lock whose answer the test sets.
#include "runtime/services.h"

#include <QString>
#include <QStringList>
#include <functional>

class RecordingShell : public Shell {
public:
    bool open(const QString& address) override {
        opened.push_back(address);
        if (onOpen) onOpen(address);
        return opens;
    }
    QStringList opened;
    std::function<void(const QString&)> onOpen;
    bool opens = true; // false: a desktop with nothing to open an address
};

class RecordingEnd : public ProgramEnd {
public:
    void end(ExitStatus s) override {
        ++count;
        status = s;
    }
    int count = 0;
    ExitStatus status = ExitStatus::Clean;
};

class FixedInstanceLock : public InstanceLock {
public:
    explicit FixedInstanceLock(bool other = false) : other(other) {}
    Claim claim() override { return !why.isEmpty() ? failsAs : other ? Claim::OtherInstance : Claim::Ours; }
    QString failure() const override { return why; }
    bool other;
    QString why;                   // not empty: the lock fails for this reason
    Claim failsAs = Claim::Failed; // ... as an unusable folder, or a lock file in the way
};
