// The 3D finishing and roughing forms on the strict fake window, over a job whose model is one
// flat component over a 100 x 100 mm block: the finishing stepdown from the material and its
// default tool file, the missing model, the strategy pictures, the settings after Calculate;
// roughing's allowance clamp, its lists' stored values, the settings written whatever the outcome,
// the default names and Ctrl on Calculate.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/tests/NodeFixtures.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiFinishMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiRoughMachineForm.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

// Serves the ball nose tool as well as the end mill: 6 mm in diameter with a stepdown of 3.
mcToolData EndMillData() { return testsupport::MetricToolData(6, 3, 3); }

// A 100 x 100 x 20 mm block; the model one flat component over all of it.
class ReliefForms : public formtest::FormTest<utTaskPanelDlg> {
protected:
    void SetUp() override
    {
        StartJob({{573, "3D Finish %d"}, {574, "3D Rough %d"}, {258, "No tool"}, {125, "mm"}}, 100, 100, 20,
                 mcMaterialBlock::ZSurface);
        // A tool file left by an earlier run would give the form a tool on opening, and the tests
        // expect Calculate to be disabled until one is chosen.
        for (const char* file : {uiFinishMachineForm::kToolFile, uiRoughMachineForm::kToolFile})
            std::filesystem::remove(DefaultToolFilePath(file));
        DefaultNameCounter("FinishMachine") = 1;
        DefaultNameCounter("RoughMachine") = 1;
        picker.tool = std::make_unique<mcBallNoseTool>(EndMillData());
        UsePicker(picker);
    }
    void TearDown() override
    {
        EndJob();
        for (const char* file : {uiFinishMachineForm::kToolFile, uiRoughMachineForm::kToolFile})
            std::filesystem::remove(DefaultToolFilePath(file));
    }
    // The leaf reaches from -5 to 105, 5 mm past the block on each side, so the relief covers its
    // edges too. Bounds are updated before the composite is built, and the base height is set once
    // the composite exists. A failing ASSERT leaves only this helper, not the test that called it.
    void AddModel(double zBase = 0.0)
    {
        KorvaneModelManager* models = document->GetModelManager();
        ASSERT_TRUE(models);
        ASSERT_TRUE(models->AddNode(std::make_unique<nodetest::FlatLeaf>(2.0f, geBox2({-5, -5}, {105, 105})), true,
                                    GUID::Null()));
        models->UpdateBounds();
        ASSERT_TRUE(models->UpdateCompositeModel(false, false));
        ASSERT_TRUE(models->GetCompositeRelief());
        models->SetModelZBase(zBase);
    }
    template <class F> F& Open(std::unique_ptr<F> form) { return OpenOn(std::move(form), F::Template()); }

    // Read through the hook at each key query, so changing it takes effect at once. It starts as
    // true: Ctrl counts as held, and a form then stays open after Calculate and goes on editing
    // its toolpath.
    bool ctrl = true;
    testsupport::ScopedAppHooks keys{[this] {
        utAppHooks hooks;
        hooks.isKeyDown = [this](int key) { return key == kKeyControl && ctrl; };
        return hooks;
    }()};
    testsupport::OneToolPicker picker;
};

using Finish = uiFinishMachineForm;
using Rough = uiRoughMachineForm;

TEST_F(ReliefForms, FinishingSetsTheStepdownFromTheMaterialAndTheDefaultToolFileKeepsIt)
{
    AddModel();
    Finish& form = Open(std::make_unique<Finish>(true));
    EXPECT_EQ(window->GetControlText(Finish::ToolpathName), "3D Finish 1");
    EXPECT_FALSE(window->IsControlEnabled(Finish::CalculateButton));
    Click(Finish::SelectTool);
    EXPECT_EQ(picker.offered, (std::vector<int>{1, 2, 3, 0, 4, 5, 8}));
    ASSERT_TRUE(window->IsControlEnabled(Finish::CalculateButton));
    // Stored after the form opened, and different from the fallback of 1.0 used below, so the 0.0
    // found afterwards must have been written by the calculation.
    ProfileSetDouble(Finish::kSection, "CutDepth", 4.0);
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made) << (messages.Boxes().empty() ? "" : messages.Boxes()[0].text);
    EXPECT_EQ(made->GetName(), "3D Finish 1");
    // One more than the block's 20 mm thickness, in place of the tool's own stepdown of 3.
    EXPECT_DOUBLE_EQ(form.m_tool->GetData().m_stepdown, 21.0);
    // Calculate writes the tool to the default file after changing its stepdown, so the file holds
    // 21 as well, not the picker's 3.
    auto stored = ReadDefaultToolFile(DefaultToolFilePath(Finish::kToolFile), 1, 1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(stored[0]->GetData().m_stepdown, 21.0);
    EXPECT_EQ(ProfileGetDouble(Finish::kSection, "CutDepth", 1.0), 0.0);
    // Ctrl held: the form stays and edits the toolpath it made.
    EXPECT_EQ(form.m_record.m_objectId, made->GetId());

    // A block whose box is unset leaves the stepdown as it was.
    block = mcMaterialBlock();
    // The first calculation left 21 here. Going back to 3 makes a stepdown computed again visible;
    // only the tool's value matters now, not whether the calculation succeeds.
    form.m_tool->GetData().m_stepdown = 3.0;
    (void)form.OnCalculate();
    EXPECT_DOUBLE_EQ(form.m_tool->GetData().m_stepdown, 3.0);
}

