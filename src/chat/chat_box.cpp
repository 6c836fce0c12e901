#include "chat/chat_box.h"

#include "chat/chat_icons.h"
#include "runtime/kept_lines.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {
QString resourceName(int picture) {
    return QStringLiteral("chaticon:%1").arg(picture);
}
} // namespace

RichTextBox::RichTextBox(ToolWindow& owner, QString name, int index)
    : Control(owner, std::move(name), index) {
    back_ = vbcolor::WindowBackground;
    fore_ = vbcolor::WindowText;
    view_ = new QTextEdit;
    view_->setReadOnly(true); // only the program writes the chat box
    view_->setAcceptRichText(false);
    // Nothing is ever undone, and an undo record would be one more copy of every line.
    view_->document()->setUndoRedoEnabled(false);
    setWidget(view_);
}

void RichTextBox::append(const QString& text, bool bold, uint32_t color) {
    append(std::vector<Run>{{text, bold, color, -1}});
}

void RichTextBox::appendPicture(int index) {
    append(std::vector<Run>{{QString(), false, vbcolor::Black, index}});
}

void RichTextBox::append(const std::vector<Run>& written) {
    QTextDocument* doc = view_->document();
    // Each line within its bound, a picture counting as one character (runtime/kept_lines.h).
    LineBound bound(doc->lastBlock().length() - 1);
    std::vector<Run> runs;
    runs.reserve(written.size() + 1);
    for (const Run& r : written) {
        if (r.picture >= 0) {
            if (bound.takeOne()) runs.push_back(r);
        } else if (QString shown = bound.take(r.text); !shown.isEmpty()) {
            runs.push_back({std::move(shown), r.bold, r.color, -1});
        }
    }
    if (QString marker = bound.marker(); !marker.isEmpty())
        runs.push_back({std::move(marker), false, vbcolor::Black, -1});

    // The runs as the document holds them: every line break becomes the document's paragraph
    // mark; what it was written as is kept only where it was not CR LF, so that text() gives
    // back exactly what was written. A CR the box ends with and an LF the new text starts with
    // are one CR LF, which the document shows already.
    bool joinsBreak = !oddBreaks_.empty() && oddBreaks_.back().ordinal == breaks_ - 1 &&
                      oddBreaks_.back().written == u'\r' && doc->lastBlock().length() == 1;
    bool joined = false;
    std::vector<OddBreak> odd; // ordinals among the new breaks
    qsizetype moreBreaks = 0, moreChars = 0;
    for (Run& r : runs) {
        if (r.picture >= 0) {
            joinsBreak = false;
            ++moreChars;
            continue;
        }
        QString shown;
        shown.reserve(r.text.size());
        const qsizetype n = r.text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar ch = r.text[i];
            if (std::exchange(joinsBreak, false) && ch == u'\n') {
                joined = true;
                continue;
            }
            if (ch == u'\r' && i + 1 < n && r.text[i + 1] == u'\n') {
                shown += QChar::ParagraphSeparator;
                ++moreBreaks;
                ++i;
            } else if (isKeptLineBreak(ch)) {
                shown += QChar::ParagraphSeparator;
                odd.push_back({int(moreBreaks++), ch});
            } else {
                shown += ch;
            }
        }
        moreChars += shown.size();
        r.text = std::move(shown);
    }

    // New text that alone holds more than the box keeps: only its own last lines are kept, and
    // nothing of what the box held. The rest is cut before it reaches the view.
    std::size_t run = 0;
    qsizetype at = 0;
    const KeptCut own = keptLinesCut(moreBreaks + 1, moreChars, [&] {
        qsizetype length = 0;
        for (; run < runs.size(); ++run, at = 0) {
            const Run& r = runs[run];
            if (r.picture >= 0) {
                ++length;
                continue;
            }
            const qsizetype end = r.text.indexOf(QChar::ParagraphSeparator, at);
            if (end >= 0) {
                length += end + 1 - at;
                at = end + 1;
                return length;
            }
            length += r.text.size() - at;
        }
        return length;
    });
    if (own.lines) {
        clear();
        runs.erase(runs.begin(), runs.begin() + qsizetype(run));
        if (!runs.empty()) runs.front().text.remove(0, at);
        std::erase_if(odd, [&](const OddBreak& b) { return b.ordinal < own.lines; });
        for (OddBreak& b : odd)
            b.ordinal -= int(own.lines);
        moreBreaks -= own.lines;
    } else {
        if (joined) {
            // The box's last break reads as CR LF from now on; the LF goes with the new run.
            oddBreaks_.pop_back();
            ++length_;
        }
        keepLastLines(::keepLastLines(*doc, moreBreaks, moreChars));
    }

    // The wrap is chosen before the new text is laid out, so it is laid out once.
    for (const Run& r : runs)
        if (r.picture >= 0)
            runs_.add(QStringView(u"\uFFFC"));
        else
            runs_.add(r.text);
    runs_.apply(view_);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    // One edit block: the document is laid out once, when it ends.
    c.beginEditBlock();
    int ordinal = 0; // among the new breaks
    std::size_t nextOdd = 0;
    for (const Run& r : runs) {
        if (r.picture >= 0) {
            QUrl url(resourceName(r.picture));
            if (doc->resource(QTextDocument::ImageResource, url).isNull())
                doc->addResource(QTextDocument::ImageResource, url, ChatIcons::picture(r.picture));
            QTextImageFormat f;
            f.setName(url.toString());
            c.insertImage(f);
            spans_.push_back({++length_, vbcolor::Black, r.picture, false});
            continue;
        }
        if (r.text.isEmpty()) {
            // A run of only the LF that made the box's last CR a CR LF ends after it.
            if (length_ > (spans_.empty() ? 0 : spans_.back().end))
                spans_.push_back({length_, r.color, -1, r.bold});
            continue;
        }
        QTextCharFormat f;
        f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
        f.setForeground(vbcolor::toQColor(r.color));
        c.insertText(r.text, f);
        // In text() each paragraph mark is CR LF, or the one character it was written as.
        int length = int(r.text.size());
        const int marks = int(r.text.count(QChar::ParagraphSeparator));
        for (const int last = ordinal + marks; ordinal < last; ++ordinal) {
            if (nextOdd < odd.size() && odd[nextOdd].ordinal == ordinal)
                ++nextOdd;
            else
                ++length;
        }
        length_ += length;
        spans_.push_back({length_, r.color, -1, r.bold});
    }
    c.endEditBlock();
    for (const OddBreak& b : odd)
        oddBreaks_.push_back({b.ordinal + breaks_, b.written});
    breaks_ += int(moreBreaks);
    keepLastLines(::keepLastLines(*doc));
}

