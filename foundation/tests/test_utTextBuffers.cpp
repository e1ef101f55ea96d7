/*
 * Checks four functions that convert between UTF-8 and UTF-16 or copy UTF-16 text, each returning
 * a pointer into a buffer of its own. The buffer is reused, so a result stays readable while the
 * other three functions are called but is overwritten by the next call to the same one. Null gives
 * null, whereas an empty text gives an empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/text/utTextBuffers.h"

TEST(utTextBuffers, ConvertBothWaysAndNoneForNone)
{
    EXPECT_EQ(std::u16string(utChar_LPCTSTR("Fr\xC3\xA4se \xE2\x82\xAC")), u"Fr\u00e4se \u20ac");
    EXPECT_EQ(std::string(utLPCTSTR_Char(u"Fr\u00e4se \u20ac")), "Fr\xC3\xA4se \xE2\x82\xAC");
    EXPECT_EQ(std::u16string(utChar_LPCTSTR("")), u"");
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    EXPECT_EQ(std::u16string(utChar_LPCTSTR("a\xFF"
                                            "b")),
              u"a\uFFFDb"); // not UTF-8
    EXPECT_EQ(utChar_LPCTSTR(nullptr), nullptr);
    EXPECT_EQ(utLPCTSTR_Char(nullptr), nullptr);
    EXPECT_EQ(utCopyToTextBufferA(nullptr), nullptr);
    EXPECT_EQ(utCopyToTextBufferB(nullptr), nullptr);
}

TEST(utTextBuffers, EachCallOverwritesOnlyItsOwnBuffer)
{
    const char16_t* a = utCopyToTextBufferA(u"first");
    const char16_t* b = utCopyToTextBufferB(u"second");
    const char16_t* wide = utChar_LPCTSTR("third");
    const char* narrow = utLPCTSTR_Char(u"fourth");
    EXPECT_EQ(std::u16string(a), u"first");
    EXPECT_EQ(std::u16string(b), u"second");
    EXPECT_EQ(std::u16string(wide), u"third");
    EXPECT_EQ(std::string(narrow), "fourth");
    // The pointer is taken again, since a buffer that grows may move.
    a = utCopyToTextBufferA(u"again");
    EXPECT_EQ(std::u16string(a), u"again");
    EXPECT_EQ(std::u16string(b), u"second");
    // A buffer's own text given back to it.
    EXPECT_EQ(std::u16string(utCopyToTextBufferA(a)), u"again");
}

// The buffers grow to the text: nothing is cut short, refused or replaced for its length.
TEST(utTextBuffers, LongTextsAreConvertedWhole)
{
    // Longer than 65535, so a length kept in 16 bits would show.
    const std::string longNarrow(70000, 'n');
    const std::u16string longWide(70000, u'\u00e9'); // two bytes each in UTF-8
    EXPECT_EQ(std::u16string(utChar_LPCTSTR(longNarrow.c_str())), std::u16string(70000, u'n'));
    EXPECT_EQ(std::string(utLPCTSTR_Char(longWide.c_str())).size(), 140000u);
    EXPECT_EQ(std::u16string(utCopyToTextBufferA(longWide.c_str())), longWide);
    EXPECT_EQ(std::u16string(utCopyToTextBufferB(longWide.c_str())), longWide);
}
