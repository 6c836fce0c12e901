#pragma once
// A tool window that talks to the node: it holds its own host object and handles host events.
// The host object is created by the window's load and survives an unload, so an unloaded window
// still hears events; its handlers' first touch of a control loads it again, with a new object.
#include "host/host_link.h"
#include "host/weekday_schedule.h"
#include "runtime/tool_window.h"

#include <array>
#include <vector>

// A window's host object. Until the window's load has made it (or when making it failed), every
// operation on it fails with HostError, reported like any failing host call, never a crash.
class HostObject {
public:
    HostLink* operator->() const { return &operator*(); }
    HostLink& operator*() const;
    HostLink* get() const { return link_.get(); }
    explicit operator bool() const { return bool(link_); }
    bool operator==(std::nullptr_t) const { return !link_; }
    HostObject& operator=(std::unique_ptr<HostLink> link) {
        link_ = std::move(link);
        return *this;
    }
    void reset() { link_.reset(); }

private:
    std::unique_ptr<HostLink> link_;
};

class HostWindow : public ToolWindow {
public:
    using ToolWindow::ToolWindow;
    ~HostWindow() override;

    // The window's host object; null until its first load.
    HostObject EchoLink;
    // The node's own callsign through this window's host object.
    QString ownCallsign() { return EchoLink->LocalStation().OwnCallsign(); }

    // Routes one host event to the handler below (through the suite's dispatch).
    void deliver(const HostEvent& event);

protected:
    // Creates (or replaces) the window's host object.
    void createHostObject();

    // Adds a weekly schedule's settings to a table, in the order the files keep them: the seven
    // day boxes, Sunday first, unticked by default, then each time's hour and minutes, "24" and
    // "00" by default (an hour the clock never shows). Each key is its box's name in capitals,
    // but for `suffix`, the ending that tells a second block's boxes apart, kept as it stands
    // ("SUNx", "HOURx" for the boxes Sunx and Hourx).
    void addWeekdaySettings(std::vector<Setting>& table, const std::array<Ctl<CheckBox>*, 7>& days,
                            const std::vector<WeekdaySchedule::Time>& times, const QString& suffix = {});

    virtual void EchoLink_Closing() {}
    virtual void EchoLink_DTMFString(const QString& digits) {}
    virtual void EchoLink_CarrierDetect(bool present) {}
    virtual void EchoLink_RX(bool on) {}
    virtual void EchoLink_connected(const QString& callsign, const QString& name, const QString& extra) {}
    virtual void EchoLink_Disconnected(const QString& callsign) {}
    virtual void EchoLink_ChatTextReceived(const QString& line) {}
    virtual void EchoLink_StationTextReceived(const QString& text) {}
};
