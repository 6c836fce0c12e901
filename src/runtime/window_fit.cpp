#include "runtime/window_fit.h"

#include <algorithm>
#include <cmath>

namespace {
// At a whole scale every pixel of Qt's is a whole number of the screen's, and every number Qt tells
// is exact.
bool isWhole(double scale) {
    return scale == std::floor(scale);
}

// How far a number Qt reports may read off the one asked for: one of its pixels at a fractional
// scale, where it rounds each number on its own, none at a whole one.
int roundingSlack(double scale) {
    return isWhole(scale) ? 0 : 1;
}

// One direction of the screen (across or down), as the fit needs it. Qt tells every number in its
// own pixels, each `scale` of the screen's and each rounded on its own; the frame lies on the
// screen's pixels. At a fractional scale the fit therefore asks, for each place it considers,
// where Qt and the window manager will really put the frame's edges, taking every number Qt told
// at the most (or the least) it may stand for. At a whole scale every number is exact.
class Axis {
public:
    Axis(int screenStart, int screenLength, int from, int length, int nearSide, int farSide, double scale)
        : origin_(screenStart), from_(from), length_(length), nearSide_(nearSide), farSide_(farSide),
          scale_(scale), whole_(isWhole(scale)) {
        // The area's edges in the screen's pixels, from the screen's own edge. Qt rounds the area's
        // start, its length and the screen's length each on its own, so with a panel before the
        // area an area that ends on the screen's last pixel may read a Qt pixel short of the
        // screen's end, or one past it. An end that may be the screen's is taken for it, and the
        // start is then no later than that end less the least the length may be: a panel too thin
        // to be told from the roundings (a few screen pixels) is taken for none, as one under half a
        // Qt pixel always is. Any other edge is anywhere a Qt pixel's rounding allows.
        const int start = from - screenStart;
        const Span first = start == 0 ? Span{0, 0} : span(start), size = span(length),
                   screen = span(screenLength);
        const Span last{first.least + size.least, first.most + size.most};
        if (last.most >= screen.least && last.least <= screen.most) {
            areaEnd_ = std::max(last.least, screen.least);
            areaStart_ = std::min(first.most, std::min(last.most, screen.most) - size.least);
        } else {
            areaEnd_ = last.least;
            areaStart_ = first.most;
        }
    }

    // The first corner, from the area's near edge on, that puts the frame's near edge on the area.
    int firstCorner() const {
        int corner = from_;
        for (int step = 0; step < kSteps && !whole_; ++step, ++corner)
            if (frameStart(corner) >= areaStart_) break;
        return corner;
    }
    // The last corner that keeps the far edge of a frame around `client` on the area (before the
    // first corner for a frame larger than the area).
    int lastCorner(int client) const {
        int corner = from_ + length_ - (nearSide_ + client + farSide_);
        for (int step = 0; step < kSteps && !whole_; ++step, --corner)
            if (frameEnd(corner, client) <= areaEnd_) break;
        return corner;
    }
    // The largest client whose frame lies on the area from the first corner on (at least 1).
    int room() const {
        const int corner = firstCorner();
        int client = length_ - nearSide_ - farSide_ - (corner - from_);
        for (int step = 0; step < kSteps && !whole_; ++step, --client)
            if (frameEnd(corner, client) <= areaEnd_) break;
        return std::max(client, 1);
    }

private:
    // Qt's roundings take the frame at most a few of its pixels past where its own numbers put it.
    static constexpr int kSteps = 4;
    // Where Qt puts a length of its pixels on the screen.
    int onScreen(int qt) const { return int(std::lround(qt * scale_)); }
    // The most and the least screen pixels a length Qt tells as `qt` may be.
    int most(int qt) const { return whole_ ? onScreen(qt) : int(std::ceil((qt + 0.5) * scale_)) - 1; }
    int least(int qt) const { return whole_ ? onScreen(qt) : int(std::ceil((qt - 0.5) * scale_)); }
    struct Span {
        int least, most;
    };
    Span span(int qt) const { return {least(qt), most(qt)}; }
    // Qt puts a frame's corner where asked one of two ways: it places the client the frame's near
    // side (as Qt tells it) past the corner, rounded to the screen's pixels, and the window manager
    // draws the side before the client; or it asks the window manager to put the frame's corner
    // there, rounded, and the client comes the side (as drawn) after it. The fit takes the worse.
    // The frame's near edge for its corner at `corner`, at the earliest.
    int frameStart(int corner) const {
        const int at = corner - origin_;
        return std::min(onScreen(at + nearSide_) - most(nearSide_), onScreen(at));
    }
    // The frame's far edge for its corner at `corner` around `client`, at the latest.
    int frameEnd(int corner, int client) const {
        const int at = corner - origin_;
        return std::max(onScreen(at + nearSide_), onScreen(at) + most(nearSide_)) + onScreen(client) +
               most(farSide_);
    }

