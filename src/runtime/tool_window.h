#pragma once
// A tool window: one instance per class, living as long as the suite. The instance (its
// variables, its host object) outlives the loaded form (the widgets and timers): touching a
// control, Show or Hide loads the form; closing it may unload it; the next touch loads it anew.
#include "runtime/controls.h"
#include "runtime/settings_file.h"
#include "runtime/suite.h"

#include <QByteArray>
#include <QDateTime>
#include <QMargins>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QScreen;
class QWidget;
class FormWidget;

class ToolWindow;

// Member handle of one control: touching it through -> loads the window first.
class CtlBase {
public:
    virtual ~CtlBase() = default;
    virtual void reset() = 0;
};

template <class T> class Ctl : public CtlBase {
public:
    Ctl(ToolWindow* owner, const char* name);
    ~Ctl() override;
    Ctl(const Ctl&) = delete;
    Ctl& operator=(const Ctl&) = delete;
    T* operator->();
    T& operator*() { return *operator->(); }
    // The control if the window is loaded, without loading it.
    T* peek() const { return ptr_; }
    ToolWindow* owner() const { return owner_; }
    // Creates the control while the window builds itself; position in twips.
    template <class... Args>
    T& make(int left, int top, int width, int height, Control* container = nullptr, Args&&... args);
    const QString& name() const { return name_; }
    void reset() override { ptr_ = nullptr; }

private:
    ToolWindow* owner_;
    QString name_;
    T* ptr_ = nullptr;
};

// A control array: Option1(0), Option1(1), ...
template <class T> class CtlArray : public CtlBase {
public:
    CtlArray(ToolWindow* owner, const char* name);
    ~CtlArray() override;
    CtlArray(const CtlArray&) = delete;
    CtlArray& operator=(const CtlArray&) = delete;
    T* operator()(int index);
    T* peek(int index) const;
    template <class... Args>
    T& make(int index, int left, int top, int width, int height, Control* container = nullptr,
            Args&&... args);
    std::vector<int> indexes() const;
    const QString& name() const { return name_; }
    void reset() override { items_.clear(); }

private:
    ToolWindow* owner_;
    QString name_;
    std::map<int, T*> items_;
};

// A row of numbered controls that share a prefix (Image1, Image2, ...): element 0 is number 1.
// Each handle is built in place, since a handle registers its own address with the window.
template <class T, std::size_t N> using CtlRow = std::array<Ctl<T>, N>;

template <class T, std::size_t... I>
std::array<Ctl<T>, sizeof...(I)> makeCtlRow(ToolWindow* owner, const char* prefix,
                                            std::index_sequence<I...>) {
    return {Ctl<T>(owner, QByteArray(prefix).append(QByteArray::number(int(I) + 1)).constData())...};
}

template <class T, std::size_t N> std::array<Ctl<T>, N> makeCtlRow(ToolWindow* owner, const char* prefix) {
    return makeCtlRow<T>(owner, prefix, std::make_index_sequence<N>{});
}

// A row of controls whose names follow no numbering (a table of names, in row order).
template <class T, std::size_t N, std::size_t... I>
std::array<Ctl<T>, N> makeCtlRow(ToolWindow* owner, const std::array<const char*, N>& names,
                                 std::index_sequence<I...>) {
    return {Ctl<T>(owner, names[I])...};
}

template <class T, std::size_t N>
std::array<Ctl<T>, N> makeCtlRow(ToolWindow* owner, const std::array<const char*, N>& names) {
    return makeCtlRow<T>(owner, names, std::make_index_sequence<N>{});
}

// One stored setting: its key, default and how it reaches the window.
struct Setting {
    QString key; // read with this key
    QString def; // default when the file or key is missing
    std::function<QString()> get;
    std::function<void(const QString&)> set;
    QString writeKey; // written with this key when it differs in letter case ("" = key)
    // For a box whose handlers need a number: the stored text as the box takes it, or nothing
    // where the key's default must stand in for it (one line in the log names the file and key).
    std::function<std::optional<QString>(const QString&)> check = {};
};

class ToolWindow {
public:
    enum class State { Created, Loading, Loaded, Unloaded };

    ToolWindow(Suite& suite, QString name);
    virtual ~ToolWindow();
    ToolWindow(const ToolWindow&) = delete;
    ToolWindow& operator=(const ToolWindow&) = delete;

    Suite& suite() const { return suite_; }
    const QString& name() const { return name_; }
    State state() const { return state_; }
    bool isLoaded() const { return state_ == State::Loading || state_ == State::Loaded; }
    int loadCount() const { return loads_; }
    // The suite clock's time at the last load (none before the first): the schedules of the
    // window count their seconds from it.
    const QDateTime& loadedAt() const { return loadedAt_; }

