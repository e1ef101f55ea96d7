// Pocket toolpaths made from a job fake's selection: slots along their centre lines, regions
// in selection order, the allowance, the question about cutting below the material and what a
// failed calculation leaves in the manager.
#include "calc/creation/PocketToolpathCreation.h"

#include <cmath>
#include <cstring>
#include <new>

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/NodeFixtures.h"
#include "geometry/kdContour.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcProfileToolpath.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

// The corners run anticlockwise from (x0, y0). The fourth side comes from the closing flag, so the
// first corner is not repeated in the list; the open-vector test passes false there to leave its
// outline open.
std::unique_ptr<kdContour> Rect(double x0, double y0, double x1, double y1)
{
    return contourtest::PolylineThrough({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true, 0.001);
}

// A slot with round ends from (x, y) to (x + length, y), halfWidth to either side.
std::unique_ptr<kdContour> Slot(double length, double halfWidth, double x = 0, double y = 0)
{
    // The last arc ends on the point the outline started from, (x, y - halfWidth), so the slot is
    // closed by its coordinates and not by a flag. The centre line a tool should follow runs from
    // (x, y) to (x + length, y). With halfWidth 3 the slot is 6 wide, exactly the diameter of the
    // fixture's tool.
    auto c = std::make_unique<kdContour>(0, 0.001);
    c->MoveTo2D({x, y - halfWidth});
    c->LineTo2D({x + length, y - halfWidth});
    c->ArcTo2D({x + length, y + halfWidth}, 1.0);
    c->LineTo2D({x, y + halfWidth});
    c->ArcTo2D({x, y - halfWidth}, 1.0);
    return c;
}

// Builds a metric job over a block 10 thick, with a 6 mm end mill and a pocket 6 deep, and lets a
// test change any of it before it calls Create. The toolpath manager is a singleton shared by all
// tests, so whatever a test makes has to be removed again. Member order matters: the hooks, the
// message handler and the job hold addresses of members declared above them, and those must
// outlive them.
class PocketCreation : public ::testing::Test {
protected:
    PocketCreation()
    {
        // Progress suppression is a static switch, not part of the fixture, so the destructor has
        // to turn it off again for tests that run later.
        kdProgress::SetSuppressed(true);
        // The zero lies on the material's surface, so cuts have negative Z and the block's
        // underside is at -10.
        block.SetBlock(true, 300, 200, 10, 0, {0, 0}, mcMaterialBlock::ZSurface);
        job.Activate();
        mcToolData data;
        data.m_inMM = true;
        // The radius of 3 explains many expected values below: a tool centre stays 3 inside an
        // outline, so a square from 0 to 30 gives an extent from 3 to 27.
        data.m_diameter = 6.0;
        data.m_stepover = 2.4;
        // Half the cut depth of 6 set below, which gives two passes.
        data.m_stepdown = 3.0;
        tool = std::make_unique<mcEndMillTool>(data);
        params.m_toolpathName = "Pocket 1";
        params.m_cutDepth = 6.0;
        params.m_tolerance = 0.01;
        pos.SetHome(0, 0, 20);
    }
    ~PocketCreation() override
    {
        // The destructor's body runs before the members are destroyed, so the toolpaths go while
        // the job, hooks and block still exist.
        manager.RemoveAll();
        kdProgress::SetSuppressed(false);
    }

    void Select(std::unique_ptr<kdContour> contour)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        // The plain pointer is taken before the object is moved into the layer, which owns it from
        // then on; the selection then refers to the object in the layer. Calling Select repeatedly
        // adds to the selection, so the order of calls is the selection order.
        kcCadContour* drawn = object.get();
        job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        job.AddToSelection(drawn);
    }
    mcToolpath* Create(bool interactive, bool slots = true)
    {
        // No clearance tool is passed here, so the pocket is cut by the one tool; the clearance
        // test makes its own call. The settings are read from the members at the time of the call,
        // so a test changes them first and then creates.
        return mcCreatePocketToolpath({params, sequencing, filter, slots}, pos, tool.get(), nullptr,
                                      {.interactive = interactive});
    }

    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    // The hook gives out the address of the member block, so a test that calls SetBlock again
    // changes what the next calculation sees. The third hook stays empty here; the projection test
    // supplies it.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, {}}};
    RecordingMessageHandler answers;
    testsupport::ScopedMessageHandler handler{&answers};
    mcToolpathManager& manager = mcToolpathManager::Get();
    toolpathtest::ToolpathJobFake job{&manager};
    std::unique_ptr<mcTool> tool;
    mcPocketParameterData params;
    mcSequencingData sequencing;
    mcToolpathPosData pos;
    kcGeometryFilter filter;
};

