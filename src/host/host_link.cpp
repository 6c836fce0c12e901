/*
 * Forwards each window's host calls to the shared node, naming the owning window in every call,
 * and hands the node's events to the live host objects. HostHub::create attaches the window to the
 * node before building its object and registering it, and the object's destructor unregisters it,
 * so links_ holds only objects that still exist. The hub also remembers which window keyed the
 * transmitter, so releaseTransmitter can unkey in that window's name and refuse all later keying.
 */
#include "host/host_link.h"

#include "host/host_window.h"
#include "runtime/failures.h"

#include <algorithm>

QString LocalStationInfo::OwnCallsign() const {
    return link_.node().OwnCallsign(link_.who());
}

HostLink::HostLink(HostHub& hub, HostWindow& owner) : hub_(hub), owner_(owner) {}
// Removing the pointer here stops raise and listeners from reaching a destroyed object; nothing in
// this destructor tells the node the window has gone.
HostLink::~HostLink() {
    hub_.remove(this);
}

HostNode& HostLink::node() const {
    return hub_.node();
}
const QString& HostLink::who() const {
    return owner_.name();
}

void HostLink::ConnectStation(const QString& callsign, bool flag) {
    node().ConnectStation(who(), callsign, flag);
}
void HostLink::DisconnectStation(const QString& callsign) {
    node().DisconnectStation(who(), callsign);
}
void HostLink::DisconnectAllStations() {
    node().DisconnectAllStations(who());
}
void HostLink::SetPtt(bool on) {
    // After the release, keying requests are dropped without reaching the node, but unkeying still
    // goes through.
    if (on && hub_.transmitterReleased_) return;
    node().SetPtt(who(), on);
    // Set only after the node call returns, so a throwing SetPtt leaves keyedBy_ as it was; an
    // unkey from any window clears it, even when another window keyed.
    hub_.keyedBy_ = on ? who() : QString();
}
bool HostLink::ChannelBusyA() {
    return node().ChannelBusyA(who());
}
bool HostLink::ChannelBusyB() {
    return node().ChannelBusyB(who());
}
bool HostLink::IsPttOn() {
    return node().IsPttOn(who());
}
bool HostLink::IsCarrierDetected() {
    return node().IsCarrierDetected(who());
}
void HostLink::SendMorse(int number, const QString& text) {
    node().SendMorse(who(), number, text);
}
int HostLink::ConnectedCount() {
    return node().ConnectedCount(who());
}
bool HostLink::IsStationConnected(const QString& callsign) {
    return node().IsStationConnected(who(), callsign);
}
void HostLink::ExitFlag(bool on) {
    node().ExitFlag(who(), on);
}
void HostLink::SetBusy(bool on) {
    node().SetBusy(who(), on);
}
void HostLink::SetRts(bool on) {
    node().SetRts(who(), on);
}
void HostLink::SetDtr(bool on) {
    node().SetDtr(who(), on);
}
void HostLink::SendChatText(const QString& text) {
    node().SendChatText(who(), text);
}
void HostLink::SpeakText(const QString& text) {
    node().SpeakText(who(), text);
}
void HostLink::PlayPrompt(int number) {
    node().PlayPrompt(who(), number);
}

std::unique_ptr<HostLink> HostHub::create(HostWindow& owner) {
    // If the node throws here, no object is made and links_ is unchanged.
    node_.attach(owner.name());
    auto link = std::make_unique<HostLink>(*this, owner);
    add(link.get());
    return link;
}

void HostHub::remove(HostLink* link) {
    // Erase-remove drops every copy of the pointer and does nothing when it is absent.
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

std::vector<HostWindow*> HostHub::listeners() const {
    std::vector<HostWindow*> out;
    for (auto* l : links_)
        out.push_back(&l->owner());
    return out;
}

void HostHub::releaseTransmitter() {
    transmitterReleased_ = true;
    // With nothing keyed, the release only blocks future keying.
    if (keyedBy_.isEmpty()) return;
    // Goes to the node directly rather than through a link, so it works even if the keying
    // window's object no longer exists.
    node_.SetPtt(keyedBy_, false);
    keyedBy_.clear();
}

void HostHub::raise(const HostEvent& event) {
    // Objects created while the event is delivered do not hear it; objects released do not either.
    const std::vector<HostLink*> snapshot = links_;
    for (HostLink* link : snapshot) {
        // A link removed by an earlier handler in this loop fails this lookup, so its stale
        // pointer from the snapshot is never dereferenced.
        if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
        link->owner().deliver(event);
    }
}
