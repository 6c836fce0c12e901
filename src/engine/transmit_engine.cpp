#include "engine/transmit_engine.h"

void Form1::build() {}

void Form1::onLoad() {
    createHostObject();
}
