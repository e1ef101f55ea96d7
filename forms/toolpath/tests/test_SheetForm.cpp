// The job setup form over the strict fake window, the fake clock and a recording shell: the new
// job's block from its settings section and back, typed and untyped sizes, the resolution list,
// and what OK and Cancel do for a new and an existing job.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/SheetForm.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/FakeJobTarget.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "output/mcSimulationController.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeClock.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

// Records what the form asks of its toolbox and the shell.
struct RecordingToolbox : KorvaneAppToolbox {
    // Borrowed from the shell that holds this toolbox, so toolbox removals and shell requests land
    // in one list and the tests can check their order across both.
    std::vector<std::string>* log;
    explicit RecordingToolbox(std::vector<std::string>* out) : log(out) {}
    void ShowForm(std::unique_ptr<utToolboxForm>, int, int, int) override {}
    void RemoveForm() override { log->push_back("remove form"); }
    void RemoveAll() override {}
    bool HasForm() const override { return true; }
    bool ShowsFormOf(std::string_view) const override { return false; }
};

// Stands in as the application's shell for one test. Whichever toolbox is asked for, the same
// recorder is handed out; the log entry written first tells which one it was.
struct RecordingShell : IKorvaneAppShell {
    std::vector<std::string> log;
    RecordingToolbox toolbox{&log};
    // Installing in the member's initializer puts this shell in place as soon as it is built. The
    // shell it displaces is kept here and put back by the destructor.
    IKorvaneAppShell* saved = InstallAppShell(this);
    ~RecordingShell() override { InstallAppShell(saved); }
    KorvaneAppToolbox* GetToolbox(Toolbox which) override
    {
        log.push_back(which == Toolbox::StartPage ? "start page" : which == Toolbox::Drawing ? "drawing" : "other");
        return &toolbox;
    }
    void BuildDrawingToolbox() override { log.push_back("build drawing"); }
    void ShowStartPage(bool startPage) override { log.push_back(startPage ? "start page mode" : "job layout"); }
};

// The numbers 6 and 7 are marks for the early and the late notice, so one list shows both that
// they came and in which order.
struct SetupMonitor : kcAppMonitor {
    std::vector<int> seen;
    void OnJobSetupChanged() override { seen.push_back(6); }
    void OnJobSetupChangedLate() override { seen.push_back(7); }
};

// The real form, with the two accessors it reaches the job and the models through redirected to
// the test's objects. Both pointers are borrowed and must outlive the form.
class TestSheet : public SheetForm {
public:
    TestSheet(mcMaterialBlock* block, const Arguments& arguments, uiJobTarget* job, KorvaneModelManager* models)
        : SheetForm(block, arguments), m_job(job), m_models(models)
    {
    }

protected:
    uiJobTarget* JobTarget() override { return m_job; }
    KorvaneModelManager* Models() override { return m_models; }

private:
    uiJobTarget* m_job;
    KorvaneModelManager* m_models;
};

// The form is the last member and so is destroyed first, while the window, block, job, models and
// installed hooks it works with still stand. Keep it last when adding members.
class JobSetup : public ::testing::Test {
protected:
    void SetUp() override { RegisterToolpathForms(); }
    // The new form is built before the assignment destroys the one held, so a test that opens a
    // second form resets the first beforehand. The window is not rebuilt: forms opened in one test
    // share it.
    void Open(const SheetForm::Arguments& arguments)
    {
        form = std::make_unique<TestSheet>(&block, arguments, &job, &models);
        form->Attach(&window);
        ASSERT_TRUE(form->OnInitDialog());
    }
    // Setting the text alone does not tell the form anything; the EditChange command is what makes
    // it count as typed.
    void Type(int id, const std::string& text)
    {
        window.SetControlText(id, text);
        form->OnCommand(id, utNotify::EditChange);
    }
    // The values are positional, so their order must follow SheetForm::Arguments. The first marks
    // a new job, and 32800 is the command the tests expect to see posted at OK.
    static SheetForm::Arguments NewJob() { return {true, 32800, false, true, false, false, true}; }
    static SheetForm::Arguments Existing() { return {false, 32800, false, true, true, true, false}; }