TEST_F(PocketCreation, ToolWidthSlotsAloneGiveOneProfileAlongTheirCentreLines)
{
    // A slot 20 long and 3 to either side is as wide as the tool, so the tool fits only along the
    // line from (0, 0) to (20, 0).
    Select(Slot(20, 3));
    mcToolpath* made = Create(false);
    ASSERT_TRUE(made);
    ASSERT_EQ(manager.GetCount(), 1);
    ASSERT_TRUE(dynamic_cast<mcProfileToolpath*>(made));
    EXPECT_EQ(made->GetString("ToolpathType", "", false), "Profile On");
    EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiPocketMachineForm");
    EXPECT_TRUE(mcPocketParameterData::IsPresent(made)); // the pocket form edits it
    // The tool centre stays on the centre line: it neither clears the slot nor cuts around it.
    const geBox2 box = made->Get2DExtent();
    EXPECT_NEAR(box.min.x, 0.0, 0.1);
    EXPECT_NEAR(box.max.x, 20.0, 0.1);
    EXPECT_NEAR(box.min.y, 0.0, 0.1);
    EXPECT_NEAR(box.max.y, 0.0, 0.1);
    // Two passes along an open line: the second runs back from where the first ended.
    float first[4], end[4];
    made->GetFirstCutPoint(first);
    made->GetEndPoint(end);
    // A depth of 6 with a stepdown of 3 needs two passes. One goes along the slot and the other
    // comes back, so the toolpath ends at the X where its first cut began. With passes that all
    // ran the same way the two would be 20 apart.
    EXPECT_NEAR(first[0], end[0], 0.1);
}

TEST_F(PocketCreation, WithSelectionOrderTheRegionsAreClearedAsSelected)
{
    // The region further from the home position at (0, 0) is selected first, so an order chosen by
    // distance from home would be the reverse of the order selected.
    Select(Rect(100, 0, 130, 30));
    Select(Rect(0, 0, 30, 30));
    sequencing.SetOption(10, true);
    mcToolpath* made = Create(false);
    ASSERT_TRUE(made);
    auto* composite = dynamic_cast<mcCompositeToolpath*>(made);
    ASSERT_TRUE(composite);
    ASSERT_EQ(composite->GetCount(), 2);
    // With a tool radius of 3 the first region's tool centres should lie between X 103 and 127 and
    // the second's between 3 and 27. The limits of 90 and 40 tell the two apart without depending
    // on the exact pattern.
    EXPECT_GT(composite->GetChild(0)->Get2DExtent().min.x, 90.0);
    EXPECT_LT(composite->GetChild(1)->Get2DExtent().max.x, 40.0);
    EXPECT_EQ(made->GetString("ToolpathType", "", false), "Pocket");
    EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiPocketMachineForm");
}

TEST_F(PocketCreation, ANegativeAllowanceGrowsThePocket)
{
    Select(Rect(0, 0, 30, 30));
    mcToolpath* exact = Create(false);
    ASSERT_TRUE(exact);
    // The extent is copied out before the allowance changes, so that the two runs can be compared.
    const geBox2 inner = exact->Get2DExtent();
    params.m_allowance = -1.0;
    mcToolpath* grown = Create(false);
    ASSERT_TRUE(grown);
    const geBox2 outer = grown->Get2DExtent();
    EXPECT_NEAR(inner.min.x, 3.0, 0.02);
    // The exact pocket starts at the radius, X 3. An allowance of -1 moves the wall outward by 1,
    // so the grown one starts at 2 and ends at 28 instead of 27; the same holds in Y.
    EXPECT_NEAR(outer.min.x, inner.min.x - 1.0, 0.02);
    EXPECT_NEAR(outer.max.x, inner.max.x + 1.0, 0.02);
    EXPECT_NEAR(outer.min.y, inner.min.y - 1.0, 0.02);
    EXPECT_NEAR(outer.max.y, inner.max.y + 1.0, 0.02);
}

