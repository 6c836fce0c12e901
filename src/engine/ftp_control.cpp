/*
 * Hosts a widget that moves one file by FTP per call and shows its progress in a label inside a
 * frame, a progress bar, a titled status box and a cancel button. Each property setter stores its
 * value and reports it through changed, while ReadProperties and WriteProperties move the same
 * values to and from a PropertyBag using shared defaults. transfer drives a session from
 * suite_.network() through creation, connection and the upload or download, and calls ShowProgress
 * at each stage to update the parts and pump events. Sizes are kept in twips and divided by 15 to
 * get pixels, and UserControl_Resize uses resizing_ to keep resizeEvent from re-entering it.
 */
#include "engine/ftp_control.h"

#include "net/network.h"
#include "runtime/colors.h"
#include "runtime/suite.h"
#include "runtime/vb.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
constexpr uint32_t kRed = 255;
constexpr uint32_t kGreen = 0x8000;
// The height UserControl_Resize sets on every resize, whatever height the container or
// setSizeTwips asks for.
constexpr int kHeldHeight = 1410;
// Margins in twips on each side, so the bar and status widths are the width less twice these: 8040
// - 120 = 7920, the header's defaults.
constexpr int kBarLeft = 60, kStatusLeft = 60, kFrameLeft = 60;
const QString kDownloadingLine =
    QStringLiteral(" >> DOWNLOADING FILE <<   This can take some time    >> PLEASE WAIT << ");

// "&H8000000F&" and plain numbers alike.
uint32_t colourValue(const QString& text) {
    // Handles "&H8000000F&": the "&H" prefix and the trailing "&" are stripped and the rest is
    // read as hex, giving 0x8000000F. Text that is not valid hex throws vb::ConversionError.
    QString t = text.trimmed();
    if (t.startsWith("&H", Qt::CaseInsensitive)) {
        t = t.mid(2);
        if (t.endsWith('&')) t.chop(1);
        bool ok = false;
        const uint v = t.toUInt(&ok, 16);
        if (!ok) throw vb::ConversionError(text);
        return v;
    }
    // Decimal text goes through vb::toLong, and a negative long keeps its bit pattern in the
    // unsigned result, so -1 becomes 0xFFFFFFFF.
    return uint32_t(qint64(vb::toLong(t)));
}

QString colourText(uint32_t v) {
    // The reverse of colourValue, in upper-case unpadded hex, so 0x8000 is written as "&H8000&".
    return "&H" + QString::number(v, 16).toUpper() + "&";
}

// The background is set only when setBack is true; otherwise only the text colour changes.
void paint(QWidget* w, uint32_t fore, uint32_t back, bool setBack) {
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, vbcolor::toQColor(fore));
    if (setBack) p.setColor(QPalette::Window, vbcolor::toQColor(back));
    w->setPalette(p);
}
} // namespace

ftpControl::ftpControl(Suite& suite, QWidget* parent)
    : QWidget(parent), suite_(suite), back_(vbcolor::ButtonFace), statusFore_(vbcolor::ButtonText),
      label1Fore_(vbcolor::ButtonText) {
    // Without auto-fill, the Window colour set by paint would not be drawn behind the control.
    setAutoFillBackground(true);
    Frame1_ = new QGroupBox(this);
    Label1_ = new QLabel(Frame1_);
    Label1_->setTextFormat(Qt::PlainText);
    auto* frameLayout = new QVBoxLayout(Frame1_);
    frameLayout->setContentsMargins(4, 0, 4, 0);
    frameLayout->addWidget(Label1_);
    pbTransferStatus_ = new QProgressBar(this);
    pbTransferStatus_->setRange(0, 100);
    pbTransferStatus_->setValue(0);
    lblStatus_ = new QGroupBox(this);
    cmdCancel_ = new QPushButton(cancelText_, this);
    // The button has no action: a transfer runs to its end or its failure.
    setSizeTwips(8040, 1425);
    // Creation: idle and ready.
    statusText_ = QStringLiteral("Status: Idle.");
    lblStatus_->setTitle(statusText_);
    setLabel1(QStringLiteral(" >> SYSTEM READY TO DOWNLOAD FILE << "), kGreen);
    paint(this, statusFore_, back_, true);
}

ftpControl::~ftpControl() = default;

