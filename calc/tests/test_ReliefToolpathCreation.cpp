// The shared pieces of the 3D finishing and roughing toolpaths: the material boundary, its
// offset, roughing's tolerance and allowance rules and the records' tags.
#include "calc/creation/ReliefToolpathCreation.h"

#include <cmath>

#include <gtest/gtest.h>

#include "cad/kcGeometryFilter.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/ge/geBox.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "geometry/kdSpan.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcRoughMachineData.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

// Grows an empty box by two points, so any two opposite corners will do. A box that was never
// extended stays empty, and the tests use that for missing material.
geBox2 Box(double x0, double y0, double x1, double y1)
{
    geBox2 box;
    box.extend(x0, y0);
    box.extend(x1, y1);
    return box;
}

TEST(ReliefToolpathCreation, MaterialBoundaryRunsAnticlockwiseFromTheLowerLeftCorner)
{
    // Both unit systems are run because the outline's tolerance depends on them: 0.001 mm, or
    // 0.00004 inch, which is about the same length. The coordinates are taken as given and are not
    // converted.
    for (const bool metric : {true, false}) {
        testsupport::ScopedUnits units(metric);
        auto group = MaterialRectangleBoundary(Box(-10.0, 5.0, 90.0, 55.0));
        ASSERT_TRUE(group);
        ASSERT_EQ(group->GetCount(), 1);
        const kdContour& outline = *group->GetContourList().front();
        EXPECT_EQ(outline.GetTolerance(), metric ? 0.001 : 0.00004);
        ASSERT_EQ(outline.GetSpanCount(), 4);
        const gePoint2 expected[] = {{-10.0, 5.0}, {90.0, 5.0}, {90.0, 55.0}, {-10.0, 55.0}};
        for (int i = 0; i < 4; ++i) {
            const kdSpan* span = outline.GetSpan(i);
            EXPECT_EQ(span->GetStart().x, expected[i].x) << i;
            EXPECT_EQ(span->GetStart().y, expected[i].y) << i;
            // The remainder wraps the index, so the fourth side must end on expected[0]; that
            // shows the outline is closed. The comparison is exact because the corners should be
            // passed on unchanged.
            EXPECT_EQ(span->GetEnd().x, expected[(i + 1) % 4].x) << i;
            EXPECT_EQ(span->GetEnd().y, expected[(i + 1) % 4].y) << i;
        }
    }
    // An empty box has no rectangle, and the result is null and not a group without contours.
    // Callers have to test for it.
    EXPECT_FALSE(MaterialRectangleBoundary(geBox2()));
}

TEST(ReliefToolpathCreation, AllowanceOffsetsTheBoundaryAndAFailedOffsetKeepsIt)
{
    testsupport::ScopedUnits units(true);
    struct Case {
        double distance;
        geBox2 expected;
    };
    // A negative distance shrinks the boundary: -3 turns 0 to 100 into 3 to 97. With -60 the width
    // would be 100 - 120 = -20, so the offset yields nothing and the original must come back, not
    // null.
    const Case cases[] = {{-3.0, Box(3.0, 3.0, 97.0, 97.0)},
                          {0.0, Box(0.0, 0.0, 100.0, 100.0)},
                          // Shrunk to nothing: the boundary stays as it was.
                          {-60.0, Box(0.0, 0.0, 100.0, 100.0)}};
    for (const Case& c : cases) {
        auto boundary = OffsetBoundary(MaterialRectangleBoundary(Box(0.0, 0.0, 100.0, 100.0)), c.distance, false);
        ASSERT_TRUE(boundary) << c.distance;
        geBox2 bounds;
        boundary->GetBounds(bounds);
        EXPECT_NEAR(bounds.min.x, c.expected.min.x, 1e-6) << c.distance;
        EXPECT_NEAR(bounds.min.y, c.expected.min.y, 1e-6) << c.distance;
        EXPECT_NEAR(bounds.max.x, c.expected.max.x, 1e-6) << c.distance;
        EXPECT_NEAR(bounds.max.y, c.expected.max.y, 1e-6) << c.distance;
    }
}

