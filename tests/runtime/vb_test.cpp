#include "runtime/vb.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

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

TEST(NumberText, RoundsHalfToEven) {
    const std::pair<const char*, long long> cases[] = {
        {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"2.51", 3}, {"7", 7}};
    for (auto [text, n] : cases)
        EXPECT_EQ(vb::toLong(text), n) << text;
}

TEST(NumberText, ReadsTruthValuesOfOptionButtons) {
    const std::pair<const char*, bool> cases[] = {{"True", true}, {"False", false}, {"1", true}, {"0", false},
                                                  {"-1", true},   {"true", true},   {"2", true}};
    for (auto [text, on] : cases)
        EXPECT_EQ(vb::toBool(text), on) << text;
    EXPECT_THROW(vb::toBool("yes"), vb::ConversionError);
}
