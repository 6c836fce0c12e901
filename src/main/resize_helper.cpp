#include "main/resize_helper.h"

#include "runtime/failures.h"
#include "runtime/tool_window.h"
#include "runtime/vb.h"

#include <cmath>

QSize clsResize::currentSize() const {
    if (formSize) return formSize();
    if (!form_) return {};
    // The client area as the form reports it (not what a small screen shows of it), pixels to
    // twips, the inverse of twips().
    const QSize pixels = form_->clientSize();
    const double perPixel = 15.0 / twipsScale();
    return {int(std::lround(pixels.width() * perPixel)), int(std::lround(pixels.height() * perPixel))};
}

void clsResize::RememberFormSize() {
    const QSize s = currentSize();
    rememberedHeight_ = int(vb::roundHalfEven(s.height()));
    rememberedWidth_ = int(vb::roundHalfEven(s.width()));
}

void clsResize::FormInitialize(ToolWindow& form) {
    form_ = &form;
    RememberFormSize();
}

void clsResize::FormResize() {
    if (!form_) return;
    const QSize s = currentSize();
    const double heightFactor = rememberedHeight_ == 0 ? 1.0 : double(s.height()) / rememberedHeight_;
    const double widthFactor = rememberedWidth_ == 0 ? 1.0 : double(s.width()) / rememberedWidth_;
    // Positions inside a frame are relative to it, so a frame and its contents scale together.
    for (const auto& c : form_->controls()) {
        Control& control = *c;
        skipFailing([&] { control.setHeight(control.Height() * heightFactor); });
        skipFailing([&] { control.setWidth(control.Width() * widthFactor); });
        skipFailing([&] { control.setTop(control.Top() * heightFactor); });
        skipFailing([&] { control.setLeft(control.Left() * widthFactor); });
    }
    RememberFormSize();
}
