// What the controls show on screen: a text set by code from its start, a frame's caption on
// its top border.
#include "support/fixture.h"

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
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
    void build() override {
        setClientSize(6000, 4000);
        Line.make(120, 120, 1500, 285);
        Multi.make(120, 480, 1500, 600, nullptr, TextBox::MultiLine);
        Frame1.make(120, 1200, 4000, 1500).setCaption("Greeting Message");
        Inside.make(120, 240, 2000, 255, Frame1.peek()).setCaption("First row");
    }
};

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
        box.setSelStart(0);
        box.userEdit("typed at the end");
        box.setSelStart(16);
        box.setText(text);
        EXPECT_EQ(caret(box), 0);
        EXPECT_EQ(box.selStart(), 0);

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
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_FALSE(w.Inside->widget()->geometry().intersects(caption));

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
    for (int y = middle - 1; y <= middle + 1 && borderRow < 0; ++y)
        if (drawnIn(y, caption.right() + 4, box->width() - 4) > (box->width() - caption.right()) / 2)
            borderRow = y;
    EXPECT_GE(borderRow, 0) << "no top border beside the caption";
    // ...and not under it, where the first row of controls sits.
    for (int y = caption.bottom() + 1; y < w.Inside->widget()->geometry().bottom(); ++y)
        EXPECT_EQ(drawnIn(y, caption.right() + 4, box->width() - 4), 0) << "a line at y " << y;
}
