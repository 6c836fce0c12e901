#include "bans/timed_bans.h"

#include "chat/chat_tool.h"
#include "conference/conference_controller.h"
#include "conference/conference_lines.h"

namespace {
const QString kFile = QStringLiteral("ban.ini");
}

std::array<Form321::Slot, 5> Form321::timedSlots() {
    return {Slot{false, Text4, BeaconPeriod[0], BeaconSeconds[0], StopClock1, Timer1},
            Slot{false, Text6, BeaconPeriod[1], BeaconSeconds[1], StopClock2, Timer3},
            Slot{false, Text8, BeaconPeriod[2], BeaconSeconds[2], StopClock3, Timer4},
            Slot{true, Text9, BeaconPeriod[3], BeaconSeconds[3], StopClock4, Timer6},
            Slot{true, Text5, BeaconPeriod[4], BeaconSeconds[4], StopClock5, Timer5}};
}

void Form321::build() {
    setClientSize(9000, 7500);
    auto& unmute = UnmuteFrame.make(120, 120, 8760, 1860);
    unmute.setCaption("Timed Un-Mute");
    auto& unban = UnbanFrame.make(120, 2040, 5880, 1860);
    unban.setCaption("Timed Un-Ban");
    int label = 0;
    int i = 0;
    for (auto& s : timedSlots()) {
        const int inGroup = s.unban ? i - 3 : i;
        auto& group = SlotFrame.make(i, 120 + inGroup * 2880, 240, 2760, 1500, s.unban ? &unban : &unmute);
        group.setCaption("Callsign " + QString::number(inGroup + 1));
        s.callsign.make(120, 240, 1500, 285, &group);
        s.use.make(120, 560, 1800, 285, &group).setCaption(s.unban ? "Use Un-Ban" : "Use Un-Mute");
        SlotLabel.make(label++, 120, 880, 1200, 285, &group).setCaption("Set Minutes");
        auto& minutes = s.minutes.make(1380, 880, 450, 285, &group);
        minutes.setText("15");
        minutes.onChange = [this, i] { countdowns[size_t(i)].periodChanged(); };
        SlotLabel.make(label++, 120, 1180, 1200, 285, &group).setCaption("Seconds Left");
        s.seconds.make(1380, 1180, 600, 285, &group).setCaption("900");
        ++i;
    }

    struct Entry {
        Ctl<Frame>& frame;
        const char* caption;
        Ctl<TextBox>& callsign;
        std::array<Ctl<CheckBox>*, 7> days;
        Ctl<TextBox>& banHour;
        Ctl<TextBox>& banMins;
        Ctl<TextBox>& unbanHour;
        Ctl<TextBox>& unbanMins;
    };
    Entry entries[] = {
        {AutoBan1,
         "Auto Ban 1",
         Text1,
         {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat},
         Hour,
         Mins,
         Hour00,
         Mins00},
        {AutoBan2,
         "Auto Ban 2",
         Text2,
         {&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2},
         Hour2,
         Mins2,
         Hour22,
         Mins22},
    };
    const char* dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
    int top = 3960;
    int frames = 0;
    int labels = 0;
    int n = 1;
    for (auto& e : entries) {
        auto& frame = e.frame.make(120, top, 8760, 1440);
        frame.setCaption(e.caption);
        auto& callGroup = TimeFrame.make(frames++, 120, 240, 1800, 600, &frame);
        callGroup.setCaption("Callsign " + QString::number(n));
        e.callsign.make(120, 240, 1560, 285, &callGroup);
        int left = 2040;
        for (auto [hour, mins, caption, what] :
             {std::tuple{&e.banHour, &e.banMins, "Hour  1  Mins", "Ban"},
              std::tuple{&e.unbanHour, &e.unbanMins, "Hour  2  Mins", "Un Ban"}}) {
            auto& group = TimeFrame.make(frames++, left, 240, 1200, 600, &frame);
            group.setCaption(caption);
            hour->make(120, 240, 450, 285, &group).setText("24");
            mins->make(630, 240, 450, 285, &group).setText("00");
            BanLabel.make(labels++, left, 840, 1200, 285, &frame).setCaption(what);
            left += 1260;
        }
        BanLabel.make(labels++, 4680, 300, 1800, 285, &frame).setCaption("30 Seconds Delay");
        for (int d = 0; d < 7; ++d)
            e.days[size_t(d)]->make(120 + d * 780, 1120, 760, 285, &frame).setCaption(dayNames[d]);
        top += 1500;
        ++n;
    }
    ShowTime.make(120, 7080, 1200, 285).setCaption("00:00:00");
    auto& save = Command5.make(6000, 7040, 1200, 330);
    save.setCaption("Save");
    save.onClick = [this] { SaveData(); };
    auto& hide = SaveAndExit.make(7320, 7040, 1200, 330);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };

    makeTimers({{&Timer1, 1000, [this] { slotTick(0); }},
                {&Timer3, 1000, [this] { slotTick(1); }},
                {&Timer4, 1000, [this] { slotTick(2); }},
                {&Timer6, 1000, [this] { slotTick(3); }},
                {&Timer5, 1000, [this] { slotTick(4); }},
                {&Timer2, 1000, [this] { Timer2_Timer(); }}});
}

