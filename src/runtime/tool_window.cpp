#include "runtime/tool_window.h"

#include "runtime/vb.h"
#include "runtime/window_fit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <xcb/xcb.h>

// The window. The controls sit on a surface of the designed size, which fills the window; where
// the screen is too small for that, the window is smaller and a scrolling area shows the surface.
// The area is made only then: a window that fits costs nothing more.
class FormWidget : public QWidget {
public:
    explicit FormWidget(ToolWindow* owner) : owner_(owner), surface_(new QWidget(this)) {
        setAttribute(Qt::WA_QuitOnClose, false);
        // Qt folds a window's ConfigureNotify events that wait together into the last one. When
        // another program imposes its size again the moment the suite's answer lands, the answer's
        // event is folded away: Qt never sees the window at the size it asked, takes the imposed
        // size for the one it already had, and tells no change of it then or for any later request
        // of that size. Every event is read instead (the mouse's moves with them, which costs
        // nothing the suite would notice).
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    }
    QWidget* surface() const { return surface_; }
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
    void detach() { owner_ = nullptr; }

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
        if (!owner_) return;
        if (!screenWatched_ && windowHandle()) {
            screenWatched_ = true;
            windowHandle()->installEventFilter(this);
            // Queued: the window tells its new position after its new screen.
            connect(
                windowHandle(), &QWindow::screenChanged, this,
                [this] {
                    if (owner_) owner_->fitToScreen();
                },
                Qt::QueuedConnection);
            // The window's state as the window manager tells it: Qt takes a state off the widget
            // as it answers the state's size, and tells no change of the widget's state after.
            connect(windowHandle(), &QWindow::windowStateChanged, this, [this](Qt::WindowState now) {
                const bool left =
                    (std::exchange(states_, Qt::WindowStates(now)) & kStates) && !(now & kStates);
                if (left) stateGone();
            });
        }
        // Shown, a resizable window is made no larger than the screen. The window manager frames
        // the window a moment later: until then the fit reckons with the frame it expects. A frame
        // Qt knows already (the desktop's at once, or the one a window had before it was hidden)
        // is the one the fit reckons with, and the frame goes where the fit puts it.
        frameSeen_ = windowHandle() && !windowHandle()->frameMargins().isNull();
        // At a fractional scale Qt asks the window manager for a resize increment (one of its own
        // pixels, rounded to the screen's) on the base size it was never given, the empty size
        // scaled: a negative one, on which fluxbox offers no resize at all. The base is no size.
        if (windowHandle() && windowHandle()->baseSize() != QSize(0, 0) &&
            QGuiApplication::platformName() == "xcb")
            windowHandle()->setBaseSize(QSize(0, 0));
        owner_->fitToScreen();
    }
    bool event(QEvent* e) override {
        const bool handled = QWidget::event(e);
        switch (e->type()) {
        case QEvent::Resize:
            // The size the user gives a resizable window (its design size until then): neither
            // one a fit gives it nor one another program or a state does, nor one the window
            // manager gives as it settles the window after either. Taken once no state has come
            // with it: a window manager tells a state after the size it gives for it.
            if (owner_ && owner_->resizable_ && !owner_->fitting_ && !inState() && !settling_ &&
                sizeAllowed())
                QTimer::singleShot(kStateToldMs, this, [this, given = size()] {
                    if (!inState() && !settling_ && size() == given) ownSize_ = given;
                });
            [[fallthrough]];
        case QEvent::Move:
            if (frameMayBeKnown(false) || !owner_ || !isVisible()) break;
            // A size the fit does not allow came from another program (a script, a window rule, a
            // tiling helper: the window managers let a client's request pass the size hints).
            // Answered once the desktop has told all of it: its size comes before its place.
            if (!sizeAllowed()) answerSizeFromOutside(e->type() == QEvent::Move && nearlyAllowed());
            // The window manager places a window as it takes a state away: that is no move of the
            // user's, and the frame it draws there may lie off the area.
            else if (settling_)
                settleAfterState();
            // Nor is one in a state: Qt's own answer to the state's size takes the state off the
            // widget, not off the window the window manager keeps in it.
            else if (inState())
                break;
            // A move the fit did not make is the user's (or the window manager's on the user's
            // behalf): it becomes the window's place.
            else if (e->type() == QEvent::Move && frameSeen_)
                movedByUser();
            break;
        default:
            break;
        }
        return handled;
    }
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override {
        const auto xType = type == "xcb_generic_event_t"
                               ? static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f
                               : 0;
        // The window manager tells the frame it draws around the window in a property of the
        // window: it takes its frame away for fullscreen and draws it again around the client
        // where it stands once the state is gone, with no move or resize Qt would tell of. Looked
        // at once Qt has read the property.
        // Qt passes over the deletion of the window's state property: a window manager that
        // deletes it as the last state goes (fluxbox) leaves Qt taking the window for still in
        // that state.
        if (xType == XCB_PROPERTY_NOTIFY && !stateCheckQueued_ && inState()) {
            const auto* p = static_cast<const xcb_property_notify_event_t*>(message);
            if (p->state == XCB_PROPERTY_DELETE && p->atom == netWmState()) {
                stateCheckQueued_ = true;
                QMetaObject::invokeMethod(
                    this, [this] { statesDeleted(); }, Qt::QueuedConnection);
            }
        }
        if (xType == XCB_PROPERTY_NOTIFY && !frameCheckQueued_) {
            frameCheckQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    frameCheckQueued_ = false;
                    if (settling_)
                        settleAfterState();
                    else
                        frameMayBeKnown(false);
                },
                Qt::QueuedConnection);
        }
        // Qt passes over a word from the desktop on the window's size or place that matches the
        // last it told, also where the suite has asked for another since: a window manager that
        // keeps the window where it was, or carries out only part of a request, leaves the widget
        // at the geometry asked for. Looked at once Qt has told what it tells.
        if (xType == XCB_CONFIGURE_NOTIFY && !heldCheckQueued_) {
            heldCheckQueued_ = true;
            QMetaObject::invokeMethod(
                this, [this] { heldElsewhere(); }, Qt::QueuedConnection);
        }
        return QWidget::nativeEvent(type, message, result);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The window is on the screen, so the window manager has framed it. It may have framed it
        // around the place its client already had, which changes neither place nor size: nothing
        // else tells of the frame then.
        if (e->type() == QEvent::Expose && watched == windowHandle()) frameMayBeKnown(true);
        return QWidget::eventFilter(watched, e);
    }