    testsupport::ScopedSettings settings;
    testsupport::FakeClock clock;
    RecordingShell shell;
    std::vector<int> posted;
    testsupport::ScopedWindowHooks windowHooks{
        {[] { return WindowHandle(1); }, {}, [this](int c) { posted.push_back(c); }}};
    bool shift = false;
    testsupport::ScopedAppHooks appHooks{[this] {
        utAppHooks hooks;
        // Reads the fixture's flag at the moment of the call, so a test can press or release Shift
        // after the hooks are installed.
        hooks.isKeyDown = [this](int key) { return key == kKeyShift && shift; };
        return hooks;
    }()};
    mcMaterialBlock block;
    toolpathtest::FakeJob job;
    KorvaneModelManager models;
    testsupport::FakeDialogWindow window{SheetForm::kTemplateId};
    std::unique_ptr<TestSheet> form;
};

TEST_F(JobSetup, ANewJobStartsFromTheSettingsBlockAndOkWritesItBack)
{
    // Sizes of 1 differ from what the section gives, so the 250 and 10 checked below must come
    // from ReadParameters.
    block.SetBlock(true, 1, 1, 1, 0, {0, 0}, 0);
    block.ReadParameters(SheetForm::kNewFileSection);
    ASSERT_NEAR(block.GetWidth(), 250.0, 0);
    ASSERT_NEAR(block.Thickness(), 10.0, 0);
    Open(NewJob());
    EXPECT_EQ(window.GetControlText(SheetForm::Width), "250.0");
    EXPECT_EQ(window.GetCheck(SheetForm::SurfaceRadio), 1);
    EXPECT_EQ(IsJobSetupOpen(), true);
    Type(SheetForm::Width, "320");
    Type(SheetForm::Thickness, "18");
    form->OnCommand(SheetForm::Ok);
    // A tolerance of 0 asks for exact equality: the typed numbers must reach the block without
    // rounding.
    EXPECT_NEAR(block.GetWidth(), 320.0, 0);
    EXPECT_NEAR(block.Thickness(), 18.0, 0);
    // A fresh block has no sizes of its own, so equality with the job's block shows that OK stored
    // the block in the section.
    mcMaterialBlock next;
    next.ReadParameters(SheetForm::kNewFileSection);
    EXPECT_TRUE(next == block) << "the next new job starts from it";
    EXPECT_EQ(shell.log, (std::vector<std::string>{"start page", "remove form", "job layout"}))
        << "the new job's toolboxes take over from the start page";
    EXPECT_EQ(posted, (std::vector<int>{32800, SheetForm::kApplyWindowLayout}));
    // The fallback of -1 tells a stored 0 from an entry that was not written.
    EXPECT_EQ(ProfileGetInt(SheetForm::kSection, "PlateOrCylinder", -1), 0);
    // The recording toolbox logs the removal without destroying anything, so the test ends the
    // form itself before asking whether a setup is open.
    form.reset();
    EXPECT_FALSE(IsJobSetupOpen());
}

TEST_F(JobSetup, ADamagedSettingsBlockGivesTheEmptySectionsBlock)
{
    ASSERT_TRUE(block.SetBlock(true, 1, 1, 1, 0, {0, 0}, 0)); // a millimetre job
    // Zero is a width without extent, and NaN fails ordinary comparisons, so a check written as
    // "width <= 0" would let it through. Both must lead to the default block.
    for (double maxX : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(maxX);
        ProfileSetDouble(SheetForm::kNewFileSection, "MaxX", maxX);
        block.ReadParameters(SheetForm::kNewFileSection);
        Open(NewJob());
        EXPECT_NEAR(block.GetWidth(), 250.0, 0);
        EXPECT_NEAR(block.GetHeight(), 250.0, 0);
        EXPECT_NEAR(block.Thickness(), 10.0, 0);
        EXPECT_TRUE(window.IsControlEnabled(SheetForm::Ok));
        form.reset();
    }
    // A thickness of 0 too.
    ProfileSetDouble(SheetForm::kNewFileSection, "MaxX", 300.0);
    // The width of 300 is usable by itself, but one bad size discards the whole block: the width
    // checked below is 250, not 300.
    ProfileSetDouble(SheetForm::kNewFileSection, "MaxZ", 0.0);
    block.ReadParameters(SheetForm::kNewFileSection);
    Open(NewJob());
    EXPECT_NEAR(block.Thickness(), 10.0, 0);
    EXPECT_NEAR(block.GetWidth(), 250.0, 0);
}

