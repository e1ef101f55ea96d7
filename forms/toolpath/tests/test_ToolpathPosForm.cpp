// The material-setup form over a fake window: the model's fit and placement, the Z origin kept or
// chosen, OK's home height, Cancel's restore.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "document/KorvaneAppShell.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/tests/FakeJobTarget.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

using Form = ToolpathPosForm;

// The form reaches the model through three functions, and here they read and write the plain
// members low, high and zBase, so a test places the model by setting these and sees a move in
// zBase. The job's material is block, and message boxes are collected in boxes. Open shows the
// form; Type and OnCommand then act as the user would.
struct PositionForm : ::testing::Test {
    PositionForm() { Block(10, mcMaterialBlock::ZSurface); }
    // The position defaults are one object for the whole process and several tests change them, so
    // the copy taken in savedDefaults goes back at the end.
    ~PositionForm() override { *mcToolpathPosData::GetDefaultInstance() = savedDefaults; }
    void Block(double thickness, int zOrigin) { block.SetBlock(true, 100, 50, thickness, 0, gePoint2(0, 0), zOrigin); }
    // The model is low..high above its Z base.
    Form::ModelAccess Model()
    {
        return {[this](double& l, double& h) {
                    l = low;
                    h = high;
                    return true;
                },
                [this] { return zBase; }, [this](double z) { zBase = z; }};
    }
    // The form needs its window before it is initialised; UpdateData(false) then writes the form's
    // values into the controls.
    std::unique_ptr<Form> Open()
    {
        auto form = std::make_unique<Form>(false, Model());
        form->Attach(&window);
        form->OnInitDialog();
        form->UpdateData(false);
        return form;
    }
    // Sets the text and then sends the change. Tests end the text with a space when the entry is
    // to be applied: "8" changes no position yet, while "8 " takes effect.
    void Type(Form& form, int id, const std::string& text)
    {
        window.SetControlText(id, text);
        form.OnCommand(id, utNotify::EditChange);
    }
    // Looks through the boxes recorded so far in the test and compares them with the string
    // table's text, so a reworded message doesn't break the check.
    bool Shown(unsigned id) const
    {
        for (const auto& box : boxes.Boxes())
            if (box.text == LoadStringId(id))
                return true;
        return false;
    }

    mcMaterialBlock block;
    testsupport::ScopedJobHooks job{{{}, [this] { return &block; }, {}}};
    testsupport::ScopedUnits units{true};
    testsupport::ScopedAppHooks app;
    testsupport::ScopedShellHooks shell;
    testsupport::ScopedSettings settings;
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    testsupport::FakeDialogWindow window{Form::kTemplateId};
    mcToolpathPosData savedDefaults = *mcToolpathPosData::GetDefaultInstance();
    // The model is 4 high with its top level with its base. At a base of -1 in the 10 mm block it
    // has 1 above it and 10 - 1 - 4 = 5 below.
    double low = -4, high = 0, zBase = -1;
};

TEST_F(PositionForm, ATallerModelHasNoGapAboveAMiddleDisabledSliderAndNoOK)
{
    low = 0;
    high = 12;
    zBase = -3;
    // Opening already corrects the placement: with the base at -3 the top stands at -3 + 12 = 9,
    // above the surface at 0.
    auto form = Open();
    // Moved down so that its top meets the material's.
    EXPECT_DOUBLE_EQ(zBase, -12);
    EXPECT_DOUBLE_EQ(form->GetModelPosition().GapAbove(), 0);
    // With no room to move, the slider rests in the middle of its range instead of at either end.
    EXPECT_EQ(window.GetPos(Form::Slider), 50);
    EXPECT_FALSE(window.IsControlEnabled(Form::Slider));
    EXPECT_FALSE(window.IsControlEnabled(Form::OkButton));
    EXPECT_FALSE(window.IsControlVisible(Form::FitText));
    EXPECT_TRUE(window.IsControlVisible(Form::NoFitText));
}

