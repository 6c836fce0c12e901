// The chat box reads back exactly what was written, whatever a station sends, and shows a line
// in one edit.
#include "chat_fixture.h"

#include "runtime/kept_lines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

namespace {

using BoxRun = RichTextBox::Run;
// Written into the expected text once for each picture run, as joined() does, and expected again
// in the received-line tests where a ":)" code is shown as a picture.
const QChar kObj(0xFFFC);

// One case: a label for SCOPED_TRACE and the runs to feed the box, in order.
struct Written {
    const char* what;
    std::vector<BoxRun> runs; // written one call at a time
};

// Builds the text the box must read back: each text run as it is, and one kObj for each run with a
// non-negative picture index, so {"a ", picture(0), " b"} gives "a " + kObj + " b".
QString joined(const std::vector<BoxRun>& runs) {
    QString out;
    for (const BoxRun& r : runs)
        out += r.picture >= 0 ? QString(kObj) : r.text;
    return out;
}

// Compares run lists field by field (text, bold, color, picture) and in order; lists of different
// lengths never match.
bool sameRuns(const std::vector<BoxRun>& a, const std::vector<BoxRun>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].bold != b[i].bold || a[i].color != b[i].color ||
            a[i].picture != b[i].picture)
            return false;
    return true;
}

// Ordinary text: not bold, black, and picture index -1, which these tests treat as "not a
// picture".
const BoxRun plain(const QString& t) {
    return {t, false, vbcolor::Black, -1};
}
// A picture run has empty text; any index of 0 or more marks it as a picture.
const BoxRun picture(int index) {
    return {QString(), false, vbcolor::Black, index};
}

} // namespace

// Each case is written one run per call, then cleared and written again as a single append of all
// its runs, and both ways must give the same text and runs.
TEST_F(ChatFixture, ChatBoxReadsBackWhatWasWritten) {
    // The cases mix CR, LF and CR LF in every order, split a CR LF pair across two writes, and put
    // special characters, markup and the picture character itself inside text; all of it must come
    // back unchanged.
    const Written cases[] = {
        {"lines", {{"K1XYZ>: ", true, vbcolor::Blue, -1}, plain("hello\r\n"), plain("again\r\n")}},
        {"lone breaks", {plain("a\rb\nc\r\n\n\r")}},
        {"CR LF split between writes", {plain("a\r"), plain("\nb\r"), picture(3), plain("\n")}},
        {"paragraph and frame marks",
         {plain(QString("x") + QChar(0x2029) + QChar(0xFDD0) + "y" + QChar(0xFDD1))}},
        {"characters kept as sent",
         {plain(QString("nb") + QChar(0xA0) + "sp" + QChar(0x2028) + kObj + QChar(0xD800) + "\t")}},
        {"markup kept as text", {plain("<b>K1ABC</b> <img src=\"x.png\"> &amp; <br>\r\n")}},
        {"pictures among text",
         {plain("a "), picture(0), picture(0), plain(" b "), picture(41), plain("\r\n")}},
        {"empty texts are left out", {plain(""), picture(2), plain("")}},
    };
    Messages& m = loaded();
    RichTextBox& box = *m.RTB;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first makes text, runs and pictures hold only this case.
        box.clear();
        std::vector<BoxRun> expected;
        // Picture indexes in the order written, duplicates kept, as pictures() must list them.
        std::vector<int> pictures;
        for (const BoxRun& r : c.runs) {
            if (r.picture >= 0) {
                box.appendPicture(r.picture);
                pictures.push_back(r.picture);
            } else {
                box.append(r.text, r.bold, r.color);
            }
            // Empty text runs leave no trace in the record, so they are not expected; a picture
            // run always is. In "empty texts are left out" only picture(2) remains.
            if (r.picture >= 0 || !r.text.isEmpty()) expected.push_back(r);
        }
        // Text reads back verbatim, so a lone CR or LF is not turned into CR LF.
        EXPECT_EQ(box.text(), joined(c.runs));
        EXPECT_TRUE(sameRuns(box.runs(), expected));
        EXPECT_EQ(box.pictures(), pictures);
        box.scrollToEnd();
        // After scrolling to the end the caret sits after the last character, so selStart equals
        // the joined length, which counts one character per picture.
        EXPECT_EQ(box.selStart(), joined(c.runs).size());

        // The same runs written as one edit read back the same.
        box.clear();
        // The vector overload writes every run at once; empty runs must be dropped here too, so
        // the same expected list applies.
        box.append(c.runs);
        EXPECT_EQ(box.text(), joined(c.runs));
        EXPECT_TRUE(sameRuns(box.runs(), expected));
    }
}

TEST_F(ChatFixture, AReceivedLineIsOneEditOfTheChatBox) {
    Messages& m = loaded();
    // Check2 at 0 turns off the incoming time stamp, so the shown text is just the sender, ": "
    // and the message.
    m.Check2->setValue(0);
    QTextDocument* doc = static_cast<QTextEdit*>(m.RTB->widget())->document();
    int edits = 0;
    // contentsChange fires for each edit of the document; a count of 1 shows the whole line, all
    // 1000 pictures included, landed in one edit.
    QObject::connect(doc, &QTextDocument::contentsChange, doc, [&](int, int, int) { ++edits; });
    // Each ":)" is shown as picture index 0, so the text holds one kObj and a space for each of
    // the 1000 codes.
    ts.node.chat("K1XYZ>" + QString(":) ").repeated(1000));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(m.RTB->pictures(), std::vector<int>(1000, 0));
    EXPECT_EQ(m.RTB->text(), "K1XYZ>: " + (QString(kObj) + " ").repeated(1000) + "\r\n");
}

