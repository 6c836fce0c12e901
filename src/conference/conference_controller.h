#pragma once
// The conference controller: profiles, log-on, dot commands, key-down limit, listings, schedule.
#include "host/countdown_beacon.h"
#include "host/host_window.h"
#include "host/weekday_schedule.h"

#include <QByteArray>
#include <array>
#include <optional>
#include <utility>

// Numbered text boxes that share a prefix and start at a given number (Text4, Text5, ...).
template <std::size_t N>
std::array<Ctl<TextBox>, N> makeNumberedBoxes(ToolWindow* owner, const char* prefix, int first) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<Ctl<TextBox>, N>{Ctl<TextBox>(
            owner, QByteArray(prefix).append(QByteArray::number(first + int(I))).constData())...};
    }
    (std::make_index_sequence<N>{});
}

// The conference controller's listing mode (Form6::qq0zz): what the chat tool does with the next
// line the conference server sends.
namespace ListingMode {
// Every line is shown in the chat window.
constexpr int None = 0;
// The next line, a reply the sysop asked for, is shown in the chat window and ends the mode.
constexpr int Reply = 1;
// The next line, the list of users, goes into the controller's reply box and ends the mode.
constexpr int UserList = 3;
} // namespace ListingMode

class Form6 : public HostWindow {
public:
    explicit Form6(Suite& suite) : HostWindow(suite, "Form6") {}

    // The listing mode (ListingMode above).
    int qq0zz = ListingMode::None;
    // The line being sent: every sender of the window puts it here and sends it from here.
    QString sTextSay;

    // ---- always visible ----
    Ctl<TabControl> SSTab1{this, "SSTab1"};
    Ctl<TextBox> Text36{this, "Text36"}; // admin state
    Ctl<CommandButton> Command12{this, "Command12"};
    Ctl<CommandButton> Command7{this, "Command7"};
    Ctl<CommandButton> Command39{this, "Command39"};
    Ctl<TextBox> Text1{this, "Text1"}; // the station talking now

    // ---- "Control" page: the four conference profiles ----
    Ctl<Frame> Frame2{this, "Frame2"};
    Ctl<TextBox> Conference{this, "Conference"};
    Ctl<TextBox> Conference2{this, "Conference2"};
    Ctl<TextBox> Conference3{this, "Conference3"};
    Ctl<TextBox> Conference4{this, "Conference4"};
    Ctl<TextBox> ProfilePasswordBox{this, "ProfilePasswordBox"};
    Ctl<TextBox> ProfilePasswordBox2{this, "ProfilePasswordBox2"};
    Ctl<TextBox> ProfilePasswordBox3{this, "ProfilePasswordBox3"};
    Ctl<TextBox> ProfilePasswordBox4{this, "ProfilePasswordBox4"};
    Ctl<OptionButton> Option1{this, "Option1"};
    Ctl<OptionButton> Option2{this, "Option2"};
    Ctl<OptionButton> Option3{this, "Option3"};
    Ctl<OptionButton> Option9{this, "Option9"};
    Ctl<CommandButton> Log_On_Conf{this, "Log_On_Conf"};
    Ctl<CommandButton> Log_On_Conf2{this, "Log_On_Conf2"};
    Ctl<CommandButton> Log_On_Conf3{this, "Log_On_Conf3"};
    Ctl<CommandButton> Log_On_Conf4{this, "Log_On_Conf4"};
    Ctl<CommandButton> Log_On_Admin{this, "Log_On_Admin"};
    Ctl<CommandButton> Log_On_Admin2{this, "Log_On_Admin2"};
    Ctl<CommandButton> Log_On_Admin3{this, "Log_On_Admin3"};
    Ctl<CommandButton> Log_On_Admin4{this, "Log_On_Admin4"};
    Ctl<CommandButton> Log_On{this, "Log_On"};
    Ctl<CommandButton> Log_On2{this, "Log_On2"};
    Ctl<CommandButton> Log_On3{this, "Log_On3"};
    Ctl<CommandButton> Log_On4{this, "Log_On4"};
    Ctl<Label> Label2{this, "Label2"};
    Ctl<Label> Label3{this, "Label3"};
    Ctl<Label> Label6{this, "Label6"};
    Ctl<Label> Label4{this, "Label4"};
    Ctl<Label> Label8{this, "Label8"};
    Ctl<Label> Label7{this, "Label7"};
    Ctl<Label> Label26{this, "Label26"};
    Ctl<Label> Label27{this, "Label27"};
    Ctl<CommandButton> Command17{this, "Command17"};
    Ctl<CommandButton> Command18{this, "Command18"};
    Ctl<CommandButton> Command19{this, "Command19"};
    Ctl<CommandButton> Command5{this, "Command5"};

