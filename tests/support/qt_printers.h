#pragma once
// Readable Qt strings in test failure messages.
//
// A parameterised test's case type gets a PrintTo beside it that prints the case's name:
//   void PrintTo(const MyCase& c, std::ostream* os) { *os << c.what; }
// Without one, the test listing and every failure show the case as a dump of its bytes, which
// holds addresses and so differs from run to run.
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << '}';
}
