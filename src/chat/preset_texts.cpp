#include "chat/preset_texts.h"

void Form116::build() {}

void Form116::onLoad() {
    createHostObject();
}
