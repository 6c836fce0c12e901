#pragma once
// The texts the benchmarks send: long runs of letters and digits with no blank or line break,
// the same for every run of a benchmark, varied by a seed.
#include <QString>

inline constexpr char kCallsignCharacters[] = "K1ABCDEFGHIJLMNOPQRSTUVWXYZ0123456789";

inline QString unbrokenText(qsizetype characters, int seed = 0, const char* alphabet = kCallsignCharacters) {
    const qsizetype size = qstrlen(alphabet);
    QString s(characters, Qt::Uninitialized);
    for (qsizetype i = 0; i < characters; ++i)
        s[i] = QLatin1Char(alphabet[(i * 7 + i / 13 + seed) % size]);
    return s;
}
