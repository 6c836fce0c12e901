#include "runtime/failures.h"

#include "runtime/vb.h"

void skipFailing(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
        // the step's failure is ignored: the handler goes on
    }
}
