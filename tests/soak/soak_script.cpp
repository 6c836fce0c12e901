/*
 * Draws the soak's event script from a seeded Mersenne Twister. Generator first lists the gated
 * instants (countdown expiries and the talking clock's quarter hours) and the scheduled spans of
 * news, warnings and series. It then places, in this order, each hour's rare quotas, the everyday
 * channel traffic, DTMF codes, links and unlinks, and chat and station texts. Each step checks its
 * candidates against span lists the earlier steps filled, and links() derives the daily reset from
 * the carriers already added, so the order of calls in make() matters. A final stable sort by time
 * keeps events of the same millisecond in the order they were added.
 */
#include "soak/soak_script.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace soak {

namespace {

constexpr qint64 kHour = 60 * kMinute;
// Every event falls this far past a whole second: off every timer's tick.
constexpr qint64 kOffset = 503;
// No edge of a carrier or of a file the script starts comes nearer a gated decision than this.
constexpr qint64 kGuard = 2500;

// A half-open interval [from, to) in ms from the run's start, as overlaps() tests it.
struct Span {
    qint64 from, to;
};

} // namespace

// Worked example: a carrier from 1250 to 1420 checked over [1300, 1400] gives s = 1300, and 1300
// <= min(1420, 1400), so it is seen. A carrier from 1300 to 1350 gives s = 1400 > 1350: a tick
// exactly at the carrier's start does not count.
bool carrierSeen(qint64 from, qint64 to, qint64 a, qint64 b) {
    qint64 s = (from / 100) * 100 + 100; // the first 100 ms tick after the carrier came
    // Rounds a up to a tick, so a window that opens on a tick counts that tick.
    s = std::max(s, ((a + 99) / 100) * 100);
    return s <= std::min(to, b);
}

namespace {

// Linear scan over every span. Callers widen [from, to) by their own margin, so a neighbour must
// lie past that margin to be clear.
bool overlaps(const std::vector<Span>& spans, qint64 from, qint64 to) {
    for (const Span& s : spans)
        if (from < s.to && s.from < to) return true;
    return false;
}

class Generator {
public:
    // Holds the plan by reference, so the Plan must outlive the generator; makeScript keeps both
    // within one call.
    Generator(const Plan& plan, quint32 seed, double secondTickMs)
        : plan_(plan), rng_(seed), secondTickMs_(secondTickMs) {}

    Script make() {
        gatedInstants();
        scheduledTimes();
        // One quota pass for each hour that starts before the run's end: a 90-minute run gets
        // hours 0 and 1.
        for (qint64 h = 0; h * kHour < plan_.endMs(); ++h)
            quotas(h);
        overs();
        dtmfCodes();
        links();
        chat();
        std::stable_sort(script_.events.begin(), script_.events.end(),
                         [](const Event& a, const Event& b) { return a.at < b.at; });
        return std::move(script_);
    }

private:
    // ---- what the settings put on the clock ----

    void gatedInstants() {
        auto countdown = [&](int minutes) {
            for (qint64 n = minutes * 60;; n += minutes * 60) {
                // With a tick of 1000.2 ms, a 5-minute countdown gives 300060, 600120, ... ms,
                // until past the run's end.
                const qint64 t = std::llround(double(n) * secondTickMs_);
                if (t > plan_.endMs()) break;
                script_.gated.push_back(t);
            }
        };
        for (int p : plan_.newsBeacon)
            countdown(p);
        for (int p : {plan_.series1Beacon, plan_.series2Beacon, plan_.clockBeacon, plan_.voiceIdent})
            countdown(p);
        // The talking clock speaks at each quarter hour and plays its beacon 20 s past the hour.
        QDateTime q = kStart;
        // Starts at the whole hour of the run's start, which may lie before it; msAt then gives a
        // negative time, which the loop skips.
        q.setTime(QTime(kStart.time().hour(), 0));
        for (; plan_.msAt(q) <= plan_.endMs(); q = q.addSecs(15 * 60)) {
            if (plan_.msAt(q) < 0) continue;
            script_.gated.push_back(plan_.msAt(q));
            if (q.time().minute() == 0) script_.gated.push_back(plan_.msAt(q) + 20 * kSecond);
        }
        // Sorted so nearGated and sessionFits can binary-search it; duplicates from countdowns of
        // shared periods stay in.
        std::sort(script_.gated.begin(), script_.gated.end());
    }

