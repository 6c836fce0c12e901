/*
 * Controls the node's link to one of four conferences, each a profile made of a name, a password
 * and its buttons. Commands go to the conference as chat lines: putLine prepares one, sendLine
 * sends sTextSay through the host object, and clearLine follows. Replies to listing commands
 * depend on qq0zz, which each command sets beforehand. Admin rights are tracked only through
 * Text36's text, which adminGate checks before the admin functions run. Timers refresh the status
 * captions and relink a conference when staying connected is ticked. Settings are saved to the ini
 * file in kFile.
 */
#include "conference/conference_controller.h"

#include "bans/timed_bans.h"
#include "chat/chat_box.h"
#include "chat/chat_tool.h"
#include "chat/preset_texts.h"
#include "conference/conference_lines.h"
#include "engine/news_scheduler.h"
#include "engine/transmit_engine.h"
#include "host/numeric_box.h"
#include "main/internet_links.h"
#include "runtime/vb.h"

namespace {
const QString kFile = QStringLiteral("wardulo.ini");
const QString kCaptionSuffix = QStringLiteral("             Conference Controller");
// adminGate compares against this exact text. Setting Text36 to anything else, even an empty
// string, counts as being logged on as admin.
const QString kAdminDisabled = QStringLiteral("Admin Disabled");
const QString kShowExtra = QStringLiteral("Show Extra");
const QString kHideExtra = QStringLiteral("Hide Extra");
// This is the colour Timer6 uses for the status captions while a conference is linked.
constexpr uint32_t kStatusGreen = 0x008000;
// The window keeps this height, while its width switches between kNarrow and kWide as
// Command39_Click toggles the extra area.
constexpr int kHeight = 9060;
constexpr int kNarrow = 6010;
constexpr int kWide = 10155;
} // namespace

// Builds a fresh array of references to each profile's controls on every call. Click handlers
// therefore store only an index and call profiles() again. The fourth profile uses Option9,
// Option10, Label26, Label27, Command5, Command28 and Text44 rather than following the numbering
// of the first three.
std::array<Form6::Profile, 4> Form6::profiles() {
    return {Profile{1, Conference, ProfilePasswordBox, Option1, Option4, Log_On_Conf, Log_On_Admin, Log_On,
                    Label2, Label3, Command17, Command20, Text39},
            Profile{2, Conference2, ProfilePasswordBox2, Option2, Option5, Log_On_Conf2, Log_On_Admin2,
                    Log_On2, Label6, Label4, Command18, Command21, Text40},
            Profile{3, Conference3, ProfilePasswordBox3, Option3, Option6, Log_On_Conf3, Log_On_Admin3,
                    Log_On3, Label8, Label7, Command19, Command22, Text41},
            Profile{4, Conference4, ProfilePasswordBox4, Option9, Option10, Log_On_Conf4, Log_On_Admin4,
                    Log_On4, Label26, Label27, Command5, Command28, Text44}};
}

// ---- the window ------------------------------------------------------------------------------

void Form6::build() {
    width_ = kNarrow;
    setClientSize(5940, kHeight);
    setCaption("Conference Controller");

    auto& tabs = SSTab1.make(0, 0, 5940, 8320);
    Control* pages[3] = {tabs.addTab("Control"), tabs.addTab("Utils"), tabs.addTab("DTMF")};
    // Double-clicking the tab strip saves the settings, just as the Save Settings button does.
    tabs.onDblClick = [this] { SaveData(); };
    buildControlPage(pages[0]);
    buildUtilsPage(pages[1]);
    buildDtmfPage(pages[2]);
    buildExtraArea();

    // Text36 holds the admin state and starts as disabled on red. It is locked, so the sysop
    // cannot type a state into it; only setAdminState changes it.
    auto& admin = Text36.make(2640, 8380, 3180, 285);
    admin.setText(kAdminDisabled);
    admin.setBackColor(vbcolor::Red);
    admin.setLocked(true);
    auto& save = Command12.make(120, 8700, 1800, 315);
    save.setCaption("Save Settings");
    save.onClick = [this] { SaveData(); };
    auto& hide = Command7.make(2040, 8700, 1200, 315);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };
    auto& extra = Command39.make(3360, 8700, 1500, 315);
    extra.setCaption(kShowExtra);
    extra.onClick = [this] { Command39_Click(); };
    Text1.make(120, 8380, 2400, 285);

    // Timer7 is the only timer that starts disabled. Command9_Click enables it for a single
    // delayed user listing, and Timer7 turns itself off.
    makeTimers({{&Timer1, 60000, [this] { Timer1_Timer(); }},
                {&Timer3, 1000, [this] { Timer3_Timer(); }},
                {&Timer4, 10, [this] { Timer4_Timer(); }},
                {&Timer5, 1000, [this] { Timer5_Timer(); }},
                {&Timer6, 100, [this] { Timer6_Timer(); }},
                {&Timer7, 1000, [this] { Timer7_Timer(); }, false},
                {&Timer8, 1000, [this] { Timer8_Timer(); }}});
    wireModeration();
}

