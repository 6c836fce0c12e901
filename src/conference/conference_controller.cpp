#include "conference/conference_controller.h"

void Form6::build() {}

void Form6::onLoad() {
    createHostObject();
}
