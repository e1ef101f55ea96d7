// The material setup: the position data's check and repair, the model's fit, its placement
// arithmetic and the job stream "ToolpathPosData".
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "foundation/text/utStringTable.h"
#include "output/mcMaterialSetup.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"

namespace {

// The fixture lets the code under test see a material block, metric units and a recording message
// handler through scoped hooks. The default position data is one shared instance, so it is copied
// before a test body runs and put back afterwards; otherwise changes would leak into other tests.
struct MaterialSetup : ::testing::Test {
    MaterialSetup() { Block(10, mcMaterialBlock::ZSurface); }
    ~MaterialSetup() override { *mcToolpathPosData::GetDefaultInstance() = saved; }
    // Only the thickness and the Z origin vary between tests. The job hook hands out the address
    // of block, so a change here is seen at the next call without installing the hook again.
    void Block(double thickness, int zOrigin) { block.SetBlock(true, 100, 50, thickness, 0, gePoint2(0, 0), zOrigin); }
    // Turns the shown boxes back into string ids, in the order shown, by comparing their texts
    // with the string table. A box that matches none of the three ids adds nothing to the result.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& box : boxes.Boxes())
            for (unsigned id : {149u, 159u, 160u})
                if (box.text == LoadStringId(id))
                    ids.push_back(id);
        return ids;
    }
    mcMaterialBlock block;
    testsupport::ScopedJobHooks job{{{}, [this] { return &block; }, {}}};
    testsupport::ScopedUnits units{true};
    RecordingMessageHandler boxes;
    // Declared after boxes, so it is destroyed first and the recorder outlives the handler that
    // points to it.
    testsupport::ScopedMessageHandler handler{&boxes};
    mcToolpathPosData saved = *mcToolpathPosData::GetDefaultInstance();
};

TEST_F(MaterialSetup, ThicknessAndSurfaceFollowTheBlock)
{
    EXPECT_DOUBLE_EQ(GetMaterialThickness(), 10);
    EXPECT_TRUE(IsZeroAtSurface());
    Block(12.5, mcMaterialBlock::ZBottom);
    EXPECT_DOUBLE_EQ(GetMaterialThickness(), 12.5);
    EXPECT_FALSE(IsZeroAtSurface());
    // A default-constructed block counts as no thickness.
    block = mcMaterialBlock();
    EXPECT_DOUBLE_EQ(GetMaterialThickness(), 0);
}

