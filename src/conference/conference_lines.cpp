/*
 * Builds the exact lines a conference server receives, and reads a station information text. Dot
 * commands join a fixed command word to the caller's argument. Notices are put together, one per
 * NoticeBody, from shared sentence pieces and a closing signature. AdminNotice::plain and
 * AdminNotice::quoted both go through body, so a notice has the same words whether it is a plain
 * chat line or wrapped by DotCommand::quote. No function keeps state, so they can be called in any
 * order.
 */
#include "conference/conference_lines.h"

namespace DotCommand {
QString admin(const QString& password) {
    return ".admin " + password;
}
QString sysop(const QString& password) {
    return ".sysop " + password;
}
QString users() {
    return QStringLiteral(".users");
}
QString usersAttributes() {
    return QStringLiteral(".users ?");
}
QString admins() {
    return QStringLiteral(".admins");
}
QString stats() {
    return QStringLiteral(".stats");
}
QString banList() {
    return QStringLiteral(".ban list");
}
QString mutedList() {
    // The command word is capitalized here, unlike every ".mute" line below, and the case goes out
    // exactly as written.
    return QStringLiteral(".Mute");
}
QString muteTalker() {
    // The lone "." stands where a callsign would go, as it does in disconnectTalker.
    return QStringLiteral(".mute .");
}
QString muteTalkerPersistent() {
    return QStringLiteral(".mute . -p");
}
QString mute(const QString& call) {
    return ".mute " + call;
}
QString mutePersistent(const QString& call) {
    return ".mute " + call + " -p";
}
QString unmute(const QString& call) {
    return ".unmute " + call;
}
QString unmutePersistent(const QString& call) {
    return ".unmute " + call + " -p";
}
QString unmuteAll() {
    return QStringLiteral(".unmute -a");
}
QString disconnectTalker() {
    return QStringLiteral(".disconnect .");
}
QString disconnect(const QString& call) {
    return ".disconnect " + call;
}
QString disc(const QString& call) {
    return ".disc " + call;
}
QString banAdd(const QString& call) {
    return ".ban add " + call;
}
QString banDelete(const QString& call) {
    return ".ban delete " + call;
}
QString connect(const QString& callOrNode) {
    return ".connect " + callOrNode;
}
QString quote(const QString& text) {
    return ".quote " + text;
}
} // namespace DotCommand

