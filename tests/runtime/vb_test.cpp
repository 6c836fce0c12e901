#include "runtime/vb.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

// Each case pairs a value with its expected text. 0.1 + 0.2 is not exactly 0.3 as a double, yet
// must print "0.3". 123456789012345 (15 digits) stays plain while 1e15 switches to the exponent
// form with a signed exponent, as does 1e-5.
TEST(NumberText, WritesNumbersAsTheLabelsShowThem) {
    const std::pair<double, const char*> cases[] = {
        {240, "240"},
        {-1, "-1"},
        {0.6, "0.6"},
        {0, "0"},
        {1.5, "1.5"},
        {1e15, "1E+15"},
        {123456789012345, "123456789012345"},
        {0.1 + 0.2, "0.3"},
        {-0.25, "-0.25"},
        {1e-5, "1E-05"},
    };
    for (auto [v, text] : cases)
        EXPECT_EQ(vb::str(v), text) << v;
}

TEST(NumberText, ReadsLenientlyAndStrictly) {
    const std::tuple<const char*, double, bool> cases[] = {
        // text, lenient value, strictly a number
        {"12", 12, true},   {" 12 ", 12, true}, {"12abc", 12, false}, {"", 0, false},
        {"abc", 0, false},  {"-1", -1, true},   {"0.6", 0.6, true},   {".5", 0.5, true},
        {"1 2", 12, false}, {"&H10", 16, true}, {"1E3", 1000, true},  {"+7", 7, true},
    };
    for (auto [text, lenient, strict] : cases) {
        EXPECT_DOUBLE_EQ(vb::val(text), lenient) << text;
        EXPECT_EQ(vb::isNumeric(text), strict) << text;
        if (strict)
            EXPECT_DOUBLE_EQ(vb::toDouble(text), lenient) << text;
        else
            EXPECT_THROW(vb::toDouble(text), vb::ConversionError) << text;
    }
}

// "2.5" and "-2.5" are ties and go to the even neighbour, 2 and -2; "3.5" goes up to 4; "2.51" is
// not a tie and rounds to 3.
TEST(NumberText, RoundsHalfToEven) {
    const std::pair<const char*, long long> cases[] = {
        {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"2.51", 3}, {"7", 7}};
    for (auto [text, n] : cases)
        EXPECT_EQ(vb::toLong(text), n) << text;
}

// Called with default -1540, low end -3000 and high end 0. "500" clamps to 0 and "-3500" to -3000;
// "abc", "" and "1e400" are no number and give the default. "-1540.5" rounds half-even to -1540,
// "-1541.5" to -1542, and a 25-digit negative clamps to -3000 instead of failing.
TEST(NumberText, ASliderTakesTheNearerEndOfItsRangeAndItsDefaultForNoNumber) {
    const std::pair<const char*, int> cases[] = {
        {"500", 0},         {"-3500", -3000}, {"1e400", -1540},
        {"abc", -1540},     {"", -1540},      {"-1540.5", -1540},
        {"-1541.5", -1542}, {"1000.01", 0},   {"-8888888888888888888888880", -3000},
    };
    for (auto [text, n] : cases)
        EXPECT_EQ(vb::sliderValue(text, -1540, -3000, 0), n) << text;
}

// Any nonzero number is true, including "2" and "-1"; the words are read regardless of case; a
// word other than true or false throws.
TEST(NumberText, ReadsTruthValuesOfOptionButtons) {
    const std::pair<const char*, bool> cases[] = {{"True", true}, {"False", false}, {"1", true}, {"0", false},
                                                  {"-1", true},   {"true", true},   {"2", true}};
    for (auto [text, on] : cases)
        EXPECT_EQ(vb::toBool(text), on) << text;
    EXPECT_THROW(vb::toBool("yes"), vb::ConversionError);
}

