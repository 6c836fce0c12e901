#pragma once
// The controls of a tool window. A control keeps its value itself (the widget only shows it),
// so reading a value never depends on what the widget made of it. Setting a value from code
// runs the control's handler only when the value changes, as a user's change would; handlers run
// through the suite's dispatch, so a failing handler is reported and the caller goes on.
#include "runtime/colors.h"
#include "runtime/timers.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QFont;
class QRect;
class QWidget;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;
class QCheckBox;
class QRadioButton;
class QPushButton;
class QGroupBox;
class QSlider;
class QListWidget;
class QComboBox;
class ToolWindow;

// Twips to pixels. Positions and sizes stay in twips as the windows were designed, for a dialog
// font narrower than a Linux desktop's: every geometry grows by one factor taken from the
// windows' font, so captions fit their controls as they did there.
int twips(int t);
// The font of every tool window: the desktop's own.
const QFont& windowFont();
// Pixels per design pixel (a twip is 1/15 of one): at least 1.
double twipsScale();

// Texts from stations, servers and settings files are shown exactly as written: Qt reads some
// texts as markup or marks, and these give it what shows the text itself.
namespace plainText {
// A tool tip: Qt reads a tip that looks like markup as markup, so such a tip goes as rich text
// whose words are the tip's own characters.
QString toolTip(const QString& tip);
// A window title: Qt reads "[*]" as the place of the modified mark.
QString windowTitle(const QString& title);
} // namespace plainText

class Control {
public:
    Control(ToolWindow& owner, QString name, int index);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    ToolWindow& owner() const { return owner_; }
    const QString& name() const { return name_; }
    int index() const { return index_; } // -1 outside a control array
    QString fullName() const;
    QWidget* widget() const { return widget_; }
    Control* container() const { return container_; }

    // Position and size in twips, relative to the container (or the window).
    void place(int left, int top, int width, int height);
    // The same one at a time, in whole twips. A control without a size (a timer) refuses the
    // size with ControlError and keeps it.
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void setLeft(double twipsValue);
    void setTop(double twipsValue);
    void setWidth(double twipsValue);
    void setHeight(double twipsValue);
    // Puts the control into a frame or tab page (before place()).
    void setContainer(Control* container);
    // The widget that children of this control are placed on (frames, tab pages).
    virtual QWidget* childArea() const { return widget_; }

    bool visible() const { return visible_; }
    void setVisible(bool on);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    uint32_t backColor() const { return back_; }
    void setBackColor(uint32_t color);
    uint32_t foreColor() const { return fore_; }
    void setForeColor(uint32_t color);
    QString toolTip() const { return toolTip_; }
    void setToolTip(const QString& tip);

    // The script console's view of the control.
    virtual QString scriptValue() const;
    virtual void scriptSet(const QString& value);
    virtual void scriptClick();

protected:
    void setWidget(QWidget* w);
    // Runs an event handler of this control unless the window is still being built.
    void raise(const char* event, const std::function<void()>& handler);
    virtual void applyColors();

    ToolWindow& owner_;
    QString name_;
    int index_;
    QWidget* widget_ = nullptr;
    Control* container_ = nullptr;
    bool visible_ = true;
    bool enabled_ = true;
    uint32_t back_ = vbcolor::ButtonFace;
    uint32_t fore_ = vbcolor::ButtonText;
    QString toolTip_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

class Label : public Control {
public:
    Label(ToolWindow& owner, QString name, int index = -1);
    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    void setAlignment(Qt::Alignment a);
    QString scriptValue() const override { return caption_; }
    std::function<void()> onClick;

private:
    QLabel* label_;
    QString caption_;
};

// Qt wraps a box's lines at word boundaries, else anywhere; for a run without a blank it looks
// for a boundary up to the run's end on every line it lays out, so the cost grows with the square
// of the run (a million characters: close to a minute). A box whose text holds a run longer
// than any line can show wraps anywhere instead, which lays out the same lines for the run at
// a cost that grows with its length; ordinary texts keep their word wrap.
class LongRunWatch {
public:
    // Runs longer than this make the box wrap anywhere.
    static constexpr qsizetype kLongRun = 512;
    // Starts over with the whole text of the box.
    void reset(QStringView text);
    // Text added at the end of the box (a run may go on from the text before).
    void add(QStringView more);
    bool wrapAnywhere() const { return longest_ > kLongRun; }
    // Sets the box's wrap to what its text needs. While it wraps anywhere its vertical scroll
    // bar stays shown, so that the bar's coming does not narrow the box and lay the long text
    // out a second time.
    void apply(QPlainTextEdit* view) const;
    void apply(QTextEdit* view) const;

private:
    qsizetype tail_ = 0;
    qsizetype longest_ = 0;
};

class TextBox : public Control {
public:
    enum Style { Plain, MultiLine };
    TextBox(ToolWindow& owner, QString name, int index = -1, Style style = Plain);

