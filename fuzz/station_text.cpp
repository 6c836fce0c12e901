// The station text the node sends (the information a linked station or conference publishes),
// through every window that handles it.
#include "fuzz_suite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzSuite* fs = new FuzzSuite;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    fs->run([&] { fs->ts().node.stationText(text); }, 100);
    return 0;
}
