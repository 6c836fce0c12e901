// The lines sent into a conference's chat, and the reading of a conference's station list.
#include "conference/conference_lines.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// A callsign with a leading blank and small letters goes out exactly as held.
const QString kCall = " k1abc";

// Pairs one notice kind with its full expected text for kCall and the minutes "10".
struct BodyCase {
    NoticeBody which;
    QString text;
};

// kCall's own leading blank follows the usual blank, so the call shows as "**  k1abc **". Only the
// four key-down notices use the minutes value.
const BodyCase kBodies[] = {
    {NoticeBody::TimedMuteTalker,
     "**  k1abc ** You have been Time Muted from the server due to your link / link connected to you causing "
     "a "
     "problem. When sorted disconnect and reconnect to remove the Mute <<Admin Bot>>"},
    {NoticeBody::PersistentMuteTalker, "**  k1abc ** You have been Time Muted from the server due to your "
                                       "link / link connected to you causing a "
                                       "problem. Contact the Admin to remove the Mute <<Admin Bot>>"},
    {NoticeBody::MuteTyped,
     "**  k1abc ** You have been Muted from the server due to your link or a link connected to you causing a "
     "problem. When problem sorted disconnect and reconnect to remove the Mute. <<Admin>>"},
    {NoticeBody::MuteByDtmf,
     "**  k1abc ** You have been Muted from the server due to your link or a link connected to you causing a "
     "problem. When problem sorted disconnect and reconnect to remove the Mute. <<Admin Bot>>"},
    {NoticeBody::PersistentMuteTyped,
     "**  k1abc ** You have been Muted from the server due to your link or a link connected to you causing a "
     "problem. Contact the Admin to remove the Mute <<Admin>>"},
    {NoticeBody::UnmuteTyped, "****  k1abc **** You have been UnMuted. <<Admin>>"},
    {NoticeBody::UnmuteByBot, "****  k1abc **** You have been UnMuted. <<Admin Bot>>"},
    {NoticeBody::TimedBan, "**  k1abc ** You have been Disconnected and Restricted from connecting to the "
                           "Conference for a short time due "
                           "to your link / link connected to you causing a problem. <<Admin Bot>>"},
    {NoticeBody::BanLifted, "****  k1abc **** Re-Connect Restriction has been removed. <<Admin Bot>>"},
    {NoticeBody::KeyDownMuteWarning,
     " >> WARNING  k1abc << 60 seconds to Auto Mute from the Conference. >> Admin Bot <<"},
    {NoticeBody::KeyDownDisconnectWarning,
     " >> WARNING  k1abc << 60 seconds to Auto Disconnect from the Conference. >> Admin Bot <<"},
    {NoticeBody::KeyDownMute,
     "** Auto Mute ** Has been sent to  k1abc the node exceeding the conference key down limit of 10 minutes "
     "without a break. Disconnect and reconnect to remove the Mute. << Admin Bot >>"},
    {NoticeBody::KeyDownDisconnect,
     "** Auto Disconnect ** Has been sent to  k1abc the node exceeding the conference key down limit of 10 "
     "minutes without a break. << Admin Bot >>"},
};

} // namespace

// plain() is the body with the stamp, or nothing, in front. quoted() puts ".quote " before the
// stamp, and it is checked only for kinds declared before KeyDownMuteWarning.
TEST(AdminNotice, EveryBodyIsExactInBothDeliveriesWithAndWithoutStamp) {
    for (const auto& c : kBodies) {
        const QString minutes = "10";
        EXPECT_EQ(AdminNotice::body(c.which, kCall, minutes), c.text) << int(c.which);
        for (const QString& stamp : {QString(), QStringLiteral("(09:05) ")}) {
            EXPECT_EQ(AdminNotice::plain(c.which, kCall, stamp, minutes), stamp + c.text) << int(c.which);
            // This compares enumerator declaration order, not table order, so reordering
            // NoticeBody changes which kinds are checked here.
            if (c.which < NoticeBody::KeyDownMuteWarning) {
                EXPECT_EQ(AdminNotice::quoted(c.which, kCall, stamp), ".quote " + stamp + c.text)
                    << int(c.which);
            }
        }
    }
    // With a call that has no leading blank, single blanks surround it, and the stamp sits between
    // ".quote " and the body.
    EXPECT_EQ(AdminNotice::quoted(NoticeBody::UnmuteByBot, "K1ABC", "(23:59) "),
              ".quote (23:59) **** K1ABC **** You have been UnMuted. <<Admin Bot>>");
    // This line differs from the UnmuteByBot-style body: two blanks follow the call and no stamp
    // is taken.
    EXPECT_EQ(AdminNotice::firstUnbanSlotLine("K1ABC"),
              ".quote **** K1ABC  **** Re-Connect Restriction has been removed. <<Admin Bot>>");
}

