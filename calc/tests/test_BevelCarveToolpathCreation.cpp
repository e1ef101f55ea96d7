// Bevel carving: the level rule as a table, the depth question's threshold, and small real
// calculations from a job fake's selection (two shapes, a 10 x 100 mm bar), what an edit keeps on
// a No or a failure, the depth button's value and recalculation through the editing table.
#include "calc/creation/BevelCarveToolpathCreation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "foundation/ge/geBox.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "offset/tests/OffsetFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

TEST(BevelLevels, FollowTheStepdownWithItsSlack)
{
    // A 90 degree V-bit's radius is its height above the tip.
    auto radius = [](double height) { return height; };
    struct Case {
        double depth, stepdown;
        int count;
        double step;
    } cases[] = {
        {3.0, 1.0, 3, 1.0},       // levels 1, 2 and the edge pass at 3
        {3.04, 1.0, 3, 3.04 / 3}, // a rest of 0.04 is within the slack
        {3.06, 1.0, 4, 0.765},    // 0.06 is not
        {0.5, 1.0, 1, 0.5},       // only the edge pass
        {-3.0, 1.0, 3, 1.0},      // a typed negative depth counts by its size
        {1000.0, 1.0, 1000, 1.0}, // the most levels allowed
        {0.0, 1.0, 1, 0.0},
    };
    for (const Case& c : cases) {
        const mcBevelLevelPlan plan = PlanBevelLevels(c.depth, c.stepdown, radius);
        ASSERT_EQ(plan.status, mcBevelLevelPlan::Ok) << c.depth;
        EXPECT_EQ(plan.count, c.count) << c.depth;
        EXPECT_NEAR(plan.step, c.step, 1e-12) << c.depth;
        ASSERT_EQ(plan.clearing.size(), static_cast<size_t>(c.count - 1)) << c.depth;
        for (size_t i = 0; i < plan.clearing.size(); ++i) {
            EXPECT_NEAR(plan.clearing[i].depth, (i + 1) * c.step, 1e-12) << c.depth;
            EXPECT_NEAR(plan.clearing[i].ringRadius, std::abs(c.depth) - (i + 1) * c.step, 1e-12) << c.depth;
        }
    }
    struct Refused {
        double depth, stepdown;
        mcBevelLevelPlan::Status status;
    } refused[] = {
        {3.0, 0.0, mcBevelLevelPlan::BadStepdown},    {3.0, -1.0, mcBevelLevelPlan::BadStepdown},
        {3.0, NAN, mcBevelLevelPlan::BadStepdown},    {1001.0, 1.0, mcBevelLevelPlan::TooManyLevels},
        {3.0, 1e-9, mcBevelLevelPlan::TooManyLevels}, {INFINITY, 1.0, mcBevelLevelPlan::TooManyLevels},
    };
    for (const Refused& r : refused) {
        const mcBevelLevelPlan plan = PlanBevelLevels(r.depth, r.stepdown, radius);
        EXPECT_EQ(plan.status, r.status) << r.depth << " " << r.stepdown;
        EXPECT_TRUE(plan.clearing.empty());
    }
}

TEST(BevelLevels, TheDepthQuestionComesOnlyBeyondTheSlack)
{
    EXPECT_FALSE(BevelFullDepthExceedsCut(3.05, 3.0, true));
    EXPECT_TRUE(BevelFullDepthExceedsCut(3.0501, 3.0, true));
    EXPECT_FALSE(BevelFullDepthExceedsCut(0.1 + 0.001968503937, 0.1, false));
    EXPECT_TRUE(BevelFullDepthExceedsCut(0.1 + 0.00197, 0.1, false));
    EXPECT_FALSE(BevelFullDepthExceedsCut(2.0, 3.0, true));
}

using offsettest::Rect;

mcToolData Data(double diameter, double stepover, double stepdown)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepover = stepover;
    data.m_stepdown = stepdown;
    return data;
}

// The Z of every feed move of a toolpath that holds moves of its own.
std::vector<float> FeedHeights(const mcToolpath& toolpath)
{
    std::vector<float> heights;
    for (const uint8_t* r = toolpath.GetMoves(); r; r = NextMoveRecord(r, mcMoveAbilities{}))
        if (GetRecordType(r) == mrFeed)
            heights.push_back(GetRecordEnd(r).z);
    return heights;
}