void RichTextBox::keepLastLines(const KeptCut& kept) {
    if (!kept.lines) return;
    const int excess = int(kept.lines);
    // The first block kept started right after the excess-th paragraph mark.
    const int cut = int(kept.chars);
    // The record follows: in text() a paragraph mark was CR LF, or what was written in its
    // place where that was one other character.
    int odd = 0;
    while (odd < int(oddBreaks_.size()) && oddBreaks_[std::size_t(odd)].ordinal < excess)
        ++odd;
    oddBreaks_.erase(oddBreaks_.begin(), oddBreaks_.begin() + odd);
    for (OddBreak& b : oddBreaks_)
        b.ordinal -= excess;
    const int removed = cut + excess - odd;
    length_ -= removed;
    breaks_ -= excess;
    selStart_ = std::max(0, selStart_ - removed);
    std::erase_if(spans_, [removed](const Span& s) { return s.end <= removed; });
    for (Span& s : spans_)
        s.end -= removed;
}

void RichTextBox::clear() {
    spans_.clear();
    oddBreaks_.clear();
    length_ = 0;
    breaks_ = 0;
    selStart_ = 0;
    view_->clear();
    view_->document()->setUndoRedoEnabled(false);
    // Only once the long text is gone: wrapping it at words again would cost what it saves.
    runs_.reset(QStringView());
    runs_.apply(view_);
}

QString RichTextBox::text() const {
    const QString raw = view_->document()->toRawText();
    QString out;
    out.reserve(length_);
    int ordinal = 0;
    size_t odd = 0;
    for (QChar ch : raw) {
        if (ch != QChar::ParagraphSeparator) {
            out += ch;
            continue;
        }
        if (odd < oddBreaks_.size() && oddBreaks_[odd].ordinal == ordinal)
            out += oddBreaks_[odd++].written;
        else
            out += QStringLiteral("\r\n");
        ++ordinal;
    }
    return out;
}

std::vector<RichTextBox::Run> RichTextBox::runs() const {
    const QString all = text();
    std::vector<Run> out;
    out.reserve(spans_.size());
    int start = 0;
    for (const Span& s : spans_) {
        if (s.picture >= 0)
            out.push_back({QString(), false, vbcolor::Black, s.picture});
        else
            out.push_back({all.mid(start, s.end - start), s.bold, s.color, -1});
        start = s.end;
    }
    return out;
}

std::vector<int> RichTextBox::pictures() const {
    std::vector<int> out;
    for (const Span& s : spans_)
        if (s.picture >= 0) out.push_back(s.picture);
    return out;
}

void RichTextBox::scrollToEnd() {
    selStart_ = length_;
    QTextCursor c = view_->textCursor();
    c.movePosition(QTextCursor::End);
    view_->setTextCursor(c);
    view_->ensureCursorVisible();
}

void RichTextBox::setGeometryTwips(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    place(left, top, width, height);
}

void RichTextBox::setHeight(int heightTwips) {
    setGeometryTwips(left_, top_, width_, heightTwips);
}

IconButton::IconButton(ToolWindow& owner, QString name, int index) : Control(owner, std::move(name), index) {
    button_ = new QToolButton;
    button_->setAutoRaise(true);
    QObject::connect(button_, &QToolButton::clicked, button_, [this] { click(); });
    setWidget(button_);
}

void IconButton::setPicture(int index) {
    picture_ = index;
    button_->setIcon(QIcon(QPixmap::fromImage(ChatIcons::picture(index))));
}

void IconButton::click() {
    raise("Click", onClick);
}
