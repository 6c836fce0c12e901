#include "runtime/window_negotiation.h"

#include "runtime/tool_window.h"
#include "runtime/window_fit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <xcb/xcb.h>

// The window's phases and what takes it from one to the next:
//   shown                   -> not yet framed, or framed where Qt knows the frame already
//   not yet framed          -> framed: the window manager's frame seen; fitted again with it
//   any                     -> in a state: the window manager tells fullscreen or maximized
//   in a state              -> settling: the state gone; own place (and a resizable window's own
//                              size) taken back at once and again once the window manager is done
//   framed, held            -> settling: a size from outside answered, a quarter second after it
//                              came (for the state it may be), at most one answer a quarter second
//   settling                -> framed (or held): nothing more for a moment; the size and frame at
//                              rest noted, against which a move is the user's or not
//   framed                  -> held: the window manager answers a size asked with one of its own;
//                              asked again a few times, never later than some seconds after it
//                              first refused, whatever it gives meanwhile
//   held                    -> framed: given what the suite allows, or the suite asks of its own
// Framed, a move the suite did not ask for is the user's: at once at the size and frame of the last
// rest, a quarter second later otherwise (a state may follow); so is a size the window manager gives
// a resizable window that the fit allows, and it is answered where it takes the frame past the area.

namespace {
// The states in which the window manager gives the window a size and a place of its own.
constexpr Qt::WindowStates kStates = Qt::WindowFullScreen | Qt::WindowMaximized;
// How long a window manager may take to tell a state after the size it gave for it.
constexpr int kStateToldMs = 250;
// At most one answer to the desktop a window in this time: sizes that come meanwhile get one answer.
// Once another program has undone that many answers in a row at once, the time doubles with each
// more up to the longest, so that a fight that goes on costs little (a script that tries again a few
// times is still answered at the shortest); the window is still answered at least that often, and
// whole once the other program stops.
constexpr int kAnswerGapMs = 250;
constexpr int kUndoneBeforeLonger = 8;
constexpr int kLongestAnswerGapMs = 900;
// How often a geometry the window manager holds the window at is asked again: a quarter second
// after it first refused, then after twice as long each time.
constexpr int kHeldTries = 5;
// No ask later than this after the window manager first refused one, whatever it answers in between
// (a tiling window manager answers each ask with the tile): the window is left to it.
constexpr int kAskingBoundMs = 8000;
// How many moments a window without a frame is watched before it counts as settled.
constexpr int kUnframedWaits = 8;

// An atom on the suite's X connection (none without one).
xcb_atom_t atomNamed(std::string_view name) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return XCB_ATOM_NONE;
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(x11->connection(),
                              xcb_intern_atom(x11->connection(), 0, name.size(), name.data()), nullptr),
        &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The window's state, and the frame the window manager draws around it.
xcb_atom_t netWmState() {
    static const xcb_atom_t atom = atomNamed("_NET_WM_STATE");
    return atom;
}
xcb_atom_t frameExtents() {
    static const xcb_atom_t atom = atomNamed("_NET_FRAME_EXTENTS");
    return atom;
}
} // namespace

void QueuedCheck::ask() {
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(
        context_,
        [this] {
            queued_ = false;
            check_();
        },
        Qt::QueuedConnection);
}

WindowNegotiation::WindowNegotiation(QWidget& form, ToolWindow& owner)
    : form_(form), owner_(&owner), refit_(this,
                                          [this] {
                                              if (owner_) owner_->fitToScreen();
                                          }),
      frameCheck_(this, [this] { frameChanged(); }), stateCheck_(this, [this] { statesDeleted(); }),
      heldCheck_(this, [this] { heldElsewhere(); }), settleCheck_(this, [this] { settleFit(); }),
      heldTimer_(new QTimer(this)), settled_(new QTimer(this)), answerLater_(new QTimer(this)) {
    // Qt folds a window's ConfigureNotify events that wait together into the last one. When another
    // program imposes its size again the moment the suite's answer lands, the answer's event is
    // folded away: Qt never sees the window at the size it asked, takes the imposed size for the one
    // it already had, and tells no change of it then or for any later request of that size. Every
    // event is read instead (the mouse's moves with them, which costs nothing the suite would
    // notice).
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    heldTimer_->setSingleShot(true);
    connect(heldTimer_, &QTimer::timeout, this, [this] { fitHeld(); });
    settled_->setSingleShot(true);
    connect(settled_, &QTimer::timeout, this, [this] { settleWatched(); });
    answerLater_->setSingleShot(true);
    connect(answerLater_, &QTimer::timeout, this, [this] { answer(); });
}

