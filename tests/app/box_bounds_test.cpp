// The boxes that only grow (the chat box, the private log, the messages for the sysop, the node
// panel's log) keep the figures the README promises, by one rule; what a handler routes and
// sends back is still the whole line.
#include "support/fixture.h"

#include "app/all_windows.h"
#include "app/node_panel.h"
#include "runtime/kept_lines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The last line of a box: a box whose text ends with a line break shows an empty line after it.
QTextBlock lastLine(QTextDocument* doc) {
    const QTextBlock last = doc->lastBlock();
    return last.text().isEmpty() ? last.previous() : last;
}

TEST(LineBound, ALineOverItsBoundIsShownCutWithAMarkerOfWhatWasLeftOut) {
    const QString x = QString(16384, u'x');
    struct Case {
        const char* what;
        QString text;
        qsizetype lineSoFar;
        QString shown;
    };
    const Case cases[] = {
        {"a line at its bound", x + "\r\n", 0, x + "\r\n"},
        {"one character over", x + "y\r\n", 0, x + " [1 character left out]\r\n"},
        {"the marker before the break, the next line whole", x + "yyy\r\nnext", 0,
         x + " [3 characters left out]\r\nnext"},
        {"a break of any kind ends the line", x + "yy\r" + x + "y\n", 0,
         x + " [2 characters left out]\r" + x + " [1 character left out]\n"},
        {"no break: the marker at the end", x + QString(20000, u'y'), 0, x + " [20000 characters left out]"},
        {"going on from the box's last line", QString(1000, u'y'), 16000,
         QString(384, u'y') + " [616 characters left out]"},
        {"a short line as it is", "hello\r\n", 16000, "hello\r\n"},
        // A character of two code units is shown whole or left out whole.
        {"an emoji across the bound", x.left(16383) + QStringLiteral("\U0001F600\r\n"), 0,
         x.left(16383) + " [2 characters left out]\r\n"},
        {"an emoji within the bound", x.left(16382) + QStringLiteral("\U0001F600z\r\n"), 0,
         x.left(16382) + QStringLiteral("\U0001F600 [1 character left out]\r\n")},
        {"an emoji across the bound of a line going on", QStringLiteral("ab\U0001F600c"), 16381,
         "ab [3 characters left out]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boundedLines(c.text, c.lineSoFar), c.shown) << c.what;
}

struct Boxes : ::testing::Test {
    Boxes() {
        ts.suite->form6().ensureLoaded();
        ts.suite->messages().ensureLoaded();
        ts.suite->form126().ensureLoaded();
    }
    TestSuite ts;
    NodePanel panel{ts.node};

    Messages& chat() { return ts.suite->messages(); }
    QPlainTextEdit* panelLog() { return panel.findChild<QPlainTextEdit*>("log"); }

    // A box, the one line it is given as one append (the box ends it with a line break), the
    // document it shows and the text it keeps (the chat box's and the text boxes' own record).
    struct Box {
        const char* name;
        std::function<void(const QString&)> addLine;
        std::function<QTextDocument*()> doc;
        qsizetype linePrefix; // what the box writes before each line
        std::function<QString()> text;
        std::function<void()> clear;
        bool escapesBreaks = false; // shows each line break as its escape: one line an append
    };
    std::vector<Box> boxes() {
        auto textBox = [](TextBox& b) { return static_cast<QPlainTextEdit*>(b.widget())->document(); };
        return {
            {"the chat box",
             [this](const QString& l) { chat().RTB->append(l + "\r\n", false, vbcolor::Black); },
             [this] { return static_cast<QTextEdit*>(chat().RTB->widget())->document(); }, 0,
             [this] { return chat().RTB->text(); }, [this] { chat().RTB->clear(); }},
            {"the private log", [this](const QString& l) { chat().Text3->append(l + "\r\n"); },
             [this, textBox] { return textBox(*chat().Text3); }, 0, [this] { return chat().Text3->text(); },
             [this] { chat().Text3->setText(""); }},
            {"the messages for the sysop",
             [this](const QString& l) { ts.suite->form126().Text1->append(l + "\r\n"); },
             [this, textBox] { return textBox(*ts.suite->form126().Text1); }, 0,
             [this] { return ts.suite->form126().Text1->text(); },
             [this] { ts.suite->form126().Text1->setText(""); }},
            {"the node panel's log", [this](const QString& l) { ts.node.SendChatText("Messages", l); },
             [this] { return panelLog()->document(); },
             QStringLiteral("09:05:00  Messages  SendChatText ").size(),
             [this] { return panelLog()->toPlainText(); }, [this] { panelLog()->clear(); }, true},
        };
    }
};

TEST_F(Boxes, EveryBoxThatOnlyGrowsKeepsItsLast5000LinesAndAMebicharacter) {
    for (const Box& box : boxes()) {
        SCOPED_TRACE(box.name);
        QTextDocument* doc = box.doc();
        // Lines: up to a tenth more than 5,000, then back to 5,000.
        int most = 0;
        int i = 0;
        for (; doc->blockCount() >= most; ++i) {
            ASSERT_LT(i, 6000);
            most = doc->blockCount();
            box.addLine(QString("line %1").arg(i));
        }
        EXPECT_EQ(most, 5500);
        EXPECT_EQ(doc->blockCount(), 5000);
        EXPECT_TRUE(lastLine(doc).text().endsWith(QString("line %1").arg(i - 1)));

        // Characters: up to a tenth more than 1,048,576, then back to at most 1,048,576, whole
        // lines going.
        const QString line(10000, u'c');
        qsizetype peak = 0;
        for (int n = 0; doc->characterCount() >= peak; ++n) {
            ASSERT_LT(n, 200);
            peak = doc->characterCount();
            box.addLine(line);
        }
        const qsizetype length = box.linePrefix + line.size() + 1;
        EXPECT_LE(peak, 1048576 + 104857);
        EXPECT_GT(peak, 1048576 + 104857 - length);
        EXPECT_LE(doc->characterCount(), 1048576);
        EXPECT_GT(doc->characterCount(), 1048576 - length);

        // One line: its first 16,384 characters, and what was left out.
        box.addLine(QString(40000, u'y'));
        const QTextBlock last = lastLine(doc);
        const qsizetype leftOut = box.linePrefix + 40000 - 16384;
        EXPECT_EQ(last.text().size(), 16384 + QString(" [%1 characters left out]").arg(leftOut).size());
        EXPECT_TRUE(last.text().endsWith(QString("y [%1 characters left out]").arg(leftOut)));
    }
}

// The text a box keeps and the lines its view shows are the same lines, whatever a line ends
// with, and both keep the bounds: a CR, an LF or a CR LF ends a line, so does a CR at the very
// end, and a line of nothing but breaks is that many lines, cut before it reaches the view.
TEST_F(Boxes, EveryShapeOfLineKeepsTheBoundsInTheTextAndInTheView) {
    const QString emoji = QStringLiteral("\U0001F600");
    struct Shape {
        const char* what;
        QString line;
        int appends;
    };
    const Shape shapes[] = {
        {"a CR between", "a\rb", 3000},
        {"an LF between", "a\nb", 3000},
        {"a CR LF between", "a\r\nb", 3000},
        {"a lone CR at the end", "a\r", 3000},
        {"long lines ending in a lone CR", QString(16000, u'c') + "\r", 100},
        {"a line of only breaks", QString(20000, u'\n'), 1},
        {"a line of only CRs", QString(20000, u'\r'), 1},
        {"an emoji at the cut", emoji, 80}, // after what fills the line up to the last place
    };
    for (const Box& box : boxes()) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(box.name) + ": " + shape.what);
            box.clear();
            QTextDocument* doc = box.doc();
            const QString line =
                shape.line == emoji ? QString(kKeptLineChars - 1 - box.linePrefix, u'x') + emoji : shape.line;
            for (int i = 0; i < shape.appends; ++i)
                box.addLine(line);
            const QString text = box.text();
            const qsizetype lines = doc->blockCount();
            const qsizetype sent =
                box.escapesBreaks ? shape.appends : 1 + shape.appends * keptLineBreaks(line + "\r\n");
            const qsizetype longest = box.linePrefix + 2 * kKeptLineChars;
            // Lines: the text's and the view's the same, within a tenth over what a box keeps;
            // no fewer than it keeps unless the characters bound them.
            EXPECT_EQ(keptLineBreaks(text) + 1, lines);
            EXPECT_LE(lines, kKeptLines + kKeptLinesSlack);
            EXPECT_TRUE(lines >= std::min(sent, qsizetype(kKeptLines)) ||
                        doc->characterCount() > kKeptChars - longest)
                << lines << " of " << sent;
            // Characters, in the view and in the text (where a break may be two).
            EXPECT_LE(doc->characterCount(), kKeptChars + kKeptCharsSlack);
            EXPECT_LE(text.size(), kKeptChars + kKeptCharsSlack + lines);
            // No character split.
            EXPECT_TRUE(QStringView(text).isValidUtf16());
            EXPECT_TRUE(QStringView(doc->toRawText()).isValidUtf16());
        }
        // The emoji at the cut: every line ends in the marker, just before where the emoji was.
        EXPECT_TRUE(lastLine(box.doc()).text().endsWith("x [2 characters left out]")) << box.name;
    }
}