TEST_F(PocketCreation, AnInlayOutlineTakesItsAllowanceOutward)
{
    Select(Rect(0, 0, 30, 30));
    mcToolpath* plain = Create(false);
    ASSERT_TRUE(plain);
    // In mode 1 a positive allowance enlarges the outline, the opposite of its effect in an
    // ordinary pocket, where a positive value shrinks the area. The expected left limit is
    // therefore 2 and not 4.
    params.m_pocketMode = 1;
    params.m_allowance = 1.0; // an inlay's allowance always makes room
    mcToolpath* inlay = Create(false);
    ASSERT_TRUE(inlay);
    // The first toolpath can still be read here: the record names no toolpath to edit, so the
    // second run added one and replaced nothing.
    const geBox2 a = plain->Get2DExtent(), b = inlay->Get2DExtent();
    EXPECT_NEAR(b.min.x, a.min.x - 1.0, 0.02);
    EXPECT_NEAR(b.max.y, a.max.y + 1.0, 0.02);
}

TEST_F(PocketCreation, AskedAboutCuttingBelowTheMaterialFromAThousandthOfAMillimetre)
{
    // The block is 10 thick, so 10.001 is a thousandth too deep and must ask, while 10.0009 must
    // not: the limit itself belongs to the asking side. The pairs are repeated for other Z origins
    // because the depth counts from the material's top whichever origin is set.
    struct Case {
        int zOrigin;
        double cutDepth;
        bool asked;
    } cases[] = {
        {mcMaterialBlock::ZSurface, 10.001, true},
        {mcMaterialBlock::ZSurface, 10.0009, false},
        {mcMaterialBlock::ZBottom, 10.001, true},
        {mcMaterialBlock::ZBottom, 10.0009, false},
        // Measured from the top for a middle origin too: 6 of 10 stays inside the material.
        {mcMaterialBlock::ZMiddle, 6.0, false},
        {mcMaterialBlock::ZMiddle, 10.001, true},
    };
    Select(Rect(0, 0, 30, 30));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.zOrigin << " depth " << c.cutDepth);
        block.SetBlock(true, 300, 200, 10, 0, {0, 0}, c.zOrigin);
        params.m_cutDepth = c.cutDepth;
        answers.Clear();
        // Cancel is queued even for the depths that should not ask. If the question did appear
        // there, the cancel would leave no toolpath and the checks below would fail.
        answers.QueueAnswer(IDCANCEL);
        const int before = manager.GetCount();
        mcToolpath* made = Create(true);
        // The question is recognised by its flags, so some other message is not mistaken for it.
        // The test for an empty list comes first because indexing it would be invalid.
        const bool asked = !answers.Boxes().empty() && (answers.Boxes()[0].flags == 0x181u);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(made != nullptr, !c.asked); // a cancel makes nothing
        // The count is compared with the one taken just before the call, since toolpaths from
        // earlier cases stay in the manager.
        EXPECT_EQ(manager.GetCount(), before + (c.asked ? 0 : 1));
    }
}

TEST_F(PocketCreation, AnEditOrRecalculationThatYieldsNothingKeepsTheOldToolpath)
{
    Select(Rect(0, 0, 30, 30));
    mcToolpath* first = Create(false);
    ASSERT_TRUE(first);
    const GUID id = first->GetId();
    // A tool too large for the pocket now.
    params.m_objectId = id;
    mcToolData data;
    data.m_inMM = true;
    // A radius of 20 from both sides of a 30 mm square leaves 30 - 40 = -10, so there is nowhere
    // for the tool centre to go. The record now names the first toolpath, which makes this run an
    // edit of it.
    data.m_diameter = 40.0;
    data.m_stepover = 16.0;
    data.m_stepdown = 3.0;
    tool = std::make_unique<mcEndMillTool>(data);
    EXPECT_FALSE(Create(false));
    // Comparing the pointer, and not just finding the id, shows that the very same object is still
    // there and was not rebuilt under its old GUID.
    EXPECT_EQ(manager.FindToolpath(id), first);
    EXPECT_TRUE(answers.Boxes().empty());
    // An interactive edit that yields nothing keeps it too, and says so.
    EXPECT_FALSE(Create(true));
    EXPECT_EQ(manager.FindToolpath(id), first);
    // The list was not cleared after the silent run, so exactly one box means that only the
    // interactive run spoke.
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, mcToolpathText(mcMsgNoToolpath));
}