// The order of the two repairs matters: home Z is measured against the gap after its repair, so
// message 159 comes before 149. With the bottom origin the limit is gap plus thickness, for
// example 6 + 10 = 16, which lifts a home Z of 12 to 16.
TEST_F(MaterialSetup, ValidatePositionDataRepairsTheGapThenRaisesHomeAboveTheRepairedGap)
{
    struct Case {
        bool metric;
        int zOrigin;
        double safe, start, homeZ;
        double wantSafe, wantStart, wantHomeZ;
        std::vector<unsigned> messages;
    } cases[] = {
        // A gap of 0 (which took the start gap down with it) becomes 5 in a metric job.
        {true, mcMaterialBlock::ZSurface, 0, 8, 20, 5, 0, 20, {159}},
        {false, mcMaterialBlock::ZSurface, 0, 0.1, 20, 0.2, 0, 20, {159}},
        // Bottom origin: the repaired gap 5 over the thickness 10 lies above home Z 12.
        {true, mcMaterialBlock::ZBottom, 0, 3, 12, 5, 0, 15, {159, 149}},
        // A sound gap: home Z below it is raised, one within 0.00001 is left.
        {true, mcMaterialBlock::ZBottom, 6, 3, 12, 6, 3, 16, {149}},
        {true, mcMaterialBlock::ZBottom, 6, 3, 15.999995, 6, 3, 15.999995, {}},
        // The middle origin counts no thickness.
        {true, mcMaterialBlock::ZMiddle, 6, 3, 6, 6, 3, 6, {}},
    };
    for (const Case& c : cases) {
        // Hides the fixture's metric setting for one pass; the default gap depends on it, 5 in
        // metric and 0.2 otherwise.
        testsupport::ScopedUnits caseUnits(c.metric);
        Block(10, c.zOrigin);
        mcToolpathPosData& data = *mcToolpathPosData::GetDefaultInstance();
        data = mcToolpathPosData();
        // The safe gap is opened to 20, above every start gap in the table, before the start gap
        // is set. The case's own safe gap comes last, so that a 0 pulls the start gap down to 0,
        // as the first rows expect.
        data.SetSafeZGap(20);
        data.SetStartZGap(c.start);
        data.SetSafeZGap(c.safe);
        data.SetHome(1, 2, float(c.homeZ));
        // Boxes from the previous case would otherwise be counted in this one.
        boxes.Clear();
        // The return value says whether something was repaired, so it must agree with the presence
        // of messages.
        EXPECT_EQ(ValidatePositionData(), !c.messages.empty());
        EXPECT_DOUBLE_EQ(data.GetSafeZGap(), c.wantSafe) << c.safe;
        EXPECT_NEAR(data.GetStartZGap(), c.wantStart, 1e-6) << c.start;
        // Home coordinates are compared as float because SetHome is given a float here; 15.999995
        // has no exact float form.
        EXPECT_FLOAT_EQ(data.GetHomeZ(), float(c.wantHomeZ)) << c.homeZ;
        EXPECT_FLOAT_EQ(data.GetHomeX(), 1);
        EXPECT_EQ(MessageIds(), c.messages) << c.safe << " " << c.homeZ;
    }
}

