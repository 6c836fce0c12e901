#pragma once
// What a box that only ever grows keeps: its last lines, within a bound on their characters,
// each line within a bound of its own. A log, a chat box or a message box of a suite left
// running for months would otherwise fill the memory; the oldest lines drop off the top as new
// ones come, as in the simulated node's own log. And a station can send lines of any length:
// laying out what a box holds costs time with every character, so the characters a box holds
// are bounded too, and a line longer than any sysop reads is shown cut.
//
// The rule, for every such box (the chat box, the private log, the messages for the sysop, the
// node panel's log): a "line" ends at each line break, whatever it is (CR LF, a lone CR or LF,
// a paragraph or frame mark), a break at the very end included, and the box's last (maybe
// empty) line is one more; the text a box keeps and the paragraphs its view shows are the same
// lines. What is appended is first bounded line by line (boundedLines); then, before any of it
// reaches the view, what the box holds is cut so that with the new text it holds no more than
// a tenth over what it keeps: its oldest lines go until it keeps at most kKeptLines lines and
// kKeptChars characters (keptLinesCut), and new text that alone holds more keeps only its own
// last lines. No undo record is kept of it: a record of every line cut would be a second copy
// of all that ever went. Only what a box holds is bounded: what a handler reads, routes and
// sends back is the whole line.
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
        if (!leftOut_ && line_ + text.size() <= kKeptLineChars) {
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
            } else if (takeChar(c)) {
                out += c;
            }
        }
        return out;
    }
    // Counts one character that is not a line break (a picture): whether the box shows it.
    bool takeOne() { return takeChar(QChar(u'x')); }
    // The marker for what was left out and not yet told, else nothing: written where the
    // appended text ends.
    QString marker() {
        if (!leftOut_) return QString();
        const QString m = leftOutMarker(leftOut_);
        leftOut_ = 0;
        return m;
    }

private:
    // Once one character of a line is left out, the rest of the line is too; a character of two
    // code units is shown whole or left out whole, never split before the marker.
    bool takeChar(QChar c) {
        if (leftOut_ || line_ >= kKeptLineChars || (c.isHighSurrogate() && line_ + 1 >= kKeptLineChars)) {
            ++leftOut_;
            return false;
        }
        ++line_;
        return true;
    }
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

// The cut a box holding `lines` lines and `chars` characters is due before `moreBreaks` line
// breaks and `moreChars` characters are appended to it: none until the box would hold a tenth
// more than it keeps; then its oldest lines, down to what with the new text makes kKeptLines
// lines and kKeptChars characters, or as far as its last line, which the new text goes on (new
// text that alone holds more than the box keeps is cut by itself). `nextLength()` gives the
// length of each line from the oldest on, its break included.
template <class NextLength>
KeptCut keptLinesCut(qsizetype lines, qsizetype chars, NextLength nextLength, qsizetype moreBreaks = 0,
                     qsizetype moreChars = 0) {
    KeptCut cut;
    const qsizetype allLines = lines + moreBreaks, allChars = chars + moreChars;
    if (allLines <= kKeptLines + kKeptLinesSlack && allChars <= kKeptChars + kKeptCharsSlack) return cut;
    while (cut.lines < lines - 1 &&
           (allLines - cut.lines > kKeptLines || allChars - cut.chars > kKeptChars)) {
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

// Where the line of `text` after its first `lines` lines starts.
inline qsizetype keptLinesStart(QStringView text, qsizetype lines) {
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines && at < text.size(); ++i)
        at += keptLineLength(text, at);
    return at;
}

// `text` as a box's view holds it: each line break, whatever it was, one LF, so that the view
// has a paragraph for every line of the text and no other.
inline QString keptLinesShown(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isKeptLineBreak(text[i])) {
            out += text[i];
            continue;
        }
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        out += u'\n';
    }
    return out;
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

// Cuts the document a box shows as keptLinesCut says, when it is due before `moreBreaks` line
// breaks and `moreChars` characters are appended (a line being one of its paragraphs), and
// tells what went. The cut keeps no undo record, whatever the document's own setting.
inline KeptCut keepLastLines(QTextDocument& doc, qsizetype moreBreaks = 0, qsizetype moreChars = 0) {
    QTextBlock next = doc.begin();
    const KeptCut cut = keptLinesCut(
        doc.blockCount(), doc.characterCount(),
        [&] {
            const int length = next.length();
            next = next.next();
            return length;
        },
        moreBreaks, moreChars);
    if (!cut.lines) return cut;
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    QTextCursor c(&doc);
    c.setPosition(int(cut.chars), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    doc.setUndoRedoEnabled(undo);
    return cut;
}
