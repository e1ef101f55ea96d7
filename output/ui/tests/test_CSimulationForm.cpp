// The simulation form over a fake window: the material list's headers, the fill mode's colour
// rule, the speed slider, the beep without a 3D view and the undo after a document closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/keEntityGroup.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/settings/utProfile.h"
#include "output/mcSimulationPostProcessor.h"
#include "output/ui/CSimulationForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

namespace {

using Form = CSimulationForm;

// Sets up simulation state that lives in static controller data and in GetSimulationSettings, so
// each test must leave it as found. The two copies held as members are taken before the
// constructor's body runs, and the destructor writes them back.
struct SimulationForm : ::testing::Test {
    SimulationForm()
    {
        // Rows left by an earlier test would shift the combo indexes that the tests count on.
        mcSimulationController::ClearMaterialList();
        const std::filesystem::path root = testsupport::FreshFolder("simulation_form");
        for (const char* file : {"01_Woods/oak.png", "01_Woods/pine.png", "02_Metals/steel.png"}) {
            // One byte per file is enough here: the list rows that the tests compare come from the
            // folder and file names.
            std::filesystem::create_directories((root / file).parent_path());
            std::ofstream(root / file).put('x');
        }
        mcSimulationController::LoadMaterialFolder(root);
        auto toolpath = std::make_unique<mcToolpath>("T", nullptr, mcToolpathPosData(), nullptr);
        toolpath->SetSimulationColour(0x00BB00);
        toolpath->SetUseSimulationColour(true);
        manager.Add(std::move(toolpath));
        manager.SetCurrent(0, false);
    }
    ~SimulationForm() override
    {
        mcSimulationController::FreeSimulationImages();
        mcSimulationController::ClearMaterialList();
        mcSimulationController::GetSettings() = settings;
        GetSimulationSettings() = run;
    }
    // The window is attached before OnInitDialog, which fills its controls. It belongs to the
    // fixture and outlives the form, so a test can open a second form on the same window.
    std::unique_ptr<Form> Open()
    {
        auto form = std::make_unique<Form>(&manager);
        form->Attach(&window);
        form->OnInitDialog();
        return form;
    }
    testsupport::ScopedSettings profile;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedAppHooks app;
    testsupport::ScopedShellHooks shell;
    mcSimulationController::Settings settings = mcSimulationController::GetSettings();
    mcSimulationSettings run = GetSimulationSettings();
    mcToolpathManager manager;
    testsupport::FakeDialogWindow window;
};

TEST_F(SimulationForm, ChoosingAFolderHeaderSelectsTheFirstMaterialUnderIt)
{
    auto form = Open();
    // 0 "Woods" (standing for entry 0 here), 1 oak, 2 pine, 3 "Metals", 4 steel.
    EXPECT_EQ(window.Items(Form::MaterialCombo),
              (std::vector<std::string>{"Woods", "   oak", "   pine", "Metals", "   steel"}));
    // The test sets the selection and then delivers the notification itself. Row 3 is the "Metals"
    // header, so both the stored index and the selection are expected to move on to row 4, steel.
    window.SetCurSel(Form::MaterialCombo, 3);
    form->OnCommand(Form::MaterialCombo, utNotify::SelChange);
    EXPECT_EQ(mcSimulationController::GetSettings().materialIndex, 4);
    EXPECT_EQ(window.GetCurSel(Form::MaterialCombo), 4);
    // The material colour is for the plain colour only.
    EXPECT_FALSE(window.IsControlEnabled(Form::MaterialColour));
}

TEST_F(SimulationForm, FillMode0GivesTheCurrentToolpathNoColour)
{
    // Has to come before Open, as the mode is read while the form is being set up.
    ProfileSetInt("Shading", "SimulationFillMode", 2); // the form loads its settings
    auto form = Open();
    EXPECT_EQ(window.GetCheck(Form::FillMode2), 1);
    EXPECT_TRUE(window.IsControlEnabled(Form::ToolpathColour));
    EXPECT_EQ(window.GetColour(Form::ToolpathColour), 0x00BB00u);
    // Both buttons are set by hand, so that the form finds exactly one of these two modes checked
    // when the command arrives.
    window.SetCheck(Form::FillMode2, 0);
    window.SetCheck(Form::FillMode0, 1);
    form->OnCommand(Form::FillMode0);
    EXPECT_EQ(manager.GetToolpath(0)->GetSimulationColour(), mcSimulationController::kNoColour);
    EXPECT_FALSE(manager.GetToolpath(0)->GetUseSimulationColour());
    EXPECT_FALSE(window.IsControlEnabled(Form::ToolpathColour));
}

// Slider and repeat count run in opposite directions: a count of 1 shows as position 9, and
// position 3 stores a count of 50.
TEST_F(SimulationForm, TheSliderOpensAtTheFastestAndThenWhereTheUserLeftIt)
{
    GetSimulationSettings().repeatCount = 1;
    {
        auto form = Open();
        EXPECT_EQ(window.GetPos(Form::Speed), 9);
        window.SetPos(Form::Speed, 3);
        form->OnCommand(Form::Speed, utNotify::Scroll);
        EXPECT_EQ(GetSimulationSettings().repeatCount, 50);
    }
    // The first form is gone by now and the window's slider is moved to 0, so a reading of 3 shows
    // that the new form placed it from state kept outside both.
    window.SetPos(Form::Speed, 0);
    auto form = Open();
    EXPECT_EQ(window.GetPos(Form::Speed), 3);
    // The slider follows the animate check box.
    window.SetCheck(Form::Animate, 0);
    form->OnCommand(Form::Animate);
    EXPECT_FALSE(window.IsControlEnabled(Form::Speed));
    EXPECT_FALSE(window.IsControlEnabled(Form::DrawTool));
}

TEST_F(SimulationForm, WithoutA3dViewASimulateCommandBeepsAndDoesNothing)
{
    std::vector<int> beep;
    utShellHooks hooks;
    hooks.beep = [&](int hertz, int ms) { beep = {hertz, ms}; };
    // Replaces the fixture's shell hooks for this test. The vector is declared earlier because the
    // hook writes to it by reference and must not outlive it.
    testsupport::ScopedShellHooks withBeep(hooks);
    auto form = Open();
    form->OnCommand(Form::SimulateCurrent);
    EXPECT_EQ(beep, (std::vector<int>{3000, 500}));
    // The command has to stop before it saves a state for undo, not just before it cuts.
    EXPECT_FALSE(mcSimulationController::HasSavedState());
}

TEST_F(SimulationForm, AClosedDocumentTakesTheUndoAway)
{
    auto form = Open();
    rlfDrawableRelief relief(4, 3, 4.0, 3.0);
    relief.Fill(0.0f);
    // Saved straight through the controller, without the form taking part; that is why
    // UpdateControls is called before Undo is looked at.
    ASSERT_TRUE(mcSimulationController::SaveState(&relief));
    form->UpdateControls();
    EXPECT_TRUE(window.IsControlEnabled(Form::Undo));
    // No UpdateControls follows this time: the form has to react to the notification by itself,
    // dropping the saved state and disabling the button.
    kcAppMonitor::NotifyAll(kcAppMonitor::DocumentClosed);
    EXPECT_FALSE(mcSimulationController::HasSavedState());
    EXPECT_FALSE(window.IsControlEnabled(Form::Undo));
}

} // namespace