TEST_F(PocketCreation, NothingSelectedIsToldOnlyWhenInteractive)
{
    EXPECT_FALSE(Create(false));
    EXPECT_TRUE(answers.Boxes().empty());
    EXPECT_FALSE(Create(true));
    // This has to be an assertion that ends the test, because the next line indexes the first box.
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, mcToolpathText(mcMsgNothingSelected));
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(PocketCreation, FailedOffsetsAreToldOnlyWhenInteractive)
{
    // Both rows make the offset vanish. An inlay outline 4 wide has no room for a 6 mm tool, and
    // an allowance of 20 on a 30 mm square leaves 30 - 40 = -10. The message differs, so that the
    // user learns which setting is to blame.
    struct Case {
        const char* name;
        int pocketMode;
        double allowance;
        double side;
        unsigned message;
        bool made;
    } cases[] = {
        {"inlay too small for the tool", 1, 0.0, 4.0, mcMsgInlayOffsetFailed, false},
        {"allowance eats the pocket", 0, 20.0, 30.0, mcMsgAllowanceOffsetFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the square of the previous row would still be selected and could give a
        // toolpath of its own.
        job.ClearSelection();
        Select(Rect(0, 0, c.side, c.side));
        params.m_pocketMode = c.pocketMode;
        params.m_allowance = c.allowance;
        answers.Clear();
        const int before = manager.GetCount();
        mcToolpath* made = Create(true);
        EXPECT_EQ(made != nullptr, c.made);
        EXPECT_EQ(manager.GetCount(), before + (c.made ? 1 : 0));
        ASSERT_FALSE(answers.Boxes().empty());
        // Only the first box is compared, so the failure's own reason has to come before any other
        // message.
        EXPECT_EQ(answers.Boxes()[0].text, mcToolpathText(c.message));
        // Not interactive: the same result, nothing shown.
        answers.Clear();
        EXPECT_EQ(Create(false) != nullptr, c.made);
        EXPECT_TRUE(answers.Boxes().empty());
    }
}

TEST_F(PocketCreation, SettingsWrittenByTheCreationReadBackForEditing)
{
    // The values are set away from one another so that a value stored under the wrong key shows
    // up. The tolerance of 0.01 comes from the fixture.
    Select(Rect(0, 0, 30, 30));
    params.m_startDepth = 0.5;
    params.m_cutDepth = 4.5;
    params.m_allowance = 0.25;
    params.m_cutDirection = 1;
    params.m_doRaster = true;
    params.m_rasterAngle = 30.0;
    sequencing.SetOption(10, true);
    filter.filterUsed = true;
    // The selected square is closed, so a filter that refuses open vectors still lets it through
    // and a toolpath is made.
    filter.allowOpen = false;
    mcToolpath* made = Create(false);
    ASSERT_TRUE(made);
    // The colour is set on the finished toolpath and is not in the record it was created from, so
    // reading it back proves that it is taken from the toolpath itself.
    made->SetUseSimulationColour(true);
    made->SetSimulationColour(0x123456);

    mcPocketParameterData read;
    mcSequencingData readSequencing;
    kcGeometryFilter readFilter;
    EXPECT_TRUE(ReadPocketToolpathSettings(made, read, readSequencing, readFilter));
    EXPECT_EQ(read.m_toolpathName, "Pocket 1");
    EXPECT_DOUBLE_EQ(read.m_startDepth, 0.5);
    EXPECT_DOUBLE_EQ(read.m_cutDepth, 4.5);
    EXPECT_DOUBLE_EQ(read.m_allowance, 0.25);
    EXPECT_DOUBLE_EQ(read.m_tolerance, 0.01);
    EXPECT_EQ(read.m_cutDirection, 1);
    EXPECT_TRUE(read.m_doRaster);
    EXPECT_DOUBLE_EQ(read.m_rasterAngle, 30.0);
    EXPECT_TRUE(readSequencing.HasOption(10));
    EXPECT_TRUE(readFilter.filterUsed);
    EXPECT_FALSE(readFilter.allowOpen);
    // A pocket's own colour is the record's first pair; a clearance toolpath's the second.
    EXPECT_EQ(read.m_displayInt3, 1);
    EXPECT_EQ(read.m_displayColour, 0x123456u);
    // Compared with a fresh record instead of a fixed number: the pair that does not apply must
    // keep its default, whatever that is.
    EXPECT_EQ(read.m_secondSimColourMode, mcPocketParameterData().m_secondSimColourMode);
    // Only the type text changes here. The same colour must now arrive in the second pair while
    // the first keeps its defaults.
    made->SetString("ToolpathType", "AreaClearToolpath");
    mcPocketParameterData clearance;
    ReadPocketToolpathSettings(made, clearance, readSequencing, readFilter);
    EXPECT_EQ(clearance.m_secondSimColourMode, 1);
    EXPECT_EQ(clearance.m_secondSimColour, 0x123456);
    EXPECT_EQ(clearance.m_displayInt3, mcPocketParameterData().m_displayInt3);
}

TEST_F(PocketCreation, AnOlderFilesPlainKeysAreReadInTheJobsUnits)
{
    // Built by hand with plain keys and no tool, in place of a stored record, so the reader has to
    // take its other route.
    mcToolpath old("Old", nullptr, pos, nullptr);
    old.SetDouble("CutDepth", 0.25);
    old.SetDouble("Allowance", 0.01);
    // The values are in inches while the fixture's job is metric, so lengths are multiplied by
    // 25.4: 0.25 becomes 6.35 and 0.01 becomes 0.254. The start depth of 0.1 becomes 2.54 in the
    // record but is added to the list as 0.1, which keeps the list in the one unit this key
    // declares.
    old.SetBool("InMM", false);
    old.SetInt("CutDirection", 1);
    mcPocketParameterData read;
    read.m_startDepth = 0.1; // missing from the list: kept, converted with the rest
    // Set to false first, so that the true expected afterwards must come from the reader.
    read.m_showAdvancedOptions = false;
    mcSequencingData readSequencing;
    kcGeometryFilter readFilter;
    EXPECT_TRUE(ReadPocketToolpathSettings(&old, read, readSequencing, readFilter));
    EXPECT_DOUBLE_EQ(read.m_cutDepth, 6.35);
    EXPECT_DOUBLE_EQ(read.m_allowance, 0.254);
    EXPECT_DOUBLE_EQ(read.m_startDepth, 2.54);
    EXPECT_EQ(read.m_cutDirection, 1);
    EXPECT_TRUE(read.m_showAdvancedOptions);
    // The missing keys were added with the record's values (before conversion).
    EXPECT_DOUBLE_EQ(old.GetDouble("StartDepth", -1.0, false), 0.1);
}

TEST_F(PocketCreation, AClearanceToolClearsTheMiddleAndThePocketToolItsEdges)
{
    Select(Rect(0, 0, 60, 40));
    // This slot covers Y -23 to -17, below the rectangle's lower edge at 0. It is 6 wide, so the
    // 12 mm clearance tool cannot enter it and the pocket tool has to cut it alone.
    Select(Slot(20, 3, 10, -20)); // apart from the rectangle: cut by the pocket tool
    mcToolData big;
    big.m_inMM = true;
    big.m_diameter = 12.0;
    big.m_stepover = 5.0;
    big.m_stepdown = 6.0;
    mcEndMillTool clearance(big);
    params.m_areaClearNotes = "12 mm first";
    mcToolpath* made =
        mcCreatePocketToolpath({params, sequencing, filter}, pos, tool.get(), &clearance, mcCreationRun());
    ASSERT_TRUE(made);
    ASSERT_EQ(manager.GetCount(), 2);
    ASSERT_TRUE(made->HasGroupId());
    EXPECT_EQ(manager.CountGroupMembers(made->GetGroupId()), 2);
    // The call returns the pocket toolpath. The clearance toolpath is whichever of the two is not
    // that one, so the test does not depend on their order in the manager.
    mcToolpath* cleared = manager.GetToolpath(0) == made ? manager.GetToolpath(1) : manager.GetToolpath(0);
    EXPECT_EQ(cleared->GetGroupId(), made->GetGroupId());
    ASSERT_TRUE(cleared->GetTool() && made->GetTool());
    EXPECT_TRUE(cleared->GetTool()->IsSameTool(&clearance));
    EXPECT_TRUE(made->GetTool()->IsSameTool(tool.get()));
    for (mcToolpath* t : {made, cleared})
        EXPECT_EQ(t->GetString("EditingDialog", "", false), "uiPocketMachineForm");
    EXPECT_EQ(made->GetString("ToolpathType", "", false), "Pocket");
    EXPECT_EQ(cleared->GetString("ToolpathType", "", false), "AreaClearToolpath");
    EXPECT_EQ(cleared->GetString("ToolpathNotes", "", false), "12 mm first");
    EXPECT_EQ(cleared->GetName(), "Pocket 1" + mcToolpathText(mcPocketClearanceNameText));
    // The clearance tool stays at least its radius inside the rectangle (leaving the pocket tool
    // a little to take); the pocket tool reaches the edges.
    const geBox2 middle = cleared->Get2DExtent();
    EXPECT_GE(middle.min.x, 6.0 - 1e-3);
    // The clearance tool's radius is 6, so its centre cannot pass X 6 or 60 - 6 = 54. The limits
    // of 7 and 53 allow less than 1 mm of extra material on each side for the pocket tool.
    EXPECT_LT(middle.min.x, 7.0);
    EXPECT_LE(middle.max.x, 54.0 + 1e-3);
    EXPECT_GT(middle.max.x, 53.0);
    const geBox2 edges = made->Get2DExtent();
    // Here 3 is the pocket tool's radius inside the rectangle's left edge; the slot starts at X 10
    // and does not affect it. The lowest Y comes from the slot instead, as the rectangle alone
    // would give 3.
    EXPECT_NEAR(edges.min.x, 3.0, 0.05);
    EXPECT_NEAR(edges.min.y, -20.0, 0.05); // the slot's centre line
    // Editing reads the pocket back from either toolpath.
    mcPocketParameterData read;
    mcSequencingData readSequencing;
    kcGeometryFilter readFilter;
    ReadPocketToolpathSettings(cleared, read, readSequencing, readFilter);
    EXPECT_DOUBLE_EQ(read.m_cutDepth, 6.0);
}

// A job whose model holds one flat component 2 high over the pocket.
class ReliefJob : public toolpathtest::ToolpathJobFake {
public:
    explicit ReliefJob(mcToolpathManager* manager) : toolpathtest::ToolpathJobFake(manager) {}
    KorvaneModelManager* GetModelManager() override { return &models; }
    KorvaneModelManager models;
};

TEST_F(PocketCreation, AProjectedPocketFollowsTheModel)
{
    // Adds the third hook, which the fixture leaves empty, and gives the block again for the
    // second.
    testsupport::ScopedJobHooks withInfo{{{}, [this] { return &block; }, [this] { return &block; }}};
    ReliefJob reliefJob(&manager);
    // Makes this job the active one, so the creation finds its model and its selection and not
    // those of the fixture's job.
    reliefJob.Activate();
    ASSERT_TRUE(reliefJob.models.AddNode(std::make_unique<nodetest::FlatLeaf>(2.0f, geBox2({-20, -20}, {80, 80})), true,
                                         GUID::Null()));
    // The order counts: the node is added, the bounds are brought up to date, and only then is the
    // composite built, from which the relief is read.
    reliefJob.models.UpdateBounds();
    ASSERT_TRUE(reliefJob.models.UpdateCompositeModel(false, false));
    ASSERT_TRUE(reliefJob.models.GetCompositeRelief());
    // The steps of Select are repeated here because that helper adds to the fixture's job, which
    // is not the active one.
    auto object = std::make_unique<kcCadContour>(Rect(0, 0, 30, 30));
    kcCadContour* drawn = object.get();
    reliefJob.GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
    reliefJob.AddToSelection(drawn);

    mcToolpath* flat = Create(false);
    ASSERT_TRUE(flat);
    const float flatZ = flat->GetBounds().min.z;
    params.m_projectToolpath = true;
    mcToolpath* projected = Create(false);
    ASSERT_TRUE(projected);
    EXPECT_FALSE(dynamic_cast<mcCompositeToolpath*>(projected));
    EXPECT_EQ(projected->GetString("EditingDialog", "", false), "uiPocketMachineForm");
    EXPECT_EQ(projected->GetString("ToolpathType", "", false), "Pocket");
    EXPECT_GT(projected->GetDouble("_3dToolpathTolerance", 0.0, false), 0.0);
    // The flat model's surface in the job's frame: the cut follows it, not the flat depth.
    const rlfDrawableRelief* relief = reliefJob.models.GetCompositeRelief();
    const float modelZ = relief->GetInterpolated(15, 15) - relief->GetZBase();
    // Guards the check that follows: if the model's surface lay close to the flat depth, an
    // unprojected pocket would pass as well.
    ASSERT_GT(std::fabs(modelZ - flatZ), 1.0f);
    const geBox3& box = projected->GetBounds();
    EXPECT_NEAR(box.min.z, modelZ, 0.01);
    EXPECT_EQ(manager.GetCount(), 2);
    // The local job is destroyed before the fixture is, so the fixture's job is made active again
    // while both exist.
    job.Activate();
}

} // namespace