    // Loads the window if it is not loaded (what touching a control does).
    void ensureLoaded();
    void Show();
    void Hide();
    bool isVisible() const;
    // The window's close box, as the user would press it.
    void closeBox();
    // Unloads: widgets and timers go, the instance and its host object stay.
    void unload();

    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    // Window position in twips: the frame's top-left corner where the code or the user last put
    // it (not where the suite moved it only to keep it on a small screen).
    double left() const { return left_; }
    double top() const { return top_; }
    void move(double leftTwips, double topTwips);

    // Control lookup by name for the script console; loads the window.
    Control* findControl(const QString& name, int index = -1);
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    // The window itself (its frame on the desktop).
    QWidget* form() const;
    // The form's client area in pixels, the size its Width and Height report: as designed (or as
    // the user sized a resizable window), also while a small screen shows it in a scrolling area.
    QSize clientSize() const;

    // Runs an entry point of this window through the suite's dispatch.
    void dispatch(HandlerName handler, const std::function<void()>& fn);
    [[noreturn]] void endProgram(ExitStatus status = ExitStatus::Clean) { suite_.endProgram(status); }

    // Building state: controls do not raise events while the window builds itself.
    bool building() const { return building_; }
    // Used by Ctl/CtlArray.
    void declare(CtlBase* handle) { handles_.push_back(handle); }
    // A handle going before its window (handles of the derived class go before the base).
    void undeclare(CtlBase* handle) { std::erase(handles_, handle); }
    template <class T, class... Args> T& adopt(const QString& name, int index, Args&&... args) {
        auto c = std::make_unique<T>(*this, name, index, std::forward<Args>(args)...);
        T& ref = *c;
        controls_.push_back(std::move(c));
        return ref;
    }
    void placeOnForm(Control& c);

    // Shared mechanisms that must see what a load leaves in the controls (the stored settings,
    // whatever the load handler did with them) register here; each hook runs after every load
    // handler of the window, in the order registered. The key removes it again.
    void addLoadedHook(const void* key, std::function<void()> hook);
    void removeLoadedHook(const void* key);

    // A shared mechanism that needs a box of this window to hold a usable number (a countdown's
    // period box) registers its rule here: every textSetting of that box then loads the key's
    // default for a stored text the rule refuses, as numberSetting does. The box's handle is the
    // key.
    void addStoredTextRule(const CtlBase* box, std::function<bool(const QString&)> usable);
    void removeStoredTextRule(const CtlBase* box);

protected:
    // Creates the controls (design values, handlers); no event runs while it does.
    virtual void build() = 0;
    // The load handler: host object, caption, settings, ...
    virtual void onLoad() {}
    // The close box: return false to cancel; may end the program; true unloads.
    virtual bool onCloseBox() { return true; }
    // Runs when the window unloads (not when the program ends).
    virtual void onUnload() {}
    // Client area in twips.
    void setClientSize(int widthTwips, int heightTwips);
    // The user may resize the window; its client area follows the window's size (the window
    // keeps its controls where they are unless it scales them itself).
    void setResizable();
    // Creates the window's timers: each with its interval in ms, its tick handler, and whether it
    // runs from the load on.
    struct TimerSpec {
        Ctl<Timer>* timer;
        int intervalMs;
        std::function<void()> tick = {};
        bool enabled = true;
    };
    void makeTimers(std::initializer_list<TimerSpec> timers);

    // The standard caption: product, gap, callsign, "   v", version, suffix.
    QString toolCaption(const QString& callsign, const QString& suffix = QString(),
                        const QString& gap = "    ", const QString& version = Suite::version()) const;

    // Settings: the window's settings file, read and written through a table of settings.
    QString settingsPath(const QString& bareName) const { return suite_.paths().settingsFile(bareName); }
    void readSettings(const QString& bareName, const std::vector<Setting>& table,
                      int buffer = SettingsFile::kDefaultBuffer);
    void writeSettings(const QString& bareName, const std::vector<Setting>& table);

    Setting textSetting(const QString& key, const QString& def, Ctl<TextBox>& box);
    Setting checkSetting(const QString& key, const QString& def, Ctl<CheckBox>& box);
    Setting optionSetting(const QString& key, const QString& def, Ctl<OptionButton>& button);
    Setting sliderSetting(const QString& key, const QString& def, Ctl<Slider>& slider);
    Setting leftSetting();
    Setting topSetting();
    // A box whose handlers need a number from lo to hi. A stored text that is no such number
    // loads the key's default, with one line in the log naming the file and the key.
    Setting numberSetting(const QString& key, const QString& def, Ctl<TextBox>& box, double lo, double hi);