TEST_F(ReliefForms, FinishingWithoutAModelSaysSoAndKeepsTheEditedToolpath)
{
    AddModel();
    Finish& form = Open(std::make_unique<Finish>(true));
    Click(Finish::SelectTool);
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    // Copied while the toolpath certainly exists, so the lookup after the failed calculation does
    // not have to read through the pointer.
    const GUID id = made->GetId();
    // Takes away the relief but leaves the form and its toolpath, so the second calculation fails
    // while editing an existing one.
    document->GetModelManager()->ClearCompositeModel();
    messages.Clear();
    EXPECT_FALSE(form.OnCalculate());
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, mcToolpathText(mcMsgNoReliefHeights));
    // The same object is still in the manager: a calculation that fails does not remove the
    // toolpath it was going to replace.
    EXPECT_EQ(manager.FindToolpath(id), made);
    EXPECT_EQ(manager.GetCount(), 1);
}

TEST_F(ReliefForms, FinishingPicturesAndDirectionFollowTheStrategy)
{
    Finish& form = Open(std::make_unique<Finish>(true));
    struct Case {
        bool raster;
        int direction;
        int picture;
        bool directionEnabled;
    };
    // With the offset strategy the direction picks the picture, 292 for 0 and 291 for 1. With
    // raster both directions give 439, and the direction controls are disabled while the angle is
    // enabled.
    const Case cases[] = {{false, 0, 292, true}, {false, 1, 291, true}, {true, 0, 439, false}, {true, 1, 439, false}};
    for (const Case& c : cases) {
        Click(c.direction == 0 ? Finish::DirectionZero : Finish::DirectionOne);
        window->SetCheck(Finish::StrategyOffset, c.raster ? 0 : 1);
        window->SetCheck(Finish::StrategyRaster, c.raster ? 1 : 0);
        // The click makes the form read the two checks set above; setting them does not update the
        // record by itself.
        Click(c.raster ? Finish::StrategyRaster : Finish::StrategyOffset);
        EXPECT_EQ(form.m_record.m_doRaster, c.raster);
        for (int id : Finish::kPictures)
            EXPECT_EQ(form.FindImage(id)->state, id == c.picture ? 1 : 0) << id << " " << c.raster << c.direction;
        for (int id : {Finish::DirectionCaption, Finish::DirectionZero, Finish::DirectionOne})
            EXPECT_EQ(window->IsControlEnabled(id), c.directionEnabled) << id;
        EXPECT_EQ(window->IsControlEnabled(Finish::RasterAngle), c.raster);
    }
    // A record with a boundary option shows the raster pictures with their allowance.
    mcPocketParameterData record;
    record.m_doRaster = true;
    // This option moves raster away from picture 439. Direction 0 gives 441 at first and 443 once
    // the allowance is 0.5; direction 1 with that allowance gives 442.
    record.m_pocketProfileType = 1;
    record.m_cutDirection = 0;
    EXPECT_EQ(Finish::StrategyPicture(record), 441);
    record.m_rasterAllowance = 0.5;
    EXPECT_EQ(Finish::StrategyPicture(record), 443);
    record.m_cutDirection = 1;
    EXPECT_EQ(Finish::StrategyPicture(record), 442);
}