// Texts a hand-edited settings file or a station can hold. Every conversion is defined for each:
// a number past what its result can hold fails as a text that is no number does, and nothing
// reads as an infinity.
TEST(NumberText, HostileTextsConvertOrFailCleanly) {
    // One text and what every conversion must make of it.
    struct Case {
        const char* text;
        double lenient;
        bool numeric;
        std::optional<long long> whole; // toLong, or nothing where it must throw
    };
    // A 401-digit number, far beyond any double: val gives 0, it is not numeric and has no whole
    // value.
    const QString fourHundredDigits = "1" + QString(400, '0');
    // "9223372036854775807" rounds to 2^63 as a double, one past the largest long long, so toLong
    // throws; 9223372036854774784 is 2^63 - 1024, the largest double below 2^63, and converts
    // exactly. A read past the double range gives 0 leniently, even with trailing text
    // ("1e400abc"), while "1e308abc" keeps 1e308. "2,5" stops at the comma; "0x10" is not hex,
    // only "&H" is.
    const Case cases[] = {
        {"8888888888888888888888880", 8.88888888888888888888888e24, true, std::nullopt},
        {"1e400", 0, false, std::nullopt},
        {"-1e400", 0, false, std::nullopt},
        {"1e308", 1e308, true, std::nullopt},
        {"-1.7976931348623157e308", -1.7976931348623157e308, true, std::nullopt},
        {"1e-400", 0, true, 0},
        {"9223372036854775807", 9223372036854775807.0, true, std::nullopt}, // rounds up to 2^63
        {"9223372036854774784", 9223372036854774784.0, true, 9223372036854774784LL},
        {"-9223372036854775808", -9223372036854775808.0, true, std::numeric_limits<long long>::min()},
        {"&H7FFFFFFFFFFFFFFF", 9223372036854775807.0, true, std::nullopt},
        {"&HFFFFFFFFFFFFFFFFF", 0, false, std::nullopt},
        {"INF", 0, false, std::nullopt},
        {"-Infinity", 0, false, std::nullopt},
        {"NaN", 0, false, std::nullopt},
        {"2,5", 2, false, std::nullopt},
        {"0x10", 0, false, std::nullopt},
        {"1e308abc", 1e308, false, std::nullopt},
        {"1e400abc", 0, false, std::nullopt},
    };
    // SCOPED_TRACE puts the text on every failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(vb::val(c.text), c.lenient);
        EXPECT_EQ(vb::isNumeric(c.text), c.numeric);
        if (c.numeric)
            EXPECT_DOUBLE_EQ(vb::toDouble(c.text), c.lenient);
        else
            EXPECT_THROW(vb::toDouble(c.text), vb::ConversionError);
        // tryLong and toLong must agree: a value where tryLong gives one, a throw where it gives
        // none.
        EXPECT_EQ(vb::tryLong(c.text), c.whole);
        if (c.whole)
            EXPECT_EQ(vb::toLong(c.text), *c.whole);
        else
            EXPECT_THROW(vb::toLong(c.text), vb::ConversionError);
    }
    EXPECT_EQ(vb::val(fourHundredDigits), 0);
    EXPECT_FALSE(vb::isNumeric(fourHundredDigits));
    EXPECT_FALSE(vb::tryLong(fourHundredDigits));
}

// Infinity and NaN make str, roundHalfEven and toInt throw OverflowError rather than produce text
// or a wrapped number.
TEST(NumberText, NumbersBeyondTheirDestinationOverflowInsteadOfWrapping) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double v : {inf, -inf, nan}) {
        EXPECT_THROW(vb::str(v), vb::OverflowError) << v;
        EXPECT_THROW(vb::roundHalfEven(v), vb::OverflowError) << v;
        EXPECT_THROW(vb::toInt(v), vb::OverflowError) << v;
    }
    // toInt rounds half-even before its range check: 2147483647.5 rounds to 2147483648, one past
    // the int range, and throws; -2147483648.5 rounds to the even -2147483648, which fits;
    // 2147483647.4 rounds down and fits.
    const std::pair<double, std::optional<int>> cases[] = {
        {2147483647.4, 2147483647},    {2147483647.5, std::nullopt}, {-2147483648.5, -2147483648},
        {-2147483649.0, std::nullopt}, {8.9e24, std::nullopt},       {-1540.5, -1540},
    };
    for (auto [v, n] : cases) {
        if (n)
            EXPECT_EQ(vb::toInt(v), *n) << v;
        else
            EXPECT_THROW(vb::toInt(v), vb::OverflowError) << v;
    }
}