// A cut of the oldest lines keeps no undo record: a record of every line cut would be a second
// copy of all that ever went, growing without end.
TEST_F(Boxes, NoCutLeavesAnUndoStep) {
    for (const Box& box : boxes()) {
        SCOPED_TRACE(box.name);
        QTextDocument* doc = box.doc();
        int cuts = 0, undoable = 0;
        auto add = [&](const QString& line) {
            const int before = doc->blockCount();
            box.addLine(line);
            cuts += doc->blockCount() <= before;
            undoable += doc->isUndoAvailable() || doc->availableUndoSteps() > 0;
        };
        for (int i = 0; i < 6000; ++i)
            add(QString("line %1").arg(i));
        add(QString(40000, u'\n'));
        for (int i = 0; i < 150; ++i)
            add(QString(10000, u'c'));
        EXPECT_GT(cuts, 0);
        EXPECT_EQ(undoable, 0);
    }
}

TEST_F(Boxes, HandlersRouteAndAnswerTheWholeLineThatABoxShowsCut) {
    const QString far(20000, u'x'); // past a line's bound
    QString longest;
    auto holdsCut = [&](const QString& text) {
        longest.clear();
        for (const QString& l : text.split('\n'))
            if (l.size() > longest.size()) longest = l;
        return longest.contains(" characters left out]") && longest.size() < 16384 + 40;
    };
    struct Case {
        const char* what;
        std::function<void()> send;
        QString reply; // what went back: the last chat line sent
        std::function<QString()> box;
    };
    const Case cases[] = {
        {"a slash command", [&] { ts.node.chat("K1ABC>" + far + " /ver/"); },
         Suite::kProductName + "  v" + Suite::version(), [&] { return chat().RTB->text(); }},
        {"a private message", [&] { ts.node.chat("K1ABC>" + far + ":W1AW-L~call me"); },
         ":K1ABC~ Message Received~", [&] { return chat().Text3->text(); }},
        {"a message for the sysop", [&] { ts.node.chat("K1ABC>" + far + " **W1AW-L** call me"); },
         " Message has been received and left for the W1AW-L's Sysop",
         [&] { return ts.suite->form126().Text1->text(); }},
        {"the sysop's own line",
         [&] {
             chat().Check1->setValue(0);
             chat().TextTX->setText(far + " end");
             chat().TXText();
         },
         far + " end", [&] { return panelLog()->toPlainText(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts.node.log.clear();
        c.send();
        QString reply;
        for (const auto& op : ts.node.log)
            if (op.op == "SendChatText") reply = op.args.value(0);
        EXPECT_EQ(reply, c.reply);
        EXPECT_TRUE(holdsCut(c.box())) << longest.size();
    }
}

} // namespace
