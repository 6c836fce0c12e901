#include "runtime/tool_window.h"

#include "runtime/vb.h"
#include "runtime/window_fit.h"
#include "runtime/window_negotiation.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

// The window. The controls sit on a surface of the designed size, which fills the window; where
// the screen is too small for that, the window is smaller and a scrolling area shows the surface.
// The area is made only then: a window that fits costs nothing more. What the desktop tells of the
// window goes to its talk with the window manager.
class FormWidget : public QWidget {
public:
    explicit FormWidget(ToolWindow* owner)
        : owner_(owner), surface_(new QWidget(this)), negotiation_(*this, *owner) {
        setAttribute(Qt::WA_QuitOnClose, false);
    }
    QWidget* surface() const { return surface_; }
    WindowNegotiation& negotiation() { return negotiation_; }
    // The scrolling area, while the window scrolls.
    QScrollArea* scroller() const { return scroller_; }
    // A surface that follows the window's size (a resizable window, or one given no size).
    void setSurfaceFollows(bool on) {
        follows_ = on;
        if (on) surface_->setGeometry(rect());
    }
    // Scrolls the ways the fit found the window cut, and no other: at a fractional scale the
    // desktop may give the window a pixel less than it asked for, which must not bring a scroll bar
    // the contents do not need.
    void setScrolling(bool down, bool across) {
        if (down || across) {
            if (!scroller_) {
                scroller_ = new QScrollArea(this);
                scroller_->setFrameShape(QFrame::NoFrame);
                // No stop of the Tab key: the window's first control keeps taking the focus.
                scroller_->setFocusPolicy(Qt::NoFocus);
                scroller_->setWidget(surface_);
                scroller_->setGeometry(rect());
                scroller_->show();
            }
            scroller_->setVerticalScrollBarPolicy(down ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
            scroller_->setHorizontalScrollBarPolicy(across ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        } else if (scroller_) {
            // Not inside an event of the area: the calls that fit a window come from its owner, its
            // controls' handlers and the desktop, none from the area or its viewport.
            surface_ = scroller_->takeWidget();
            surface_->setParent(this);
            surface_->move(0, 0);
            surface_->show();
            delete std::exchange(scroller_, nullptr);
        }
    }
    // The room a scroll bar takes from the area it scrolls.
    int scrollBarExtent() const {
        const QStyle* s = style();
        int extent = s->pixelMetric(QStyle::PM_ScrollBarExtent);
        if (s->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents))
            extent += s->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing);
        return extent;
    }
    // The window no longer belongs to its tool window (unloaded, freed a moment later).
    void detach() {
        owner_ = nullptr;
        negotiation_.detach();
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        // The window decides: the close handler cancels, ends the program or unloads.
        e->ignore();
        if (owner_) owner_->closeBox();
    }
    void resizeEvent(QResizeEvent* e) override {
        if (scroller_)
            scroller_->setGeometry(rect());
        else if (follows_)
            surface_->setGeometry(rect());
        QWidget::resizeEvent(e);
    }
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (owner_) negotiation_.shown();
    }
    bool event(QEvent* e) override {
        const bool handled = QWidget::event(e);
        if (e->type() == QEvent::Resize || e->type() == QEvent::Move)
            negotiation_.geometryTold(e->type() == QEvent::Move);
        return handled;
    }
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override {
        if (type == "xcb_generic_event_t") negotiation_.xEvent(message);
        return QWidget::nativeEvent(type, message, result);
    }

private:
    ToolWindow* owner_;
    QWidget* surface_;
    QScrollArea* scroller_ = nullptr;
    bool follows_ = true;
    WindowNegotiation negotiation_;
};

namespace {
// A hand-edited settings file can hold any number: the window goes no further than the pixel
// range can say, while the stored position stays as read.
int pixels(double t) {
    return twips(int(std::isfinite(t) ? std::clamp(t, -1e8, 1e8) : 0.0));
}

// The frame the desktop last gave a window: the best guess for a window not shown yet.
QMargins lastFrameSeen;

} // namespace

ToolWindow::ToolWindow(Suite& suite, QString name) : suite_(suite), name_(std::move(name)) {}

ToolWindow::~ToolWindow() {
    for (auto* h : handles_)
        h->reset();
    controls_.clear();
    form_.reset();
}

QWidget* ToolWindow::form() const {
    return form_.get();
}

QSize ToolWindow::clientSize() const {
    if (!form_) return {};
    return resizable_ || designSize_.isEmpty() ? form_->size() : designSize_;
}

