/*
 * Shows a window's icon in the system tray and brings the window back from it. TrayIconAdd creates
 * the icon on first use and routes its activation to activated. activated defers the restore to a
 * zero-delay timer, so the icon is not removed while it is still handling its own click. The
 * restore then runs onRestore through the window's dispatch. shown_ gates the pending restore: a
 * TrayIconRemove before the timer fires cancels it, and restoring_ lets clicks repeated meanwhile
 * queue no second restore.
 */
#include "main/tray_module.h"

#include "runtime/tool_window.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

TrayModule::TrayModule() = default;
TrayModule::~TrayModule() = default;

void TrayModule::TrayIconAdd(const QString& tip, ToolWindow& window) {
    if (!(available ? available() : QSystemTrayIcon::isSystemTrayAvailable())) {
        window.ensureLoaded();
        if (QWidget* form = window.form()) form->showMinimized();
        return;
    }
    shown_ = true;
    window_ = &window;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!icon_) {
            QIcon ours = QApplication::windowIcon();
            icon_ = std::make_unique<QSystemTrayIcon>(
                ours.isNull() ? QApplication::style()->standardIcon(QStyle::SP_MediaVolume) : ours);
            QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                             [this](QSystemTrayIcon::ActivationReason r) { activated(r); });
        }
        icon_->setToolTip(tip.left(63));
        icon_->show();
    }
    window.Hide();
}

void TrayModule::TrayIconRemove() {
    shown_ = false;
    if (icon_) icon_->hide();
}

int TrayModule::TrayMouseMessage(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        return 1;
    case QSystemTrayIcon::Context:
        return 2;
    default:
        return 0;
    }
}

void TrayModule::TrayRestore(ToolWindow& window) {
    TrayIconRemove();
    window.Show();
}

void TrayModule::activated(QSystemTrayIcon::ActivationReason reason) {
    if (TrayMouseMessage(reason) == 0) return;
    if (!shown_ || restoring_ || !window_) return;
    restoring_ = true;
    // Clearing restoring_ first lets a later click restore the window again.
    window_->suite().timers().singleShot(0, [this] {
        restoring_ = false;
        if (shown_ && onRestore) window_->dispatch("TrayIcon_Restore", onRestore);
    });
}