bool WindowNegotiation::visible() const {
    return form_.isVisible();
}

// ---- what the desktop tells ----------------------------------------------------------------

void WindowNegotiation::shown() {
    if (!owner_) return;
    QWindow* window = form_.windowHandle();
    if (!watching_ && window) {
        watching_ = true;
        window->installEventFilter(this);
        // Queued: the window tells its new position after its new screen.
        connect(
            window, &QWindow::screenChanged, this,
            [this] {
                if (owner_) owner_->fitToScreen();
            },
            Qt::QueuedConnection);
        // The window's state as the window manager tells it: Qt takes a state off the widget as it
        // answers the state's size, and tells no change of the widget's state after.
        connect(window, &QWindow::windowStateChanged, this,
                [this](Qt::WindowState now) { stateToldNow(int(now)); });
    }
    // Shown, a resizable window is made no larger than the screen. The window manager frames the
    // window a moment later: until then the fit reckons with the frame it expects. A frame Qt knows
    // already (the desktop's at once, or the one a window had before it was hidden) is the one the
    // fit reckons with, and the frame goes where the fit puts it.
    frameSeen_ = window && !window->frameMargins().isNull();
    askedSize_ = toldSize_ = QSize();
    if (phase_ == Phase::Unframed || phase_ == Phase::Framed) rest();
    // At a fractional scale Qt asks the window manager for a resize increment (one of its own
    // pixels, rounded to the screen's) on the base size it was never given, the empty size scaled:
    // a negative one, on which fluxbox offers no resize at all. The base is no size.
    if (window && window->baseSize() != QSize(0, 0) && QGuiApplication::platformName() == "xcb")
        window->setBaseSize(QSize(0, 0));
    owner_->fitToScreen();
}

void WindowNegotiation::geometryTold(bool moved) {
    if (!moved) {
        // The size the user gives a resizable window (its design size until then): neither one a
        // fit gives it nor one another program or a state does, nor one the window manager gives
        // as it settles the window after either. Taken once no state has come with it: a window
        // manager tells a state after the size it gives for it.
        if (owner_ && owner_->resizable_ && !owner_->fitting_ && !inState() && !settling() && sizeAllowed() &&
            form_.size() != givenSize_)
            QTimer::singleShot(kStateToldMs, this, [this, given = form_.size()] {
                if (!inState() && !settling() && form_.size() == given) ownSize_ = given;
            });
    }
    if (frameMayBeKnown(false) || !owner_ || !visible()) return;
    // A size the fit does not allow came from another program (a script, a window rule, a tiling
    // helper: the window managers let a client's request pass the size hints). Answered once the
    // desktop has told all of it: its size comes before its place.
    if (!sizeAllowed()) answerSizeFromOutside(moved && nearlyAllowed());
    // The window manager places a window as it takes a state away: that is no move of the user's,
    // and the frame it draws there may lie off the area.
    else if (settling())
        settleAfterState();
    // Nor is one in a state: Qt's own answer to the state's size takes the state off the widget,
    // not off the window the window manager keeps in it.
    else if (inState())
        return;
    // A size the window manager gives a resizable window of its own accord (a window rule, applied
    // as the window is mapped, after the frame was seen) that takes its frame past the free area
    // where the window stands: the frame put back on the area (the size is taken as the window's own
    // as any the fit allows). A moment later, as for any size from outside: it may be a state's
    // first step.
    else if (!moved && phase_ == Phase::Framed && owner_->resizable_ && !owner_->fitting_ && !frameOnArea())
        QTimer::singleShot(kStateToldMs, this, [this, given = form_.size()] {
            if (!owner_ || !visible() || inState() || phase_ != Phase::Framed || form_.size() != given ||
                frameOnArea())
                return;
            answer();
        });
    // A move the fit did not make is the user's (or the window manager's on the user's behalf): it
    // becomes the window's place.
    else if (moved && frameSeen_)
        movedByUser();
}

