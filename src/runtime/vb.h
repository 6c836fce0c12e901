#pragma once
// Number and text conversions with the rules the suite's stored texts and labels depend on:
// 15 significant digits, "." as the decimal separator, no leading zero dropped ("0.6"),
// whole numbers without a decimal point ("-1"), and rounding half to even.
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

namespace vb {

// A text that is not a number where a strict conversion needs one, or a number that the
// conversion cannot hold.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text);

protected:
    explicit ConversionError(const std::string& message) : std::runtime_error(message) {}
};

// A number beyond what its destination holds (an infinity, a whole number past 64 bits).
class OverflowError : public ConversionError {
public:
    explicit OverflowError(double value);
};

// Every reading below takes any text: a number written past the range of a double ("1e400",
// four hundred digits) is no number, as the original runtime refused it, so no infinity ever
// comes out of a text and none can be written back.

// The largest whole number str() writes with every digit (fifteen nines): a count kept as text
// steps by one exactly up to here.
constexpr double kLargestExactCount = 999999999999999.0;

// The text of a number: 15 significant digits, shortest form ("240", "-1", "0.6", "1E+15").
// An infinity or NaN has no text: OverflowError.
QString str(double value);

// Lenient reading: the longest leading number, blanks ignored, "&H"/"&O" prefixes; 0 when none
// (and when the number is beyond a double).
double val(const QString& text);

// Strict reading: the whole text (blanks around it allowed) must be a finite number, or
// ConversionError is thrown. An empty text is not a number.
double toDouble(const QString& text);

// True when toDouble would succeed.
bool isNumeric(const QString& text);

// Whole number with rounding half to even (2.5 -> 2, 3.5 -> 4), strict like toDouble; a number
// beyond 64 bits is a ConversionError too.
long long toLong(const QString& text);
// toLong without the throw: nothing for a text that is no number or beyond 64 bits.
std::optional<long long> tryLong(const QString& text);
// Rounds half to even; OverflowError for a value that is not finite or beyond 64 bits.
long long roundHalfEven(double value);
// The whole number an integer property takes from a number: rounded half to even, as an
// assignment does; OverflowError beyond the range of int.
int toInt(double value);
// The value a slider takes from a stored text: a number is rounded half to even and brought to
// the nearer end of lo..hi; a text that is no number gives def.
int sliderValue(const QString& text, int def, int lo, int hi);

// A truth value as stored by option buttons: "True"/"False" (any case) or a number, non-zero
// being true. Throws ConversionError for other texts.
bool toBool(const QString& text);
QString boolText(bool value); // "True" / "False"

} // namespace vb
