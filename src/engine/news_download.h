#pragma once
// News downloads over HTTP and FTP: four local news files, each fetched by its button or by one
// of two weekly schedules, through one transfer at a time.
#include "host/host_window.h"
#include "host/weekday_schedule.h"
#include "runtime/staged_file.h"

#include <QElapsedTimer>
#include <QPointer>

class Form13 : public HostWindow {
public:
    explicit Form13(Suite& suite) : HostWindow(suite, "Form13") {}

    Ctl<TabControl> SSTab1{this, "SSTab1"};
    Ctl<Label> Label2{this, "Label2"};
    CtlArray<Label> lblData{this, "lblData"};
    Ctl<Label> ShowTime2{this, "ShowTime2"};
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<Frame> Frame8{this, "Frame8"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<TextBox> txtURL11{this, "txtURL11"};
    Ctl<CommandButton> Command12{this, "Command12"};
    Ctl<Frame> Frame13{this, "Frame13"};
    Ctl<CheckBox> Check2{this, "Check2"};
    Ctl<TextBox> txtURL22{this, "txtURL22"};
    Ctl<CommandButton> Command17{this, "Command17"};
    Ctl<Label> Line1{this, "Line1"};
    Ctl<Frame> Frame18{this, "Frame18"};
    Ctl<TextBox> Hour{this, "Hour"};
    Ctl<TextBox> Mins{this, "Mins"};
    Ctl<Frame> Frame5{this, "Frame5"};
    Ctl<CheckBox> Sun{this, "Sun"}, Mon{this, "Mon"}, Tue{this, "Tue"}, Wed{this, "Wed"}, Thur{this, "Thur"},
        Fri{this, "Fri"}, Sat{this, "Sat"};
    Ctl<Frame> Frame3{this, "Frame3"};
    Ctl<Frame> Frame14{this, "Frame14"};
    Ctl<CheckBox> Check3{this, "Check3"};
    Ctl<TextBox> txtURL33{this, "txtURL33"};
    Ctl<CommandButton> Command14{this, "Command14"};
    Ctl<Frame> Frame18x{this, "Frame18x"};
    Ctl<TextBox> Hourx{this, "Hourx"};
    Ctl<TextBox> Minsx{this, "Minsx"};
    Ctl<Frame> Frame15x{this, "Frame15x"};
    Ctl<CheckBox> Sunx{this, "Sunx"}, Monx{this, "Monx"}, Tuex{this, "Tuex"}, Wedx{this, "Wedx"},
        Thurx{this, "Thurx"}, Frix{this, "Frix"}, Satx{this, "Satx"};
    Ctl<CommandButton> Command5{this, "Command5"};
    Ctl<CommandButton> Command2{this, "Command2"};
    // Outside the client area.
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<CheckBox> Check4{this, "Check4"};
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<CommandButton> Command1{this, "Command1"};
    Ctl<CommandButton> cmdCancel{this, "cmdCancel"};
    Ctl<CommandButton> cmdGo{this, "cmdGo"};
    Ctl<TextBox> txtURL{this, "txtURL"};
    Ctl<Label> Percent{this, "Percent"};
    Ctl<Label> txtPercent{this, "txtPercent"};

    Ctl<Timer> Beacon4{this, "Beacon4"};
    Ctl<Timer> tmrSpeedTest{this, "tmrSpeedTest"};

    void SaveData();
    void GetURL2();
    void GetURL();
    // Copies the resource at sURLfrom into the local file sFileName ("C:\News1.mp3" or a POSIX
    // path). True only for a complete, good body; a fetch while another transfer runs is
    // refused with false and changes nothing. A local file that cannot be written is told on
    // standard error, with why.
    bool DownloadAFile(const QString& sFileName, const QString& sURLfrom, bool bProgressBar);
    bool Fexist(const QString& strFile);
    void ProgressBar(qint64 lSize, qint64 lDone);

    // The transfer's state; kept across unloads like every variable of the instance.
    bool TransferRunning = false;
    bool CancelRequested = false;
    qint64 BytesDone = 0;
    qint64 BytesAtLastTick = 0;

    // tmrSpeedTest's Tag: the expected size of the latest transfer, or "CLOSEAPP".
    QString speedTestTag() const { return speedTestTag_; }

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void onUnload() override;
    void EchoLink_Closing() override;

private:
    struct NewsFile {
        Ctl<CheckBox>* check;
        Ctl<TextBox>* address;
        Ctl<CommandButton>* button;
        QString local;
    };
    std::vector<Setting> settings();
    const NewsFile& newsFile(int n) const { return files_[size_t(n - 1)]; }
    void fetchButton(int n);
    void runFiles(std::initializer_list<int> files, bool consultCheck);
    void Beacon4_Timer();
    void tmrSpeedTest_Timer();
    void cmdGo_Click();
    qint64 ProbeSize(const QString& address);
    void setLabelNow(Label& label, const QString& text);
    void showKilobytes(const QString& text);
    void paintHeldKilobytes();
    QString attemptCaption(bool ok) const;

    std::array<NewsFile, 4> files_{{{&Check1, &txtURL11, &Command12, "C:\\News1.mp3"},
                                    {&Check2, &txtURL22, &Command17, "C:\\News2.mp3"},
                                    {&Check3, &txtURL33, &Command14, "C:\\News3.mp3"},
                                    {&Check4, &Text1, &Command1, "C:\\News4.mp3"}}};
    QString speedTestTag_;
    SecondLatch latchA_{*this}, latchB_{*this};
    // A scheduled run that fell due while a transfer ran waits here for the transfer's end.
    bool pendingA_ = false, pendingB_ = false;
    int percentShown_ = -1;
    // Whether the close mark was set during the transfer under way: cleared as a transfer begins
    // its size probe, set by every close while a transfer runs. Read after the probe, where it
    // tells a close made while the probe waited (a close of this transfer, whose mark stays) from
    // a mark left from before.
    bool closeMarkedThisTransfer_ = false;
    // The kilobyte label's last paint, and the label while its paints wait for the next frame.
    QElapsedTimer kilobytesPainted_;
    QPointer<QWidget> kilobytesHeld_;
    // The partial file of the fetch under way, for the end to remove.
    StagedFile* fetching_ = nullptr;
};
