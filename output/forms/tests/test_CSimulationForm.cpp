// The simulation form over a fake window: the material list's headers, the fill mode's colour
// rule, the speed slider, the beep without a 3D view and the undo after a document closes; over a
// small job with a simulation relief and a recording 3D view: step mode (one move, to the next
// rapid, play with pause, a change of toolpath and close while playing), the waste removals, the
// reset material and the picture export.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dIGraphicsView.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "output/forms/CSimulationForm.h"
#include "output/mcSimulationPostProcessor.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/Recording3dView.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

using Form = CSimulationForm;

struct SimulationForm : ::testing::Test {
    SimulationForm()
    {
        mcSimulationController::ClearMaterialList();
        const std::filesystem::path root = testsupport::FreshFolder("simulation_form");
        for (const char* file : {"01_Woods/oak.png", "01_Woods/pine.png", "02_Metals/steel.png"}) {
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
    testsupport::FakeDialogWindow window{Form::kTemplateId};
};

TEST_F(SimulationForm, ChoosingAFolderHeaderSelectsTheFirstMaterialUnderIt)
{
    auto form = Open();
    // 0 "Woods" (standing for entry 0 here), 1 oak, 2 pine, 3 "Metals", 4 steel.
    EXPECT_EQ(window.Items(Form::MaterialCombo),
              (std::vector<std::string>{"Woods", "   oak", "   pine", "Metals", "   steel"}));
    window.SetCurSel(Form::MaterialCombo, 3);
    form->OnCommand(Form::MaterialCombo, utNotify::SelChange);
    EXPECT_EQ(mcSimulationController::GetSettings().materialIndex, 4);
    EXPECT_EQ(window.GetCurSel(Form::MaterialCombo), 4);
    // The material colour is for the plain colour only.
    EXPECT_FALSE(window.IsControlEnabled(Form::MaterialColour));
}

TEST_F(SimulationForm, FillMode0GivesTheCurrentToolpathNoColour)
{
    ProfileSetInt("Shading", "SimulationFillMode", 2); // the form loads its settings
    auto form = Open();
    EXPECT_EQ(window.GetCheck(Form::FillMode2), 1);
    EXPECT_TRUE(window.IsControlEnabled(Form::ToolpathColour));
    EXPECT_EQ(window.GetColour(Form::ToolpathColour), 0x00BB00u);
    window.SetCheck(Form::FillMode2, 0);
    window.SetCheck(Form::FillMode0, 1);
    form->OnCommand(Form::FillMode0);
    EXPECT_EQ(manager.GetToolpath(0)->GetSimulationColour(), mcSimulationController::kNoColour);
    EXPECT_FALSE(manager.GetToolpath(0)->GetUseSimulationColour());
    EXPECT_FALSE(window.IsControlEnabled(Form::ToolpathColour));
}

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
    testsupport::ScopedShellHooks withBeep(hooks);
    auto form = Open();
    form->OnCommand(Form::SimulateCurrent);
    EXPECT_EQ(beep, (std::vector<int>{3000, 500}));
    EXPECT_FALSE(mcSimulationController::HasSavedState());
}

TEST_F(SimulationForm, TheFormListensToTheMainViewUntilEitherGoes)
{
    Recording3dView main;
    k3dDisplayList& list = k3dDisplayList::Get();
    struct Restore {
        k3dDisplayList& list;
        ~Restore() { list.SetView(nullptr); }
    } restore{list};
    list.SetView(&main);
    {
        auto form = Open();
        ASSERT_EQ(main.listeners.size(), 1u);
        EXPECT_EQ(main.listeners[0].list, kViewLButtonDblClk);
    }
    EXPECT_TRUE(main.listeners.empty());
    // A main view that has gone is neither simulated into nor touched when the form closes.
    std::vector<int> beep;
    utShellHooks hooks;
    hooks.beep = [&](int hertz, int ms) { beep = {hertz, ms}; };
    testsupport::ScopedShellHooks withBeep(hooks);
    auto form = Open();
    list.SetView(nullptr);
    form->OnCommand(Form::SimulateCurrent);
    EXPECT_EQ(beep, (std::vector<int>{3000, 500}));
    form.reset();
    EXPECT_EQ(main.listeners.size(), 1u);
}

TEST_F(SimulationForm, AClosedDocumentTakesTheUndoAway)
{
    auto form = Open();
    rlfDrawableRelief relief(4, 3, 4.0, 3.0);
    relief.Fill(0.0f);
    ASSERT_TRUE(mcSimulationController::SaveState(&relief));
    form->UpdateControls();
    EXPECT_TRUE(window.IsControlEnabled(Form::Undo));
    kcAppMonitor::NotifyAll(kcAppMonitor::DocumentClosed);
    EXPECT_FALSE(mcSimulationController::HasSavedState());
    EXPECT_FALSE(window.IsControlEnabled(Form::Undo));
}

// A job of 20 x 20 x 10 mm (Z zero at the surface) whose simulation relief has 1 mm cells, two
// toolpaths that cut a square at Z -2 with a 2 mm end mill, and a recording 3D view.
struct SteppingForm : SimulationForm {
    class Document : public cmJobDocument {
    public:
        KorvaneModelManager* GetModelManager() override { return &models; }
        bool Has3dView() const override { return true; }
        void FreeSimulationImages() override { mcSimulationController::FreeSimulationImages(); }
        KorvaneModelManager models;
    };