public:
    // In a state as the widget or as the window has it (the window manager's word).
    bool inState() const {
        return ((windowState() | (windowHandle() ? windowHandle()->windowStates() : Qt::WindowNoState)) &
                kStates) != 0;
    }

private:
    // The states in which the window manager gives the window a size and a place of its own.
    static constexpr Qt::WindowStates kStates = Qt::WindowFullScreen | Qt::WindowMaximized;
    // How long a window manager may take to tell a state after the size it gave for it.
    static constexpr int kStateToldMs = 250;
    // Answered once the desktop has told the place too (its size comes before its place), and a
    // moment later still: a window manager that maximizes a window or makes it fullscreen tells
    // the state after the size, and the state's size is not answered as another program's.
    void answerSizeFromOutside(bool moved) {
        ++moveTicket_;
        // Answered at the most the window may be: not undone by the size it takes back once a state
        // that went a moment before has settled.
        sizeBackAfterState_ = false;
        movedWithSize_ = movedWithSize_ || moved;
        if (sizeAnswerQueued_) return;
        sizeAnswerQueued_ = true;
        QTimer::singleShot(kStateToldMs, this, [this] {
            sizeAnswerQueued_ = false;
            const bool movedToo = std::exchange(movedWithSize_, false);
            // The place the window manager gave the window for a state is not the user's.
            const bool stated = inState();
            if (owner_) owner_->resizedFromOutside(movedToo && !stated);
            // The window manager places the window again for the size answered (one larger than
            // the screen it may have moved to the screen's corner): those places are its own.
            settling_ = true;
            settleAfterState();
        });
    }
    // The desktop holds the window at a size or place other than the widget's and told it nowhere
    // else: fitted again from where it stands. A window manager may keep a window where it is for
    // a while (fluxbox, having sized a window by a rule as it maps it, keeps it at that size for
    // about a second), so the fit is asked again a few times, each a while later than the one
    // before; then the window manager's geometry stands.
    void heldElsewhere() {
        heldCheckQueued_ = false;
        if (!owner_ || !isVisible() || !windowHandle() || owner_->fitting_) return;
        if (!heldElsewhereNow()) {
            heldTries_ = 0;
            return;
        }
        if (!heldTimer_) {
            heldTimer_ = new QTimer(this);
            heldTimer_->setSingleShot(true);
            connect(heldTimer_, &QTimer::timeout, this, [this] { fitHeld(); });
        }
        // A moment later: what Qt does tell it tells by then.
        if (!heldTimer_->isActive()) heldTimer_->start(kStateToldMs);
    }
    // Beyond what the rounding of a fractional scale puts between Qt's two words on one geometry.
    bool heldElsewhereNow() const {
        return !isAskedGeometry(standingGeometry(), geometry(), devicePixelRatioF());
    }
    void fitHeld() {
        if (!owner_ || !isVisible() || !windowHandle() || inState()) return;
        const QRect standing = standingGeometry();
        if (!heldElsewhereNow()) {
            heldTries_ = 0;
            return;
        }
        if (standing != answeredHeld_) {
            answeredHeld_ = standing;
            heldTries_ = 0;
        }
        if (heldTries_ >= kHeldTries) return;
        ++moveTicket_;
        owner_->fitToScreen();
        settling_ = true;
        settleAfterState();
        if (++heldTries_ < kHeldTries) heldTimer_->start(kStateToldMs << heldTries_);
    }
    // A move that comes with a new size may be the window manager's for a state it tells a moment
    // later (maximized, the frame's corner off the screen's edge); the user's drag of the title
    // bar keeps the size and is the user's at once.
    void movedByUser() {
        // The desktop's size: Qt may tell the move of a new geometry before its size.
        const QSize before = std::exchange(sizeAtMove_, standingSize());
        const bool withSize = !isAllowedSize(standingSize(), before, before, devicePixelRatioF());
        if (!withSize) {
            owner_->movedFromOutside();
            return;
        }
        // The place of this move, unless the window manager has done anything else with the
        // window meanwhile (a state, a size from outside, one it holds the window at).
        QTimer::singleShot(kStateToldMs, this, [this, ticket = ++moveTicket_, at = pos()] {
            if (ticket == moveTicket_ && owner_ && isVisible() && !inState() && !settling_)
                owner_->movedFromOutside(at);
        });
    }
    // The window's state property, as the window manager last wrote it, is gone: every state
    // with it, once the property is still absent as the X server is asked (a window manager may
    // write it again at once, as it goes from one state to another).
    void statesDeleted() {
        stateCheckQueued_ = false;
        if (!owner_ || !windowHandle() || !inState()) return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11) return;
        xcb_connection_t* c = x11->connection();
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, xcb_window_t(winId()), netWmState(), XCB_ATOM_ANY, 0, 0), nullptr),
            &free);
        if (!reply || reply->type != XCB_ATOM_NONE) return;
        const Qt::WindowStates keep = ~kStates;
        // Qt's word is put right as the widget's and the window's: the window tells the change.
        if (windowState() & kStates) setWindowState(windowState() & keep);
        if (windowHandle()->windowStates() & kStates)
            windowHandle()->setWindowStates(windowHandle()->windowStates() & keep);
    }
    // The atom of the window state property on the suite's X connection.
    static xcb_atom_t netWmState() {
        static const xcb_atom_t atom = [] {
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            if (!x11) return xcb_atom_t(XCB_ATOM_NONE);
            constexpr std::string_view name = "_NET_WM_STATE";
            const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
                xcb_intern_atom_reply(x11->connection(),
                                      xcb_intern_atom(x11->connection(), 0, name.size(), name.data()),
                                      nullptr),
                &free);
            return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }();
        return atom;
    }
    void stateGone() {
        ++moveTicket_;
        settling_ = true;
        backAfterState_ = sizeBackAfterState_ = true;
        backToOwn(true);
        settleAfterState();
    }
    // The window takes back its own place (where the code or the user last put it), and a
    // resizable one its own size: the window manager's may be the size the suite answered in the
    // state, when the state came after the size, and the place it gives back is often the
    // screen's corner, where the state had the window.
    void backToOwn(bool withSize) {
        if (!owner_) return;
        if (withSize && owner_->resizable_ && ownSize_.isValid() && ownSize_ != standingSize())
            sizeTo(ownSize_);
        owner_->move(owner_->left(), owner_->top());
    }
    // Once a state (fullscreen, maximized) is gone, the window manager gives the window back its
    // frame and a place, in steps of its own: each is fitted, none is the user's, until a fit with
    // the frame known finds the whole frame on the area.
    void settleAfterState() {
        if (settleQueued_) return;
        settleQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                settleQueued_ = false;
                if (!owner_ || !isVisible() || !windowHandle()) return;
                owner_->fitToScreen();
                // Settled once the window manager has framed the window and done nothing more for
                // a moment. A window that stays without a frame (no window manager, a state that
                // stays) is settled a few moments later all the same: the watch must not tick on
                // for good, nor keep the user's moves from being saved.
                if (!settled_) {
                    settled_ = new QTimer(this);
                    settled_->setSingleShot(true);
                    connect(settled_, &QTimer::timeout, this, [this] {
                        if ((windowHandle() && !windowHandle()->frameMargins().isNull()) ||
                            ++unframedWaits_ >= kUnframedWaits) {
                            settling_ = false;
                            // The window manager's last steps after a state may have undone
                            // what the window took back as the state went.
                            if (std::exchange(backAfterState_, false) && isVisible() && !inState())
                                backToOwn(std::exchange(sizeBackAfterState_, false));
                        } else {
                            settled_->start();
                        }
                    });
                }
                unframedWaits_ = 0;
                settled_->start(kStateToldMs);
            },
            Qt::QueuedConnection);
    }
    // The fit gives a window of a fixed size that size as its least and its most (also one that
    // scrolls), and a resizable one the most it may be.
    bool sizeAllowed() const {
        return isAllowedSize(standingSize(), minimumSize(), maximumSize(), devicePixelRatioF());
    }
    // Off an allowed size by no more than the frame: fluxbox gives a window a pager moves the size
    // of its frame rather than its client's. A move that comes with such a size may be the user's;
    // one that comes with any other (the screen's for fullscreen, one past the screen) is the
    // window manager's place for that size.
    bool nearlyAllowed() const {
        if (!owner_) return false;
        const QMargins frame = owner_->frameMargins();
        const QSize across(frame.left() + frame.right(), frame.top() + frame.bottom());
        return isAllowedSize(standingSize(), minimumSize() - across, maximumSize() + across,
                             devicePixelRatioF());
    }

