#include "chat/sysop_messages.h"

void Form126::build() {}

void Form126::onLoad() {}
