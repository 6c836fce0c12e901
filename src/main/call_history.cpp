/*
 * Lays out the connect-history window: a multi-line box inside a frame, a Clear button that
 * empties it and a Hide button below the frame; onLoad() makes the host object and sets the
 * caption.
 */
#include "main/call_history.h"

void Form27::build() {
    setClientSize(6285, 6690);
    auto& frame = Frame13.make(120, 0, 6045, 6270);
    frame.setCaption("Call Connect History          ( Time - Call - Name - IP Address  )");
    CallHistory.make(135, 240, 5775, 5655, &frame, TextBox::MultiLine);
    auto& clear = Command2.make(2422, 5925, 1200, 300, &frame);
    clear.setCaption("Clear");
    clear.onClick = [this] { CallHistory->setText(""); };
    auto& hide = Command1.make(2542, 6330, 1200, 330);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };
}

void Form27::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Connect History", " "));
}