void Form6::buildControlPage(Control* page) {
    auto& frame2 = Frame2.make(120, 60, 5700, 1440, page);
    frame2.setCaption("Conference Select");
    for (auto& p : profiles()) {
        const QString n = QString::number(p.number);
        auto& name = p.name.make(1500, 240, 2000, 285, &frame2);
        name.setText("Conference " + n);
        name.setToolTip("Enter *CONFERENCE* " + n);
        auto& password = p.password.make(1500, 600, 2000, 285, &frame2);
        password.setText(QString());
        password.setToolTip("Enter Passcode " + n);
        password.setPasswordChar(true);
        p.nameLabel.make(120, 240, 1360, 285, &frame2).setCaption("Conference " + n);
        p.passwordLabel.make(120, 600, 1360, 285, &frame2).setCaption("Password " + n);
        auto& link = p.link.make(3600, 220, 2000, 330, &frame2);
        link.setCaption(p.number == 1 ? "Con/Disc &Conference 1" : "Con/Disc Conference " + n);
        link.setToolTip("Connect to the selected Conference 1");
        auto& admin = p.admin.make(3600, 580, 980, 330, &frame2);
        admin.setCaption(p.number == 1 ? "&Admin 1" : "Admin " + n);
        admin.setToolTip("Log On as Admin with the selected Password");
        auto& sysop = p.sysop.make(4620, 580, 980, 330, &frame2);
        sysop.setCaption(p.number == 1 ? "&Sysop 1" : "Sysop " + n);
        sysop.setToolTip("Log On as Sysop with the selected Password 1");
        // The selection radios and buttons are 1400 twips apart. For example, profile 3's radio is
        // at 120 + 2 * 1400 = 2920, with its button 360 twips to the right.
        const int left = 120 + (p.number - 1) * 1400;
        p.option.make(left, 1000, 300, 285, &frame2);
        p.selectA.make(left + 360, 980, 600, 330, &frame2).setCaption(n);
        // All four profiles' boxes and buttons share one position, so only one profile may be
        // visible. Profile 1 starts visible, and showProfile switches between them.
        const bool shown = p.number == 1;
        for (Control* c :
             {static_cast<Control*>(&name), static_cast<Control*>(&password), static_cast<Control*>(&link),
              static_cast<Control*>(&admin), static_cast<Control*>(&sysop),
              static_cast<Control*>(p.nameLabel.peek()), static_cast<Control*>(p.passwordLabel.peek())})
            c->setVisible(shown);

        link.onClick = [this, i = p.number - 1] { toggleLink(profiles()[i]); };
        admin.onClick = [this, i = p.number - 1] {
            // Each profile's Admin and Sysop buttons send that profile's own password, whichever
            // profile is selected.
            logOn(DotCommand::admin(profiles()[i].password->text()));
        };
        sysop.onClick = [this, i = p.number - 1] {
            logOn(DotCommand::sysop(profiles()[i].password->text()));
        };
        p.selectA.peek()->onClick = [this, i = p.number - 1] { selectProfile(profiles()[i]); };
    }
    // Typed letters appear in capitals in the first and last profile's name boxes only.
    Conference.peek()->onChange = [this] { CallsignBox::apply(Conference); };
    Conference4.peek()->onChange = [this] { CallsignBox::apply(Conference4); };

    struct Button {
        Ctl<CommandButton>* button;
        const char* caption;
        const char* tip;
    };
    const Button buttons[] = {
        {&Mute, "&Mute Talking Station", "Mute a talking or interfearing station"},
        {&Unmute_All, "&Unmute All", "Unmute all muted stations"},
        {&Mute_Station, "    Mu&te Station       (Persistent)", ""},
        {&Unmute_Station, "Unmute Station (Persistent)",
         "Unmute 1 station and send them a text message telling them"},
        {&Mute_Message, "Mut&e Message", ""},
        {&Ban, "&Ban Station                     ", "Ban a station from the Conference"},
        {&Ban_Remove, "&Remove Ban", "Remove a station from the Ban List"},
        {&Connect, "C&onnect Station", "Connect a station to the Conference"},
        {&Disconnect, "&Disconnect Station", "Disconnect a station from the Conference"},
        {&Command55, "Disconnect Talking Station", ""},
        {&Users, "&List Users", "See who is connected to the Conference"},
        {&Admins, "Admins Loged On", "What Admin / Sysops are logged on"},
        {&Stats, "Stats", "See the Conference Stats"},
        {&Who_Is_Muted, "W&ho Is Muted", "See the list of muted stations"},
        {&Band_List, "&Who Is Banned", "See the list of Banned Stations"},
    };
    int i = 0;
    for (const auto& b : buttons) {
        // The fifteen buttons fill two columns, 2880 twips apart, with rows 340 twips apart. Ban
        // is index 5, so it lands in column 1 at top 1540 + 2 * 340 = 2220. Its narrower width of
        // 2040 makes room for the Timed box at the same top.
        auto& button = b.button->make(120 + (i % 2) * 2880, 1540 + (i / 2) * 340,
                                      b.button == &Ban ? 2040 : 2820, 320, page);
        button.setCaption(b.caption);
        button.setToolTip(b.tip);
        ++i;
    }
    auto& timedBan = Check8.make(5100, 1540 + 2 * 340, 800, 320, page);
    timedBan.setCaption("Timed");
    timedBan.setValue(1);
    // Users and Admins switch the reply handling to Reply before sending. The muted list and the
    // ban list keep whatever mode is current.
    Users.peek()->onClick = [this] { listing(DotCommand::users(), true); };
    Admins.peek()->onClick = [this] { listing(DotCommand::admins(), true); };
    // Stats skips adminGate and leaves the line in place afterwards, unlike the log-on commands.
    Stats.peek()->onClick = [this] {
        qq0zz = ListingMode::Reply;
        putLine(DotCommand::stats());
        sendLine();
        showChat();
    };
    Who_Is_Muted.peek()->onClick = [this] { listing(DotCommand::mutedList(), false); };
    Band_List.peek()->onClick = [this] { listing(DotCommand::banList(), false); };

    // The two weekly station schedules.
    struct Entry {
        Ctl<Frame>& frame;
        Ctl<Frame>& stationFrame;
        Ctl<TextBox>& station;
        Ctl<Frame>& onFrame;
        Ctl<TextBox>& onHour;
        Ctl<TextBox>& onMins;
        Ctl<Frame>& offFrame;
        Ctl<TextBox>& offHour;
        Ctl<TextBox>& offMins;
        std::array<Ctl<CheckBox>*, 7> days;
        Ctl<CommandButton>& connect;
        Ctl<CommandButton>& disconnect;
    };
    // These are references to the form's own controls. The change handlers below bind to those
    // members, not to this local array, so they stay valid after build returns.
    Entry entries[] = {
        {Frame14,
         Frame17,
         Station3,
         Frame18,
         Hour,
         Mins,
         Frame16,
         Hour00,
         Mins00,
         {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat},
         Command49,
         Command50},
        {Frame1,
         Frame22,
         Station4,
         Frame20,
         Hour2,
         Mins2,
         Frame21,
         Hour22,
         Mins22,
         {&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2},
         Command52,
         Command51},
    };
    const char* dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
    // The two schedules sit 1380 twips apart, at tops 4280 and 5660. Each has a station box, an on
    // time, an off time and seven day boxes 800 twips apart.
    int top = 4280;
    for (auto& e : entries) {
        auto& frame = e.frame.make(120, top, 5760, 1340, page);
        frame.setCaption("Auto Con/Disc Station  To/From Conference");
        e.stationFrame.make(120, 240, 2240, 600, &frame).setCaption("Con/Disc Call to Conference");
        auto& station = e.station.make(120, 240, 2000, 285, e.stationFrame.peek());
        station.setText("ENTER_CALLSIGN");
        station.onChange = [&box = e.station] { CallsignBox::apply(box); };
        int left = 2420;
        for (auto [fr, hour, mins] : {std::tuple{&e.onFrame, &e.onHour, &e.onMins},
                                      std::tuple{&e.offFrame, &e.offHour, &e.offMins}}) {
            fr->make(left, 240, 1140, 600, &frame).setCaption("Hour     Mins");
            auto& h = hour->make(120, 240, 450, 285, fr->peek());
            h.setText("24");
            // box points at the form's member control, because taking the address of a reference
            // gives the object it refers to.
            h.onChange = [box = hour] { NumericBox::apply(*box); };
            auto& m = mins->make(630, 240, 450, 285, fr->peek());
            m.setText("00");
            m.onChange = [box = mins] { NumericBox::apply(*box); };
            left += 1180;
        }
        e.connect.make(4780, 240, 900, 300, &frame).setCaption("Connect");
        e.disconnect.make(4780, 560, 900, 300, &frame).setCaption("Disconnect");
        for (int d = 0; d < 7; ++d)
            e.days[size_t(d)]->make(120 + d * 800, 920, 780, 285, &frame).setCaption(dayNames[d]);
        top += 1380;
    }
    Label31.make(120, 7080, 5000, 285, page).setCaption("Conference Controller Functions Disabled");
    Label9.make(120, 7400, 3600, 285, page).setCaption("*KELMORA*");
    PTT2.make(3840, 7400, 1500, 285, page).setCaption("IP TX OFF");
}