void ToolWindow::ensureLoaded() {
    if (isLoaded()) return;
    state_ = State::Loading;
    ++loads_;
    loadedAt_ = suite_.clock().now();
    form_ = std::make_unique<FormWidget>(this);
    designSize_ = QSize();
    resizable_ = false;
    form_->setWindowTitle(plainText::windowTitle(caption_));
    form_->setFont(windowFont());
    building_ = true;
    try {
        build();
    } catch (...) {
        building_ = false;
        throw;
    }
    building_ = false;
    move(left_, top_);
    dispatch(name_ + "_Load", [this] { onLoad(); });
    // A load handler that failed part-way still leaves a loaded window whose mechanisms must
    // start from what it holds; one that unloaded the window leaves nothing to start.
    if (state_ == State::Loading)
        for (const auto& [key, hook] : std::vector(loadedHooks_))
            dispatch(name_ + "_Loaded", hook);
    if (state_ == State::Loading) state_ = State::Loaded;
}

void ToolWindow::addLoadedHook(const void* key, std::function<void()> hook) {
    loadedHooks_.emplace_back(key, std::move(hook));
}

void ToolWindow::removeLoadedHook(const void* key) {
    std::erase_if(loadedHooks_, [key](const auto& entry) { return entry.first == key; });
}

void ToolWindow::addStoredTextRule(const CtlBase* box, std::function<bool(const QString&)> usable) {
    storedTextRules_.emplace_back(box, std::move(usable));
}

void ToolWindow::removeStoredTextRule(const CtlBase* box) {
    std::erase_if(storedTextRules_, [box](const auto& entry) { return entry.first == box; });
}

void ToolWindow::Show() {
    ensureLoaded();
    if (!form_) return;
    {
        // A resizable window is fitted before it is shown as well: the window manager must know
        // the most it may be before it first frames the window (fluxbox sizes a window as it
        // maps it, and a maximum that comes later does not undo that).
        const QScopedValueRollback showing(showing_, true);
        fitToScreen();
    }
    form_->show();
    if (QGuiApplication::platformName() != "offscreen") form_->raise();
}

void ToolWindow::Hide() {
    ensureLoaded();
    if (form_) form_->hide();
}

bool ToolWindow::isVisible() const {
    return form_ && !form_->isHidden();
}

void ToolWindow::closeBox() {
    if (!isLoaded()) return;
    dispatch(name_ + "_QueryUnload", [this] {
        if (onCloseBox()) unload();
    });
}

void ToolWindow::unload() {
    if (!isLoaded()) return;
    dispatch(name_ + "_Unload", [this] { onUnload(); });
    releaseForm();
    state_ = State::Unloaded;
}

void ToolWindow::releaseForm() {
    // The widgets and timers may be in use by the handler that unloads the window (a timer's own
    // tick, a button's click): stop them now, free them once that handler has returned.
    for (auto* h : handles_)
        h->reset();
    byName_.clear();
    for (auto& c : controls_)
        if (auto* t = dynamic_cast<Timer*>(c.get())) t->setEnabled(false);
    QObject::disconnect(screenWatch_);
    watchedScreen_ = nullptr;
    if (form_) {
        form_->detach();
        form_->hide();
    }
    struct Remains {
        std::vector<std::unique_ptr<Control>> controls;
        std::unique_ptr<FormWidget> form;
        ~Remains() {
            controls.clear(); // before their widgets
            form.reset();
        }
    };
    auto remains = std::make_shared<Remains>();
    remains->controls = std::move(controls_);
    remains->form = std::move(form_);
    controls_.clear();
    suite_.releaseLater(remains);
}

void ToolWindow::setCaption(const QString& text) {
    caption_ = text;
    if (form_) form_->setWindowTitle(plainText::windowTitle(text));
}

void ToolWindow::move(double leftTwips, double topTwips) {
    // A position that is no finite number keeps the one before: it could not be saved.
    if (std::isfinite(leftTwips)) left_ = leftTwips;
    if (std::isfinite(topTwips)) top_ = topTwips;
    if (!form_) return;
    const QPoint at(pixels(left_), pixels(top_));
    form_->negotiation().placeFrame(at);
    fitToScreen(at);
}

void ToolWindow::keepPlace(const QPoint& at) {
    // In whole twips, which give back the same pixel.
    left_ = double(std::lround(at.x() * 15.0 / twipsScale()));
    top_ = double(std::lround(at.y() * 15.0 / twipsScale()));
}

void ToolWindow::setClientSize(int widthTwips, int heightTwips) {
    designSize_ = QSize(twips(widthTwips), twips(heightTwips));
    if (!form_) return;
    if (resizable_) {
        form_->resize(designSize_);
    } else {
        form_->setSurfaceFollows(false);
        form_->surface()->setFixedSize(designSize_);
    }
    fitToScreen();
}

void ToolWindow::setResizable() {
    resizable_ = true;
    if (!form_) return;
    for (QWidget* w : {static_cast<QWidget*>(form_.get()), form_->surface()}) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    form_->setScrolling(false, false);
    form_->setSurfaceFollows(true);
    if (!designSize_.isEmpty()) form_->resize(designSize_);
}

