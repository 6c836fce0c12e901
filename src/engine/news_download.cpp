#include "engine/news_download.h"

void Form13::build() {}

void Form13::onLoad() {
    createHostObject();
}