void Form6::buildUtilsPage(Control* page) {
    auto& status = Frame6.make(120, 60, 5700, 1440, page);
    status.setCaption("*KELMORA*");
    auto& toggle = Command13.make(120, 220, 2400, 330, &status);
    toggle.setCaption("Con/Disc  Conference");
    toggle.setToolTip("Connect / Disconnect Conference");
    // The one button toggles every selected profile. If several radios are on, each of them is
    // linked or unlinked in profile order.
    toggle.onClick = [this] {
        for (auto& p : profiles())
            if (p.option->value()) toggleLink(p);
    };
    for (auto& p : profiles()) {
        // The second set of radios is spaced 700 twips apart from x = 2880, and selectB chooses
        // the same profile as selectA does.
        const int left = 2880 + (p.number - 1) * 700;
        p.mirror.make(left + 120, 620, 300, 285, &status);
        auto& select = p.selectB.make(left, 960, 600, 330, &status);
        select.setCaption(QString::number(p.number));
        select.onClick = [this, i = p.number - 1] { selectProfile(profiles()[i]); };
    }
    auto& stay = Frame8.make(120, 600, 2640, 760, &status);
    stay.setCaption("DTMF  Toggle Stay Connected");
    Text43.make(120, 300, 900, 285, &stay).setText("**##");
    auto& stayBox = StayCon1.make(1080, 300, 1500, 285, &stay);
    stayBox.setCaption("Stay Connected");
    stayBox.setToolTip("Stay Connected to The Conference 1");

    auto& replies = Frame5.make(120, 1560, 5700, 1500, page);
    replies.setCaption("Connected");
    Text2.make(120, 240, 5460, 840, &replies, TextBox::MultiLine).setLocked(true);
    auto& clear = Command6.make(120, 1120, 900, 315, &replies);
    clear.setCaption("Clear");
    clear.onClick = [this] { Text2->setText(""); };
    ShowTime.make(4300, 1140, 1200, 285, &replies).setCaption("00:00:00");

    auto& refresh = Frame10.make(120, 4520, 5700, 700, page);
    refresh.setCaption("Refresh Conference Listing");
    auto& attributes = Command54.make(120, 260, 1300, 330, &refresh);
    attributes.setCaption("Attributes");
    attributes.setToolTip("See who is connected to the Conference");
    // The log-on check runs first. The mode is set after the line is prepared and before it is
    // sent, so the reply is handled as a Reply.
    attributes.onClick = [this] {
        if (!adminGate()) return;
        putLine(DotCommand::usersAttributes());
        qq0zz = ListingMode::Reply;
        sendLine();
        clearLine();
        showChat();
    };
    auto& list = Command9.make(1540, 260, 1300, 330, &refresh);
    list.setCaption("List Users");
    list.setToolTip("See who is connected to the Conference");
    list.onClick = [this] { Command9_Click(); };
    Check4.make(3000, 280, 2500, 285, &refresh).setCaption("Enter Password +");

    auto& logOnFrame = LogOnFrame.make(120, 3120, 5700, 1340, page);
    auto& admin = Command14.make(120, 180, 1000, 330, &logOnFrame);
    admin.setCaption("Admin");
    admin.setToolTip("Log On as Admin with the selected Password");
    admin.onClick = [this] { Command14_Click(); };
    AutoEnter.make(120, 560, 3400, 285, &logOnFrame).setCaption("Auto Enter Admin  Password on Reconnect");
    auto& stamp = Check1.make(2700, 180, 2900, 285, &logOnFrame);
    stamp.setCaption("Time Stamp All Messages");
    stamp.setToolTip("Time Stamp All Messages");
    stamp.setValue(1);
    auto& stopList = Check2.make(120, 900, 5500, 285, &logOnFrame);
    stopList.setCaption("When 2nd station connected stop .list command   >>---------->");
    stopList.setToolTip("Stop List Command when another station connects to your node");
    stopList.setValue(1);
    ConnectedCountLabel.make(1300, 200, 500, 285, &logOnFrame).setCaption("Con");
    HowmanyConnected.make(1860, 200, 600, 285, &logOnFrame).setCaption("0");

    auto& bot = Frame7.make(120, 5280, 5700, 1000, page);
    bot.setCaption("Auto Mute / Disconnect Bot");
    auto& limit = Check3.make(120, 260, 4800, 285, &bot);
    limit.setCaption("Use Mute / Disc             Minutes With 1 Minute Warning");
    limit.setToolTip("Auto Mute enable");
    limit.setValue(1);
    auto& minutes = BeaconPeriod2.make(5040, 260, 500, 285, &bot);
    minutes.setText("10");
    minutes.setToolTip("How many minutes before Mute of interfering station");
    minutes.onChange = [this] { BeaconPeriod2_Change(); };
    Option7.make(120, 600, 1000, 285, &bot).setCaption("Mute");
    Option8.make(1200, 600, 1500, 285, &bot).setCaption("Disconnect");
    Label5.make(2880, 600, 1600, 285, &bot).setCaption("Mute / Disc  In");
    auto& seconds = BeaconSeconds2.make(4560, 600, 900, 285, &bot);
    seconds.setCaption("600");
    seconds.setToolTip("Seconds before Mute");

    auto& windows = WindowsFrame.make(120, 6340, 5700, 600, page);
    struct Button {
        Ctl<CommandButton>* button;
        const char* caption;
        std::function<void()> click;
    };
    // Only the Timed Ban / Mute window is behind adminGate. The other three windows open without
    // checking admin rights.
    const Button buttons[] = {
        {&Command58, "Text Box Messages", [this] { suite().form116().Show(); }},
        {&Command3, "Text Chat Box", [this] { showChat(); }},
        {&Command2, "Timed Ban / Mute",
         [this] {
             if (adminGate()) suite().form321().Show();
         }},
        {&Command8, "Net Control", [this] { suite().form99().Show(); }},
    };
    int i = 0;
    for (const auto& b : buttons) {
        auto& button = b.button->make(120 + i * 1380, 200, 1340, 330, &windows);
        button.setCaption(b.caption);
        button.onClick = b.click;
        ++i;
    }
    Command1.make(120, 7000, 3300, 330, page).setCaption("&Mute Talking Station (Persistent)");
    Command57.make(3540, 7000, 2280, 330, page).setCaption("Disc Talking Station");
    PTT.make(120, 7400, 1500, 285, page).setCaption("IP TX OFF");
}