TEST_F(ReliefForms, RoughingClampsTheAllowanceAndStoresOnlyItsListsValues)
{
    // Stored before the form opens, because opening reads them. Each value is out of range and is
    // replaced on loading: the allowance -2 becomes 0, the angle 30, which is not in the list,
    // becomes 0, strategy 7 becomes 0, and profile 5 becomes 1 rather than 0.
    ProfileSetDouble(Rough::kSection, "RoughingAllowanceMM", -2.0);
    ProfileSetDouble(Rough::kSection, "RoughingRasterAngle", 30.0);
    ProfileSetBool(Rough::kSection, "RoughingDoZlevelRoughing", false);
    ProfileSetInt(Rough::kSection, "RoughingZlevelStrategy", 7);
    ProfileSetInt(Rough::kSection, "RoughingZLevelProfile", 5);
    Rough& form = Open(std::make_unique<Rough>(true));
    EXPECT_EQ(form.m_record.m_roughingAllowance, 0.0);
    EXPECT_EQ(window->GetControlText(Rough::RoughingAllowance), "0.0");
    EXPECT_EQ(window->GetCurSel(Rough::RasterDirection), 0);
    EXPECT_EQ(form.m_record.m_roughingRasterAngle, 0.0);
    EXPECT_EQ(form.m_record.m_zLevelStrategy, 0);
    EXPECT_EQ(form.m_record.m_zLevelProfile, 1);
    // Raster: its picture, and the Z-level lists off.
    EXPECT_EQ(form.FindImage(531)->state, 1);
    EXPECT_EQ(form.FindImage(532)->state, 0);
    EXPECT_FALSE(window->IsControlEnabled(Rough::ZLevelStrategy));
    EXPECT_TRUE(window->IsControlEnabled(Rough::RasterDirection));
    window->SetCurSel(Rough::RasterDirection, 1);
    (void)form.OnCommand(Rough::RasterDirection, utNotify::SelChange);
    // The list holds angles, not indexes: item 0 stands for 0 degrees and item 1 for 90.
    EXPECT_EQ(form.m_record.m_roughingRasterAngle, 90.0);
    EXPECT_EQ(form.FindImage(532)->state, 1);

    // Z level: the strategy picks the picture; an item outside the three reads as 0.
    window->SetCheck(Rough::Raster, 0);
    window->SetCheck(Rough::ZLevel, 1);
    Click(Rough::ZLevel);
    // Starts at 2 because the strategy loaded as 0, so the first round is already a change; it
    // ends on 0.
    for (int item : {2, 1, 0}) {
        window->SetCurSel(Rough::ZLevelStrategy, item);
        (void)form.OnCommand(Rough::ZLevelStrategy, utNotify::SelChange);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(form.FindImage(Rough::kLevelPictures[n])->state, n == item ? 1 : 0) << item;
    }
    EXPECT_EQ(form.FindImage(531)->state, 0);
    // No notification follows, so the 2 found in the settings below shows that Calculate reads
    // this list itself.
    window->SetCurSel(Rough::ZLevelProfile, 2);

    // No model: the calculation fails, yet the settings were written first.
    Click(Rough::SelectTool);
    // The failure shows a message box, and the answer must be waiting before Calculate runs.
    messages.QueueAnswer(IDOK);
    EXPECT_FALSE(form.OnCalculate());
    // The fallbacks here differ from the expected values, so a missing key cannot pass. The
    // Z-level switch was stored as false above and must now be true.
    EXPECT_EQ(ProfileGetDouble(Rough::kSection, "RoughingRasterAngle", -1), 90.0);
    EXPECT_EQ(ProfileGetInt(Rough::kSection, "RoughingZLevelProfile", -1), 2);
    EXPECT_EQ(ProfileGetBool(Rough::kSection, "RoughingDoZlevelRoughing", false), true);
    EXPECT_TRUE(std::filesystem::exists(DefaultToolFilePath(Rough::kToolFile)));
    ASSERT_FALSE(messages.Boxes().empty());
    EXPECT_EQ(messages.Boxes().back().text, mcToolpathText(mcMsgNoReliefHeights));
}

TEST_F(ReliefForms, RoughingOffersTheNextFreeNameAndWithCtrlEditsWhatItMade)
{
    for (int n = 1; n <= 10; ++n) {
        auto toolpath = std::make_unique<mcToolpath>();
        toolpath->SetName("3D Rough " + std::to_string(n));
        ASSERT_TRUE(manager.Add(std::move(toolpath)));
    }
    // A form without a window, since the name is chosen on construction. The counter stands at 1,
    // but names 1 to 10 are taken, so 11 is the first free one.
    EXPECT_EQ(Rough(true).m_record.m_toolpathName, "3D Rough 11");
    // Emptied so that the count at the end covers only what the form makes.
    manager.RemoveAll();

    AddModel(-8.0);
    Rough& form = Open(std::make_unique<Rough>(true));
    // Replaced before the click, which is when the form asks the picker for its tool.
    picker.tool = std::make_unique<mcEndMillTool>(EndMillData());
    Click(Rough::SelectTool);
    window->SetControlText(Rough::RoughingAllowance, "0.5");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made) << (messages.Boxes().empty() ? "" : messages.Boxes()[0].text);
    EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiRoughMachineForm");
    // The id is copied because the next Calculate destroys this toolpath; after that, only the id
    // can be compared.
    const GUID id = made->GetId();
    EXPECT_EQ(form.m_record.m_objectId, id);
    // The next Calculate replaces it in place (the first is gone then).
    mcToolpath* again = form.OnCalculate();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetId(), id);
    EXPECT_EQ(manager.GetCount(), 1);
}

} // namespace