namespace {

// A new record must not name a toolpath to edit: one made over used memory once carried that
// memory's bytes as its edited GUID, and the pocket replaced or refused a toolpath at random.
TEST(PocketRecord, ANewRecordEditsNoToolpath)
{
    alignas(mcPocketParameterData) unsigned char storage[sizeof(mcPocketParameterData)];
    // Filling the memory with a non-zero pattern makes any member the constructor leaves unset
    // visible, which memory that happened to be zero would hide.
    std::memset(storage, 0xAB, sizeof storage);
    auto* record = new (storage) mcPocketParameterData();
    EXPECT_TRUE(record->m_objectId.IsNull());
    // An object placed in a byte array is not destroyed with the array, so its destructor must be
    // called by hand.
    record->~mcPocketParameterData();
}

} // namespace

namespace {

// Every move of the toolpath (a composite's children too) below the surface, as start and end.
void CollectCuts(const mcToolpath& toolpath, std::vector<std::pair<mcMovePoint4, mcMovePoint4>>& cuts)
{
    // A composite is replaced by its children, which may be composites themselves, and returns
    // before the walk over move records.
    if (const auto* composite = dynamic_cast<const mcCompositeToolpath*>(&toolpath)) {
        for (int i = 0; i < composite->GetCount(); ++i)
            CollectCuts(*composite->GetChild(i), cuts);
        return;
    }
    for (const uint8_t* r = toolpath.GetMoves(); r; r = NextMoveRecord(r, mcMoveAbilities{})) {
        const mcMovePoint4 a = GetRecordStart(r), b = GetRecordEnd(r);
        // One end below zero is enough, so a plunge that starts above the material counts too and
        // its upper end is also checked. Moves wholly at or above the surface are left out, as
        // they may cross the block freely.
        if (std::min(a.z, b.z) < 0)
            cuts.emplace_back(a, b);
    }
}

} // namespace