TEST_F(ChatFixture, PrivatePanelAppendsShowWhatTheTextHolds) {
    Messages& m = loaded();
    auto* view = static_cast<QPlainTextEdit*>(m.Text3->widget());
    int changes = 0;
    // The panel notifies once for each non-empty append; an empty append must leave the count
    // unchanged.
    m.Text3->onChange = [&] { ++changes; };
    const struct {
        QString more, text, shown;
    } steps[] = {
        {"one\r\n", "one\r\n", "one\n"},
        {"", "one\r\n", "one\n"},
        {"two\r", "one\r\ntwo\r", "one\ntwo\n"},
        {"\nthree\r\n", "one\r\ntwo\r\nthree\r\n", "one\ntwo\nthree\n"}, // CR LF split across two
    };
    int expectedChanges = 0;
    for (const auto& s : steps) {
        m.Text3->append(s.more);
        // A CR ending one append and an LF starting the next must join into one break: "two\r"
        // shows as "two\n", and the following "\nthree" adds no extra empty line.
        expectedChanges += s.more.isEmpty() ? 0 : 1;
        EXPECT_EQ(m.Text3->text(), s.text);
        EXPECT_EQ(view->toPlainText(), s.shown);
        EXPECT_EQ(changes, expectedChanges);
    }
}

TEST_F(ChatFixture, BoxesThatOnlyGrowKeepTheirLastLines) {
    Messages& m = loaded();
    RichTextBox& box = *m.RTB;
    box.clear();
    // Lines of bold names and plain texts, a picture in every third, a lone CR in every fifth:
    // what drops off the top drops from the record of runs, pictures and odd breaks alike. The
    // boxes are cut back to their last lines once they hold the slack more; then seven lines come.
    const int total = kKeptLines + kKeptLinesSlack + 7;
    std::vector<std::vector<BoxRun>> lines;
    for (int i = 0; i < total; ++i) {
        std::vector<BoxRun> line{{"N" + QString::number(i) + ": ", true, vbcolor::Blue, -1}};
        // Picture indexes cycle through 0..39 by i % 40, so the same index recurs.
        if (i % 3 == 0) line.push_back(picture(i % 40));
        line.push_back(plain(QString("line %1").arg(i) + (i % 5 == 0 ? "\r" : "\r\n")));
        lines.push_back(line);
        box.append(line);
        m.Text3->append(QString("private %1\r\n").arg(i));
        // Checked after every append, so the bound must hold at each step, not just at the end.
        ASSERT_LE(static_cast<QTextEdit*>(box.widget())->document()->blockCount(),
                  kKeptLines + kKeptLinesSlack);
    }
    // The last line break leaves an empty last line: at the cut the boxes kept the lines before it.
    const int first = total - (kKeptLines - 1) - 7;
    std::vector<BoxRun> kept;
    std::vector<int> pictures;
    QString privateText;
    for (int i = first; i < total; ++i) {
        for (const BoxRun& r : lines[std::size_t(i)]) {
            kept.push_back(r);
            if (r.picture >= 0) pictures.push_back(r.picture);
        }
        privateText += QString("private %1\r\n").arg(i);
    }
    EXPECT_EQ(box.text(), joined(kept));
    EXPECT_TRUE(sameRuns(box.runs(), kept));
    EXPECT_EQ(box.pictures(), pictures);
    // kKeptLines - 1 + 7 kept lines, plus the empty block after the final break, make kKeptLines +
    // 7 blocks.
    EXPECT_EQ(static_cast<QTextEdit*>(box.widget())->document()->blockCount(), kKeptLines + 7);
    EXPECT_EQ(m.Text3->text(), privateText);
    EXPECT_EQ(static_cast<QPlainTextEdit*>(m.Text3->widget())->toPlainText(),
              QString(privateText).replace("\r\n", "\n"));
}

TEST_F(ChatFixture, ALongUnbrokenLineWithinItsBoundIsKeptWholeAndTheBoxWrapsAtWordsAgainOnceCleared) {
    Messages& m = loaded();
    m.Show();
    RichTextBox& box = *m.RTB;
    QTextDocument* doc = static_cast<QTextEdit*>(box.widget())->document();
    // 22 characters repeated 700 times give 15400 characters with no blank anywhere.
    const QString run = QString("K1ABCDEFGHIJ0123456789").repeated(700);
    const QString words = QString("the net meets tonight at eight on the repeater ").repeated(8);
    auto wrapsAtWords = [&] {
        doc->size(); // the whole document laid out
        const QTextBlock b = doc->begin();
        // Every line except the last must end on a space, which means the layout broke only
        // between words; more than two lines shows that it wrapped at all.
        for (int i = 0; i + 1 < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            if (b.text().at(line.textStart() + line.textLength() - 1) != ' ') return false;
        }
        return b.layout()->lineCount() > 2;
    };

    ts.node.chat("K1XYZ>" + run);
    // The whole run must be present in both the box's text and the document's raw text, so it was
    // neither cut nor split.
    EXPECT_TRUE(box.text().contains(run));
    EXPECT_TRUE(doc->toRawText().contains(run));
    // After clearing, ordinary words must wrap at spaces again, so the long line leaves no lasting
    // effect on wrapping.
    box.clear();
    box.append(words, false, vbcolor::Black);
    EXPECT_TRUE(wrapsAtWords());
}
