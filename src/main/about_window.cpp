#include "main/about_window.h"

void Form14::build() {}

void Form14::onLoad() {
    createHostObject();
}
