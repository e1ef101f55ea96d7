/*
 * Pins down the byte layout that geometry values have in an archive, and that reading restores
 * them. Values are stored into a memory stream, its bytes are compared as raw doubles, and the
 * same bytes are loaded again. One serialize function serves both directions, with the archive's
 * mode deciding whether it writes or reads. Changing a layout here would make data stored earlier
 * unreadable.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "foundation/ge/geArchive.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"
#include "testsupport/TestEnvironment.h"

TEST(geArchive, PointsAreTheirDoublesWithNothingElse)
{
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar << gePoint3(1, 2, 3) << gePoint2(-0.5, 1e300);
    }
    const std::vector<uint8_t>& bytes = stream.Bytes();
    // Three doubles and two doubles of 8 bytes each, with no count, tag or padding.
    ASSERT_EQ(bytes.size(), 40u);
    const double expected[5] = {1, 2, 3, -0.5, 1e300};
    for (int i = 0; i < 5; ++i) {
        double v;
        // Copied out because a byte buffer need not be aligned for a double.
        std::memcpy(&v, bytes.data() + 8 * i, 8);
        EXPECT_EQ(v, expected[i]) << i;
    }
    // 1.0 has the bit pattern 0x3FF0000000000000, so its last two bytes are F0 and 3F.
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
    // The point needs 24 bytes: x and y use 16, and the 4 left are too few for z.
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

namespace {

std::vector<double> Doubles(const std::vector<uint8_t>& bytes)
{
    std::vector<double> values(bytes.size() / 8);
    std::memcpy(values.data(), bytes.data(), values.size() * 8);
    return values;
}

// Takes the value by copy, because the serialize functions also load and so need an object they
// may change.
template <class Value, class Serialize> std::vector<uint8_t> Stored(Value value, Serialize serialize)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    serialize(ar, value);
    return stream.Bytes();
}

// The caller supplies the starting value, so a test can begin with contents that loading has to
// replace.
template <class Value, class Serialize>
Value Loaded(const std::vector<uint8_t>& bytes, Value value, Serialize serialize)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    serialize(ar, value);
    return value;
}

} // namespace

TEST(geArchive, MatricesAreTheirDoublesRowAfterRow)
{
    double nine[9], sixteen[16];
    for (int i = 0; i < 16; ++i) {
        // Every element differs, so a swapped row or column would show in the bytes.
        sixteen[i] = i + 0.5;
        if (i < 9)
            nine[i] = i + 0.5;
    }
    const geMatrix3 m3(nine);
    const geMatrix4 m4(sixteen);
    const auto b3 = Stored(m3, SerializeGeMatrix3);
    const auto b4 = Stored(m4, SerializeGeMatrix4);
    ASSERT_EQ(b3.size(), 72u);
    ASSERT_EQ(b4.size(), 128u);
    EXPECT_EQ(Doubles(b3), std::vector<double>(nine, nine + 9));
    EXPECT_EQ(Doubles(b4), std::vector<double>(sixteen, sixteen + 16));
    const geMatrix3 back3 = Loaded(b3, geMatrix3(), SerializeGeMatrix3);
    const geMatrix4 back4 = Loaded(b4, geMatrix4(), SerializeGeMatrix4);
    EXPECT_EQ(back3[2].y, m3[2].y);
    EXPECT_EQ(back4[3].w, m4[3].w);
    // Storing the loaded matrix again compares all its elements, not just the one checked above.
    EXPECT_EQ(Stored(back3, SerializeGeMatrix3), b3);
    EXPECT_EQ(Stored(back4, SerializeGeMatrix4), b4);

    EXPECT_EQ(Doubles(Stored(gePoint3(1, 2, 3), SerializeGePoint3)), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Loaded(Stored(gePoint2(4, 5), SerializeGePoint2), gePoint2(), SerializeGePoint2), gePoint2(4, 5));
}

TEST(geArchive, BoxIsItsCornersAndAnUnsetBoxReadsBackUnset)
{
    const auto unset = Stored(geBox2(), SerializeGeBox2);
    EXPECT_EQ(Doubles(unset), std::vector<double>(4, DBL_MAX));
    // Starts from a set box, so the unset state can only come from the bytes.
    EXPECT_TRUE(Loaded(unset, geBox2({1, 1}, {2, 2}), SerializeGeBox2).isUnset());

    const geBox2 box({-1, 2}, {3, 4});
    const auto bytes = Stored(box, SerializeGeBox2);
    EXPECT_EQ(Doubles(bytes), (std::vector<double>{-1, 2, 3, 4}));
    const geBox2 back = Loaded(bytes, geBox2(), SerializeGeBox2);
    EXPECT_EQ(back.min, box.min);
    EXPECT_EQ(back.max, box.max);

    // A corner holding DBL_MAX in x or y is left out; the box is the other corner.
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        // Written as two bare points, the same layout as a box. DBL_MAX in x alone is enough to
        // discard the first corner, even though its y is 1.
        ar << gePoint2(DBL_MAX, 1) << gePoint2(5, 6);
    }
    const geBox2 half = Loaded(stream.Bytes(), geBox2(), SerializeGeBox2);
    EXPECT_EQ(half.min, gePoint2(5, 6));
    EXPECT_EQ(half.max, gePoint2(5, 6));
}
