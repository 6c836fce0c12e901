#include "main/about_window.h"

void Form14::build() {
    setClientSize(6000, 4000);
    Version.make(120, 120, 5700, 285);
}

void Form14::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign()));
    Version->setCaption(caption());
}
