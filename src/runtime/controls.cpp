#include "runtime/controls.h"

#include "runtime/kept_lines.h"

#include "runtime/failures.h"
#include "runtime/tool_window.h"
#include "runtime/vb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

// ---- Twips and the windows' font -----------------------------------------------------------

namespace {
struct WindowMetrics {
    QFont font;
    double scale = 1;
};

// The design's dialog font (8 points at 96 dots an inch) sets the mixed-case alphabet in about
// 286 pixels with lines 13 pixels apart. The desktop's font is measured the same way and the
// larger of the two ratios scales every geometry; a font no larger than the design's leaves
// the windows as drawn.
constexpr double kDesignAlphabetWidth = 286;
constexpr double kDesignLineHeight = 13;

const WindowMetrics& windowMetrics() {
    static const WindowMetrics metrics = [] {
        WindowMetrics m;
        m.font = QApplication::font();
        QFontMetricsF fm(m.font);
        double wide = fm.horizontalAdvance("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") /
                      kDesignAlphabetWidth;
        double tall = fm.height() / kDesignLineHeight;
        m.scale = std::max({1.0, wide, tall});
        return m;
    }();
    return metrics;
}
} // namespace

const QFont& windowFont() {
    return windowMetrics().font;
}

double twipsScale() {
    return windowMetrics().scale;
}

int twips(int t) {
    return int(std::lround(t * twipsScale() / 15.0));
}

QString plainText::toolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    return QStringLiteral("<p style='white-space:pre'>") + tip.toHtmlEscaped() + QStringLiteral("</p>");
}

QString plainText::windowTitle(const QString& title) {
    // Qt shows "[*][*]" as "[*]".
    return QString(title).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

namespace {
// A caption as shown: "&" marks the access key, "&&" shows one "&".
QString shownCaption(const QString& caption) {
    return QString(caption).replace("&&", "\x01").replace("&", "").replace("\x01", "&");
}
} // namespace

// ---- Control -------------------------------------------------------------------------------

Control::Control(ToolWindow& owner, QString name, int index)
    : owner_(owner), name_(std::move(name)), index_(index) {}

Control::~Control() {
    // The control's own handlers are connected with its widget as their context, and outlive
    // it until the widget goes: cut those only. Cutting every connection of the widget would
    // also cut Qt's own, such as the accessibility cache's watch for the widget's end, which
    // then kept a record of every widget of every window ever unloaded.
    if (widget_) QObject::disconnect(widget_, nullptr, widget_, nullptr);
}

QString Control::fullName() const {
    return index_ < 0 ? name_ : QString("%1(%2)").arg(name_).arg(index_);
}

void Control::setWidget(QWidget* w) {
    widget_ = w;
    if (widget_) widget_->setAutoFillBackground(false);
}

void Control::place(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // Edges are scaled, not sizes, so controls that touch in the design still touch.
    if (widget_)
        widget_->setGeometry(twips(left), twips(top), twips(left + width) - twips(left),
                             twips(top + height) - twips(top));
}

void Control::setLeft(double v) {
    place(int(vb::roundHalfEven(v)), top_, width_, height_);
}

void Control::setTop(double v) {
    place(left_, int(vb::roundHalfEven(v)), width_, height_);
}

void Control::setWidth(double v) {
    if (!widget_ || v < 0) throw ControlError((fullName() + " cannot take that width").toStdString());
    place(left_, top_, int(vb::roundHalfEven(v)), height_);
}

void Control::setHeight(double v) {
    if (!widget_ || v < 0) throw ControlError((fullName() + " cannot take that height").toStdString());
    place(left_, top_, width_, int(vb::roundHalfEven(v)));
}

void Control::setContainer(Control* container) {
    container_ = container;
}

void Control::setVisible(bool on) {
    visible_ = on;
    if (widget_) widget_->setVisible(on);
}

void Control::setEnabled(bool on) {
    enabled_ = on;
    if (widget_) widget_->setEnabled(on);
}

void Control::setBackColor(uint32_t color) {
    if (color == back_) return;
    back_ = color;
    applyColors();
}

void Control::setForeColor(uint32_t color) {
    if (color == fore_) return;
    fore_ = color;
    applyColors();
}

void Control::applyColors() {
    if (!widget_) return;
    QPalette pal = widget_->palette();
    pal.setColor(QPalette::Window, vbcolor::toQColor(back_));
    pal.setColor(QPalette::Base, vbcolor::toQColor(back_));
    pal.setColor(QPalette::Button, vbcolor::toQColor(back_));
    pal.setColor(QPalette::WindowText, vbcolor::toQColor(fore_));
    pal.setColor(QPalette::Text, vbcolor::toQColor(fore_));
    pal.setColor(QPalette::ButtonText, vbcolor::toQColor(fore_));
    widget_->setPalette(pal);
    widget_->setAutoFillBackground(true);
}

void Control::setToolTip(const QString& tip) {
    toolTip_ = tip;
    if (widget_) widget_->setToolTip(plainText::toolTip(tip));
}

QString Control::scriptValue() const {
    return QString();
}

void Control::scriptSet(const QString&) {
    throw ControlError((fullName() + " cannot be set").toStdString());
}

void Control::scriptClick() {
    throw ControlError((fullName() + " cannot be clicked").toStdString());
}

void Control::raise(const char* event, const std::function<void()>& handler) {
    if (!handler || owner_.building()) return;
    const auto where = [&] { return fullName() + "_" + event; };
    owner_.dispatch(HandlerName::lazy(where), handler);
}

// ---- Label ---------------------------------------------------------------------------------

namespace {
class ClickableLabel : public QLabel {
public:
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        if (clicked) clicked();
    }
};
} // namespace

