#include "chat/greetings.h"

void Form10::build() {}

void Form10::onLoad() {
    createHostObject();
}
