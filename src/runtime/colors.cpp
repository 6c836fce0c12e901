/*
 * Turns a stored colour value into a QColor.
 */
#include "runtime/colors.h"

#include <QApplication>
#include <QPalette>

QColor vbcolor::toQColor(uint32_t value) {
    // The high bit marks a system colour: its low byte picks a palette role, and any index without
    // a case gets the Window colour.
    if (value & 0x80000000u) {
        QPalette pal = QApplication::palette();
        switch (value & 0xFF) {
        case 0x05:
            return pal.color(QPalette::Base);
        case 0x08:
            return pal.color(QPalette::Text);
        case 0x0F:
            return pal.color(QPalette::Button);
        case 0x12:
            return pal.color(QPalette::ButtonText);
        default:
            return pal.color(QPalette::Window);
        }
    }
    // The low byte is red, so 0x0000FF gives red 255, green 0, blue 0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