    // ---- "Control" page: moderation and listing buttons ----
    Ctl<CommandButton> Mute{this, "Mute"};
    Ctl<CommandButton> Unmute_All{this, "Unmute_All"};
    Ctl<CommandButton> Mute_Station{this, "Mute_Station"};
    Ctl<CommandButton> Unmute_Station{this, "Unmute_Station"};
    Ctl<CommandButton> Mute_Message{this, "Mute_Message"};
    Ctl<CommandButton> Ban{this, "Ban"};
    Ctl<CheckBox> Check8{this, "Check8"};
    Ctl<CommandButton> Ban_Remove{this, "Ban_Remove"};
    Ctl<CommandButton> Connect{this, "Connect"};
    Ctl<CommandButton> Disconnect{this, "Disconnect"};
    Ctl<CommandButton> Command55{this, "Command55"};
    Ctl<CommandButton> Users{this, "Users"};
    Ctl<CommandButton> Admins{this, "Admins"};
    Ctl<CommandButton> Stats{this, "Stats"};
    Ctl<CommandButton> Who_Is_Muted{this, "Who_Is_Muted"};
    Ctl<CommandButton> Band_List{this, "Band_List"};
    Ctl<Label> Label9{this, "Label9"}; // link status
    Ctl<Label> PTT2{this, "PTT2"};
    Ctl<Label> Label31{this, "Label31"};

