// Drilling toolpaths from the selection of a job fake: the levels and the depth check as pure
// functions, the holes and their order, the cancelled depth question, and what a failed
// recalculation leaves in the manager.
#include "calc/creation/DrillToolpathCreation.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "geometry/kdContour.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "toolpaths/tests/KindMoves.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

// The blocks differ only in Z origin and thickness. With the default thickness of 10 the material
// surface lies at Z 0 for a surface origin, at 5 for a middle one and at 10 for a bottom one, and
// the expected levels below build on that.
mcMaterialBlock Block(int zOrigin, double thickness = 10.0)
{
    mcMaterialBlock block;
    block.SetBlock(true, 300, 200, thickness, mcMaterialBlock::XYLowerLeft, {0, 0}, zOrigin);
    return block;
}

} // namespace

// The start level is the surface less the start depth, and the bottom lies a further absolute cut
// depth down. For a bottom origin the surface is at 10, so depths 2 and 5 give a start of 10 - 2 =
// 8 and a bottom of 8 - 5 = 3.
TEST(DrillingLevels, DepthsAreMeasuredFromTheSurfaceWhateverTheZOrigin)
{
    struct Case {
        const char* what;
        int zOrigin;
        double start, cut;
        bool peck;
        double gap;
        double bottomZ, startZ, retractZ, peckStep;
    };
    // The safe Z is both the retract level of a plain drilling and the ceiling for a pecking one:
    // a start at -2 with a gap of 20 would retract to 18, so 5 is expected. The stepdown counts
    // only when pecking; otherwise the step is kDrillSinglePeck.
    const double safeZ = 5.0, stepdown = 3.0;
    const Case cases[] = {
        {"surface origin", mcMaterialBlock::ZSurface, 2, 5, false, 0, -7, -2, safeZ, kDrillSinglePeck},
        {"bottom origin", mcMaterialBlock::ZBottom, 2, 5, false, 0, 3, 8, safeZ, kDrillSinglePeck},
        {"pecking retracts by the gap above the start", mcMaterialBlock::ZSurface, 2, 5, true, 1.5, -7, -2, -0.5,
         stepdown},
        {"the gap's sign does not matter", mcMaterialBlock::ZSurface, 2, 5, true, -1.5, -7, -2, -0.5, stepdown},
        {"never above the safe Z", mcMaterialBlock::ZSurface, 2, 5, true, 20, -7, -2, safeZ, stepdown},
        {"a negative cut depth still goes down", mcMaterialBlock::ZSurface, 0, -4, false, 0, -4, 0, safeZ,
         kDrillSinglePeck},
    };
    for (const Case& c : cases) {
        const mcMaterialBlock block = Block(c.zOrigin);
        // A fresh record for each case, so no field carries over from the case before.
        mcDrillParameterData record;
        record.m_startDepth = c.start;
        record.m_cutDepth = c.cut;
        record.m_peckDrill = c.peck;
        record.m_retractGap = c.gap;
        const mcDrillingLevels levels = DrillingLevels(block, record, safeZ, stepdown);
        EXPECT_DOUBLE_EQ(levels.bottomZ, c.bottomZ) << c.what;
        EXPECT_DOUBLE_EQ(levels.startZ, c.startZ) << c.what;
        EXPECT_DOUBLE_EQ(levels.retractZ, c.retractZ) << c.what;
        EXPECT_DOUBLE_EQ(levels.peckStep, c.peckStep) << c.what;
    }
}

