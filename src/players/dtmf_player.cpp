#include "players/dtmf_player.h"

void Form23::build() {}

void Form23::onLoad() {
    createHostObject();
}