TEST_F(JobSetup, AnUntypedSizeKeepsItsExactValueAndAZeroWidthDisablesOk)
{
    // The field shows one decimal, so 299.99999 reads "300.0". The block's value and the shown
    // text differ, which reveals any write-back of the rounded text.
    block.SetBlock(true, 299.99999, 200, 12, 0, {0, 0}, 0);
    Open(Existing());
    EXPECT_EQ(window.GetControlText(SheetForm::Width), "300.0");
    Type(SheetForm::Width, "0");
    EXPECT_FALSE(window.IsControlEnabled(SheetForm::Ok));
    // A full second is the delay after which a typed size is applied, so the unchanged width means
    // the 0 was refused and not merely still waiting.
    clock.Advance(1000);
    EXPECT_NEAR(block.GetWidth(), 299.99999, 0) << "a width of 0 is not applied";
    // Beyond the range of a double, whose largest value is about 1.8e308, so there is no finite
    // width to take.
    Type(SheetForm::Width, "1e999");
    EXPECT_FALSE(window.IsControlEnabled(SheetForm::Ok));
    Type(SheetForm::Width, "300");
    EXPECT_TRUE(window.IsControlEnabled(SheetForm::Ok));
    // The two steps pin the delay: at 999 ms the block still holds 299.99999, and 1 ms later, at
    // 1000, it holds 300.
    clock.Advance(999);
    EXPECT_NEAR(block.GetWidth(), 299.99999, 0) << "not before the timer";
    clock.Advance(1);
    EXPECT_NEAR(block.GetWidth(), 300.0, 0);

    // Untyped: the height shows rounded but keeps its exact value at OK.
    form.reset();
    // Changed while no form is open, so the next form starts from these sizes. The height is left
    // untyped and must stay 299.99999 although the field rounds it.
    block.SetBlock(true, 400, 299.99999, 12, 0, {0, 0}, 0);
    Open(Existing());
    form->OnCommand(SheetForm::Ok);
    EXPECT_NEAR(block.GetHeight(), 299.99999, 0);
}

TEST_F(JobSetup, ShiftOffersFiveResolutionsAndTheHighOnesAreNotSaved)
{
    block.SetBlock(true, 250, 250, 10, 0, {0, 0}, 0);
    Open(NewJob());
    EXPECT_EQ(window.GetCount(SheetForm::Resolution), 3);
    form.reset();
    // Set before the form opens, because the list is filled at opening: three entries without
    // Shift, five with it.
    shift = true;
    Open(NewJob());
    ASSERT_EQ(window.GetCount(SheetForm::Resolution), 5);
    // Index 3 is the first of the two entries that Shift adds.
    window.SetCurSel(SheetForm::Resolution, 3);
    form->OnCommand(SheetForm::Resolution, utNotify::SelChange);
    EXPECT_EQ(SheetForm::ResolutionLevel(), 3);
    form->OnCommand(SheetForm::Ok);
    // The fallback of -1 comes back, so nothing was stored. The level still applies to the running
    // program through ResolutionLevel().
    EXPECT_EQ(ProfileGetInt(SheetForm::kSection, "Resolution", -1), -1);
    // The level is shared by all forms and outlives this one, so it is put back for the tests that
    // follow.
    SheetForm::ResolutionLevel() = 0;
}

TEST_F(JobSetup, OkOfAnExistingJobTellsTheMonitorsAndRebuildsTheToolbox)
{
    block.SetBlock(true, 600, 400, 20, 0, {0, 0}, 0);
    Open(Existing());
    // Created after opening, so what it records comes from OK. Constructing it is all that is
    // needed for it to be notified.
    SetupMonitor monitor;
    form->OnCommand(SheetForm::Ok);
    EXPECT_EQ(monitor.seen, (std::vector<int>{6, 7}));
    // Unlike a new job, an existing one posts no window layout command after its own.
    EXPECT_EQ(posted, (std::vector<int>{32800}));
    EXPECT_EQ(shell.log, (std::vector<std::string>{"drawing", "remove form", "build drawing"}));
}

