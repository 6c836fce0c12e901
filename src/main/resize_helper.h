#pragma once
// Keeps every control of a window in proportion to the window's size. The window creates one
// with its instance, hands itself to FormInitialize, and calls FormResize on every resize.
#include <QSize>
#include <functional>

class ToolWindow;

class clsResize {
public:
    // Keeps the form and remembers its size.
    void FormInitialize(ToolWindow& form);
    // Scales every control, frames' contents too, by the new size over the remembered one, then
    // remembers the new size. A dimension remembered as 0 gives the factor 1.
    void FormResize();
    // The form's size in twips: its client area, since a window's frame on this desktop is known
    // only once the window manager has placed it. Replaceable for tests.
    std::function<QSize()> formSize;

private:
    void RememberFormSize();
    QSize currentSize() const;

    ToolWindow* form_ = nullptr;
    int rememberedHeight_ = 0;
    int rememberedWidth_ = 0;
};