    bool nearGated(qint64 t, qint64 margin = kGuard) const {
        // lower_bound finds the first gated instant at or after t - margin. For gated {60000} and
        // t = 62000, 60000 lies in [59500, 64500], so t is near.
        auto it = std::lower_bound(script_.gated.begin(), script_.gated.end(), t - margin);
        return it != script_.gated.end() && *it <= t + margin;
    }

    // Walks each calendar day whose midnight falls within the run. For each day d.on accepts, it
    // reserves a span from 5 s before d.at to 20 s after `seconds` of audio; times before the
    // start or after the end are dropped.
    void daily(const DailyTime& d, double seconds) {
        for (QDate day = kStart.date(); plan_.msAt(QDateTime(day, QTime(0, 0))) <= plan_.endMs();
             day = day.addDays(1)) {
            if (!d.on(day)) continue;
            const qint64 t = plan_.msAt(QDateTime(day, d.at));
            if (t < 0 || t > plan_.endMs()) continue;
            // At 12:00:00 with 30 s of audio this reserves 11:59:55 to 12:00:50.
            scheduled_.push_back({t - 5 * kSecond, t + qint64(seconds * 1000) + 20 * kSecond});
        }
    }

    void scheduledTimes() {
        for (std::size_t k = 0; k < 3; ++k) {
            const double bulletin = plan_.news[k].seconds + plan_.endNews.seconds + 10;
            daily(plan_.newsTime1[k], bulletin);
            if (plan_.newsTime2On[k]) daily(plan_.newsTime2[k], bulletin);
            DailyTime warning = plan_.newsTime1[k];
            // Seconds are dropped before going back a minute: a first news time of 18:00:30 gives
            // a warning at 17:59:00.
            warning.at = QTime(warning.at.hour(), warning.at.minute()).addSecs(-60);
            daily(warning, plan_.warnNews.seconds);
            // newsStarts_ takes every first and second news time on the days they run; overFits
            // keeps internet audio 5 s clear of them.
            for (QDate day = kStart.date(); plan_.msAt(QDateTime(day, QTime(0, 0))) <= plan_.endMs();
                 day = day.addDays(1)) {
                if (plan_.newsTime1[k].on(day))
                    newsStarts_.push_back(plan_.msAt(QDateTime(day, plan_.newsTime1[k].at)));
                if (plan_.newsTime2On[k] && plan_.newsTime2[k].on(day))
                    newsStarts_.push_back(plan_.msAt(QDateTime(day, plan_.newsTime2[k].at)));
            }
        }
        daily(plan_.series1Time1, plan_.series1Seconds);
        daily(plan_.series1Time2, plan_.series1Seconds);
        daily(plan_.series2Time1, plan_.series2Seconds);
        // The series players' fixed minutes: 15 s past every quarter hour, one or the other.
        QDateTime q = kStart;
        q.setTime(QTime(kStart.time().hour(), 0, 15));
        for (; plan_.msAt(q) <= plan_.endMs(); q = q.addSecs(15 * 60))
            if (plan_.msAt(q) >= 0)
                scheduled_.push_back({plan_.msAt(q) - 5 * kSecond, plan_.msAt(q) + 10 * kSecond});
    }

    // ---- placing events ----

    qint64 at(qint64 ms) const { return (ms / kSecond) * kSecond + kOffset; }
    // Inclusive at both ends, as uniform_int_distribution's range is.
    qint64 uniform(qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng_); }
    // Draws from [0, 1), so p = 0 is never true and p = 1 always is.
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    // A length in ms whose fraction of a second is 0.3.
    static qint64 length(qint64 wholeSeconds) { return wholeSeconds * kSecond + 300; }