void Form6::buildDtmfPage(Control* page) {
    int label = 0;
    // Each call takes the next PageLabel index, so the order of the calls below fixes which label
    // has which index. There are 19 calls, giving indexes 0 to 18, and moving or adding a call
    // renumbers every label after it.
    auto caption = [&](int left, int top, int width, Control* in, const QString& text) {
        PageLabel.make(label++, left, top, width, 285, in).setCaption(text);
    };
    auto& connect = Frame11.make(120, 60, 5700, 2340, page);
    connect.setCaption("DTMF Connect to Conference");
    caption(120, 180, 1700, &connect, "Call Sign");
    caption(1920, 180, 1700, &connect, "DTMF Disconnect");
    caption(3720, 180, 1700, &connect, "DTMF Connect");
    auto& mute = Frame9.make(120, 2440, 5700, 2000, page);
    mute.setCaption("DTMF Mute");
    caption(120, 180, 1700, &mute, "Call Sign");
    caption(1920, 180, 1700, &mute, "DTMF Mute");
    caption(3720, 180, 1700, &mute, "DTMF Un Mute");
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 5; ++row) {
            // The rows are numbered by column first: k = column * 5 + row. Column 0 holds
            // callsigns and columns 1 and 2 hold the codes. For example, column 1, row 2 gives k =
            // 7, placed at left 1920 and top 1040.
            const size_t k = size_t(column * 5 + row);
            LinkRows[k].make(120 + column * 1800, 440 + row * 300, 1700, 285, &connect);
            MuteRows[k].make(120 + column * 1800, 440 + row * 300, 1700, 285, &mute);
        }
    }
    // The callsign columns take capitals as typed; the code columns take any text.
    for (size_t row = 0; row < 5; ++row) {
        LinkRows[row].peek()->onChange = [this, row] { CallsignBox::apply(LinkRows[row]); };
        MuteRows[row].peek()->onChange = [this, row] { CallsignBox::apply(MuteRows[row]); };
    }
    // This prefix is followed by a node number to request a conference link, as the caption beside
    // it says.
    Text3.make(120, 1980, 1700, 285, &connect).setText("CCC");
    caption(1920, 1980, 3700, &connect, "Plus Node Number to connect to Conf.");

    auto& all = Frame12.make(120, 4480, 5700, 640, page);
    all.setCaption("Un Mute ALL");
    caption(120, 260, 580, &all, "DTMF");
    Text19.make(720, 260, 900, 285, &all);
    caption(1680, 260, 2460, &all, "Un Mute  ALL  Muted Stations");
    Command29.make(4200, 240, 1400, 330, &all).setCaption("Un Mute ALL");

    auto& profilesFrame = Frame24.make(120, 5160, 5700, 1560, page);
    profilesFrame.setCaption("DTMF   Conference Connect");
    for (auto& p : profiles()) {
        const int top = 260 + (p.number - 1) * 320;
        caption(120, top, 1040, &profilesFrame, "Use DTMF");
        // The default code is the profile digit three times between asterisks. For example,
        // profile 2 gives "*222*", which matches the defaults in settings().
        p.dtmfCode.make(1200, top, 900, 285, &profilesFrame)
            .setText(QString("*%1*").arg(QString(3, QChar('0' + p.number))));
        caption(2220, top, 3400, &profilesFrame, "To Connect to Conference " + QString::number(p.number));
    }
    auto& talker = Frame25.make(120, 6760, 5700, 640, page);
    talker.setCaption("Disconnect from the conference ----  (Repeater Use)");
    caption(120, 260, 1040, &talker, "Use DTMF");
    Text42.make(1200, 260, 900, 285, &talker);
    caption(2220, 260, 3400, &talker, "To Disconnect a Talking Station ");
    PTT3.make(120, 7460, 1500, 285, page).setCaption("IP TX OFF");
}