public:
    // The size the desktop last told for the window. Qt takes a size it asked for as the widget's
    // own at once, so a window manager that let the request pass without carrying it out (fluxbox
    // as it first maps a window a rule sizes) leaves the widget at a size the window does not have.
    // Until the window is on the screen (also while it is told it is shown) it has the widget's.
    QRect standingGeometry() const {
        return windowHandle() && windowHandle()->isVisible() ? windowHandle()->geometry() : geometry();
    }
    QSize standingSize() const { return standingGeometry().size(); }
    // The frame's corner where the desktop last said the window stands.
    QPoint standingPos() const { return pos() + (standingGeometry().topLeft() - geometry().topLeft()); }
    // Asks for `to` also where Qt takes the window for already at that size.
    void sizeTo(const QSize& to) {
        if (size() != to)
            resize(to);
        else if (windowHandle() && standingSize() != to)
            windowHandle()->resize(to);
    }
    // Puts the frame's corner at `to` also where Qt takes the window for already there.
    void placeTo(const QPoint& to) {
        if (pos() != to)
            move(to);
        else if (windowHandle() && windowHandle()->isVisible() &&
                 !isAskedCorner(standingPos(), to, devicePixelRatioF()))
            windowHandle()->setFramePosition(to);
    }

private:
    // The desktop tells the window's frame only once the window is shown and framed. A fit made
    // before that is made again: with another frame than the real one it chose the wrong size or
    // corner, and even with the right one Qt placed the client, not the frame, at that corner (a
    // shown window's frame is placed only once Qt knows it). Not inside an expose: queued then.
    // True when it fits the window again.
    bool frameMayBeKnown(bool queued) {
        if (!owner_ || !isVisible() || !windowHandle()) return false;
        const bool firstSight = !frameSeen_ && !windowHandle()->frameMargins().isNull();
        if (firstSight) frameSeen_ = true;
        // A size from outside comes with a frame of its own (none, for fullscreen): the answer to
        // the size, which waits for the state it may be, fits the window with it.
        if (!sizeAllowed()) return false;
        if (refitQueued_) return true;
        if (!firstSight && windowHandle()->frameMargins() == owner_->fittedFrame_ &&
            !owner_->clientAtFrameCorner())
            return false;
        if (!queued) {
            owner_->fitFramed();
            return true;
        }
        refitQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                refitQueued_ = false;
                if (owner_) owner_->fitFramed();
            },
            Qt::QueuedConnection);
        return true;
    }

    ToolWindow* owner_;
    QWidget* surface_;
    QScrollArea* scroller_ = nullptr;
    bool follows_ = true;
    bool screenWatched_ = false;
    bool frameSeen_ = false; // the frame known since the last show
    bool refitQueued_ = false;
    bool frameCheckQueued_ = false;
    bool stateCheckQueued_ = false;
    bool heldCheckQueued_ = false;
    QTimer* heldTimer_ = nullptr;
    QRect answeredHeld_; // the geometry the desktop held the window at, last fitted again
    int heldTries_ = 0;  // how often the fit was asked again at that geometry
    // How often a geometry the desktop holds is fitted again: a quarter second after it came, then
    // after twice as long each time (about 8 s in all).
    static constexpr int kHeldTries = 5;
    bool sizeAnswerQueued_ = false;
    bool settleQueued_ = false;
    QSize ownSize_;              // a resizable window's own size (none: not shown yet)
    Qt::WindowStates states_;    // the window's state as the window manager last told it
    bool movedWithSize_ = false; // the size from outside came with a move
    bool settling_ = false;      // the window manager still placing the window after a state or an answer
    // A state went while settling: its own place taken back once settled, and its own size unless
    // a size from outside has been answered since.
    bool backAfterState_ = false;
    bool sizeBackAfterState_ = false;
    QSize sizeAtMove_;   // the size the window had as it was last moved
    int moveTicket_ = 0; // the move with a size last waited on; one more drops it
    QTimer* settled_ = nullptr;
    // How many moments a window without a frame is watched before it counts as settled.
    static constexpr int kUnframedWaits = 8;
    int unframedWaits_ = 0;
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
    placeFrame(at);
    fitToScreen(at);
}

