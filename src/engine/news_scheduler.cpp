#include "engine/news_scheduler.h"

void Form24::build() {}

void Form24::onLoad() {
    createHostObject();
}