void ftpControl::changed(const QString& property) {
    // When no container has set the callback, a property change is stored silently.
    if (propertyChanged) propertyChanged(property);
}

void ftpControl::set_ftp_remote_port(qint16 v) {
    port_ = v;
    changed("ftp_remote_port");
}
void ftpControl::set_ftp_remote_address(const QString& v) {
    address_ = v;
    changed("ftp_remote_address");
}
void ftpControl::set_ftp_password(const QString& v) {
    password_ = v;
    changed("ftp_password");
}
void ftpControl::set_ftp_is_ascii_mode(bool v) {
    ascii_ = v;
    changed("ftp_is_ascii_mode");
}
void ftpControl::set_ftp_username(const QString& v) {
    user_ = v;
    changed("ftp_username");
}
void ftpControl::set_ftp_local_filename(const QString& v) {
    localFile_ = v;
    changed("ftp_local_filename");
}
void ftpControl::set_ftp_remote_filename(const QString& v) {
    remoteFile_ = v;
    changed("ftp_remote_filename");
}
void ftpControl::set_BackColour(uint32_t v) {
    back_ = v;
    paint(this, label1Fore_, back_, true);
    changed("BackColour");
}
void ftpControl::set_FontColour(uint32_t v) {
    statusFore_ = v;
    paint(lblStatus_, statusFore_, back_, false);
    changed("FontColour");
}
void ftpControl::set_CancelButton_Text(const QString& v) {
    cancelText_ = v;
    cmdCancel_->setText(v);
    changed("CancelButton_Text");
}
void ftpControl::set_CancelButton_Enabled(bool v) {
    cancelEnabled_ = v;
    cmdCancel_->setEnabled(v);
    changed("CancelButton_Enabled");
}
qint32 ftpControl::CancelButton_Width() const {
    // The stored width is a double when it comes from ReadProperties, so "1574.5" reads back as
    // 1574 and "1575.5" as 1576.
    return qint32(vb::roundHalfEven(cancelWidth_));
}
void ftpControl::set_CancelButton_Width(qint32 twips) {
    // Only the width changes here; cancelLeft_ keeps its old value, so the button is no longer
    // centred.
    cancelWidth_ = twips;
    layoutParts();
    changed("CancelButton_Width");
}

void ftpControl::setLabel1(const QString& text, uint32_t color) {
    // The text and colour are also kept in fields, which the header's Label1 getters return.
    label1Text_ = text;
    label1Fore_ = color;
    Label1_->setText(text);
    paint(Label1_, color, back_, false);
}

void ftpControl::ShowProgress(qint64 done, qint64 total, const QString& text) {
    // Each display update runs on its own, so an exception from one is swallowed and the later
    // updates still run.
    auto step = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception&) {
        }
    };
    // A total of zero means no stage is known: the bar goes back to 0 and the status box shows the
    // text without a percentage.
    if (total == 0) {
        step([&] {
            barMax_ = 100;
            barMin_ = 0;
            barValue_ = 0;
            pbTransferStatus_->setRange(0, 100);
            pbTransferStatus_->setValue(0);
        });
        step([&] {
            statusText_ = text;
            lblStatus_->setTitle(text);
        });
    } else {
        // This runs for uploads too, so any staged call turns the top label into the red
        // downloading line.
        step([&] { setLabel1(kDownloadingLine, kRed); });
        // Integer division truncates the percentage, e.g. done 3 of total 4 gives 75, and the
        // status reads "text (75%)".
        const qint16 percent = qint16(100 * done / total);
        step([&] {
            barMax_ = 100;
            barMin_ = 0;
            barValue_ = percent;
            pbTransferStatus_->setRange(0, 100);
            pbTransferStatus_->setValue(percent);
        });
        step([&] {
            statusText_ = text + " (" + QString::number(percent) + "%)";
            lblStatus_->setTitle(statusText_);
        });
    }
    // Lets the widgets repaint while the transfer holds up the caller.
    suite_.pumpEvents();
}

bool ftpControl::ftp_Download_quick(QString& ReturnResult) {
    return transfer(false, ReturnResult);
}

bool ftpControl::ftp_Upload_quick(QString& ReturnResult) {
    return transfer(true, ReturnResult);
}

