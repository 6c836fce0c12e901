#pragma once
// What a box that only ever grows keeps: its last lines, within a bound on their characters,
// each line within a bound of its own. A log, a chat box or a message box of a suite left
// running for months would otherwise fill the memory; the oldest lines drop off the top as new
// ones come, as in the simulated node's own log. And a station can send lines of any length:
// laying out what a box holds costs time with every character, so the characters a box holds
// are bounded too, and a line longer than any sysop reads is shown cut.
//
// The rule, for every such box (the chat box, the private log, the messages for the sysop, the
// node panel's log): a "line" is a paragraph of the box as it lays it out, its last (maybe
// empty) one included. What is appended is first bounded line by line (boundedLines); once the
// box holds a tenth more lines or characters than it keeps, its oldest lines go until it keeps
// at most kKeptLines lines and kKeptChars characters (keptLinesCut). Only what a box holds is
// bounded: what a handler reads, routes and sends back is the whole line.
#include <QChar>
#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

inline constexpr int kKeptLines = 5000;
// A box is cut back once it holds this many lines (or kKeptCharsSlack characters) more.
// Cutting the top of a box lays out all that follows, so a cut at every new line would cost a
// whole layout a line.
inline constexpr int kKeptLinesSlack = kKeptLines / 10;
// The characters a box keeps: 2 MiB of text, which a box lays out in a fraction of a second.
inline constexpr qsizetype kKeptChars = 1 << 20;
inline constexpr qsizetype kKeptCharsSlack = kKeptChars / 10;
// A line longer than this is shown cut, with a marker telling how many characters were left out.
inline constexpr qsizetype kKeptLineChars = 1 << 14;

// The characters that end a line in a box (QTextCursor::insertText starts a new paragraph at
// each; CR LF is one break).
inline bool isKeptLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// Where a line's characters past kKeptLineChars were left out.
inline QString leftOutMarker(qsizetype characters) {
    return (characters == 1 ? QStringLiteral(" [%1 character left out]")
                            : QStringLiteral(" [%1 characters left out]"))
        .arg(characters);
}

// Bounds text appended to a box line by line, piece by piece (an append may be made of several
// runs, and pictures that each count as one character).
class LineBound {
public:
    // `lineSoFar`: the characters of the box's last line, which the appended text goes on.
    explicit LineBound(qsizetype lineSoFar = 0) : line_(lineSoFar) {}

    // What the box shows of `text`: each line's characters past the bound are left out, and the
    // marker for them comes before the line's break.
    QString take(QStringView text) {
        // Most text is short lines: shown as it is, in one copy.
        if (line_ + text.size() <= kKeptLineChars) {
            for (QChar c : text)
                line_ = isKeptLineBreak(c) ? 0 : line_ + 1;
            return text.toString();
        }
        QString out;
        out.reserve(std::min<qsizetype>(text.size(), kKeptLineChars + 64));
        for (QChar c : text) {
            if (isKeptLineBreak(c)) {
                out += marker();
                out += c;
                line_ = 0;
            } else if (takeOne()) {
                out += c;
            }
        }
        return out;
    }
    // Counts one character that is not a line break (a picture): whether the box shows it.
    bool takeOne() {
        if (line_ >= kKeptLineChars) {
            ++leftOut_;
            return false;
        }
        ++line_;
        return true;
    }
    // The marker for what was left out and not yet told, else nothing: written where the
    // appended text ends.
    QString marker() {
        if (!leftOut_) return QString();
        const QString m = leftOutMarker(leftOut_);
        leftOut_ = 0;
        return m;
    }

private:
    qsizetype line_;
    qsizetype leftOut_ = 0;
};

// `text` as a box that holds `lineSoFar` characters on its last line shows it appended.
inline QString boundedLines(QStringView text, qsizetype lineSoFar = 0) {
    LineBound bound(lineSoFar);
    QString out = bound.take(text);
    return out + bound.marker();
}

// The characters of the last line of `text` (after its last break), counted up to the bound: as
// much as LineBound needs of the line an append goes on.
inline qsizetype lastLineChars(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = text.size() - 1; i >= 0 && n <= kKeptLineChars && !isKeptLineBreak(text[i]); --i)
        ++n;
    return n;
}

// What a box drops from its top: its oldest `lines` lines, `chars` characters with their breaks.
struct KeptCut {
    qsizetype lines = 0;
    qsizetype chars = 0;
};

// The cut a box holding `lines` lines and `chars` characters is due: none until it holds a tenth
// more than it keeps; then its oldest lines, down to kKeptLines lines and kKeptChars characters
// (the last line always stays). `nextLength()` gives the length of each line from the oldest on,
// its break included.
template <class NextLength> KeptCut keptLinesCut(qsizetype lines, qsizetype chars, NextLength nextLength) {
    KeptCut cut;
    if (lines <= kKeptLines + kKeptLinesSlack && chars <= kKeptChars + kKeptCharsSlack) return cut;
    while (cut.lines < lines - 1 && (lines - cut.lines > kKeptLines || chars - cut.chars > kKeptChars)) {
        cut.chars += nextLength();
        ++cut.lines;
    }
    return cut;
}

// The line breaks in `text` (CR LF is one): its lines less one.
inline qsizetype keptLineBreaks(QStringView text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isKeptLineBreak(text[i])) continue;
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        ++n;
    }
    return n;
}

// The length of the line of `text` that starts at `from`, its break (CR LF: both) included.
inline qsizetype keptLineLength(QStringView text, qsizetype from) {
    qsizetype at = from;
    while (at < text.size() && !isKeptLineBreak(text[at]))
        ++at;
    if (at < text.size()) at += text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
    return at - from;
}

// Cuts `text` as keptLinesCut says, when it is due, and tells what went. `lines`: the lines
// `text` holds, when known (else counted here).
inline KeptCut keepLastLines(QString& text, qsizetype lines = -1) {
    if (lines < 0) lines = keptLineBreaks(text) + 1;
    qsizetype at = 0;
    const KeptCut cut = keptLinesCut(lines, text.size(), [&] {
        const qsizetype length = keptLineLength(text, at);
        at += length;
        return length;
    });
    text.remove(0, cut.chars);
    return cut;
}

// Cuts the document a box shows as keptLinesCut says, when it is due (a line being one of its
// paragraphs), and tells what went.
inline KeptCut keepLastLines(QTextDocument& doc) {
    QTextBlock next = doc.begin();
    const KeptCut cut = keptLinesCut(doc.blockCount(), doc.characterCount(), [&] {
        const int length = next.length();
        next = next.next();
        return length;
    });
    if (!cut.lines) return cut;
    QTextCursor c(&doc);
    c.setPosition(int(cut.chars), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    return cut;
}
