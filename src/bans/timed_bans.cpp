#include "bans/timed_bans.h"

void Form321::build() {}

void Form321::onLoad() {
    createHostObject();
}