TEST_F(JobSetup, CancelOfANewJobClosesItAndOfAnExistingOnePutsItBack)
{
    block.SetBlock(true, 250, 250, 10, 0, {0, 0}, 0);
    Open(NewJob());
    form->OnCommand(SheetForm::Cancel);
    EXPECT_EQ(posted, (std::vector<int>{SheetForm::kCloseFile}));
    EXPECT_TRUE(block.GetBox().isUnset()) << "the new job's block is emptied";
    EXPECT_EQ(shell.log, (std::vector<std::string>{"start page", "remove form"})) << "the start page stays";

    form.reset();
    posted.clear();
    const mcMaterialBlock opening = toolpathtest::Block(600, 400, 20);
    block = opening;
    // A copy by value, since the fake job transforms its corner points in place.
    const auto before = job.objects;
    Open(Existing());
    window.SetCheck(SheetForm::DatumRadio0, 0);
    // The datum radios have consecutive ids, so the offset picks the choice. The test sets both
    // checks itself and then sends the command, as a click would.
    window.SetCheck(SheetForm::DatumRadio0 + 4, 1);
    form->OnCommand(SheetForm::DatumRadio0 + 4);
    Type(SheetForm::Width, "300");
    // Lets the typed width reach the block, so that Cancel has an applied change to undo and not
    // just a pending one.
    clock.Advance(1000);
    ASSERT_NEAR(block.GetWidth(), 300.0, 0);
    form->OnCommand(SheetForm::Cancel);
    EXPECT_TRUE(block == opening);
    // The fake's points change through TransformAllObjects alone, so moved objects come back by a
    // further transform; the tolerance allows for its rounding.
    for (size_t i = 0; i < before.size(); ++i)
        for (size_t j = 0; j < before[i].size(); ++j)
            EXPECT_NEAR(job.objects[i][j].x, before[i][j].x, 1e-9);
    EXPECT_TRUE(posted.empty());
}

// The middle origin shows as the bed radio checked. OK without a radio command must keep ZMiddle;
// the command on that same radio, though already checked, changes it to ZBottom.
TEST_F(JobSetup, AMiddleZOriginStaysInTheMiddleUnlessARadioIsPicked)
{
    block.SetBlock(true, 250, 250, 10, 0, {0, 0}, mcMaterialBlock::ZMiddle);
    Open(Existing());
    EXPECT_EQ(window.GetCheck(SheetForm::BedRadio), 1);
    form->OnCommand(SheetForm::Ok);
    EXPECT_EQ(block.GetZOrigin(), mcMaterialBlock::ZMiddle);

    form.reset();
    Open(Existing());
    form->OnCommand(SheetForm::BedRadio);
    form->OnCommand(SheetForm::Ok);
    EXPECT_EQ(block.GetZOrigin(), mcMaterialBlock::ZBottom);
}

// The simulation materials "Oak" and "Pine" after the list's first entry.
struct MaterialList {
    std::filesystem::path root = testsupport::FreshFolder("sheet_materials");
    MaterialList()
    {
        mcSimulationController::ClearMaterialList();
        std::filesystem::create_directories(root);
        // In name order "0 plain" comes first and takes entry zero, leaving Oak at 1 and Pine at
        // 2. One byte per file is enough, as the list needs the names and not the pictures.
        for (const char* name : {"0 plain.bmp", "Oak.bmp", "Pine.bmp"})
            std::ofstream(root / name).put('x');
        mcSimulationController::LoadMaterialFolder(root);
    }
    ~MaterialList()
    {
        // The list is static and would otherwise carry these materials into later tests.
        mcSimulationController::ClearMaterialList();
        std::filesystem::remove_all(root);
    }
};