TEST(DrillingLevels, TheDepthCheckAllowsLessThanAThousandthBeyondTheThickness)
{
    struct Case {
        int zOrigin;
        double lowestZ, depth;
        bool below;
    };
    const Case cases[] = {
        {mcMaterialBlock::ZSurface, -12, 12, true},
        {mcMaterialBlock::ZBottom, -2, 12, true},
        {mcMaterialBlock::ZMiddle, -7, 12, true},
        {mcMaterialBlock::ZSurface, -10.00098, 10.00098, false},
        {mcMaterialBlock::ZSurface, -10.0011, 10.0011, true},
        {mcMaterialBlock::ZBottom, 0, 10, false},
    };
    for (const Case& c : cases) {
        const mcMaterialBlock block = Block(c.zOrigin);
        // The computed depth, not the table's, goes into the check below, so the two functions are
        // tested as a chain and an error in the first can show up in both expectations.
        const double depth = DepthBelowSurface(block, c.lowestZ);
        EXPECT_NEAR(depth, c.depth, 1e-9) << c.zOrigin << " " << c.lowestZ;
        EXPECT_EQ(CutsBelowMaterial(block, depth), c.below) << c.zOrigin << " " << c.lowestZ;
    }
}

// The quotient is rounded first, and one peck is added if more than a hundredth of a step is left
// over. 9.02 / 3 is 3.007 and stays at 3, 9.04 / 3 is 3.013 and becomes 4, and 1 / 3 rounds to 0
// and is raised to 1.
TEST(DrillingLevels, ThePeckCountRoundsAndAddsOnePastAHundredthOfAStep)
{
    struct Case {
        double depth, step;
        int pecks;
    };
    const Case cases[] = {
        {9.0, 3.0, 3},
        {9.02, 3.0, 3},
        {9.04, 3.0, 4},
        {10.0, 3.0, 4},
        {4.4, 3.0, 2},
        {1.0, 3.0, 1},
        {7.0, kDrillSinglePeck, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mcDrillingToolpath::PeckCount(c.depth, c.step), c.pecks) << c.depth << " / " << c.step;
}

namespace {

using kindmoves::Move;

// The stepdown given here is the step that pecking uses, and the diameter is the width the preview
// test expects for a plain drill.
mcDrillTool Drill(double diameter = 5.0, double stepdown = 3.0)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepdown = stepdown;
    data.m_stepover = 1.0;
    return mcDrillTool(data, 118.0);
}

// Each test adjusts the record, the sequencing or the selection and then calls Create. With the
// depths set in the constructor and the surface at Z 0, holes start at -2 and end at -7 unless a
// test changes them.
class DrillCreation : public ::testing::Test {
protected:
    DrillCreation()
    {
        job.Activate();
        record.m_toolpathName = "Drill 1";
        record.m_startDepth = 2.0;
        record.m_cutDepth = 5.0;
        record.m_retractAboveModel = true;
        // On a fresh sequencing record, option 10 keeps the holes in selection order. The test of
        // the cheapest order clears the record and sets further options beside it.
        sequencing.SetOption(10, true);
        pos.SetUnits(true);
        pos.SetSafeZGap(5.0);
    }

    void SelectCircle(double x, double y, double diameter = 6.0)
    {
        // The layer takes ownership of the object, so the raw pointer has to be fetched before the
        // move. The selection then refers to the object the layer holds.
        auto object = std::make_unique<kcCadContour>(CreateCircleContour(x, y, diameter / 2, 0.001, 0.0));
        kcCadContour* raw = object.get();
        job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        job.AddToSelection(raw);
    }

    // When m_toolpathId in the record names an existing toolpath, the call recalculates that one
    // and the manager's count stays the same. A null result means that no toolpath was made; the
    // optional outcome tells whether the user cancelled.
    mcToolpath* Create(bool interactive, mcDrillOutcome* outcome = nullptr)
    {
        return CreateDrillToolpath(interactive, record, sequencing, pos, filter, &drill, false, outcome);
    }

    // The plunges' ends, in drilling order.
    static std::vector<Move> Plunges(const mcToolpath& toolpath)
    {
        std::vector<Move> plunges;
        // Plunges and feeds count only if they end more than 1e-4 lower than they start, which
        // leaves out level moves and retracts. Pecking therefore gives one entry for each peck,
        // not one for each hole.
        for (const Move& m : kindmoves::Records(toolpath.GetMoves(), toolpath.GetMovesLength()))
            if ((m.type == mrPlunge || m.type == mrFeed) && m.ez < m.sz - 1e-4f)
                plunges.push_back(m);
        return plunges;
    }

    // Members are built in this order and destroyed in reverse. The block, the recording handler
    // and the manager must come before the scopes and the job that hold their addresses, so that
    // they outlive them.
    mcMaterialBlock block = Block(mcMaterialBlock::ZSurface);
    testsupport::ScopedUnits units{true};
    // The hook returns the address of the member, so a test that assigns a new value to block
    // changes the material for the next creation without installing the hook again.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, {}}};
    RecordingMessageHandler answers;
    testsupport::ScopedMessageHandler handler{&answers};
    mcToolpathManager manager;
    toolpathtest::ToolpathJobFake job{&manager};
    mcDrillTool drill = Drill();
    mcDrillParameterData record;
    mcSequencingData sequencing;
    mcToolpathPosData pos;
    kcGeometryFilter filter;
};

} // namespace

