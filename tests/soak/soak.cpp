/*
 * Runs a long simulated soak of the suite on virtual time and judges what it did. A Plan writes
 * the settings and makeScript lists timed events (carrier, receive, links, chat, DTMF, sysop
 * mutes); runSoak advances virtual time from one event, environment reply or memory mark to the
 * next and hands each event to the Oracle. The Oracle predicts from those events, and from its own
 * probes ticking each platform tick, second and minute, what the suite must do, filing each
 * expected operation with its time window in a Ledger, and matches the node's operations, played
 * files, network opens and dialogs against it. At the end the ledger and the invariant checks
 * become rows of expected against seen, the first and last memory marks are compared, and
 * formatSoak prints the report.
 */
#include "soak/soak.h"

#include "soak/soak_plan.h"
#include "soak/soak_script.h"

#include "audio/wave_recorder.h"
#include "chat/chat_box.h"
#include "conference/conference_controller.h"
#include "engine/program_files.h"
#include "main/main_window.h"
#include "repeater/audio_recorder.h"
#include "repeater/clock_voices.h"
#include "runtime/kept_lines.h"
#include "support/fake_audio.h"
#include "support/fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <ctime>
#include <malloc.h>
#include <map>
#include <memory>
#include <queue>
#include <set>

// Under AddressSanitizer the resident memory holds the freed blocks it keeps in quarantine and its
// shadow, and malloc's own figures are not kept: there the sanitizer's count of the bytes in use
// is the heap, and the heap alone is held to the bound.
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#ifdef SOAK_UNDER_ASAN
// The sanitizers' allocator interface (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace soak {

namespace {

using Match = std::function<bool(const QString&)>;

// Matchers over an operation's argument text; each captures its string by value, so the matcher
// outlives the caller's string.
Match eq(const QString& s) {
    return [s](const QString& a) { return a == s; };
}
Match contains(const QString& s) {
    return [s](const QString& a) { return a.contains(s); };
}
Match endsWith(const QString& s) {
    return [s](const QString& a) { return a.endsWith(s); };
}
Match any() {
    return [](const QString&) { return true; };
}

// The wall time a virtual offset stands for, counted from kStart, with weekday and milliseconds,
// as used in every detail line.
QString clockText(qint64 ms) {
    return kStart.addMSecs(ms).toString("ddd HH:mm:ss.zzz");
}

// ---- the parrot's recording device, on virtual time ----------------------------------------------

// Records for as long as it is told, plays back for as long as it recorded: what the parrot keys
// the transmitter for.
class ParrotDevice : public WaveDevice {
public:
    // Works only on the virtual clock it is given: every command is timed by time_.elapsedMs().
    explicit ParrotDevice(VirtualTime& time) : time_(time) {}
    // The recorded length is fixed when recording ends, by a play or a stop; a play while stopped
    // replays the last length. Playback expiry is checked lazily at the next command. Example:
    // record at 1000, play at 4000 gives recorded_ 3000 and playEnd_ 7000, so "status capture
    // mode" at 7000 reads stopped. Length and position both report the recorded length; other
    // status queries answer "16"; every command returns 0.
    int send(const QString& command, QString& reply) override {
        const qint64 now = time_.elapsedMs();
        if (mode_ == Playing && now >= playEnd_) mode_ = Stopped;
        if (command == "record capture") {
            mode_ = Recording;
            recordStart_ = now;
        } else if (command.startsWith("play capture")) {
            if (mode_ == Recording) recorded_ = now - recordStart_;
            mode_ = Playing;
            playEnd_ = now + recorded_;
        } else if (command == "stop capture" || command == "close all") {
            if (mode_ == Recording) recorded_ = now - recordStart_;
            mode_ = Stopped;
        } else if (command == "status capture mode") {
            reply = (mode_ == Recording ? "recording"
                     : mode_ == Playing ? "playing"
                                        : "stopped") +
                    QString("   ");
        } else if (command == "status capture length" || command == "status capture position") {
            reply = QString::number(recorded_);
        } else if (command.startsWith("status capture")) {
            reply = "16";
        }
        return 0;
    }
    // Judged against the time passed in, not by mode_ alone, since mode_ only changes on a
    // command; the 16 ms probe relies on this to see playback end on time.
    bool playing(qint64 now) const { return mode_ == Playing && now < playEnd_; }

private:
    enum Mode { Stopped, Recording, Playing };
    VirtualTime& time_;
    Mode mode_ = Stopped;
    // recordStart_: when recording began; recorded_: the last recording's length in ms; playEnd_:
    // when the current playback ends.
    qint64 recordStart_ = 0, recorded_ = 0, playEnd_ = 0;
};

// ---- the ledger: what was asked for, what was seen -----------------------------------------------

// One operation an action is made of.
struct Op {
    // Window and operation name must match exactly; the argument goes through the matcher.
    QString window, op;
    Match arg;
};

// One action the settings or the script ask for: one or more operations, each to be seen in
// the action's time window. The action counts as taken when all of them were seen.
struct Action {
    // kind is the ledger row's index; an optional action adds to the row's expected count only
    // once seen; left counts the operations still unseen; counted marks an action already settled
    // by close.
    int kind;
    bool optional;
    int left;
    bool counted = false;
};

// One open operation of an action, due within the inclusive window [from, to] in ms of virtual
// time.
struct Expect {
    quint64 action;
    qint64 from, to;
    Op op;
};

// Rows are indexed by the kind ids kind() hands out; open_ holds every expected operation not yet
// seen, each tied by id to its action in actions_.
class Ledger {
public:
    // Registers a report row and returns its index, the kind id later passed to expect.
    int kind(const QString& name, const QString& note = QString()) {
        rows.push_back({name, 0, 0, note});
        return int(rows.size()) - 1;
    }
    // Ids start at 1. A required action counts as expected at once, an optional one only when it
    // is completed in see. Every operation becomes its own open entry with the action's window.
    quint64 expect(int k, qint64 from, qint64 to, std::vector<Op> ops, bool optional = false) {
        const quint64 id = ++ids_;
        actions_[id] = {k, optional, int(ops.size())};
        if (!optional) ++rows[std::size_t(k)].expected;
        for (Op& op : ops)
            open_.push_back({id, from, to, std::move(op)});
        return id;
    }
    quint64 expect(int k, qint64 from, qint64 to, const QString& window, const QString& op, Match arg) {
        return expect(k, from, to, {Op{window, op, std::move(arg)}});
    }
    // An action that a later event made void (a greeting a newer connect replaced).
    void cancel(quint64 id) {
        // An id no longer held (its action completed or was settled) is ignored, so cancelling a
        // greeting already sent does nothing.
        auto a = actions_.find(id);
        if (a == actions_.end()) return;
        if (!a->second.optional) --rows[std::size_t(a->second.kind)].expected;
        std::erase_if(open_, [id](const Expect& e) { return e.action == id; });
        actions_.erase(a);
    }
    // Takes the first open entry, in the order entries were filed, whose window, operation, time
    // and argument match, and consumes only that one, so two equal expectations need two
    // operations. Returns false when nothing matches; the caller then decides whether that is
    // unexpected.
    bool see(qint64 at, const QString& window, const QString& op, const QString& arg) {
        for (auto it = open_.begin(); it != open_.end(); ++it) {
            if (it->op.window != window || it->op.op != op || at < it->from || at > it->to ||
                !it->op.arg(arg))
                continue;
            const quint64 id = it->action;
            open_.erase(it);
            Action& a = actions_[id];
            // The action's last operation: its row gains a seen, and an optional one its expected
            // as well.
            if (--a.left == 0) {
                SoakRow& row = rows[std::size_t(a.kind)];
                ++row.seen;
                if (a.optional) ++row.expected;
                actions_.erase(id);
            }
            return true;
        }
        return false;
    }
    // Counts every occurrence per key, but only the first three of each key get a detail line.
    void unexpected(const QString& key, qint64 at, const QString& detail) {
        auto& u = unexpected_[key];
        if (u++ < 3) details.push_back("unexpected " + key + " at " + clockText(at) + ": " + detail);
    }
    // Actions whose time has passed unmet are missed; at the end of the run, those still open
    // are dropped uncounted (the run ended before their time was up).
    void close(qint64 now, bool final) {
        // While the run goes (final false) only entries past their window are settled; at the end
        // all are. An action is settled by its first entry that closes: a required one past its
        // window stays expected but unseen, so its row differs; one still within its window at the
        // end is taken out of expected. Any further entries of a settled action are just dropped.
        for (auto it = open_.begin(); it != open_.end();) {
            if (it->to >= now && !final) {
                ++it;
                continue;
            }
            auto a = actions_.find(it->action);
            if (a != actions_.end() && !a->second.counted) {
                a->second.counted = true;
                const int k = a->second.kind;
                if (a->second.optional) {
                } else if (it->to >= now) {
                    --rows[std::size_t(k)].expected;
                } else if (missed_[k]++ < 3) {
                    details.push_back("missed " + rows[std::size_t(k)].kind + " due " + clockText(it->from) +
                                      " (" + it->op.window + " " + it->op.op + ")");
                }
            }
            it = open_.erase(it);
        }
        // Settled actions are forgotten here, after the loop, so their remaining entries were
        // still recognised while it ran.
        std::erase_if(actions_, [](const auto& a) { return a.second.counted; });
    }
    // Each unexpected key becomes a row with expected 0 and its count as seen, so it always shows
    // as differing.
    std::vector<SoakRow> unexpectedRows() const {
        std::vector<SoakRow> out;
        for (const auto& [key, n] : unexpected_)
            out.push_back({"unexpected: " + key, 0, n, QString()});
        return out;
    }