    // ---- "Control" page: the two weekly station schedules ----
    Ctl<Frame> Frame14{this, "Frame14"};
    Ctl<Frame> Frame17{this, "Frame17"};
    Ctl<TextBox> Station3{this, "Station3"};
    Ctl<Frame> Frame18{this, "Frame18"};
    Ctl<TextBox> Hour{this, "Hour"};
    Ctl<TextBox> Mins{this, "Mins"};
    Ctl<Frame> Frame16{this, "Frame16"};
    Ctl<TextBox> Hour00{this, "Hour00"};
    Ctl<TextBox> Mins00{this, "Mins00"};
    Ctl<CheckBox> Sun{this, "Sun"};
    Ctl<CheckBox> Mon{this, "Mon"};
    Ctl<CheckBox> Tue{this, "Tue"};
    Ctl<CheckBox> Wed{this, "Wed"};
    Ctl<CheckBox> Thur{this, "Thur"};
    Ctl<CheckBox> Fri{this, "Fri"};
    Ctl<CheckBox> Sat{this, "Sat"};
    Ctl<CommandButton> Command49{this, "Command49"};
    Ctl<CommandButton> Command50{this, "Command50"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<Frame> Frame22{this, "Frame22"};
    Ctl<TextBox> Station4{this, "Station4"};
    Ctl<Frame> Frame20{this, "Frame20"};
    Ctl<TextBox> Hour2{this, "Hour2"};
    Ctl<TextBox> Mins2{this, "Mins2"};
    Ctl<Frame> Frame21{this, "Frame21"};
    Ctl<TextBox> Hour22{this, "Hour22"};
    Ctl<TextBox> Mins22{this, "Mins22"};
    Ctl<CheckBox> Sun2{this, "Sun2"};
    Ctl<CheckBox> Mon2{this, "Mon2"};
    Ctl<CheckBox> Tue2{this, "Tue2"};
    Ctl<CheckBox> Wed2{this, "Wed2"};
    Ctl<CheckBox> Thur2{this, "Thur2"};
    Ctl<CheckBox> Fri2{this, "Fri2"};
    Ctl<CheckBox> Sat2{this, "Sat2"};
    Ctl<CommandButton> Command52{this, "Command52"};
    Ctl<CommandButton> Command51{this, "Command51"};

    // ---- "Utils" page ----
    Ctl<Frame> Frame6{this, "Frame6"}; // link status
    Ctl<CommandButton> Command13{this, "Command13"};
    Ctl<CommandButton> Command20{this, "Command20"};
    Ctl<CommandButton> Command21{this, "Command21"};
    Ctl<CommandButton> Command22{this, "Command22"};
    Ctl<CommandButton> Command28{this, "Command28"};
    Ctl<OptionButton> Option4{this, "Option4"};
    Ctl<OptionButton> Option5{this, "Option5"};
    Ctl<OptionButton> Option6{this, "Option6"};
    Ctl<OptionButton> Option10{this, "Option10"};
    Ctl<Frame> Frame8{this, "Frame8"};
    Ctl<TextBox> Text43{this, "Text43"};
    Ctl<CheckBox> StayCon1{this, "StayCon1"};
    Ctl<Frame> Frame5{this, "Frame5"};
    Ctl<TextBox> Text2{this, "Text2"}; // listing replies
    Ctl<CommandButton> Command6{this, "Command6"};
    Ctl<Label> ShowTime{this, "ShowTime"};
    Ctl<Frame> Frame10{this, "Frame10"};
    Ctl<CommandButton> Command54{this, "Command54"};
    Ctl<CommandButton> Command9{this, "Command9"};
    Ctl<CheckBox> Check4{this, "Check4"};
    Ctl<Frame> LogOnFrame{this, "LogOnFrame"};
    Ctl<CommandButton> Command14{this, "Command14"};
    Ctl<CheckBox> AutoEnter{this, "AutoEnter"};
    Ctl<CheckBox> Check1{this, "Check1"}; // time stamp on notices
    Ctl<CheckBox> Check2{this, "Check2"};
    Ctl<Label> ConnectedCountLabel{this, "ConnectedCountLabel"};
    Ctl<Label> HowmanyConnected{this, "HowmanyConnected"};
    Ctl<Frame> Frame7{this, "Frame7"}; // key-down limit
    Ctl<TextBox> BeaconPeriod2{this, "BeaconPeriod2"};
    Ctl<CheckBox> Check3{this, "Check3"};
    Ctl<OptionButton> Option7{this, "Option7"};
    Ctl<OptionButton> Option8{this, "Option8"};
    Ctl<Label> Label5{this, "Label5"};
    Ctl<Label> BeaconSeconds2{this, "BeaconSeconds2"};
    Ctl<Frame> WindowsFrame{this, "WindowsFrame"};
    Ctl<CommandButton> Command58{this, "Command58"};
    Ctl<CommandButton> Command3{this, "Command3"};
    Ctl<CommandButton> Command2{this, "Command2"};
    Ctl<CommandButton> Command8{this, "Command8"};
    Ctl<CommandButton> Command1{this, "Command1"};
    Ctl<CommandButton> Command57{this, "Command57"};
    Ctl<Label> PTT{this, "PTT"}; // the internet audio indicator the timers read

    // ---- "DTMF" page ----
    Ctl<Frame> Frame11{this, "Frame11"};
    Ctl<TextBox> Text3{this, "Text3"}; // connect prefix
    // Text20 .. Text34: the link rows' callsigns (Text20..24), disconnect codes, connect codes.
    std::array<Ctl<TextBox>, 15> LinkRows = makeNumberedBoxes<15>(this, "Text", 20);
    Ctl<Frame> Frame12{this, "Frame12"};
    Ctl<TextBox> Text19{this, "Text19"};
    Ctl<CommandButton> Command29{this, "Command29"};
    Ctl<Frame> Frame9{this, "Frame9"};
    // Text4 .. Text18: the moderation rows' callsigns (Text4..8), mute codes, un-mute codes.
    std::array<Ctl<TextBox>, 15> MuteRows = makeNumberedBoxes<15>(this, "Text", 4);
    Ctl<Frame> Frame24{this, "Frame24"};
    Ctl<TextBox> Text39{this, "Text39"};
    Ctl<TextBox> Text40{this, "Text40"};
    Ctl<TextBox> Text41{this, "Text41"};
    Ctl<TextBox> Text44{this, "Text44"};
    Ctl<Frame> Frame25{this, "Frame25"};
    Ctl<TextBox> Text42{this, "Text42"};
    Ctl<Label> PTT3{this, "PTT3"};
    // Caption-only labels of the pages.
    CtlArray<Label> PageLabel{this, "PageLabel"};

    // ---- extra area ----
    Ctl<Frame> Frame13{this, "Frame13"};
    Ctl<TextBox> Text35{this, "Text35"}; // station listing
    Ctl<Label> PTT1{this, "PTT1"};
    Ctl<Label> ShowTime2{this, "ShowTime2"};
    Ctl<CommandButton> Command40{this, "Command40"};
    Ctl<CommandButton> Command41{this, "Command41"};
    Ctl<CheckBox> Check5{this, "Check5"};
    Ctl<CommandButton> Command42{this, "Command42"};
    Ctl<CommandButton> Command43{this, "Command43"};
    Ctl<CommandButton> Command44{this, "Command44"};
    Ctl<CommandButton> Command45{this, "Command45"};
    Ctl<CommandButton> Command46{this, "Command46"};
    Ctl<CommandButton> Command47{this, "Command47"};
    Ctl<CheckBox> Check6{this, "Check6"};
    Ctl<CommandButton> Command48{this, "Command48"};
    Ctl<CheckBox> Check7{this, "Check7"};
    Ctl<CommandButton> Command56{this, "Command56"};

    Ctl<Timer> Timer1{this, "Timer1"};
    Ctl<Timer> Timer3{this, "Timer3"};
    Ctl<Timer> Timer4{this, "Timer4"};
    Ctl<Timer> Timer5{this, "Timer5"};
    Ctl<Timer> Timer6{this, "Timer6"};
    Ctl<Timer> Timer7{this, "Timer7"};
    Ctl<Timer> Timer8{this, "Timer8"};

    // The key-down limit's countdown and the two weekly station schedules (connect, disconnect).
    CountdownBeacon keyDownLimit{CountdownRows::KeyDownLimit, BeaconPeriod2, BeaconSeconds2, &Check3, Timer5};
    WeekdaySchedule stationSchedule1{{&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat},
                                     {{&Hour, &Mins}, {&Hour00, &Mins00}},
                                     QStringLiteral("00")};
    WeekdaySchedule stationSchedule2{{&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2},
                                     {{&Hour2, &Mins2}, {&Hour22, &Mins22}},
                                     QStringLiteral("00")};

    void SaveData();
    void SelectConf();
    void ConDisc();
    void ResetListing();
    void noneadmin();
    // The buttons that act on the station talking now go on only when the talking-station box
    // names one; otherwise the sysop is told that no station is talking.
    bool talkerGate();

    // The send steps every sender combines, in the order its rules give.
    void putLine(const QString& line) { sTextSay = line; }
    void sendLine();
    // Brings the chat window up to date after a send without touching the sysop's typing.
    void refreshChat();
    void showChat();
    void clearLine() { sTextSay.clear(); }

    // The window's width in twips ("Show Extra" widens it).
    int widthTwips() const { return width_; }

    // A profile: 1 to 4.
    struct Profile {
        int number;
        Ctl<TextBox>& name;
        Ctl<TextBox>& password;
        Ctl<OptionButton>& option; // group A: the selection
        Ctl<OptionButton>& mirror; // group B: shown only
        Ctl<CommandButton>& link;
        Ctl<CommandButton>& admin;
        Ctl<CommandButton>& sysop;
        Ctl<Label>& nameLabel;
        Ctl<Label>& passwordLabel;
        Ctl<CommandButton>& selectA;
        Ctl<CommandButton>& selectB;
        Ctl<TextBox>& dtmfCode;
    };
    std::array<Profile, 4> profiles();

protected:
    void build() override;
    void onLoad() override;
    bool onCloseBox() override;
    void EchoLink_Closing() override;
    void EchoLink_connected(const QString& callsign, const QString& name, const QString& extra) override;
    void EchoLink_StationTextReceived(const QString& text) override;
    void EchoLink_RX(bool rx) override;
    void EchoLink_DTMFString(const QString& digits) override;

private:
    void buildControlPage(Control* page);
    void buildUtilsPage(Control* page);
    void buildDtmfPage(Control* page);
    void buildExtraArea();
    std::vector<Setting> settings();

    // Passes a gated handler on: false (after the message) while the sysop is not logged on.
    bool adminGate();
    void setAdminState(uint32_t color, const QString& text);
    void showProfile(int n);
    void selectProfile(const Profile& p);
    void toggleLink(const Profile& p);
    void logOn(const QString& line);
    void Command14_Click();
    void Command9_Click();
    void Command39_Click();
    void Timer1_Timer();
    void Timer3_Timer();
    void Timer6_Timer();
    void Timer7_Timer();
    void listing(const QString& line, bool setMode);

    // Key-down limit.
    void Timer4_Timer();
    void Timer5_Timer();
    // What the minutes box and the seconds label read after Timer4's last reload.
    std::optional<std::pair<QString, QString>> reloaded_;
    void BeaconPeriod2_Change();
    // Moderation buttons.
    void wireModeration();
    void send(const QString& line);
    QString stamp();
    // Asks for a callsign; empty when the sysop cancels or enters nothing.
    QString askCallsign(const QString& prompt);
    void handOffUnmute(const QString& call);
    void handOffUnban(const QString& call);
    void showBans();
    void Command41_Click();
    void Command47_Click();
    void Command48_Click();
    void Ban_Click();
    // Weekly station schedule.
    void Timer8_Timer();
    void scheduledConnect(Ctl<TextBox>& station);
    void scheduledDisconnect(Ctl<TextBox>& station);
    // A talker field of the main window (its listing box, talker and history boxes).
    void setMainWindowText(const QString& control, const QString& text);
    QString mainWindowText(const QString& control);

    QString listPassword_; // the password "List Users" last took
    int width_ = 6010;
};