void Form6::buildExtraArea() {
    // Everything here sits at x = 6000 or more, so it is outside the narrow window. It shows only
    // after Command39 widens the window to kWide.
    auto& listings = Frame13.make(6000, 120, 3960, 3600);
    listings.setCaption("Window For Station  Listings");
    Text35.make(120, 240, 3720, 2880, &listings, TextBox::MultiLine).setLocked(true);
    PTT1.make(120, 3200, 1200, 285, &listings).setCaption("IP TX OFF");
    ShowTime2.make(2640, 3200, 1200, 285, &listings).setCaption("00:00:00");

    auto& reset = Command40.make(6000, 3780, 4000, 375);
    reset.setCaption(">>  RESET <<     Disconnect and Re Connect");
    reset.onClick = [this] { ResetListing(); };
    struct Button {
        Ctl<CommandButton>* button;
        const char* caption;
    };
    const Button buttons[] = {
        {&Command41, "&Mute Talking Station              "},
        {&Command42, "&Unmute All"},
        {&Command43, "&Disconnect Station"},
        {&Command44, "Mut&e Message"},
        {&Command45, "Unmute &1 Station    With Message"},
        {&Command46, "Unmute &1 Station    With NO Message"},
        {&Command47, "Mu&te 1 Station With         Message                          "},
        {&Command48, "Mute 1 Station With NO    Message                         "},
        {&Command56, "Disconnect Talking Station"},
    };
    // One button a row; the timed boxes sit beside their buttons and start ticked at every load.
    int top = 4240;
    // The buttons stack 400 twips apart from top 4240. Command47 and Command48 are wider, so their
    // Timed boxes move right to x = 9505.
    for (const auto& b : buttons) {
        const bool wide = b.button == &Command47 || b.button == &Command48;
        b.button->make(6000, top, wide ? 3500 : 2700, 360).setCaption(b.caption);
        Ctl<CheckBox>* timed = b.button == &Command41   ? &Check5
                               : b.button == &Command47 ? &Check6
                               : b.button == &Command48 ? &Check7
                                                        : nullptr;
        if (timed) {
            auto& box = timed->make(wide ? 9505 : 8760, top, wide ? 650 : 1380, 360);
            // Captions use '&' to mark the access key, as the other captions do, so the doubled
            // '&' shows a single ampersand.
            box.setCaption(timed == &Check5 ? "Timed && Message" : "Timed");
            box.setValue(1);
        }
        top += 400;
    }
}