QMargins ToolWindow::frameMargins() const {
    // A window not framed yet (hidden, or shown a moment ago) reads no frame: it will have the one
    // the window manager gave the others.
    if (form_ && form_->isVisible() && form_->windowHandle()) {
        const QMargins frame = form_->windowHandle()->frameMargins();
        if (!frame.isNull()) lastFrameSeen = frame;
    }
    return lastFrameSeen;
}

void ToolWindow::watchScreen(QScreen* screen) {
    if (screen == watchedScreen_) return;
    QObject::disconnect(screenWatch_);
    watchedScreen_ = screen;
    screenWatch_ = QObject::connect(
        screen, &QScreen::availableGeometryChanged, form_.get(), [this] { fitToScreen(); },
        Qt::QueuedConnection);
}

void ToolWindow::fitToScreen(std::optional<QPoint> at) {
    if (!form_ || fitting_ || (designSize_.isEmpty() && !resizable_)) return;
    // Made smaller only once shown: its load handler takes the designed size as its own.
    if (resizable_ && form_->isHidden() && !showing_) return;
    // Maximized (or fullscreen), it has the size and place the window manager gives it for that
    // state; once the state is gone, it takes back its own (a fit now would undo the state, or
    // give the window manager a size and place to go back to that are not the window's).
    WindowNegotiation& talk = form_->negotiation();
    if (talk.inState()) return;
    fitting_ = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{fitting_};
    FormWidget& f = *form_;
    const QMargins frame = frameMargins();
    talk.fitted();
    // A shown window tells a position asked for only once the desktop has moved it.
    const QPoint pos = at.value_or(talk.standingPos());
    // The screen under the window's middle; a window placed off every screen is on its own.
    QScreen* screen = QGuiApplication::screenAt(QRect(pos, talk.fitSize().grownBy(frame)).center());
    if (!screen) screen = f.screen();
    if (!screen) return;
    watchScreen(screen);
    const WindowFitInput in{.client = resizable_ ? talk.fitSize() : designSize_,
                            .area = screen->availableGeometry(),
                            .frame = frame,
                            .scrollBar = f.scrollBarExtent(),
                            .at = pos,
                            .scale = screen->devicePixelRatio(),
                            .resizable = resizable_,
                            .screen = screen->geometry()};
    const WindowFit fit = fitWindow(in);
    if (resizable_) {
        // The window manager is told the most the window may be. Without it a window manager may
        // take any size for one the user may resize: at a fractional scale Qt's size hints ask for
        // a resize increment on a negative base size, and fluxbox answers those by growing the
        // window to the largest an X window can be.
        f.setMaximumSize(largestClient(in));
        if (fit.client != f.size() ||
            !isAllowedSize(talk.standingSize(), QSize(), fit.client, f.devicePixelRatioF()))
            talk.sizeTo(fit.client);
    } else {
        f.setFixedSize(fit.client);
        // A size the window has from outside is not one the fixed size changed from.
        if (!isAllowedSize(talk.standingSize(), fit.client, fit.client, f.devicePixelRatioF()))
            talk.sizeTo(fit.client);
        f.setScrolling(fit.down, fit.across);
    }
    // The stored position stays as it was.
    if (fit.at == pos) return;
    talk.placeFrame(fit.at);
}

void ToolWindow::makeTimers(std::initializer_list<TimerSpec> timers) {
    for (const auto& spec : timers) {
        auto& t = spec.timer->make(0, 0, 0, 0);
        t.setInterval(spec.intervalMs);
        t.onTimer = spec.tick;
        t.setEnabled(spec.enabled);
    }
}

void ToolWindow::placeOnForm(Control& c) {
    byName_.emplace(c.name().toLower(), &c);
    QWidget* parent = c.container() ? c.container()->childArea() : form_ ? form_->surface() : nullptr;
    if (c.widget() && parent) c.widget()->setParent(parent);
    if (c.widget()) c.widget()->setVisible(c.visible());
}

Control* ToolWindow::findControl(const QString& name, int index) {
    ensureLoaded();
    auto range = byName_.equal_range(name.toLower());
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->index() == index) return it->second;
    return nullptr;
}

void ToolWindow::dispatch(HandlerName handler, const std::function<void()>& fn) {
    const auto where = [&] { return name_ + "." + handler.text(); };
    suite_.dispatch(HandlerName::lazy(where), fn);
}

QString ToolWindow::toolCaption(const QString& callsign, const QString& suffix, const QString& gap,
                                const QString& version) const {
    return Suite::kProductName + gap + callsign + "   v" + version + suffix;
}

// ---- settings ------------------------------------------------------------------------------

