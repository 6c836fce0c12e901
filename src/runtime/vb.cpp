#include "runtime/vb.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace vb {

ConversionError::ConversionError(const QString& text)
    : std::runtime_error(("Type mismatch: \"" + text.left(80) + "\" is not a number").toStdString()) {}

OverflowError::OverflowError(double value)
    : ConversionError(("Overflow: " + QString::number(value, 'g', 15) + " is out of range").toStdString()) {}

QString str(double value) {
    if (!std::isfinite(value)) throw OverflowError(value);
    // -0 compares equal to 0, so it is written "0" too, never "-0".
    if (value == 0) return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    QString text = QString::fromLatin1(buf);
    // %G leaves trailing zeros in the mantissa only with '#'; it may still use exponent form.
    int e = text.indexOf('E');
    QString mantissa = e < 0 ? text : text.left(e);
    QString exponent = e < 0 ? QString() : text.mid(e + 1);
    if (mantissa.contains('.')) {
        while (mantissa.endsWith('0'))
            mantissa.chop(1);
        if (mantissa.endsWith('.')) mantissa.chop(1);
    }
    if (exponent.isEmpty()) return mantissa;
    int exp = exponent.toInt();
    // The exponent is rebuilt with a sign and at least two digits: 1.5e-7 gives mantissa "1.5" and
    // exponent "-07", so the text is "1.5E-07".
    return mantissa + (exp < 0 ? "E-" : "E+") + QString::number(std::abs(exp)).rightJustified(2, '0');
}

namespace {

// Parses a decimal number starting at pos (blanks are skipped, as the runtime's Val does when
// lenient); returns characters consumed or 0.
struct Parsed {
    double value = 0;
    bool any = false;
    int end = 0;
};

Parsed parseDecimal(const QString& text, bool skipBlanks) {
    Parsed p;
    QString digits;
    int i = 0;
    // With skipBlanks, blanks are passed over after the sign, the point and every mantissa digit,
    // so a lenient "1 2.5" reads 12.5. The exponent takes no blanks.
    auto skip = [&] {
        while (skipBlanks && i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
    };
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) digits += text[i++];
    skip();
    bool mantissaDigits = false;
    // Only ASCII digits count, although isDigit also accepts the digits of other scripts.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        digits += text[i++];
        mantissaDigits = true;
        skip();
    }
    if (i < text.size() && text[i] == '.') {
        digits += text[i++];
        skip();
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            digits += text[i++];
            mantissaDigits = true;
            skip();
        }
    }
    if (!mantissaDigits) return p;
    p.any = true;
    int mark = i;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        QString expo = "E";
        int j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) expo += text[j++];
        bool expDigits = false;
        while (j < text.size() && text[j].isDigit() && text[j].unicode() < 128) {
            expo += text[j++];
            expDigits = true;
        }
        if (expDigits) {
            digits += expo;
            i = j;
        } else {
            // An exponent letter without digits is not consumed: "12E" reads 12 with end at the
            // "E", which the strict readings then reject.
            i = mark;
        }
    }
    p.value = digits.toDouble();
    // Beyond a double is no number at all (an underflow is a plain 0).
    if (!std::isfinite(p.value)) return Parsed{};
    p.end = i;
    return p;
}

bool parseRadix(const QString& text, double& out) {
    QString t = text.trimmed();
    if (t.size() < 3 || t[0] != '&') return false;
    int base = t[1].toUpper() == 'H' ? 16 : t[1].toUpper() == 'O' ? 8 : 0;
    if (!base) return false;
    bool ok = false;
    qlonglong v = t.mid(2).toLongLong(&ok, base);
    // On bad digits ("&HZZ") the caller falls back to decimal parsing, which finds no digit at the
    // "&" and reads nothing.
    if (!ok) return false;
    out = double(v);
    return true;
}

} // namespace

double val(const QString& text) {
    double radix;
    if (parseRadix(text, radix)) return radix;
    return parseDecimal(text, true).value;
}

bool isNumeric(const QString& text) {
    double radix;
    if (parseRadix(text, radix)) return true;
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    Parsed p = parseDecimal(t, false);
    return p.any && p.end == t.size();
}

double toDouble(const QString& text) {
    double radix;
    if (parseRadix(text, radix)) return radix;
    QString t = text.trimmed();
    Parsed p = parseDecimal(t, false);
    if (!p.any || p.end != t.size()) throw ConversionError(text);
    return p.value;
}

long long roundHalfEven(double value) {
    const double r = std::nearbyint(value); // default rounding mode is to nearest, ties to even
    // 2^63 is exact as a double; every double below it and from -2^63 up converts exactly.
    constexpr double kLimit = 9223372036854775808.0;
    // The negated test also rejects NaN, for which every comparison is false. 2^63 itself is
    // excluded because long long ends one below it.
    if (!(r >= -kLimit && r < kLimit)) throw OverflowError(value);
    return static_cast<long long>(r);
}

int toInt(double value) {
    const long long n = roundHalfEven(value);
    // Checked after rounding: 2147483647.5 rounds to 2147483648 and overflows.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw OverflowError(value);
    return int(n);
}

int sliderValue(const QString& text, int def, int lo, int hi) {
    if (!isNumeric(text)) return def;
    const double v = toDouble(text);
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return int(roundHalfEven(v));
}

long long toLong(const QString& text) {
    return roundHalfEven(toDouble(text));
}

std::optional<long long> tryLong(const QString& text) {
    if (!isNumeric(text)) return std::nullopt;
    try {
        return toLong(text);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

bool toBool(const QString& text) {
    QString t = text.trimmed();
    if (t.compare("True", Qt::CaseInsensitive) == 0) return true;
    if (t.compare("False", Qt::CaseInsensitive) == 0) return false;
    // Any other text takes the strict reading: "-1" is true, "0" is false, "yes" throws.
    return toDouble(t) != 0;
}

QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace vb
