#pragma once
// A self-contained FTP transfer control for any window that places it: one file down or up per
// call, with a status line, a progress bar and a status frame. No window of the suite places it.
#include <QString>
#include <QWidget>
#include <functional>

class Suite;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

// Where a container keeps a control's stored properties. A value equal to its default need not
// be kept; a read of a missing key gives the default.
class PropertyBag {
public:
    virtual ~PropertyBag() = default;
    virtual QString readProperty(const QString& key, const QString& def) = 0;
    virtual void writeProperty(const QString& key, const QString& value, const QString& def) = 0;
};

class ftpControl : public QWidget {
public:
    explicit ftpControl(Suite& suite, QWidget* parent = nullptr);
    ~ftpControl() override;

    // The twelve properties; every write raises propertyChanged with the property's name.
    qint16 ftp_remote_port() const { return port_; }
    void set_ftp_remote_port(qint16 v);
    QString ftp_remote_address() const { return address_; }
    void set_ftp_remote_address(const QString& v);
    QString ftp_password() const { return password_; }
    void set_ftp_password(const QString& v);
    bool ftp_is_ascii_mode() const { return ascii_; }
    void set_ftp_is_ascii_mode(bool v);
    QString ftp_username() const { return user_; }
    void set_ftp_username(const QString& v);
    QString ftp_local_filename() const { return localFile_; }
    void set_ftp_local_filename(const QString& v);
    QString ftp_remote_filename() const { return remoteFile_; }
    void set_ftp_remote_filename(const QString& v);
    uint32_t BackColour() const { return back_; }
    void set_BackColour(uint32_t v);
    uint32_t FontColour() const { return statusFore_; }
    void set_FontColour(uint32_t v);
    QString CancelButton_Text() const { return cancelText_; }
    void set_CancelButton_Text(const QString& v);
    bool CancelButton_Enabled() const { return cancelEnabled_; }
    void set_CancelButton_Enabled(bool v);
    // Twips, read rounded to a whole twip (halves to even).
    qint32 CancelButton_Width() const;
    void set_CancelButton_Width(qint32 twips);

    // The container's property-changed notification.
    std::function<void(const QString& property)> propertyChanged;

    // "Downloads a file with no events raised. Use this for small files."
    bool ftp_Download_quick(QString& ReturnResult);
    bool ftp_Upload_quick(QString& ReturnResult);

    void ReadProperties(PropertyBag& bag);
    void WriteProperties(PropertyBag& bag);
    // The container resized the control (width in twips); the height goes back to 1410.
    void UserControl_Resize();
    // Sets the control's size in twips, as a container does.
    void setSizeTwips(int width, int height);
    int widthTwips() const { return width_; }
    int heightTwips() const { return height_; }

    // What the parts show.
    QString Label1Caption() const { return label1Text_; }
    uint32_t Label1ForeColor() const { return label1Fore_; }
    QString lblStatusCaption() const { return statusText_; }
    int progressValue() const { return barValue_; }
    int progressMax() const { return barMax_; }
    int progressMin() const { return barMin_; }
    int progressWidthTwips() const { return barWidth_; }
    int lblStatusWidthTwips() const { return statusWidth_; }
    double cancelLeftTwips() const { return cancelLeft_; }
    QPushButton* cancelButton() const { return cmdCancel_; }

private:
    bool transfer(bool upload, QString& ReturnResult);
    void ShowProgress(qint64 done, qint64 total, const QString& text);
    void setLabel1(const QString& text, uint32_t color);
    void changed(const QString& property);
    void layoutParts();
    void resizeEvent(QResizeEvent* event) override;

    Suite& suite_;
    qint16 port_ = 0;
    QString address_, password_, user_, localFile_, remoteFile_;
    bool ascii_ = false;
    uint32_t back_;
    uint32_t statusFore_;
    QString cancelText_ = QStringLiteral("Cancel Transfer");
    bool cancelEnabled_ = true;
    double cancelWidth_ = 1575;
    double cancelLeft_ = 3232.5;
    QString label1Text_, statusText_;
    uint32_t label1Fore_;
    int barMin_ = 0, barMax_ = 100, barValue_ = 0;
    int width_ = 8040, height_ = 1425;
    int barWidth_ = 7920, statusWidth_ = 7920;
    bool resizing_ = false;

    QGroupBox* Frame1_;
    QLabel* Label1_;
    QProgressBar* pbTransferStatus_;
    QPushButton* cmdCancel_;
    QGroupBox* lblStatus_;
};