TEST_F(JobSetup, ASimulationMaterialTexturesTheReliefAndEntryZeroRestoresTheColour)
{
    MaterialList materials;
    // Stored before opening, because a new job takes its material and colour from the settings as
    // the form opens.
    ProfileSetInt(SheetForm::kSection, "MaterialIndex", 0);
    ProfileSetInt(SheetForm::kSection, "MaterialColourRed", 10);
    ProfileSetInt(SheetForm::kSection, "MaterialColourGreen", 20);
    ProfileSetInt(SheetForm::kSection, "MaterialColourBlue", 30);
    block.SetBlock(true, 250, 250, 10, 0, {0, 0}, 0);
    Open(NewJob());
    ASSERT_EQ(window.GetCount(SheetForm::Material), 3);
    EXPECT_EQ(window.GetItemText(SheetForm::Material, 0), LoadStringId(598));
    // The colour is packed with blue highest and red lowest: 30 is 1E, 20 is 14 and 10 is 0A,
    // giving 0x1E140A.
    EXPECT_EQ(models.GetDefaultColour(), 0x1E140Au) << "a new job's relief takes the stored colour";
    EXPECT_TRUE(window.IsControlEnabled(SheetForm::Colour));

    window.SetCurSel(SheetForm::Material, 2);
    form->OnCommand(SheetForm::Material, utNotify::SelChange);
    EXPECT_EQ(models.GetTextureFileName(), "Pine");
    EXPECT_FALSE(window.IsControlEnabled(SheetForm::Colour));
    EXPECT_FALSE(window.IsControlEnabled(SheetForm::ColourLabel));

    window.SetCurSel(SheetForm::Material, 0);
    form->OnCommand(SheetForm::Material, utNotify::SelChange);
    EXPECT_EQ(models.GetTextureFileName(), "");
    EXPECT_EQ(models.GetDefaultColour(), 0x1E140Au);
    EXPECT_TRUE(window.IsControlEnabled(SheetForm::Colour));
    window.SetColour(SheetForm::Colour, 0x00FF00);
    form->OnCommand(SheetForm::Colour);
    EXPECT_EQ(models.GetDefaultColour(), 0x00FF00u);

    form->OnCommand(SheetForm::Ok);
    // The picked 0x00FF00 splits back into green 255 and red 0, replacing the stored 20 and 10.
    EXPECT_EQ(ProfileGetInt(SheetForm::kSection, "MaterialColourGreen", -1), 255);
    EXPECT_EQ(ProfileGetInt(SheetForm::kSection, "MaterialColourRed", -1), 0);
    EXPECT_EQ(ProfileGetInt(SheetForm::kSection, "MaterialIndex", -1), 0);
}

TEST_F(JobSetup, AnExistingJobShowsItsReliefsMaterial)
{
    MaterialList materials;
    // Lower case on purpose: it must still match the entry "Oak" at index 1, and OK must not
    // rewrite it in the list's spelling.
    models.SetTextureFileName("oak");
    block.SetBlock(true, 250, 250, 10, 0, {0, 0}, 0);
    Open(Existing());
    EXPECT_EQ(window.GetCurSel(SheetForm::Material), 1);
    EXPECT_FALSE(window.IsControlEnabled(SheetForm::Colour));
    form->OnCommand(SheetForm::Ok);
    EXPECT_EQ(models.GetTextureFileName(), "oak") << "OK of an existing job keeps the relief's material";
}

