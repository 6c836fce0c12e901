/*
 * Ties a tool window to the host hub: it makes or replaces the window's host object, turns each
 * host event into a call of the matching virtual handler, and builds the settings rows for a
 * weekly schedule. Events reach deliver from HostHub::raise, and each handler runs inside the
 * suite's dispatch under the handler's name.
 */
#include "host/host_window.h"

HostWindow::~HostWindow() {
    // Resetting here unregisters the host object from the hub while the window is still whole.
    EchoLink.reset();
}

HostLink& HostObject::operator*() const {
    // A missing object throws HostError instead of dereferencing null, so it reaches the caller's
    // failure handling like any failing host call.
    if (!link_) throw HostError("the window has no host object");
    return *link_;
}

void HostWindow::createHostObject() {
    // The new object is made before the old one goes, as an assignment would do it.
    auto fresh = suite().hub().create(*this);
    // Assigning destroys the old link, which removes it from the hub, so from here on only the new
    // object hears events.
    EchoLink = std::move(fresh);
    // Whichever window keys the node, the program must not end with it transmitting; one step
    // for the whole suite, registered again (in its first place) by every new object.
    suite().addReleaseStep(QStringLiteral("transmitter"),
                           [&hub = suite().hub()] { hub.releaseTransmitter(); });
}

void HostWindow::addWeekdaySettings(std::vector<Setting>& table, const std::array<Ctl<CheckBox>*, 7>& days,
                                    const std::vector<WeekdaySchedule::Time>& times, const QString& suffix) {
    const auto key = [&](const QString& name) {
        // A name without the suffix is capitalised whole; with suffix "x", "Sunx" becomes "SUN"
        // plus "x", giving "SUNx".
        if (suffix.isEmpty() || !name.endsWith(suffix)) return name.toUpper();
        return name.chopped(suffix.size()).toUpper() + suffix;
    };
    for (Ctl<CheckBox>* day : days)
        table.push_back(checkSetting(key(day->name()), "0", *day));
    for (const WeekdaySchedule::Time& t : times) {
        table.push_back(textSetting(key(t.hour->name()), "24", *t.hour));
        table.push_back(textSetting(key(t.minutes->name()), "00", *t.minutes));
    }
}

void HostWindow::deliver(const HostEvent& e) {
    switch (e.kind) {
    case HostEvent::Closing:
        dispatch("EchoLink_Closing", [&] { EchoLink_Closing(); });
        break;
    case HostEvent::DTMFString:
        dispatch("EchoLink_DTMFString", [&] { EchoLink_DTMFString(e.text); });
        break;
    case HostEvent::CarrierDetect:
        dispatch("EchoLink_CarrierDetect", [&] { EchoLink_CarrierDetect(e.on); });
        break;
    case HostEvent::RX:
        dispatch("EchoLink_RX", [&] { EchoLink_RX(e.on); });
        break;
    case HostEvent::Connected:
        // The third text is passed through untouched; the simulated node always sends it empty.
        dispatch("EchoLink_connected", [&] { EchoLink_connected(e.text, e.name, e.extra); });
        break;
    case HostEvent::Disconnected:
        dispatch("EchoLink_Disconnected", [&] { EchoLink_Disconnected(e.text); });
        break;
    case HostEvent::ChatTextReceived:
        dispatch("EchoLink_ChatTextReceived", [&] { EchoLink_ChatTextReceived(e.text); });
        break;
    case HostEvent::StationTextReceived:
        dispatch("EchoLink_StationTextReceived", [&] { EchoLink_StationTextReceived(e.text); });
        break;
    }
}