std::vector<Setting> Form6::settings() {
    std::vector<Setting> t;
    auto text = [&](const QString& key, const QString& def, Ctl<TextBox>& box) {
        t.push_back(textSetting(key, def, box));
    };
    // writeKey is filled in only for the four boxes read under mixed-case keys. Every other
    // setting leaves it empty.
    auto check = [&](const QString& key, const QString& def, Ctl<CheckBox>& box,
                     const QString& writeKey = {}) {
        Setting s = checkSetting(key, def, box);
        s.writeKey = writeKey;
        t.push_back(s);
    };
    // The stored form of a name is in capitals, and the box shows it at once.
    auto capitalised = [](Setting s, Ctl<TextBox>& box) {
        // The wrapped getter puts the box into capitals before the value is read for saving. The
        // stored name is therefore in capitals, and the box shows it straight away.
        auto get = s.get;
        s.get = [get, &box] {
            box->setText(box->text().toUpper());
            return get();
        };
        return s;
    };
    text("TEXT3", "CCC", Text3);
    text("TEXT43", "**##", Text43);
    const char* codes[] = {"*111*", "*222*", "*333*", "*444*"};
    // The keys come from the control names in capitals, for example TEXT39 for profile 1's code
    // box.
    for (auto& p : profiles())
        text(p.dtmfCode.name().toUpper(), codes[p.number - 1], p.dtmfCode);
    for (auto& box : MuteRows)
        text(box.name().toUpper(), "", box);
    text("TEXT19", "", Text19);
    for (auto& box : LinkRows)
        text(box.name().toUpper(), "", box);
    text("TEXT42", "", Text42);
    check("Check1", "1", Check1, "CHECK1");
    check("Check2", "1", Check2, "CHECK2");
    check("Check3", "1", Check3, "CHECK3");
    check("Check5", "1", Check5, "CHECK5");
    t.push_back(optionSetting("OPTION7", "1", Option7));
    t.push_back(optionSetting("OPTION8", "0", Option8));
    const char* defaults[] = {"YlmgbGlhpfthg", "FmnveLueansgo6", "RszspAcalwdpb0", "QbjwdSozujvyz9"};
    for (auto& p : profiles()) {
        // Profile 1 uses the bare keys PASSWORD and CONFERENCE, while profiles 2 to 4 append their
        // number.
        const QString n = p.number == 1 ? QString() : QString::number(p.number);
        Setting password = textSetting("PASSWORD" + n, defaults[p.number - 1], p.password);
        // Reading the password for saving puts this profile's conference name box into capitals.
        // The password itself is stored exactly as typed.
        auto get = password.get;
        password.get = [get, &box = p.name] {
            box->setText(box->text().toUpper());
            return get();
        };
        t.push_back(password);
        text("CONFERENCE" + n, "Conference " + QString::number(p.number), p.name);
    }
    t.push_back(capitalised(textSetting("STATION3", "ENTER_CALLSIGN", Station3), Station3));
    t.push_back(capitalised(textSetting("STATION4", "ENTER_CALLSIGN", Station4), Station4));
    check("STAYCON1", "0", StayCon1);
    check("AUTOENTER", "0", AutoEnter);
    text("BEACONPERIOD2", "10", BeaconPeriod2);
    t.push_back(optionSetting("OPTION1", "1", Option1));
    t.push_back(optionSetting("OPTION2", "0", Option2));
    t.push_back(optionSetting("OPTION3", "0", Option3));
    t.push_back(optionSetting("OPTION9", "0", Option9));
    check("CHECK4", "0", Check4);
    // The second schedule's day and time settings come before the first schedule's.
    addWeekdaySettings(t, {&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2},
                       {{&Hour2, &Mins2}, {&Hour22, &Mins22}});
    addWeekdaySettings(t, {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, {{&Hour, &Mins}, {&Hour00, &Mins00}});
    t.push_back(leftSetting());
    t.push_back(topSetting());
    return t;
}

void Form6::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), kCaptionSuffix));
    readSettings(kFile, settings());
    // No listing reply is expected at load, so any text arriving before the first command is not
    // treated as a reply.
    qq0zz = ListingMode::None;
    Text2->setLocked(true);
    suite().setOleWaitSettings();
    // A conference the node is already linked to becomes the selected profile, and with the
    // automatic log-on ticked the sysop is logged on there as admin. A profile the node cannot
    // be asked about is reported and passed over, so the others still get their turn.
    for (auto& p : profiles()) {
        const QString name = p.name->text();
        if (name.isEmpty()) continue;
        try {
            if (!EchoLink->IsStationConnected(name.toUpper())) continue;
            p.option->setValue(true);
            // Logging on automatically is skipped when the node has more than one link, as
            // ConnectedCount reports.
            if (AutoEnter->value() == 1 && EchoLink->ConnectedCount() <= 1) {
                putLine(DotCommand::admin(p.password->text()));
                sendLine();
                clearLine();
            }
        } catch (const HostError& e) {
            suite().reportFailure(this->name() + ".Form_Load", QString::fromStdString(e.what()));
        }
    }
    // Runs after the loop, so a profile that was just found linked is the one shown.
    SelectConf();
}

void Form6::SaveData() {
    writeSettings(kFile, settings());
}

// Unlike the greeting window, closing this window does not save the settings. Declining the prompt
// keeps the program running.
bool Form6::onCloseBox() {
    if (!quitPrompt("Quit Conference Controller - Are You Sure ? Remember To Save Any Changes  "))
        return false;
    endProgram();
}

// When the host closes, the program ends straight away without saving.
void Form6::EchoLink_Closing() {
    endProgram();
}

// ---- shared procedures -------------------------------------------------------------------------

void Form6::noneadmin() {
    msgBox("Sorry, You are not Authorized to use this admin function. \r\n"
           "Please log on as Admin or Sysop for your conference and try again.",
           MsgButtons::Ok, MsgIcon::Exclamation, "Admin Authorization Required");
}

bool Form6::adminGate() {
    // Any text other than the exact disabled text counts as admin on.
    if (Text36->text() != kAdminDisabled) return true;
    noneadmin();
    return false;
}

void Form6::setAdminState(uint32_t color, const QString& text) {
    // The colour goes first so the state is never shown in the other state's colour.
    Text36->setBackColor(color);
    Text36->setText(text);
}

// Sends whatever sTextSay holds, so the line must be prepared first.
void Form6::sendLine() {
    EchoLink->SendChatText(sTextSay);
}

void Form6::refreshChat() {
    // The chat tool's own echo would show (and clear) whatever the sysop is typing into its
    // input line; after a line of ours only the frame and the scroll position are brought up
    // to date.
    Messages& chat = suite().messages();
    // The frame caption is left alone while a user list is loading or the sysop's own input starts
    // with '.'.
    if (qq0zz != ListingMode::UserList && !chat.TextTX->text().startsWith('.'))
        Frame5->setCaption("Connected");
    chat.RTB->scrollToEnd();
}

void Form6::showChat() {
    suite().messages().Show();
}

void Form6::SelectConf() {
    // Every selected profile is mirrored and shown in turn, so if several are selected the last
    // one stays visible.
    for (auto& p : profiles()) {
        if (!p.option->value()) continue;
        p.mirror->setValue(true);
        showProfile(p.number);
    }
}

void Form6::showProfile(int n) {
    for (auto& p : profiles()) {
        const bool shown = p.number == n;
        p.name->setVisible(shown);
        p.password->setVisible(shown);
        p.link->setVisible(shown);
        p.admin->setVisible(shown);
        p.sysop->setVisible(shown);
        p.nameLabel->setVisible(shown);
        p.passwordLabel->setVisible(shown);
    }
}