    // Appended unsorted; make() sorts once at the end.
    void add(qint64 t, Event::Kind k, const QString& text = QString(), const QString& name = QString()) {
        script_.events.push_back({t, k, text, name});
    }

    // A carrier or internet over [from, from + len) on the shared RF/IP channel.
    bool overFits(qint64 from, qint64 len, bool rf) const {
        const qint64 to = from + len;
        // Keeps 10 s clear at the run's start and 30 s at its end.
        if (to > plan_.endMs() - 30 * kSecond || from < 10 * kSecond) return false;
        // Only carriers are held kGuard off the gated instants, at both edges.
        if (rf && (nearGated(from) || nearGated(to))) return false;
        // In runs of two hours or less, no carrier may end within the last 13 minutes: the quiet
        // quarter hour the overs() comment names.
        if (rf && plan_.minutes <= 120 && to > plan_.endMs() - 13 * kMinute) return false;
        // 3 s of clear channel around every other over and every parrot session.
        if (overlaps(channel_, from - 3 * kSecond, to + 3 * kSecond)) return false;
        if (overlaps(sessions_, from - 3 * kSecond, to + 3 * kSecond)) return false;
        // Internet audio stays 5 s clear of each news start.
        if (!rf)
            for (qint64 n : newsStarts_)
                if (n > from - 5 * kSecond && n < to + 5 * kSecond) return false;
        return true;
    }
    void over(qint64 from, qint64 len, bool rf) {
        channel_.push_back({from, from + len});
        add(from, rf ? Event::CarrierOn : Event::RxOn);
        add(from + len, rf ? Event::CarrierOff : Event::RxOff);
    }

    // A file the script starts by DTMF, on the air for `len`.
    bool playFits(qint64 from, qint64 len) const {
        const qint64 to = from + len;
        if (to > plan_.endMs() - 30 * kSecond || from < 10 * kSecond) return false;
        // Unlike overFits, this ignores channel traffic and checks only the gated instants, other
        // plays and parrot sessions.
        if (nearGated(from) || nearGated(to)) return false;
        if (overlaps(plays_, from - 3 * kSecond, to + 3 * kSecond)) return false;
        return !overlaps(sessions_, from - 3 * kSecond, to + 3 * kSecond);
    }

    bool sessionFits(qint64 on, qint64 end) const {
        if (end > plan_.endMs() - 30 * kSecond || on < 10 * kSecond) return false;
        // Same lower_bound test as nearGated, with 5 s margins, over the whole session rather than
        // its two edges.
        auto it = std::lower_bound(script_.gated.begin(), script_.gated.end(), on - 5 * kSecond);
        if (it != script_.gated.end() && *it <= end + 5 * kSecond) return false;
        for (const auto* spans : {&scheduled_, &channel_, &plays_, &sessions_})
            if (overlaps(*spans, on - 5 * kSecond, end + 5 * kSecond)) return false;
        return true;
    }

    // Tries `place` at `preferred`, then at random moments of the hour.
    template <class Fn> void inHour(qint64 hour, qint64 preferred, qint64 span, Fn place) {
        // A negative preferred means none; a preferred moment is still moved by at() to 503 ms
        // past its second.
        if (preferred >= 0 && place(at(preferred))) return;
        for (int tries = 0; tries < 300; ++tries) {
            // A random start leaves room for the span within the hour, with at least a minute's
            // range when span is longer. After 300 failures nothing is placed that hour.
            const qint64 from = hour * kHour + uniform(0, std::max<qint64>(kMinute, kHour - span));
            if (place(at(from))) return;
        }
    }

