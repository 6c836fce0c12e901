#include "main/tray_module.h"

#include "runtime/tool_window.h"

#include <QApplication>
#include <QStyle>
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
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!icon_) {
            icon_ = std::make_unique<QSystemTrayIcon>(
                QApplication::style()->standardIcon(QStyle::SP_MediaVolume));
            QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                             [this](QSystemTrayIcon::ActivationReason r) { activate(r); });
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

void TrayModule::activate(QSystemTrayIcon::ActivationReason reason) {
    if (onMessage) onMessage(TrayMouseMessage(reason));
}
