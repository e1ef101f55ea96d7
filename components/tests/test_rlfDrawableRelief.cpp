// A relief padded by margins around a grid: whole cells added or cut on each side, the new
// cells at the fill height, the old ones where they were in the world. The relief's archive form
// of every version.
#include "components/rlfDrawableRelief.h"

#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "components/tests/ArchiveFixtures.h"
#include "components/tests/GridFixtures.h"
#include "platform/Archive.h"

using gridtest::MakeRandomGrid;
using gridtest::N;

namespace {

// Every cell of the padded relief against the source at the same world position.
void ExpectSameWorld(const cmMeshModel& source, const cmMeshModel& padded, float fill)
{
    for (int r = 0; r < padded.GetRows(); ++r)
        for (int c = 0; c < padded.GetColumns(); ++c) {
            const gePoint2 at = padded.CellToWorld(c, r);
            const int sc = static_cast<int>(std::lround((at.x - source.GetOriginX()) / source.GetCellSizeX()));
            const int sr = static_cast<int>(std::lround((at.y - source.GetOriginY()) / source.GetCellSizeY()));
            const float expected = source.PointIsOnModel(sc, sr) ? source.Get(sc, sr) : fill;
            ASSERT_EQ(padded.Get(c, r), expected) << c << ", " << r;
        }
}

} // namespace

TEST(rlfDrawableRelief, CreatePaddedReliefAddsAndCutsWholeCells)
{
    auto grid = MakeRandomGrid(20, 16, 7);
    grid->SetOrigin(10.0f, -4.0f, 2.0f);
    struct Case {
        double left, right, bottom, top;
        int columns, rows;
    };
    // Cell size 1: margins round to the nearest whole cell.
    const Case cases[] = {
        {5, 5, 5, 5, 30, 26},
        {2.4, 2.6, 0, 1.49, 25, 17},
        {-3, 1, -2, -4, 18, 10},
        {0, 0, 0, 0, 20, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        std::unique_ptr<rlfDrawableRelief> padded =
            rlfDrawableRelief::CreatePaddedRelief(*grid, c.left, c.right, c.bottom, c.top, 5.0f);
        ASSERT_NE(padded, nullptr);
        EXPECT_EQ(padded->GetColumns(), c.columns);
        EXPECT_EQ(padded->GetRows(), c.rows);
        EXPECT_EQ(padded->GetZBase(), 2.0f);
        EXPECT_FLOAT_EQ(padded->GetCellSizeX(), 1.0f);
        EXPECT_FLOAT_EQ(padded->GetOriginX(), 10.0f - static_cast<float>(std::lround(c.left)));
        // The fill height is a world Z: stored less the Z base. Holes stay holes.
        ExpectSameWorld(*grid, *padded, 3.0f);
    }
}

TEST(rlfDrawableRelief, CreatePaddedReliefRefusesNineCellsOrFewer)
{
    auto grid = MakeRandomGrid(12, 12, 3);
    EXPECT_EQ(rlfDrawableRelief::CreatePaddedRelief(*grid, -2, -1, 0, 0, 0.0f), nullptr); // 9 columns
    EXPECT_NE(rlfDrawableRelief::CreatePaddedRelief(*grid, -2, 0, 0, 0, 0.0f), nullptr);  // 10
    EXPECT_EQ(rlfDrawableRelief::CreatePaddedRelief(*grid, 0, 0, -20, 0, 0.0f), nullptr);
    EXPECT_EQ(rlfDrawableRelief::CreatePaddedRelief(cmMeshModel(), 5, 5, 5, 5, 0.0f), nullptr);
    (void)N;
}

namespace {

using archivetest::Stored;

void ReadInto(rlfDrawableRelief& relief, const std::vector<uint8_t>& bytes) { archivetest::ReadStored(relief, bytes); }

} // namespace

TEST(rlfDrawableRelief, StoresVersionTwoWithColourNameMaterialGridAndShading)
{
    auto grid = MakeRandomGrid(12, 10, 3);
    rlfDrawableRelief relief(12, 10, 12.0, 10.0);
    ASSERT_TRUE(relief.CopyFrom(grid.get()));
    relief.SetReliefColour(0x336699);
    relief.SetTextureFileName("Oak.jpg");
    relief.SetMaterial(4.5f, 6.0f, true);
    relief.SetLightingOn(false);
    relief.SetFootprintTint(0.25f, 0x102030);
    const std::vector<uint8_t> bytes = Stored([&](Archive& ar) { relief.Serialize(ar); });

    // The leading fields as the table has them; the grid follows, the shading ends the record.
    const std::vector<uint8_t> head =
        Stored([](Archive& ar) { ar << uint32_t(2) << int32_t(0x336699) << std::string("Oak.jpg") << 6.0f << 4.5f; });
    ASSERT_GT(bytes.size(), head.size() + 13);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
    const std::vector<uint8_t> tail = Stored([](Archive& ar) { ar << uint8_t(0) << 0.25 << int32_t(0x102030); });
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 13, bytes.end()), tail);

    rlfDrawableRelief read;
    ReadInto(read, bytes);
    EXPECT_EQ(read.GetReliefColour(), 0x336699);
    EXPECT_EQ(read.GetTextureFileName(), "Oak.jpg");
    EXPECT_EQ(read.GetThickness(), 6.0f);
    EXPECT_EQ(read.GetSurfaceZ(), 4.5f);
    EXPECT_FALSE(read.IsSlab()); // the slab flag is its owner's, not stored
    EXPECT_FALSE(read.IsLightingOn());
    EXPECT_EQ(read.GetFootprintTint(), 0.25f);
    EXPECT_EQ(read.GetTintColour(), 0x102030);
    ASSERT_EQ(read.GetColumns(), 12);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 12; ++c)
            ASSERT_EQ(read.Get(c, r), grid->Get(c, r)) << c << ", " << r;
}

TEST(rlfDrawableRelief, ReadsOlderVersionsAndRefusesANewerOne)
{
    rlfDrawableRelief relief(10, 10, 5.0, 5.0);
    relief.SetReliefColour(0x0000FF);
    const std::vector<uint8_t> current = Stored([&](Archive& ar) { relief.Serialize(ar); });
    // Versions 0 and 1 end after the grid.
    const auto older = [&](uint32_t version) {
        std::vector<uint8_t> bytes(current.begin(), current.end() - 13);
        std::memcpy(bytes.data(), &version, 4);
        return bytes;
    };
    struct Case {
        uint32_t version;
        bool lighting;
        float tint;
    };
    for (const Case& c : {Case{0, true, 0.0f}, Case{1, false, 0.2f}}) {
        rlfDrawableRelief read;
        ReadInto(read, older(c.version));
        EXPECT_EQ(read.GetReliefColour(), 0x0000FF) << c.version;
        EXPECT_EQ(read.GetColumns(), 10) << c.version;
        EXPECT_EQ(read.IsLightingOn(), c.lighting) << c.version;
        EXPECT_EQ(read.GetFootprintTint(), c.tint) << c.version;
        EXPECT_EQ(read.GetTintColour(), 0xFFFFFF) << c.version;
    }

    std::vector<uint8_t> newer = current;
    newer[0] = 3;
    rlfDrawableRelief read;
    try {
        ReadInto(read, newer);
        ADD_FAILURE() << "a version 3 record was read";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "rlfDrawableRelief::Serialize - wrong version");
    }
}