void WindowNegotiation::xEvent(const void* message) {
    const auto xType = static_cast<const xcb_generic_event_t*>(message)->response_type & 0x7f;
    // Qt passes over the deletion of the window's state property: a window manager that deletes it
    // as the last state goes (fluxbox) leaves Qt taking the window for still in that state.
    if (xType == XCB_PROPERTY_NOTIFY && !stateCheck_.queued() && inState()) {
        const auto* p = static_cast<const xcb_property_notify_event_t*>(message);
        if (p->state == XCB_PROPERTY_DELETE && p->atom == netWmState()) stateCheck_.ask();
    }
    // The window manager tells the frame it draws around the window in a property of the window:
    // it takes its frame away for fullscreen and draws it again around the client where it stands
    // once the state is gone, with no move or resize Qt would tell of. Looked at once Qt has read
    // the property.
    if (xType == XCB_PROPERTY_NOTIFY && owner_ && visible() && form_.windowHandle() &&
        static_cast<const xcb_property_notify_event_t*>(message)->atom == frameExtents())
        frameCheck_.ask();
    if (xType == XCB_CONFIGURE_NOTIFY) {
        // The window manager's reply to the size asked: given, or another (a refusal, or another
        // program's size a moment later).
        const auto* c = static_cast<const xcb_configure_notify_event_t*>(message);
        const qreal scale = form_.windowHandle() ? form_.windowHandle()->devicePixelRatio() : 1.0;
        const QSize told(qRound(c->width / scale), qRound(c->height / scale));
        toldSize_ = told;
        if (askedSize_.isValid()) {
            if (isAllowedSize(told, askedSize_, askedSize_, scale)) {
                givenSize_ = told;
                askedSize_ = QSize();
                leftAsking();
            } else {
                replied_ = true;
            }
        }
        // Qt passes over a word from the desktop on the window's size or place that matches the last
        // it told, also where the suite has asked for another since: a window manager that keeps the
        // window where it was, or carries out only part of a request, leaves the widget at the
        // geometry asked for. Looked at once Qt has told what it tells.
        heldCheck_.ask();
    }
}

bool WindowNegotiation::eventFilter(QObject* watched, QEvent* e) {
    // The window is on the screen, so the window manager has framed it. It may have framed it
    // around the place its client already had, which changes neither place nor size: nothing else
    // tells of the frame then.
    if (e->type() == QEvent::Expose && watched == form_.windowHandle()) frameMayBeKnown(true);
    return QObject::eventFilter(watched, e);
}

// The frame's property changed: while the window manager settles the window that is one of its
// steps; otherwise the frame may be known now, or another than the one fitted with.
void WindowNegotiation::frameChanged() {
    if (settling())
        settleAfterState();
    else
        frameMayBeKnown(false);
}

// ---- shown, not yet framed -> framed -------------------------------------------------------

// The desktop tells the window's frame only once the window is shown and framed. A fit made before
// that is made again: with another frame than the real one it chose the wrong size or corner. Not
// inside an expose: queued then. True when it fits the window again.
bool WindowNegotiation::frameMayBeKnown(bool queued) {
    if (!owner_ || !visible() || !form_.windowHandle()) return false;
    const bool firstSight = !frameSeen_ && !form_.windowHandle()->frameMargins().isNull();
    if (firstSight) {
        frameSeen_ = true;
        if (phase_ == Phase::Unframed) {
            phase_ = Phase::Framed;
            atRest();
        }
    }
    // A size from outside comes with a frame of its own (none, for fullscreen): the answer to the
    // size, which waits for the state it may be, fits the window with it.
    if (!sizeAllowed()) return false;
    if (refit_.queued()) return true;
    if (!firstSight && form_.windowHandle()->frameMargins() == fittedFrame_) return false;
    if (!queued) {
        owner_->fitToScreen();
        return true;
    }
    refit_.ask();
    return true;
}

void WindowNegotiation::fitted() {
    fittedFrame_ = form_.windowHandle() && visible() ? form_.windowHandle()->frameMargins() : QMargins();
}

// ---- framed: the user's moves --------------------------------------------------------------

