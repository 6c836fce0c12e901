#include "repeater/talking_clock.h"

void Form20::build() {}

void Form20::onLoad() {
    createHostObject();
}