TEST_F(PositionForm, AGapThatPushesTheModelOutIsShownThenAppliedAsTheLargestThatFits)
{
    // The mode is kept outside the form object, so it is set here instead of relying on what an
    // earlier test left.
    Form::GapInputMode() = 0;
    auto form = Open();
    // The picture: a front face 100 pixels high for the 10 mm, from row 19 down to 119.
    uiModelZPositionControl& picture = form->ModelZControl();
    picture.SetClientRect({0, 0, 62, 120});
    EXPECT_TRUE(window.IsControlEnabled(Form::OkButton));
    EXPECT_EQ(window.GetControlText(Form::GapAboveEdit), "1.0");
    // A gap of 8 would put the bottom of the 4 mm model at -12, 2 below the block.
    Type(*form, Form::GapAboveEdit, "8");
    EXPECT_DOUBLE_EQ(zBase, -1) << "typing alone moves nothing";
    EXPECT_FALSE(picture.IsModelShown()) << "the typed gap pushes the model out of the block";
    // The space ends the entry. The largest gap that fits is 10 - 4 = 6, and this replaces the 8
    // in the field.
    Type(*form, Form::GapAboveEdit, "8 ");
    EXPECT_DOUBLE_EQ(zBase, -6); // gap 6: top at -6, bottom on the material's bottom
    ASSERT_TRUE(picture.IsModelShown());
    // At 10 pixels per mm the top lies at 19 + 6 * 10 = 79, and the 4 mm of model reach down to 79
    // + 40 = 119.
    EXPECT_EQ(picture.ModelFace().top, 79);
    EXPECT_EQ(picture.ModelFace().bottom, 119);
    EXPECT_EQ(window.GetControlText(Form::GapAboveEdit), "6.0");
    EXPECT_EQ(window.GetControlText(Form::GapBelowEdit), "0.0");
    EXPECT_EQ(window.GetPos(Form::Slider), 100);
    // A negative gap is ignored.
    Type(*form, Form::GapAboveEdit, "-2 ");
    EXPECT_DOUBLE_EQ(zBase, -6);
}

TEST_F(PositionForm, OKWithABottomOriginRaisesALowHomeZAboveThicknessAndGap)
{
    Block(10, mcMaterialBlock::ZBottom);
    low = 0;
    high = 4;
    zBase = 2;
    mcToolpathPosData& defaults = *mcToolpathPosData::GetDefaultInstance();
    defaults = mcToolpathPosData();
    defaults.SetSafeZGap(5);
    // Home at 12 is below thickness plus gap, 10 + 5 = 15; OK lifts it to 15.001, just clear of
    // that height.
    defaults.SetHome(0, 0, 12);
    int posted = 0;
    utWindowHooks windows;
    windows.mainWindow = [] { return reinterpret_cast<WindowHandle>(std::uintptr_t(1)); };
    windows.postCommand = [&](int command) { posted = command; };
    testsupport::ScopedWindowHooks mainWindow(windows);
    auto form = Open();
    form->SetFollowUpCommand(4321);
    form->OnCommand(Form::OkButton);
    EXPECT_TRUE(form->IsClosed());
    EXPECT_TRUE(Shown(149));
    EXPECT_FLOAT_EQ(defaults.GetHomeZ(), 15.001f);
    EXPECT_EQ(posted, 4321);
    EXPECT_EQ(block.GetZOrigin(), mcMaterialBlock::ZBottom);
}

TEST_F(PositionForm, OKPostsItsFollowUpCommandAlthoughClosingDeletesTheForm)
{
    // In the toolbox, closing the form deletes it while its OK still runs.
    std::vector<int> posted;
    utWindowHooks windows;
    windows.mainWindow = [] { return reinterpret_cast<WindowHandle>(std::uintptr_t(1)); };
    windows.postCommand = [&](int command) { posted.push_back(command); };
    testsupport::ScopedWindowHooks mainWindow(windows);
    std::unique_ptr<Form> form = Open();
    form->SetFollowUpCommand(32896);
    // Kept because form is reset during the OnCommand call below; this pointer dangles once that
    // call returns.
    Form* shown = form.get();
    // The next form made may take its place in memory.
    std::unique_ptr<Form> next;
    utAppHooks hooks;
    // Deletes the form in the middle of its own OK handler and makes another that has no follow-up
    // command set. The command must be read before closing: a later read would find freed memory
    // or the new form's value.
    hooks.closeToolpathForm = [&] {
        form.reset();
        next = std::make_unique<Form>(false, Model());
    };
    testsupport::ScopedAppHooks closing(hooks);
    shown->OnCommand(Form::OkButton);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(posted, std::vector<int>{32896});
    next.reset();
}