// The level chosen in the list remakes the working relief at its cell budget at OK; an existing
// job's relief that holds heights keeps them, its list off; a new job's follows a resized block.
TEST_F(JobSetup, TheChosenResolutionRemakesTheWorkingReliefAtOk)
{
    cmJobDocument document;
    testsupport::ScopedActiveDocument active(&document);
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    block.SetBlock(true, 250, 250, 10, 0, {0, 0}, 0);
    models.SetWorkingResolution(KorvaneModelManager::GetModelResolutionCellCount(0));
    // Asks the models for the relief at each call, as a remake may replace it. The product is
    // taken in double, and no relief counts as 0 cells.
    auto cells = [this] {
        const rlfDrawableRelief* working = models.GetWorkingRelief();
        return working ? double(working->GetColumns()) * working->GetRows() : 0.0;
    };
    // The budget is a target: whole columns and rows seldom multiply to exactly a million, hence
    // the 1% allowance.
    ASSERT_NEAR(cells(), 1e6, 1e4);

    // Differs from the relief's level 0, so the selection below shows that an existing job's list
    // follows its relief and not this shared level.
    SheetForm::ResolutionLevel() = 2;
    Open(Existing());
    EXPECT_EQ(window.GetCurSel(SheetForm::Resolution), 0) << "the relief's own level";
    ASSERT_TRUE(window.IsControlEnabled(SheetForm::Resolution));
    window.SetCurSel(SheetForm::Resolution, 1);
    form->OnCommand(SheetForm::Resolution, utNotify::SelChange);
    form->OnCommand(SheetForm::Ok);
    EXPECT_EQ(models.GetWorkingResolutionLevel(), 1);
    EXPECT_NEAR(cells(), 2e6, 2e4);

    // Heights in the relief: the list is off and OK leaves the relief alone.
    models.GetWorkingRelief()->SetHeight(3, 3, 1.0f);
    // Kept to compare addresses: the same pointer after OK means the relief was not remade.
    const rlfDrawableRelief* modelled = models.GetWorkingRelief();
    form.reset();
    Open(Existing());
    EXPECT_EQ(window.GetCurSel(SheetForm::Resolution), 1);
    EXPECT_FALSE(window.IsControlEnabled(SheetForm::Resolution));
    EXPECT_FALSE(window.IsControlEnabled(SheetForm::ResolutionHeading));
    form->OnCommand(SheetForm::Ok);
    EXPECT_EQ(models.GetWorkingRelief(), modelled);

    // A new job at the same level but a wider block: remade over the new block.
    form.reset();
    // Relief, shared level and stored setting all go to level 0, leaving the wider block as the
    // one reason to remake the relief.
    models.SetWorkingResolution(KorvaneModelManager::GetModelResolutionCellCount(0));
    SheetForm::ResolutionLevel() = 0;
    ProfileSetInt(SheetForm::kSection, "Resolution", 0);
    Open(NewJob());
    Type(SheetForm::Width, "500");
    form->OnCommand(SheetForm::Ok);
    ASSERT_NE(models.GetWorkingRelief(), nullptr);
    EXPECT_NEAR(models.GetWorkingRelief()->GetRealWidth(), 500, 5);
    EXPECT_EQ(models.GetWorkingResolutionLevel(), 0);
    SheetForm::ResolutionLevel() = 0;
}

} // namespace

namespace {

TEST(JobSetupFactory, TheOpenJobTellsWhichSetupIsMade)
{
    RegisterToolpathForms();
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    mcToolpathManager manager;
    // A document starts without layers, which is how the factory recognises a job still being
    // created.
    KorvaneCadDoc job(&manager);
    testsupport::ScopedActiveDocument active(&job);

    // No layer yet: the job being created.
    std::unique_ptr<utToolboxForm> made = MakeSheetForm(&block);
    auto* sheet = dynamic_cast<SheetForm*>(made.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->GetArguments().newJob);
    EXPECT_TRUE(sheet->GetArguments().doNotMarkModified);
    EXPECT_NEAR(block.Thickness(), 0.5, 0) << "a new inch job without a usable block: 10 x 10 x 0.5";
    // The form holds a pointer to the block, so it goes before the block is replaced.
    made.reset();

    // Emptied again because making the form above filled it with the default size. With a layer
    // added next, the job counts as existing but without material.
    block = mcMaterialBlock();
    job.GetLayers().AddLayer(std::make_unique<kcCadLayer>("Layer 1"), -1);
    SheetForm::Arguments a = SheetForm::ArgumentsForOpenJob();
    EXPECT_FALSE(a.newJob);
    EXPECT_TRUE(a.openedWithoutMaterial) << "a job file without a block";
    EXPECT_FALSE(a.allowScalingContents) << "nothing to scale";

    ASSERT_TRUE(block.SetBlock(true, 600, 400, 20, 0, {0, 0}, 0));
    // Asked for again, since the arguments are a snapshot of the job as it stood at the call.
    a = SheetForm::ArgumentsForOpenJob();
    EXPECT_FALSE(a.newJob || a.openedWithoutMaterial);
    EXPECT_TRUE(a.scaleOnUnitsChange && a.allowScalingContents);
    EXPECT_EQ(MakeSheetForm(nullptr), nullptr);
}

} // namespace
