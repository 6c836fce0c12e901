// Texts from outside are shown as written: markup in a station's callsign or text is never read
// as markup by a label, a frame's caption, a tool tip, a message box or an input box.
#include "support/fixture.h"

#include "app/all_windows.h"

#include <QApplication>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QStringList kMarkup = {
    "<h1>K1ABC</h1>-R",         "<b>W1AW</b> net <i>tonight</i>",
    "<img src=\"x.png\">K2XYZ", "<a href=\"http://example.invalid\">here</a>",
    "<qt>line one\nline two",   "&lt;b&gt; &amp; <br>",
};

// What Qt shows of a text in a format: a text read as rich text shows its document's words.
QString shownText(const QString& text, Qt::TextFormat format) {
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

QString shown(const QLabel* label) {
    return shownText(label->text(), label->textFormat());
}

// A frame's caption is drawn as it is, with the access key's "&" rule of every caption.
QString shown(const QGroupBox* box) {
    return QString(box->title()).replace("&&", "\x01").remove('&').replace("\x01", "&");
}

// A tip is shown by a label of Qt's own that guesses its format.
QString shownTip(const QWidget* w) {
    return shownText(w->toolTip(), Qt::AutoText);
}

class TextWindow : public ToolWindow {
public:
    explicit TextWindow(Suite& s) : ToolWindow(s, "Texts") {}
    Ctl<Label> Label1{this, "Label1"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<CommandButton> Command1{this, "Command1"};

protected:
    void build() override {
        setClientSize(9000, 3000);
        Label1.make(120, 120, 8000, 600);
        Frame1.make(120, 900, 8000, 1200);
        Command1.make(120, 2300, 1500, 400);
    }
};

// Runs a Qt dialog and reads what it showed while it was open, then closes it.
template <class Dialog>
QString whileOpen(const std::function<void()>& open, const std::function<QString(Dialog*)>& read) {
    QString seen = "(no dialog)";
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            seen = read(d);
            d->reject();
        }
    });
    open();
    return seen;
}

} // namespace

TEST(PlainText, ControlsShowMarkupAsWritten) {
    TestSuite ts;
    auto& w = ts.suite->window<TextWindow>();
    for (const QString& text : kMarkup) {
        SCOPED_TRACE(text.toStdString());
        w.Label1->setCaption(text);
        EXPECT_EQ(shown(qobject_cast<QLabel*>(w.Label1->widget())), text) << "label";
        w.Command1->setToolTip(text);
        EXPECT_EQ(shownTip(w.Command1->widget()), text) << "tool tip";
        EXPECT_EQ(w.Command1->toolTip(), text);
        // A frame's caption reads "&" as its access key, as every caption does.
        if (!text.contains('&')) {
            w.Frame1->setCaption(text);
            EXPECT_EQ(shown(qobject_cast<QGroupBox*>(w.Frame1->widget())), text) << "frame";
        }
    }
    // An ordinary tip goes to Qt as it is.
    w.Command1->setToolTip("Send the Ident in CW with PTT");
    EXPECT_EQ(w.Command1->widget()->toolTip(), "Send the Ident in CW with PTT");
}

TEST(PlainText, MessageAndInputBoxesShowMarkupAsWritten) {
    QtDialogs dialogs;
    for (const QString& text : kMarkup) {
        SCOPED_TRACE(text.toStdString());
        const QString message = whileOpen<QMessageBox>(
            [&] { dialogs.messageBox(text, "Station", MsgButtons::Ok, MsgIcon::Information, 1); },
            [](QMessageBox* box) { return shownText(box->text(), box->textFormat()); });
        EXPECT_EQ(message, text) << "message box";
        const QString prompt = whileOpen<QInputDialog>(
            [&] { dialogs.inputBox(text, "Station", "K1ABC"); },
            [](QInputDialog* d) {
                const auto labels = d->findChildren<QLabel*>();
                return labels.size() == 1 ? shown(labels.front()) : QString("(%1 labels)").arg(labels.size());
            });
        EXPECT_EQ(prompt, text) << "input box";
    }
}

TEST(PlainText, AStationNamedInMarkupShowsInLastConnectedAsWritten) {
    TestSuite ts;
    ts.suite->form5().ensureLoaded();
    ts.suite->form99().ensureLoaded();
    ts.node.linkStation("<h1>K1ABC</h1>-R", "<b>Ann</b>");
    ts.advance(100);
    Label& last = *ts.suite->form5().Label4;
    EXPECT_EQ(last.caption(), "<h1>K1ABC</h1>-R");
    EXPECT_EQ(shown(qobject_cast<QLabel*>(last.widget())), "<h1>K1ABC</h1>-R");
}
