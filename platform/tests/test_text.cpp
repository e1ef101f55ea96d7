#include <gtest/gtest.h>

#include "platform/Text.h"

namespace {

TEST(Text, Utf8ToUtf16ReplacesInvalidSequences)
{
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"ascii", "Ab", u"Ab"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
        {"truncated two-byte sequence at the end", "a\xC3", u"a\uFFFD"},
        {"truncated three-byte sequence is one replacement", "\xE2\x82z", u"\uFFFDz"},
        {"stray continuation byte",
         "a\x80"
         "b",
         u"a\uFFFDb"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bytes that never occur", "\xFF\xFE", u"\uFFFD\uFFFD"},
        {"embedded nul kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Text, Utf16ToUtf8ReplacesLoneSurrogates)
{
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600x"), "\xF0\x9F\x98\x80x");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, 'a'}), "\xEF\xBF\xBD"
                                                        "a");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDE00}), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{'a', 0xD83D}), "a\xEF\xBF\xBD");
    // An ASCII run before and after encoded code points, short and longer than a string holds inline.
    EXPECT_EQ(Utf16ToUtf8(u""), "");
    EXPECT_EQ(Utf16ToUtf8(u"ab\u00E9cd"), "ab\xC3\xA9"
                                          "cd");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(40, u'a')), std::string(40, 'a'));
    EXPECT_EQ(Utf16ToUtf8(std::u16string(20, u'a') + u"\u20AC" + std::u16string(20, u'b')),
              std::string(20, 'a') + "\xE2\x82\xAC" + std::string(20, 'b'));
}

TEST(Text, EveryCodePointSurvivesBothWays)
{
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x10000 ? 1 : 97)) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        std::u16string utf16;
        if (cp < 0x10000) {
            utf16 += static_cast<char16_t>(cp);
        } else {
            utf16 += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        const std::string utf8 = Utf16ToUtf8(utf16);
        ASSERT_EQ(Utf8ToUtf16(utf8), utf16) << std::hex << static_cast<unsigned>(cp);
    }
}

TEST(Text, Windows1252)
{
    EXPECT_EQ(Windows1252ToUtf8("A\x80\x9F\xE9\xFF"), "A\xE2\x82\xAC\xC5\xB8\xC3\xA9\xC3\xBF");
    // The five bytes the code page leaves undefined.
    EXPECT_EQ(Windows1252ToUtf16("\x81\x8D\x8F\x90\x9D"), u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(Windows1252ToUtf16("\x8C\x99"), u"\u0152\u2122");
}

TEST(Text, CompareNoCase)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Profile", "pROFILE", 0},
        {"\xC3\x89mile", "\xC3\xA9mile", 0}, // E-acute and e-acute
        {"\xC3\x97", "\xC3\xB7", -1},        // multiplication sign is not a capital of the division sign
        {"a", "B", -1},
        {"B", "a", 1},
        {"_", "a", -1}, // compared as lower case, so '_' sorts before letters
        {"ab", "abc", -1},
        {"", "", 0},
        {"z", "\xC3\xA0", -1},       // by code point: U+007A before U+00E0
        {"a\x80", "a\x81", -1},      // invalid bytes keep their order
        {"a\x80", "a\xC3\xBF", 1},   // and sort after every code point
        {"\xE0\xA0", "\xE0\xA1", 0}, // two cut-off sequences of one lead byte compare equal
        {"\xE0\xA0", "\xE1\xA0", -1},
        {"\xFF\x80", "\xC3\xBF\x80", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int got = CompareNoCase(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign);
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.sign == 0);
        EXPECT_EQ(FoldCaseKey(c.a) == FoldCaseKey(c.b), c.sign == 0); // a hash key agrees
        if (Utf16ToUtf8(Utf8ToUtf16(c.a)) == c.a && Utf16ToUtf8(Utf8ToUtf16(c.b)) == c.b) {
            const int got16 = CompareNoCase(Utf8ToUtf16(c.a), Utf8ToUtf16(c.b));
            EXPECT_EQ((got16 > 0) - (got16 < 0), c.sign);
        }
    }
    // Two different lone surrogates are different texts.
    EXPECT_FALSE(EqualsNoCase(std::u16string_view(u"\xD800"), std::u16string_view(u"\xD801")));
}

} // namespace