void ToolWindow::placeFrame(const QPoint& at) {
    constexpr std::size_t kRemembered = 8;
    std::erase(asked_, at);
    asked_.push_back(at);
    if (asked_.size() > kRemembered) asked_.erase(asked_.begin());
    form_->placeTo(at);
}

bool ToolWindow::clientAtFrameCorner() const {
    if (!form_ || asked_.empty() || !form_->windowHandle()) return false;
    const QMargins frame = form_->windowHandle()->frameMargins();
    return !frame.isNull() && isAskedCorner(form_->pos() + QPoint(frame.left(), frame.top()), asked_.back(),
                                            form_->devicePixelRatioF());
}

void ToolWindow::fitFramed() {
    if (!clientAtFrameCorner()) {
        fitToScreen();
        return;
    }
    const QPoint asked = asked_.back();
    placeFrame(asked);
    fitToScreen(asked);
}

void ToolWindow::movedFromOutside(std::optional<QPoint> to) {
    if (!form_ || fitting_ || !form_->isVisible()) return;
    const QPoint at = to.value_or(form_->pos());
    const double scale = form_->devicePixelRatioF();
    const auto mine = std::find_if(asked_.begin(), asked_.end(),
                                   [&](const QPoint& p) { return isAskedCorner(at, p, scale); });
    if (mine != asked_.end()) {
        // What the suite asked before this one is done with.
        asked_.erase(asked_.begin(), mine);
        return;
    }
    asked_.clear();
    // In whole twips, which give back the same pixel.
    left_ = double(std::lround(at.x() * 15.0 / twipsScale()));
    top_ = double(std::lround(at.y() * 15.0 / twipsScale()));
}

