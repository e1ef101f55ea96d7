#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/imaging/utByteMap.h"
#include "testsupport/TestEnvironment.h"

namespace {

// Rows of '0'-'9' cells, top row first.
void Load(utByteMap& map, const std::vector<std::string>& rows)
{
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x)
            map.At(x, y) = uint8_t(rows[y][x] - '0');
}

std::vector<std::string> Dump(const utByteMap& map)
{
    std::vector<std::string> rows(map.GetHeight());
    for (int y = 0; y < map.GetHeight(); ++y)
        for (int x = 0; x < map.GetWidth(); ++x)
            rows[y] += char('0' + map.At(x, y));
    return rows;
}

} // namespace

TEST(utByteMap, FloodFillSetsTheFourConnectedRegion)
{
    struct Case {
        const char* name;
        std::vector<std::string> before;
        int x, y;
        uint8_t value;
        std::vector<std::string> after;
    } cases[] = {
        {"open map", {"000", "000", "000"}, 1, 1, 5, {"555", "555", "555"}},
        {"wall keeps the fill on its side", {"00100", "00100", "00100"}, 0, 2, 7, {"77100", "77100", "77100"}},
        {"diagonal gaps do not connect", {"0010", "0101", "1000"}, 0, 0, 3, {"3310", "3101", "1000"}},
        {"fills the region of the seed's value", {"2220", "2022", "2222"}, 3, 2, 9, {"9990", "9099", "9999"}},
        {"winding region up and down",
         {"01000", "01010", "00010", "11110", "00000"},
         0,
         0,
         4,
         {"41444", "41414", "44414", "11114", "44444"}},
        {"same value changes nothing", {"010", "000"}, 0, 0, 0, {"010", "000"}},
    };
    for (const Case& c : cases) {
        utByteMap map(int(c.before[0].size()), int(c.before.size()));
        Load(map, c.before);
        map.FloodFill(c.x, c.y, c.value);
        EXPECT_EQ(Dump(map), c.after) << c.name;
    }
}

TEST(utByteMap, FloodFillOutsideTheMapDoesNothing)
{
    utByteMap map(3, 2);
    const int outside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}};
    for (const auto& p : outside) {
        map.FloodFill(p[0], p[1], 1);
        EXPECT_EQ(Dump(map), (std::vector<std::string>{"000", "000"})) << p[0] << " " << p[1];
    }
    utByteMap empty(0, 5);
    EXPECT_FALSE(empty.HasData());
    EXPECT_EQ(empty.GetHeight(), 0);
    empty.FloodFill(0, 0, 1);
}

// One corridor a cell wide winding through 4000 x 4000 cells: every row of it is a run of one
// cell, so a fill that recursed per run would nest millions of calls deep.
TEST(utByteMap, FloodFillFollowsAVeryLongCorridor)
{
    const int size = 4000;
    utByteMap map(size, size);
    ASSERT_TRUE(map.HasData());
    for (int x = 1; x < size; x += 2) {
        int gap = (x / 2) % 2 == 0 ? size - 1 : 0; // alternately at the bottom and the top
        for (int y = 0; y < size; ++y)
            map.At(x, y) = y == gap ? 0 : 1;
    }
    map.FloodFill(0, 0, 2);

    long filled = 0, walls = 0, other = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t v = map.At(x, y);
            (v == 2 ? filled : v == 1 ? walls : other)++;
        }
    EXPECT_EQ(filled, long(size / 2) * size + size / 2);
    EXPECT_EQ(walls, long(size / 2) * (size - 1));
    EXPECT_EQ(other, 0);
    EXPECT_EQ(map.At(size - 2, size - 1), 2); // the far end of the corridor
}

TEST(utByteMap, CopiesNeedTwoMapsOfOneSize)
{
    utByteMap a(4, 3), b(4, 3), wide(5, 3), none(-1, 3);
    a.At(3, 2) = 9;
    a.At(0, 0) = 4;
    EXPECT_TRUE(a.SameSize(b));
    EXPECT_FALSE(a.SameSize(wide));
    EXPECT_FALSE(none.SameSize(none));
    EXPECT_FALSE(a.CopyFrom(a));
    EXPECT_FALSE(wide.CopyFrom(a));
    EXPECT_FALSE(none.CopyFrom(a));
    ASSERT_TRUE(b.CopyFrom(a));
    EXPECT_EQ(Dump(b), Dump(a));

    auto copy = a.Clone(true);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Dump(*copy), Dump(a));
    auto blank = a.Clone(false);
    ASSERT_TRUE(blank);
    EXPECT_EQ(Dump(*blank), (std::vector<std::string>{"0000", "0000", "0000"}));
    EXPECT_EQ(none.Clone(true), nullptr);

    a.Clear();
    EXPECT_EQ(Dump(a), Dump(*blank));
}