    std::vector<SoakRow> rows;
    QStringList details;

private:
    std::vector<Expect> open_;
    std::map<quint64, Action> actions_;
    quint64 ids_ = 0;
    std::map<QString, qint64> unexpected_;
    std::map<int, int> missed_;
};

// The longest stretch of a condition, in ms, and how many stretches passed a bound.
struct Stretch {
    qint64 since = -1;
    qint64 longest = 0;
    qint64 over = 0;
    void sample(bool on, qint64 now, qint64 bound) {
        if (on && since < 0) since = now;
        if (!on && since >= 0) {
            const qint64 len = now - since;
            longest = std::max(longest, len);
            if (len > bound) ++over;
            since = -1;
        }
    }
};

// ---- the oracle: what the settings and the script ask for, computed as the run goes --------------

class Oracle {
public:
    // The static_cast takes the suite's audio system to be the FakeAudioSystem; newsPath_ holds
    // the local paths of the three news files the plan stores.
    Oracle(const Plan& plan, TestSuite& ts, ParrotDevice& parrot)
        : plan_(plan), ts_(ts), parrotDevice_(parrot), audio_(static_cast<FakeAudioSystem&>(*ts.audio)) {
        defineKinds();
        for (int k = 0; k < 3; ++k)
            newsPath_[std::size_t(k)] = plan.local(ts, plan.news[std::size_t(k)].stored);
        voiceDir_ = plan.local(ts, plan.voiceDir);
        // The probes tick before every window's timers of the same moment (armed first), so they
        // see the node as the windows find it.
        probe16_ = make(1, [this] { tick16(); });
        probe1s_ = make(1000, [this] { tick1s(); });
        probe60_ = make(60000, [this] { tick60(); });

        // From here every acted or queried operation, node event, rendered file, network open and
        // dialog reaches the oracle; handler failures are all counted, the first three also
        // detailed.
        ts.node.onOperation = [this](const SimNode::Operation& op) { operation(op); };
        ts.node.onEvent = [this](const HostEvent& e) { nodeEvent(e); };
        audio_.onRender = [this](const FakePlayerState& s) { rendered(s); };
        ts.network.onOpen = [this](const QString& url) { see("net", "open", url); };
        ts.dialogs.onShown = [this](const ScriptedDialogs::Shown& s) { dialog(s); };
        ts.suite->failureListeners.push_back([this](const QString& where, const QString& what) {
            ++failures_;
            if (failures_ <= 3)
                ledger_.details.push_back("failure " + where + ": " + what + " at " + clockText(now()));
        });
    }

    // Set by runSoak only when a trace span is asked for; each site checks it before building the
    // line.
    std::function<void(const QString&)> trace;

    // Replies the environment sends back: the conference server's answer to a log-on.
    std::function<void(qint64 at, const QString& line)> reply;

    // The oracle updates its model and files its expectations before the event goes to the node,
    // so whatever the suite does in reply finds them already open.
    void apply(const Event& e) {
        const qint64 t = e.at;
        if (trace)
            trace(clockText(t) + "  event " + QString::number(int(e.kind)) + " " + e.text.left(60) + " " +
                  e.name);
        switch (e.kind) {
        case Event::CarrierOn:
            carrier_ = true;
            carrierFrom_ = t;
            rfTimedOut_ = false;
            ts_.node.setCarrier(true);
            break;
        case Event::CarrierOff:
            carrierOff(t);
            ts_.node.setCarrier(false);
            break;
        // After a bulletin the first internet-audio event is swallowed by the repeater, which
        // newsFlag_ stands for; while the parrot is on, internet overs are not tracked.
        case Event::RxOn:
            rxForController_ = true;
            if (newsFlag_) {
                newsFlag_ = false;
            } else if (!parrotOn_) {
                ipOn_ = true;
            }
            ts_.node.setRx(true);
            break;
        // An internet over ending expects the "0 I" courtesy within 50 ms, unless the event is the
        // one a bulletin swallows.
        case Event::RxOff:
            rxForController_ = false;
            if (newsFlag_) {
                newsFlag_ = false;
            } else if (!parrotOn_) {
                ledger_.expect(kIpCourtesy_, t, t + 50, "Form22", "SendMorse", eq("0 I"));
                ipOn_ = false;
            }
            ts_.node.setRx(false);
            break;
        case Event::Link:
            ts_.node.linkStation(e.text, e.name);
            break;
        case Event::Unlink:
            ts_.node.unlinkStation(e.text);
            break;
        // A chat line naming the own call between double stars expects the sysop acknowledgement;
        // the conference's "Your wish is my command", which the reply queue feeds back after a
        // log-on, marks the admin logged on.
        case Event::Chat:
            if (e.text.contains("**" + kOwnCall + "**"))
                ledger_.expect(kSysopAck_, t, t + 50, "Messages", "SendChatText",
                               eq(" Message has been received and left for the " + kOwnCall + "'s Sysop"));
            if (e.text.contains("Your wish is my command") && conferenceLinked_) admin_ = true;
            ts_.node.chat(e.text);
            break;
        case Event::StationText:
            ts_.node.stationText(e.text);
            break;
        case Event::Dtmf:
            dtmf(t, e.text);
            ts_.node.dtmf(e.text);
            break;
        case Event::SysopMute:
            sysopMute(t, e.text);
            break;
        }
    }

    // The final close drops what was still within its window; then come the ledger rows, the
    // clock-word row (renamed for the report), the parrot-tick row and the fan row.
    void finish(qint64 end) {
        ledger_.close(end, true);
        rows_.insert(rows_.end(), ledger_.rows.begin(), ledger_.rows.end());
        rows_.push_back(clockWords_);
        rows_.back().kind = "talking clock: announcements saying their hour and minute";
        rows_.push_back(parrotTicks_);
        fanCycles();
    }

    // The invariants and the end of the run, as rows.
    void invariants(bool pttDown, bool rtsDown, bool dtrDown) {
        auto row = [&](const QString& kind, qint64 seen, const QString& note) {
            rows_.push_back({kind, 0, seen, note});
        };
        row("transmitter keyed with nothing playing past one tick of its releaser",
            deadEngine_.over + deadClock_.over + deadParrot_.over + deadOther_.over,
            QString(
                "longest: engine %1 ms (1 tick), clock %2 ms (its 1 s release), parrot %3 ms (the recorder's "
                "200 ms status), other %4 ms")
                .arg(deadEngine_.longest)
                .arg(deadClock_.longest)
                .arg(deadParrot_.longest)
                .arg(deadOther_.longest));
        row("transmissions longer than the break period", transmissions_.over,
            QString("longest %1 s; breaks every %2 min of playing, so at most %3 s")
                .arg(transmissions_.longest / 1000.0, 0, 'f', 1)
                .arg(Plan::kBreakEvery)
                .arg(kLongestTransmission / 1000));
        row("busy mark with no bulletin, file or parrot asking for it", busy_.over,
            QString("longest %1 ms (a series player clears it within 100 ms)").arg(busy_.longest));
        row("decisions of a busy channel met by an edge (the run's own check)", ambiguous_, ambiguousNote_);
        row("handler failures", failures_, QString());
        row("dialogs shown besides the sysop's input boxes", dialogs_, QString());
        row("transmitter, RTS or DTR up after the node closed",
            (pttDown ? 0 : 1) + (rtsDown ? 0 : 1) + (dtrDown ? 0 : 1), QString());
        row("timed mutes the sysop could not give (admin disabled)", 0,
            QString("%1 skipped, not counted as a fault").arg(mutesSkipped_));
        for (const SoakRow& r : ledger_.unexpectedRows())
            rows_.push_back(r);
        ledger_.details.append(notes_);
    }

    const std::vector<SoakRow>& rows() const { return rows_; }
    const QStringList& details() const { return ledger_.details; }

private:
    // The break period plus five seconds of slack.
    static constexpr qint64 kLongestTransmission = Plan::kBreakEvery * kMinute + 5 * kSecond;

    qint64 now() const { return ts_.time.elapsedMs(); }

    // Armed at once; the probes are made in the constructor, before the windows load at startup,
    // so on a shared moment they run before the windows' timers.
    std::unique_ptr<TimerHandle> make(int ms, std::function<void()> fn) {
        auto h = ts_.time.create(std::move(fn));
        h->setInterval(ms);
        h->setEnabled(true);
        return h;
    }

