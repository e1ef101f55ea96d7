/*
 * Pins down the exact text that numbers, lengths and durations turn into. Most checks go through
 * FormatDouble, whose rounding, trimming and zero rules show up again in the FormatLength results.
 * Locale and job units are process-wide state, so tests that change them collect their strings
 * first and compare afterwards.
 */
#include "foundation/text/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/services/AppJobUnits.h"
#include "testsupport/AppScopes.h"

namespace {

// Apart from text, the fields follow the argument order of FormatDouble.
struct DoubleCase {
    double value;
    int width, decimals, minDecimals;
    const char* text;
};

} // namespace

TEST(NumberText, FormatDoubleTrimsTrailingZerosDownToTheMinimum)
{
    // Magnitudes above 1e15 print as zero. Trimming follows rounding: 2.0 with three decimals is
    // 2.000, cut back to 2.0 when one must stay. The sign is judged on the rounded value, so
    // -0.0006 keeps it as -0.001.
    const DoubleCase cases[] = {
        {2.0, 1, 3, 1, "2.0"},
        {1.5, 1, 3, 1, "1.5"},
        {2.0, 1, 3, 0, "2"},
        {1e16, 1, 2, 2, "0.00"},
        {-1e16, 1, 3, 1, "0.0"},
        {1e15, 0, 0, 0, "1000000000000000"}, // the limit itself is printed
        {100.0, 0, 2, 0, "100"},             // zeros before the point stay
        {0.1250, 0, 4, 2, "0.125"},
        {1.23456, 0, 3, 3, "1.235"}, // no trimming when the minimum is all of them
        {1.20, 0, 2, 5, "1.20"},     // nor when it is more
        {-0.5, 0, 3, 1, "-0.5"},
        {1.25, 8, 3, 1, "   1.25"}, // padded first, then trimmed
        {3.7, 0, -2, 0, "4"},       // negative decimals count as none
        // A value that rounds to zero has no sign, in the width asked for.
        {-0.0, 1, 3, 1, "0.0"},
        {-0.00004, 0, 4, 0, "0"},
        {-0.0001, 8, 3, 3, "   0.000"},
        {-0.0006, 0, 3, 1, "-0.001"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FormatDouble(c.value, c.width, c.decimals, c.minDecimals), c.text)
            << c.value << " " << c.width << " " << c.decimals << " " << c.minDecimals;
}

TEST(NumberText, FormatDoubleStaysInItsBuffer)
{
    const std::string text = FormatDouble(1.0 / 3.0, 0, 120, 120);
    // In full the text would be 122 characters, so it is cut at 99.
    EXPECT_EQ(text.size(), 99u);
    EXPECT_EQ(text.substr(0, 6), "0.3333");
}

TEST(NumberText, FormatDoubleWritesAPointInACommaLocale)
{
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    char plain[16];
    // Plain snprintf is the control: it proves the comma locale is active while the other strings
    // are made.
    std::snprintf(plain, sizeof plain, "%.1f", 1.5);
    const std::string formatted = FormatDouble(1.5, 1, 3, 1);
    const std::string length = FormatLength(2.25);
    // Reset before the checks, so later tests do not inherit the comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_STREQ(plain, "1,5"); // the locale really does use a comma
    EXPECT_EQ(formatted, "1.5");
    EXPECT_EQ(length, "2.25");
}

TEST(NumberText, FormatLengthUsesTheJobUnits)
{
    testsupport::ScopedUnits units(true);
    // Metric lengths round to three decimals and inches to four, both keeping at least one. These
    // strings must be made before the units switch below.
    const std::string mm[] = {FormatLength(1.23456), FormatLength(3.0), FormatLength(2e15)};
    SetMetric(false);
    const std::string inch[] = {FormatLength(1.23456), FormatLength(3.0), FormatLength(0.00004)};
    EXPECT_EQ(mm[0], "1.235");
    EXPECT_EQ(mm[1], "3.0");
    EXPECT_EQ(mm[2], "0.0");
    EXPECT_EQ(inch[0], "1.2346");
    EXPECT_EQ(inch[1], "3.0");
    EXPECT_EQ(inch[2], "0.0");
}

TEST(NumberText, FormatDurationCountsHoursBeyondADay)
{
    // Fractions are dropped, not rounded, so 59.9 stays at 59 seconds. Hours do not wrap: 90000 /
    // 3600 = 25. Negative and NaN input give zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {3725, "01:02:05"}, {90000, "25:00:00"},        {0, "00:00:00"}, {59.9, "00:00:59"}, {360000, "100:00:00"},
        {-5, "00:00:00"},   {std::nan(""), "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}
