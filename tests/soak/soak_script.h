#pragma once
// The soak's event script: what the node receives over the run (carriers, internet audio,
// stations linking and leaving, chat lines, station texts, DTMF codes) and the sysop's own
// timed mutes, drawn from a fixed seed. Every event falls 503 ms past a whole second, so no
// event ever lands on a timer's tick; events whose edges could sway a decision that a busy
// channel gates keep clear of those decisions.
#include "soak/soak_plan.h"

#include <QString>
#include <vector>

namespace soak {

struct Event {
    enum Kind { CarrierOn, CarrierOff, RxOn, RxOff, Link, Unlink, Chat, StationText, Dtmf, SysopMute };
    qint64 at = 0;
    Kind kind = Chat;
    QString text; // callsign, line, digits
    QString name; // a linking station's name
};

// A parrot session as the script plans it: switched on by DTMF, two overs recorded and played
// back, then left alone until it switches itself off.
struct ParrotSession {
    qint64 on = 0;
    qint64 end = 0; // when it has switched itself off, with a margin
};

struct Script {
    std::vector<Event> events; // in time order
    std::vector<ParrotSession> parrots;
    // The moments a busy channel decides (countdowns, the clock's quarter hours): no event
    // edge comes near them.
    std::vector<qint64> gated;
};

// `secondTickMs`: the length of a one-second timer's tick, which the countdowns count.
Script makeScript(const Plan& plan, quint32 seed, double secondTickMs);

// Whether a timer ticking every 100 ms from the start sees a carrier that came at `from` and
// dropped at `to` (present on ticks in (from, to]) at any of its ticks in [a, b].
bool carrierSeen(qint64 from, qint64 to, qint64 a, qint64 b);

} // namespace soak
