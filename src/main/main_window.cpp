#include "main/main_window.h"

void Form5::build() {
    setClientSize(8730, 6300);
}

void Form5::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign()));
}
