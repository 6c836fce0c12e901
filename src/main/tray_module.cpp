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
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!icon_) {
            icon_ = std::make_unique<QSystemTrayIcon>(
                QApplication::style()->standardIcon(QStyle::SP_MediaVolume));
            // A double click or a right click restores the window.
            QObject::connect(
                icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
                    if ((r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Context) && onRestore)
                        onRestore();
                });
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