// Every move record of the tree, children in order.
void CollectMoves(const mcToolpath& toolpath, std::vector<uint8_t>& out)
{
    if (auto* composite = dynamic_cast<const mcCompositeToolpath*>(&toolpath)) {
        for (int i = 0; i < composite->GetCount(); ++i)
            CollectMoves(*composite->GetChild(i), out);
        return;
    }
    if (toolpath.GetMoves())
        out.insert(out.end(), toolpath.GetMoves(), toolpath.GetMoves() + toolpath.GetMovesLength());
}

class BevelCarving : public ::testing::Test {
protected:
    BevelCarving()
    {
        kdProgress::SetSuppressed(true);
        job.Activate();
        block.SetBlock(true, 300, 200, 18, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
        record.m_toolpathName = "Bevel";
        record.m_cutDepth = 3.0;
        sequencing.SetOption(10, true);
        pos.SetHome(0, 0, 20);
    }
    ~BevelCarving() override
    {
        mcToolpathManager::Get().RemoveAll();
        kdProgress::SetSuppressed(false);
    }

    void Select(std::unique_ptr<kdContour> contour)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* drawn = object.get();
        job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        job.AddToSelection(drawn);
    }

    mcToolpath* Create(bool interactive = false)
    {
        return CreateBevelCarveToolpath(interactive, record, sequencing, pos, filter, &vbit, nullptr, true);
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    toolpathtest::ToolpathJobFake job;
    mcBevelCarveParameterData record;
    mcSequencingData sequencing;
    mcToolpathPosData pos;
    kcGeometryFilter filter;
    mcVBitTool vbit{90.0, Data(20, 1, 1)};
};

TEST(BevelLevels, EachRingIsTheShapeWithItsOwnInwardOffset)
{
    testsupport::ScopedUnits units{true};
    kdProgress::SetSuppressed(true);
    // A 5 mm stroke around a counter: the rings 2 mm and 1 mm in hold an offset, the one 3 mm in
    // none (the stroke is gone there).
    kdContourGroup shape(true);
    shape.AddContour(Rect(0, 0, 16, 20));
    shape.AddContour(Rect(5, 5, 11, 15, false));
    const mcBevelLevelPlan plan = PlanBevelLevels(4.0, 1.0, [](double height) { return height; });
    bool failed = true;
    const std::vector<std::unique_ptr<kdContourGroup>> rings = MakeBevelLevelRings(shape, plan, nullptr, failed);
    EXPECT_FALSE(failed);
    ASSERT_EQ(rings.size(), 3u);
    for (size_t i = 0; i < rings.size(); ++i) {
        const double radius = plan.clearing[i].ringRadius;
        std::unique_ptr<kdContourGroup> offset =
            shape.CreateOffset(-radius, 0.0, 1, false, false, nullptr, false, false, nullptr, nullptr);
        ASSERT_EQ(offset != nullptr, radius < 2.5) << radius;
        ASSERT_EQ(rings[i]->GetCount(), shape.GetCount() + (offset ? offset->GetCount() : 0)) << radius;
        double area = 0.0, expected = 0.0;
        for (const kdContour* contour : rings[i]->GetContourList())
            area += contour->GetSignedArea();
        for (const kdContour* contour : shape.GetContourList())
            expected += contour->GetSignedArea();
        if (offset)
            for (const kdContour* contour : offset->GetContourList())
                expected += contour->GetSignedArea();
        EXPECT_NEAR(area, expected, 1e-9) << radius;
    }
    kdProgress::SetSuppressed(false);
}

TEST_F(BevelCarving, EachShapeGetsItsLevelsAndEdgePassAtTheirDepths)
{
    // The first shape has a hole: it is still one shape.
    Select(Rect(0, 0, 30, 30));
    Select(Rect(12, 12, 18, 18));
    Select(Rect(40, 0, 60, 20));
    auto* bevel = dynamic_cast<mcCompositeToolpath*>(Create());
    ASSERT_TRUE(bevel);
    EXPECT_EQ(bevel->GetString("EditingDialog", "", false), "uiBevelCarveForm");
    EXPECT_EQ(bevel->GetString("ToolpathType", "", false), "BevelCarving");
    ASSERT_EQ(bevel->GetCount(), 2);
    for (int shape = 0; shape < 2; ++shape) {
        auto* child = dynamic_cast<mcCompositeToolpath*>(bevel->GetChild(shape));
        ASSERT_TRUE(child);
        // Levels at 1 and 2, then the edge pass at the cut depth.
        ASSERT_EQ(child->GetCount(), 3) << shape;
        for (int level = 0; level < 3; ++level) {
            const std::vector<float> heights = FeedHeights(*child->GetChild(level));
            ASSERT_FALSE(heights.empty()) << shape << " " << level;
            for (float z : heights)
                ASSERT_NEAR(z, -(level + 1.0), 1e-4) << shape << " " << level;
        }
    }
    // A 2D preview is shown for the toolpath.
    EXPECT_TRUE(job.FindToolpathPreview(bevel->GetId()));
}

TEST_F(BevelCarving, EachLevelClearsOnlyItsRingBesideTheEdge)
{
    // A 40 mm square, 3 mm deep: at the level 1 mm down the 90 degree bit's flank lies 2 mm in
    // from the edge, at 2 mm down 1 mm in. The inside beyond that stays for the bevel face, so no
    // clearing move of a level goes farther from the edge than its ring reaches.
    Select(Rect(0, 0, 40, 40));
    auto* bevel = dynamic_cast<mcCompositeToolpath*>(Create());
    ASSERT_TRUE(bevel);
    auto* child = dynamic_cast<mcCompositeToolpath*>(bevel->GetChild(0));
    ASSERT_TRUE(child);
    ASSERT_EQ(child->GetCount(), 3);
    for (int level = 0; level < 2; ++level) {
        const double reach = 2.0 - level;
        int feeds = 0;
        for (const uint8_t* r = child->GetChild(level)->GetMoves(); r; r = NextMoveRecord(r, mcMoveAbilities{})) {
            if (GetRecordType(r) != mrFeed)
                continue;
            ++feeds;
            const auto end = GetRecordEnd(r);
            const double fromEdge = std::min({double(end.x), 40.0 - end.x, double(end.y), 40.0 - end.y});
            ASSERT_LE(fromEdge, reach + 1e-3) << level << " at " << end.x << ", " << end.y;
        }
        EXPECT_GT(feeds, 0) << level;
    }
}

TEST_F(BevelCarving, TheDepthQuestionAndTheBarsFullDepth)
{
    // A 10 mm wide bar: a 90 degree V-bit is as wide as the bar 5 mm down.
    Select(Rect(0, 0, 100, 10));
    EXPECT_NEAR(BevelDepthForSelection(vbit, true), 5.0, 0.01);
    EXPECT_TRUE(messages.Boxes().empty());

    record.m_cutDepth = 4.96;
    ASSERT_TRUE(Create(true));
    EXPECT_TRUE(messages.Boxes().empty());

    record.m_cutDepth = 4.9;
    messages.QueueAnswer(IDNO);
    EXPECT_FALSE(Create(true));
    ASSERT_EQ(messages.Boxes().size(), 1u) << "a No ends the command without message 285";
    EXPECT_NE(messages.Boxes()[0].text.find(" 5.0"), std::string::npos) << messages.Boxes()[0].text;
    EXPECT_EQ(mcToolpathManager::Get().GetCount(), 1);

    // Recalculating asks nothing.
    messages.Clear();
    EXPECT_TRUE(Create(false));
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(BevelCarving, ThePreviewIsOneOffsetAtATenthBeyondTheLargestClearance)
{
    // The 10 mm bar's largest clearance is 5 mm: an offset beyond it walks the whole bar, one
    // contour from its edges (at the surface) to its centre line (5 mm down for the 90 degree bit).
    Select(Rect(0, 0, 100, 10));
    mcToolpath* bevel = Create();
    ASSERT_TRUE(bevel);
    const kcCadToolpathPreview* preview = job.FindToolpathPreview(bevel->GetId());
    ASSERT_TRUE(preview);
    ASSERT_TRUE(preview->GetContours());
    ASSERT_EQ(preview->GetContours()->GetCount(), 1);
    geBox3 box;
    preview->GetContours()->GetBounds3D(box);
    EXPECT_NEAR(box.min.x, 0.0, 1e-3);
    EXPECT_NEAR(box.min.y, 0.0, 1e-3);
    EXPECT_NEAR(box.max.x, 100.0, 1e-3);
    EXPECT_NEAR(box.max.y, 10.0, 1e-3);
    EXPECT_NEAR(box.min.z, -5.0, 1e-3);
    EXPECT_NEAR(box.max.z, 0.0, 1e-3);
}

TEST_F(BevelCarving, NothingSelectedTellsAndGivesNoDepth)
{
    EXPECT_EQ(BevelDepthForSelection(vbit, true), 0.0);
    EXPECT_FALSE(Create(true));
    ASSERT_EQ(messages.Boxes().size(), 2u);
    EXPECT_EQ(messages.Boxes()[0].text, mcToolpathText(mcMsgNothingSelected));
    EXPECT_EQ(messages.Boxes()[1].text, mcToolpathText(mcMsgNothingSelected));
}

TEST_F(BevelCarving, AFailedEditLeavesTheToolpathAndItsPreview)
{
    Select(Rect(0, 0, 100, 10));
    mcToolpath* first = Create();
    ASSERT_TRUE(first);
    const GUID id = first->GetId();
    ASSERT_TRUE(job.FindToolpathPreview(id));
    record.m_toolpathId = id;

    // A No at the depth question.
    record.m_cutDepth = 4.0;
    messages.QueueAnswer(IDNO);
    EXPECT_FALSE(Create(true));
    // Far too many levels for the stepdown: refused with 285 before any diagram.
    mcVBitTool fine{90.0, Data(20, 1, 0.001)};
    EXPECT_FALSE(CreateBevelCarveToolpath(true, record, sequencing, pos, filter, &fine, nullptr, true));
    ASSERT_EQ(messages.Boxes().size(), 2u);
    EXPECT_EQ(messages.Boxes()[1].text, mcToolpathText(mcMsgNoToolpath));

    ASSERT_EQ(mcToolpathManager::Get().GetCount(), 1);
    EXPECT_EQ(mcToolpathManager::Get().FindToolpath(id), first);
    EXPECT_TRUE(job.FindToolpathPreview(id));

    // A successful edit replaces it in place, under its id.
    record.m_cutDepth = 5.0;
    mcToolpath* second = Create();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetId(), id);
    EXPECT_EQ(mcToolpathManager::Get().GetCount(), 1);
    EXPECT_TRUE(job.FindToolpathPreview(id));
}

TEST_F(BevelCarving, RecalculatingASavedBevelGivesTheSameMoves)
{
    Select(Rect(0, 0, 20, 20));
    Select(Rect(40, 0, 60, 20));
    record.m_cutDirection = 0;
    mcToolpath* made = Create();
    ASSERT_TRUE(made);
    std::vector<uint8_t> before;
    CollectMoves(*made, before);
    ASSERT_FALSE(before.empty());
    const GUID id = made->GetId();

    const mcEditingDialogEntry* entry = FindEditingDialog("uiBevelCarveForm");
    ASSERT_TRUE(entry && entry->recalculate);
    job.ClearSelection();
    ASSERT_TRUE(entry->recalculate(*made, pos, nullptr));
    ASSERT_EQ(mcToolpathManager::Get().GetCount(), 1);
    mcToolpath* again = mcToolpathManager::Get().FindToolpath(id);
    ASSERT_TRUE(again);
    std::vector<uint8_t> after;
    CollectMoves(*again, after);
    EXPECT_EQ(before, after);
}

TEST_F(BevelCarving, ReadBackTrimsTheNameAndClampsTheDirection)
{
    Select(Rect(0, 0, 20, 20));
    record.m_toolpathName = "  Bevel 2 ";
    mcToolpath* made = Create();
    ASSERT_TRUE(made);
    made->SetInt("_bcpdCutDirection", 7);

    mcBevelCarveParameterData read;
    mcSequencingData readSequencing;
    kcGeometryFilter readFilter;
    std::unique_ptr<mcTool> tool;
    ASSERT_TRUE(ReadBevelCarveParameters(made, read, readSequencing, readFilter, tool));
    EXPECT_EQ(read.m_toolpathName, "Bevel 2");
    EXPECT_EQ(read.m_toolpathId, made->GetId());
    EXPECT_EQ(read.m_cutDirection, 1);
    EXPECT_DOUBLE_EQ(read.m_cutDepth, 3.0);
    EXPECT_TRUE(readSequencing.HasOption(10));
    ASSERT_TRUE(tool);
    EXPECT_TRUE(tool->IsSameTool(&vbit));

    EXPECT_FALSE(ReadBevelCarveParameters(nullptr, read, readSequencing, readFilter, tool));
    EXPECT_FALSE(tool);
}

} // namespace
