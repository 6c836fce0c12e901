#pragma once
// The simulated node: keeps a node's state (callsign, transmitter, busy mark, serial lines,
// linked stations, carrier and internet audio), answers the host operations, links a station a
// moment after ConnectStation with a "connected" event, and logs every operation. Operations can
// be made to fail, for tests.
#include "host/host_link.h"

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

class TimerService;

class SimNode : public HostNode {
public:
    static constexpr int kLinkDelayMs = 500;

    struct Station {
        QString callsign;
        QString name;
    };
    struct Operation {
        QString window;
        QString op;
        QStringList args;
        bool acted; // false for reads, and for line and transmitter calls that changed nothing
    };

    SimNode(TimerService& timers, QString callsign = QStringLiteral("N0CALL-L"));
    void setHub(HostHub* hub) { hub_ = hub; }

    // ---- the node's state ----
    QString callsign;
    bool ptt = false;
    bool busy = false;
    bool rts = false;
    bool dtr = false;
    bool carrier = false;
    bool rx = false;
    bool channelBusyA = false;
    bool channelBusyB = false;
    bool exitFlag = false;
    std::vector<Station> stations;

    // ---- the log ----
    std::vector<Operation> log; // kept while keepLog is set (tests); onOperation sees every one
    bool keepLog = true;
    std::function<void(const Operation&)> onOperation;
    // Told of every event the node raises, before the suite hears it.
    std::function<void(const HostEvent&)> onEvent;
    // Operations (by name, such as "SetPtt" or "attach") that throw HostError from now on.
    QSet<QString> failing;
    // Operations that fail for one window only, as "Window.Operation" ("Messages.SendChatText").
    QSet<QString> failingFor;

    // ---- events, as the node program would raise them ----
    void dtmf(const QString& digits);
    void setCarrier(bool on);
    void setRx(bool on);
    void linkStation(const QString& callsign, const QString& name = QString());
    void unlinkStation(const QString& callsign);
    void chat(const QString& line);
    void stationText(const QString& text);
    void closing();

    // ---- HostNode ----
    void attach(const QString& window) override;
    void ConnectStation(const QString& window, const QString& callsign, bool flag) override;
    void DisconnectStation(const QString& window, const QString& callsign) override;
    void DisconnectAllStations(const QString& window) override;
    void SetPtt(const QString& window, bool on) override;
    bool ChannelBusyA(const QString& window) override;
    bool ChannelBusyB(const QString& window) override;
    bool IsPttOn(const QString& window) override;
    bool IsCarrierDetected(const QString& window) override;
    void SendMorse(const QString& window, int number, const QString& text) override;
    int ConnectedCount(const QString& window) override;
    bool IsStationConnected(const QString& window, const QString& callsign) override;
    void ExitFlag(const QString& window, bool on) override;
    QString OwnCallsign(const QString& window) override;
    void SetBusy(const QString& window, bool on) override;
    void SetRts(const QString& window, bool on) override;
    void SetDtr(const QString& window, bool on) override;
    void SendChatText(const QString& window, const QString& text) override;
    void SpeakText(const QString& window, const QString& text) override;
    void PlayPrompt(const QString& window, int number) override;

    // The acting operations a window made, as "Op arg arg" texts (for tests).
    QStringList actions(const QString& window = QString()) const;

private:
    void record(const QString& window, const QString& op, QStringList args, bool acted);
    void check(const QString& op, const QString& window = QString()) const;
    bool setLine(bool& line, bool on);
    int find(const QString& callsign) const;
    void raise(const HostEvent& e);

    TimerService& timers_;
    HostHub* hub_ = nullptr;
    QSet<const bool*> set_; // the lines the suite has set at least once
};