// The faces lie at -10 and 0 for the surface origin, 0 and 10 for the bottom and -5 and 5 for the
// middle. An overshoot of 0.0009 passes and one of 0.002 does not. Without thickness, a model from
// -1 to 1 does not fit.
TEST_F(MaterialSetup, ModelFitsBetweenTheMaterialsFacesWithinATolerance)
{
    struct Case {
        double low, high;
        double thickness;
        int zOrigin;
        bool fits;
    } cases[] = {
        {-10, 0, 10, mcMaterialBlock::ZSurface, true},      {-10.0009, 0.0009, 10, mcMaterialBlock::ZSurface, true},
        {-10.002, 0, 10, mcMaterialBlock::ZSurface, false}, {0, 10, 10, mcMaterialBlock::ZBottom, true},
        {0, 10.002, 10, mcMaterialBlock::ZBottom, false},   {0, 10, 10, mcMaterialBlock::ZMiddle, false},
        {-5, 5, 10, mcMaterialBlock::ZMiddle, true},        {-1, 1, 0, mcMaterialBlock::ZSurface, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelFitsMaterial(geBox3(gePoint3(0, 0, c.low), gePoint3(5, 5, c.high)), c.thickness, c.zOrigin),
                  c.fits)
            << c.low << " " << c.high << " origin " << c.zOrigin;
}

TEST_F(MaterialSetup, PlacementKeepsTheModelInsideAndTheSliderFollowsItsMiddle)
{
    // 10 thick, surface origin; a model 4 high, top at -1 (Z base 0, its range -5 to -1).
    const mcModelPosition at = GetModelPosition(10, mcMaterialBlock::ZSurface, -5, -1, 0);
    // The material runs from -10 to 0 and the model from -5 to -1, which leaves 1 above and 5
    // below. Their sum, 6, is the free height that the placement can share out.
    EXPECT_DOUBLE_EQ(at.GapAbove(), 1);
    EXPECT_DOUBLE_EQ(at.GapBelow(), 5);
    // A typed gap of 8 would push it out: shown as typed, applied as the largest that fits (6).
    EXPECT_DOUBLE_EQ(PlacementGapAbove(at, true, 8, 0, false), 8);
    const double applied = PlacementGapAbove(at, true, 8, 0, true);
    EXPECT_DOUBLE_EQ(applied, 6);
    // The top goes from -1 to -6, a move of -5, and the bottom and the Z base move by the same
    // amount.
    const mcModelPosition moved = MoveModelToGapAbove(at, applied);
    EXPECT_DOUBLE_EQ(moved.modelTop, -6);
    EXPECT_DOUBLE_EQ(moved.modelBottom, -10);
    EXPECT_DOUBLE_EQ(moved.zBase, -5);
    EXPECT_DOUBLE_EQ(moved.GapBelow(), 0);
    // From the gap below: 10 - (2 + 4).
    EXPECT_DOUBLE_EQ(PlacementGapAbove(at, false, 0, -2, true), 4);
    // Slider: 0 at the top, 100 at the bottom, 50 in the middle.
    EXPECT_EQ(ModelSliderPosition(MoveModelToGapAbove(at, 0)).position, 0);
    EXPECT_EQ(ModelSliderPosition(moved).position, 100);
    // The slider shows the gap above as a share of the free height: 3 of 6 gives 50.
    EXPECT_EQ(ModelSliderPosition(MoveModelToGapAbove(at, 3)).position, 50);
    EXPECT_TRUE(ModelSliderPosition(at).enabled);
    // The reverse way: 25 percent of 6 is a gap of 1.5, so the top lands at -1.5 and the Z base
    // moves by -0.5. Reading the slider back must give 25 again.
    const mcModelPosition dragged = ModelAtSlider(at, 25);
    EXPECT_DOUBLE_EQ(dragged.modelTop, -1.5);
    EXPECT_DOUBLE_EQ(dragged.zBase, -0.5);
    EXPECT_EQ(ModelSliderPosition(dragged).position, 25);
}

TEST_F(MaterialSetup, ATallerModelHasNoGapAboveAndADisabledMiddleSlider)
{
    // The model's range is relative to its Z base: 14 + 1 puts the top at 15.
    const mcModelPosition tall = GetModelPosition(10, mcMaterialBlock::ZBottom, 2, 14, 1); // 12 high in 10 of material
    EXPECT_DOUBLE_EQ(tall.materialTop, 10);
    EXPECT_DOUBLE_EQ(tall.modelTop, 15);
    // The free height is 10 - 12 = -2, so the typed gap of 3 is cut to 0 and not to a negative
    // value.
    EXPECT_DOUBLE_EQ(PlacementGapAbove(tall, true, 3, 0, true), 0);
    const mcModelPosition placed = MoveModelToGapAbove(tall, PlacementGapAbove(tall, true, 3, 0, true));
    EXPECT_DOUBLE_EQ(placed.GapAbove(), 0);
    EXPECT_DOUBLE_EQ(placed.modelTop, 10);
    // With no free height there is no share to show, so the slider rests at 50 and is disabled.
    const mcSliderPosition slider = ModelSliderPosition(placed);
    EXPECT_EQ(slider.position, 50);
    EXPECT_FALSE(slider.enabled);
    EXPECT_FALSE(ModelFitsThickness(placed));
    // The height check allows the same 0.0009 overshoot as the check against the faces.
    EXPECT_TRUE(ModelFitsThickness(GetModelPosition(10, mcMaterialBlock::ZBottom, 0, 10.0009, 0)));
    // Z zero in the middle: the material lies half above it.
    const mcModelPosition middle = GetModelPosition(10, mcMaterialBlock::ZMiddle, -2, 2, 0);
    EXPECT_DOUBLE_EQ(middle.materialTop, 5);
    // The lower face is at -5 and the model's bottom at -2, which leaves 3.
    EXPECT_DOUBLE_EQ(middle.GapBelow(), 3);
}

TEST_F(MaterialSetup, PositionStreamVersion1AndItsRefusals)
{
    mcToolpathPosData& data = *mcToolpathPosData::GetDefaultInstance();
    data = mcToolpathPosData();
    data.SetSafeZGap(7.5);
    data.SetHome(1, 2, 30);
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        SerializePositionDefaults(out);
    }
    const std::vector<uint8_t> bytes = stream.Bytes();
    // The header is 4 + 4 + 8 = 16 bytes; the fatal check keeps the copies below inside the
    // buffer.
    ASSERT_GE(bytes.size(), 16u);
    // The starting values differ from the expected ones, so the checks pass only if the bytes were
    // really copied.
    int32_t version = 0, reserved = 7;
    double unused = 1;
    std::memcpy(&version, &bytes[0], 4);
    std::memcpy(&reserved, &bytes[4], 4);
    std::memcpy(&unused, &bytes[8], 8);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(reserved, 0);
    EXPECT_EQ(unused, 0.0);
    // The rest is the position data's own record.
    MemoryArchiveStream own;
    {
        Archive out(own, Archive::Store);
        data.Serialize(out);
    }
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.end()), own.Bytes());

    // Back to defaults first, so the 7.5 and 30 checked below can only come from the stream.
    data = mcToolpathPosData();
    {
        MemoryArchiveStream in(bytes);
        Archive reader(in, Archive::Load);
        SerializePositionDefaults(reader);
    }
    EXPECT_DOUBLE_EQ(data.GetSafeZGap(), 7.5);
    EXPECT_FLOAT_EQ(data.GetHomeZ(), 30);

    // Version 2, and a stream cut short: refused, the default untouched.
    std::vector<uint8_t> newer = bytes;
    // Changes the low byte of the version, which comes first in little-endian order, and leaves
    // the rest intact.
    newer[0] = 2;
    // The short copy keeps the 16 header bytes and 4 more, so its header is sound and reading
    // breaks off in the record.
    for (const std::vector<uint8_t>& damaged : {newer, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)}) {
        // Differs from the 7.5 in the stream, so a partly applied load would show in the check
        // after the catch.
        data.SetSafeZGap(3);
        MemoryArchiveStream in(damaged);
        Archive reader(in, Archive::Load);
        try {
            SerializePositionDefaults(reader);
            ADD_FAILURE() << "read " << damaged.size() << " bytes";
        } catch (const std::exception& error) {
            // The size tells the two cases apart. The exact message is required only for the wrong
            // version; for the short stream an exception is enough.
            if (damaged.size() == bytes.size()) {
                EXPECT_STREQ(error.what(), "ToolpathPosForm::Serialize - wrong version");
            }
        }
        EXPECT_DOUBLE_EQ(data.GetSafeZGap(), 3);
    }
}

} // namespace