bool ftpControl::transfer(bool upload, QString& ReturnResult) {
    ReturnResult = QStringLiteral("Unknown");
    // Uploads count their stages out of 4 from the start, but downloads pass 0 of 0, so a
    // download's bar stays at 0 until it connects.
    if (upload)
        ShowProgress(1, 4, "Creating Session..");
    else
        ShowProgress(0, 0, "Creating Session..");
    auto session = suite_.network().ftpSession(upload ? "Zemk Bramtell Upload Session"
                                                      : "Zemk Bramtell Download Session");
    if (!session) {
        ReturnResult =
            QStringLiteral("Error creating InetSession. Please check your Internet Explorer Version "
                           "and Internet connection status (working online/offline)");
        // A failed session shows 100% for an upload but 25% (1 of 4) for a download.
        ShowProgress(upload ? 4 : 1, 4, ReturnResult);
        return false;
    }
    if (upload)
        ShowProgress(2, 4, "Creating FTP Session..");
    else
        ShowProgress(0, 0, "Creating FTP Session..");
    // The address may be written as a web-style "ftp://host", as the stored default is.
    QString host = address_;
    if (host.startsWith("ftp://", Qt::CaseInsensitive)) host = host.mid(6);
    // The property is a signed 16-bit number; ports above 32767 are kept as their negative
    // counterparts and still reach the right port.
    if (!session->connect({host, int(quint16(port_)), user_, password_})) {
        ReturnResult =
            QStringLiteral("Unable to connect. Please check your username, password, FTP Address and "
                           "Port. Alternativly the server may be down.");
        ShowProgress(upload ? 4 : 2, 4, ReturnResult);
        return false;
    }
    const QString mode = ascii_ ? QStringLiteral("Ascii Mode") : QStringLiteral("Binary Mode");
    ShowProgress(3, 4,
                 (upload ? "Connected! Uploading File..  (" : "Connected! Downloading File..  (") + mode +
                     ").. Please Wait.");
    // If the suite cannot map the path and throws, the name is used as stored.
    QString local = localFile_;
    try {
        local = suite_.paths().local(localFile_);
    } catch (const std::exception&) {
    }
    QString why;
    // On failure the session may fill why, which only goes to the warning log.
    const bool ok = upload ? session->upload(local, remoteFile_, ascii_, &why)
                           : session->download(remoteFile_, local, ascii_, &why);
    // The caption says only that it failed; why goes to the sysop's log, naming the file.
    if (!ok)
        qWarning().noquote() << "tarvelo:" << local + ":" << (upload ? "the upload of" : "the download to")
                             << "it failed:" << why;
    if (ok) {
        ShowProgress(4, 4, upload ? "Upload Success, disconnecting." : "Download Success, disconnecting.");
        ReturnResult = upload ? QStringLiteral("upload complete.") : QStringLiteral("download complete.");
        // Only a download resets the top label, so after an upload it keeps the red line set at
        // stage 3.
        if (!upload) setLabel1(" >> DOWNLOADING COMPLETE <<     >> READY FOR NEXT FILE << ", kGreen);
    } else {
        ShowProgress(4, 4, "Failed");
        ReturnResult = upload
                           ? QStringLiteral("Failed uploading file, check file permissions (both remote & "
                                            "local) and try again.")
                           : QStringLiteral("Failed downloading file, check file permissions (both remote & "
                                            "local) and try again.");
        if (!upload) setLabel1(" >>>> FAILED <<<< ", kRed);
    }
    return ok;
}

