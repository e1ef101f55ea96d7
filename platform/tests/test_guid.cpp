#include <gtest/gtest.h>

#include <set>

#include "platform/Archive.h"
#include "platform/Guid.h"

namespace {

// The identifier that leads every tagged file: its bytes on disk and its text.
const uint8_t kTaggedIdBytes[16] = {0x7D, 0x82, 0xAE, 0xA4, 0x91, 0x69, 0xF7, 0x43,
                                    0xA3, 0x75, 0x09, 0xDD, 0xF9, 0x13, 0x59, 0xE7};
const char* const kTaggedIdText = "{A4AE827D-6991-43F7-A375-09DDF91359E7}";

TEST(Guid, TextAndBytesOfAKnownIdentity)
{
    GUID g;
    ASSERT_TRUE(GUID::FromString(kTaggedIdText, g));
    EXPECT_EQ(g.Data1, 0xA4AE827Du);
    EXPECT_EQ(g.Data2, 0x6991);
    EXPECT_EQ(g.Data3, 0x43F7);
    uint8_t bytes[16];
    g.ToBytes(bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), std::vector<uint8_t>(kTaggedIdBytes, kTaggedIdBytes + 16));
    EXPECT_EQ(g.ToString(), kTaggedIdText);
    EXPECT_EQ(g.ToString(GUID::TextForm::PlainLower), "a4ae827d-6991-43f7-a375-09ddf91359e7");

    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar << g;
    }
    EXPECT_EQ(stream.Bytes(), std::vector<uint8_t>(kTaggedIdBytes, kTaggedIdBytes + 16));
    Archive in(stream, Archive::Load);
    GUID back{};
    in >> back;
    EXPECT_EQ(back, g);
}

TEST(Guid, FromStringAcceptsBothFormsAndRejectsOthers)
{
    GUID g;
    EXPECT_TRUE(GUID::FromString("a4ae827d-6991-43f7-a375-09ddf91359e7", g));
    EXPECT_EQ(g, GUID::FromBytes(kTaggedIdBytes));

    const GUID before = GUID::Create();
    for (const char* bad : {"", "{}", "A4AE827D-6991-43F7-A375-09DDF91359E7}", "{A4AE827D-6991-43F7-A375-09DDF91359E7",
                            "(A4AE827D-6991-43F7-A375-09DDF91359E7)", "{A4AE827D-6991-43F7-A375-09DDF91359EG}",
                            "{A4AE827D-6991-43F7-A37509-DDF91359E7}", "{A4AE827D+6991-43F7-A375-09DDF91359E7}",
                            "{A4AE827D-6991-43F7-A375-09DDF91359E7 }", "A4AE827D69911-43F7-A375-09DDF91359E7"}) {
        GUID out = before;
        EXPECT_FALSE(GUID::FromString(bad, out)) << bad;
        EXPECT_EQ(out, before) << bad;
    }
}

TEST(Guid, CreateMakesDistinctRandomIdentities)
{
    std::set<GUID> seen;
    for (int i = 0; i < 100; ++i) {
        const GUID g = GUID::Create();
        EXPECT_FALSE(g.IsNull());
        EXPECT_EQ(g.Data3 >> 12, 4);        // random version
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80); // standard variant
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_TRUE(GUID::Null().IsNull());
}

TEST(Guid, OrderIsThatOfTheBytes)
{
    GUID a{}, b{};
    a.Data1 = 0x01000000; // bytes 00 00 00 01
    b.Data1 = 0x00000002; // bytes 02 00 00 00
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a < a);
    EXPECT_NE(a, b);
}

} // namespace
