#include "main/friends.h"

void Form25::build() {}

void Form25::onLoad() {
    createHostObject();
}