    // Unmatched transmitter, busy, RTS and DTR edges are never unexpected, since the invariants
    // judge those. A Form22 disconnect-all while the parrot is on, or up to 50 ms after it went
    // off, counts in the parrot row as both expected and seen.
    void see(const QString& window, const QString& op, const QString& arg) {
        if (trace) trace(clockText(now()) + "  " + window + " " + op + " " + arg.left(100));
        if (ledger_.see(now(), window, op, arg)) return;
        if (op == "SetPtt" || op == "SetBusy" || op == "SetRts" || op == "SetDtr") return;
        if (window == "Form22" && op == "DisconnectAllStations" &&
            (parrotOn_ || now() <= parrotOffAt_ + 50)) {
            ++parrotTicks_.seen;
            ++parrotTicks_.expected;
            return;
        }
        ledger_.unexpected(window + " " + op + (arg.isEmpty() ? "" : " " + arg.left(40)), now(),
                           arg.left(120));
    }

    // ---- kinds ----

    void defineKinds() {
        // Row order here is the report's row order; each note states the rule the oracle applies.
        Ledger& l = ledger_;
        kNews_ = l.kind("news bulletin started on its day and time",
                        "each bulletin's time 1 and 2, once per ticked day");
        kNewsDisconnect_ = l.kind("news: stations disconnected before the bulletin");
        kNewsWarning_ = l.kind("news: one-minute warning in the chat", "time 1 only, its day ticked");
        kNewsWarnFile_ = l.kind("news: warning file played");
        kEndNews_ = l.kind("news: end announcement after the bulletin");
        for (int k = 0; k < 3; ++k)
            kFileBeacon_[std::size_t(k)] = l.kind(
                QString("file beacon %1").arg(k + 1),
                QString("every %1 min where the channel was idle").arg(plan_.newsBeacon[std::size_t(k)]));
        kSeriesBeacon_[0] =
            l.kind("series player 1: beacon", QString("every %1 min where idle").arg(plan_.series1Beacon));
        kSeriesMinutes_[0] = l.kind("series player 1: on the hour");
        kSeriesTimes_[0] = l.kind("series player 1: weekday times");
        kSeriesBeacon_[1] =
            l.kind("series player 2: beacon", QString("every %1 min where idle").arg(plan_.series2Beacon));
        kSeriesMinutes_[1] = l.kind("series player 2: quarter and half hours");
        kSeriesTimes_[1] = l.kind("series player 2: weekday time");
        kDtmfSlots_ = l.kind("DTMF player: slot files", "a code on two slots plays both");
        kNewsDtmf_ = l.kind("news files by DTMF code");
        kDownloads_ = l.kind("news downloads fetched", "both schedules, each ticked file");
        kCwShort_ = l.kind("CW ident (short)", QString("every %1 min, held by a carrier").arg(plan_.cwIdent));
        kCwLong_ = l.kind("CW ident (long)", QString("every %1rd ident").arg(Plan::kLongId));
        kVoiceIdent_ = l.kind("voice ident", QString("every %1 min where idle").arg(plan_.voiceIdent));
        kRfCourtesy_ = l.kind("RF courtesy (CW)", "each over past the anti-kerchunk time, parrot off");
        kIpCourtesy_ =
            l.kind("internet courtesy (CW)", "each internet over, but the first event after a bulletin");
        kRfTimeOut_ = l.kind("RF time-out: prompt each full period");
        kRfClosing_ = l.kind("RF time-out: closing prompts and ident");
        kIpTimeOut_ = l.kind("IP time-out: prompts each full period");
        kIpDisconnect_ = l.kind("IP time-out: stations disconnected");
        kParrotOn_ = l.kind("parrot switched on by DTMF");
        kParrotOff_ = l.kind("parrot switched off after its idle minutes");
        kParrotPlay_ = l.kind("parrot: playback keyed after each over");
        kDailyDisconnect_ = l.kind("daily schedule: disconnect all");
        kDailyConnect_ = l.kind("daily schedule: connect station");
        kResetDisconnect_ = l.kind("daily schedule: periodic reset", "held while a carrier is present");
        kResetConnect_ = l.kind("daily schedule: home station reconnected");
        kFriends_ =
            l.kind("friends: kept station reconnected", "each minute the gate is open and it is down");
        kStayConnected_ = l.kind("conference: stay-connected re-link");
        kLogOn_ = l.kind("conference: automatic admin log-on");
        kSked_ = l.kind("conference: station schedule lines");
        kKeyDownWarn_ = l.kind("conference: key-down warning");
        kKeyDownMute_ = l.kind("conference: key-down mute and notice");
        kSysopMute_ = l.kind("conference: sysop's timed mute lines");
        kWeeklyBan_ = l.kind("timed bans: weekly ban and un-ban lines");
        kUnmuteSlot_ = l.kind("timed bans: un-mute slot lines", "15 min after each timed mute");
        kClockSpeaks_ = l.kind("talking clock: quarter-hour announcements", "where the channel was idle");
        kClockHourBeacon_ = l.kind("talking clock: beacon 20 s past the hour");
        kClockBeacon_ = l.kind("talking clock: periodic beacon",
                               QString("every %1 min, carrier free").arg(plan_.clockBeacon));
        kClockDtmf_ = l.kind("talking clock: DTMF time request");
        kGreeting_ = l.kind("greetings: connect line", "3 s after the last of a burst of connects");
        kFarewell_ = l.kind("greetings: disconnect line");
        kSysopAck_ = l.kind("chat: message for the sysop acknowledged");
    }

    // ---- the node's operations, events, files and fetches ----

    void operation(const SimNode::Operation& op) {
        // The trace leaves out the queries windows poll on every tick.
        if (trace && !op.acted && op.op != "IsPttOn" && op.op != "IsCarrierDetected" &&
            op.op != "ConnectedCount" && op.op != "IsStationConnected" && op.op != "ChannelBusyA" &&
            op.op != "ChannelBusyB")
            trace(clockText(now()) + "  (" + op.window + " " + op.op + " " + op.args.join(' ') + ")");
        // Actual transmitter changes, kept for gatedAt's edge check.
        if (op.op == "SetPtt" && op.acted) pttEdges_.push_back({now(), op.args.value(0) == "true"});
        if (op.op == "SetDtr" && op.acted && op.args.value(0) == "true") ++dtrRaised_;
        // The conference answers an admin log-on one second and 3 ms later, through the reply
        // queue runSoak merges into the script.
        if (op.op == "SendChatText" && op.window == "Form6" && op.args.value(0).startsWith(".admin ") &&
            reply)
            reply(now() + kSecond + 3, kConference + ">Your wish is my command");
        // The talking clock keys the transmitter itself; while it holds it, it releases it on
        // its own one-second tick. Its keying call counts also when the node was keyed already.
        if (op.window == "Form20" && op.op == "SetPtt") {
            clockHolds_ = op.args.value(0) == "true";
            // A keying call that found the node already keyed has no effect and would not reach
            // the ledger below, so it is matched here directly.
            if (clockHolds_ && !op.acted) ledger_.see(now(), op.window, op.op, "true");
        }
        // Only operations that changed something reach the ledger.
        if (!op.acted) return;
        see(op.window, op.op, op.args.join(' '));
    }

    // A conference connect expects the automatic log-on within 50 ms and resets admin_. On a
    // conference disconnect admin_ stays true until the next 100 ms boundary: t = 12345 gives
    // adminOffAt_ 12400, cleared by the first one-second probe after it.
    void nodeEvent(const HostEvent& e) {
        const qint64 t = now();
        if (e.kind == HostEvent::Connected) {
            greeting(t, e.text, e.name);
            if (e.text == kConference) {
                ledger_.expect(kLogOn_, t, t + 50, "Form6", "SendChatText", eq(".admin " + kPassword));
                conferenceLinked_ = true;
                admin_ = false;
            }
        } else if (e.kind == HostEvent::Disconnected) {
            ledger_.expect(kFarewell_, t, t + 50, "Form10", "SendChatText",
                           endsWith(e.text + " Disconnected 73's"));
            if (e.text == kConference) {
                conferenceLinked_ = false;
                adminOffAt_ = (t / 100) * 100 + 100; // the next tick of the 100 ms status timer
            }
        }
    }

    // The greeting tool's delay: 3 ticks of its timer after a connect; a connect while it
    // counts reloads the count and the line greets the newer station. Each tick begins with a
    // pass of the event loop, so a connect in the moment of a tick comes before its count.
    void greeting(qint64 t, const QString& call, const QString& name) {
        // Worked with a delay of 3: a connect at 10000 sets the phase there and greets at 13000. A
        // second connect at 11500 cancels that action; the next tick at or after it is tick 2
        // (12000), so the greeting moves to 10000 + (2 + 2) * 1000 = 14000 and must name the newer
        // station. A connect exactly on a tick still counts that tick, since max gives at least 1.
        // The window is 50 ms either side.
        const auto match = endsWith(call + " " + name + " Connected");
        if (greetPending_ && t <= greetAt_) {
            ledger_.cancel(greetId_);
            // The next tick at or after the connect: a tick lets the moment's events run first.
            const qint64 ticks = std::max<qint64>(1, (t - greetPhase_ + kSecond - 1) / kSecond);
            greetAt_ = greetPhase_ + (ticks + Plan::kGreetingDelay - 1) * kSecond;
        } else {
            greetPhase_ = t;
            greetAt_ = t + Plan::kGreetingDelay * kSecond;
        }
        greetPending_ = true;
        greetId_ = ledger_.expect(kGreeting_, greetAt_ - 50, greetAt_ + 50, "Form10", "SendChatText", match);
    }