    int origin_, from_, length_, nearSide_, farSide_;
    double scale_;
    bool whole_;
    int areaStart_ = 0, areaEnd_ = 0;
};

// The screen the window is on; without one, the area is the whole screen.
QRect screenOf(const WindowFitInput& in) {
    return in.screen.isEmpty() ? in.area : in.screen;
}

Axis across(const WindowFitInput& in) {
    const QRect s = screenOf(in);
    return {s.x(), s.width(), in.area.x(), in.area.width(), in.frame.left(), in.frame.right(), in.scale};
}

Axis down(const WindowFitInput& in) {
    const QRect s = screenOf(in);
    return {s.y(), s.height(), in.area.y(), in.area.height(), in.frame.top(), in.frame.bottom(), in.scale};
}
} // namespace

QSize largestClient(const WindowFitInput& in) {
    return QSize(across(in).room(), down(in).room());
}

WindowFit fitWindow(const WindowFitInput& in) {
    const Axis x = across(in), y = down(in);
    const QSize room(x.room(), y.room());

    WindowFit fit;
    if (in.resizable) {
        fit.client = in.client.boundedTo(room);
    } else {
        // A scroll bar one way takes room the other way: a window cut in height grows by the
        // vertical bar's width, so it need not scroll across as well, unless that too is cut.
        for (int pass = 0; pass < 2; ++pass) {
            fit.down = in.client.height() + (fit.across ? in.scrollBar : 0) > room.height();
            fit.across = in.client.width() + (fit.down ? in.scrollBar : 0) > room.width();
        }
        fit.client = QSize(std::min(in.client.width() + (fit.down ? in.scrollBar : 0), room.width()),
                           std::min(in.client.height() + (fit.across ? in.scrollBar : 0), room.height()));
    }
    // What lies beyond the area's edge is out of reach: the far edge is pulled in first, then the
    // near one, so a frame too large for the area keeps its title bar on it.
    fit.at = QPoint(std::max(x.firstCorner(), std::min(in.at.x(), x.lastCorner(fit.client.width()))),
                    std::max(y.firstCorner(), std::min(in.at.y(), y.lastCorner(fit.client.height()))));
    return fit;
}

bool isAskedCorner(const QPoint& reported, const QPoint& asked, double scale) {
    const int slack = roundingSlack(scale);
    const QPoint off = reported - asked;
    return std::abs(off.x()) <= slack && std::abs(off.y()) <= slack;
}

bool isAllowedSize(const QSize& reported, const QSize& least, const QSize& most, double scale) {
    const int slack = roundingSlack(scale);
    const QSize grown = reported.grownBy(QMargins(0, 0, slack, slack));
    const QSize shrunk = reported.shrunkBy(QMargins(0, 0, slack, slack));
    return grown.expandedTo(least) == grown && shrunk.boundedTo(most) == shrunk;
}

bool isAskedGeometry(const QRect& reported, const QRect& asked, double scale) {
    return isAskedCorner(reported.topLeft(), asked.topLeft(), scale) &&
           isAllowedSize(reported.size(), asked.size(), asked.size(), scale);
}
