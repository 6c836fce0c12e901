#pragma once
// The talk between a tool window and the desktop: what the window manager (or another program) does
// with the window's size, place and state, and what the window answers. Qt tells only part of it,
// and tells some of it late or not at all, so the window keeps its own idea of where it stands with
// the window manager, one phase at a time, and reads what Qt passes over from the X server itself.
// The rule the window is fitted by is window_fit.h's; ToolWindow applies it (fitToScreen).
#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

class QEvent;
class QTimer;
class QWidget;
class ToolWindow;

// A check made once from the event loop, however often it is asked for before it runs: many words
// from the desktop may ask for it at once, and it reads what they all left.
class QueuedCheck {
public:
    QueuedCheck(QObject* context, std::function<void()> check)
        : context_(context), check_(std::move(check)) {}
    void ask();
    bool queued() const { return queued_; }

private:
    QObject* context_;
    std::function<void()> check_;
    bool queued_ = false;
};

class WindowNegotiation : public QObject {
public:
    // Where the window stands with the window manager. One at a time: a state outweighs everything
    // else, and the window manager's own steps after a state or an answer outweigh the user's moves.
    enum class Phase {
        Unframed, // shown, not yet framed: the fit reckons with the frame the other windows have
        Framed,   // framed and left alone: a move the suite did not ask for is the user's
        InState,  // maximized or fullscreen: the window manager's size and place, no fit
        Settling, // after a state or an answer: the window manager's places, fitted, none the user's
        Held,     // held at a geometry of the window manager's: asked again a few times, later each
                  // time, within some seconds of its first refusal, then left to it
    };

    WindowNegotiation(QWidget& form, ToolWindow& owner);
    WindowNegotiation(const WindowNegotiation&) = delete;
    WindowNegotiation& operator=(const WindowNegotiation&) = delete;

    // The form no longer belongs to its tool window (unloaded, freed a moment later).
    void detach() { owner_ = nullptr; }

    // What the form hears: it was shown; Qt told a new size or place (after the form took it);
    // an X event reached it (Qt reads it after this).
    void shown();
    void geometryTold(bool moved);
    void xEvent(const void* message);

    // In a state as the widget or as the window has it (the window manager's word).
    bool inState() const;
    // The geometry the desktop last told for the window. Qt takes a size it asked for as the
    // widget's own at once, so a window manager that let the request pass without carrying it out
    // (fluxbox as it first maps a window a rule sizes) leaves the widget at a size the window does
    // not have. Until the window is on the screen (also while it is told it is shown) it has the
    // widget's.
    QRect standingGeometry() const;
    QSize standingSize() const { return standingGeometry().size(); }
    // The frame's corner where the desktop last said the window stands.
    QPoint standingPos() const;
    // The size a resizable window is fitted with: the one asked of the window manager while it has
    // not given it yet (the return after a state may be told before the window manager has given
    // back the size), else the one it stands at.
    QSize fitSize() const;
    // Asks the window manager for the client size `to` (also where Qt takes the window for already
    // at that size).
    void sizeTo(const QSize& to);
    // Moves the frame's corner to `at`, remembered as a place the suite asked for.
    void placeFrame(const QPoint& at);
    // The fit has run with the frame the window manager had drawn then.
    void fitted();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Puts the frame's corner at `to` also where Qt takes the window for already there.
    void placeTo(const QPoint& to);
    bool visible() const;
    bool settling() const { return phase_ == Phase::Settling; }
    // Back to rest once the window manager is done: framed or not yet, or held.
    void rest();
    void atRest();
    // The window was moved: where the suite asked for it, or by the user, whose place it keeps.
    // A corner reported within the rounding of a fractional scale of one asked for is the suite's
    // (isAskedCorner in window_fit.h). `to`: where the move put the frame's corner (none: where it
    // stands now).
    void movedFromOutside(std::optional<QPoint> to = std::nullopt);
    bool frameMayBeKnown(bool queued);
    void stateToldNow(int states);
    void answerSizeFromOutside(bool moved);
    void answer();
    // A size is asked over the X connection once the window is on the screen on X.
    bool askedOverX() const;
    void askSize(const QSize& size);
    void asked();
    void leftAsking();
    void heldElsewhere();
    bool heldElsewhereNow() const;
    void fitHeld();
    void movedByUser();
    void statesDeleted();
    void stateGone();
    void backToOwn(bool withSize);
    void settleAfterState();
    void settleFit();
    void settleWatched();
    void frameChanged();
    bool sizeAllowed() const;
    bool nearlyAllowed() const;
    bool frameOnArea() const;

    QWidget& form_;
    ToolWindow* owner_;
    Phase phase_ = Phase::Unframed;
    bool frameSeen_ = false; // the frame known since the last show: at rest the window is Framed
    bool watching_ = false;
    QMargins fittedFrame_; // the frame the window manager had drawn at the last fit (none: none yet)
    // The corners the suite last asked for, oldest first: the desktop reports each a moment later,
    // and one that comes late must not read as the user's move.
    std::vector<QPoint> asked_;

    // The checks queued by the desktop's words, each made once what Qt does tell it has told.
    QueuedCheck refit_, frameCheck_, stateCheck_, heldCheck_, settleCheck_;

    // Answering a size from outside: it waits for the state it may be.
    bool answerQueued_ = false;
    bool movedWithSize_ = false; // the size from outside came with a move

    // Held: how often the fit was asked again since the window manager first refused, and since
    // when it refuses (none: it gave what was asked, or the suite has asked of its own since).
    QTimer* heldTimer_ = nullptr;
    int heldTries_ = 0;
    QElapsedTimer refused_;
    QRect heldAt_; // where the window manager held the window at the last try, no size refused

    // Settling: a state went meanwhile, so the window takes back its own place once settled, and
    // its own size unless a size from outside has been answered since.
    QTimer* settled_ = nullptr;
    bool backAfterState_ = false;
    bool sizeBackAfterState_ = false;
    int unframedWaits_ = 0;

    // Answers: the last ask, the answer put off until a quarter second has passed since, and the
    // size asked over the X connection that the window manager has not given yet (none: given).
    QElapsedTimer lastAsk_;
    int answerGap_ = 250; // the least time between two answers now
    int undone_ = 0;      // answers another program undid at once, in a row
    QTimer* answerLater_ = nullptr;
    bool answering_ = false;
    QSize askedSize_;
    bool replied_ = false; // the window manager answered that ask with another size
    QSize givenSize_;      // the size the window manager last gave as asked
    // The size the desktop last told for the shown window (none: none since it was shown). Qt
    // takes the geometry it asks for the window's own at once, also a size it sends along with a
    // place it asks.
    QSize toldSize_;

    QSize ownSize_;      // a resizable window's own size (none: not shown yet)
    QSize restSize_;     // the size the window stood at when last at rest
    QMargins restFrame_; // and the frame the window manager had drawn around it
    int moveTicket_ = 0; // the move with a size last waited on; one more drops it
};
