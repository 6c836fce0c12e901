#pragma once
// The test made before an automatic transmission: the node reports no channel activity on
// either side and no local carrier. All three readings are always taken, in a fixed order, so
// the node sees the same questions whatever the answers.
#include "host/host_link.h"
#include "runtime/controls.h"

#include <QString>

inline const QString kPttOnText = QStringLiteral("PTT ON");

// True when ChannelBusyA, ChannelBusyB and IsCarrierDetected all read false.
bool ChannelIdle(HostLink& link);

// The same, and the owner's own transmit label does not read "PTT ON": a window that keys the
// transmitter itself must not start another transmission over its own.
bool ChannelIdle(HostLink& link, const Label& pttLabel);
