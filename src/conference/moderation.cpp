// The conference controller's moderation: the key-down limit, the moderation buttons with their
// hand-off to the timed bans window, the DTMF commands and the weekly station schedule.
#include "bans/timed_bans.h"
#include "chat/chat_tool.h"
#include "conference/conference_controller.h"
#include "conference/conference_lines.h"
#include "runtime/vb.h"

namespace {
const QString kAdminDisabled = QStringLiteral("Admin Disabled");
const QString kTxOn = QStringLiteral("IP TX ON");
const QString kTxOff = QStringLiteral("IP TX OFF");
// Idle colour for the four PTT labels. EchoLink_RX switches them between this and red.
constexpr uint32_t kStatusGreen = 0x008000;

const QString kMuteMessagePrompt = QStringLiteral(
    "Enter Call to send the Mute Message ( You have been Muted from the server due to your link or a "
    "link connected to you causing a problem. When problem sorted disconnect and reconnect to remove "
    "the Mute. <<Admin>>");
} // namespace

// ---- key-down limit ----------------------------------------------------------------------------

void Form6::EchoLink_RX(bool rx) {
    // All four labels show the same state. The kTxOn and kTxOff captions are also what Timer4 and
    // Timer5 compare against to tell whether audio is coming in, so changing these texts changes
    // what those timers decide.
    for (auto* label : {&PTT, &PTT3, &PTT2, &PTT1}) {
        (*label)->setForeColor(rx ? vbcolor::Red : kStatusGreen);
        (*label)->setCaption(rx ? kTxOn : kTxOff);
    }
}

void Form6::Timer4_Timer() {
    Steps steps(Steps::SkipEach);
    steps([&] { suite().pumpEvents(); });
    // Every break in the internet audio gives the talking station its full period again.
    // The label stands at the full period until the count or the minutes box moves it, so the
    // period is read and written again only then, not every 16 ms.
    steps([&] {
        // While audio is coming in nothing is reloaded, so Timer5's count keeps running down.
        if (PTT->caption() == kTxOn) return;
        const QString minutes = BeaconPeriod2->text();
        // reloaded_ holds the minutes text and the count label as they stood right after the last
        // reload. If both still match, the label already shows the full period and reloading again
        // would change nothing.
        if (reloaded_ && reloaded_->first == minutes && reloaded_->second == BeaconSeconds2->caption())
            return;
        keyDownLimit.reload();
        // The label is read after reload, so the next tick compares against the reloaded count and
        // not the old one.
        reloaded_.emplace(minutes, BeaconSeconds2->caption());
    });
}