    // Files from the voice directory are the talking clock's words: collected for checkWords, not
    // matched in the ledger.
    void rendered(const FakePlayerState& s) {
        if (s.path.startsWith(voiceDir_)) {
            if (trace) trace(clockText(now()) + "  word " + QFileInfo(s.path).completeBaseName());
            words_.insert(QFileInfo(s.path).completeBaseName());
            return;
        }
        see("audio", "play", s.path);
    }

    // The sysop's mute input boxes are answered by sysopMute's queued call and are not counted;
    // any other dialog counts against the zero the invariant row expects.
    void dialog(const ScriptedDialogs::Shown& s) {
        if (s.kind == ScriptedDialogs::Shown::Input && s.text.startsWith("Enter Call to MUTE")) return;
        ++dialogs_;
        if (dialogs_ <= 3)
            ledger_.details.push_back("dialog " + s.title + " | " + s.text.left(80) + " at " +
                                      clockText(now()));
    }

    // ---- what the script's events ask for ----

    void carrierOff(qint64 t) {
        // lastCarrier_ keeps the over's span for the reset count and gatedAt. With the parrot on,
        // the over expects playback keying within 600 ms and reloads the parrot's idle count.
        // Otherwise an over longer than the anti-kerchunk time plus 500 ms expects the "0 K"
        // courtesy within the hang time plus 100 ms; shorter overs get no expectation.
        carrier_ = false;
        lastCarrier_ = {carrierFrom_, t};
        const qint64 len = t - carrierFrom_;
        if (parrotOn_) {
            ledger_.expect(kParrotPlay_, t, t + 600, "Form22", "SetPtt", eq("true"));
            parrotIdle_ = Plan::kParrotIdle * 60;
        } else if (len > Plan::kKerchunkMs + 500) {
            ledger_.expect(kRfCourtesy_, t, t + Plan::kHangMs + 100, "Form22", "SendMorse", eq("0 K"));
        }
        // rfTimedOut_ is cleared only by the next CarrierOn, so this closing follows only the over
        // that timed out.
        if (rfTimedOut_) {
            // Both channels quiet: two prompts at once, the closing ident within a second.
            std::vector<Op> ops;
            for (const char* p : {"7", "7", "7", "7", "7", "2", "3", "4"})
                ops.push_back({"Form22", "PlayPrompt", eq(p)});
            ops.push_back({"Form22", "SpeakText", eq(kVoiceText)});
            ledger_.expect(kRfClosing_, t, t + 1100, ops);
        }
    }

    // Each code expects its file within 50 ms; "22" plays two slot files, "123" expects the clock
    // to key, and "#11" switches the parrot on only if it is off, expecting its announcement and
    // prompts as one action.
    void dtmf(qint64 t, const QString& digits) {
        auto play = [&](int kind, const SoakFile& f) {
            ledger_.expect(kind, t, t + 50, "audio", "play", eq(plan_.local(ts_, f.stored)));
        };
        if (digits == "11") play(kDtmfSlots_, plan_.dtmf1);
        if (digits == "22") {
            play(kDtmfSlots_, plan_.dtmf2);
            play(kDtmfSlots_, plan_.dtmf7);
        }
        if (digits == "A1") play(kNewsDtmf_, plan_.news[0]);
        if (digits == "A2") play(kNewsDtmf_, plan_.news[1]);
        if (digits == "123") ledger_.expect(kClockDtmf_, t, t + 50, "Form20", "SetPtt", eq("true"));
        if (digits == "#11" && !parrotOn_) {
            parrotOn_ = true;
            parrotIdle_ = Plan::kParrotIdle * 60;
            std::vector<Op> ops{{"Form22", "SpeakText", eq("PARROT")}};
            for (const char* p : {"2", "11", "3"})
                ops.push_back({"Form22", "PlayPrompt", eq(p)});
            ledger_.expect(kParrotOn_, t, t + 50, ops);
        }
    }

    void sysopMute(qint64 t, const QString& call) {
        Form6& controller = ts_.suite->form6();
        if (controller.Text36->text() != "Admin Enabled") {
            ++mutesSkipped_;
            return;
        }
        ledger_.expect(kSysopMute_, t, t + 50,
                       {{"Form6", "SendChatText", eq(".mute " + call)},
                        {"Form6", "SendChatText", contains("** " + call + " ** You have been Muted")}});
        // The slot's countdown: 900 ticks of its one-second timer after the fill.
        const qint64 due = t + 15 * kMinute;
        ledger_.expect(kUnmuteSlot_, due - 2 * kSecond, due + 2 * kSecond,
                       {{"Form321", "SendChatText", eq(".unmute " + call)},
                        {"Form321", "SendChatText", contains(call + " **** You have been UnMuted.")}});
        ts_.dialogs.queue(call);
        ts_.ends([&] { controller.Command47->click(); });
    }

    // ---- the probes ----

    // A break holds the engine's file: the other windows' transmit labels keep the "PTT ON"
    // the engine last painted, for the engine does not paint them while a break holds.
    bool enginePaused() const {
        // A player unfinished but not running is a paused one.
        const qint64 t = now();
        for (const auto& p : audio_.players())
            if (p->unfinishedAt(t) && !p->running && !p->path.startsWith(voiceDir_)) return true;
        return false;
    }

    // Unlike enginePaused, a running file counts too.
    bool engineBusy() const {
        const qint64 t = now();
        for (const auto& p : audio_.players())
            if (p->unfinishedAt(t) && !p->path.startsWith(voiceDir_)) return true;
        return false;
    }

    // Dead air is the transmitter keyed while nothing sounds. Its source is chosen when a stretch
    // starts: the clock if it holds the transmitter, else the last source heard (0 engine, 1
    // clock, 2 parrot, 3 none). The bound is one 16 ms tick for the engine and other, the clock's
    // 1 s release plus two ticks, the parrot's 200 ms status plus two ticks: a clock stretch of
    // 1040 ms passes 1032 and is counted and noted.
    void tick16() {
        const qint64 t = now();
        bool engine = false, clock = false;
        for (const auto& p : audio_.players())
            if (p->soundingAt(t)) (p->path.startsWith(voiceDir_) ? clock : engine) = true;
        const bool parrot = parrotDevice_.playing(t);
        const bool sounding = engine || clock || parrot;
        const bool ptt = ts_.node.ptt;
        if (sounding) lastSource_ = parrot ? 2 : clock ? 1 : 0;
        const bool dead = ptt && !sounding;
        if (dead && deadSince_ < 0) deadSource_ = clockHolds_ ? 1 : lastSource_;
        if (dead && deadSince_ < 0) deadSince_ = t;
        if (!dead && deadSince_ >= 0) {
            const qint64 len = t - deadSince_;
            Stretch& s = deadSource_ == 0   ? deadEngine_
                         : deadSource_ == 1 ? deadClock_
                         : deadSource_ == 2 ? deadParrot_
                                            : deadOther_;
            const qint64 bound = deadSource_ == 0   ? 16
                                 : deadSource_ == 1 ? 1000 + 32
                                 : deadSource_ == 2 ? 200 + 32
                                                    : 16;
            s.longest = std::max(s.longest, len);
            if (len > bound) {
                ++s.over;
                notes_.push_back(QString("dead air of %1 ms from %2").arg(len).arg(clockText(deadSince_)));
            }
            deadSince_ = -1;
        }
        transmissions_.sample(ptt, t, kLongestTransmission);
        // A busy mark counts only while no engine file is unfinished and the parrot is off; 150 ms
        // bounds a stretch.
        busy_.sample(ts_.node.busy && !engineBusy() && !parrotOn_, t, 150);
    }

    void tick1s() {
        const qint64 t = now();
        // Virtual time runs the suite's timers but not the event loop that the program spins
        // between them: what the widgets post for later (scroll bar ranges, deferred deletes)
        // is delivered here, once a simulated second, or it would pile up for the whole run.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Expired expectations are settled before this second's new ones are filed.
        ledger_.close(t, false);
        ++ticks_;
        const bool ptt = ts_.node.ptt;
        // Idle means no carrier, transmitter down and no paused engine file.
        const bool idle = !carrier_ && !ptt && !enginePaused();
        if (adminOffAt_ >= 0 && t > adminOffAt_) {
            admin_ = false;
            adminOffAt_ = -1;
        }
        // playedNow_ and lastEnginePosition_ describe this moment only, for tick60's gates.
        playedNow_ = -1;
        lastEnginePosition_ = 0;
        for (const auto& p : audio_.players())
            if (p->rendered && !p->released && !p->path.startsWith(voiceDir_))
                lastEnginePosition_ = p->positionAt(t);
        // Every wall-clock second since the last tick: a second that no tick fell in is acted on
        // late, once; the talking clock's gated entries need a tick in their second.
        for (qint64 second = lastSecond_ + 1; second <= t / kSecond; ++second) {
            // Example: lastSecond_ 99 and a tick at 101200 ms walk seconds 100 and 101; 100 had no
            // tick, so it counts as neither idle nor ticked and the talking clock's entries skip
            // it, while 101 gets both.
            const bool ticked = second == t / kSecond;
            schedules(second * kSecond, plan_.wallAt(second * kSecond), ticked && idle, ticked);
        }
        lastSecond_ = t / kSecond;
        countdowns(t, idle, ptt);
        timeOuts(t);
        checkWords(t);
    }