std::vector<Setting> Form321::settings() {
    std::vector<Setting> t;
    auto entry = [&](Ctl<TextBox>& callsign, std::array<Ctl<CheckBox>*, 7> days, Ctl<TextBox>& banHour,
                     Ctl<TextBox>& banMins, Ctl<TextBox>& unbanHour, Ctl<TextBox>& unbanMins) {
        t.push_back(textSetting(callsign.name().toUpper(), "", callsign));
        for (auto* day : days)
            t.push_back(checkSetting(day->name().toUpper(), "0", *day));
        t.push_back(textSetting(banHour.name().toUpper(), "24", banHour));
        t.push_back(textSetting(banMins.name().toUpper(), "00", banMins));
        t.push_back(textSetting(unbanHour.name().toUpper(), "24", unbanHour));
        t.push_back(textSetting(unbanMins.name().toUpper(), "00", unbanMins));
    };
    entry(Text2, {&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2}, Hour2, Mins2, Hour22, Mins22);
    entry(Text1, {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, Hour, Mins, Hour00, Mins00);
    t.push_back(leftSetting());
    t.push_back(topSetting());
    return t;
}

void Form321::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "       Timed Ban / Un-Ban"));
    readSettings(kFile, settings());
    for (auto& latch : latches_)
        latch.reset();
}

void Form321::SaveData() {
    writeSettings(kFile, settings());
}

bool Form321::onCloseBox() {
    // A counting slot is a mute or ban that must still be lifted: closing only hides the window
    // then, so the slot goes on counting.
    for (auto& s : timedSlots())
        if (s.use->value() != 0) {
            Hide();
            return false;
        }
    return true;
}

void Form321::sendThroughChat(const QStringList& lines) {
    Messages& chat = suite().messages();
    QString typing;
    skipFailing([&] { typing = chat.TextTX->text(); });
    for (const QString& line : lines) {
        skipFailing([&] {
            chat.TextTX->setText(line);
            chat.TXText();
        });
    }
    skipFailing([&] { chat.TextTX->setText(typing); });
}

