#include "runtime/window_fit.h"

#include <algorithm>
#include <cmath>

namespace {
// At a fractional scale the area's size in Qt's pixels is rounded up: a pixel less of it stays on
// the screen.
QRect usableArea(const WindowFitInput& in) {
    const int rounding = in.scale == std::floor(in.scale) ? 0 : 1;
    return in.area.adjusted(0, 0, -rounding, -rounding);
}
} // namespace

QSize largestClient(const WindowFitInput& in) {
    return usableArea(in).size().shrunkBy(in.frame).expandedTo(QSize(1, 1));
}

WindowFit fitWindow(const WindowFitInput& in) {
    const QRect area = usableArea(in);
    const QSize room = largestClient(in);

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
    const QSize outer = fit.client.grownBy(in.frame);
    const auto inside = [](int at, int from, int span, int length) {
        return std::max(from, std::min(at, from + span - length));
    };
    fit.at = QPoint(inside(in.at.x(), area.x(), area.width(), outer.width()),
                    inside(in.at.y(), area.y(), area.height(), outer.height()));
    return fit;
}

bool isAskedCorner(const QPoint& reported, const QPoint& asked, double scale) {
    const int slack = scale == std::floor(scale) ? 0 : 1;
    const QPoint off = reported - asked;
    return std::abs(off.x()) <= slack && std::abs(off.y()) <= slack;
}