TEST_F(DrillCreation, ThreeCirclesAreDrilledAtTheirCentresInSelectionOrderInOnePlungeEach)
{
    SelectCircle(50, 10);
    SelectCircle(10, 10);
    SelectCircle(30, 40);
    mcToolpath* toolpath = Create(true);
    ASSERT_NE(toolpath, nullptr);
    EXPECT_EQ(toolpath->GetString("ToolpathType", "", false), "Drill");
    EXPECT_EQ(toolpath->GetString("EditingDialog", "", false), "uiDrillForm");
    const std::vector<Move> plunges = Plunges(*toolpath);
    ASSERT_EQ(plunges.size(), 3u);
    // The X values 50, 10, 30 are neither sorted nor the shortest route, so a reordering of the
    // holes would show here.
    const float want[3][2] = {{50, 10}, {10, 10}, {30, 40}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(plunges[i].ex, want[i][0], 1e-3) << i;
        EXPECT_NEAR(plunges[i].ey, want[i][1], 1e-3) << i;
        EXPECT_NEAR(plunges[i].ez, -7.0f, 1e-4) << i;
    }
    auto* drilling = dynamic_cast<mcDrillingToolpath*>(toolpath);
    ASSERT_NE(drilling, nullptr);
    EXPECT_DOUBLE_EQ(drilling->GetTopZ(), -2.0);
    // Pecking with the tool's 3 mm step: two pecks from -2 down to -7.
    record.m_peckDrill = true;
    // Naming the finished toolpath makes the next call an edit of it. The result is then read from
    // the manager instead of through the earlier pointer.
    record.m_toolpathId = toolpath->GetId();
    ASSERT_NE(Create(true), nullptr);
    EXPECT_EQ(manager.GetCount(), 1);
    const std::vector<Move> pecks = Plunges(*manager.GetToolpath(0));
    // 5 mm in steps of 3 is 1.67, which rounds to two pecks, and three holes make six. The two
    // pecks are 2.5 mm each, so the first ends at -4.5.
    ASSERT_EQ(pecks.size(), 6u);
    // Equal pecks of the 5 mm from the start level.
    EXPECT_NEAR(pecks[0].ez, -4.5f, 1e-4);
    EXPECT_NEAR(pecks[1].ez, -7.0f, 1e-4);
}

// The flag needs every selected vector to be closed: two circles set it, and adding a single open
// line to the same selection is enough to lose it.
TEST_F(DrillCreation, HolesOfClosedVectorsAloneCarryTheContourMark)
{
    SelectCircle(10, 10);
    SelectCircle(30, 10);
    mcToolpath* closed = Create(false);
    ASSERT_NE(closed, nullptr);
    EXPECT_TRUE(closed->GetContourFlag());
    auto line = std::make_unique<kdContour>(0.001);
    line->MoveToXY(50, 10);
    line->LineToXY(70, 10);
    auto object = std::make_unique<kcCadContour>(std::move(line));
    kcCadContour* raw = object.get();
    job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
    job.AddToSelection(raw);
    mcToolpath* mixed = Create(false);
    ASSERT_NE(mixed, nullptr);
    EXPECT_FALSE(mixed->GetContourFlag()) << "an open vector among them";
}