void Form6::Timer5_Timer() {
    Steps steps(Steps::SkipEach);
    bool disabled = false;
    // When admin is disabled, the only step is greying Check3; nothing counts, warns or acts on
    // that tick.
    steps([&] { disabled = Text36->text() == kAdminDisabled; });
    if (disabled) {
        steps([&] { Check3->setEnabled(false); });
        return;
    }
    steps([&] { Check3->setEnabled(true); });
    // A limit of no minutes ("0", "00") would count below zero and never act: it becomes one
    // minute. Where the label still holds the zero count that limit gave it (the idle channel's
    // reload), the minute starts in full, or this very tick would act on a station that has only
    // just keyed. A count already running goes on: the sysop typing the limit while a station
    // talks gives that station no fresh period.
    steps([&] {
        const QString limit = BeaconPeriod2->text();
        // Non-numeric text, or any value other than zero, passes through untouched. "0", "00" and
        // "0.0" all become "1".
        if (!vb::isNumeric(limit) || vb::toDouble(limit) != 0) return;
        // The count is read before the box is rewritten, so the check sees the label that the zero
        // limit left.
        const bool zeroCount = BeaconSeconds2->caption() == "0";
        BeaconPeriod2->setText("1");
        if (zeroCount) keyDownLimit.reload();
    });
    bool idle = false;
    steps([&] { idle = PTT->caption() == kTxOff; });
    // With no internet audio the count does not move.
    if (idle) return;
    bool counting = false;
    steps([&] { counting = Check3->value() != 0; });
    // countDown runs before the label is read below, so the "60" and "0" checks see this tick's
    // value.
    if (counting) steps([&] { keyDownLimit.countDown(); });
    // With the limit switched off the bot neither warns nor acts, whatever the label reads.
    if (!counting) return;

    auto call = [&] { return Text1->text(); };
    auto isConference = [&] { return call().startsWith('*'); };
    auto minutes = [&] { return BeaconPeriod2->text(); };
    QString seconds;
    steps([&] { seconds = BeaconSeconds2->caption(); });
    // At "60" a warning goes out. In mute mode a callsign starting with '*' is warned of a
    // disconnect, because that branch below disconnects it. If Option7 and Option8 are both set,
    // two warnings go out.
    if (seconds == "60") {
        steps([&] {
            if (!Option7->value()) return;
            send(AdminNotice::plain(isConference() ? NoticeBody::KeyDownDisconnectWarning
                                                   : NoticeBody::KeyDownMuteWarning,
                                    call()));
        });
        steps([&] {
            if (Option8->value()) send(AdminNotice::plain(NoticeBody::KeyDownDisconnectWarning, call()));
        });
    }
    steps([&] { seconds = BeaconSeconds2->caption(); });
    // Only a count of exactly "0" leads to action. Any other text returns here.
    if (seconds != "0") return;
    bool mute = false, disconnect = false;
    steps([&] { mute = Option7->value(); });
    steps([&] { disconnect = Option8->value(); });
    // Mute mode is checked first and returns, so when both options are set only the mute branch
    // runs.
    if (mute) {
        // The reload happens before the lines are sent, which takes the label off "0" before the
        // commands go out.
        steps([&] { keyDownLimit.reload(); });
        if (isConference()) {
            // A callsign starting with '*' is disconnected, not muted, and gets the disconnect
            // notice. The command goes before the notice.
            steps([&] { send(DotCommand::disconnectTalker()); });
            steps([&] {
                send(AdminNotice::plain(NoticeBody::KeyDownDisconnect, call(), QString(), minutes()));
            });
        } else {
            steps([&] { send(DotCommand::muteTalker()); });
            steps([&] { send(AdminNotice::plain(NoticeBody::KeyDownMute, call(), QString(), minutes())); });
        }
        return;
    }
    if (disconnect) {
        steps([&] { keyDownLimit.reload(); });
        // Here the notice goes out before the disconnect, the opposite order to the mute branch.
        steps([&] { send(AdminNotice::plain(NoticeBody::KeyDownDisconnect, call(), QString(), minutes())); });
        steps([&] { send(DotCommand::disconnectTalker()); });
    }
}

void Form6::BeaconPeriod2_Change() {
    bool emptied = false;
    skipFailing([&] { emptied = BeaconPeriod2->text().isEmpty(); });
    // The shared steps give the box its style and fill an emptied box with "1"; filling it runs
    // this handler again, which starts the timer before this run stops it.
    keyDownLimit.periodChanged();
    skipFailing([&] { Timer5->setEnabled(!emptied); });
}

// ---- moderation buttons ------------------------------------------------------------------------

void Form6::send(const QString& line) {
    // Every line goes through the chat input line: it is put there, then sent.
    putLine(line);
    sendLine();
}

QString Form6::stamp() {
    // A time stamp is added only when Check1 is exactly 1. Otherwise plain notices go out without
    // a time.
    return Check1->value() == 1 ? ChatTimeStamp(suite().clock()) : QString();
}

QString Form6::askCallsign(const QString& prompt) {
    return suite().dialogs().inputBox(prompt, Suite::kProductName, QString());
}

void Form6::showBans() {
    suite().form321().Show();
}

bool Form6::talkerGate() {
    // Trimming means a box that holds only blanks counts as naming nobody.
    if (!Text1->text().trimmed().isEmpty()) return true;
    // The input line is cleared before the message box is shown.
    clearLine();
    msgBox("No station is talking.", MsgButtons::Ok, MsgIcon::Information);
    return false;
}

namespace {
// Fills the first free slot (its "Use" box exactly 0) with the callsign, then ticks it.
void handOff(std::initializer_list<std::pair<Ctl<CheckBox>*, Ctl<TextBox>*>> candidates,
             const QString& call) {
    for (auto [use, box] : candidates) {
        // A slot is free only when its box is exactly 0; any other value counts as taken. If no
        // slot is free, the callsign is dropped and no message is shown.
        if ((*use)->value() != 0) continue;
        (*box)->setText(call);
        (*use)->setValue(1);
        return;
    }
}
} // namespace

