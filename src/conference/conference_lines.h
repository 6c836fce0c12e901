#pragma once
// The lines the conference controller and the timed bans write into a conference's chat: the
// dot commands a conference server carries out, and the notices that tell a station why. Plain
// functions, so every sender builds exactly the same bytes.
//
// Arguments go in exactly as the sender holds them: no trimming, no change of letter case; an
// empty argument still leaves the blank after the command word.
#include <QString>

namespace DotCommand {
QString admin(const QString& password);
QString sysop(const QString& password);
QString users();           // ".users"
QString usersAttributes(); // ".users ?"
QString admins();          // ".admins"
QString stats();           // ".stats"
QString banList();         // ".ban list"
QString mutedList();       // ".Mute"
QString muteTalker();      // ".mute ."
QString muteTalkerPersistent();
QString mute(const QString& call);
QString mutePersistent(const QString& call);
QString unmute(const QString& call);
QString unmutePersistent(const QString& call);
QString unmuteAll(); // ".unmute -a"
QString disconnectTalker();
QString disconnect(const QString& call);
QString disc(const QString& call);
QString banAdd(const QString& call);
QString banDelete(const QString& call);
QString connect(const QString& callOrNode);
QString quote(const QString& text);
} // namespace DotCommand

// The notices, by what they announce. The signature at the end tells who sent it: "<<Admin>>"
// for the sysop's typed callsigns, "<<Admin Bot>>" for the automatic ones, and the key-down
// bot's ">> Admin Bot <<" / "<< Admin Bot >>".
enum class NoticeBody {
    TimedMuteTalker = 1,
    PersistentMuteTalker,
    MuteTyped,
    MuteByDtmf,
    PersistentMuteTyped,
    UnmuteTyped,
    UnmuteByBot,
    TimedBan,
    BanLifted,
    KeyDownMuteWarning,
    KeyDownDisconnectWarning,
    KeyDownMute,
    KeyDownDisconnect,
};

namespace AdminNotice {
// The notice text for a station; `minutes` is the key-down limit (key-down notices only).
QString body(NoticeBody which, const QString& call, const QString& minutes = QString());
// An ordinary chat line: the stamp ("" or a ChatTimeStamp) then the body.
QString plain(NoticeBody which, const QString& call, const QString& stamp = QString(),
              const QString& minutes = QString());
// A ".quote " line: the server passes the text on.
QString quoted(NoticeBody which, const QString& call, const QString& stamp = QString());
// The first un-ban slot's unstamped line, which has two blanks after the callsign.
QString firstUnbanSlotLine(const QString& call);
} // namespace AdminNotice

// A station information text as the conference controller reads it.
struct StationListing {
    QString listing; // every CR made CR LF, then one more CR LF
    bool hasTalker = false;
    QString talker;     // the callsign after "->", up to the first blank or line break
    QString talkerLine; // the talker's line after "->", up to its line break
};

// Lines are separated by CR; "->" marks the station talking now. A talker without an end mark
// (no blank, no line break) takes the rest of the text.
StationListing parseStationText(const QString& text);
