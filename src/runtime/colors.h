#pragma once
// Colours as the original platform stores them: 0x00BBGGRR, or a system colour 0x800000nn.
#include <QColor>
#include <cstdint>

namespace vbcolor {
constexpr uint32_t Red = 0x0000FF;   // 255
constexpr uint32_t Green = 0x00FF00; // 65280
constexpr uint32_t Blue = 0xFF0000;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t DarkGrey = 0x404040;
constexpr uint32_t LightGreen = 0x80FF80;
constexpr uint32_t ButtonFace = 0x8000000F;
constexpr uint32_t ButtonText = 0x80000012;
constexpr uint32_t WindowBackground = 0x80000005;
constexpr uint32_t WindowText = 0x80000008;

// A colour from its red, green and blue parts, as the original platform's RGB function makes it.
constexpr uint32_t rgb(int red, int green, int blue) {
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

// The colour to paint for a stored value (system colours from the application palette).
QColor toQColor(uint32_t value);
} // namespace vbcolor