void Form6::handOffUnmute(const QString& call) {
    Form321& bans = suite().form321();
    // The three unmute slots are tried in order, pairing StopClock1 with Text4, StopClock2 with
    // Text6 and StopClock3 with Text8.
    handOff(
        {{&bans.StopClock1, &bans.Text4}, {&bans.StopClock2, &bans.Text6}, {&bans.StopClock3, &bans.Text8}},
        call);
}

void Form6::handOffUnban(const QString& call) {
    Form321& bans = suite().form321();
    // Only two un-ban slots exist; a third ban at the same time is not handed off.
    handOff({{&bans.StopClock4, &bans.Text9}, {&bans.StopClock5, &bans.Text5}}, call);
}

void Form6::wireModeration() {
    // Every moderation button acts only while the sysop is logged on.
    auto gated = [this](Ctl<CommandButton>& button, std::function<void()> steps) {
        button.peek()->onClick = [this, steps] {
            // adminGate is checked on each click, not when the button is wired, so logging on or
            // off takes effect at once.
            if (adminGate()) steps();
        };
    };
    // A callsign typed into the input box; cancelled or empty, nothing goes out.
    auto typed = [this](Ctl<CommandButton>& button, QString prompt,
                        std::function<void(const QString&)> steps) {
        button.peek()->onClick = [this, prompt, steps] {
            if (!adminGate()) return;
            const QString call = askCallsign(prompt);
            if (call.isEmpty()) {
                clearLine();
                return;
            }
            steps(call);
        };
    };

    // One fixed line.
    gated(Mute, [this] {
        send(DotCommand::muteTalker());
        showChat();
    });
    for (auto* b : {&Command55, &Command56, &Command57})
        gated(*b, [this] {
            send(DotCommand::disconnectTalker());
            showChat();
        });
    gated(Command42, [this] {
        send(DotCommand::unmuteAll());
        showChat();
    });
    gated(Unmute_All, [this] {
        qq0zz = ListingMode::Reply;
        send(DotCommand::unmuteAll());
        showChat();
    });
    gated(Command29, [this] { send(DotCommand::unmuteAll()); });

    // The station talking now: a talking-station box that names nobody leaves no one to act on.
    auto onTalker = [this](Ctl<CommandButton>& button, std::function<void()> steps) {
        button.peek()->onClick = [this, steps] {
            // Because of && short-circuiting, talkerGate and its message box run only after
            // adminGate passes.
            if (adminGate() && talkerGate()) steps();
        };
    };
    onTalker(Command1, [this] {
        send(DotCommand::muteTalkerPersistent());
        // This notice always carries a time stamp, whatever Check1 says, unlike the notices built
        // with stamp().
        send(AdminNotice::quoted(NoticeBody::PersistentMuteTalker, Text1->text(),
                                 ChatTimeStamp(suite().clock())));
        refreshChat();
        clearLine();
    });
    onTalker(Command41, [this] { Command41_Click(); });

    // A typed callsign.
    typed(Command43, "Enter Call of the station to Disconnect ", [this](const QString& call) {
        send(DotCommand::disconnect(call));
        refreshChat();
        clearLine();
        showChat();
    });
    typed(Disconnect, "Enter Call of the station to Disconnect ", [this](const QString& call) {
        send(DotCommand::disconnect(call));
        refreshChat();
        clearLine();
    });
    typed(Connect, "Enter Call that you wish to connect to the conference ",
          [this](const QString& call) { send(DotCommand::connect(call)); });
    typed(Ban_Remove, "Enter Call To Remove BAN", [this](const QString& call) {
        send(DotCommand::banDelete(call));
        clearLine();
    });
    typed(Command46, "Enter Call to Unmute", [this](const QString& call) {
        send(DotCommand::unmute(call));
        send(DotCommand::unmute(call));
    });
    typed(Command45, "Enter Call to Unmute", [this](const QString& call) {
        send(DotCommand::unmute(call));
        refreshChat();
        // The chat is shown between putting the notice on the line and sending it.
        putLine(AdminNotice::plain(NoticeBody::UnmuteTyped, call, stamp()));
        showChat();
        sendLine();
        refreshChat();
        clearLine();
    });
    typed(Unmute_Station, "Enter Call to Unmute", [this](const QString& call) {
        send(DotCommand::unmutePersistent(call));
        refreshChat();
        send(AdminNotice::plain(NoticeBody::UnmuteTyped, call, stamp()));
        refreshChat();
        clearLine();
    });
    typed(Command44, kMuteMessagePrompt,
          [this](const QString& call) { send(AdminNotice::plain(NoticeBody::MuteTyped, call)); });
    typed(Mute_Message, kMuteMessagePrompt, [this](const QString& call) {
        send(AdminNotice::plain(NoticeBody::MuteTyped, call));
        showChat();
    });
    gated(Mute_Station, [this] {
        const QString call = askCallsign("Enter Call to put a Persistant MUTE and send a Message (You have "
                                         "been Muted from the server due to your "
                                         "link or a link connected to you causing a problem. Contact the "
                                         "Admin to remove the Mute <<Admin>>)");
        // An empty callsign only clears the line, but the timed-bans window is shown either way.
        if (call.isEmpty()) {
            clearLine();
        } else {
            send(DotCommand::mutePersistent(call));
            refreshChat();
            send(AdminNotice::plain(NoticeBody::PersistentMuteTyped, call, stamp()));
            refreshChat();
            clearLine();
        }
        showBans();
    });
    // The station schedules' own buttons: connect in capitals, disconnect as the box stands.
    gated(Command49, [this] { send(DotCommand::connect(Station3->text().toUpper())); });
    gated(Command50, [this] { send(DotCommand::disconnect(Station3->text())); });
    gated(Command52, [this] { send(DotCommand::connect(Station4->text().toUpper())); });
    gated(Command51, [this] { send(DotCommand::disconnect(Station4->text())); });
    gated(Command47, [this] { Command47_Click(); });
    gated(Command48, [this] { Command48_Click(); });
    gated(Ban, [this] { Ban_Click(); });
}