TEST_F(PositionForm, AMiddleOriginIsKeptUnlessTheUserChoosesAnother)
{
    Block(10, mcMaterialBlock::ZMiddle);
    mcToolpathPosData& defaults = *mcToolpathPosData::GetDefaultInstance();
    defaults = mcToolpathPosData();
    // High enough that OK need not raise it, so a raised home can't be what marks the document as
    // modified.
    defaults.SetHome(0, 0, 30);
    {
        auto form = Open();
        // The middle origin appears as the bottom radio, so the checked radio alone can't tell OK
        // what to store.
        EXPECT_EQ(window.GetCheck(Form::BottomRadio), 1);
        int modified = 0;
        utAppHooks hooks;
        hooks.setActiveDocumentModified = [&] { ++modified; };
        testsupport::ScopedAppHooks app2(hooks);
        form->OnCommand(Form::OkButton);
        EXPECT_EQ(block.GetZOrigin(), mcMaterialBlock::ZMiddle);
        EXPECT_EQ(modified, 0) << "nothing changed";
    }
    auto form = Open();
    // The radio is already checked; it is the click that counts as a choice.
    form->OnCommand(Form::BottomRadio);
    form->OnCommand(Form::OkButton);
    EXPECT_EQ(block.GetZOrigin(), mcMaterialBlock::ZBottom);
}

TEST_F(PositionForm, CancelAfterAThicknessChangePutsThicknessOriginAndModelBack)
{
    auto form = Open();
    Type(*form, Form::ThicknessEdit, "20 ");
    EXPECT_DOUBLE_EQ(block.Thickness(), 20);
    form->OnCommand(Form::BottomRadio);
    EXPECT_EQ(block.GetZOrigin(), mcMaterialBlock::ZBottom);
    Type(*form, Form::ThicknessEdit, "0"); // ignored while typing
    EXPECT_DOUBLE_EQ(block.Thickness(), 20);
    // Thickness and origin were applied to the block at once and not held until OK, so Cancel has
    // to write back the values from when the form opened.
    form->OnCommand(Form::CancelButton);
    EXPECT_TRUE(form->IsClosed());
    EXPECT_DOUBLE_EQ(block.Thickness(), 10);
    EXPECT_EQ(block.GetZOrigin(), mcMaterialBlock::ZSurface);
    EXPECT_DOUBLE_EQ(zBase, -1);
}

TEST_F(PositionForm, OKRefusesANonPositiveSafeGap)
{
    auto form = Open();
    // The gap must be above zero: the form shows message 159 and stays open so that the entry can
    // be corrected.
    window.SetControlText(Form::SafeZEdit, "0");
    form->OnCommand(Form::OkButton);
    EXPECT_FALSE(form->IsClosed());
    EXPECT_TRUE(Shown(159));
}

} // namespace