// The slab reaches from slabTop down by its thickness, and the result is the union of both ranges.
// A top of 6 and a thickness of 10 cover -4 to 6, which widens 1 to 4 on both sides. A thickness
// of 0 or less leaves the range alone.
TEST(ModelBaseSlab, WidensTheModelsRangeToTheSlab)
{
    struct Case {
        double low, high, slabTop, slabThickness, wantLow, wantHigh;
    } cases[] = {
        {1, 4, 1, 2, -1, 4},  // a slab under the model
        {1, 4, 6, 10, -4, 6}, // a slab around it
        {1, 4, 3, 0, 1, 4},   // no slab
        {1, 4, 3, -2, 1, 4},  // nor with a negative thickness
        {-3, 2, 0, 1, -3, 2}, // a slab inside the model's range
    };
    for (const Case& c : cases) {
        // WidenToBaseSlab changes its first two arguments in place, so it works on copies and the
        // row stays as written.
        double low = c.low, high = c.high;
        WidenToBaseSlab(low, high, c.slabTop, c.slabThickness);
        EXPECT_DOUBLE_EQ(low, c.wantLow) << c.slabTop << " " << c.slabThickness;
        EXPECT_DOUBLE_EQ(high, c.wantHigh) << c.slabTop << " " << c.slabThickness;
    }
}