// In selection order the tool would travel 40 + 20 = 60 mm between the holes, along the row only
// 20 + 20 = 40. The row may be run from either end, so only the middle hole is checked.
TEST_F(DrillCreation, WithoutSelectionOrderTheCheapestOrderIsTaken)
{
    SelectCircle(50, 10);
    SelectCircle(10, 10);
    SelectCircle(30, 10);
    // The fixture has already set an option for selection order, so the record is emptied before
    // the options of this test go in.
    sequencing.Clear();
    for (int option : {10, 0, 2, 6})
        sequencing.SetOption(option, true);
    mcToolpath* toolpath = Create(false);
    ASSERT_NE(toolpath, nullptr);
    const std::vector<Move> plunges = Plunges(*toolpath);
    ASSERT_EQ(plunges.size(), 3u);
    // Along the row rather than zigzagging 50, 10, 30.
    EXPECT_TRUE(std::fabs(plunges[1].ex - 30.0f) < 1e-3f) << plunges[0] << plunges[1] << plunges[2];
}

TEST_F(DrillCreation, CancellingTheDepthQuestionWhileEditingKeepsTheEditedToolpathAndSaysNothingMore)
{
    SelectCircle(10, 10);
    mcToolpath* first = Create(false);
    ASSERT_NE(first, nullptr);
    const GUID id = first->GetId();
    // Drops whatever the first creation recorded, so that the box count below belongs to the edit
    // alone.
    answers.Clear();
    record.m_toolpathId = id;
    record.m_startDepth = 0.0;
    // From a start depth of 0 this goes 12 deep into a block 10 thick, which raises the question.
    // The answer must be queued before the call, since the box is answered during it.
    record.m_cutDepth = 12.0;
    answers.QueueAnswer(IDCANCEL);
    mcDrillOutcome outcome;
    EXPECT_EQ(Create(true, &outcome), nullptr);
    EXPECT_TRUE(outcome.cancelled);
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].flags, mcMaterialQuestionFlags);
    ASSERT_EQ(manager.GetCount(), 1);
    // The same object, not merely an equal one: the cancelled edit has neither removed nor
    // replaced it.
    EXPECT_EQ(manager.GetToolpath(0), first);

    // The same question on a block whose Z origin is the bottom; OK keeps the deeper toolpath.
    block = Block(mcMaterialBlock::ZBottom);
    answers.Clear();
    answers.QueueAnswer(IDOK);
    // The record still names the first toolpath, so accepting the depth edits that one and the
    // count stays at one. The hole now ends at -2, which is again 12 below the surface at 10.
    ASSERT_NE(Create(true), nullptr);
    EXPECT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(manager.GetCount(), 1);
}

TEST_F(DrillCreation, ARecalculationWhoseVectorsAreGoneGivesNoneQuietlyAndTheToolpathStays)
{
    SelectCircle(10, 10);
    mcToolpath* toolpath = Create(false);
    ASSERT_NE(toolpath, nullptr);
    job.ClearSelection();
    // Both sources of vectors are taken away, the current selection and the group kept with the
    // toolpath, so the recalculation finds nothing to drill.
    toolpath->SetEntityGroup(nullptr);
    answers.Clear();
    const mcEditingDialogEntry* entry = FindEditingDialog(toolpath);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->recalculate);
    // Failure is reported by the return value alone: no message box appears, and the manager keeps
    // the same toolpath object.
    EXPECT_FALSE(entry->recalculate(*toolpath, pos, nullptr));
    EXPECT_TRUE(answers.Boxes().empty());
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetToolpath(0), toolpath);
}