// A move that comes with a new size may be the window manager's for a state it tells a moment later
// (maximized, the frame's corner off the screen's edge), and so may one that comes with another frame
// (a window manager takes its frame away for fullscreen before it tells the state, and the frame's
// corner, as Qt reckons it from the client, moves by the frame's width where nothing moved). The
// user's drag of the title bar keeps both and is the user's at once. Both are the ones the window had
// when last at rest (Qt may tell the move of a new geometry before its size), never those of a move
// that is not taken yet, which may be a state's.
void WindowNegotiation::movedByUser() {
    const bool withSize = !isAllowedSize(standingSize(), restSize_, restSize_, form_.devicePixelRatioF()) ||
                          (form_.windowHandle() && form_.windowHandle()->frameMargins() != restFrame_);
    if (!withSize) {
        movedFromOutside();
        return;
    }
    // The place of this move, unless the window manager has done anything else with the window
    // meanwhile (a state, a size from outside, one it holds the window at).
    QTimer::singleShot(kStateToldMs, this, [this, ticket = ++moveTicket_, at = form_.pos()] {
        if (ticket != moveTicket_ || !owner_ || !visible() || inState() || settling()) return;
        movedFromOutside(at);
        atRest();
    });
}

void WindowNegotiation::movedFromOutside(std::optional<QPoint> to) {
    if (!owner_ || owner_->fitting_ || !visible()) return;
    const QPoint at = to.value_or(form_.pos());
    const double scale = form_.devicePixelRatioF();
    const auto mine = std::find_if(asked_.begin(), asked_.end(),
                                   [&](const QPoint& p) { return isAskedCorner(at, p, scale); });
    if (mine != asked_.end()) {
        // What the suite asked before this one is done with.
        asked_.erase(asked_.begin(), mine);
        return;
    }
    asked_.clear();
    owner_->keepPlace(at);
}

// ---- in a state, and out of it -------------------------------------------------------------

void WindowNegotiation::stateToldNow(int now) {
    const bool stated = (Qt::WindowStates(now) & kStates) != 0;
    if (stated) {
        phase_ = Phase::InState;
    } else if (phase_ == Phase::InState) {
        stateGone();
    }
}

bool WindowNegotiation::inState() const {
    return ((form_.windowState() |
             (form_.windowHandle() ? form_.windowHandle()->windowStates() : Qt::WindowNoState)) &
            kStates) != 0;
}

// The window's state property, as the window manager last wrote it, is gone: every state with it,
// once the property is still absent as the X server is asked (a window manager may write it again at
// once, as it goes from one state to another). Qt passes over a deletion and keeps the state it last
// read as the one it compares the next with, so it would take the same state given again for no
// change and tell nothing. It is made to read the property again, as on any other change of it, by
// that notice sent to the suite's own connection alone: the window manager is asked nothing, so no
// request of the suite's can undo a state it has given meanwhile.
void WindowNegotiation::statesDeleted() {
    if (!owner_ || !form_.windowHandle() || !inState()) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    const auto window = xcb_window_t(form_.winId());
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, netWmState(), XCB_ATOM_ANY, 0, 0), nullptr),
        &free);
    if (!reply || reply->type != XCB_ATOM_NONE) return;
    // The server sends 32 bytes of every event, more than this one holds.
    struct {
        xcb_property_notify_event_t event;
        char padding[32 - sizeof(xcb_property_notify_event_t)];
    } notice{};
    notice.event.response_type = XCB_PROPERTY_NOTIFY;
    notice.event.window = window;
    notice.event.atom = netWmState();
    notice.event.time = XCB_CURRENT_TIME;
    notice.event.state = XCB_PROPERTY_NEW_VALUE;
    // No event mask: the server gives the event to the client that made the window, and to no other.
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notice));
    xcb_flush(c);
}

void WindowNegotiation::stateGone() {
    ++moveTicket_;
    phase_ = Phase::Settling;
    backAfterState_ = sizeBackAfterState_ = true;
    backToOwn(true);
    settleAfterState();
}

// The window takes back its own place (where the code or the user last put it), and a resizable one
// its own size: the window manager's may be the size the suite answered in the state, when the state
// came after the size, and the place it gives back is often the screen's corner, where the state had
// the window.
void WindowNegotiation::backToOwn(bool withSize) {
    if (!owner_) return;
    if (withSize && owner_->resizable_ && ownSize_.isValid() && ownSize_ != standingSize()) sizeTo(ownSize_);
    owner_->move(owner_->left(), owner_->top());
}

