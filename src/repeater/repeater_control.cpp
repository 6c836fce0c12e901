#include "repeater/repeater_control.h"

void Form22::build() {}

void Form22::onLoad() {
    createHostObject();
}
