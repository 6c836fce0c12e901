#pragma once
// What the fuzz targets share: Qt started once, headless, and a suite on the simulated node and
// virtual time with every window loaded, as the program starts it. The suite lives for the
// whole run (building one takes longer than most inputs); an input that ends the program gets
// a fresh one.
#include "support/fixture.h"

#include <cstddef>
#include <cstdint>

void fuzzStartQt();

class FuzzSuite {
public:
    explicit FuzzSuite(QString callsign = QStringLiteral("W1AW-L"));
    TestSuite& ts() { return *ts_; }
    Suite& suite() { return *ts_->suite; }
    // Runs fn and advances virtual time by ms; builds a fresh suite when the program ended.
    void run(const std::function<void()>& fn, qint64 ms);

private:
    void start();
    QString callsign_;
    std::unique_ptr<TestSuite> ts_;
};

// Makes a fault the target checks for fail the run, as a sanitizer report does.
[[noreturn]] void fuzzFail(const char* what);
