/*
 * Answers the host operations from plain in-memory fields: each operation first checks the failure
 * sets, then logs itself and reads or changes state. Connect and disconnect requests are deferred
 * through the timer service, so a window calling ConnectStation hears Connected only later, from a
 * timer. Events go to onEvent and then to the hub when one is set. Each log entry's acted flag
 * separates operations that changed something from reads and repeated line settings, and actions
 * turns the acting ones into test texts.
 */
#include "host/sim_node.h"

#include "runtime/failures.h"
#include "runtime/timers.h"

namespace {
QString b(bool v) {
    return v ? "true" : "false";
}
} // namespace

SimNode::SimNode(TimerService& timers, QString callsign) : callsign(std::move(callsign)), timers_(timers) {}

void SimNode::raise(const HostEvent& e) {
    if (onEvent) onEvent(e);
    // With no hub set, events reach only onEvent.
    if (hub_) hub_->raise(e);
}

void SimNode::check(const QString& op, const QString& window) const {
    // Runs before record, so a failing call is neither logged nor shown to onOperation;
    // "Messages.SendChatText" in failingFor fails only calls made for the window "Messages".
    if (failing.contains(op) || failingFor.contains(window + "." + op))
        throw HostError(("host operation " + op + " failed").toStdString());
}

void SimNode::record(const QString& window, const QString& op, QStringList args, bool acted) {
    Operation operation{window, op, std::move(args), acted};
    if (onOperation) onOperation(operation);
    // onOperation sees every operation even when keepLog is cleared.
    if (keepLog) log.push_back(std::move(operation));
}

bool SimNode::setLine(bool& line, bool on) {
    // Until the suite first sets a line its state is unknown, so that first call acts.
    bool changed = line != on || !set_.contains(&line);
    // Keyed by the field's address, so ptt, busy, rts and dtr are each tracked on their own.
    set_.insert(&line);
    line = on;
    return changed;
}

