// The older height file: header, origin block, the run-length mask of marked cells and their
// heights, and every way a damaged file must fail with an empty grid.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "components/rlfLegacyHeightFile.h"
#include "components/tests/LegacyHeightFixtures.h"
#include "testsupport/TestEnvironment.h"

// In a mask byte the high bit marks and the low seven bits count, so 0x85 is five marked cells.
// The runs 5 + 5 + 2 cover the 4 x 3 grid exactly, and the 5 + 2 marked cells take the heights 1
// to 7 in file order. The file starts with the top row but grid row 0 is the bottom one, so the
// first height, 1, lands at (0, 2).
TEST(rlfLegacyHeightFile, ReadsTheMaskRunsAndTheHeightsTopRowFirst)
{
    cmMeshModel grid;
    ASSERT_TRUE(ReadLegacyHeightFile(legacytest::Bytes(legacytest::Sample()), grid));
    ASSERT_EQ(grid.GetColumns(), 4);
    ASSERT_EQ(grid.GetRows(), 3);
    EXPECT_FLOAT_EQ(grid.GetRealWidth(), 8.0f);
    EXPECT_FLOAT_EQ(grid.GetRealHeight(), 6.0f);
    EXPECT_FLOAT_EQ(grid.GetOriginX(), -2.5f);
    EXPECT_FLOAT_EQ(grid.GetOriginY(), 1.0f);
    EXPECT_FLOAT_EQ(grid.GetZBase(), 0.5f);
    // 0x85 marks the top row and the middle row's first cell, 0x05 skips five, 0x82 marks the
    // bottom row's last two; skipped cells hold 0.
    const float expected[3][4] = {{0, 0, 6, 7}, {5, 0, 0, 0}, {1, 2, 3, 4}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(grid.GetHeight(c, r), expected[r][c]) << c << ", " << r;
}

TEST(rlfLegacyHeightFile, ADamagedFileFailsAndEmptiesTheGrid)
{
    // Each damage changes one part of a fresh sample, so no case inherits the fault of the one
    // before.
    struct Case {
        const char* what;
        std::function<void(legacytest::HeightFile&)> damage;
    };
    const Case cases[] = {
        {"a closing byte other than 0", [](legacytest::HeightFile& f) { f.maskEnd = 7; }},
        {"a zero run byte",
         [](legacytest::HeightFile& f) {
             // The other runs still add up to 12 cells, which leaves the zero byte as the only
             // fault.
             f.mask = {0x85, 0x00, 0x05, 0x82};
         }},
        {"a marking run past the last cell",
         [](legacytest::HeightFile& f) {
             // The runs now add up to 5 + 5 + 3 = 13 cells in a grid of 12.
             f.mask = {0x85, 0x05, 0x83};
         }},
        {"a skip past the end", [](legacytest::HeightFile& f) { f.skip = 30000; }},
        {"a divisor of 0", [](legacytest::HeightFile& f) { f.divisor = "0"; }},
        {"a height missing", [](legacytest::HeightFile& f) { f.heights.pop_back(); }},
    };
    for (const Case& c : cases) {
        legacytest::HeightFile file = legacytest::Sample();
        c.damage(file);
        // The grid starts with 5 x 5 cells, so finding it empty proves that the failed read
        // cleared it.
        cmMeshModel grid(5, 5, 5.0, 5.0);
        EXPECT_FALSE(ReadLegacyHeightFile(legacytest::Bytes(file), grid)) << c.what;
        EXPECT_TRUE(grid.IsEmpty()) << c.what;
    }
    // Cut short anywhere, including before the 0x1A.
    const std::vector<uint8_t> whole = legacytest::Bytes(legacytest::Sample());
    // Tries each proper prefix, from no bytes to one byte short, so even the loss of the last byte
    // must be noticed.
    for (size_t size = 0; size < whole.size(); ++size) {
        cmMeshModel grid;
        ASSERT_FALSE(ReadLegacyHeightFile(std::span(whole.data(), size), grid)) << size << " bytes";
        ASSERT_TRUE(grid.IsEmpty());
    }
}

TEST(rlfLegacyHeightFile, TheReliefOfAFileOfKindOne)
{
    const std::filesystem::path folder = testsupport::FreshFolder("legacy_height");
    const std::vector<uint8_t> bytes = legacytest::Bytes(legacytest::Sample());
    const std::string path = (folder / "relief.hgt").string();
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before the relief reads them. Binary mode keeps them unchanged.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    const rlfDrawableRelief relief(path, 1);
    ASSERT_FALSE(relief.IsEmpty());
    // Column 3 of row 2 is the end of the top row, the fourth height in the file.
    EXPECT_FLOAT_EQ(relief.GetHeight(3, 2), 4.0f);
    // The same readable file gives an empty relief under kind 2, so the kind selects the reader. A
    // missing file also shows as an empty relief.
    EXPECT_TRUE(rlfDrawableRelief(path, 2).IsEmpty());
    EXPECT_TRUE(rlfDrawableRelief((folder / "missing.hgt").string(), 1).IsEmpty());
}