TEST_F(DrillCreation, TheRecordReadsBackFromOlderPlainKeysInTheJobsUnits)
{
    SelectCircle(10, 10);
    mcToolpath* toolpath = Create(false);
    ASSERT_NE(toolpath, nullptr);
    // Removes the parameters that the creation stored, so the reader has to fall back on the plain
    // keys set next.
    toolpath->GetParameters().RemoveAll();
    toolpath->SetDouble("StartDepth", 0.1);
    toolpath->SetDouble("CutDepth", 0.25);
    toolpath->SetBool("PeckDrill", true);
    // The plain values are now in inches while the job is in millimetres, so reading multiplies by
    // 25.4: 0.1 becomes 2.54 and 0.25 becomes 6.35.
    toolpath->SetBool("InMM", false);
    mcDrillParameterData read;
    mcSequencingData readSequencing;
    kcGeometryFilter readFilter;
    ReadDrillData(toolpath, read, readSequencing, readFilter);
    EXPECT_NEAR(read.m_startDepth, 2.54, 1e-9);
    EXPECT_NEAR(read.m_cutDepth, 6.35, 1e-9);
    EXPECT_TRUE(read.m_peckDrill);

    // A damaged older list: a depth that is no number keeps the record's value.
    toolpath->SetDouble("CutDepth", std::nan(""));
    toolpath->SetBool("InMM", true);
    mcDrillParameterData damaged;
    damaged.m_cutDepth = 3.0;
    ReadDrillData(toolpath, damaged, readSequencing, readFilter);
    EXPECT_DOUBLE_EQ(damaged.m_cutDepth, 3.0);
}

// The V-bit's width follows from the cut depth alone, without the start depth of 1: a cut of 2
// gives 4 tan 30 = 2.31, where 3 would give 3.46. At 8 deep the cone would be 9.24 wide, so the
// tool's diameter of 6 limits it.
TEST_F(DrillCreation, ThePreviewCirclesAreAsWideAsTheToolCutsAtEachHolesDepth)
{
    struct Case {
        const char* what;
        bool vbit;
        double cutDepth;
        double diameter;
    };
    // A 60 degree V-bit 2 mm deep cuts 2 x 2 tan 30 wide; deeper it is capped by its 6 mm.
    const Case cases[] = {
        {"drill", false, 5.0, 5.0},
        {"shallow V-bit", true, 2.0, 4.0 * std::tan(M_PI / 6)},
        {"deep V-bit", true, 8.0, 6.0},
    };
    for (const Case& c : cases) {
        // Toolpaths and selection of the previous case are removed, and the null id below asks for
        // a new toolpath, so the preview holds exactly this case's two circles.
        manager.RemoveAll();
        job.ClearSelection();
        SelectCircle(10, 10);
        SelectCircle(40, 10);
        record.m_toolpathId = GUID::Null();
        record.m_startDepth = 1.0;
        record.m_cutDepth = c.cutDepth;
        mcToolData data = drill.GetData();
        // Only the copied data is widened to 6 mm for the V-bit. The fixture's drill keeps its 5
        // mm, which the first case expects.
        data.m_diameter = 6.0;
        mcVBitTool vbit(60.0, data);
        // The two tool classes give unrelated pointer types, so one branch is cast to the common
        // base for the conditional expression to compile.
        const mcTool* tool = c.vbit ? static_cast<const mcTool*>(&vbit) : &drill;
        mcToolpath* toolpath = CreateDrillToolpath(false, record, sequencing, pos, filter, tool, true);
        ASSERT_NE(toolpath, nullptr) << c.what;
        const kcCadToolpathPreview* preview = job.FindToolpathPreview(toolpath->GetId());
        ASSERT_NE(preview, nullptr) << c.what;
        ASSERT_EQ(preview->GetContours()->GetCount(), 2) << c.what;
        const kdContour* first = preview->GetContours()->GetContourList().front();
        const geBox2 box = first->GetBounds();
        EXPECT_NEAR(box.max.x - box.min.x, c.diameter, 0.01) << c.what;
        EXPECT_NEAR(0.5 * (box.max.x + box.min.x), 10.0, 1e-6) << c.what;
    }
}