    // A Yes/No question titled "Exit Program"; true for Yes.
    bool quitPrompt(const QString& question);
    MsgResult msgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                     const QString& title = Suite::kProductName, int defaultButton = 1);

private:
    friend class FormWidget;
    friend class WindowNegotiation;
    void releaseForm();
    // Sizes and places the window for the available area of its screen (the rule: fitWindow in
    // window_fit.h): a window larger than that shows its designed client area in a scrolling area
    // and takes its full size again once the screen allows it; its whole frame, title bar
    // included, is kept inside the area (the stored position stays). Runs on a load, a move, a
    // show, a new client size, every change of the screen or of its free area, and whenever the
    // talk with the window manager asks for it (window_negotiation.h): once its frame is known,
    // when another program gives the window a size the fit does not allow, as a state goes. A
    // resizable window is only made no larger than the area. While maximized or fullscreen a
    // window is left at the window manager's size and place. `at`: the position just asked for,
    // in pixels.
    void fitToScreen(std::optional<QPoint> at = std::nullopt);
    // The window's frame on this desktop: its own once the window manager has framed it, until then
    // the one last seen on a framed window of the suite (none before the first is framed).
    QMargins frameMargins() const;
    void watchScreen(QScreen* screen);
    // The user put the frame's corner at `at` (pixels): the window's place from now on.
    void keepPlace(const QPoint& at);

    Suite& suite_;
    QString name_;
    State state_ = State::Created;
    int loads_ = 0;
    QDateTime loadedAt_;
    bool building_ = false;
    QString caption_;
    double left_ = 300, top_ = 300;
    std::unique_ptr<FormWidget> form_;
    QSize designSize_; // the client area as designed, in pixels
    bool resizable_ = false;
    QMetaObject::Connection screenWatch_;
    QPointer<QScreen> watchedScreen_;
    bool fitting_ = false;
    bool showing_ = false; // Show() fits the window before it shows it
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<CtlBase*> handles_;
    std::multimap<QString, Control*> byName_;
    std::vector<std::pair<const void*, std::function<void()>>> loadedHooks_;
    std::vector<std::pair<const CtlBase*, std::function<bool(const QString&)>>> storedTextRules_;
    // Stored texts already logged as replaced by their default ("path|key|text"): a window that
    // loads again logs the same one once.
    std::set<QString> defaultsLogged_;
};

// ---- template members ----------------------------------------------------------------------

template <class T> Ctl<T>::Ctl(ToolWindow* owner, const char* name) : owner_(owner), name_(name) {
    owner_->declare(this);
}

template <class T> Ctl<T>::~Ctl() {
    owner_->undeclare(this);
}

template <class T> T* Ctl<T>::operator->() {
    owner_->ensureLoaded();
    if (!ptr_) throw ControlError(QString("%1.%2 does not exist").arg(owner_->name(), name_).toStdString());
    return ptr_;
}

template <class T>
template <class... Args>
T& Ctl<T>::make(int left, int top, int width, int height, Control* container, Args&&... args) {
    T& c = owner_->template adopt<T>(name_, -1, std::forward<Args>(args)...);
    if (container) c.setContainer(container);
    owner_->placeOnForm(c);
    c.place(left, top, width, height);
    ptr_ = &c;
    return c;
}

template <class T> CtlArray<T>::CtlArray(ToolWindow* owner, const char* name) : owner_(owner), name_(name) {
    owner_->declare(this);
}

template <class T> CtlArray<T>::~CtlArray() {
    owner_->undeclare(this);
}

template <class T> T* CtlArray<T>::operator()(int index) {
    owner_->ensureLoaded();
    auto it = items_.find(index);
    if (it == items_.end())
        throw ControlError(
            QString("%1.%2(%3) does not exist").arg(owner_->name(), name_).arg(index).toStdString());
    return it->second;
}

template <class T> T* CtlArray<T>::peek(int index) const {
    auto it = items_.find(index);
    return it == items_.end() ? nullptr : it->second;
}

template <class T>
template <class... Args>
T& CtlArray<T>::make(int index, int left, int top, int width, int height, Control* container,
                     Args&&... args) {
    T& c = owner_->template adopt<T>(name_, index, std::forward<Args>(args)...);
    if (container) c.setContainer(container);
    owner_->placeOnForm(c);
    c.place(left, top, width, height);
    items_[index] = &c;
    return c;
}

template <class T> std::vector<int> CtlArray<T>::indexes() const {
    std::vector<int> out;
    for (auto& [i, c] : items_)
        out.push_back(i);
    return out;
}