// Arguments are joined after one blank exactly as held. " k1abc" therefore gives two blanks, and
// an empty argument leaves the trailing blank. The muted list is ".Mute" with a capital M.
TEST(DotCommand, FormsKeepTheArgumentAsHeldAndTheBlankWhenItIsEmpty) {
    const std::pair<QString, QString> forms[] = {
        {DotCommand::admin("Pw 1"), ".admin Pw 1"},
        {DotCommand::admin(""), ".admin "},
        {DotCommand::sysop(""), ".sysop "},
        {DotCommand::users(), ".users"},
        {DotCommand::usersAttributes(), ".users ?"},
        {DotCommand::admins(), ".admins"},
        {DotCommand::stats(), ".stats"},
        {DotCommand::banList(), ".ban list"},
        {DotCommand::mutedList(), ".Mute"},
        {DotCommand::muteTalker(), ".mute ."},
        {DotCommand::muteTalkerPersistent(), ".mute . -p"},
        {DotCommand::mute(kCall), ".mute  k1abc"},
        {DotCommand::mutePersistent(kCall), ".mute  k1abc -p"},
        {DotCommand::unmute(""), ".unmute "},
        {DotCommand::unmutePersistent(kCall), ".unmute  k1abc -p"},
        {DotCommand::unmuteAll(), ".unmute -a"},
        {DotCommand::disconnectTalker(), ".disconnect ."},
        {DotCommand::disconnect(kCall), ".disconnect  k1abc"},
        {DotCommand::disc(kCall), ".disc  k1abc"},
        {DotCommand::banAdd(kCall), ".ban add  k1abc"},
        {DotCommand::banDelete(kCall), ".ban delete  k1abc"},
        {DotCommand::connect("12345"), ".connect 12345"},
        {DotCommand::quote("x"), ".quote x"},
    };
    for (const auto& [made, expected] : forms)
        EXPECT_EQ(made, expected);
}

namespace {

// listing is the whole text with its line breaks rewritten for display; talker and line come from
// after the "->" marker.
struct ParseCase {
    const char* what;
    QString text;
    QString listing;
    bool talker;
    QString call;
    QString line;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.what;
}

class StationTextParse : public ::testing::TestWithParam<ParseCase> {};

} // namespace

// parseStationText reports the reworked listing, whether a "->" marker was found, the callsign
// after it, and the rest of that line from the callsign on.
TEST_P(StationTextParse, FindsTheTalkerAfterItsMarker) {
    const ParseCase& c = GetParam();
    const StationListing s = parseStationText(c.text);
    EXPECT_EQ(s.listing, c.listing);
    EXPECT_EQ(s.hasTalker, c.talker);
    EXPECT_EQ(s.talker, c.call);
    EXPECT_EQ(s.talkerLine, c.line);
}

// Each \r becomes \r\n and one more \r\n is appended. So "…Bob\r" ends "\r\n\r\n", a text with no
// final \r ends with one \r\n, and an existing \r\n becomes \r\n\n. Only "->" marks the talker,
// not an earlier ">>". A bare "->" counts as a talker with an empty call.
INSTANTIATE_TEST_SUITE_P(
    Texts, StationTextParse,
    ::testing::Values(
        ParseCase{"talker", "Conf news\r->K1ABC Ann, Town\rK2XYZ Bob\r",
                  "Conf news\r\n->K1ABC Ann, Town\r\nK2XYZ Bob\r\n\r\n", true, "K1ABC", "K1ABC Ann, Town"},
        ParseCase{"no talker", "Conf news\rK2XYZ Bob\r", "Conf news\r\nK2XYZ Bob\r\n\r\n", false, "", ""},
        ParseCase{"crlf lines", "Conf\r\n->K1ABC Ann\r\nK2XYZ\r\n",
                  "Conf\r\n\n->K1ABC Ann\r\n\nK2XYZ\r\n\n\r\n", true, "K1ABC", "K1ABC Ann"},
        ParseCase{"earlier >", "Welcome >> to Conf\r->K1ABC Ann\r",
                  "Welcome >> to Conf\r\n->K1ABC Ann\r\n\r\n", true, "K1ABC", "K1ABC Ann"},
        ParseCase{"nothing after the call", "Conf\r->K1ABC\rK2XYZ\r", "Conf\r\n->K1ABC\r\nK2XYZ\r\n\r\n",
                  true, "K1ABC", "K1ABC"},
        ParseCase{"call ends the text", "Conf\r->K1ABC", "Conf\r\n->K1ABC\r\n", true, "K1ABC", "K1ABC"},
        ParseCase{"last line unended", "Conf\r->K1ABC Ann, Town", "Conf\r\n->K1ABC Ann, Town\r\n", true,
                  "K1ABC", "K1ABC Ann, Town"},
        ParseCase{"marker alone", "->", "->\r\n", true, "", ""},
        ParseCase{"empty", "", "\r\n", false, "", ""}),
    [](const auto& info) {
        // Both spaces and '>' are replaced, because gtest parameter names allow only letters,
        // digits and underscores.
        return QString(info.param.what).replace(' ', '_').replace('>', "gt").toStdString();
    });

// The expected size is 40000 filler characters, plus 2 for \r made into \r\n, plus 8 for "->K1ABC
// ", plus 40000 more, plus the final 2. The talker line runs to the end of the text because no
// break follows it.
TEST(StationTextParse, LongTextIsReadWhole) {
    const QString filler(40000, QChar('x'));
    const StationListing s = parseStationText(filler + "\r->K1ABC " + filler);
    EXPECT_EQ(s.talker, "K1ABC");
    EXPECT_EQ(s.talkerLine, "K1ABC " + filler);
    EXPECT_EQ(s.listing.size(), 2 * 40000 + 2 + 8 + 2);
}
