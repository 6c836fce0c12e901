/*
 * Holds the codes of the chat icons, draws each picture the first time it is asked for, and splits
 * a chat line into plain text and pictures. table() gives each picture index its codes. faces()
 * and badge() decide how picture() draws an index: as a face for the smiley indices, and as a
 * coloured badge with a short word for the rest. render() reads only the codes, through codes(),
 * and builds its lookup tables once, on its first call.
 */
#include "chat/chat_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <array>
#include <bitset>
#include <map>

namespace ChatIcons {

namespace {

// The row number is the picture index, so the order of the rows decides which picture wins when
// codes overlap in render. Within a row, the codes are tried in the order listed.
const std::array<QStringList, kCount>& table() {
    static const std::array<QStringList, kCount> t = {{
        {":)"},
        {":D", ":-D"},
        {":(", ":-("},
        {":O", ":-O"},
        {":?"},
        {":B)", ":B-)"},
        {":xx"},
        {":>)", ":evil"},
        {":-)"},
        {":>"},
        {":=)"},
        {":*"},
        {":0/"},
        {":r)"},
        {":-H"},
        {":-c"},
        {":8->"},
        {":pp"},
        {":-L"},
        {":8-x"},
        {":~O)"},
        {":echolink", ":EchoLink"},
        {":Drink", "drink"},
        {":loo", ":Loo"},
        {":Beer", ":beer"},
        {":Skull", ":skull"},
        {":xmas", ":Xmas"},
        {":world", ":World"},
        {":monk"},
        {":rose)"},
        {":ok"},
        {":gr)"},
        {":sp)"},
        {":wx)"},
        {":hf)"},
        {":pir)"},
        {":bir)"},
        {":drv)"},
        {":dv)"},
        {":alf)"},
        {":ali)"},
        {":ang)"},
    }};
    return t;
}

// How a face looks: mouth and eyes.
enum class Mouth { Smile, Grin, Frown, Open, Flat, Tongue, Wavy, Kiss };
// The three flags add features on top of the mouth. When crossedEyes and glasses are both set,
// drawFace draws only the crossed eyes.
struct Face {
    QColor skin;
    Mouth mouth;
    bool glasses = false;
    bool crossedEyes = false;
    bool horns = false;
};

// Faces for the smiley codes; the others get a badge with a short word.
const std::map<int, Face>& faces() {
    // Keyed by picture index. An index missing here, such as 13, is drawn as a badge instead.
    static const std::map<int, Face> f = {
        {0, {QColor(255, 214, 0), Mouth::Smile}},
        {1, {QColor(255, 214, 0), Mouth::Grin}},
        {2, {QColor(255, 214, 0), Mouth::Frown}},
        {3, {QColor(255, 214, 0), Mouth::Open}},
        {4, {QColor(255, 190, 60), Mouth::Flat}},
        {5, {QColor(255, 214, 0), Mouth::Smile, true}},
        {6, {QColor(255, 214, 0), Mouth::Flat, false, true}},
        {7, {QColor(220, 40, 40), Mouth::Grin, false, false, true}},
        {8, {QColor(255, 235, 120), Mouth::Smile}},
        {9, {QColor(255, 214, 0), Mouth::Tongue}},
        {10, {QColor(180, 220, 255), Mouth::Smile}},
        {11, {QColor(255, 180, 200), Mouth::Kiss}},
        {12, {QColor(200, 200, 200), Mouth::Wavy}},
        {14, {QColor(255, 214, 0), Mouth::Grin, true}},
        {15, {QColor(255, 214, 0), Mouth::Wavy}},
        {16, {QColor(255, 214, 0), Mouth::Open, true}},
        {17, {QColor(255, 214, 0), Mouth::Tongue}},
        {18, {QColor(255, 214, 0), Mouth::Flat}},
        {19, {QColor(190, 230, 150), Mouth::Wavy, false, true}},
        {20, {QColor(255, 214, 0), Mouth::Open, false, true}},
    };
    return f;
}

struct Badge {
    QColor colour;
    const char* word;
};

// Any index without its own case falls to the default badge: 41 and every index outside the table
// alike. So picture() returns an image for any int.
Badge badge(int index) {
    switch (index) {
    case 13:
        return {QColor(200, 30, 30), "R"};
    case 21:
        return {QColor(30, 90, 200), "EL"};
    case 22:
        return {QColor(40, 160, 200), "Dr"};
    case 23:
        return {QColor(120, 120, 120), "WC"};
    case 24:
        return {QColor(210, 150, 20), "Br"};
    case 25:
        return {QColor(90, 90, 90), "Sk"};
    case 26:
        return {QColor(20, 140, 40), "X"};
    case 27:
        return {QColor(30, 120, 200), "W"};
    case 28:
        return {QColor(130, 80, 40), "M"};
    case 29:
        return {QColor(210, 40, 90), "Ro"};
    case 30:
        return {QColor(30, 160, 60), "OK"};
    case 31:
        return {QColor(60, 170, 60), "Gr"};
    case 32:
        return {QColor(160, 60, 200), "Sp"};
    case 33:
        return {QColor(80, 150, 230), "Wx"};
    case 34:
        return {QColor(230, 120, 30), "HF"};
    case 35:
        return {QColor(20, 20, 20), "P"};
    case 36:
        return {QColor(240, 80, 140), "B"};
    case 37:
        return {QColor(100, 60, 160), "Dv"};
    case 38:
        return {QColor(60, 60, 160), "D"};
    case 39:
        return {QColor(150, 110, 70), "A"};
    case 40:
        return {QColor(90, 190, 90), "Al"};
    default:
        return {QColor(120, 170, 255), "An"};
    }
}

// Width and height in pixels of every picture. drawBadge fills the whole square, while a face fits
// in the circle from 1.5 to 17.5.
constexpr int kSize = 19;

// Half-pixel coordinates with a one-pixel pen put outlines on pixel centres, so they stay sharp
// under antialiasing.
void drawFace(QPainter& p, const Face& f) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(f.skin);
    p.drawEllipse(QRectF(1.5, 1.5, 16, 16));
    if (f.horns) {
        p.drawLine(QPointF(4, 4), QPointF(2, 0));
        p.drawLine(QPointF(15, 4), QPointF(17, 0));
    }
    p.setBrush(Qt::black);
    if (f.crossedEyes) {
        for (double x : {6.0, 13.0}) {
            p.drawLine(QPointF(x - 1.5, 5.5), QPointF(x + 1.5, 8.5));
            p.drawLine(QPointF(x - 1.5, 8.5), QPointF(x + 1.5, 5.5));
        }
    } else if (f.glasses) {
        p.drawRect(QRectF(3.5, 5.5, 5, 3));
        p.drawRect(QRectF(10.5, 5.5, 5, 3));
        p.drawLine(QPointF(8.5, 6.5), QPointF(10.5, 6.5));
    } else {
        p.drawEllipse(QRectF(5.5, 5.5, 2, 3));
        p.drawEllipse(QRectF(11.5, 5.5, 2, 3));
    }
    p.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree, counterclockwise from three o'clock.
    // Smile's 200 to 340 degrees is the lower curve of its ellipse. Frown's 20 to 160 degrees is
    // the upper curve of an ellipse placed lower on the face.
    switch (f.mouth) {
    case Mouth::Smile:
        p.drawArc(QRectF(5, 7, 9, 7), 200 * 16, 140 * 16);
        break;
    case Mouth::Grin:
        // The grin is the lower half-chord filled white, so it reads as teeth inside the outline.
        p.setBrush(Qt::white);
        p.drawChord(QRectF(4.5, 7, 10, 8), 180 * 16, 180 * 16);
        break;
    case Mouth::Frown:
        p.drawArc(QRectF(5, 11.5, 9, 6), 20 * 16, 140 * 16);
        break;
    case Mouth::Open:
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(7.5, 11, 4, 4));
        break;
    case Mouth::Flat:
        p.drawLine(QPointF(6, 13), QPointF(13, 13));
        break;
    case Mouth::Tongue:
        p.drawLine(QPointF(6, 12), QPointF(13, 12));
        p.setBrush(QColor(230, 60, 80));
        p.drawEllipse(QRectF(9, 12, 3.5, 3.5));
        break;
    case Mouth::Wavy: {
        QPainterPath path(QPointF(5, 13));
        path.cubicTo(QPointF(7, 11), QPointF(8, 15), QPointF(9.5, 13));
        path.cubicTo(QPointF(11, 11), QPointF(12, 15), QPointF(14, 13));
        p.drawPath(path);
        break;
    }
    case Mouth::Kiss:
        p.setBrush(QColor(220, 20, 60));
        p.drawEllipse(QRectF(8, 11, 3.5, 3));
        break;
    }
}