    // Each hour its share of the rare events; the first hour has one of each, at moments that
    // let a one-hour run see every kind of action.
    void quotas(qint64 h) {
        const bool first = h == 0;
        // Parrot sessions every fourth hour, overs every third, sysop mutes every second.
        if (h % 4 == 0)
            inHour(h, first ? 86 * kSecond : -1, 5 * kMinute, [&](qint64 on) { return parrot(on); });
        if (h % 3 == 0) {
            // Hours 0, 6, 12, ... get a 210.3 s carrier; hours 3, 9, 15, ... a 400.3 s one.
            const qint64 len = length((h / 3) % 2 ? 400 : 210);
            inHour(h, first ? 2073 * kSecond : -1, len, [&](qint64 from) {
                if (!overFits(from, len, true)) return false;
                over(from, len, true);
                return true;
            });
            const qint64 rxLen = length(270);
            inHour(h, first ? 1106 * kSecond : -1, rxLen, [&](qint64 from) {
                if (!overFits(from, rxLen, false)) return false;
                over(from, rxLen, false);
                return true;
            });
        }
        // The first hour keys each kind of code once.
        if (first)
            for (const auto& [digits, seconds] : {std::pair<QString, double>{"123", 5},
                                                  {"22", plan_.dtmf2.seconds},
                                                  {"A2", plan_.news[1].seconds}})
                inHour(h, -1, kMinute, [&](qint64 t) {
                    // The file's seconds on the air, plus 1 s.
                    const qint64 len = qint64(seconds * 1000) + kSecond;
                    if (!playFits(t, len)) return false;
                    add(t, Event::Dtmf, digits);
                    plays_.push_back({t, t + len});
                    return true;
                });
        if (h % 2 == 0)
            inHour(h, first ? 823 * kSecond : -1, kMinute, [&](qint64 t) {
                // Mutes stay 5 s from parrot sessions only; channel traffic may overlap them.
                if (overlaps(sessions_, t - 5 * kSecond, t + 5 * kSecond)) return false;
                // Numbered MUTED1-R, MUTED2-R, ... so each mute's callsign differs.
                add(t, Event::SysopMute, "MUTED" + QString::number(++mutes_) + "-R");
                return true;
            });
    }

    bool parrot(qint64 on) {
        // Keys #11 at on, then a 6.3 s over 15 s later and an 8.3 s over at 60 s.
        const qint64 first = on + 15 * kSecond, firstLen = length(6);
        const qint64 second = on + 60 * kSecond, secondLen = length(8);
        // The session is held until Plan::kParrotIdle minutes after the second over, plus 3 s;
        // nothing is added unless the whole span fits.
        const qint64 end = second + secondLen + Plan::kParrotIdle * kMinute + 3 * kSecond;
        if (!sessionFits(on, end)) return false;
        sessions_.push_back({on, end});
        script_.parrots.push_back({on, end});
        add(on, Event::Dtmf, "#11");
        add(first, Event::CarrierOn);
        add(first + firstLen, Event::CarrierOff);
        add(second, Event::CarrierOn);
        add(second + secondLen, Event::CarrierOff);
        return true;
    }

    // The everyday traffic on the RF/IP channel: kerchunks, overs and internet audio.
    // The everyday traffic thins out at night, when the daily schedule's reset (held while a
    // carrier comes in) gets its quiet periods. A short run ends with a quiet quarter hour.
    void overs() {
        for (qint64 cursor = 20 * kSecond; cursor < plan_.endMs();) {
            const int hour = plan_.wallAt(cursor).time().hour();
            // Night is 01:00 to 05:59 by the wall clock at the cursor, with 600–3000 s between
            // tries instead of 6–140 s.
            const bool night = hour >= 1 && hour < 6;
            const qint64 from = at(cursor + (night ? uniform(600, 3000) : uniform(6, 140)) * kSecond);
            const bool rf = chance(0.55);
            const qint64 len =
                rf ? (chance(0.2) ? uniform(1000, 2200) : length(uniform(5, 45))) : length(uniform(2, 60));
            if (overFits(from, len, rf)) {
                over(from, len, rf);
                // The next gap counts from the over's end.
                cursor = from + len;
            } else {
                // A failed try moves on 7 s past its start, so the cursor always advances.
                cursor = from + 7 * kSecond;
            }
        }
    }