namespace AdminNotice {
namespace {
// Each piece begins and ends with a blank, so it fits between the callsign and the closing
// sentence. For example, body(TimedMuteTalker, "K1ABC") gives "** K1ABC ** You have been Time
// Muted ... causing a problem. When sorted disconnect ...".
const QString kLinkProblem =
    " ** You have been Time Muted from the server due to your link / link connected to you "
    "causing a problem. ";
constexpr const char* kMuted =
    " ** You have been Muted from the server due to your link or a link connected to you "
    "causing a problem. ";
// This piece sits between the callsign and the minutes. With call "K1ABC" and minutes "3" it reads
// "...sent to K1ABC the node exceeding the conference key down limit of 3 minutes without a
// break...".
constexpr const char* kKeyDown = " the node exceeding the conference key down limit of ";
} // namespace

QString body(NoticeBody which, const QString& call, const QString& minutes) {
    switch (which) {
    case NoticeBody::TimedMuteTalker:
        return "** " + call + kLinkProblem +
               "When sorted disconnect and reconnect to remove the Mute <<Admin Bot>>";
    case NoticeBody::PersistentMuteTalker:
        return "** " + call + kLinkProblem + "Contact the Admin to remove the Mute <<Admin Bot>>";
    case NoticeBody::MuteTyped:
        return "** " + call + kMuted +
               "When problem sorted disconnect and reconnect to remove the Mute. <<Admin>>";
    case NoticeBody::MuteByDtmf:
        return "** " + call + kMuted +
               "When problem sorted disconnect and reconnect to remove the Mute. <<Admin Bot>>";
    case NoticeBody::PersistentMuteTyped:
        return "** " + call + kMuted + "Contact the Admin to remove the Mute <<Admin>>";
    case NoticeBody::UnmuteTyped:
        return "**** " + call + " **** You have been UnMuted. <<Admin>>";
    case NoticeBody::UnmuteByBot:
        return "**** " + call + " **** You have been UnMuted. <<Admin Bot>>";
    case NoticeBody::TimedBan:
        return "** " + call +
               " ** You have been Disconnected and Restricted from connecting to the Conference for a short "
               "time "
               "due to your link / link connected to you causing a problem. <<Admin Bot>>";
    case NoticeBody::BanLifted:
        return "**** " + call + " **** Re-Connect Restriction has been removed. <<Admin Bot>>";
    case NoticeBody::KeyDownMuteWarning:
        return " >> WARNING " + call + " << 60 seconds to Auto Mute from the Conference. >> Admin Bot <<";
    case NoticeBody::KeyDownDisconnectWarning:
        return " >> WARNING " + call +
               " << 60 seconds to Auto Disconnect from the Conference. >> Admin Bot <<";
    case NoticeBody::KeyDownMute:
        return "** Auto Mute ** Has been sent to " + call + kKeyDown + minutes +
               " minutes without a break. Disconnect and reconnect to remove the Mute. << Admin Bot >>";
    case NoticeBody::KeyDownDisconnect:
        return "** Auto Disconnect ** Has been sent to " + call + kKeyDown + minutes +
               " minutes without a break. << Admin Bot >>";
    }
    // This is reached only for a value that is not a listed enumerator, such as NoticeBody(0),
    // since the numbering starts at 1. It gives an empty notice.
    return QString();
}

QString plain(NoticeBody which, const QString& call, const QString& stamp, const QString& minutes) {
    // The stamp goes directly before the body with no separator, so an empty stamp leaves the bare
    // body.
    return stamp + body(which, call, minutes);
}

QString quoted(NoticeBody which, const QString& call, const QString& stamp) {
    // No minutes are passed, so a key-down body made this way has an empty limit. The stamp sits
    // inside the quoted text, after ".quote ".
    return DotCommand::quote(stamp + body(which, call));
}

QString firstUnbanSlotLine(const QString& call) {
    return ".quote **** " + call + "  **** Re-Connect Restriction has been removed. <<Admin Bot>>";
}
} // namespace AdminNotice

StationListing parseStationText(const QString& text) {
    StationListing out;
    // The copy is changed, not the argument. Every CR becomes CR LF, so "A\rB" turns into
    // "A\r\nB".
    const QString s = QString(text).replace("\r", "\r\n");
    out.listing = s + "\r\n";
    const int marker = s.indexOf("->");
    // Without a "->" only listing is filled: hasTalker stays false and talker and talkerLine stay
    // empty.
    if (marker < 0) return out;
    out.hasTalker = true;
    // The talker is named right after the marker itself: a ">" earlier in the text (in the
    // conference's own description, say) must not name a station.
    const QString after = s.mid(marker + 2);
    QString flat = after;
    // Line breaks become blanks so the callsign also stops at the end of its line.
    flat.replace('\n', ' ').replace('\r', ' ');
    const int blank = flat.indexOf(' ');
    // Traced: "Conf\r->K1ABC talking\rX" becomes s = "Conf\r\n->K1ABC talking\r\nX". The marker is
    // at 6, after is "K1ABC talking\r\nX", and talker is "K1ABC".
    out.talker = blank < 0 ? flat : flat.left(blank);
    const int lineEnd = after.indexOf("\r\n");
    // This uses the unflattened text, so in the example above talkerLine is "K1ABC talking" and
    // stops at CR LF.
    out.talkerLine = lineEnd < 0 ? after : after.left(lineEnd);
    return out;
}