// Choosing a profile sets both sets of radios and shows its boxes. It then calls ConDisc, which
// unlinks the profile if it is linked and links it otherwise.
void Form6::selectProfile(const Profile& p) {
    p.option->setValue(true);
    p.mirror->setValue(true);
    showProfile(p.number);
    if (p.number == 1) Option1->setEnabled(false);
    ConDisc();
}

void Form6::ConDisc() {
    // Both listing boxes are cleared first, because they describe the link that is about to
    // change.
    Text35->setText("");
    Text2->setText("");
    for (auto& p : profiles()) {
        if (!p.option->value() || p.name->text().isEmpty()) continue;
        const QString name = p.name->text();
        // Unlinking also drops the admin state, since rights belong to the session that just
        // ended.
        if (EchoLink->IsStationConnected(name.toUpper())) {
            EchoLink->DisconnectStation(name.toUpper());
            setAdminState(vbcolor::Red, kAdminDisabled);
            continue;
        }
        Steps steps(Steps::SkipEach);
        steps([&] { Frame6->setForeColor(vbcolor::Blue); });
        steps([&] { Frame6->setCaption("Connecting " + name); });
        steps([&] { Label9->setForeColor(vbcolor::Blue); });
        steps([&] { Label9->setCaption("Connecting " + name); });
        // All other links are dropped before the connect, so the node is linked to one conference
        // at a time.
        steps([&] { EchoLink->DisconnectAllStations(); });
        steps([&] { EchoLink->ConnectStation(name.toUpper(), true); });
    }
}

void Form6::toggleLink(const Profile& p) {
    const QString name = p.name->text();
    // An empty name box does nothing. The name is sent in capitals in both directions.
    if (name.isEmpty()) return;
    if (EchoLink->IsStationConnected(name.toUpper()))
        EchoLink->DisconnectStation(name.toUpper());
    else
        skipFailing([&] { EchoLink->ConnectStation(name.toUpper(), true); });
}

// A reset clears the listing and then drops and remakes the link for each selected, named profile.
// The conference then sends a fresh listing.
void Form6::ResetListing() {
    for (auto& p : profiles()) {
        if (!p.option->value() || p.name->text().isEmpty()) continue;
        const QString name = p.name->text().toUpper();
        Steps steps(Steps::SkipEach);
        steps([&] { Text35->setText(""); });
        steps([&] { EchoLink->DisconnectAllStations(); });
        steps([&] { EchoLink->ConnectStation(name, true); });
    }
}

// Log-on lines are cleared once sent, unlike the listing commands.
void Form6::logOn(const QString& line) {
    putLine(line);
    sendLine();
    clearLine();
}

void Form6::Command14_Click() {
    for (auto& p : profiles()) {
        if (!p.option->value()) continue;
        putLine(DotCommand::admin(p.password->text()));
        sendLine();
        // For profile 4 with Check1 unticked, the line is sent but the masked echo and the clear
        // are skipped.
        if (p.number == 4 && Check1->value() != 1) continue;
        // The echo shows a mask rather than the password that was sent.
        Text2->setText(".Admin XXXX");
        clearLine();
    }
}

void Form6::EchoLink_connected(const QString& callsign, const QString&, const QString&) {
    // The link was asked for in capitals, so the node may name the conference in another letter
    // case than the box holds.
    for (auto& p : profiles())
        if (p.option->value() && p.name->text().compare(callsign, Qt::CaseInsensitive) == 0 &&
            AutoEnter->value() == 1)
            logOn(DotCommand::admin(p.password->text()));
}

// ---- status timers -----------------------------------------------------------------------------

void Form6::Timer1_Timer() {
    // Runs once a minute and relinks selected profiles that have dropped, but only while Stay
    // Connected is ticked.
    Steps steps(Steps::SkipEach);
    steps([&] { suite().setOleWaitSettings(); });
    steps([&] { suite().pumpEvents(); });
    for (auto& p : profiles()) {
        // These flags start false, so a step that leaves them unset means the profile is passed
        // over.
        bool selected = false;
        steps([&] { selected = p.option->value(); });
        if (!selected) continue;
        bool relink = false;
        steps([&] {
            const QString name = p.name->text();
            relink =
                !name.isEmpty() && StayCon1->value() == 1 && !EchoLink->IsStationConnected(name.toUpper());
        });
        if (!relink) continue;
        // This holds when Form24's DisconnectAll box is ticked and Form1's two labels differ.
        bool newsPlaying = false;
        steps([&] {
            Form1& engine = suite().form1();
            newsPlaying = suite().form24().DisconnectAll->value() == 1 &&
                          engine.Label2->caption() != engine.Label3->caption();
        });
        // This ends the whole pass, so no later profile is relinked this minute either.
        if (newsPlaying) return;
        steps([&] { EchoLink->ConnectStation(p.name->text().toUpper(), true); });
    }
}

// Runs every second: it updates both clocks and the link count, and points each profile's buttons'
// tooltips at its name.
void Form6::Timer3_Timer() {
    Steps steps(Steps::SkipEach);
    steps([&] { ShowTime->setCaption(suite().clock().timeText()); });
    steps([&] { ShowTime2->setCaption(suite().clock().timeText()); });
    steps([&] { HowmanyConnected->setCaption(QString::number(EchoLink->ConnectedCount())); });
    steps([&] {
        // With no links left, the listing boxes are cleared because nothing they show is current.
        if (HowmanyConnected->caption() != "0") return;
        Text35->setText("");
        Text2->setText("");
    });
    for (auto& p : profiles())
        steps([&] { p.selectA->setToolTip(p.name->text()); });
    for (auto& p : profiles())
        steps([&] { p.selectB->setToolTip(p.name->text()); });
    for (auto& p : profiles())
        steps([&] { p.link->setToolTip(p.name->text()); });
}

