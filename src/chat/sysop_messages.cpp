#include "chat/sysop_messages.h"

void Form126::build() {
    setClientSize(7200, 5400);
    auto& heading = Frame1.make(120, 60, 6960, 615);
    Label1.make(120, 240, 6600, 285, &heading).setCaption("Messages for Sysop's Attention");
    auto& frame = Frame2.make(120, 720, 6960, 4560);
    Text1.make(120, 240, 6720, 4200, &frame, TextBox::MultiLine);
}

// The messages live only as long as the window: nothing is stored.
void Form126::onLoad() {
    setCaption("Messages for sysop's attention");
}