void drawBadge(QPainter& p, const Badge& b) {
    // The border is the badge colour made darker, and the word is drawn centred in white, bold, at
    // 9 pixels.
    p.setPen(QPen(b.colour.darker(150), 1));
    p.setBrush(b.colour);
    p.drawRoundedRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1), 4, 4);
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QString::fromLatin1(b.word));
}

// Starts from a transparent image so the corners outside a face's circle show what lies behind.
// The face map is checked first, so a face index never reaches badge().
QImage draw(int index) {
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    auto it = faces().find(index);
    if (it != faces().end())
        drawFace(p, it->second);
    else
        drawBadge(p, badge(index));
    return img;
}

} // namespace

// An index outside 0..kCount-1 gets an empty list rather than reading past the table, so loops
// over codes(index) add nothing for it.
const QStringList& codes(int index) {
    static const QStringList none;
    return index >= 0 && index < kCount ? table()[size_t(index)] : none;
}

// Each index ever asked for, in range or not, is drawn once and kept in this map for the life of
// the program.
QImage picture(int index) {
    static std::map<int, QImage> drawn;
    auto it = drawn.find(index);
    if (it == drawn.end()) it = drawn.emplace(index, draw(index)).first;
    return it->second;
}

std::vector<Piece> render(const QString& text) {
    // Each picture's codes are looked for in the text left as it is; a place taken by an earlier
    // match is marked, and a match over a marked place does not count. That is the same as
    // replacing each code by one placeholder character as it is found (a code never spans a
    // picture). Where every code occurs is found in one pass over the text, by its first
    // character; then each code in its turn takes its places from left to right. A line of a
    // megabyte costs a few milliseconds, not a search of the whole text for every code.
    struct Code {
        int picture;
        QString text;
    };
    // Flattens all codes into one list, in picture order and then code order. That order is the
    // order in which codes claim places below. Empty codes are left out, which keeps text[0] valid
    // in byFirst.
    static const auto table = [] {
        std::vector<Code> all;
        for (int index = 0; index < kCount; ++index)
            for (const QString& code : codes(index))
                if (!code.isEmpty()) all.push_back({index, code});
        return all;
    }();
    // Maps a first character to the ids of every code that begins with it, each list in table
    // order.
    static const auto byFirst = [] {
        std::map<char16_t, std::vector<int>> first;
        for (int id = 0; id < int(table.size()); ++id)
            first[table[size_t(id)].text[0].unicode()].push_back(id);
        return first;
    }();
    // Most characters start no code: they are passed over at the cost of one bit.
    static const auto starts = [] {
        std::bitset<65536> bits;
        for (const auto& [c, ids] : byFirst)
            bits.set(c);
        return bits;
    }();
    const qsizetype n = text.size();
    const QStringView view(text);
    // found[id] lists, in ascending order, every position in the untouched text where code id
    // starts, including overlapping ones.
    std::vector<std::vector<qsizetype>> found(table.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (!starts.test(view[i].unicode())) continue;
        const auto it = byFirst.find(view[i].unicode());
        if (it == byFirst.end()) continue;
        for (int id : it->second)
            if (view.sliced(i).startsWith(table[size_t(id)].text)) found[size_t(id)].push_back(i);
    }
    std::vector<int> pictureAt(size_t(n), -1); // at the first character of a match
    std::vector<bool> taken(size_t(n), false);
    // Codes claim places in table order, so an earlier picture blocks a later one. In ":>)",
    // picture 7's ":>)" takes positions 0 to 2. Picture 9's ":>" at position 0 then finds those
    // places taken and is dropped.
    for (size_t id = 0; id < table.size(); ++id) {
        const qsizetype len = table[id].text.size();
        qsizetype next = 0; // a code's matches do not overlap one another
        for (qsizetype pos : found[id]) {
            if (pos < next) continue;
            bool free = true;
            // A match counts only if none of its characters is taken. A partial overlap drops it
            // whole.
            for (qsizetype i = pos; i < pos + len && free; ++i)
                free = !taken[size_t(i)];
            if (!free) continue;
            for (qsizetype i = pos; i < pos + len; ++i)
                taken[size_t(i)] = true;
            pictureAt[size_t(pos)] = table[id].picture;
            next = pos + len;
        }
    }
    // Each match start is the only taken place that carries a picture. It ends the plain text
    // before it and adds one picture piece, and the rest of the match is skipped. For "x:)y",
    // positions 1 and 2 are taken, with picture 0 at 1, giving "x", picture 0, "y". An empty text
    // gives no pieces.
    std::vector<Piece> out;
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!taken[size_t(i)]) continue;
        if (i > plainStart) out.push_back({text.mid(plainStart, i - plainStart), -1});
        out.push_back({QString(), pictureAt[size_t(i)]});
        // The skip also stops at the next match start, since its pictureAt is set. So two adjacent
        // codes give two pictures with no empty text between them.
        qsizetype end = i + 1;
        while (end < n && taken[size_t(end)] && pictureAt[size_t(end)] < 0)
            ++end;
        i = end - 1;
        plainStart = end;
    }
    if (n > plainStart) out.push_back({text.mid(plainStart), -1});
    return out;
}

} // namespace ChatIcons