// ---- settling after a state or an answer ---------------------------------------------------

// Once a state (fullscreen, maximized) is gone, the window manager gives the window back its frame
// and a place, in steps of its own: each is fitted, none is the user's, until a fit with the frame
// known finds the whole frame on the area.
void WindowNegotiation::settleAfterState() {
    settleCheck_.ask();
}

void WindowNegotiation::settleFit() {
    if (!owner_ || !visible() || !form_.windowHandle()) return;
    answer();
    unframedWaits_ = 0;
    settled_->start(kStateToldMs);
}

// Settled once the window manager has framed the window and done nothing more for a moment. A window
// that stays without a frame (no window manager, a state that stays) is settled a few moments later
// all the same: the watch must not tick on for good, nor keep the user's moves from being saved.
void WindowNegotiation::settleWatched() {
    if ((!form_.windowHandle() || form_.windowHandle()->frameMargins().isNull()) &&
        ++unframedWaits_ < kUnframedWaits) {
        settled_->start();
        return;
    }
    if (settling()) rest();
    // The window manager's last steps after a state may have undone what the window took back as the
    // state went.
    if (std::exchange(backAfterState_, false) && visible() && !inState())
        backToOwn(std::exchange(sizeBackAfterState_, false));
}

// Back at rest, at the size the window manager has done with: a move that comes with another size
// is not the user's at once (it may be the window manager's for a state it tells a moment later).
void WindowNegotiation::rest() {
    phase_ = refused_.isValid() ? Phase::Held : frameSeen_ ? Phase::Framed : Phase::Unframed;
    atRest();
}

// The size and the frame the window stands with at rest.
void WindowNegotiation::atRest() {
    restSize_ = standingSize();
    restFrame_ = form_.windowHandle() ? form_.windowHandle()->frameMargins() : QMargins();
}

// ---- answers to the desktop ----------------------------------------------------------------

// Answered once the desktop has told the place too (its size comes before its place), and a moment
// later still: a window manager that maximizes a window or makes it fullscreen tells the state
// after the size, and the state's size is not answered as another program's.
void WindowNegotiation::answerSizeFromOutside(bool moved) {
    ++moveTicket_;
    // Answered at the most the window may be: not undone by the size it takes back once a state
    // that went a moment before has settled.
    sizeBackAfterState_ = false;
    movedWithSize_ = movedWithSize_ || moved;
    if (answerQueued_) return;
    answerQueued_ = true;
    // Undone at once: a fight, answered less often once it goes on; one that comes later than the
    // answers come is answered as soon as may be again.
    if (lastAsk_.isValid() && lastAsk_.elapsed() < kAnswerGapMs) {
        if (++undone_ >= kUndoneBeforeLonger) answerGap_ = std::min(2 * answerGap_, kLongestAnswerGapMs);
    } else if (!lastAsk_.isValid() || lastAsk_.elapsed() > answerGap_) {
        undone_ = 0;
        answerGap_ = kAnswerGapMs;
    }
    QTimer::singleShot(kStateToldMs, this, [this] {
        answerQueued_ = false;
        const bool movedToo = std::exchange(movedWithSize_, false);
        // The place the window manager gave the window for a state is not the user's.
        const bool stated = inState();
        if (owner_ && visible()) {
            answer();
            // A move that came with a size near an allowed one is the user's: fluxbox gives a
            // window moved by a pager a size of its own with the move.
            if (movedToo && !stated) movedFromOutside();
        }
        // The window manager places the window again for the size answered (one larger than the
        // screen it may have moved to the screen's corner): those places are its own.
        if (phase_ != Phase::InState) phase_ = Phase::Settling;
        settleAfterState();
    });
}

// A fit in answer to what the desktop did with the window: at most one a quarter second, whatever
// comes meanwhile (one answer for all of it), so that another program that imposes its size again on
// every answer costs little; and none once the window manager has refused the suite's asks for longer
// than the bound.
void WindowNegotiation::answer() {
    if (!owner_ || !visible() || !form_.windowHandle()) return;
    if (refused_.isValid() && refused_.elapsed() >= kAskingBoundMs) return;
    if (lastAsk_.isValid() && lastAsk_.elapsed() < answerGap_) {
        if (!answerLater_->isActive()) answerLater_->start(int(answerGap_ - lastAsk_.elapsed()));
        return;
    }
    const QScopedValueRollback answering(answering_, true);
    owner_->fitToScreen();
}

