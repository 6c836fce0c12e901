/*
 * Builds the About window and draws its pictures at run time with QPainter: an envelope and a
 * globe for the two link buttons and a tower with waves for the picture label. build() lays a
 * frame holding the title, the picture, an "Author" frame with four detail labels, the mail and
 * site buttons and Hide. The mail button hands a mailto link to the small web browser control; the
 * site button opens the maker's site through the suite's shell. onLoad() makes the host object,
 * then writes the same callsign-based caption to the window and to the title label.
 */
#include "main/about_window.h"

#include "main/web_addresses.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {
// The window's pictures are drawn here, so the program ships no image files for them.
QPixmap envelope(int w, int h) {
    // The pixmap starts with undefined pixels, so it is filled transparent first; only the drawn
    // shapes then show on the button.
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(40, 60, 120), 2));
    g.setBrush(QColor(250, 245, 225));
    // Inset by 3 on each side so the 2-pixel pen stays inside the pixmap: for w = 100 the box runs
    // from x = 3 to x = 97.
    const QRectF r(3, 3, w - 6, h - 6);
    g.drawRect(r);
    // Both lines run from a top corner to 2 pixels below the centre, drawing the envelope's flap.
    g.drawLine(r.topLeft(), QPointF(r.center().x(), r.center().y() + 2));
    g.drawLine(r.topRight(), QPointF(r.center().x(), r.center().y() + 2));
    return p;
}

QPixmap globe(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(20, 90, 60), 2));
    g.setBrush(QColor(200, 230, 250));
    // The circle's diameter is the smaller side less 6, centred in the other: for w = 100, h = 80,
    // d = 74 and the box starts at (13, 3).
    const int d = std::min(w, h) - 6;
    const QRectF r((w - d) / 2.0, (h - d) / 2.0, d, d);
    g.drawEllipse(r);
    g.setBrush(Qt::NoBrush);
    // Taking d/4 off each side leaves an ellipse half as wide as the globe, drawn unfilled as a
    // meridian.
    g.drawEllipse(r.adjusted(d / 4.0, 0, -d / 4.0, 0));
    g.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    g.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    return p;
}

// A tower with its waves: the suite's picture of a node.
QPixmap node(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(60, 60, 70), 3));
    const double cx = w / 2.0;
    // The two legs start at 30% of the height on the centre line and spread to 20% of the width
    // either side at the bottom.
    g.drawLine(QPointF(cx, h * 0.3), QPointF(cx - w * 0.2, h - 4));
    g.drawLine(QPointF(cx, h * 0.3), QPointF(cx + w * 0.2, h - 4));
    g.setPen(QPen(QColor(200, 40, 40), 2));
    // Three arcs of radius 10%, 20% and 30% of the smaller side, centred on the tower's top; Qt
    // counts angles in sixteenths of a degree, so each arc starts at 30° and spans 120°, opening
    // upward. For a smaller side of 80 the radii are 8, 16 and 24.
    for (int k = 1; k <= 3; ++k) {
        const double rad = k * std::min(w, h) * 0.1;
        g.drawArc(QRectF(cx - rad, h * 0.3 - rad, 2 * rad, 2 * rad), 30 * 16, 120 * 16);
    }
    return p;
}

// Only a button whose widget is a QPushButton gets the picture; any other widget is left
// unchanged. The icon size is set to the picture's size so it is shown at full size.
void setButtonPicture(CommandButton& button, const QPixmap& picture) {
    if (auto* b = qobject_cast<QPushButton*>(button.widget())) {
        b->setIcon(QIcon(picture));
        b->setIconSize(picture.size());
    }
}
} // namespace

void Form14::build() {
    setClientSize(6600, 7380);
    auto& frame = Frame1.make(120, 0, 6360, 7260);
    auto& title = Label6.make(120, 240, 6120, 285, &frame);
    title.setCaption("Program Here");
    title.setAlignment(Qt::AlignCenter);
    auto& picture = Picture1.make(2580, 660, 1200, 1200, &frame);
    // twips() gives the pixel size the pixmap needs for a layout size; the pixmap is set only if
    // the control's widget is a QLabel.
    if (auto* l = qobject_cast<QLabel*>(picture.widget())) l->setPixmap(node(twips(1200), twips(1200)));

    auto& maker = Frame2.make(120, 2040, 6120, 2100, &frame);
    maker.setCaption("Author");
    const std::pair<Ctl<Label>*, QString> details[] = {{&Label1, web::kMakerCallsign},
                                                       {&Label2, web::kMakerName},
                                                       {&Label3, web::kMakerAddress},
                                                       {&Label4, web::kMakerSite}};
    int top = 300;
    // Each label sits 420 below the one before, from 300: tops 300, 720, 1140 and 1560 inside the
    // "Author" frame.
    for (auto [label, text] : details) {
        auto& l = label->make(120, top, 5880, 285, &maker);
        l.setCaption(text);
        l.setAlignment(Qt::AlignCenter);
        top += 420;
    }

    auto& mail = Command3.make(960, 4380, 1575, 975, &frame);
    mail.setToolTip("Send me an email");
    // The picture is 20 and 16 pixels smaller than the button so it fits inside the button's
    // border.
    setButtonPicture(mail, envelope(twips(1575) - 20, twips(975) - 16));
    mail.onClick = [this] {
        // The mail link is not opened here but navigated to by WebBrowser1, with a fixed subject.
        WebBrowser1->navigate("mailto:" + web::kMakerEmail + "?subject= Tarvelo Program ");
    };
    auto& site = Command2.make(3825, 4380, 1575, 975, &frame);
    site.setToolTip("For more information on this program visit the Feldrake web site");
    setButtonPicture(site, globe(twips(1575) - 20, twips(975) - 16));
    site.onClick = [this] { suite().shell().open(web::kMakerSite); };
    auto& hide = Command1.make(2580, 6240, 1200, 375, &frame);
    hide.setCaption("Hide");
    hide.onClick = [this] { Hide(); };

    // Only hands the e-mail link on; it shows nothing worth the room.
    WebBrowser1.make(120, 7380 - 255, 735, 255);
}

// The window caption and the title label receive the same text, built from the own callsign after
// the host object is made.
void Form14::onLoad() {
    createHostObject();
    setCaption(toolCaption(ownCallsign()));
    Label6->setCaption(toolCaption(ownCallsign()));
}
