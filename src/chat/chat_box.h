#pragma once
// The chat box: a read-only rich text view that keeps its own record of what it shows (runs of
// bold or plain coloured text, and pictures), so the program and its tests read back exactly
// what was written. And the small picture buttons that type a chat icon's code.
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
    void clear();

    // The text, with one U+FFFC character standing for each picture.
    QString text() const;
    const std::vector<Run>& runs() const { return runs_; }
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
    QTextEdit* view_;
    std::vector<Run> runs_;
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