int SimNode::find(const QString& call) const {
    for (size_t i = 0; i < stations.size(); ++i)
        if (stations[i].callsign.compare(call, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

QStringList SimNode::actions(const QString& window) const {
    QStringList out;
    for (const auto& op : log)
        if (op.acted && (window.isEmpty() || op.window == window))
            out << (QStringList{op.op} + op.args).join(' ');
    return out;
}

// ---- events ----

void SimNode::dtmf(const QString& digits) {
    raise({HostEvent::DTMFString, digits});
}

void SimNode::setCarrier(bool on) {
    carrier = on;
    HostEvent e{HostEvent::CarrierDetect};
    e.on = on;
    raise(e);
}

void SimNode::setRx(bool on) {
    rx = on;
    HostEvent e{HostEvent::RX};
    e.on = on;
    raise(e);
}

void SimNode::linkStation(const QString& call, const QString& name) {
    // An already listed station keeps its stored entry and name, but Connected is still raised.
    if (find(call) < 0) stations.push_back({call, name});
    raise({HostEvent::Connected, call, name, QString()});
}

void SimNode::unlinkStation(const QString& station) {
    const QString call = station; // a copy: the name may be the one of the entry erased below
    int i = find(call);
    if (i >= 0) stations.erase(stations.begin() + i);
    // Disconnected is raised even when the call was not listed.
    raise({HostEvent::Disconnected, call});
}

void SimNode::chat(const QString& line) {
    raise({HostEvent::ChatTextReceived, line});
}
void SimNode::stationText(const QString& text) {
    raise({HostEvent::StationTextReceived, text});
}
void SimNode::closing() {
    raise({HostEvent::Closing});
}

// ---- operations ----

void SimNode::attach(const QString& window) {
    check("attach", window);
    // attach is logged as not acting, so actions never shows it.
    record(window, "attach", {}, false);
}

void SimNode::ConnectStation(const QString& window, const QString& call, bool flag) {
    check("ConnectStation", window);
    record(window, "ConnectStation", {call, b(flag)}, true);
    // The call is captured by value for the deferred run; if the station has linked in the
    // meantime, no second Connected is raised.
    timers_.singleShot(kLinkDelayMs, [this, call] {
        if (find(call) < 0) linkStation(call);
    });
}

void SimNode::DisconnectStation(const QString& window, const QString& call) {
    check("DisconnectStation", window);
    record(window, "DisconnectStation", {call}, true);
    // With a zero delay the unlink runs after this call returns, never inside it.
    timers_.singleShot(0, [this, call] {
        if (find(call) >= 0) unlinkStation(call);
    });
}

void SimNode::DisconnectAllStations(const QString& window) {
    check("DisconnectAllStations", window);
    record(window, "DisconnectAllStations", {}, true);
    timers_.singleShot(0, [this] {
        // Each pass erases the front entry, so the loop ends once every listed station has been
        // removed and has raised its Disconnected.
        while (!stations.empty())
            unlinkStation(stations.front().callsign);
    });
}

void SimNode::SetPtt(const QString& window, bool on) {
    check("SetPtt", window);
    // Acts only when the line changes or is set for the first time.
    record(window, "SetPtt", {b(on)}, setLine(ptt, on));
}

bool SimNode::ChannelBusyA(const QString& window) {
    check("ChannelBusyA", window);
    record(window, "ChannelBusyA", {}, false);
    return channelBusyA;
}

bool SimNode::ChannelBusyB(const QString& window) {
    check("ChannelBusyB", window);
    record(window, "ChannelBusyB", {}, false);
    return channelBusyB;
}

bool SimNode::IsPttOn(const QString& window) {
    check("IsPttOn", window);
    record(window, "IsPttOn", {}, false);
    return ptt;
}

bool SimNode::IsCarrierDetected(const QString& window) {
    check("IsCarrierDetected", window);
    record(window, "IsCarrierDetected", {}, false);
    return carrier;
}

void SimNode::SendMorse(const QString& window, int number, const QString& text) {
    check("SendMorse", window);
    record(window, "SendMorse", {QString::number(number), text}, true);
}

int SimNode::ConnectedCount(const QString& window) {
    check("ConnectedCount", window);
    record(window, "ConnectedCount", {}, false);
    // The count covers every listed station, whichever window asks.
    return int(stations.size());
}

bool SimNode::IsStationConnected(const QString& window, const QString& call) {
    check("IsStationConnected", window);
    record(window, "IsStationConnected", {call}, false);
    return find(call) >= 0;
}

void SimNode::ExitFlag(const QString& window, bool on) {
    check("ExitFlag", window);
    exitFlag = on;
    record(window, "ExitFlag", {b(on)}, true);
}

QString SimNode::OwnCallsign(const QString& window) {
    check("OwnCallsign", window);
    record(window, "OwnCallsign", {}, false);
    return callsign;
}

void SimNode::SetBusy(const QString& window, bool on) {
    check("SetBusy", window);
    record(window, "SetBusy", {b(on)}, setLine(busy, on));
}

void SimNode::SetRts(const QString& window, bool on) {
    check("SetRts", window);
    record(window, "SetRts", {b(on)}, setLine(rts, on));
}

void SimNode::SetDtr(const QString& window, bool on) {
    check("SetDtr", window);
    record(window, "SetDtr", {b(on)}, setLine(dtr, on));
}

void SimNode::SendChatText(const QString& window, const QString& text) {
    check("SendChatText", window);
    record(window, "SendChatText", {text}, true);
}

void SimNode::SpeakText(const QString& window, const QString& text) {
    check("SpeakText", window);
    record(window, "SpeakText", {text}, true);
}

void SimNode::PlayPrompt(const QString& window, int number) {
    check("PlayPrompt", window);
    record(window, "PlayPrompt", {QString::number(number)}, true);
}
