#pragma once
// What a box that only ever grows keeps: its last lines. A log, a chat box or a message box of
// a suite left running for months would otherwise fill the memory; the oldest lines drop off
// the top as new ones come, as in the simulated node's own log.
#include <QString>

inline constexpr int kKeptLines = 5000;
// A box is cut back to kKeptLines once it holds this many lines more. Cutting the top of a box
// lays out all that follows, so a cut at every new line would cost a whole layout a line.
inline constexpr int kKeptLinesSlack = kKeptLines / 10;

// Cuts `text` to its last `lines` lines (a line ends at "\n"); true when something was cut.
inline bool keepLastLines(QString& text, int lines = kKeptLines) {
    qsizetype breaks = text.count(u'\n');
    if (breaks < lines) return false;
    qsizetype cut = 0;
    for (qsizetype drop = breaks - lines + 1; drop > 0; --drop)
        cut = text.indexOf(u'\n', cut) + 1;
    text.remove(0, cut);
    return true;
}