// The fit gives a window of a fixed size that size as its least and its most (also one that
// scrolls), and a resizable one the most it may be.
bool WindowNegotiation::sizeAllowed() const {
    return isAllowedSize(standingSize(), form_.minimumSize(), form_.maximumSize(), form_.devicePixelRatioF());
}

// Off an allowed size by no more than the frame: fluxbox gives a window a pager moves the size of
// its frame rather than its client's. A move that comes with such a size may be the user's; one that
// comes with any other (the screen's for fullscreen, one past the screen) is the window manager's
// place for that size.
bool WindowNegotiation::nearlyAllowed() const {
    if (!owner_) return false;
    const QMargins frame = owner_->frameMargins();
    const QSize across(frame.left() + frame.right(), frame.top() + frame.bottom());
    return isAllowedSize(standingSize(), form_.minimumSize() - across, form_.maximumSize() + across,
                         form_.devicePixelRatioF());
}

// The whole frame on the free area of the window's screen, within a pixel either way (the rounding
// of a fractional scale).
bool WindowNegotiation::frameOnArea() const {
    if (!owner_ || !form_.screen()) return true;
    const QRect frame = standingGeometry().marginsAdded(owner_->frameMargins());
    return form_.screen()->availableGeometry().adjusted(-1, -1, 1, 1).contains(frame);
}

// ---- held at a geometry of the window manager's --------------------------------------------

// The window manager holds the window at a size or place other than the one asked and told it
// nowhere else: refused. A window manager may keep a window where it is for a while (fluxbox, having
// sized a window by a rule as it maps it, keeps it at that size for about a second), so the fit is
// asked again a few times, each a while later than the one before, within the bound on asking from
// the first refusal on: no geometry the window manager gives meanwhile starts the tries afresh, only
// one the suite allows does (or an ask of its own). Then the window manager's geometry stands.
void WindowNegotiation::heldElsewhere() {
    if (!owner_ || !visible() || !form_.windowHandle() || owner_->fitting_) return;
    // A size from outside that Qt did not tell: the widget never took the size between (the one the
    // suite asked, given a moment before), so to Qt the imposed size was no change.
    if (!answerQueued_ && !sizeAllowed()) answerSizeFromOutside(false);
    if (!heldElsewhereNow()) {
        if (sizeAllowed()) leftAsking();
        return;
    }
    // Only the window manager's own answer to a size asked is a refusal: a window that stands
    // elsewhere than Qt's widget a moment while another program imposes its size is no refusal.
    if (askedSize_.isValid() && replied_ && !refused_.isValid()) refused_.start();
    // A moment later: what Qt does tell it tells by then.
    if (!heldTimer_->isActive() && heldTries_ < kHeldTries) heldTimer_->start(kStateToldMs);
    if (phase_ == Phase::Framed || phase_ == Phase::Unframed) phase_ = Phase::Held;
}

// The size asked was answered with another, or the desktop stands beyond what the rounding of a
// fractional scale puts between Qt's two words on one geometry from the one Qt asked for.
bool WindowNegotiation::heldElsewhereNow() const {
    return (askedSize_.isValid() && replied_) ||
           !isAskedGeometry(standingGeometry(), form_.geometry(), form_.devicePixelRatioF());
}

void WindowNegotiation::fitHeld() {
    if (!owner_ || !visible() || !form_.windowHandle() || inState()) return;
    if (!heldElsewhereNow()) return;
    // Where no size was refused, the window manager holds it at a place of its own: asked again a few
    // times at each place it gives.
    const QRect standing = standingGeometry();
    if (!refused_.isValid() && standing != heldAt_) {
        heldAt_ = standing;
        heldTries_ = 0;
    }
    if (heldTries_ >= kHeldTries) return;
    ++moveTicket_;
    answer();
    phase_ = Phase::Settling;
    settleAfterState();
    if (++heldTries_ < kHeldTries) heldTimer_->start(kStateToldMs << heldTries_);
}