void Form6::Timer6_Timer() {
    Steps steps(Steps::SkipEach);
    // This becomes true when any profile's conference is linked, not only a selected one. Every
    // selected profile is then shown as connected.
    bool linked = false;
    for (auto& p : profiles())
        steps([&] {
            if (EchoLink->IsStationConnected(p.name->text().toUpper())) linked = true;
        });
    for (auto& p : profiles()) {
        bool selected = false;
        steps([&] { selected = p.option->value(); });
        if (!selected) continue;
        const QString n = QString::number(p.number);
        if (linked) {
            QString caption;
            // For example, "Conference 2  Connected 2" for profile 2.
            steps([&] { caption = p.name->text() + "  Connected " + n; });
            steps([&] { Frame6->setForeColor(kStatusGreen); });
            steps([&] { Frame6->setCaption(caption); });
            steps([&] { Label9->setForeColor(kStatusGreen); });
            steps([&] { Label9->setCaption(caption); });
        } else {
            steps([&] { Frame6->setForeColor(vbcolor::Red); });
            steps([&] { Frame6->setCaption(" Disconnected " + n); });
            steps([&] { Label9->setForeColor(vbcolor::Red); });
            steps([&] { Label9->setCaption(" Disconnected " + n); });
            // Every 100 ms pass that finds no link resets the admin state, so it drops almost as
            // soon as the link does.
            steps([&] { setAdminState(vbcolor::Red, kAdminDisabled); });
        }
    }
    steps([&] {
        // Text1 holds the talker. With no links it becomes a single space, as
        // EchoLink_StationTextReceived uses when there is no talker.
        if (HowmanyConnected->caption() == "0") Text1->setText(" ");
    });
}

// ---- station listing ---------------------------------------------------------------------------

void Form6::setMainWindowText(const QString& control, const QString& text) {
    // Looks up the control by name in the window called Form5. A plain text box gets the text and
    // a rich box is cleared and refilled in black. A missing window or any other kind of control
    // leaves nothing changed.
    ToolWindow* main = suite().windowByName("Form5");
    Control* c = main ? main->findControl(control) : nullptr;
    if (auto* box = dynamic_cast<TextBox*>(c)) {
        box->setText(text);
    } else if (auto* rich = dynamic_cast<RichTextBox*>(c)) {
        rich->clear();
        rich->append(text, false, vbcolor::Black);
    }
}

QString Form6::mainWindowText(const QString& control) {
    ToolWindow* main = suite().windowByName("Form5");
    // Only a plain text box can be read. A rich box or a missing control reads as an empty string.
    auto* box = dynamic_cast<TextBox*>(main ? main->findControl(control) : nullptr);
    return box ? box->text() : QString();
}

void Form6::EchoLink_StationTextReceived(const QString& text) {
    const StationListing s = parseStationText(text);
    Text35->setText(s.listing);
    setMainWindowText("Text35", s.listing);
    // With a talker present, the window caption is not reset, because the early return skips that
    // step.
    if (s.hasTalker) {
        setMainWindowText("Text37", s.talker);
        Text1->setText(s.talker);
        // The talker is read back from Form5's Text37, so the comparison uses what that window
        // actually holds.
        const QString latest = mainWindowText("Text37");
        // Text2 and Text3 form a two-deep history that moves only when the talker changes. For
        // example, if Text2 holds "A" and "B" starts talking, Text3 becomes "A" and Text2 becomes
        // "B". A repeat of "B" changes nothing.
        if (mainWindowText("Text2") != latest) {
            setMainWindowText("Text3", mainWindowText("Text2"));
            setMainWindowText("Text2", latest);
        }
        setMainWindowText("Text1", " " + s.talkerLine);
        return;
    }
    // With no talker, Text1 is blanked both here and on Form5, and the window caption goes back to
    // the plain title.
    setMainWindowText("Text1", " ");
    Text1->setText(" ");
    setCaption(toolCaption(ownCallsign(), kCaptionSuffix));
}

// ---- listing commands --------------------------------------------------------------------------

void Form6::listing(const QString& line, bool setMode) {
    // Listing commands leave the line in place after sending and bring up the chat window, which
    // shows the reply.
    if (!adminGate()) return;
    if (setMode) qq0zz = ListingMode::Reply;
    putLine(line);
    sendLine();
    showChat();
}

void Form6::Command9_Click() {
    if (!adminGate()) return;
    // If several profiles are selected, the last one in profile order supplies the password.
    for (auto& p : profiles())
        if (p.option->value()) listPassword_ = p.password->text();
    // With Check4 ticked, the sysop is logged on as admin first. The user listing follows a second
    // later from Timer7, so it arrives after the log-on.
    if (Check4->value() == 1) {
        putLine(DotCommand::admin(listPassword_));
        qq0zz = ListingMode::Reply;
        sendLine();
        clearLine();
        Timer7->setEnabled(true);
        return;
    }
    // Sent straight away when Check4 is unticked. The frame reads LOADING until the reply is
    // handled.
    qq0zz = ListingMode::UserList;
    Frame5->setCaption("LOADING");
    putLine(DotCommand::users());
    sendLine();
}

void Form6::Timer7_Timer() {
    Steps steps(Steps::SkipEach);
    steps([&] { qq0zz = ListingMode::UserList; });
    steps([&] { Frame5->setCaption("LOADING"); });
    steps([&] { putLine(DotCommand::users()); });
    steps([&] { sendLine(); });
    // Disabling the timer is the last step, so the delayed listing is sent only once per Command9
    // click.
    steps([&] { Timer7->setEnabled(false); });
}

void Form6::Command39_Click() {
    auto& button = *Command39;
    // The button caption holds the state, so it must be one of the two exact texts. Showing the
    // extra area sets the width to kWide (10155), which reveals the controls from x = 6000.
    if (button.caption() == kShowExtra) {
        button.setCaption(kHideExtra);
        width_ = kWide;
    } else {
        button.setCaption(kShowExtra);
        width_ = kNarrow;
    }
    setClientSize(width_, kHeight);
}