void ToolWindow::readSettings(const QString& bareName, const std::vector<Setting>& table, int buffer) {
    SettingsFile file(settingsPath(bareName), buffer);
    suite_.settingsRead(file.path(), file.readFailure());
    if (!file.readFailure().isEmpty() &&
        defaultsLogged_.insert(file.path() + "|" + file.readFailure()).second)
        qWarning().noquote() << "tarvelo:" << file.path() + ":"
                             << file.readFailure() + "; the defaults are used";
    for (const auto& s : table) {
        QString value = file.read(s.key, s.def);
        if (s.check) {
            if (auto taken = s.check(value)) {
                value = *taken;
            } else {
                if (defaultsLogged_.insert(file.path() + "|" + s.key + "|" + value).second)
                    qWarning().noquote() << "tarvelo:" << file.path() + ":" << s.key + "=" + value
                                         << "is no usable number; the default" << s.def << "is used";
                value = s.def;
            }
        }
        s.set(value);
    }
}

void ToolWindow::writeSettings(const QString& bareName, const std::vector<Setting>& table) {
    // A refused start has read no settings: what it would write are the design values.
    if (suite_.startRefused()) return;
    ensureLoaded(); // a save reads the controls, so it loads a window the user closed
    SettingsFile file(settingsPath(bareName));
    file.keepAsItIs(suite_.whyNotRead(file.path()));
    for (const auto& s : table)
        file.write(s.writeKey.isEmpty() ? s.key : s.writeKey, s.get());
    // A save that fails is told (the log, and a box once the handler ends or before the end), and
    // the handler goes on: a close box or the node quitting still ends the program.
    if (!file.save()) {
        suite_.settingsNotWritten(file.path(), file.failure());
        suite_.reportFailure(name_ + " save", file.path() + ": " + file.failure());
        return;
    }
    suite_.settingsSaved(file.path());
    if (suite_.settingsWritten) suite_.settingsWritten(bareName);
}

// A stored value its control cannot take leaves the control's design value.
Setting ToolWindow::textSetting(const QString& key, const QString& def, Ctl<TextBox>& box) {
    Setting s{key, def, [&box] { return box->text(); }, [&box](const QString& v) { box->setText(v); }, {}};
    for (const auto& rule : storedTextRules_)
        if (rule.first == &box)
            s.check = [usable = rule.second](const QString& v) {
                return usable(v) ? std::optional(v) : std::nullopt;
            };
    return s;
}

Setting ToolWindow::numberSetting(const QString& key, const QString& def, Ctl<TextBox>& box, double lo,
                                  double hi) {
    Setting s = textSetting(key, def, box);
    s.check = [lo, hi](const QString& v) -> std::optional<QString> {
        if (!vb::isNumeric(v)) return std::nullopt;
        const double n = vb::toDouble(v);
        return n >= lo && n <= hi ? std::optional(v) : std::nullopt;
    };
    return s;
}

Setting ToolWindow::checkSetting(const QString& key, const QString& def, Ctl<CheckBox>& box) {
    return {key,
            def,
            [&box] { return QString::number(box->value()); },
            [&box](const QString& v) {
                const auto n = vb::tryLong(v);
                if (n && *n >= 0 && *n <= 2) box->setValue(int(*n));
            },
            {}};
}

Setting ToolWindow::optionSetting(const QString& key, const QString& def, Ctl<OptionButton>& button) {
    return {key,
            def,
            [&button] { return vb::boolText(button->value()); },
            [&button](const QString& v) {
                bool on;
                try {
                    on = vb::toBool(v);
                } catch (const vb::ConversionError&) {
                    return;
                }
                button->setValue(on);
            },
            {}};
}

Setting ToolWindow::sliderSetting(const QString& key, const QString& def, Ctl<Slider>& slider) {
    return {key,
            def,
            [&slider] { return QString::number(slider->value()); },
            [&slider](const QString& v) {
                const auto n = vb::tryLong(v);
                if (n && *n >= slider->min() && *n <= slider->max()) slider->setValue(int(*n));
            },
            {}};
}

Setting ToolWindow::leftSetting() {
    return {"LEFT",
            "300",
            [this] { return vb::str(left_); },
            [this](const QString& v) {
                if (vb::isNumeric(v)) move(vb::toDouble(v), top_);
            },
            {}};
}

Setting ToolWindow::topSetting() {
    return {"TOP",
            "300",
            [this] { return vb::str(top_); },
            [this](const QString& v) {
                if (vb::isNumeric(v)) move(left_, vb::toDouble(v));
            },
            {}};
}

bool ToolWindow::quitPrompt(const QString& question) {
    return msgBox(question, MsgButtons::YesNo, MsgIcon::Question, "Exit Program") == MsgResult::Yes;
}

MsgResult ToolWindow::msgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                             int defaultButton) {
    return suite_.dialogs().messageBox(text, title, buttons, icon, defaultButton);
}
