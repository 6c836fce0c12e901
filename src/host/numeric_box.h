#pragma once
// Digits-only and capital-letter text boxes. The style is a property of the box that its owner
// applies again on every change of the box (the load's setting of a stored value counts), so a
// box gets it with its first change. It filters what the user types or pastes; text the program
// writes stands as written, and the box never checks its own text.
#include "runtime/tool_window.h"

namespace NumericBox {
// Lets only digits be typed or pasted into the box. Owners call it from the box's change
// handler; a box that cannot be reached is passed over, since the style is a convenience and
// must not abandon the rest of the handler.
void apply(TextBox& box);
void apply(Ctl<TextBox>& box);
} // namespace NumericBox

namespace CallsignBox {
// Makes typed or pasted letters appear as capitals. Unlike the digits-only style, a failure to
// reach the box is the caller's failure.
void apply(TextBox& box);
void apply(Ctl<TextBox>& box);
} // namespace CallsignBox
