// What the controls show on screen: a text set by code from its start, a frame's caption on
// its top border.
#include "support/fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class ViewWindow : public ToolWindow {
public:
    explicit ViewWindow(Suite& s) : ToolWindow(s, "View") {}
    Ctl<TextBox> Line{this, "Line"};
    Ctl<TextBox> Multi{this, "Multi"};
    Ctl<Frame> Frame1{this, "Frame1"};
    Ctl<Label> Inside{this, "Inside"};

protected:
    // Inside gets Frame1.peek() as its container, so its geometry is relative to the frame, the
    // same coordinates the caption test compares with captionRect().
    void build() override {
        setClientSize(6000, 4000);
        Line.make(120, 120, 1500, 285);
        Multi.make(120, 480, 1500, 600, nullptr, TextBox::MultiLine);
        Frame1.make(120, 1200, 4000, 1500).setCaption("Greeting Message");
        Inside.make(120, 240, 2000, 255, Frame1.peek()).setCaption("First row");
    }
};

// The lines a text view laid out, each as its text.
QStringList laidOutLines(QTextDocument* doc) {
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        doc->documentLayout()->blockBoundingRect(b); // a plain text view lays blocks out when asked
        const QTextLayout* layout = b.layout();
        // Each line's textStart and textLength index into the block's text, so mid() gives exactly
        // what that line shows; a block laid out with no lines adds nothing.
        for (int i = 0; i < layout->lineCount(); ++i)
            out << b.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
    }
    return out;
}

// Every line but the last of each block ends at a blank: no word is broken.
bool wrapsAtWords(const QStringList& lines) {
    // The bound i + 1 < size leaves the final line unchecked, so an empty or one-line list passes.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (!lines[i].endsWith(' ')) return false;
    return true;
}

// The box is backed by a QLineEdit when single-line; any other box is taken to be a
// QPlainTextEdit.
int caret(TextBox& box) {
    if (auto* line = qobject_cast<QLineEdit*>(box.widget())) return line->cursorPosition();
    return qobject_cast<QPlainTextEdit*>(box.widget())->textCursor().position();
}

} // namespace

TEST(ControlView, ATextSetByCodeShowsItsBeginningUnlessItsHandlerPlacesTheCaret) {
    const QString text = "Welcome. If I don't answer I might be away or busy, please leave a message";
    TestSuite ts;
    auto& w = ts.suite->window<ViewWindow>();
    for (Ctl<TextBox>* handle : {&w.Line, &w.Multi}) {
        TextBox& box = **handle;
        SCOPED_TRACE(box.name().toStdString());
        // A user edit first moves the caret away from 0, then it is set to 16, so the check
        // against 0 fails if setText keeps the caret where it was.
        box.setSelStart(0);
        box.userEdit("typed at the end");
        box.setSelStart(16);
        box.setText(text);
        EXPECT_EQ(caret(box), 0);
        EXPECT_EQ(box.selStart(), 0);

        // The handler runs inside setText and moves the caret to the end; " soon" adds 5
        // characters, hence text.size() + 5. It is cleared afterwards so later setText calls on
        // this box do not fire it.
        box.onChange = [&box] { box.setSelStart(int(box.text().size())); };
        box.setText(text + " soon");
        EXPECT_EQ(caret(box), int(text.size()) + 5);
        box.onChange = nullptr;
    }
}

TEST(ControlView, AFrameDrawsItsCaptionOnItsTopBorderAboveTheFirstRow) {
    TestSuite ts;
    auto& w = ts.suite->window<ViewWindow>();
    Frame& frame = *w.Frame1;
    QWidget* box = frame.widget();
    const QRect caption = frame.captionRect();
    // Asserted first because an empty rect intersects nothing, which would let the next check pass
    // without testing anything.
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_FALSE(w.Inside->widget()->geometry().intersects(caption));

    // The image is filled with the window colour before rendering, with children included, so any
    // pixel that differs from that colour was drawn by the frame or the label.
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(box->palette().color(QPalette::Window));
    box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRgb background = box->palette().color(QPalette::Window).rgb();
    auto drawnIn = [&](int y, int fromX, int toX) {
        int n = 0;
        for (int x = fromX; x < toX; ++x)
            n += image.pixel(x, y) != background;
        return n;
    };
    // The border runs through the caption's middle, right of the caption...
    const int middle = caption.center().y();
    int borderRow = -1;
    // One row above and below the centre is also tried, in case rounding moves the border. A row
    // counts when more than half the span right of the caption is drawn: for a width of 400 and
    // caption.right() 150, that is over 125 pixels.
    for (int y = middle - 1; y <= middle + 1 && borderRow < 0; ++y)
        if (drawnIn(y, caption.right() + 4, box->width() - 4) > (box->width() - caption.right()) / 2)
            borderRow = y;
    EXPECT_GE(borderRow, 0) << "no top border beside the caption";
    // ...and not under it, where the first row of controls sits.
    for (int y = caption.bottom() + 1; y < w.Inside->widget()->geometry().bottom(); ++y)
        EXPECT_EQ(drawnIn(y, caption.right() + 4, box->width() - 4), 0) << "a line at y " << y;
}

TEST(ControlView, ALongUnbrokenRunIsKeptAndShownWholeAndWordsStillWrapAtBlanks) {
    TestSuite ts;
    auto& w = ts.suite->window<ViewWindow>();
    // Shown so the view has a real width, which the line layout below needs.
    w.Show();
    TextBox& box = *w.Multi;
    QTextDocument* doc = qobject_cast<QPlainTextEdit*>(box.widget())->document();
    // 22 characters repeated 1000 times: 22000 characters with no blank.
    const QString run = QString("K1ABCDEFGHIJ0123456789").repeated(1000);
    const QString words = QString("the net meets tonight at eight on the repeater ").repeated(8).trimmed();

    struct Case {
        const char* what;
        std::function<void()> write;
        QString whole;
    };
    const Case cases[] = {
        {"set whole", [&] { box.setText(run); }, run},
        {"run grown over appends",
         [&] {
             box.setText("K2XYZ: ");
             // 40 pieces of 100 characters make up the first 4000 characters of the run.
             for (int i = 0; i < 40; ++i)
                 box.append(run.mid(i * 100, 100));
         },
         "K2XYZ: " + run.left(4000)},
        {"run among lines", [&] { box.setText(words + "\r\n" + run + "\r\n" + words); },
         words + "\r\n" + run + "\r\n" + words},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        EXPECT_EQ(box.text(), c.whole);
        const QStringList lines = laidOutLines(doc);
        // The \r\n pairs are removed because a line break splits blocks, and those characters
        // appear in no line's text.
        EXPECT_EQ(lines.join("").size(), QString(c.whole).remove("\r\n").size()) << "all of it laid out";
        // At least one line per 100 characters: more than 220 lines for the 22000-character run.
        EXPECT_GT(lines.size(), c.whole.size() / 100) << "wrapped into lines";

        // An ordinary text after it wraps at its blanks again.
        box.setText(words);
        EXPECT_GT(laidOutLines(doc).size(), 2);
        EXPECT_TRUE(wrapsAtWords(laidOutLines(doc))) << laidOutLines(doc).join("|").toStdString();
    }
}