TEST(ReliefToolpathCreation, RoughingToleranceAndAllowanceRules)
{
    struct Case {
        bool metric;
        geBox2 material;
        double expected;
    };
    // The finer 0.02 applies only if both sides are short. In millimetres 50 x 50 qualifies, while
    // one side of 75 or 100 is enough to keep the 0.1 asked for. The limit follows the units: 2 x
    // 2.5 inches is small, but 50 x 50 inches is not. An empty box tells nothing about the size
    // and also keeps 0.1.
    const Case cases[] = {{true, Box(0, 0, 50, 50), 0.02}, {true, Box(0, 0, 50, 100), 0.1},
                          {true, Box(0, 0, 75, 50), 0.1},  {false, Box(0, 0, 2, 2.5), 0.02},
                          {false, Box(0, 0, 50, 50), 0.1}, {true, geBox2(), 0.1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoughingTolerance(0.1, c.material, c.metric), c.expected)
            << c.metric << " " << c.material.max.x << " " << c.material.max.y;
    // A negative allowance (the form clamps it to 0) still leaves twice the tolerance.
    EXPECT_DOUBLE_EQ(RoughingAllowanceUsed(0.0, 0.02), 0.04);
    // The result is the larger of the allowance and twice the tolerance: 0.03 is below 2 x 0.02
    // and is raised to 0.04, while 1.0 is kept.
    EXPECT_DOUBLE_EQ(RoughingAllowanceUsed(0.03, 0.02), 0.04);
    EXPECT_DOUBLE_EQ(RoughingAllowanceUsed(1.0, 0.02), 1.0);
}

TEST(ReliefToolpathCreation, RecordsReadBackFromTheirTags)
{
    testsupport::ScopedUnits units(true);
    {
        mcPocketParameterData params;
        params.m_toolpathName = "Finish 3";
        params.m_allowance = -3.0;
        params.m_doRaster = true;
        // Set to true so that the false expected after reading shows that finishing does not bring
        // this option back, unlike the raster option beside it.
        params.m_preserveArcs = true;
        mcContourGroupToolpath toolpath;
        // One tag gives two texts: it is the toolpath type as it stands, and with "ui" before it
        // and "Form" after it the name of the dialog that edits the toolpath.
        TagFinishToolpath("FinishMachine", toolpath, params, kcGeometryFilter());
        EXPECT_EQ(toolpath.GetString("EditingDialog", "", false), "uiFinishMachineForm");
        EXPECT_EQ(toolpath.GetString("ToolpathType", "", false), "FinishMachine");
        EXPECT_TRUE(kcGeometryFilter::IsStoredIn(&toolpath.GetParameters()));
        mcPocketParameterData read;
        kcGeometryFilter filter;
        ReadFinishData(toolpath, read, filter);
        EXPECT_EQ(read.m_allowance, -3.0);
        EXPECT_TRUE(read.m_doRaster);
        EXPECT_FALSE(read.m_preserveArcs);
    }
    {
        mcRoughMachineData params;
        params.m_roughingAllowance = 0.5;
        params.m_doZLevelRoughing = false;
        params.m_zLevelStrategy = 2;
        params.m_zLevelProfile = 0;
        params.m_roughingRasterAngle = 90.0;
        mcContourGroupToolpath toolpath;
        TagRoughToolpath("RoughMachine", toolpath, params, kcGeometryFilter());
        EXPECT_EQ(toolpath.GetString("EditingDialog", "", false), "uiRoughMachineForm");
        EXPECT_EQ(toolpath.GetString("ToolpathType", "", false), "RoughMachine");
        mcRoughMachineData read;
        kcGeometryFilter filter;
        ReadRoughRecordAndFilter(toolpath, read, filter);
        EXPECT_EQ(read.m_roughingAllowance, 0.5);
        EXPECT_FALSE(read.m_doZLevelRoughing);
        EXPECT_EQ(read.m_zLevelStrategy, 2);
        EXPECT_EQ(read.m_zLevelProfile, 0);
        EXPECT_EQ(read.m_roughingRasterAngle, 90.0);
    }
    // A list without a record leaves the last good values.
    mcContourGroupToolpath bare;
    mcRoughMachineData kept;
    // The reader must leave the record as it is when the list holds none; resetting it to defaults
    // would lose the 2 set here.
    kept.m_zLevelProfile = 2;
    kcGeometryFilter filter;
    ReadRoughRecordAndFilter(bare, kept, filter);
    EXPECT_EQ(kept.m_zLevelProfile, 2);
}

// A 100 x 100 mm block 10 thick whose model is one flat component 2 high over all of it; nothing
// selected.
class ReliefCreation : public ::testing::Test {
protected:
    // Supplies a model manager of its own, which a test can fill, clear or move while the creation
    // reads it through the job.
    class FinishJob : public toolpathtest::ToolpathJobFake {
    public:
        explicit FinishJob(mcToolpathManager* manager) : toolpathtest::ToolpathJobFake(manager) {}
        KorvaneModelManager* GetModelManager() override { return &models; }
        KorvaneModelManager models;
    };

    ReliefCreation()
    {
        kdProgress::SetSuppressed(true);
        block.SetBlock(true, 100, 100, 10, 0, {0, 0}, mcMaterialBlock::ZSurface);
        job.Activate();
        mcToolData data;
        data.m_inMM = true;
        data.m_diameter = 6.0;
        data.m_stepover = 3.0;
        data.m_stepdown = 3.0;
        // A ball nose of radius 3 has no flat end, which is why interactive roughing asks about
        // the allowance first.
        tool = std::make_unique<mcBallNoseTool>(data);
        params.m_toolpathName = "Finish 1";
        // The pattern itself lies at depth 0, so any other Z in a finished toolpath must come from
        // the model.
        params.m_cutDepth = 0.0;
        params.m_tolerance = 0.01;
        pos.SetHome(0, 0, 20);
    }
    ~ReliefCreation() override
    {
        // The manager is shared between tests, so it is emptied while the job and the hooks still
        // exist.
        manager.RemoveAll();
        kdProgress::SetSuppressed(false);
    }
    // Kept out of the constructor because a fatal assertion returns from its function, which a
    // constructor does not allow. For the same reason a failure here leaves only this helper, and
    // the calling test runs on.
    void AddModel()
    {
        // The model reaches 5 beyond the block on all sides, so the tool still has a surface under
        // it at the material's edges.
        ASSERT_TRUE(job.models.AddNode(std::make_unique<nodetest::FlatLeaf>(2.0f, geBox2({-5, -5}, {105, 105})), true,
                                       GUID::Null()));
        job.models.UpdateBounds();
        ASSERT_TRUE(job.models.UpdateCompositeModel(false, false));
        ASSERT_TRUE(job.models.GetCompositeRelief());
    }
    mcToolpath* Create(bool interactive)
    {
        return CreateFinishToolpath(params, pos, filter, tool.get(), {.interactive = interactive});
    }

    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler answers;
    testsupport::ScopedMessageHandler handler{&answers};
    mcToolpathManager& manager = mcToolpathManager::Get();
    FinishJob job{&manager};
    std::unique_ptr<mcTool> tool;
    mcPocketParameterData params;
    mcToolpathPosData pos;
    kcGeometryFilter filter;
};

TEST_F(ReliefCreation, NothingSelectedFinishesTheMaterialRectangleOnTheModel)
{
    AddModel();
    // The two patterns are made in turn, and both must cover the material and follow the model.
    for (const bool raster : {false, true}) {
        params.m_doRaster = raster;
        mcToolpath* made = Create(false);
        ASSERT_TRUE(made) << raster;
        EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiFinishMachineForm");
        EXPECT_EQ(made->GetString("ToolpathType", "", false), "FinishMachine");
        EXPECT_EQ(made->GetName(), "Finish 1");
        // The pattern reaches to within the tool's radius of the material's edges and lies on the
        // model's surface, not at the pattern's depth 0.
        const geBox3& box = made->GetBounds();
        // Half a millimetre of slack around the radius of 3: the pattern has to begin before 3.5
        // and end after 96.5. A pattern that goes further out also passes.
        EXPECT_LT(box.min.x, 3.0 + 0.5) << raster;
        EXPECT_GT(box.max.x, 97.0 - 0.5) << raster;
        EXPECT_LT(box.min.y, 3.0 + 0.5) << raster;
        EXPECT_GT(box.max.y, 97.0 - 0.5) << raster;
        const rlfDrawableRelief* relief = job.models.GetCompositeRelief();
        // The height is sampled in the middle of the block and the relief's Z base taken off,
        // which gives the surface in the job's frame. As the model is flat, one point stands for
        // all of it.
        const float modelZ = relief->GetInterpolated(50, 50) - relief->GetZBase();
        EXPECT_NEAR(box.min.z, modelZ, 0.01) << raster;
        // Makes sure that the surface is clearly away from the pattern's depth 0, since otherwise
        // the height check would prove nothing.
        EXPECT_GT(std::abs(modelZ), 1.0f);
    }
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_TRUE(answers.Boxes().empty());
}

TEST_F(ReliefCreation, AJobWithoutAModelIsToldAndAnEditKeepsItsToolpath)
{
    AddModel();
    mcToolpath* first = Create(false);
    ASSERT_TRUE(first);
    const GUID id = first->GetId();
    // Taken away only after the first toolpath exists, so the next runs are edits that have
    // something to lose.
    job.models.ClearCompositeModel();
    params.m_objectId = id;
    // Recalculation tells it too; the edited toolpath stays.
    for (const bool interactive : {false, true}) {
        answers.Clear();
        EXPECT_FALSE(Create(interactive));
        EXPECT_EQ(manager.FindToolpath(id), first);
        ASSERT_EQ(answers.Boxes().size(), 1u) << interactive;
        EXPECT_EQ(answers.Boxes()[0].text, mcToolpathText(mcMsgNoReliefHeights));
    }
    EXPECT_EQ(manager.GetCount(), 1);
}

TEST_F(ReliefCreation, RoughingClearsTheMaterialDownToTheModelAndAFailedEditKeepsItsToolpath)
{
    AddModel();
    // The model's top 6 below the material's top, so that there is material to clear.
    job.models.SetModelZBase(-8.0);
    mcRoughMachineData rough;
    rough.m_toolpathName = "Rough 1";
    rough.m_roughingAllowance = 0.5;
    for (const bool zLevel : {true, false}) {
        rough.m_doZLevelRoughing = zLevel;
        mcToolpath* made = CreateRoughToolpath(rough, pos, filter, tool.get(), {});
        ASSERT_TRUE(made) << zLevel;
        EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiRoughMachineForm");
        EXPECT_EQ(made->GetString("ToolpathType", "", false), "RoughMachine");
        EXPECT_EQ(made->GetName(), "Rough 1");
        // Down to the model's surface (Z -6) and the allowance above it, never into it.
        EXPECT_GT(made->GetBounds().min.z, -6.0 + 0.5 - 0.05) << zLevel;
        // The deepest cut should be near -6 + 0.5 = -5.5, and the limits are -5.55 and -2.95. The
        // upper one demands at least one full stepdown of 3, so a toolpath that only skims the
        // surface fails.
        EXPECT_LT(made->GetBounds().min.z, -3.0 + 0.05) << zLevel;
    }
    ASSERT_EQ(manager.GetCount(), 2);
    const GUID id = manager.GetToolpath(0)->GetId();
    // From here on no run can succeed, so the number of toolpaths must stay at 2 through all that
    // follows.
    job.models.ClearCompositeModel();
    rough.m_objectId = id;
    // Recalculation is silent; the form's Calculate says why.
    EXPECT_FALSE(CreateRoughToolpath(rough, pos, filter, tool.get(), {}));
    EXPECT_TRUE(answers.Boxes().empty());
    // In place before the first interactive run, because that is where the tick box can write to
    // the settings.
    testsupport::ScopedSettings settings;
    // A ball nose has no flat: the allowance question comes first, with its do-not-show-again box.
    answers.QueueAnswer(IDOK);
    EXPECT_FALSE(CreateRoughToolpath(rough, pos, filter, tool.get(), {.interactive = true}));
    // The order matters: the question is asked before the model is looked for, so OK leads on to
    // the message about missing heights.
    ASSERT_EQ(answers.Boxes().size(), 2u);
    EXPECT_EQ(answers.Boxes()[0].text, mcToolpathText(mcMsgRoughAllowanceLarge));
    EXPECT_EQ(answers.Boxes()[0].checkText, "Do not show this message again");
    EXPECT_EQ(answers.Boxes()[1].text, mcToolpathText(mcMsgNoReliefHeights));
    EXPECT_TRUE(manager.FindToolpath(id));
    EXPECT_EQ(manager.GetCount(), 2);
    // Cancel changes nothing, also with the box ticked: the question comes back.
    for (int run = 0; run < 2; ++run) {
        answers.Clear();
        answers.QueueAnswer(IDCANCEL);
        answers.QueueCheck(true);
        EXPECT_FALSE(CreateRoughToolpath(rough, pos, filter, tool.get(), {.interactive = true}));
        ASSERT_EQ(answers.Boxes().size(), 1u) << run;
        EXPECT_EQ(manager.GetCount(), 2);
    }
    // Both cancelled runs had the box ticked, and this value shows that neither stored it.
    EXPECT_EQ(ProfileGetInt("DoNotShowAgain", "1395", 0), 0);
    // Ticked with OK: kept in the profile, and the question is skipped from then on.
    answers.Clear();
    answers.QueueAnswer(IDOK);
    answers.QueueCheck(true);
    EXPECT_FALSE(CreateRoughToolpath(rough, pos, filter, tool.get(), {.interactive = true}));
    // The question still appears in the run that ticks it away; only later runs skip it.
    ASSERT_EQ(answers.Boxes().size(), 2u);
    EXPECT_EQ(ProfileGetInt("DoNotShowAgain", "1395", 0), 1);
    answers.Clear();
    // No answer is queued because no question is expected. The one box left is the message about
    // missing heights.
    EXPECT_FALSE(CreateRoughToolpath(rough, pos, filter, tool.get(), {.interactive = true}));
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, mcToolpathText(mcMsgNoReliefHeights));
}

} // namespace
