#pragma once
// The chat box: a read-only rich text view that keeps its own record of what it shows (runs of
// bold or plain coloured text, and pictures), so the program and its tests read back exactly
// what was written. And the small picture buttons that type a chat icon's code.
#include "runtime/kept_lines.h"
#include "runtime/tool_window.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <utility>
#include <vector>

class QTextEdit;
class QToolButton;

class RichTextBox : public Control {
public:
    // One run of the box's content: text in one style, or one picture (picture >= 0).
    struct Run {
        QString text;
        bool bold = false;
        uint32_t color = vbcolor::Black;
        int picture = -1;
    };

    RichTextBox(ToolWindow& owner, QString name, int index = -1);

    // Writes at the end of the box. Line ends are written as CR LF.
    void append(const QString& text, bool bold, uint32_t color);
    void appendPicture(int index);
    // Writes the runs at the end of the box as one edit, so that a line of many pieces is laid
    // out once rather than once a piece. The box keeps its last lines, each line within its
    // bound (runtime/kept_lines.h): text() gives back what the box holds.
    void append(const std::vector<Run>& runs);
    void clear();

    // The text, with one U+FFFC character standing for each picture.
    QString text() const;
    // The runs as they were written (empty texts left out).
    std::vector<Run> runs() const;
    // The pictures shown, in order.
    std::vector<int> pictures() const;

    // Puts the caret at the end of the text, which scrolls the box to the last line.
    void scrollToEnd();
    int selStart() const { return selStart_; }

    // The height in twips last given.
    void setHeight(int heightTwips);
    int height() const { return height_; }
    void setGeometryTwips(int left, int top, int width, int height);

    QString scriptValue() const override { return text(); }

private:
    // Follows in the record of runs the cut of the document's oldest lines that
    // runtime/kept_lines.h made.
    void keepLastLines(const KeptCut& kept);
    // The document shown is the one copy of the text; a span only records where a run ends
    // and how it looks.
    struct Span {
        int end; // in characters of text()
        uint32_t color;
        int picture;
        bool bold;
    };
    // A line break the document holds as its own paragraph mark, where the text had something
    // other than CR LF (a lone CR or LF, or a paragraph or frame mark sent by a station).
    struct OddBreak {
        int ordinal; // among every line break of the document
        QChar written;
    };

    QTextEdit* view_;
    LongRunWatch runs_;
    std::vector<Span> spans_;
    std::vector<OddBreak> oddBreaks_;
    int length_ = 0; // of text()
    int breaks_ = 0;
    int selStart_ = 0;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// A button that shows one chat icon.
class IconButton : public Control {
public:
    IconButton(ToolWindow& owner, QString name, int index = -1);
    void setPicture(int index);
    int picture() const { return picture_; }
    void click();
    void scriptClick() override { click(); }
    std::function<void()> onClick;

private:
    QToolButton* button_;
    int picture_ = -1;
};