// The window manager has given what was asked, or the suite asks of its own: no refusal stands.
void WindowNegotiation::leftAsking() {
    refused_.invalidate();
    heldTries_ = 0;
    heldTimer_->stop();
    if (phase_ == Phase::Held) rest();
}

// ---- asking the window manager -------------------------------------------------------------

QRect WindowNegotiation::standingGeometry() const {
    if (!form_.windowHandle() || !form_.windowHandle()->isVisible()) return form_.geometry();
    const QRect told = form_.windowHandle()->geometry();
    return toldSize_.isValid() ? QRect(told.topLeft(), toldSize_) : told;
}

QSize WindowNegotiation::fitSize() const {
    return askedSize_.isValid() ? askedSize_ : standingSize();
}

QPoint WindowNegotiation::standingPos() const {
    return form_.pos() + (standingGeometry().topLeft() - form_.geometry().topLeft());
}

// A shown window on X is asked for its size over the X connection, not through Qt: Qt writes the
// window's size hints again with every size it asks, also where nothing in them changed, and takes
// the size asked for the window's own before the window manager has given it. The widget takes the
// size once the window manager gives it (Qt tells it then). Elsewhere, and before the window is on
// the screen, Qt asks.
void WindowNegotiation::sizeTo(const QSize& to) {
    if (!askedOverX()) {
        if (form_.size() != to)
            form_.resize(to);
        else if (form_.windowHandle() && standingSize() != to)
            form_.windowHandle()->resize(to);
        return;
    }
    if (standingSize() == to && form_.size() == to) return;
    // Asked a moment ago and not answered yet.
    if (askedSize_ == to && lastAsk_.isValid() && lastAsk_.elapsed() < kAnswerGapMs) return;
    askedSize_ = to;
    replied_ = false;
    askSize(to);
    asked();
}

bool WindowNegotiation::askedOverX() const {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>() && form_.windowHandle() &&
           form_.windowHandle()->isExposed() && visible();
}

void WindowNegotiation::askSize(const QSize& size) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !form_.windowHandle()) return;
    const qreal scale = form_.windowHandle()->devicePixelRatio();
    const quint32 native[] = {quint32(std::clamp(qRound(size.width() * scale), 1, 32767)),
                              quint32(std::clamp(qRound(size.height() * scale), 1, 32767))};
    xcb_configure_window(x11->connection(), xcb_window_t(form_.winId()),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, native);
    xcb_flush(x11->connection());
}

void WindowNegotiation::placeFrame(const QPoint& at) {
    constexpr std::size_t kRemembered = 8;
    std::erase(asked_, at);
    asked_.push_back(at);
    if (asked_.size() > kRemembered) asked_.erase(asked_.begin());
    placeTo(at);
}

void WindowNegotiation::placeTo(const QPoint& to) {
    // Qt asks for a place with the size it has for the widget, which may be neither the one asked
    // over the X connection nor the one the window stands at (Qt gives the widget the desktop's word
    // a moment after it came, and a window manager that restores a window in steps may have taken
    // the next meanwhile): the size wanted is asked again after it (the X server carries out a
    // client's requests in order).
    const QSize wanted = fitSize();
    // Where Qt knows no frame for a shown window (framed anew after fullscreen, the frame told later
    // than the move), it places the client, not the frame, at the corner it is given, and reckons
    // the frame's corner from the client: the window manager is then asked to put the frame's corner
    // there itself, as it is where Qt takes the window for already there.
    QWindow* window = form_.windowHandle();
    const bool shown = window && window->isVisible();
    if (shown && window->frameMargins().isNull())
        window->setFramePosition(to);
    else if (form_.pos() != to)
        form_.move(to);
    else if (shown && !isAskedCorner(standingPos(), to, form_.devicePixelRatioF()))
        window->setFramePosition(to);
    else
        return;
    if (askedOverX() && (askedSize_.isValid() || form_.size() != wanted)) askSize(wanted);
    asked();
}

// The suite has asked the window manager for something: in answer to the desktop, or of its own
// (the code, a show, a new screen), which starts the talk afresh.
void WindowNegotiation::asked() {
    if (!visible()) return;
    lastAsk_.start();
    if (!answering_) leftAsking();
}
