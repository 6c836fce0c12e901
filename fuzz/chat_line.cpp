// A received chat line, as any station can send it, through every window that handles one.
// Input: one byte of switches, then the line.
//   switches: bits 0-1 the conference controller's listing mode, bit 2 the time stamp,
//   bit 3 filters matching letter case, bit 4 chat stopped, bits 5-7 the node's own callsign,
//   one of eight (a link's or a repeater's, as the suite needs).
// Each callsign has a suite of its own, loaded once: the chat tool takes its callsign at load,
// and loading a window anew for each input would grow the run's memory by what Qt keeps of
// every window unloaded (some kilobytes each), which is no fault of a chat line.
#include "fuzz_suite.h"

#include "app/all_windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kCallsigns[8] = {"W1AW-L",   "W1AW-R",   "K1ABC-R", "w1aw-l",
                                              "KC2ABC-L", "VE3XYZ-R", "N1A-L",   "AB1CDE-R"};
    static FuzzSuite* suites[8] = {};
    const int own = data[0] >> 5;
    if (!suites[own]) suites[own] = new FuzzSuite(QString::fromLatin1(kCallsigns[own]));
    FuzzSuite* fs = suites[own];
    const uint8_t switches = data[0];
    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    fs->run(
        [&] {
            Suite& suite = fs->suite();
            Messages& chat = suite.messages();
            chat.RTB->clear();
            chat.Text3->setText("");
            suite.form126().Text1->setText("");
            suite.form6().qq0zz = switches & 3;
            chat.Check2->setValue((switches >> 2) & 1);
            chat.Check3->setValue((switches >> 3) & 1);
            if (switches & 16)
                chat.Option2->setValue(true);
            else
                chat.Option1->setValue(true);
            fs->ts().node.chat(line);
        },
        100);
    return 0;
}