void Form6::Command41_Click() {
    // Unless Check5 is exactly 1, the talker is muted with no notice and no hand-off.
    if (Check5->value() != 1) {
        send(DotCommand::muteTalker());
        showChat();
        return;
    }
    // The callsign is read once, so the mute, the notice and the hand-off all name the same
    // station even if Text1 changes while lines are being sent.
    const QString talker = Text1->text();
    send(DotCommand::mute(talker));
    refreshChat();
    showChat();
    send(AdminNotice::quoted(NoticeBody::TimedMuteTalker, talker, ChatTimeStamp(suite().clock())));
    refreshChat();
    clearLine();
    showChat();
    // The talker takes the first free unmute slot in the timed-bans window, and the window is then
    // shown.
    handOffUnmute(talker);
    showBans();
}

void Form6::Command47_Click() {
    const QString call = askCallsign("Enter Call to MUTE and send send the Mute Message ( You have been "
                                     "Muted from the server due to your link or "
                                     "a link connected to you causing a problem. When problem sorted "
                                     "disconnect and reconnect to remove the Mute. "
                                     "<<Admin>>)");
    if (call.isEmpty()) {
        clearLine();
    } else {
        send(DotCommand::mute(call));
        refreshChat();
        send(AdminNotice::plain(NoticeBody::MuteTyped, call, stamp()));
        refreshChat();
        clearLine();
        showChat();
        // Check6 decides the hand-off here; Command48 uses Check7 for the same choice.
        if (Check6->value() == 1) handOffUnmute(call);
    }
    showBans();
}

void Form6::Command48_Click() {
    const QString call = askCallsign("Enter Call to MUTE ");
    if (call.isEmpty()) {
        clearLine();
    } else {
        send(DotCommand::mute(call));
        if (Check7->value() == 1) handOffUnmute(call);
    }
    showChat();
    showBans();
}

void Form6::Ban_Click() {
    const QString call = askCallsign("Enter Call to Ban");
    if (call.isEmpty()) {
        clearLine();
        return;
    }
    // Unless Check8 is exactly 1, the station is disconnected and banned with no notice and no
    // un-ban hand-off.
    if (Check8->value() != 1) {
        send(DotCommand::disc(call));
        send(DotCommand::banAdd(call));
        clearLine();
        return;
    }
    // In this order the notice goes out first, then the disconnect and the ban. The hand-off to an
    // un-ban slot comes last.
    send(AdminNotice::quoted(NoticeBody::TimedBan, call, ChatTimeStamp(suite().clock())));
    refreshChat();
    clearLine();
    send(DotCommand::disc(call));
    send(DotCommand::banAdd(call));
    refreshChat();
    handOffUnban(call);
    showBans();
}

// ---- DTMF commands -----------------------------------------------------------------------------

