#pragma once
// Number and text conversions with the rules the suite's stored texts and labels depend on:
// 15 significant digits, "." as the decimal separator, no leading zero dropped ("0.6"),
// whole numbers without a decimal point ("-1"), and rounding half to even.
#include <QString>
#include <stdexcept>

namespace vb {

// A text that is not a number where a strict conversion needs one.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text);
};

// The text of a number: 15 significant digits, shortest form ("240", "-1", "0.6", "1E+15").
QString str(double value);

// Lenient reading: the longest leading number, blanks ignored, "&H"/"&O" prefixes; 0 when none.
double val(const QString& text);

// Strict reading: the whole text (blanks around it allowed) must be a number, or
// ConversionError is thrown. An empty text is not a number.
double toDouble(const QString& text);

// True when toDouble would succeed.
bool isNumeric(const QString& text);

// Whole number with rounding half to even (2.5 -> 2, 3.5 -> 4), strict like toDouble.
long long toLong(const QString& text);
long long roundHalfEven(double value);

// A truth value as stored by option buttons: "True"/"False" (any case) or a number, non-zero
// being true. Throws ConversionError for other texts.
bool toBool(const QString& text);
QString boolText(bool value); // "True" / "False"

} // namespace vb