namespace {

// The document's simulation relief as the form sees it: whether there is one, its deletion and
// its making again, and the 3D view's redraws.
class SimulationDocument : public cmJobDocument {
public:
    bool HasSimulationModel() override { return has; }
    void DeleteSimulationModel() override
    {
        has = false;
        ++deleted;
    }
    bool SimulateToolpath() override
    {
        has = true;
        ++built;
        return true;
    }
    void Invalidate3dView() override { ++redraws; }
    bool has = true;
    int deleted = 0, built = 0, redraws = 0;
};

TEST_F(PositionForm, OKAfterAThicknessChangeRemakesTheSimulationChecksDepthsAndRewraps)
{
    Block(10, mcMaterialBlock::ZBottom);
    SimulationDocument document;
    testsupport::ScopedActiveDocument active(&document);
    // The wrap is made for the 10 mm block with no diameter given, so one that was not made again
    // would keep 2 * pi * 10, about 62.8, instead of about 125.7.
    ASSERT_TRUE(SetRotaryWrapping(1, &block, 0));
    mcToolpathManager& toolpaths = mcToolpathManager::Get();
    toolpaths.RemoveAll();
    toolpaths.Add(std::make_unique<mcToolpath>("Cut", nullptr, mcToolpathPosData(), nullptr));

    auto form = Open();
    Type(*form, Form::ThicknessEdit, "20 ");
    // Typing a thickness changes the material at once: the simulation relief is stale.
    EXPECT_EQ(document.deleted, 1);
    // Puts a relief back, as if one had been simulated while the form was open, so OK has one to
    // delete and make again.
    document.has = true;
    form->OnCommand(Form::OkButton);
    const double circumference = GetRotaryWrapState().circumference;
    // The wrap state and the toolpath list are shared by the process, so both are cleared before
    // the ASSERT below can leave the test.
    ResetRotaryWrapping();
    toolpaths.RemoveAll();
    ASSERT_TRUE(form->IsClosed());
    EXPECT_EQ(document.deleted, 2);
    EXPECT_EQ(document.built, 1);
    EXPECT_TRUE(document.has);
    EXPECT_GE(document.redraws, 1);
    // The toolpaths were made for the old material (with Z zero at the bottom they stand too low).
    EXPECT_TRUE(Shown(237));
    // The wrap's cylinder follows the new thickness (its radius, without a diameter).
    EXPECT_NEAR(circumference, 2 * 3.14159265358979 * 20, 1e-4);
}

TEST_F(PositionForm, OKWithoutAChangeKeepsTheSimulationAndAsksNothing)
{
    SimulationDocument document;
    testsupport::ScopedActiveDocument active(&document);
    mcToolpathManager& toolpaths = mcToolpathManager::Get();
    toolpaths.RemoveAll();
    toolpaths.Add(std::make_unique<mcToolpath>("Cut", nullptr, mcToolpathPosData(), nullptr));
    mcToolpathPosData& defaults = *mcToolpathPosData::GetDefaultInstance();
    defaults = mcToolpathPosData();
    defaults.SetHome(0, 0, 30);
    auto form = Open();
    form->OnCommand(Form::OkButton);
    toolpaths.RemoveAll();
    ASSERT_TRUE(form->IsClosed());
    EXPECT_EQ(document.deleted, 0);
    EXPECT_EQ(document.built, 0);
    EXPECT_FALSE(Shown(237));
}

TEST_F(PositionForm, AModelThatGrowsOutOfTheMaterialIsMovedBackInWhenTheCompositeIsMadeAgain)
{
    struct Models : cmJobDocument {
        KorvaneModelManager* GetModelManager() override { return &models; }
        KorvaneModelManager models;
    } document;
    testsupport::ScopedActiveDocument active(&document);
    auto form = Open();
    EXPECT_DOUBLE_EQ(zBase, -1);
    // The model now reaches 3 above its base: its top would stand 2 above the material's.
    high = 3;
    // The open form follows the document's model manager. With the top 3 above the base, the base
    // has to go to 0 - 3 = -3.
    document.models.Notify(cmModelTree::NotifyCompositeUpdated, nullptr);
    EXPECT_DOUBLE_EQ(zBase, -3);
    EXPECT_EQ(window.GetControlText(Form::GapAboveEdit), "0.0");
    // Closed, the form leaves the model alone.
    form->OnCommand(Form::CancelButton);
    // This would call for a base of -5 if the closed form still listened.
    high = 5;
    document.models.Notify(cmModelTree::NotifyCompositeUpdated, nullptr);
    EXPECT_DOUBLE_EQ(zBase, -1) << "Cancel put the old Z base back";
}

TEST_F(PositionForm, CountsAsAnOpenDatumFormWhileItExists)
{
    // Job setup refuses to open beside it (message 966).
    const int before = GetJobDatumFormCount();
    {
        // No button is pressed: the count goes up with the form's making and down with its
        // destruction.
        auto form = Open();
        EXPECT_EQ(GetJobDatumFormCount(), before + 1);
    }
    EXPECT_EQ(GetJobDatumFormCount(), before);
}

// The form as a job datum panel: its datum radios move the job's objects live through the panel's
// own logic, a thickness typed after that survives the datum change, and Cancel undoes both.
class DatumPositionForm : public Form {
public:
    DatumPositionForm(uiJobTarget* job, ModelAccess model) : Form(false, std::move(model)), m_job(job) {}

protected:
    // Gives the panel's datum logic the objects to move. The form doesn't own the target, which
    // must outlive it.
    uiJobTarget* JobTarget() override { return m_job; }

private:
    uiJobTarget* m_job;
};

TEST_F(PositionForm, TheDatumRadiosMoveTheObjectsLiveAndCancelPutsThemBack)
{
    block = toolpathtest::Block(600, 400, 10);
    toolpathtest::FakeJob objects;
    const auto before = objects.objects;
    auto form = std::make_unique<DatumPositionForm>(&objects, Model());
    form->Attach(&window);
    ASSERT_TRUE(form->OnInitDialog());
    EXPECT_EQ(window.GetCheck(uiJobDatumForm::DatumRadio0), 1);

    Type(*form, Form::ThicknessEdit, "20 ");
    // The checks are set as a real radio group would leave them before the command is sent.
    window.SetCheck(uiJobDatumForm::DatumRadio0, 0);
    window.SetCheck(uiJobDatumForm::DatumRadio0 + 4, 1);
    form->OnCommand(uiJobDatumForm::DatumRadio0 + 4);
    // With the datum at the centre of the 600 by 400 block, a point 10 in from both edges at the
    // old corner datum lies at 10 - 300 = -290 and 10 - 200 = -190.
    EXPECT_NEAR(objects.objects[0][0].x, -290, 1e-9);
    EXPECT_NEAR(objects.objects[0][0].y, -190, 1e-9);
    EXPECT_EQ(block.GetXYOrigin(), 4);
    EXPECT_DOUBLE_EQ(block.Thickness(), 20) << "the datum change keeps the thickness typed before it";

    form->OnCommand(Form::CancelButton);
    EXPECT_EQ(block.GetXYOrigin(), 0);
    EXPECT_DOUBLE_EQ(block.Thickness(), 10);
    for (size_t i = 0; i < before.size(); ++i)
        for (size_t j = 0; j < before[i].size(); ++j) {
            EXPECT_NEAR(objects.objects[i][j].x, before[i][j].x, 1e-9);
            EXPECT_NEAR(objects.objects[i][j].y, before[i][j].y, 1e-9);
        }
}

TEST_F(PositionForm, OKKeepsTheMovedDatum)
{
    block = toolpathtest::Block(600, 400, 10);
    toolpathtest::FakeJob objects;
    auto form = std::make_unique<DatumPositionForm>(&objects, Model());
    form->Attach(&window);
    ASSERT_TRUE(form->OnInitDialog());
    window.SetCheck(uiJobDatumForm::DatumRadio0, 0);
    window.SetCheck(uiJobDatumForm::DatumRadio0 + 2, 1);
    form->OnCommand(uiJobDatumForm::DatumRadio0 + 2);
    form->OnCommand(Form::OkButton);
    EXPECT_TRUE(form->IsClosed());
    EXPECT_EQ(block.GetXYOrigin(), 2);
    EXPECT_NEAR(objects.objects[2][1].x, 0, 1e-9) << "the block's far corner is the new datum";
    EXPECT_NEAR(objects.objects[2][1].y, 0, 1e-9);
}

} // namespace
