#pragma once
// The node's host interface: the operations a window calls on its own host object and the
// events the host raises on every host object. The node behind it is pluggable (the simulated
// node here; a bridge to a real node program would be another HostNode).
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class HostWindow;

struct HostEvent {
    enum Kind {
        Closing,
        DTMFString,
        CarrierDetect,
        RX,
        Connected,
        Disconnected,
        ChatTextReceived,
        StationTextReceived
    };
    Kind kind;
    QString text;  // digits, callsign, chat line or station text
    QString name;  // connected: the station's name
    QString extra; // connected: a third text that nothing reads
    bool on = false;
};

// The node as the host objects see it. Each call names the window whose object makes it.
// A failing operation throws HostError.
class HostNode {
public:
    virtual ~HostNode() = default;
    virtual void attach(const QString& window) = 0; // creating a host object
    virtual void ConnectStation(const QString& window, const QString& callsign, bool flag) = 0;
    virtual void DisconnectStation(const QString& window, const QString& callsign) = 0;
    virtual void DisconnectAllStations(const QString& window) = 0;
    virtual void SetPtt(const QString& window, bool on) = 0;
    virtual bool ChannelBusyA(const QString& window) = 0;
    virtual bool ChannelBusyB(const QString& window) = 0;
    virtual bool IsPttOn(const QString& window) = 0;
    virtual bool IsCarrierDetected(const QString& window) = 0;
    virtual void SendMorse(const QString& window, int number, const QString& text) = 0;
    virtual int ConnectedCount(const QString& window) = 0;
    virtual bool IsStationConnected(const QString& window, const QString& callsign) = 0;
    virtual void ExitFlag(const QString& window, bool on) = 0;
    virtual QString OwnCallsign(const QString& window) = 0;
    virtual void SetBusy(const QString& window, bool on) = 0;
    virtual void SetRts(const QString& window, bool on) = 0;
    virtual void SetDtr(const QString& window, bool on) = 0;
    virtual void SendChatText(const QString& window, const QString& text) = 0;
    virtual void SpeakText(const QString& window, const QString& text) = 0;
    virtual void PlayPrompt(const QString& window, int number) = 0;
};

class HostLink;

// The node's description of itself.
class LocalStationInfo {
public:
    explicit LocalStationInfo(HostLink& link) : link_(link) {}
    QString OwnCallsign() const;

private:
    HostLink& link_;
};

// One window's host object (its variable EchoLink).
class HostLink {
public:
    HostLink(class HostHub& hub, HostWindow& owner);
    ~HostLink();
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    HostWindow& owner() const { return owner_; }

    void ConnectStation(const QString& callsign, bool flag = true);
    void DisconnectStation(const QString& callsign);
    void DisconnectAllStations();
    void SetPtt(bool on);
    bool ChannelBusyA();
    bool ChannelBusyB();
    bool IsPttOn();
    bool IsCarrierDetected();
    void SendMorse(int number, const QString& text);
    int ConnectedCount();
    bool IsStationConnected(const QString& callsign);
    void ExitFlag(bool on);
    LocalStationInfo LocalStation() { return LocalStationInfo(*this); }
    void SetBusy(bool on);
    void SetRts(bool on);
    void SetDtr(bool on);
    void SendChatText(const QString& text);
    void SpeakText(const QString& text);
    void PlayPrompt(int number);

private:
    friend class LocalStationInfo;
    HostNode& node() const;
    const QString& who() const;
    class HostHub& hub_;
    HostWindow& owner_;
};

// Delivers the host's events to every live host object, in the order the objects were created.
// An object replaced by its window's reload hears nothing more.
class HostHub {
public:
    explicit HostHub(HostNode& node) : node_(node) {}
    HostNode& node() const { return node_; }

    // Creates a window's host object (throws HostError when the host refuses).
    std::unique_ptr<HostLink> create(HostWindow& owner);
    void raise(const HostEvent& event);
    // The live host objects' windows, in creation order.
    std::vector<HostWindow*> listeners() const;

    // The program is ending: a transmitter that a window keyed (and no window unkeyed since) is
    // unkeyed through the host in that window's name, and from now on no window keys it again,
    // whatever still runs before the process is gone (a message box lets timers tick).
    void releaseTransmitter();

private:
    friend class HostLink;
    void add(HostLink* link) { links_.push_back(link); }
    void remove(HostLink* link);

    HostNode& node_;
    std::vector<HostLink*> links_;
    QString keyedBy_; // the window whose object last keyed the transmitter, while it stays keyed
    bool transmitterReleased_ = false;
};