void ftpControl::ReadProperties(PropertyBag& bag) {
    auto step = [](const std::function<void()>& fn) {
        try {
            fn();
        } catch (const std::exception&) {
        }
    };
    // Stored values go straight to the control: reading raises no property-changed notification.
    step([&] { port_ = qint16(vb::toLong(bag.readProperty("ftp_remote_port", "21"))); });
    // Each property is read in its own step, so one bad stored value keeps the field's previous
    // value and the remaining properties still load.
    step([&] { address_ = bag.readProperty("ftp_remote_address", "ftp://ftp."); });
    step([&] { localFile_ = bag.readProperty("ftp_local_filename", "c:\\"); });
    step([&] { remoteFile_ = bag.readProperty("ftp_remote_filename", "/public_html/"); });
    step([&] { ascii_ = vb::toBool(bag.readProperty("ftp_is_ascii_mode", "False")); });
    step([&] { password_ = bag.readProperty("ftp_password", ""); });
    step([&] { user_ = bag.readProperty("ftp_username", "anonymous"); });
    step([&] {
        // The background is read before FontColour, so the status box is repainted against the new
        // back_.
        back_ = colourValue(bag.readProperty("BackColour", "&H8000000F&"));
        paint(this, label1Fore_, back_, true);
    });
    step([&] {
        statusFore_ = colourValue(bag.readProperty("FontColour", "&H80000012&"));
        paint(lblStatus_, statusFore_, back_, false);
    });
    step([&] {
        cancelText_ = bag.readProperty("CancelButton_Text", "Cancel Transfer");
        cmdCancel_->setText(cancelText_);
    });
    step([&] {
        cancelEnabled_ = vb::toBool(bag.readProperty("CancelButton_Enabled", "True"));
        cmdCancel_->setEnabled(cancelEnabled_);
    });
    step([&] {
        // The width is read as a double and only laid out, so the button's left stays where the
        // last resize put it.
        cancelWidth_ = vb::toDouble(bag.readProperty("CancelButton_Width", "1575"));
        layoutParts();
    });
}

void ftpControl::WriteProperties(PropertyBag& bag) {
    // A port above 32767 is stored as its negative counterpart, e.g. 65535 is written as "-1" and
    // reads back as the same 16-bit value.
    bag.writeProperty("ftp_remote_port", QString::number(port_), "21");
    bag.writeProperty("ftp_remote_address", address_, "ftp://ftp.");
    bag.writeProperty("ftp_local_filename", localFile_, "c:\\");
    bag.writeProperty("ftp_remote_filename", remoteFile_, "/public_html/");
    bag.writeProperty("ftp_password", password_, "");
    bag.writeProperty("ftp_username", user_, "anonymous");
    bag.writeProperty("ftp_is_ascii_mode", vb::boolText(ascii_), "False");
    bag.writeProperty("BackColour", colourText(back_), "&H8000000F&");
    bag.writeProperty("FontColour", colourText(statusFore_), "&H80000012&");
    bag.writeProperty("CancelButton_Text", cancelText_, "Cancel Transfer");
    bag.writeProperty("CancelButton_Enabled", vb::boolText(cancelEnabled_), "True");
    bag.writeProperty("CancelButton_Width", vb::str(cancelWidth_), "1575");
}

void ftpControl::setSizeTwips(int width, int height) {
    // The height stored here is replaced by kHeldHeight in UserControl_Resize.
    width_ = width;
    height_ = height;
    UserControl_Resize();
}

void ftpControl::UserControl_Resize() {
    // The resize() call below can raise resizeEvent, which must not start a second pass while this
    // one is setting fields.
    if (resizing_) return;
    resizing_ = true;
    barWidth_ = width_ - 2 * kBarLeft;
    statusWidth_ = width_ - 2 * kStatusLeft;
    // Kept as a double, so an odd difference leaves a half twip: (8040 - 1575) / 2 = 3232.5.
    cancelLeft_ = (width_ - cancelWidth_) / 2;
    height_ = kHeldHeight;
    // Integer division at 15 twips per pixel, e.g. 8040 x 1410 twips becomes 536 x 94 pixels.
    resize(width_ / 15, height_ / 15);
    layoutParts();
    resizing_ = false;
}

void ftpControl::layoutParts() {
    // The button keeps its place until the next resize re-centres it.
    Frame1_->setGeometry(kFrameLeft / 15, 0, (width_ - 2 * kFrameLeft) / 15, 420 / 15);
    pbTransferStatus_->setGeometry(kBarLeft / 15, 465 / 15, barWidth_ / 15, 240 / 15);
    lblStatus_->setGeometry(kStatusLeft / 15, 735 / 15, statusWidth_ / 15, 330 / 15);
    // The fractional left is truncated when converted to pixels: 3232.5 / 15 = 215.5 becomes 215.
    cmdCancel_->setGeometry(int(cancelLeft_ / 15), 1080 / 15, int(cancelWidth_ / 15), 315 / 15);
}

void ftpControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resizing_) return;
    // The width comes from whole pixels, so after a resize event width_ is a multiple of 15 (8041
    // twips becomes 8040). The new height is ignored because UserControl_Resize sets it to
    // kHeldHeight again.
    width_ = event->size().width() * 15;
    UserControl_Resize();
}
