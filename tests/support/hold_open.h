#pragma once
// A program started with this environment can have its window thread held in the opening of a
// file (hold_open.cpp): the test makes a FIFO named as the file plus kHoldSuffix, knows the thread
// waits once it can open that FIFO for writing, and lets it go by closing it. The suite itself
// never waits on a file of the sysop's; this stands for a disk that stops answering. With
// failReads, the reads of one file fail with EIO part of the way through: a disk that fails.
#include <QProcessEnvironment>
#include <QString>

inline const QString kHoldSuffix = QStringLiteral(".held");

inline void holdOpens(QProcessEnvironment& env) {
    env.insert("LD_PRELOAD", TARVELO_HOLD_OPEN);
    env.insert("TARVELO_TEST_HOLD_SUFFIX", kHoldSuffix);
    // Under AddressSanitizer the program's runtime comes after the preloaded library; it is
    // told that this is meant.
    const QString asan = env.value("ASAN_OPTIONS");
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0");
}

// Reads of the file at path fail with EIO once after bytes of it have been read (0: the first read).
inline void failReads(QProcessEnvironment& env, const QString& path, qint64 after = 0) {
    holdOpens(env);
    env.insert("TARVELO_TEST_FAIL_READS", path);
    env.insert("TARVELO_TEST_FAIL_READS_AFTER", QString::number(after));
}
