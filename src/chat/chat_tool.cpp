#include "chat/chat_tool.h"

void Messages::build() {}

void Messages::onLoad() {
    createHostObject();
}