void ToolWindow::resizedFromOutside(bool moved) {
    if (!form_ || !form_->isVisible()) return;
    // A move that came with a size near an allowed one is the user's: fluxbox gives a window moved
    // by a pager a size of its own with the move.
    fitToScreen();
    if (moved) movedFromOutside();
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
    if (form_->inState()) return;
    fitting_ = true;
    const struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{fitting_};
    FormWidget& f = *form_;
    const QMargins frame = frameMargins();
    fittedFrame_ = f.windowHandle() && f.isVisible() ? f.windowHandle()->frameMargins() : QMargins();
    // A shown window tells a position asked for only once the desktop has moved it.
    const QPoint pos = at.value_or(f.standingPos());
    // The screen under the window's middle; a window placed off every screen is on its own.
    QScreen* screen = QGuiApplication::screenAt(QRect(pos, f.standingSize().grownBy(frame)).center());
    if (!screen) screen = f.screen();
    if (!screen) return;
    watchScreen(screen);
    const WindowFitInput in{.client = resizable_ ? f.standingSize() : designSize_,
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
            !isAllowedSize(f.standingSize(), QSize(), fit.client, f.devicePixelRatioF()))
            f.sizeTo(fit.client);
    } else {
        f.setFixedSize(fit.client);
        // A size the window has from outside is not one the fixed size changed from.
        if (!isAllowedSize(f.standingSize(), fit.client, fit.client, f.devicePixelRatioF()))
            f.sizeTo(fit.client);
        f.setScrolling(fit.down, fit.across);
    }
    // The stored position stays as it was.
    if (fit.at == pos) return;
    placeFrame(fit.at);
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