    void dtmfCodes() {
        struct Code {
            QString digits;
            double seconds; // on the air, 0 for none
            int weight;
        };
        // 22's time on the air is taken as the longer of dtmf2 and dtmf7.
        const Code codes[] = {{"11", plan_.dtmf1.seconds, 7},
                              {"22", std::max(plan_.dtmf2.seconds, plan_.dtmf7.seconds), 5},
                              {"A1", plan_.news[0].seconds, 2},
                              {"A2", plan_.news[1].seconds, 2},
                              {"123", 5, 2},
                              {"55", 0, 1},
                              {"9#", 0, 1}};
        int total = 0;
        for (const Code& c : codes)
            total += c.weight;
        for (qint64 cursor = 40 * kSecond; cursor < plan_.endMs();) {
            const qint64 from = at(cursor + uniform(300, 1500) * kSecond);
            // Weighted pick from a total of 20: 0–6 gives 11, 7–11 gives 22, 12–13 A1, 14–15 A2,
            // 16–17 123, 18 gives 55 and 19 gives 9#.
            int pick = int(uniform(0, total - 1));
            const Code* code = codes;
            while (pick >= code->weight)
                pick -= (code++)->weight;
            const qint64 len = qint64(code->seconds * 1000) + kSecond;
            if (playFits(from, len)) {
                add(from, Event::Dtmf, code->digits);
                // Codes with nothing on the air add no play span, so they block no later plays.
                if (code->seconds > 0) plays_.push_back({from, from + len});
                // The next gap of 300–1500 s counts from this code.
                cursor = from;
            } else {
                cursor = from + 11 * kSecond;
            }
        }
    }

    // The daily schedule's link reset, as its settings and the carriers place it: a carrier
    // holds the count at its full period (the reload every 100 ms), so the reset comes a whole
    // period after the channel was last busy.
    std::vector<qint64> resets() const {
        std::vector<Span> rf;
        std::vector<qint64> on, off;
        for (const Event& e : script_.events) {
            if (e.kind == Event::CarrierOn) on.push_back(e.at);
            if (e.kind == Event::CarrierOff) off.push_back(e.at);
        }
        std::sort(on.begin(), on.end());
        std::sort(off.begin(), off.end());
        // Pairing the i-th on with the i-th off after sorting holds because overFits keeps
        // carriers off each other and off parrot sessions, whose two carriers are apart.
        for (std::size_t i = 0; i < on.size() && i < off.size(); ++i)
            rf.push_back({on[i], off[i]});
        std::vector<qint64> out;
        // The period in one-second ticks.
        const qint64 period = qint64(plan_.reset) * 60;
        qint64 count = period;
        std::size_t next = 0;
        // Each tick t reloads count when the 100 ms timer saw a carrier on a tick in [t - 1000, t
        // - 100], then counts down, recording a reset at zero. Example: period 120 s and a carrier
        // ending at 5300 ms: held at t = 6 s, so count reaches 0 and a reset is recorded at 125 s.
        for (qint64 tick = 1; tick * kSecond <= plan_.endMs(); ++tick) {
            const qint64 t = tick * kSecond;
            // Skips carriers that ended over a second before t; none of their ticks lies in this
            // window or any later one.
            while (next < rf.size() && rf[next].to < t - kSecond)
                ++next;
            bool held = false;
            for (std::size_t i = next; i < rf.size() && rf[i].from < t; ++i)
                if (carrierSeen(rf[i].from, rf[i].to, t - kSecond, t - 100)) held = true;
            if (held) count = period;
            if (--count == 0) {
                count = period;
                out.push_back(t);
            }
        }
        return out;
    }