    void tick60() {
        const qint64 t = now();
        // The fakes' records of released players, opened and probed URLs and shown dialogs are
        // emptied once a minute; the oracle works from its own hooks, not from these.
        audio_.forgetReleased();
        ts_.network.opened.clear();
        ts_.network.probed.clear();
        ts_.dialogs.clearShown();
        auto linked = [&](const QString& call) {
            for (const auto& s : ts_.node.stations)
                if (s.callsign.compare(call, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        // Both gates look at the engine after some of the moment's other ticks. The conference
        // controller lets all of them run first (its tick begins with a pass of the event
        // loop): a file any of them starts makes the engine busy for it. The friends tool runs
        // inside the pass of the first window whose tick begins with one: after the news
        // scheduler's and the series players' beacons, before the talking clock's.
        // The engine reads busy while its position and length labels differ. Right after a new
        // file starts, the position is still the last file's end: a file as long as the last
        // one reads idle until the engine's next tick.
        const bool busy = engineBusy();
        // A file that started this very moment counts only if its length differs from where the
        // engine's last file stood as the moment began, since until then the engine still reads
        // idle.
        const auto started = [&](qint64 when, double seconds) {
            return when == t && seconds != lastEnginePosition_;
        };
        // Stay-connected expects a conference re-link within 50 ms whenever the conference is down
        // and the engine reads idle; the friends tool the same for each kept station that is down.
        if (!linked(kConference) && !busy && !started(playedNow_, playedNowSeconds_))
            ledger_.expect(kStayConnected_, t, t + 50, "Form6", "ConnectStation", eq(kConference + " true"));
        for (const QString& s : kStayConnected)
            if (!busy && !started(playedBeforeFriends_, playedBeforeFriendsSeconds_) && !linked(s))
                ledger_.expect(kFriends_, t, t + 50, "Form25", "ConnectStation", eq(s + " true"));
    }

    // A second whose time text the settings name.
    void schedules(qint64 t, const QDateTime& wall, bool idle, bool ticked) {
        // A DailyTime matches on its day and to the second. Anything due this second may come up
        // to 5.5 s late, for a second no tick fell in is acted on late.
        const QDate day = wall.date();
        const QTime time = wall.time();
        auto at = [&](const DailyTime& d) {
            return d.on(day) && d.at == QTime(time.hour(), time.minute(), time.second());
        };
        const qint64 late = t + 5 * kSecond + 500; // a skipped second is acted on up to 5 s late
        auto play = [&](int kind, const QString& path) {
            ledger_.expect(kind, t, late, "audio", "play", eq(path));
        };

        for (std::size_t k = 0; k < 3; ++k) {
            // A bulletin starts on time 1, or on time 2 where enabled, and expects its file, a
            // disconnect-all and, within its length plus a minute, the end announcement; newsFlag_
            // then swallows the next internet event.
            const bool start = at(plan_.newsTime1[k]) || (plan_.newsTime2On[k] && at(plan_.newsTime2[k]));
            if (start) {
                play(kNews_, newsPath_[k]);
                ledger_.expect(kNewsDisconnect_, t, late, "Form24", "DisconnectAllStations", any());
                ledger_.expect(kEndNews_, t, t + qint64(plan_.news[k].seconds * 1000) + kMinute, "audio",
                               "play", eq(plan_.local(ts_, plan_.endNews.stored)));
                newsFlag_ = true;
            }
            DailyTime warning = plan_.newsTime1[k];
            // The warning falls on the minute before time 1, its seconds dropped: 08:00:30 warns
            // at 07:59:00.
            warning.at = QTime(warning.at.hour(), warning.at.minute()).addSecs(-60);
            if (at(warning)) {
                ledger_.expect(kNewsWarning_, t, late, "Form24", "SendChatText",
                               endsWith("  <1> Minute Warning Auto Disconnect for Local News."));
                play(kNewsWarnFile_, plan_.local(ts_, plan_.warnNews.stored));
            }
        }
        // Second 15 of a minute: player 1 plays on minute 0, player 2 on minutes 15, 30 and 45.
        if (time.second() == 15) {
            if (time.minute() == 0) play(kSeriesMinutes_[0], nextSeries(0));
            if (time.minute() % 15 == 0 && time.minute() != 0) play(kSeriesMinutes_[1], nextSeries(1));
        }
        if (at(plan_.series1Time1) || at(plan_.series1Time2)) play(kSeriesTimes_[0], nextSeries(0));
        if (at(plan_.series2Time1)) play(kSeriesTimes_[1], nextSeries(1));
        if (at(plan_.downloadsA))
            ledger_.expect(kDownloads_, t, late,
                           {{"net", "open", eq(plan_.urls[0])}, {"net", "open", eq(plan_.urls[1])}});
        if (at(plan_.downloadsB))
            ledger_.expect(kDownloads_, t, late,
                           {{"net", "open", eq(plan_.urls[2])}, {"net", "open", eq(plan_.urls[3])}});
        if (at(plan_.dailyDisconnect))
            ledger_.expect(kDailyDisconnect_, t, late, "Form30", "DisconnectAllStations", any());
        if (at(plan_.dailyConnect))
            ledger_.expect(kDailyConnect_, t, late, "Form30", "ConnectStation", eq(kDaily + " true"));
        auto line = [&](int kind, const QString& window, const QString& text) {
            ledger_.expect(kind, t, late, window, "SendChatText", eq(text));
        };
        if (at(plan_.sked1Connect)) line(kSked_, "Form6", ".connect " + plan_.sked1);
        if (at(plan_.sked1Disconnect)) line(kSked_, "Form6", ".disconnect " + plan_.sked1);
        if (at(plan_.sked2Connect)) line(kSked_, "Form6", ".connect " + plan_.sked2);
        if (at(plan_.sked2Disconnect)) line(kSked_, "Form6", ".disconnect " + plan_.sked2);
        // The weekly bans go out through the chat tool, which may put its time stamp in front.
        auto ban = [&](const QStringList& lines) {
            std::vector<Op> ops;
            for (const QString& l : lines)
                ops.push_back({"Messages", "SendChatText", endsWith(l)});
            ledger_.expect(kWeeklyBan_, t, late, ops);
        };
        if (at(plan_.ban1)) ban({".disconnect " + plan_.banned1, ".ban add " + plan_.banned1});
        if (at(plan_.unban1)) ban({".ban delete " + plan_.banned1});
        if (at(plan_.ban2)) ban({".disconnect " + plan_.banned2, ".ban add " + plan_.banned2});
        // The talking clock: each quarter hour spoken, the beacon 20 s past the hour, each where
        // the channel is idle (its transmit label mirrors the node's transmitter).
        if (!ticked) return;
        // A quarter-hour announcement expects the clock to key within 300 ms and leaves its hour
        // and minute words due for checkWords.
        if (time.second() == 0 && time.minute() % 15 == 0 && idle) {
            ledger_.expect(kClockSpeaks_, t, t + 300, "Form20", "SetPtt", eq("true"));
            wordsDue_.push_back({t, wall.toString("HH"), wall.toString("mm")});
        }
        if (time.second() == 20 && time.minute() == 0 && idle) {
            ledger_.expect(kClockHourBeacon_, t, t + 50, "audio", "play",
                           eq(plan_.local(ts_, plan_.clockBeaconFile.stored)));
            // Marks the hour beacon for tick60's stay-connected gate, which must see that a file
            // started now.
            playedNow_ = t;
        }
    }

    // One counter per player runs through 1 to count, shared by its beacon, minute and weekday
    // plays: with count 3 it goes 1, 2, 3, 1.
    QString nextSeries(int i) {
        int& next = seriesNext_[std::size_t(i)];
        const int count = i == 0 ? plan_.series1Count : plan_.series2Count;
        const QString stored = i == 0 ? plan_.seriesDir1 + QString::number(next) + ".mp3"
                                      : plan_.seriesDir2 + "\\" + QString::number(next) + ".wav";
        next = next % count + 1;
        return plan_.local(ts_, stored);
    }

    void countdowns(qint64 t, bool idle, bool ptt) {
        // Due counts this probe's ticks, not ms: a 10-minute countdown falls on ticks 600, 1200
        // and so on.
        auto due = [&](int minutes) { return ticks_ % (qint64(minutes) * 60) == 0; };
        auto play = [&](int kind, const QString& path) {
            ledger_.expect(kind, t, t + 50, "audio", "play", eq(path));
            const double seconds = FakeAudioSystem::lengthOf(path);
            playedNow_ = t;
            playedNowSeconds_ = seconds;
            // The clock's beacon is left out of playedBeforeFriends_, for the friends tool runs
            // before the talking clock's tick.
            if (kind != kClockBeacon_) {
                playedBeforeFriends_ = t;
                playedBeforeFriendsSeconds_ = seconds;
            }
            gatedAt(t);
        };
        for (std::size_t k = 0; k < 3; ++k)
            if (due(plan_.newsBeacon[k]) && idle) play(kFileBeacon_[k], newsPath_[k]);
        // A series player's transmit label reads "PTT ON" only while the engine plays.
        const bool seriesIdle = !carrier_ && !(ptt && engineBusy());
        if (due(plan_.series1Beacon) && seriesIdle) play(kSeriesBeacon_[0], nextSeries(0));
        if (due(plan_.series2Beacon) && seriesIdle) play(kSeriesBeacon_[1], nextSeries(1));
        // The clock beacon waits only on the carrier, not on the transmitter.
        if (due(plan_.clockBeacon) && !carrier_)
            play(kClockBeacon_, plan_.local(ts_, plan_.clockBeaconFile.stored));
        if (due(plan_.voiceIdent) && idle) {
            ledger_.expect(kVoiceIdent_, t, t + 50,
                           {{"Form22", "SpeakText", eq(kVoiceText)}, {"Form22", "PlayPrompt", eq("2")}});
            gatedAt(t);
        }
        // The CW ident: a carrier holds it until the first tick after it has dropped.
        if (due(plan_.cwIdent)) cwPending_ = true;
        if (cwPending_ && !carrier_) {
            cwPending_ = false;
            // Every kLongId-th ident sent is the long one.
            const bool isLong = ++cwCount_ % Plan::kLongId == 0;
            ledger_.expect(isLong ? kCwLong_ : kCwShort_, t, t + 50, "Form22", "SendMorse",
                           eq("0 " + (isLong ? kCwLong : kCwShort)));
        }
        // The daily schedule's reset: the count is held at its full period on every 100 ms tick
        // that sees a carrier, so it runs out a whole period after the channel was last busy.
        const qint64 period = qint64(plan_.reset) * 60;
        // Loaded on first use to the full period in seconds.
        if (resetCount_ < 0) resetCount_ = period;
        // A carrier up for more than 100 ms, or the last over falling in the span carrierSeen is
        // given (a second to 100 ms before this tick), reloads the count.
        if ((carrier_ && carrierFrom_ < t - 100) ||
            carrierSeen(lastCarrier_.first, lastCarrier_.second, t - kSecond, t - 100))
            resetCount_ = period;
        // When it runs out: disconnect all unless the home station is the only one linked, and
        // reconnect home if it is missing.
        if (--resetCount_ == 0) {
            resetCount_ = period;
            bool home = false;
            for (const auto& s : ts_.node.stations)
                if (s.callsign.compare(kHome, Qt::CaseInsensitive) == 0) home = true;
            const bool homeAlone = home && ts_.node.stations.size() == 1;
            if (!homeAlone)
                ledger_.expect(kResetDisconnect_, t, t + 50, "Form30", "DisconnectAllStations", any());
            if (!home)
                ledger_.expect(kResetConnect_, t, t + 50, "Form30", "ConnectStation", eq(kHome + " true"));
        }
        // The parrot's idle minutes: reloaded while RF comes in, then it switches itself off.
        if (parrotOn_) {
            // A carrier reloads the idle count; when it runs out, the parrot's switch-off
            // announcement and prompts are expected as one action.
            if (carrier_) parrotIdle_ = Plan::kParrotIdle * 60;
            if (--parrotIdle_ == 0) {
                parrotOn_ = false;
                parrotOffAt_ = t;
                std::vector<Op> ops{{"Form22", "SpeakText", eq("PARROT")}};
                for (const char* p : {"8", "2", "10", "4"})
                    ops.push_back({"Form22", "PlayPrompt", eq(p)});
                ledger_.expect(kParrotOff_, t, t + 50, ops);
            }
        }
    }

    // The key-down limit and both time-outs of the repeater.
    void timeOuts(qint64 t) {
        // Conference controller: counts while the internet audio runs and the admin is logged on.
        if (!rxForController_) {
            // The key-down count runs only while internet audio comes in and the admin is logged
            // on: warning at 60 s left, mute and reload at zero.
            keyDown_ = Plan::kKeyDown * 60;
        } else if (admin_) {
            --keyDown_;
            if (keyDown_ == 60)
                ledger_.expect(kKeyDownWarn_, t, t + 50, "Form6", "SendChatText",
                               contains("<< 60 seconds to Auto Mute from the Conference. >> Admin Bot <<"));
            if (keyDown_ == 0) {
                keyDown_ = Plan::kKeyDown * 60;
                ledger_.expect(kKeyDownMute_, t, t + 50,
                               {{"Form6", "SendChatText", eq(".mute .")},
                                {"Form6", "SendChatText", contains("** Auto Mute ** Has been sent to")}});
            }
        }
        // Repeater: the internet over.
        if (!ipOn_) {
            // The IP and RF counts reload whenever their over is absent; running out expects the
            // prompts and, for RF, arms the closing sequence carrierOff expects.
            ipCount_ = Plan::kIpTimeOut * 60;
        } else if (--ipCount_ == 0) {
            ipCount_ = Plan::kIpTimeOut * 60;
            std::vector<Op> ops;
            for (int i = 0; i < 4; ++i)
                ops.push_back({"Form22", "PlayPrompt", eq("7")});
            ledger_.expect(kIpTimeOut_, t, t + 50, ops);
            ledger_.expect(kIpDisconnect_, t, t + 50, "Form22", "DisconnectAllStations", any());
        }
        // Repeater: the RF over.
        if (!carrier_) {
            rfCount_ = Plan::kRfTimeOut * 60;
        } else if (--rfCount_ == 0) {
            rfCount_ = Plan::kRfTimeOut * 60;
            rfTimedOut_ = true;
            ledger_.expect(kRfTimeOut_, t, t + 50, "Form22", "PlayPrompt", eq("7"));
        }
    }

    // An announcement says the hour and the minute of its quarter.
    void checkWords(qint64 t) {
        // An announcement is judged 8 s after its time: expected always rises, seen only if both
        // its hour and minute words were heard.
        while (!wordsDue_.empty() && wordsDue_.front().at + 8 * kSecond <= t) {
            const Words w = wordsDue_.front();
            wordsDue_.erase(wordsDue_.begin());
            ++clockWords_.expected;
            if (wordsHeard_.contains(w.at)) {
                const auto& heard = wordsHeard_[w.at];
                if (heard.count(w.hour) && heard.count(w.minute)) ++clockWords_.seen;
            }
            wordsHeard_.erase(w.at);
        }
        // Words heard this second go to the oldest announcement still pending; with none pending
        // they are dropped.
        if (!wordsDue_.empty()) {
            auto& heard = wordsHeard_[wordsDue_.front().at];
            heard.insert(words_.begin(), words_.end());
        }
        words_.clear();
    }

    // A decision that a busy channel gates: no edge of the carrier or the transmitter came in
    // the 150 ms before it (the windows' labels may lag the node by one of their ticks).
    void gatedAt(qint64 t) {
        // A decision within 150 ms of a carrier or transmitter edge may go either way, so it is
        // counted as ambiguous instead of judged.
        const bool carrierEdge =
            (carrier_ && t - carrierFrom_ < 150) || (!carrier_ && t - lastCarrier_.second < 150);
        bool pttEdge = false;
        // pttEdges_ is in time order; walking from the newest, any entry inside the last 150 ms
        // marks an edge.
        for (auto it = pttEdges_.rbegin(); it != pttEdges_.rend() && it->first > t - 150; ++it)
            pttEdge = true;
        if (carrierEdge || pttEdge) {
            ++ambiguous_;
            if (ambiguous_ <= 3) ambiguousNote_ += (ambiguousNote_.isEmpty() ? "" : "; ") + clockText(t);
        }
        // Past 64 edges the oldest 32 are dropped; only the last 150 ms matter.
        if (pttEdges_.size() > 64) pttEdges_.erase(pttEdges_.begin(), pttEdges_.begin() + 32);
    }

    // The fan runs from a keyed transmitter until a minute after the last: one cycle for each
    // run of transmissions whose gaps are shorter than the run-on.
    // A gap within 1.5 s of the run-on may or may not see the fan stop in between (the fan's
    // own second and the transmit watcher's 100 ms decide): either count is right there.
    void fanCycles() {
        // Any DTR count between the sure runs and the sure runs plus the ambiguous gaps is taken
        // as right: 10 sure and 2 ambiguous accept 10 to 12 raises, while 13 gives expected 12 and
        // the row differs.
        const qint64 expected = std::clamp(dtrRaised_, fanExpected_, fanExpected_ + fanAmbiguous_);
        rows_.push_back(
            {"fan: DTR raised once per run of transmissions", expected, dtrRaised_,
             QString("a run ends 1 min after its last transmission; %1 gaps within 1.5 s of that, "
                     "counted either way")
                 .arg(fanAmbiguous_)});
    }

public:
    // The fan's expectation from the transmitter's timeline, counted as the run goes.
    void pttTimeline(qint64 t, bool on) {
        // Fed by runSoak's wrapper for each acted keying. The first keying always starts a run; a
        // gap over the run-on plus 1.5 s starts one; a gap within 1.5 s of the run-on is
        // ambiguous; a shorter gap continues the run.
        if (on == pttWasOn_) return;
        pttWasOn_ = on;
        if (on) {
            const qint64 gap = t - lastPttOff_;
            const qint64 runOn = qint64(1) * kMinute; // FANPERIOD 1 minute
            if (lastPttOff_ < 0 || gap > runOn + 1500)
                ++fanExpected_;
            else if (gap > runOn - 1500)
                ++fanAmbiguous_;
        } else {
            lastPttOff_ = t;
        }
    }

private:
    const Plan& plan_;
    TestSuite& ts_;
    ParrotDevice& parrotDevice_;
    FakeAudioSystem& audio_;
    Ledger ledger_;
    std::vector<SoakRow> rows_;
    QStringList notes_;
    std::unique_ptr<TimerHandle> probe16_, probe1s_, probe60_;
    std::array<QString, 3> newsPath_;
    QString voiceDir_;

    int kNews_, kNewsDisconnect_, kNewsWarning_, kNewsWarnFile_, kEndNews_;
    std::array<int, 3> kFileBeacon_{};
    std::array<int, 2> kSeriesBeacon_{}, kSeriesMinutes_{}, kSeriesTimes_{};
    int kDtmfSlots_, kNewsDtmf_, kDownloads_, kCwShort_, kCwLong_, kVoiceIdent_, kRfCourtesy_, kIpCourtesy_;
    int kRfTimeOut_, kRfClosing_, kIpTimeOut_, kIpDisconnect_, kParrotOn_, kParrotOff_, kParrotPlay_;
    int kDailyDisconnect_, kDailyConnect_, kResetDisconnect_, kResetConnect_, kFriends_, kStayConnected_,
        kLogOn_;
    int kSked_, kKeyDownWarn_, kKeyDownMute_, kSysopMute_, kWeeklyBan_, kUnmuteSlot_, kClockSpeaks_;
    int kClockHourBeacon_, kClockBeacon_, kClockDtmf_, kGreeting_, kFarewell_, kSysopAck_;

    // The environment as the script made it.
    bool carrier_ = false;
    // A minute before the start, so no carrier edge seems near at time 0.
    qint64 carrierFrom_ = -kMinute;
    std::pair<qint64, qint64> lastCarrier_{-kMinute, -kMinute};
    bool rxForController_ = false; // the conference controller hears every internet-audio event
    bool ipOn_ = false;            // the repeater's view: the first event after a bulletin is swallowed
    bool newsFlag_ = false;
    bool conferenceLinked_ = false;
    bool admin_ = false;
    // -1 while no admin log-off is pending.
    qint64 adminOffAt_ = -1;

    // Counts the settings define.
    qint64 ticks_ = 0;
    // The last whole second schedules has walked.
    qint64 lastSecond_ = 0;
    std::array<int, 2> seriesNext_{1, 1};
    bool cwPending_ = false;
    int cwCount_ = 0;
    // -1 until countdowns first loads it.
    qint64 resetCount_ = -1;
    bool parrotOn_ = false;
    qint64 parrotOffAt_ = -kMinute;
    int parrotIdle_ = 0;
    int keyDown_ = Plan::kKeyDown * 60;
    int ipCount_ = Plan::kIpTimeOut * 60;
    int rfCount_ = Plan::kRfTimeOut * 60;
    bool rfTimedOut_ = false;
    // -1 while nothing was played in the current moment.
    qint64 playedNow_ = -1, playedBeforeFriends_ = -1;
    double playedNowSeconds_ = 0, playedBeforeFriendsSeconds_ = 0;
    double lastEnginePosition_ = 0; // where the engine's file stood as the moment began
    bool greetPending_ = false;
    // greetPhase_ is the time the greeting tool's ticks count from; greetAt_ when the pending
    // greeting is due.
    qint64 greetPhase_ = 0, greetAt_ = 0;
    quint64 greetId_ = 0;

    struct Words {
        qint64 at;
        QString hour, minute;
    };
    // Announcements in the order they fell due, waiting for checkWords.
    std::vector<Words> wordsDue_;
    // Words heard per announcement, keyed by its due time.
    std::map<qint64, std::set<QString>> wordsHeard_;
    // Clock words rendered since the last one-second probe.
    std::set<QString> words_;
    SoakRow clockWords_;
    SoakRow parrotTicks_{"parrot: disconnect-all each tick while on", 0, 0,
                         "allowed only while the parrot is on"};

    // Invariants.
    std::vector<std::pair<qint64, bool>> pttEdges_;
    qint64 deadSince_ = -1;
    // 3 stands for no known source.
    int deadSource_ = 3, lastSource_ = 3;
    Stretch deadEngine_, deadClock_, deadParrot_, deadOther_, transmissions_, busy_;
    qint64 ambiguous_ = 0;
    QString ambiguousNote_;
    qint64 failures_ = 0, dialogs_ = 0, mutesSkipped_ = 0;
    bool pttWasOn_ = false;
    bool clockHolds_ = false;
    qint64 lastPttOff_ = -1, fanExpected_ = 0, fanAmbiguous_ = 0, dtrRaised_ = 0;
};

// ---- what the suite keeps ---------------------------------------------------------------------

qint64 rssKb() {
    // The resident size in kB from VmRSS; 0 when the file cannot be read or holds no such line.
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Heap in use is the sanitizer's count under AddressSanitizer, else malloc's in-use bytes plus its
// mapped blocks. For every loaded window it sums text characters and list items per control, keeps
// each nonempty control's size and line count by name, and the eight largest.
SoakMark measure(TestSuite& ts, qint64 minute) {
    SoakMark m;
    m.minute = minute;
    m.rssKb = rssKb();
#ifdef SOAK_UNDER_ASAN
    m.heapKb = qint64(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 heap = mallinfo2();
    m.heapKb = qint64((heap.uordblks + heap.hblkhd) / 1024);
#endif
    m.timers = qint64(ts.time.timerCount());
    for (const auto& p : static_cast<FakeAudioSystem&>(*ts.audio).players())
        if (!p->released) ++m.players;
    std::vector<std::pair<QString, qint64>> sizes;
    for (ToolWindow* w : ts.suite->createdWindows()) {
        if (!w->isLoaded()) continue;
        for (const auto& c : w->controls()) {
            qint64 chars = -1, items = -1;
            QString text;
            if (auto* t = dynamic_cast<TextBox*>(c.get())) text = t->text(), chars = text.size();
            if (auto* r = dynamic_cast<RichTextBox*>(c.get())) text = r->text(), chars = text.size();
            if (auto* l = dynamic_cast<ListBox*>(c.get())) items = l->listCount();
            if (auto* b = dynamic_cast<ComboBox*>(c.get())) items = b->listCount();
            if (chars > 0) m.textChars += chars;
            if (items > 0) m.listItems += items;
            const qint64 size = std::max(chars, items);
            if (size <= 0) continue;
            const QString name = w->name() + "." + c->fullName();
            sizes.push_back({name, size});
            m.sizes[name] = size;
            if (chars > 0) m.lines[name] = text.count(u'\n') + 1;
        }
    }
    std::sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    sizes.resize(std::min<std::size_t>(sizes.size(), 8));
    m.largest = sizes;
    return m;
}

// How long a one-second window timer's tick takes on the tests' timer service, on average: the
// countdowns count these ticks.
double secondTick() {
    VirtualTime time;
    qint64 first = -1, last = -1, ticks = 0;
    auto timer = time.create([&] {
        last = time.elapsedMs();
        if (first < 0) first = last;
        ++ticks;
    });
    timer->setInterval(1000);
    timer->setEnabled(true);
    time.advance(200 * kSecond);
    return ticks > 1 ? double(last - first) / double(ticks - 1) : 1000.0;
}

} // namespace

SoakResult runSoak(const SoakOptions& options) {
    const std::clock_t cpu0 = std::clock();
    SoakResult result;
    const Plan plan(options.minutes);
    const Script script = makeScript(plan, options.seed, secondTick());

    TestSuite ts(kOwnCall);
    // Fixes the wall time virtual time starts from.
    ts.time.setNow(kStart);
    ts.node.keepLog = false;
    ts.suite->form5().statsServer.clear();
    ProgramFiles::install(ts.suite->paths());
    plan.write(ts);
    // Four downloads of 3000, 3700, 4400 and 5100 bytes, each filled with its own letter.
    for (int k = 0; k < 4; ++k) {
        FakeNetwork::Resource r;
        r.body = QByteArray(3000 + 700 * k, char('a' + k));
        r.contentLength = r.body.size();
        ts.network.resources[plan.urls[std::size_t(k)]] = r;
    }
    // The recorder owns the device; the reference lets the oracle ask whether it is playing.
    auto device = std::make_unique<ParrotDevice>(ts.time);
    ParrotDevice& parrot = *device;
    ts.suite->audioRecorder().modWave.setDevice(std::move(device));

    // Made after the settings are written but before startup, so its probes are armed before any
    // window's timers.
    Oracle oracle(plan, ts, parrot);
    // The environment's own answers, merged into the script by time.
    std::priority_queue<std::pair<qint64, QString>, std::vector<std::pair<qint64, QString>>, std::greater<>>
        replies;
    oracle.reply = [&](qint64 at, const QString& line) { replies.push({at, line}); };
    if (options.traceFrom >= 0 && options.progress) {
        oracle.trace = [&](const QString& line) {
            const qint64 t = ts.time.elapsedMs();
            if (t >= options.traceFrom && t <= options.traceTo) options.progress(line);
        };
    }
    // Chains onto the hook the oracle set, running it first and then feeding the fan's timeline.
    auto previous = ts.node.onOperation;
    ts.node.onOperation = [&, previous](const SimNode::Operation& op) {
        previous(op);
        if (op.op == "SetPtt" && op.acted)
            oracle.pttTimeline(ts.time.elapsedMs(), op.args.value(0) == "true");
    };

    ts.ends([&] { ts.suite->dispatch("startup", [&] { ts.suite->form5().ensureLoaded(); }); });

    // A mark each day of virtual time unless asked otherwise.
    const qint64 markEvery = (options.markMinutes > 0 ? options.markMinutes : 24 * 60) * kMinute;
    qint64 nextMark = std::min(markEvery, plan.endMs());
    std::size_t next = 0;
    bool ended = ts.suite->ended();
    // Each turn advances to the earliest of the next script event, reply and mark. A mark wins a
    // tie and the event follows on the next turn with no time passing; a reply runs before a
    // script event of the same moment. The loop ends past the plan's end or when the suite ends.
    while (!ended) {
        qint64 at = plan.endMs() + 1;
        if (next < script.events.size()) at = script.events[next].at;
        if (!replies.empty()) at = std::min(at, replies.top().first);
        const qint64 stop = std::min(at, nextMark);
        if (stop > plan.endMs()) break;
        if (ts.advance(stop - ts.time.elapsedMs())) break;
        if (stop == nextMark) {
            result.marks.push_back(measure(ts, nextMark / kMinute));
            if (options.progress)
                options.progress(
                    QString("minute %1: rss %2 MB, heap %3 MB, %4 timers, %5 players, %6 characters in boxes")
                        .arg(nextMark / kMinute)
                        .arg(result.marks.back().rssKb / 1024.0, 0, 'f', 1)
                        .arg(result.marks.back().heapKb / 1024.0, 0, 'f', 1)
                        .arg(result.marks.back().timers)
                        .arg(result.marks.back().players)
                        .arg(result.marks.back().textChars));
            nextMark = nextMark + markEvery;
            // The last mark is pulled back to the plan's end: with 90 minutes and a mark each
            // hour, marks fall at 60 and 90.
            if (nextMark > plan.endMs() && result.marks.back().minute * kMinute < plan.endMs())
                nextMark = plan.endMs();
            continue;
        }
        if (!replies.empty() && replies.top().first == stop) {
            const QString line = replies.top().second;
            replies.pop();
            ended = ts.ends([&] { oracle.apply({stop, Event::Chat, line, QString()}); });
            continue;
        }
        ended = ts.ends([&] { oracle.apply(script.events[next++]); });
        ++result.events;
    }
    // Runs out the remaining time when the events ended early.
    if (!ended && ts.time.elapsedMs() < plan.endMs()) ts.advance(plan.endMs() - ts.time.elapsedMs());
    // The final mark always stands at the plan's end.
    if (result.marks.empty() || result.marks.back().minute * kMinute < plan.endMs())
        result.marks.push_back(measure(ts, plan.endMs() / kMinute));

    // Expectations are settled before the node closes, so closing's own operations are judged only
    // by the invariants.
    oracle.finish(ts.time.elapsedMs());
    // The node program closes: whatever the suite keyed or raised comes down.
    ts.ends([&] { ts.node.closing(); });
    oracle.invariants(!ts.node.ptt, !ts.node.rts, !ts.node.dtr);

    result.rows = oracle.rows();
    // Every row whose counts differ becomes a problem line, then the ledger's details follow.
    for (const SoakRow& r : result.rows)
        if (r.expected != r.seen)
            result.problems << QString("%1: expected %2, seen %3").arg(r.kind).arg(r.expected).arg(r.seen);
    result.problems << oracle.details();

    // Nothing grows: the last mark against the first.
    if (result.marks.size() >= 2) {
        const SoakMark& a = result.marks.front();
        const SoakMark& b = result.marks.back();
#ifndef SOAK_UNDER_ASAN
        // Resident memory is not held under AddressSanitizer; the heap bound reuses the RSS factor
        // and slack. Timers must match exactly, players may exceed by one, and a box grown within
        // the kept-line cap is reported as bounded growth, not a problem.
        if (b.rssKb > a.rssKb * SoakGrowthBound::kRssFactor + SoakGrowthBound::kRssSlackKb)
            result.problems << QString("memory grew from %1 to %2 kB").arg(a.rssKb).arg(b.rssKb);
#endif
        if (b.heapKb > a.heapKb * SoakGrowthBound::kRssFactor + SoakGrowthBound::kRssSlackKb)
            result.problems << QString("heap in use grew from %1 to %2 kB").arg(a.heapKb).arg(b.heapKb);
        if (b.timers != a.timers)
            result.problems << QString("timers alive: %1, then %2").arg(a.timers).arg(b.timers);
        if (b.players > a.players + 1)
            result.problems << QString("players alive: %1, then %2").arg(a.players).arg(b.players);
        for (const auto& [name, size] : b.sizes) {
            const qint64 before = a.sizes.count(name) ? a.sizes.at(name) : 0;
            if (size <= before * SoakGrowthBound::kSizeFactor + SoakGrowthBound::kSizeSlack) continue;
            const qint64 lines = b.lines.count(name) ? b.lines.at(name) : -1;
            const QString grew = QString("%1 grew from %2 to %3").arg(name).arg(before).arg(size);
            if (lines >= 0 && lines <= kKeptLines)
                result.growth << grew +
                                     QString(", %1 lines, held by the cap of %2").arg(lines).arg(kKeptLines);
            else
                result.problems << grew;
        }
    }
    result.cpuSeconds = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    return result;
}

QString formatSoak(const SoakResult& r) {
    QString out;
    // The kind column is at least 10 wide; a negative width in arg pads on the right, aligning
    // left.
    int width = 10;
    for (const SoakRow& row : r.rows)
        width = std::max(width, int(row.kind.size()));
    out += QString("%1  %2  %3  %4\n").arg("kind", -width).arg("expected", 8).arg("seen", 8).arg("notes");
    for (const SoakRow& row : r.rows)
        out += QString("%1  %2  %3  %4%5\n")
                   .arg(row.kind, -width)
                   .arg(row.expected, 8)
                   .arg(row.seen, 8)
                   .arg(row.note)
                   .arg(row.expected == row.seen ? "" : "   <-- differs");
    out += "\nmarks (simulated minute: memory, timers alive, players alive, characters in boxes, list items, "
           "the largest):\n";
    for (const SoakMark& m : r.marks) {
        // arg fills the lowest-numbered marker first, so the seven calls fill %1 to %7 in order
        // and the heap, passed last, lands in %7.
        out += QString("  %1: %2 kB RSS, %7 kB heap, %3 timers, %4 players, %5 chars, %6 items;")
                   .arg(m.minute, 6)
                   .arg(m.rssKb)
                   .arg(m.timers)
                   .arg(m.players)
                   .arg(m.textChars)
                   .arg(m.listItems)
                   .arg(m.heapKb);
        for (const auto& [name, size] : m.largest)
            out += " " + name + "=" + QString::number(size);
        out += "\n";
    }
    if (r.marks.size() >= 2) {
        // Every box and list the run filled or emptied, the first mark against the last.
        const SoakMark& a = r.marks.front();
        const SoakMark& b = r.marks.back();
        // A name present at only one mark reads 0 at the other, from the pair's zero start.
        std::map<QString, std::pair<qint64, qint64>> both;
        for (const auto& [name, size] : a.sizes)
            both[name].first = size;
        for (const auto& [name, size] : b.sizes)
            both[name].second = size;
        out += QString("\nboxes and lists that changed, minute %1 -> minute %2 (characters or items):\n")
                   .arg(a.minute)
                   .arg(b.minute);
        int same = 0;
        for (const auto& [name, sizes] : both) {
            if (sizes.first == sizes.second)
                ++same;
            else
                out += QString("  %1 %2 -> %3\n").arg(name, -24).arg(sizes.first).arg(sizes.second);
        }
        out += QString("  (%1 others the same at both)\n").arg(same);
    }
    for (const QString& g : r.growth)
        out += "bounded: " + g + "\n";
    out += QString("\n%1 script events; CPU %2 s\n").arg(r.events).arg(r.cpuSeconds, 0, 'f', 1);
    if (r.problems.isEmpty())
        out += "no differences, nothing grew\n";
    else
        for (const QString& p : r.problems)
            out += "PROBLEM " + p + "\n";
    return out;
}

} // namespace soak
