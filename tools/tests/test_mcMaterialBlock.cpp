/*
 * Checks the material block: where its box lies for each origin code, how depths become Z values,
 * and how it is stored. The tests place a block with SetBlock, change it or send it through
 * storage, and compare the corners of its box. Storage is covered twice, as byte records of
 * versions 1 to 5 and as a named section of the settings. A refused change or a failed read must
 * leave the block as it was, which is checked against a copy taken beforehand.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "tools/mcMaterialBlock.h"

using testsupport::Bytes;
using testsupport::LoadRecord;
using testsupport::LoadRecordThrows;
using testsupport::StoredRecord;

namespace {

// The 100 x 50 x 20 block centred on the origin.
mcMaterialBlock CentredBlock(int zOrigin)
{
    mcMaterialBlock block;
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(block.SetBlock(true, 100, 50, 20, mcMaterialBlock::XYCentre, {0, 0}, zOrigin));
    return block;
}

// Compares without tolerance, so the sizes used should halve and subtract without rounding.
void ExpectBox(const mcMaterialBlock& block, gePoint3 min, gePoint3 max)
{
    EXPECT_EQ(block.GetBox().min, min);
    EXPECT_EQ(block.GetBox().max, max);
}

// A material block record of an older version, field by field.
Bytes OldRecord(int32_t version, uint8_t onSurface)
{
    // Holds just the fields common to the old versions. The caller appends what its version adds:
    // one byte for 2 and 3, one integer for 4, two integers for 5.
    Bytes b;
    b.i32(version).u8(1).u8(onSurface).point(10, 20, -5).point(110, 70, 0);
    return b;
}

} // namespace

TEST(MaterialBlock, ZOriginPlacesTheBlockAndItsDepths)
{
    // A depth is measured down from the top of the box: with the origin in the middle the top is
    // at 10, so depth 5 lies at 10 - 5 = 5; from the bottom it is 20 - 5 = 15. The origin's own
    // depth therefore equals the top's Z.
    struct Case {
        int zOrigin;
        double low, high;
        double originDepth, depth5, fromSurfaceMinus5;
    } const cases[] = {
        {mcMaterialBlock::ZSurface, -20, 0, 0, -5, -5},
        {mcMaterialBlock::ZMiddle, -10, 10, 10, 5, 5},
        {mcMaterialBlock::ZBottom, 0, 20, 20, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zOrigin);
        const mcMaterialBlock block = CentredBlock(c.zOrigin);
        ExpectBox(block, {-50, -25, c.low}, {50, 25, c.high});
        EXPECT_EQ(block.GetWidth(), 100);
        EXPECT_EQ(block.GetHeight(), 50);
        EXPECT_EQ(block.Thickness(), 20);
        EXPECT_EQ(block.GetXYOriginPoint(), gePoint2(0, 0));
        EXPECT_EQ(block.GetZOriginDepth(), c.originDepth);
        // Both functions give the same answer for the three known codes; they differ for an
        // unknown one, as a later test shows.
        EXPECT_EQ(block.DepthToZ(5), c.depth5);
        EXPECT_EQ(block.ZFromDepth(5), c.depth5);
        EXPECT_EQ(block.ZFromSurface(-5), c.fromSurfaceMinus5);
    }
}

TEST(MaterialBlock, ChangingTheZOriginMovesTheBlock)
{
    mcMaterialBlock block = CentredBlock(mcMaterialBlock::ZSurface);
    block.SetZOrigin(mcMaterialBlock::ZBottom);
    ExpectBox(block, {-50, -25, 0}, {50, 25, 20});
    EXPECT_EQ(block.DepthToZ(5), 15);
    EXPECT_EQ(block.GetZOriginDepth(), 20);

    // The thickness changes away from the origin: the bottom stays at 0 and the top comes down
    // from 20 to 8.
    EXPECT_TRUE(block.SetThickness(8));
    ExpectBox(block, {-50, -25, 0}, {50, 25, 8});
}

TEST(MaterialBlock, UnknownZOriginCodes)
{
    mcMaterialBlock block;
    // SetBlock accepts the unknown code 7 and puts the box from 0 up to its thickness. The depth
    // functions do not treat it as a bottom origin: two answer 0, and DepthToZ merely negates the
    // depth.
    ASSERT_TRUE(block.SetBlock(false, 10, 10, 2, 0, {0, 0}, 7));
    ExpectBox(block, {0, 0, 0}, {10, 10, 2});
    EXPECT_EQ(block.ZFromSurface(-1), 0);
    EXPECT_EQ(block.ZFromDepth(1), 0);
    EXPECT_EQ(block.DepthToZ(1), -1);
    EXPECT_EQ(block.GetZOriginDepth(), 0);
    // A new thickness cannot be placed for the unknown code: the block goes flat at 0.
    EXPECT_TRUE(block.SetThickness(3));
    EXPECT_EQ(block.GetBox().min.z, 0);
    EXPECT_EQ(block.GetBox().max.z, 0);
}

TEST(MaterialBlock, XYOriginCornersAndTheirInverse)
{
    // Code 1 takes the width off x (100 - 40 = 60), 3 the height off y (200 - 30 = 170), 2 does
    // both, and 4 takes half of each (80 and 185). An unknown code such as 9 counts as 0.
    struct Case {
        int code;
        gePoint2 corner; // the minimum corner of a 40 x 30 block for the origin (100, 200)
    } const cases[] = {
        {0, {100, 200}}, {1, {60, 200}}, {2, {60, 170}}, {3, {100, 170}}, {4, {80, 185}}, {9, {100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        mcMaterialBlock block;
        ASSERT_TRUE(block.SetBlock(true, 40, 30, 5, c.code, {100, 200}, 0));
        // The code comes from the block itself, so SetBlock has to run first. GetXYOriginPoint
        // then undoes the calculation, and must return the origin given.
        EXPECT_EQ(block.MinCornerFromOrigin(40, 30, {100, 200}), c.corner);
        EXPECT_EQ(block.GetMinCorner(), gePoint3(c.corner.x, c.corner.y, -5));
        EXPECT_EQ(block.GetXYOriginPoint(), gePoint2(100, 200));
    }
    // Moving the origin keeps the size and the Z frame.
    mcMaterialBlock block = CentredBlock(mcMaterialBlock::ZMiddle);
    ASSERT_TRUE(block.SetXYOrigin(mcMaterialBlock::XYUpperRight, {0, 0}));
    ExpectBox(block, {-100, -50, -10}, {0, 0, 10});
    EXPECT_TRUE(block.IsInMM());
}

TEST(MaterialBlock, AnUnsetBlockAnswersZeroAndRefusesChanges)
{
    mcMaterialBlock block;
    EXPECT_FALSE(block.IsInMM());
    EXPECT_EQ(block.GetWidth(), 0);
    EXPECT_EQ(block.GetHeight(), 0);
    EXPECT_EQ(block.Thickness(), 0);
    EXPECT_EQ(block.GetZOriginDepth(), 0);
    // Sizes answer 0 without a box, but 0 would be a valid origin, so the point is DBL_MAX in both
    // coordinates.
    EXPECT_EQ(block.GetXYOriginPoint(), gePoint2(DBL_MAX, DBL_MAX));
    EXPECT_FALSE(block.SetXYOrigin(0, {0, 0}));
    EXPECT_FALSE(block.SetThickness(5));
    EXPECT_TRUE(block.GetBox().isUnset());

    // Non-positive sizes change nothing.
    mcMaterialBlock set = CentredBlock(mcMaterialBlock::ZSurface);
    const mcMaterialBlock before = set;
    // The other arguments differ from the block's present values too, so that even a partly
    // applied change would show in the final comparison.
    EXPECT_FALSE(set.SetBlock(false, 0, 50, 20, 0, {1, 1}, 2));
    EXPECT_FALSE(set.SetBlock(false, 100, -1, 20, 0, {1, 1}, 2));
    EXPECT_FALSE(set.SetBlock(false, 100, 50, 0, 0, {1, 1}, 2));
    EXPECT_FALSE(set.SetThickness(0));
    EXPECT_TRUE(set == before);
}

TEST(MaterialBlock, RecordBytesAndRoundTrip)
{
    mcMaterialBlock block = CentredBlock(mcMaterialBlock::ZMiddle);
    Bytes expected;
    // Version, millimetre flag, surface flag, the two corners, then the XY and Z codes. The
    // surface flag is 0 for a middle origin; the Z code that follows tells middle from bottom.
    expected.i32(5).u8(1).u8(0).point(-50, -25, -10).point(50, 25, 10).i32(4).i32(1);
    EXPECT_EQ(StoredRecord(block), expected.data);

    mcMaterialBlock read;
    LoadRecord(read, StoredRecord(block));
    EXPECT_TRUE(read == block);

    // An unset block stays unset through its record.
    mcMaterialBlock unset, readUnset;
    // Starts from a set block, so that loading has to clear it; a new block would be equal without
    // any reading.
    readUnset = block;
    LoadRecord(readUnset, StoredRecord(unset));
    EXPECT_TRUE(readUnset == unset);
}

TEST(MaterialBlock, OlderRecords)
{
    // Up to version 4 the surface flag decides the Z origin: 1 gives code 0 and 0 gives code 2.
    // Versions 2 and 3 have a lower-left flag for XY, where 1 gives code 0 and 0 gives the centre,
    // 4. Version 5 stores both codes, and its Z code wins over the flag.
    struct Case {
        const char* name;
        Bytes bytes;
        int xyOrigin, zOrigin;
    } const cases[] = {
        // Version 1 has no XY origin: the block keeps its own (3 here).
        {"v1 on surface", OldRecord(1, 1), 3, 0},
        {"v1 at bottom", OldRecord(1, 0), 3, 2},
        {"v2 lower left", OldRecord(2, 1).u8(1), 0, 0},
        {"v3 not lower left", OldRecord(3, 0).u8(0), 4, 2},
        {"v4 XY code", OldRecord(4, 1).i32(2), 2, 0},
        {"v5 Z code over the flag", OldRecord(5, 1).i32(1).i32(1), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mcMaterialBlock block;
        // Units, box and XY code differ from those in the records, so a value that is kept can be
        // told from one that is read.
        ASSERT_TRUE(block.SetBlock(false, 1, 1, 1, 3, {0, 0}, 0));
        LoadRecord(block, c.bytes.data);
        EXPECT_TRUE(block.IsInMM());
        EXPECT_EQ(block.GetXYOrigin(), c.xyOrigin);
        EXPECT_EQ(block.GetZOrigin(), c.zOrigin);
        // The box is taken as stored and not moved to suit the origin: it stays at -5 to 0 even
        // where the origin is the bottom.
        ExpectBox(block, {10, 20, -5}, {110, 70, 0});
    }
}

TEST(MaterialBlock, ReadingMendsSwappedCornersAndRefusesBadRecords)
{
    Bytes swapped;
    // The larger corner comes first; reading must put each axis in order.
    swapped.i32(5).u8(0).u8(1).point(50, 25, 0).point(-50, -25, -20).i32(0).i32(0);
    mcMaterialBlock block;
    LoadRecord(block, swapped.data);
    ExpectBox(block, {-50, -25, -20}, {50, 25, 0});

    const mcMaterialBlock kept = CentredBlock(mcMaterialBlock::ZBottom);
    mcMaterialBlock target = kept;
    Bytes newer;
    newer.i32(6).append(OldRecord(5, 1)); // what follows the version is never read
    EXPECT_EQ(LoadRecordThrows(target, newer.data), "mcMaterialBlock::Serialize - wrong version");
    EXPECT_TRUE(target == kept);

    // Cut at every byte: the archive's end-of-file error, and the block as it was.
    const std::vector<uint8_t> full = StoredRecord(block);
    // The kept block differs from the one in the record, so a field taken over before the error
    // would show.
    for (size_t n = 0; n < full.size(); ++n) {
        mcMaterialBlock cut = kept;
        EXPECT_THROW(LoadRecord(cut, std::vector<uint8_t>(full.begin(), full.begin() + n)), ArchiveError) << n;
        EXPECT_TRUE(cut == kept) << n;
    }
}

TEST(MaterialBlock, ReadsAsAStoredObject)
{
    const mcMaterialBlock block = CentredBlock(mcMaterialBlock::ZSurface);
    MemoryArchiveStream stream;
    {
        // Storing has to be finished before a second archive reads from the same stream.
        Archive out(stream, Archive::Store);
        out.WriteObject(&block);
    }
    Archive in(stream, Archive::Load);
    mcMaterialBlock* read = nullptr;
    in >> read;
    // The caller owns the object that was read. Taking it over before the assertion prevents a
    // leak if the test returns there.
    std::unique_ptr<mcMaterialBlock> owned(read);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(*read == block);
}

TEST(MaterialBlockSettings, EmptySectionGivesTheDefaultBlock)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock mm;
    // The units the block has before reading choose the defaults: 250 x 250 x 10 in millimetres,
    // 10 x 10 x 0.5 in inches. Its size is replaced.
    ASSERT_TRUE(mm.SetBlock(true, 1, 1, 1, 0, {0, 0}, 0));
    mm.ReadParameters("NewFileMaterialBlock");
    ExpectBox(mm, {0, 0, 0}, {250, 250, 10});
    EXPECT_TRUE(mm.IsInMM());

    mcMaterialBlock inches;
    inches.ReadParameters("NewFileMaterialBlock");
    ExpectBox(inches, {0, 0, 0}, {10, 10, 0.5});
    EXPECT_FALSE(inches.IsInMM());
}

TEST(MaterialBlockSettings, WrittenBlockReadsBack)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock unset;
    unset.WriteParameters("NewFileMaterialBlock");
    // An unset block writes nothing, so a later read would still find the section empty.
    EXPECT_FALSE(ProfileHasInt("NewFileMaterialBlock", "InMM"));

    mcMaterialBlock block;
    // 300.125 and its half have exact binary forms, so the strict comparison below can test that
    // fractions survive the settings.
    ASSERT_TRUE(block.SetBlock(true, 300.125, 200, 18, mcMaterialBlock::XYCentre, {0, 0}, mcMaterialBlock::ZMiddle));
    block.WriteParameters("NewFileMaterialBlock");
    EXPECT_EQ(ProfileGetInt("NewFileMaterialBlock", "ZOrigin", -1), 1);
    mcMaterialBlock read;
    read.ReadParameters("NewFileMaterialBlock");
    EXPECT_TRUE(read == block);
}

TEST(MaterialBlockSettings, OlderOriginFlagsCountOnlyWithoutTheCodes)
{
    testsupport::ScopedSettings settings;
    ProfileSetBool("S", "ZOriginOnSurface", false);
    ProfileSetBool("S", "XYOriginInBlc", false);
    mcMaterialBlock block;
    block.ReadParameters("S");
    EXPECT_EQ(block.GetZOrigin(), mcMaterialBlock::ZBottom);
    EXPECT_EQ(block.GetXYOrigin(), mcMaterialBlock::XYCentre);
    // The box stays as read: a bottom origin does not lift the default block.
    ExpectBox(block, {0, 0, 0}, {10, 10, 0.5});

    // The old flags are still stored and say otherwise, so this shows that the codes win.
    ProfileSetInt("S", "ZOrigin", 1);
    ProfileSetInt("S", "XYOrigin", 2);
    block.ReadParameters("S");
    EXPECT_EQ(block.GetZOrigin(), 1);
    EXPECT_EQ(block.GetXYOrigin(), 2);
}
