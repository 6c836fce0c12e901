#include "main/call_history.h"

void Form27::build() {
    setClientSize(6000, 4000);
}

void Form27::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Connect History", " "));
}
