// A received chat line, as any station can send it, through every window that handles one.
// Input: one byte of switches, the node's own callsign up to the first line feed, then the line.
//   switches: bits 0-1 the conference controller's listing mode, bit 2 the time stamp,
//   bit 3 filters matching letter case, bit 4 chat stopped.
#include "fuzz_suite.h"

#include "app/all_windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static FuzzSuite* fs = new FuzzSuite;
    const uint8_t switches = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype cut = rest.indexOf('\n');
    const QString own = cut < 0 ? QStringLiteral("W1AW-L") : QString::fromUtf8(rest.left(cut));
    const QString line = QString::fromUtf8(cut < 0 ? rest : rest.mid(cut + 1));

    fs->run(
        [&] {
            Suite& suite = fs->suite();
            Messages& chat = suite.messages();
            // The chat tool takes its own callsign at load.
            if (fs->ts().node.callsign != own) {
                fs->ts().node.callsign = own;
                chat.unload();
                chat.ensureLoaded();
            }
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