    QString text() const { return text_; }
    // Runs onChange when the text changes.
    void setText(const QString& text);
    // Adds to the end of the text as one edit of the box; runs onChange. A box that only grows
    // this way keeps its lines within the bounds of runtime/kept_lines.h: a line past its bound
    // is held cut, and the oldest lines go.
    void append(const QString& text);
    bool locked() const { return locked_; }
    void setLocked(bool on);
    void setMaxLength(int n);
    // Shows "*" for every character.
    void setPasswordChar(bool on);
    void setSelStart(int pos);
    int selStart() const { return selStart_; }

    // Typed or pasted characters: digits only (the text set by code stands as it is).
    void setDigitsOnly(bool on) { digitsOnly_ = on; }
    bool digitsOnly() const { return digitsOnly_; }
    // Typed or pasted letters appear as capitals.
    void setUpperCase(bool on) { upperCase_ = on; }
    bool upperCase() const { return upperCase_; }

    // What a user's typing does: replaces the text with `edited`, keeping only what the box's
    // style lets in of the inserted characters. Used by the widget and by tests.
    void userEdit(const QString& edited);

    // Gives the box the keyboard focus.
    void setFocus();

    QString scriptValue() const override { return text_; }
    void scriptSet(const QString& value) override { setText(value); }
    std::function<void()> onChange;
    // A key the user pressed in the box, as its character code (13 for Enter).
    std::function<void(int keyAscii)> onKeyPress;

private:
    void show();
    // Shows `shown`, the text as the view holds it (keptLinesShown), in the multi-line box.
    void showLines(const QString& shown);
    QString filterInserted(const QString& inserted) const;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* multi_ = nullptr;
    QString text_;
    bool locked_ = false;
    bool digitsOnly_ = false;
    bool upperCase_ = false;
    bool updating_ = false;
    int selStart_ = 0;
    qsizetype breaks_ = -1; // line breaks in text_, -1 until counted
    LongRunWatch runs_;
};

class CheckBox : public Control {
public:
    CheckBox(ToolWindow& owner, QString name, int index = -1);
    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    int value() const { return value_; }
    // 0, 1 or 2 (greyed); runs onClick when the value changes. Other values: ControlError.
    void setValue(int v);
    // A user's click: 0 becomes 1, 1 and 2 become 0.
    void userClick();
    QString scriptValue() const override { return QString::number(value_); }
    void scriptSet(const QString& value) override;
    void scriptClick() override { userClick(); }
    std::function<void()> onClick;

private:
    void show();
    QCheckBox* box_;
    QString caption_;
    int value_ = 0;
};

// Grouped by container: setting one clears the others of its container. All may be clear.
class OptionButton : public Control {
public:
    OptionButton(ToolWindow& owner, QString name, int index = -1);
    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    bool value() const { return value_; }
    // Setting true clears the others of the container and runs onClick (only when it was clear).
    void setValue(bool on);
    QString scriptValue() const override { return value_ ? "true" : "false"; }
    void scriptSet(const QString& value) override;
    void scriptClick() override { setValue(true); }
    std::function<void()> onClick;

private:
    void show();
    QRadioButton* button_;
    QString caption_;
    bool value_ = false;
};

class CommandButton : public Control {
public:
    CommandButton(ToolWindow& owner, QString name, int index = -1);
    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    // As if the user clicked it.
    void click();
    QString scriptValue() const override { return caption_; }
    void scriptClick() override { click(); }
    std::function<void()> onClick;

private:
    QPushButton* button_;
    QString caption_;
};

// Draws its caption on its top border, so controls placed a little below the top stay clear.
class Frame : public Control {
public:
    Frame(ToolWindow& owner, QString name, int index = -1);
    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    QString scriptValue() const override { return caption_; }
    // Where the caption is drawn, in the frame's pixels (empty without a caption).
    QRect captionRect() const;

private:
    QGroupBox* box_;
    QString caption_;
};

// A scroll bar or slider. A vertical one shows its first value at the top, as the original
// platform's vertical scroll bars do (a range of 200 to 10 reads 200 at the top).
class Slider : public Control {
public:
    Slider(ToolWindow& owner, QString name, int index = -1, Qt::Orientation orientation = Qt::Horizontal);
    void setRange(int min, int max);
    int min() const { return min_; }
    int max() const { return max_; }
    int value() const { return value_; }
    // Runs onChange when the value changes; a value outside the range is a ControlError.
    void setValue(int v);
    QString scriptValue() const override { return QString::number(value_); }
    void scriptSet(const QString& value) override;
    // Runs on every change of the value, by the user or by code.
    std::function<void()> onChange;
    // Runs while the user drags the slider (the value is already set).
    std::function<void()> onScroll;

private:
    QSlider* slider_;
    int min_ = 0, max_ = 10, value_ = 0;
};

class ListBox : public Control {
public:
    ListBox(ToolWindow& owner, QString name, int index = -1);
    void addItem(const QString& item);
    void removeItem(int i);
    void clear();
    int listCount() const { return int(items_.size()); }
    QString list(int i) const;
    int listIndex() const { return listIndex_; }
    void setListIndex(int i);
    QString text() const { return listIndex_ >= 0 ? list(listIndex_) : QString(); }
    QString scriptValue() const override { return text(); }
    std::function<void()> onClick;

private:
    void show();
    QListWidget* view_;
    QStringList items_;
    int listIndex_ = -1;
};

class ComboBox : public Control {
public:
    ComboBox(ToolWindow& owner, QString name, int index = -1);
    void addItem(const QString& item);
    void clear();
    int listCount() const { return int(items_.size()); }
    QString list(int i) const;
    int listIndex() const { return listIndex_; }
    void setListIndex(int i);
    QString text() const { return text_; }
    void setText(const QString& t);
    QString scriptValue() const override { return text_; }
    void scriptSet(const QString& value) override { setText(value); }
    std::function<void()> onClick;
    std::function<void()> onChange;

private:
    void show();
    QComboBox* combo_;
    QStringList items_;
    int listIndex_ = -1;
    QString text_;
};

// A window's timer: the timer service's rules (16 ms floor, interval 0 never ticks, enabling a
// running timer keeps its count, no re-entry) with the tick run as an event of the window, never
// in a start the suite refused.
class Timer : public Control {
public:
    Timer(ToolWindow& owner, QString name, int index = -1);
    ~Timer() override;
    int interval() const;
    void setInterval(int ms);
    bool enabled() const;
    void setEnabled(bool on);
    QString scriptValue() const override { return enabled() ? "true" : "false"; }
    std::function<void()> onTimer;

private:
    std::shared_ptr<TimerHandle> handle_;
};

// A web page view. It keeps the address it was pointed at (what locationURL gives); the page
// itself, a view from the web view plugin, is made only when its window is first shown, loading
// the last address, so a window that stays hidden costs no browser engine. A "mailto:" address
// is handed to the shell, as a browser hands it to the system's mail program.
class WebBrowser : public Control {
public:
    WebBrowser(ToolWindow& owner, QString name, int index = -1);
    void navigate(const QString& address);
    QString locationURL() const { return location_; }
    QString scriptValue() const override { return location_; }
    // The page view, once the window has been shown (null before).
    QWidget* view() const;
    // The message shown in the page's place when the browser engine cannot start or has stopped
    // ("" while pages show).
    QString failure() const;

private:
    class Host;
    Host* host_;
    QString location_;
};

class QTabWidget;

// A tab control. Each page is a container of its own: controls placed on it take positions
// relative to the page, option buttons on it group with the page's other option buttons, and
// frames work on it as anywhere. Only the shown page's controls are visible.
class TabControl : public Control {
public:
    TabControl(ToolWindow& owner, QString name, int index = -1);
    ~TabControl() override;
    // Adds a page ("&" marks the access key, "&&" shows one "&") and returns it as a container.
    Control* addTab(const QString& caption);
    Control* page(int i) const;
    int tabs() const { return int(pages_.size()); }
    // The page shown, from 0.
    int tab() const { return tab_; }
    // Shows page i; runs onClick with the page shown before when it changes. Another index is a
    // ControlError.
    void setTab(int i);
    QString tabCaption(int i) const;
    QString scriptValue() const override { return QString::number(tab_); }
    void scriptSet(const QString& value) override;
    // The shown page changed: the page shown before.
    std::function<void(int previousTab)> onClick;
    // A double click on the control.
    std::function<void()> onDblClick;

private:
    class Page;
    QTabWidget* tabs_;
    std::vector<std::unique_ptr<Page>> pages_;
    QStringList captions_;
    int tab_ = 0;
};
