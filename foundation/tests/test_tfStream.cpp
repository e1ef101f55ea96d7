#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tests/tfTestSupport.h"
#include "testsupport/TestEnvironment.h"

using tftest::U16;

TEST(tfStream, ValueEncodingsAreLittleEndianAndPacked)
{
    tfMemoryIO s;
    const uint16_t u16 = 0x1234;
    const uint32_t u32 = 0xA1B2C3D4;
    const double d = 1.5;
    ASSERT_TRUE(tfWrite2(&s, &u16));
    ASSERT_TRUE(tfWrite4(&s, &u32));
    ASSERT_TRUE(tfWrite8(&s, &d));
    ASSERT_TRUE(tfWriteSizedInt(&s, -2));
    ASSERT_TRUE(tfWriteString(&s, u"Ab"));
    const std::vector<uint8_t> expected = {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0, 0, 0, 0,   0, 0,   0xF8, 0x3F,
                                           4,    0,    0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 0, 'A', 0, 'b', 0};
    EXPECT_EQ(s.Bytes(), expected);

    tfMemoryIO r(s.Bytes());
    uint16_t a = 0;
    uint32_t b = 0;
    double c = 0;
    int32_t e = 0;
    std::u16string text;
    EXPECT_TRUE(tfRead2(&r, &a) && tfRead4(&r, &b) && tfRead8(&r, &c) && tfReadSizedInt(&r, e) &&
                tfReadString(&r, text));
    EXPECT_EQ(a, u16);
    EXPECT_EQ(b, u32);
    EXPECT_EQ(c, d);
    EXPECT_EQ(e, -2);
    EXPECT_EQ(text, u"Ab");
    EXPECT_TRUE(r.IsAtEnd());
}

TEST(tfStream, StringLimitsAndEmptyText)
{
    EXPECT_EQ(tfStringSize(std::u16string(65535, u'x')), 131073u);
    tfMemoryIO s;
    EXPECT_TRUE(tfWriteString(&s, std::u16string(65535, u'x')));
    EXPECT_EQ(s.Bytes().size(), 131073u);
    EXPECT_FALSE(tfWriteString(&s, std::u16string(65536, u'x')));

    // An empty text is the marker and a zero count, and reads back empty.
    tfMemoryIO e;
    ASSERT_TRUE(tfWriteString(&e, u""));
    EXPECT_EQ(e.Bytes(), (std::vector<uint8_t>{1, 0, 0}));
    tfMemoryIO r(e.Bytes());
    std::u16string text = u"old";
    EXPECT_TRUE(tfReadString(&r, text));
    EXPECT_TRUE(text.empty());

    // The marker byte must be 1.
    tfMemoryIO bad(std::vector<uint8_t>{2, 0, 0});
    EXPECT_FALSE(tfReadString(&bad, text));
}

TEST(tfStream, SizedIntWithAnotherCountIsRefused)
{
    tfMemoryIO s(std::vector<uint8_t>{8, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    int32_t value = 7;
    EXPECT_FALSE(tfReadSizedInt(&s, value));
    EXPECT_EQ(value, 7);
}

TEST(tfStream, ZeroByteTransfersAndMissingStreamsFail)
{
    tfMemoryIO s;
    uint8_t b = 0;
    EXPECT_FALSE(s.Write(&b, 0));
    EXPECT_FALSE(s.Read(&b, 0));
    EXPECT_FALSE(tfWrite1(nullptr, &b));
    EXPECT_FALSE(s.Read(&b, 1)); // past the end
    EXPECT_FALSE(s.Seek(1, false));
}

TEST(tfStream, FileStreamReadsWritesSeeksAndKnowsWhatIsLeft)
{
    const auto path = testsupport::FreshFolder("tfStream") / "stream.bin";
    {
        tfFileIO w(path, true);
        ASSERT_FALSE(w.IsFailed());
        const uint32_t v = 0x01020304;
        EXPECT_TRUE(tfWrite4(&w, &v));
        EXPECT_TRUE(tfWrite4(&w, &v));
        uint8_t b = 0;
        EXPECT_FALSE(w.Write(&b, 0));
        EXPECT_FALSE(w.Read(&b, 1)); // opened for writing
    }
    tfFileIO r(path, false);
    ASSERT_FALSE(r.IsFailed());
    EXPECT_EQ(r.GetRemaining(), 8);
    EXPECT_TRUE(r.Seek(6, false));
    EXPECT_EQ(r.GetRemaining(), 2);
    uint16_t v = 0;
    EXPECT_TRUE(tfRead2(&r, &v));
    EXPECT_EQ(v, 0x0102);
    EXPECT_FALSE(r.IsAtEnd());
    EXPECT_FALSE(tfRead2(&r, &v));
    EXPECT_TRUE(r.IsAtEnd());

    EXPECT_TRUE(tfFileIO("", false).IsFailed());
    EXPECT_TRUE(tfFileIO(path.parent_path() / "missing.bin", false).IsFailed());
}