void Form321::slotTick(int index) {
    Slot s = timedSlots()[size_t(index)];
    CountdownBeacon& countdown = countdowns[size_t(index)];
    Steps steps(Steps::SkipEach);
    // Only a slot that was counting when the tick began may act: an idle slot standing at "0"
    // (a period of "0") must not send its lines every second.
    bool counting = false;
    steps([&] { counting = s.use->value() != 0; });
    steps([&] { countdown.countDown(); });
    bool ranOut = false;
    steps([&] { ranOut = countdown.ranOut(); });
    if (!ranOut) return;
    steps([&] { countdown.reload(); });
    if (!counting) return;
    QString call;
    steps([&] { call = s.callsign->text(); });
    if (call.isEmpty()) {
        steps([&] { s.use->setValue(0); });
        return;
    }
    Messages& chat = suite().messages();
    // The chat tool's input line carries the lines; what the sysop was typing there comes back.
    QString typing;
    steps([&] { typing = chat.TextTX->text(); });
    auto sendLine = [&](const std::function<QString()>& line) {
        steps([&] { chat.TextTX->setText(line()); });
        steps([&] { EchoLink->SendChatText(chat.TextTX->text()); });
        steps([&] { chat.TXText2(); });
    };
    sendLine([&] { return s.unban ? DotCommand::banDelete(call) : DotCommand::unmute(call); });
    sendLine([&] {
        const QString stamp =
            suite().form6().Check1->value() == 1 ? ChatTimeStamp(suite().clock()) : QString();
        if (s.unban && index == 3 && stamp.isEmpty()) return AdminNotice::firstUnbanSlotLine(call);
        return AdminNotice::quoted(s.unban ? NoticeBody::BanLifted : NoticeBody::UnmuteByBot, call, stamp);
    });
    steps([&] { chat.TextTX->setText(typing); });
    steps([&] { s.use->setValue(0); });
}

void Form321::Timer2_Timer() {
    Steps steps(Steps::SkipEach);
    const Clock& clock = suite().clock();
    steps([&] { ShowTime->setCaption(clock.timeText()); });
    struct Due {
        Ctl<TextBox>* callsign;
        std::array<Ctl<CheckBox>*, 7> days;
        QString banHour, banMins, unbanHour, unbanMins;
        SecondLatch* banLatch;
        SecondLatch* unbanLatch;
    };
    Due entries[] = {
        {&Text2,
         {&Sun2, &Mon2, &Tue2, &Wed2, &Thur2, &Fri2, &Sat2},
         {},
         {},
         {},
         {},
         &latches_[0],
         &latches_[1]},
        {&Text1, {&Sun, &Mon, &Tue, &Wed, &Thur, &Fri, &Sat}, {}, {}, {}, {}, &latches_[2], &latches_[3]},
    };
    // The times are read before the pump, the days and callsigns after it.
    steps([&] {
        entries[0].unbanHour = Hour22->text();
        entries[0].unbanMins = Mins22->text();
    });
    steps([&] {
        entries[1].unbanHour = Hour00->text();
        entries[1].unbanMins = Mins00->text();
    });
    steps([&] {
        entries[0].banHour = Hour2->text();
        entries[0].banMins = Mins2->text();
    });
    steps([&] {
        entries[1].banHour = Hour->text();
        entries[1].banMins = Mins->text();
    });
    steps([&] { suite().pumpEvents(); });
    for (auto& e : entries) {
        bool today = false;
        steps([&] {
            const int day = WeekdaySchedule::weekdayNumber(clock.now().date());
            today = (*e.days[size_t(day - 1)])->value() == 1;
        });
        bool ban = false, unban = false;
        steps([&] {
            ban = e.banLatch->fire(today && WeekdaySchedule::matches(clock, e.banHour, e.banMins, "30"));
        });
        if (ban) {
            QString call;
            steps([&] { call = (*e.callsign)->text(); });
            if (!call.isEmpty()) sendThroughChat({DotCommand::disconnect(call), DotCommand::banAdd(call)});
        }
        steps([&] {
            unban =
                e.unbanLatch->fire(today && WeekdaySchedule::matches(clock, e.unbanHour, e.unbanMins, "30"));
        });
        if (unban) {
            QString call;
            steps([&] { call = (*e.callsign)->text(); });
            if (!call.isEmpty()) sendThroughChat({DotCommand::banDelete(call)});
        }
    }
}
