#pragma once
// The chat icons: small pictures that stand for codes typed into a chat line, and the rule that
// turns a line's codes into pictures.
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

namespace ChatIcons {

constexpr int kCount = 42;

// The codes of picture `index`, in the order they are looked for (letter case counts).
const QStringList& codes(int index);

// Picture `index`, drawn once and kept.
QImage picture(int index);

// A piece of a displayed text: plain text, or one picture (picture >= 0, text empty).
struct Piece {
    QString text;
    int picture = -1;
    bool operator==(const Piece&) const = default;
};

// Replaces every code in `text` by its picture. Pictures are taken in index order and each
// picture's codes in their order, so a code that holds an earlier picture's code shows the
// earlier picture (":Drink" is the picture of ":D" followed by "rink"). A replaced code is never
// part of a later match.
std::vector<Piece> render(const QString& text);

} // namespace ChatIcons
