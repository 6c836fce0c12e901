#include "main/daily_schedule.h"

void Form30::build() {}

void Form30::onLoad() {
    createHostObject();
}
