#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/ge/geArchive.h"
#include "testsupport/TestEnvironment.h"

TEST(geArchive, PointsAreTheirDoublesWithNothingElse)
{
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar << gePoint3(1, 2, 3) << gePoint2(-0.5, 1e300);
    }
    const std::vector<uint8_t>& bytes = stream.Bytes();
    ASSERT_EQ(bytes.size(), 40u);
    const double expected[5] = {1, 2, 3, -0.5, 1e300};
    for (int i = 0; i < 5; ++i) {
        double v;
        std::memcpy(&v, bytes.data() + 8 * i, 8);
        EXPECT_EQ(v, expected[i]) << i;
    }
    EXPECT_EQ(bytes[7], 0x3F); // little-endian: 1.0 ends with its sign and exponent byte
    EXPECT_EQ(bytes[6], 0xF0);

    Archive in(stream, Archive::Load);
    gePoint3 p3;
    gePoint2 p2;
    in >> p3 >> p2;
    EXPECT_EQ(p3, gePoint3(1, 2, 3));
    EXPECT_EQ(p2, gePoint2(-0.5, 1e300));
}

TEST(geArchive, TruncatedPointThrowsEndOfFile)
{
    std::vector<uint8_t> bytes(20, 0); // two and a half doubles
    MemoryArchiveStream stream(bytes);
    Archive in(stream, Archive::Load);
    gePoint3 p;
    try {
        in >> p;
        FAIL() << "read past the stream";
    } catch (const ArchiveError& e) {
        EXPECT_EQ(e.GetCause(), ArchiveError::EndOfFile);
    }
}
