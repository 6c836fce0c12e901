#pragma once
// Where a window goes on its screen and how large it is, worked out from plain numbers, so the
// rule can be checked without a desktop. All sizes are in Qt's (device-independent) pixels.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

struct WindowFitInput {
    QSize client;       // the client area as designed (a resizable window: as it is now)
    QRect area;         // the available area of the window's screen (no panels, no task bar)
    QMargins frame;     // the window manager's frame around the client area (title bar, borders)
    int scrollBar = 0;  // the room a scroll bar takes from the area it scrolls
    QPoint at;          // where the window asks for its frame's top-left corner
    double scale = 1.0; // the screen's device pixel ratio
    bool resizable = false;
    QRect screen; // the whole screen the area lies on (none: the area is the whole screen)
};

struct WindowFit {
    QSize client;        // the client area the window is given
    bool down = false;   // it scrolls up and down (its designed height does not fit)
    bool across = false; // it scrolls across
    QPoint at;           // its frame's top-left corner
    bool operator==(const WindowFit&) const = default;
};

// A window that fits the area keeps its designed client area and is only moved, as little as
// needed, so that its whole frame lies inside the area. One that does not fit is cut to the area
// less its frame and shows its designed client area in a scrolling area; a resizable window is
// only made smaller. A frame larger than the area still keeps its top-left corner (the title bar
// and its close box) inside it. At a fractional scale "inside" holds in the screen's own pixels,
// wherever Qt's roundings of the numbers given here, and of the place it is given, fall.
WindowFit fitWindow(const WindowFitInput& in);

// The largest client area a window may have on the area: the area less its frame, so that no
// window is ever larger than its screen's free area, whatever size a window manager would give it.
QSize largestClient(const WindowFitInput& in);

// Whether the corner the desktop reports for a window's frame is `asked`, a corner the suite placed
// it at. Qt tells a frame's corner in its own pixels, each `scale` pixels of the screen: at a
// fractional scale no whole number of them may name the pixel the frame stands on, and the corner
// Qt reports is the client's place less the frame's width, each rounded on its own, so a frame
// placed exactly where asked may read one pixel off either way. At a whole scale it reads exactly.
bool isAskedCorner(const QPoint& reported, const QPoint& asked, double scale);

// Whether the size the desktop reports for a window lies within `least` and `most`, the sizes the
// suite allows it. At a fractional scale the window manager may give a window a screen pixel less
// or more than Qt asked for, which Qt reads as a pixel off: that is still the size allowed.
bool isAllowedSize(const QSize& reported, const QSize& least, const QSize& most, double scale);

// Whether the geometry the desktop reports for a window's client is `asked`, within the same
// rounding as a corner (isAskedCorner) and a size (isAllowedSize).
bool isAskedGeometry(const QRect& reported, const QRect& asked, double scale);
