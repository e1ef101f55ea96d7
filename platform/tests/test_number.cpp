/*
 * Checks that numbers are formatted and parsed the same way whatever the process locale, and pins
 * down which texts count as numbers. ParseDouble and ParseInt accept white space around the number
 * but nothing else, while ScanDouble reads a number at the start and ignores what follows. A
 * failed call must leave its output alone, which the tables check with a starting value of -99.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/Number.h"

namespace {

// Switches the process to a locale with a decimal comma for one test.
class GermanLocale {
public:
    GermanLocale()
    {
        // The returned pointer may be overwritten by the next setlocale call, so the name is
        // copied into a string at once.
        m_previous = std::setlocale(LC_ALL, nullptr);
        // Systems spell the locale name differently. A refused name leaves the locale unchanged,
        // so the next can simply be tried.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_ALL, name)) {
                m_active = true;
                break;
            }
    }
    // Runs on a skip or a failed assertion too, so the comma cannot leak into other tests.
    ~GermanLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    bool Active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

void ExpectCLocaleResults()
{
    EXPECT_EQ(FormatNumber("%1.10f", 3.25), "3.2500000000");
    // -1234.5 lies exactly between -1.234e+03 and -1.235e+03, and the tie goes to the even digit.
    EXPECT_EQ(FormatNumber("%g|%d|%.3e", 0.5, 12345, -1234.5), "0.5|12345|-1.234e+03");
    EXPECT_EQ(FormatNumber("%s", std::string(300, 'x').c_str()).size(), 300u);
    double d = 0;
    EXPECT_TRUE(ParseDouble("2.5", d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(ParseDouble("2,5", d));
}

TEST(Number, FormattingAndParsingIgnoreTheLocale)
{
    ExpectCLocaleResults();
    GermanLocale german;
    if (!german.Active())
        GTEST_SKIP() << "no German locale installed";
    char buf[32];
    // Plain snprintf must show the comma first; otherwise the second round would prove nothing
    // about the locale.
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    ASSERT_STREQ(buf, "2,5") << "the locale did not take effect";
    ExpectCLocaleResults();
}

TEST(Number, ParseDouble)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"0", true, 0},      {"-1.5", true, -1.5}, {"+3", true, 3},     {" \t7.25\r\n", true, 7.25},
        {"1e3", true, 1000}, {".5", true, 0.5},    {"5.", true, 5},     {"", false, 0},
        {"  ", false, 0},    {"abc", false, 0},    {"1.5x", false, 0},  {"1 2", false, 0},
        {"+-1", false, 0},   {"++1", false, 0},    {"1e999", false, 0}, {"inf", false, 0},
        {"nan", false, 0},   {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        double out = -99;
        EXPECT_EQ(ParseDouble(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : -99) << c.text;
    }
}

TEST(Number, ScanDoubleReadsTheNumberAtTheStart)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Reading stops where the number can no longer go on: "1,5" gives 1 and "5-" gives 5. An
    // overflow such as 1e999 is still a failure.
    const Case cases[] = {
        {"12abc", true, 12}, {" \t-2.5e1x", true, -25}, {"+.5,", true, 0.5}, {"5-", true, 5},     {"1,5", true, 1},
        {"", false, 0},      {"-", false, 0},           {"+-1", false, 0},   {"-+1", false, 0},   {"--1", false, 0},
        {"x1", false, 0},    {"inf", false, 0},         {"nan", false, 0},   {"1e999", false, 0},
    };
    for (const auto& c : cases) {
        double out = -99;
        EXPECT_EQ(ScanDouble(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : -99) << c.text;
    }
}

TEST(Number, ParseInt)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {
        {"42", true, 42},
        {"-7", true, -7},
        {"+8", true, 8},
        {" 9 ", true, 9},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"1.0", false, 0},
        {"", false, 0},
        {"0x1F", false, 0},
        {"12a", false, 0},
    };
    for (const auto& c : cases) {
        int out = -99;
        EXPECT_EQ(ParseInt(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : -99) << c.text;
    }
    int64_t big = 0;
    EXPECT_TRUE(ParseInt64("-9223372036854775808", big));
    EXPECT_EQ(big, INT64_MIN);
    EXPECT_FALSE(ParseInt64("9223372036854775808", big));
}

} // namespace
