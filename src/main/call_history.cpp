#include "main/call_history.h"

void Form27::build() {}

void Form27::onLoad() {
    createHostObject();
}
