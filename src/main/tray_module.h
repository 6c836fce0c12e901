#pragma once
// The main window's icon in the system tray.
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class ToolWindow;

class TrayModule {
public:
    TrayModule();
    ~TrayModule();
    // Shows the icon with its tip, then hides the window. Where the desktop has no tray the
    // window is minimized instead: a hidden window without an icon could never be brought back.
    void TrayIconAdd(const QString& tip, ToolWindow& window);
    // Removes the icon; nothing happens when none was added.
    void TrayIconRemove();
    // The icon's activation as a number: 1 for a double click, 2 for a right click (the
    // context request), 0 for anything else.
    static int TrayMouseMessage(QSystemTrayIcon::ActivationReason reason);
    // Removes the icon, then shows the window.
    void TrayRestore(ToolWindow& window);
    bool iconShown() const { return shown_; }
    // Called when the user restores the window from the icon.
    std::function<void()> onRestore;
    // A click on the icon: a double click or a right click restores the window once the click
    // has been handled, since the icon must not go away while it still handles its own click.
    void activated(QSystemTrayIcon::ActivationReason reason);
    // Whether the desktop shows tray icons (the platform's answer unless set).
    std::function<bool()> available;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    ToolWindow* window_ = nullptr;
    bool shown_ = false;
    bool restoring_ = false;
};
