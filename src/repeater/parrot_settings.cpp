#include "repeater/parrot_settings.h"

void frmSettings::build() {
    setClientSize(5000, 4000);
}

void frmSettings::onLoad() {
    setCaption("Parrot Audio Settings");
}