TEST_F(PocketCreation, AnOpenVectorEnclosesNothingToPocket)
{
    // A rectangle left open by 1 mm at one corner was pocketed as though the diagram's box were
    // its inside: cuts from x -24 to 224 and y -55 to 225, off a block of 300 x 200.
    const auto open = [] {
        // The last point is (50, 51) and the first (50, 50), which leaves the gap of 1 mm.
        return contourtest::PolylineThrough({{50, 50, 0}, {150, 50, 0}, {150, 120, 0}, {50, 120, 0}, {50, 51, 0}},
                                            false, 0.001);
    };
    for (const bool interactive : {false, true}) {
        for (const bool slots : {true, false}) {
            manager.RemoveAll();
            job.ClearSelection();
            answers.Clear();
            answers.QueueAnswer(IDYES); // go on with the open vector
            Select(open());
            EXPECT_EQ(Create(interactive, slots), nullptr) << interactive << slots;
            EXPECT_EQ(manager.GetCount(), 0);
            if (interactive) {
                // The first box is the question about the open vector, answered with Yes; the
                // second says that nothing came of it.
                ASSERT_EQ(answers.Boxes().size(), 2u);
                EXPECT_EQ(answers.Boxes()[1].text, mcFormatToolpathText(mcMsgNoToolpath));
            }

            // Beside a closed rectangle only the rectangle is cleared.
            manager.RemoveAll();
            job.ClearSelection();
            answers.QueueAnswer(IDYES);
            Select(open());
            Select(Rect(200, 20, 260, 80));
            mcToolpath* made = Create(interactive, slots);
            ASSERT_NE(made, nullptr) << interactive << slots;
            std::vector<std::pair<mcMovePoint4, mcMovePoint4>> cuts;
            CollectCuts(*made, cuts);
            EXPECT_FALSE(cuts.empty());
            for (const auto& [a, b] : cuts)
                for (const mcMovePoint4& p : {a, b}) {
                    // The rectangle from (200, 20) to (260, 80) shrunk by the radius of 3 gives X
                    // 203 to 257 and Y 23 to 77. The open outline lies between X 50 and 150, so a
                    // single cut belonging to it would fail here.
                    EXPECT_GE(p.x, 203 - 1e-4);
                    EXPECT_LE(p.x, 257 + 1e-4);
                    EXPECT_GE(p.y, 23 - 1e-4);
                    EXPECT_LE(p.y, 77 + 1e-4);
                }
        }
    }
}
