#include "host/channel_idle.h"

bool ChannelIdle(HostLink& link) {
    // Each reading is taken even when an earlier one already decided the answer.
    const bool busyA = link.ChannelBusyA();
    const bool busyB = link.ChannelBusyB();
    const bool carrier = link.IsCarrierDetected();
    return !busyA && !busyB && !carrier;
}

bool ChannelIdle(HostLink& link, const Label& pttLabel) {
    const bool idle = ChannelIdle(link);
    return idle && pttLabel.caption() != kPttOnText;
}
