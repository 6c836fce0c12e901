#include "chat/chat_box.h"

#include "chat/chat_icons.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>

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
    setWidget(view_);
}

void RichTextBox::append(const QString& text, bool bold, uint32_t color) {
    if (text.isEmpty()) return;
    runs_.push_back({text, bold, color, -1});
    QTextCursor c(view_->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setForeground(vbcolor::toQColor(color));
    QString shown = text;
    shown.replace("\r\n", "\n").replace('\r', '\n');
    c.insertText(shown, f);
}

void RichTextBox::appendPicture(int index) {
    runs_.push_back({QString(), false, vbcolor::Black, index});
    QTextDocument* doc = view_->document();
    QUrl url(resourceName(index));
    if (doc->resource(QTextDocument::ImageResource, url).isNull())
        doc->addResource(QTextDocument::ImageResource, url, ChatIcons::picture(index));
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    QTextImageFormat f;
    f.setName(url.toString());
    c.insertImage(f);
}

void RichTextBox::clear() {
    runs_.clear();
    view_->clear();
    selStart_ = 0;
}

QString RichTextBox::text() const {
    QString out;
    for (const auto& r : runs_)
        out += r.picture >= 0 ? QString(QChar(0xFFFC)) : r.text;
    return out;
}

std::vector<int> RichTextBox::pictures() const {
    std::vector<int> out;
    for (const auto& r : runs_)
        if (r.picture >= 0) out.push_back(r.picture);
    return out;
}

void RichTextBox::scrollToEnd() {
    selStart_ = int(text().size());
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
