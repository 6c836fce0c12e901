/*
 * Sets digits-only or capital-letter input on text boxes; only the digits-only wrapper form skips
 * failures.
 */
#include "host/numeric_box.h"

#include "runtime/failures.h"

void NumericBox::apply(TextBox& box) {
    box.setDigitsOnly(true);
}

void NumericBox::apply(Ctl<TextBox>& box) {
    skipFailing([&] { apply(*box); });
}

void CallsignBox::apply(TextBox& box) {
    box.setUpperCase(true);
}

void CallsignBox::apply(Ctl<TextBox>& box) {
    apply(*box);
}