void Form6::EchoLink_DTMFString(const QString& digits) {
    // The digits are our own copy: the pump below may run another DTMF event to its end.
    QString d = digits;
    suite().pumpEvents();
    if (d.isEmpty()) return;
    // An empty code box is a row the sysop has not set: it matches nothing.
    auto matches = [&d](const QString& code) { return !code.isEmpty() && d == code; };

    const QString prefix = Text3->text();
    // The digits after the prefix become the connect target: with prefix "*9", the digits
    // "*912345" send ".connect 12345". A prefix match does not stop the checks below.
    if (!prefix.isEmpty() && d.startsWith(prefix)) send(DotCommand::connect(d.mid(prefix.size())));

    // Each match flips StayCon1 between 1 and 0.
    if (matches(Text43->text())) StayCon1->setValue(StayCon1->value() == 1 ? 0 : 1);

    for (auto& p : profiles()) {
        if (!matches(p.dtmfCode->text())) continue;
        // After a profile match, d becomes "xx", so later profiles and every row below compare
        // against "xx" and not against the received digits.
        d = "xx";
        Text35->setText("");
        p.option->setValue(true);
        p.mirror->setValue(true);
        showProfile(p.number);
        if (p.number == 1) Option1->setEnabled(false);
        ResetListing();
    }

    auto sendAndRefresh = [this](const QString& line) {
        send(line);
        refreshChat();
    };
    for (size_t row = 0; row < 5; ++row) {
        // MuteRows holds callsigns at 0–4, mute codes at 5–9 and unmute codes at 10–14. A match in
        // MuteRows[7] mutes the callsign in MuteRows[2].
        if (!matches(MuteRows[5 + row]->text())) continue;
        const QString call = MuteRows[row]->text();
        if (!call.isEmpty()) {
            sendAndRefresh(DotCommand::mute(call));
            sendAndRefresh(AdminNotice::plain(NoticeBody::MuteByDtmf, call, stamp()));
        }
        // The line is cleared on every code match, even when that row has no callsign.
        clearLine();
    }
    for (size_t row = 0; row < 5; ++row) {
        if (!matches(MuteRows[10 + row]->text())) continue;
        const QString call = MuteRows[row]->text();
        if (!call.isEmpty()) {
            sendAndRefresh(DotCommand::unmute(call));
            sendAndRefresh(AdminNotice::plain(NoticeBody::UnmuteByBot, call, stamp()));
        }
        clearLine();
    }
    if (matches(Text19->text())) send(DotCommand::unmuteAll());
    for (size_t row = 0; row < 5; ++row) {
        // LinkRows uses the same layout: callsigns at 0–4, disconnect codes at 5–9 and connect
        // codes at 10–14.
        if (!matches(LinkRows[5 + row]->text())) continue;
        const QString call = LinkRows[row]->text();
        if (!call.isEmpty()) sendAndRefresh(DotCommand::disconnect(call));
        clearLine();
    }
    for (size_t row = 0; row < 5; ++row) {
        if (!matches(LinkRows[10 + row]->text())) continue;
        // The row's box is rewritten in upper case, and the connect goes out even when the box is
        // empty.
        LinkRows[row]->setText(LinkRows[row]->text().toUpper());
        send(DotCommand::connect(LinkRows[row]->text()));
    }
    if (matches(Text42->text())) {
        putLine(DotCommand::disconnectTalker());
        sendLine();
        sendLine();
        clearLine();
    }
}

// ---- weekly station schedule -------------------------------------------------------------------

void Form6::Timer8_Timer() {
    suite().pumpEvents();
    // The caption is reset to empty whenever admin is not disabled.
    Label31->setCaption(Text36->text() == kAdminDisabled ? "Conference Controller Functions Disabled" : "");
    const Clock& clock = suite().clock();
    for (auto [schedule, station] :
         {std::pair{&stationSchedule1, &Station3}, std::pair{&stationSchedule2, &Station4}})
        for (int time : schedule->dueOnce(clock)) {
            if (time == 0)
                scheduledConnect(*station);
            else
                scheduledDisconnect(*station);
        }
}

void Form6::scheduledConnect(Ctl<TextBox>& station) {
    send(DotCommand::connect(station->text().toUpper()));
}

void Form6::scheduledDisconnect(Ctl<TextBox>& station) {
    // The callsign is sent in upper case here, unlike the Command50 and Command51 buttons, which
    // send the box as typed.
    send(DotCommand::disconnect(station->text().toUpper()));
    refreshChat();
}