    void links() {
        const std::vector<qint64> resetTimes = resets();
        auto clear = [&](qint64 t) {
            // Off the minute ticks that link the kept stations, the resets that count them,
            // the parrot sessions, and the other links.
            const qint64 inMinute = t % kMinute;
            // Stays 4 s off each whole minute.
            if (inMinute > kMinute - 4 * kSecond || inMinute < 4 * kSecond) return false;
            for (qint64 r : resetTimes)
                if (std::abs(r - t) < 4 * kSecond) return false;
            if (overlaps(sessions_, t - 5 * kSecond, t + 5 * kSecond)) return false;
            if (overlaps(linkTimes_, t - 6 * kSecond, t + 6 * kSecond)) return false;
            return t > 10 * kSecond && t < plan_.endMs() - 30 * kSecond;
        };
        int n = 0;
        for (qint64 cursor = 30 * kSecond; cursor < plan_.endMs();) {
            // Link attempts come 240–900 s apart; an unclear spot moves on 9 s.
            const qint64 t = at(cursor + uniform(240, 900) * kSecond);
            if (!clear(t)) {
                cursor = t + 9 * kSecond;
                continue;
            }
            cursor = t;
            // Calls cycle through RND1-R to RND9-R, while names Op1, Op2, ... keep counting.
            const QString call = "RND" + QString::number(n % 9 + 1) + "-R";
            ++n;
            add(t, Event::Link, call, "Op" + QString::number(n));
            // A 1 ms span, so overlaps() can test the 6 s margin around each link and unlink.
            linkTimes_.push_back({t, t + 1});
            // Up to 50 tries at 60–1800 s later; if none is clear, the station stays linked.
            for (int tries = 0; tries < 50; ++tries) {
                const qint64 u = at(t + uniform(60, 1800) * kSecond);
                if (!clear(u)) continue;
                add(u, Event::Unlink, call);
                linkTimes_.push_back({u, u + 1});
                break;
            }
        }
    }

    void chat() {
        const QStringList words{"good",    "evening", "all",   "the",    "net",    "is",      "open",
                                "thanks",  "for",     "the",   "signal", "report", "weather", "here",
                                "is",      "fine",    "73",    "QSL",    "copy",   "band",    "conditions",
                                "antenna", "new",     "radio", ":)",     ";)",     "tonight"};
        // Mean gap 12 s; the added second, with at() flooring, puts consecutive lines in different
        // seconds.
        std::exponential_distribution<double> gap(1.0 / 12.0);
        for (qint64 t = at(5 * kSecond); t < plan_.endMs() - 30 * kSecond;) {
            QString line = "CHAT" + QString::number(uniform(1, 30)) + "-R>";
            const int n = int(uniform(2, 12));
            for (int i = 0; i < n; ++i)
                line += words[int(uniform(0, words.size() - 1))] + (i + 1 < n ? " " : "");
            // About one line in 200 names kOwnCall.
            if (chance(0.005)) line += " **" + kOwnCall + "** please call me";
            add(t, Event::Chat, line);
            t = at(t + qint64(gap(rng_) * 1000) + kSecond);
        }
        std::exponential_distribution<double> textGap(1.0 / 240.0);
        for (qint64 t = at(12 * kSecond); t < plan_.endMs() - 30 * kSecond;) {
            const int talker = int(uniform(1, 9));
            // Fields separated by carriage returns; station texts come on average 240 s apart.
            add(t, Event::StationText,
                kConference + " Soak conference\r->TALK" + QString::number(talker) + "-R Ann, Town\rOTHER" +
                    QString::number(uniform(1, 9)) + "-R Bob, City\r");
            t = at(t + qint64(textGap(rng_) * 1000) + kSecond);
        }
    }

    const Plan& plan_;
    std::mt19937 rng_;
    double secondTickMs_;
    Script script_;
    // Spans that each placement step fills and later steps check: news, warnings and series;
    // overs; DTMF files on the air; parrot sessions; link and unlink edges.
    std::vector<Span> scheduled_, channel_, plays_, sessions_, linkTimes_;
    std::vector<qint64> newsStarts_;
    // Counts sysop mutes to number their callsigns.
    int mutes_ = 0;
};

} // namespace

// Randomness comes only from rng_, seeded here, so with one standard library the same plan, seed
// and tick length give the same script.
Script makeScript(const Plan& plan, quint32 seed, double secondTickMs) {
    return Generator(plan, seed, secondTickMs).make();
}

} // namespace soak