    SteppingForm()
    {
        block.SetBlock(true, 20, 20, 10, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
        manager.RemoveAll();
        for (const char* name : {"First", "Second"})
            manager.Add(Square(name));
        manager.SetCurrent(0, false);
        GetSimulationSettings().animate = false;
        ProfileSetBool("Shading", "AnimateSimulation", false);
        EXPECT_TRUE(document.models.CreateSimulation(20, 20, 20, 20, 0, 0, 0));
    }
    ~SteppingForm() override { document.models.DeleteSimulation(); }

    static std::unique_ptr<mcToolpath> Square(const std::string& name)
    {
        testmoves::HandMadeMoves m;
        m.Point(9, {2, 2, 20});
        m.Line(2, {2, 2, 20}, {2, 2, 5});
        m.Line(7, {2, 2, 5}, {2, 2, -2});
        m.Point(0, {2, 2, -2});
        m.Line(3, {2, 2, -2}, {12, 2, -2});
        m.Line(3, {12, 2, -2}, {12, 12, -2});
        m.Line(3, {12, 12, -2}, {2, 12, -2});
        m.Line(3, {2, 12, -2}, {2, 2, -2});
        m.Point(1, {2, 2, -2});
        m.Line(8, {2, 2, -2}, {2, 2, 5});
        m.Line(2, {2, 2, 5}, {2, 2, 20});
        m.Point(10, {2, 2, 20});
        mcToolData data;
        data.m_inMM = true;
        data.m_diameter = 2.0;
        mcToolpathPosData pos;
        pos.SetHome(2, 2, 20);
        auto toolpath = std::make_unique<mcToolpath>(name, std::make_unique<mcEndMillTool>(data), pos, nullptr);
        toolpath->SetMoves(m.Take(), m.Length());
        return toolpath;
    }
    std::unique_ptr<Form> OpenWithView()
    {
        auto form = Open();
        form->SetView(&view);
        form->UpdateControls();
        form->OnToolpathsChanged();
        return form;
    }
    rlfDrawableRelief& Relief() { return *document.models.GetSimulationRelief(); }
    // The height of the cell whose centre lies nearest to (x, y).
    float At(double x, double y) { return Relief().Get(int(x), int(y)); }
    bool Shown(unsigned id) const
    {
        for (const auto& box : boxes.Boxes())
            if (box.text == LoadStringId(id))
                return true;
        return false;
    }

    mcMaterialBlock block;
    testsupport::ScopedJobHooks job{{{}, [this] { return &block; }, [this] { return &block; }}};
    Document document;
    testsupport::ScopedActiveDocument active{&document};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    Recording3dView view;
};

TEST_F(SteppingForm, SimulateCommandsCutOfferOneUndoAndSimulateVisibleNeedsAVisibleToolpath)
{
    auto form = OpenWithView();
    manager.SetAllVisible(false, false, -1);
    form->OnCommand(Form::SimulateVisible);
    EXPECT_TRUE(Shown(823)); // no toolpath is visible
    EXPECT_EQ(At(7, 2), 0.0f);
    EXPECT_FALSE(window.IsControlEnabled(Form::Undo));

    manager.SetVisibleAt(1, true, false);
    form->OnCommand(Form::SimulateVisible);
    EXPECT_FLOAT_EQ(At(7, 2), -2.0f);
    EXPECT_FALSE(manager.GetToolpath(1)->IsVisible()) << "the views show the material, not the moves";
    EXPECT_TRUE(window.IsControlEnabled(Form::Undo));
    EXPECT_TRUE(window.IsControlEnabled(Form::SimulateAll)) << "the controls come back after the run";
    form->OnCommand(Form::Undo);
    EXPECT_EQ(At(7, 2), 0.0f);
    EXPECT_FALSE(window.IsControlEnabled(Form::Undo));

    form->OnCommand(Form::SimulateCurrent);
    EXPECT_FLOAT_EQ(At(12, 7), -2.0f);
    EXPECT_TRUE(window.IsControlEnabled(Form::Undo));
    // A reset takes the undo away with the cut.
    form->OnCommand(Form::Reset);
    EXPECT_EQ(At(12, 7), 0.0f);
    EXPECT_FALSE(window.IsControlEnabled(Form::Undo));
}

TEST_F(SteppingForm, OneMoveStepsThroughTheToolpathWithOneUndoAndEndsFinished)
{
    auto form = OpenWithView();
    EXPECT_TRUE(window.IsControlEnabled(Form::Play));
    EXPECT_TRUE(window.IsControlEnabled(Form::OneMove));
    EXPECT_FALSE(window.IsControlEnabled(Form::Stop));
    EXPECT_FALSE(window.IsControlEnabled(Form::Undo));
    form->OnCommand(Form::OneMove);
    ASSERT_TRUE(Form::IsStepping());
    // Step mode started: undo is offered, the simulate commands wait for its end.
    EXPECT_TRUE(window.IsControlEnabled(Form::Undo));
    EXPECT_FALSE(window.IsControlEnabled(Form::SimulateCurrent));
    EXPECT_FALSE(window.IsControlEnabled(Form::Pause));
    EXPECT_TRUE(window.IsControlEnabled(Form::Stop));
    EXPECT_FALSE(manager.GetToolpath(0)->IsVisible());
    // The rapids and the plunge come first, one step each; the first feed cuts the first side alone.
    int steps = 1;
    while (Form::IsStepping() && At(7, 2) == 0.0f && steps < 50) {
        form->OnCommand(Form::OneMove);
        ++steps;
    }
    EXPECT_GE(steps, 3);
    EXPECT_EQ(At(12, 7), 0.0f);
    form->OnCommand(Form::OneMove);
    ++steps;
    EXPECT_FLOAT_EQ(At(12, 7), -2.0f);
    EXPECT_EQ(At(7, 7), 0.0f);
    while (Form::IsStepping() && steps < 50) {
        form->OnCommand(Form::OneMove);
        ++steps;
    }
    EXPECT_FALSE(Form::IsStepping());
    EXPECT_TRUE(form->IsFinished());
    EXPECT_FLOAT_EQ(At(2, 12), -2.0f);
    // The finished toolpath offers play again but no further step.
    EXPECT_TRUE(window.IsControlEnabled(Form::Play));
    EXPECT_FALSE(window.IsControlEnabled(Form::OneMove));
    EXPECT_TRUE(window.IsControlEnabled(Form::SimulateCurrent));
    // One undo, for the whole step run.
    form->OnCommand(Form::Undo);
    EXPECT_EQ(At(12, 7), 0.0f);
    EXPECT_FALSE(window.IsControlEnabled(Form::Undo));
    form->OnCommand(Form::Undo);
    EXPECT_EQ(At(12, 7), 0.0f);
}

TEST_F(SteppingForm, NextRapidCutsTheWholeSquareAndStopEndsTheStepState)
{
    auto form = OpenWithView();
    form->OnCommand(Form::NextRapid);
    ASSERT_TRUE(Form::IsStepping());
    EXPECT_FLOAT_EQ(At(7, 2), -2.0f);
    EXPECT_FLOAT_EQ(At(2, 7), -2.0f);
    EXPECT_FALSE(form->IsFinished());
    // The view was redrawn where the tool went, and the tool drawn where the walk stopped.
    EXPECT_GT(view.Count("DrawToolOutline"), 0);
    EXPECT_TRUE(GetSimulationSettings().drawTool) << "put back after the step";
    form->OnCommand(Form::Stop);
    EXPECT_FALSE(Form::IsStepping());
    EXPECT_TRUE(window.IsControlEnabled(Form::SimulateCurrent));
    EXPECT_TRUE(window.IsControlEnabled(Form::OneMove));
}

TEST_F(SteppingForm, PlayPausesFromAPumpedMessageAndPlaysOnToTheEnd)
{
    auto form = OpenWithView();
    int pumps = 0;
    utAppHooks hooks;
    hooks.pumpMessages = [&] {
        if (++pumps == 3) {
            EXPECT_TRUE(Form::IsPlaying());
            EXPECT_TRUE(window.IsControlEnabled(Form::Pause));
            EXPECT_FALSE(window.IsControlEnabled(Form::OneMove));
            form->OnCommand(Form::Pause);
        }
        return true;
    };
    testsupport::ScopedAppHooks pump(hooks);
    form->OnCommand(Form::Play);
    EXPECT_EQ(pumps, 3);
    EXPECT_FALSE(Form::IsPlaying());
    ASSERT_TRUE(Form::IsStepping()) << "a pause keeps the walk";
    EXPECT_FALSE(window.IsControlEnabled(Form::Pause));
    EXPECT_TRUE(window.IsControlEnabled(Form::OneMove));
    EXPECT_EQ(At(12, 7), 0.0f);
    form->OnCommand(Form::Play);
    EXPECT_GT(pumps, 3);
    EXPECT_FALSE(Form::IsStepping());
    EXPECT_FLOAT_EQ(At(12, 7), -2.0f);
    EXPECT_FLOAT_EQ(At(2, 7), -2.0f);
}

TEST_F(SteppingForm, ANewCurrentToolpathEndsPlayAtTheNextMoveAndCloseWhilePlayingDoesNothing)
{
    auto form = OpenWithView();
    int closes = 0, pumps = 0;
    utAppHooks hooks;
    hooks.closeToolpathForm = [&] { ++closes; };
    hooks.pumpMessages = [&] {
        ++pumps;
        if (pumps == 2)
            form->OnCommand(Form::Close);
        if (pumps == 4)
            manager.SetCurrent(1, false);
        return true;
    };
    testsupport::ScopedAppHooks pump(hooks);
    form->OnCommand(Form::Play);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(pumps, 4);
    EXPECT_FALSE(Form::IsPlaying());
    EXPECT_FALSE(Form::IsStepping());
    EXPECT_EQ(At(12, 7), 0.0f) << "the walk ended before the second side";
    // Without a step state close closes.
    form->OnCommand(Form::Close);
    EXPECT_EQ(closes, 1);
}

TEST_F(SteppingForm, RemovingWasteKeepsThePiecesCutFreeAndAClickRemovesOne)
{
    // Two islands of 4 x 4 cells at the top, each in a moat cut through the material.
    rlfDrawableRelief& relief = Relief();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool moat = y >= 2 && y < 10 && ((x >= 2 && x < 10) || (x >= 11 && x < 19));
            relief.SetHeight(x, y, moat ? -10.0f : 0.0f);
        }
    for (int y = 4; y < 8; ++y)
        for (int x : {4, 5, 6, 7, 13, 14, 15, 16})
            relief.SetHeight(x, y, 0.0f);
    relief.InvalidateMinMax();
    auto form = OpenWithView();

