#include "main/internet_links.h"

void Form99::build() {}

void Form99::onLoad() {
    createHostObject();
}