Label::Label(ToolWindow& owner, QString name, int index) : Control(owner, std::move(name), index) {
    auto* l = new ClickableLabel;
    label_ = l;
    l->clicked = [this] { raise("Click", onClick); };
    // A caption may be a station's callsign or text: never read as markup.
    l->setTextFormat(Qt::PlainText);
    // Captions wrap at blanks within the label and start at its top, as the windows expect.
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fore_ = vbcolor::ButtonText;
    setWidget(label_);
}

void Label::setCaption(const QString& text) {
    if (text == caption_ && !text.isEmpty()) return; // timers repaint labels many times a second
    caption_ = text;
    label_->setText(QString(text).replace("\r\n", "\n"));
}

void Label::setAlignment(Qt::Alignment a) {
    label_->setAlignment((a & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}

// ---- Long unbroken runs --------------------------------------------------------------------

namespace {
// Where Qt may break a line without breaking a word. Other blanks (a no-break space) join words.
bool breaksRun(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029;
}
} // namespace

void LongRunWatch::reset(QStringView text) {
    tail_ = 0;
    longest_ = 0;
    add(text);
}

void LongRunWatch::add(QStringView more) {
    for (QChar c : more) {
        if (breaksRun(c)) {
            tail_ = 0;
        } else if (++tail_ > longest_) {
            longest_ = tail_;
        }
    }
}

namespace {
template <class View> void applyWrap(View* view, bool anywhere) {
    const auto policy = anywhere ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    const auto wrap = anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    // Either change lays the whole text out anew.
    if (view->verticalScrollBarPolicy() != policy) view->setVerticalScrollBarPolicy(policy);
    if (view->wordWrapMode() != wrap) view->setWordWrapMode(wrap);
}
} // namespace

void LongRunWatch::apply(QPlainTextEdit* view) const {
    applyWrap(view, wrapAnywhere());
}

void LongRunWatch::apply(QTextEdit* view) const {
    applyWrap(view, wrapAnywhere());
}

// ---- TextBox -------------------------------------------------------------------------------

TextBox::TextBox(ToolWindow& owner, QString name, int index, Style style)
    : Control(owner, std::move(name), index) {
    back_ = vbcolor::WindowBackground;
    fore_ = vbcolor::WindowText;
    if (style == MultiLine) {
        multi_ = new QPlainTextEdit;
        QObject::connect(multi_, &QPlainTextEdit::textChanged, multi_, [this] {
            if (updating_) return;
            userEdit(multi_->toPlainText().replace("\n", "\r\n"));
        });
        setWidget(multi_);
    } else {
        line_ = new QLineEdit;
        QObject::connect(line_, &QLineEdit::textEdited, line_, [this](const QString& t) { userEdit(t); });
        QObject::connect(line_, &QLineEdit::returnPressed, line_, [this] {
            if (onKeyPress) raise("KeyPress", [this] { onKeyPress(13); });
        });
        setWidget(line_);
    }
}

void TextBox::show() {
    updating_ = true;
    if (line_) {
        if (line_->text() != text_) line_->setText(text_);
    } else {
        showLines(keptLinesShown(text_));
    }
    updating_ = false;
}

void TextBox::showLines(const QString& shown) {
    if (multi_->toPlainText() == shown) return;
    // A long run is laid out once, already wrapping anywhere; a box that holds no long run any
    // more wraps at words again once the old text is gone (wrapping that at words would cost
    // what the watch saves).
    runs_.reset(shown);
    if (runs_.wrapAnywhere()) runs_.apply(multi_);
    multi_->setPlainText(shown);
    runs_.apply(multi_);
}

void TextBox::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    breaks_ = -1;
    show();
    // A text set by code shows its beginning; a handler may then place the caret elsewhere.
    setSelStart(0);
    raise("Change", onChange);
}

void TextBox::append(const QString& text) {
    if (text.isEmpty()) return;
    // A box that only grows holds each line within its bound (runtime/kept_lines.h).
    QString more = boundedLines(text, lastLineChars(text_));
    if (breaks_ < 0) breaks_ = keptLineBreaks(text_);
    if (line_) {
        text_ += more;
        breaks_ = -1;
        keepLastLines(text_);
        show();
        raise("Change", onChange);
        return;
    }
    // A CR the box ends with and an LF the new text starts with are one line break, which the
    // view shows already.
    const qsizetype joined = text_.endsWith('\r') && more.startsWith('\n') ? 1 : 0;
    QString shown = keptLinesShown(QStringView(more).mid(joined));
    const qsizetype moreBreaks = keptLineBreaks(more) - joined;
    updating_ = true;
    if (const KeptCut own = keepLastLines(shown, moreBreaks + 1); own.lines) {
        // The new text alone holds more than the box keeps: its last lines are all the box
        // keeps, and the view is given only those.
        text_ = more.mid(joined + keptLinesStart(QStringView(more).mid(joined), own.lines));
        breaks_ = moreBreaks - own.lines;
        showLines(shown);
    } else {
        // The oldest lines go before the new ones reach the view, as the lines of the view: the
        // text drops what the view drops.
        QTextDocument* doc = multi_->document();
        const KeptCut cut = keepLastLines(*doc, moreBreaks, shown.size());
        text_.remove(0, keptLinesStart(text_, cut.lines));
        text_ += more;
        breaks_ += moreBreaks - cut.lines;
        // As when the whole text is set: no undo record, which would be one more copy of it.
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        QTextCursor c(doc);
        c.movePosition(QTextCursor::End);
        runs_.add(shown);
        runs_.apply(multi_);
        c.insertText(shown);
        doc->setUndoRedoEnabled(undo);
        // New text within a tenth over the bound by itself leaves the box that much over.
        const KeptCut over = keepLastLines(*doc);
        text_.remove(0, keptLinesStart(text_, over.lines));
        breaks_ -= over.lines;
    }
    updating_ = false;
    raise("Change", onChange);
}

QString TextBox::filterInserted(const QString& inserted) const {
    QString out;
    for (QChar c : inserted) {
        if (digitsOnly_ && !(c.isDigit() && c.unicode() < 128)) continue;
        out += upperCase_ ? c.toUpper() : c;
    }
    return out;
}

void TextBox::userEdit(const QString& edited) {
    if (locked_) {
        show();
        return;
    }
    // What the user inserted lies between the unchanged start and end.
    int prefix = 0;
    int maxPrefix = std::min(edited.size(), text_.size());
    while (prefix < maxPrefix && edited[prefix] == text_[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < edited.size() - prefix && suffix < text_.size() - prefix &&
           edited[edited.size() - 1 - suffix] == text_[text_.size() - 1 - suffix])
        ++suffix;
    QString inserted = edited.mid(prefix, edited.size() - prefix - suffix);
    QString result = edited.left(prefix) + filterInserted(inserted) + edited.right(suffix);
    int cursor = line_ ? line_->cursorPosition() : 0;
    bool filtered = result != edited;
    if (result == text_) {
        if (filtered) show();
        return;
    }
    text_ = result;
    breaks_ = -1;
    if (multi_) {
        runs_.reset(text_);
        runs_.apply(multi_);
    }
    if (filtered) {
        show();
        if (line_) line_->setCursorPosition(std::min<int>(cursor, int(text_.size())));
    }
    raise("Change", onChange);
}

void TextBox::setFocus() {
    if (widget_) widget_->setFocus();
}

void TextBox::setLocked(bool on) {
    locked_ = on;
    if (line_) line_->setReadOnly(on);
    if (multi_) multi_->setReadOnly(on);
}

void TextBox::setPasswordChar(bool on) {
    if (line_) line_->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void TextBox::setMaxLength(int n) {
    if (line_) line_->setMaxLength(n > 0 ? n : 32767);
}

void TextBox::setSelStart(int pos) {
    selStart_ = std::clamp(pos, 0, int(text_.size()));
    if (line_) line_->setCursorPosition(selStart_);
    if (multi_) {
        QTextCursor c = multi_->textCursor();
        c.setPosition(std::min(selStart_, multi_->document()->characterCount() - 1));
        multi_->setTextCursor(c);
    }
}

// ---- CheckBox ------------------------------------------------------------------------------

CheckBox::CheckBox(ToolWindow& owner, QString name, int index) : Control(owner, std::move(name), index) {
    box_ = new QCheckBox;
    box_->setTristate(true);
    QObject::connect(box_, &QCheckBox::clicked, box_, [this] {
        show(); // the control, not the widget, decides the new value
        userClick();
    });
    setWidget(box_);
}

void CheckBox::setCaption(const QString& text) {
    caption_ = text;
    box_->setText(text);
}

void CheckBox::show() {
    box_->setCheckState(value_ == 0 ? Qt::Unchecked : value_ == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

void CheckBox::setValue(int v) {
    if (v < 0 || v > 2)
        throw ControlError((fullName() + ": invalid check box value " + QString::number(v)).toStdString());
    if (v == value_) return;
    value_ = v;
    show();
    raise("Click", onClick);
}

void CheckBox::userClick() {
    if (!enabled_) return;
    setValue(value_ == 0 ? 1 : 0);
}

void CheckBox::scriptSet(const QString& value) {
    setValue(int(vb::toLong(value)));
}

// ---- OptionButton --------------------------------------------------------------------------

OptionButton::OptionButton(ToolWindow& owner, QString name, int index)
    : Control(owner, std::move(name), index) {
    button_ = new QRadioButton;
    button_->setAutoExclusive(false);
    QObject::connect(button_, &QRadioButton::clicked, button_, [this] {
        show();
        if (enabled_) setValue(true);
    });
    setWidget(button_);
}

void OptionButton::setCaption(const QString& text) {
    caption_ = text;
    button_->setText(text);
}

void OptionButton::show() {
    button_->setChecked(value_);
}

void OptionButton::setValue(bool on) {
    if (on == value_) return;
    value_ = on;
    show();
    if (!on) return;
    for (auto& c : owner_.controls()) {
        auto* other = dynamic_cast<OptionButton*>(c.get());
        if (other && other != this && other->container_ == container_ && other->value_) {
            other->value_ = false;
            other->show();
        }
    }
    raise("Click", onClick);
}

void OptionButton::scriptSet(const QString& value) {
    setValue(vb::toBool(value));
}

// ---- CommandButton -------------------------------------------------------------------------

CommandButton::CommandButton(ToolWindow& owner, QString name, int index)
    : Control(owner, std::move(name), index) {
    button_ = new QPushButton;
    QObject::connect(button_, &QPushButton::clicked, button_, [this] { click(); });
    setWidget(button_);
}

void CommandButton::setCaption(const QString& text) {
    caption_ = text;
    button_->setText(text); // the button reads "&" and "&&" as the original did
}

void CommandButton::click() {
    raise("Click", onClick);
}

// ---- Frame ---------------------------------------------------------------------------------

namespace {
// The border runs through the middle of the caption's line and the caption sits on it, over a
// patch of the background, so the frame's inside starts just below the caption.
class FrameBox : public QGroupBox {
public:
    QRect captionRect() const {
        if (title().isEmpty()) return QRect();
        QFontMetrics fm(font());
        int width = fm.horizontalAdvance(shownCaption(title())) + 2 * kPad;
        return QRect(twips(90), 0, width, fm.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // An etched line of our own: the styles' group box frames leave room for a caption
        // above them.
        QPainter p(this);
        QRect border = rect().adjusted(0, QFontMetrics(font()).height() / 2, -1, -1);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(border.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(border.adjusted(1, 1, 0, 0));
        QRect caption = captionRect();
        if (caption.isEmpty()) return;
        p.fillRect(caption, palette().brush(backgroundRole()));
        style()->drawItemText(&p, caption.adjusted(kPad, 0, -kPad, 0),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(),
                              title(), foregroundRole());
    }

private:
    static constexpr int kPad = 2;
};
} // namespace

Frame::Frame(ToolWindow& owner, QString name, int index) : Control(owner, std::move(name), index) {
    box_ = new FrameBox;
    setWidget(box_);
}

QRect Frame::captionRect() const {
    return static_cast<FrameBox*>(box_)->captionRect();
}

void Frame::setCaption(const QString& text) {
    caption_ = text;
    box_->setTitle(text);
}

// ---- Slider --------------------------------------------------------------------------------

Slider::Slider(ToolWindow& owner, QString name, int index, Qt::Orientation orientation)
    : Control(owner, std::move(name), index) {
    slider_ = new QSlider(orientation);
    QObject::connect(slider_, &QSlider::valueChanged, slider_, [this](int v) {
        if (v != value_) setValue(v);
    });
    QObject::connect(slider_, &QSlider::sliderMoved, slider_, [this](int v) {
        if (v != value_) setValue(v);
        raise("Scroll", onScroll);
    });
    setWidget(slider_);
    slider_->setRange(min_, max_);
}

void Slider::setRange(int min, int max) {
    min_ = min;
    max_ = max;
    slider_->setRange(std::min(min, max), std::max(min, max));
    // Qt puts a vertical slider's lowest value at the bottom; the first value goes on top.
    if (slider_->orientation() == Qt::Vertical) slider_->setInvertedAppearance(min < max);
    value_ = std::clamp(value_, std::min(min, max), std::max(min, max));
}

void Slider::setValue(int v) {
    if (v < std::min(min_, max_) || v > std::max(min_, max_))
        throw ControlError((fullName() + ": value out of range " + QString::number(v)).toStdString());
    if (v == value_) return;
    value_ = v;
    slider_->setValue(v);
    raise("Change", onChange);
}

void Slider::scriptSet(const QString& value) {
    setValue(int(vb::toLong(value)));
}

// ---- ListBox, ComboBox ---------------------------------------------------------------------

ListBox::ListBox(ToolWindow& owner, QString name, int index) : Control(owner, std::move(name), index) {
    view_ = new QListWidget;
    QObject::connect(view_, &QListWidget::currentRowChanged, view_, [this](int row) {
        if (row != listIndex_) setListIndex(row);
    });
    back_ = vbcolor::WindowBackground;
    fore_ = vbcolor::WindowText;
    setWidget(view_);
}

void ListBox::addItem(const QString& item) {
    items_.append(item);
    view_->addItem(item);
}

void ListBox::removeItem(int i) {
    if (i < 0 || i >= items_.size()) throw ControlError((fullName() + ": invalid list index").toStdString());
    items_.removeAt(i);
    delete view_->takeItem(i);
    if (listIndex_ >= items_.size()) listIndex_ = int(items_.size()) - 1;
}

void ListBox::clear() {
    items_.clear();
    view_->clear();
    listIndex_ = -1;
}

QString ListBox::list(int i) const {
    return i >= 0 && i < items_.size() ? items_[i] : QString();
}

void ListBox::setListIndex(int i) {
    if (i < -1 || i >= items_.size()) throw ControlError((fullName() + ": invalid list index").toStdString());
    if (i == listIndex_) return;
    listIndex_ = i;
    view_->setCurrentRow(i);
    raise("Click", onClick);
}

ComboBox::ComboBox(ToolWindow& owner, QString name, int index) : Control(owner, std::move(name), index) {
    combo_ = new QComboBox;
    combo_->setEditable(true);
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int row) { setListIndex(row); });
    QObject::connect(combo_, &QComboBox::editTextChanged, combo_, [this](const QString& t) {
        if (t != text_) setText(t);
    });
    back_ = vbcolor::WindowBackground;
    fore_ = vbcolor::WindowText;
    setWidget(combo_);
}

void ComboBox::show() {
    if (combo_->currentText() != text_) combo_->setEditText(text_);
}

void ComboBox::addItem(const QString& item) {
    items_.append(item);
    QSignalBlocker block(combo_);
    combo_->addItem(item);
    show();
}

void ComboBox::clear() {
    items_.clear();
    QSignalBlocker block(combo_);
    combo_->clear();
    listIndex_ = -1;
    show();
}

QString ComboBox::list(int i) const {
    return i >= 0 && i < items_.size() ? items_[i] : QString();
}

void ComboBox::setListIndex(int i) {
    if (i < -1 || i >= items_.size()) throw ControlError((fullName() + ": invalid list index").toStdString());
    listIndex_ = i;
    setText(list(i));
    raise("Click", onClick);
}

void ComboBox::setText(const QString& t) {
    if (t == text_) return;
    text_ = t;
    show();
    raise("Change", onChange);
}

// ---- Timer ---------------------------------------------------------------------------------

Timer::Timer(ToolWindow& owner, QString name, int index) : Control(owner, std::move(name), index) {
    handle_ = owner.suite().timers().create([this, &suite = owner.suite()] {
        if (!suite.startRefused()) raise("Timer", onTimer);
    });
}

Timer::~Timer() = default;

int Timer::interval() const {
    return handle_->interval();
}
void Timer::setInterval(int ms) {
    handle_->setInterval(ms);
}
bool Timer::enabled() const {
    return handle_->enabled();
}
void Timer::setEnabled(bool on) {
    handle_->setEnabled(on);
}

// ---- TabControl ----------------------------------------------------------------------------

class TabControl::Page : public Control {
public:
    Page(ToolWindow& owner, const QString& name, int index, TabControl* tabs) : Control(owner, name, index) {
        setWidget(new QWidget);
        setContainer(tabs);
    }
};

namespace {
// Reports double clicks on the tab bar and the pages' free space to the control.
class TabDoubleClicks : public QObject {
public:
    TabDoubleClicks(QObject* parent, std::function<void()> onDouble)
        : QObject(parent), onDouble_(std::move(onDouble)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) onDouble_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onDouble_;
};
} // namespace

TabControl::TabControl(ToolWindow& owner, QString name, int index) : Control(owner, std::move(name), index) {
    tabs_ = new QTabWidget;
    setWidget(tabs_);
    auto* filter = new TabDoubleClicks(tabs_, [this] { raise("DblClick", onDblClick); });
    tabs_->installEventFilter(filter);
    tabs_->tabBar()->installEventFilter(filter);
    QObject::connect(tabs_, &QTabWidget::currentChanged, tabs_, [this](int i) {
        if (i >= 0 && i != tab_) setTab(i);
    });
}

TabControl::~TabControl() = default;

Control* TabControl::addTab(const QString& caption) {
    const int i = int(pages_.size());
    pages_.push_back(std::make_unique<Page>(owner_, QString("%1.Page").arg(fullName()), i, this));
    captions_.push_back(caption);
    tabs_->addTab(pages_.back()->widget(), caption);
    return pages_.back().get();
}

Control* TabControl::page(int i) const {
    if (i < 0 || i >= int(pages_.size()))
        throw ControlError(QString("%1 has no page %2").arg(fullName()).arg(i).toStdString());
    return pages_[size_t(i)].get();
}

void TabControl::setTab(int i) {
    if (i < 0 || i >= int(pages_.size()))
        throw ControlError(QString("%1 has no page %2").arg(fullName()).arg(i).toStdString());
    if (i == tab_) return;
    const int previous = tab_;
    tab_ = i;
    if (tabs_->currentIndex() != i) tabs_->setCurrentIndex(i);
    if (onClick) raise("Click", [this, previous] { onClick(previous); });
}

QString TabControl::tabCaption(int i) const {
    return captions_.value(i);
}

void TabControl::scriptSet(const QString& value) {
    bool ok = false;
    const int i = value.trimmed().toInt(&ok);
    if (!ok) throw ControlError(QString("%1 takes a page number").arg(fullName()).toStdString());
    setTab(i);
}