    // A click on the first island takes it out and offers undo; the rest stays.
    view.picked = gePoint3(5.5, 5.5, 0);
    view.Dispatch(kViewLButtonDblClk, 0, 10, 10);
    EXPECT_EQ(relief.Get(5, 5), utFloatGrid::NoValue);
    EXPECT_EQ(relief.Get(14, 5), 0.0f);
    EXPECT_EQ(relief.Get(0, 15), 0.0f);
    EXPECT_TRUE(window.IsControlEnabled(Form::Undo));
    form->OnCommand(Form::Undo);
    EXPECT_EQ(relief.Get(5, 5), 0.0f);
    // A click that hits nothing does nothing; one on the moat's floor is refused with 932.
    view.picked = gePoint3();
    view.Dispatch(kViewLButtonDblClk, 0, 10, 10);
    EXPECT_FALSE(Shown(932));
    EXPECT_FALSE(window.IsControlEnabled(Form::Undo));
    view.picked = gePoint3(14.5, 2.5, -10);
    view.Dispatch(kViewLButtonDblClk, 0, 10, 10);
    EXPECT_TRUE(Shown(932));
    EXPECT_EQ(relief.Get(14, 5), 0.0f);
    // The waste: only the two islands, which nothing joins to the border, are left.
    form->OnCommand(Form::RemoveWaste);
    EXPECT_EQ(relief.Get(5, 5), 0.0f);
    EXPECT_EQ(relief.Get(14, 6), 0.0f);
    EXPECT_EQ(relief.Get(0, 15), utFloatGrid::NoValue);
    EXPECT_EQ(relief.Get(3, 3), utFloatGrid::NoValue);
    // The form stops listening to the view when it goes.
    form.reset();
    EXPECT_TRUE(view.listeners.empty());
    view.picked = gePoint3(5.5, 5.5, 0);
    view.Dispatch(kViewLButtonDblClk, 0, 10, 10);
    EXPECT_EQ(relief.Get(5, 5), 0.0f);
}

TEST_F(SteppingForm, ResetFillsWithTheTopAndMasksToTheCurrentTileAndThePictureGoesToTheView)
{
    block.SetBlock(true, 20, 20, 10, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZBottom);
    auto form = OpenWithView();
    Relief().SetHeight(3, 3, 1.0f);
    form->OnCommand(Form::Reset);
    EXPECT_EQ(At(3, 3), 10.0f);
    EXPECT_FLOAT_EQ(Relief().GetSurfaceZ(), 10.0f);

    mcDicedPanelManager tiles;
    ASSERT_TRUE(tiles.Rebuild(10, 10, mcDicedPanelManager::Panels, mcDicedBorders()));
    tiles.SetEnabled(true);
    tiles.SetPreviewInPlace(false);
    ASSERT_TRUE(tiles.SetCurrentPanel(0));
    form->SetTiling(&tiles);
    form->ResetMaterial();
    EXPECT_EQ(At(3, 3), 10.0f);
    EXPECT_EQ(At(15, 15), utFloatGrid::NoValue);

    int posted = 0;
    utWindowHooks windows;
    windows.mainWindow = [] { return reinterpret_cast<WindowHandle>(std::uintptr_t(1)); };
    windows.postCommand = [&](int command) { posted = command; };
    testsupport::ScopedWindowHooks mainWindow(windows);
    form->OnCommand(Form::SavePicture);
    EXPECT_EQ(posted, Form::kSavePictureCommand);
}

} // namespace
