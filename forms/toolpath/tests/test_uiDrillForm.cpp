// The drilling form on the strict fake window: a new form's defaults, the order options from the
// selection-order box, the dwell switch, a drill bank head without pecking, Calculate and its
// replacement in place, the cancelled depth question while editing, and editing by reopening.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "calc/tests/DrillBankFixtures.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiDrillBankForm.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdProgress.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

using F = uiDrillForm;

// The third argument is the tool's stepdown: the 3 given here is what a test below reads back as
// "3.0 mm" in ToolStepdown.
mcToolData DrillData() { return testsupport::MetricToolData(5, 2, 3); }

// Sets up a job with three selected circles and a picker that answers with a drill. Tests open the
// form through OpenNew and drive it by Click and Type from the base fixture, then read the record,
// the fake window and the manager.
class DrillForm : public formtest::FormTest<F> {
protected:
    void SetUp() override
    {
        // The string table entries must be in place before a form opens, because the tests compare
        // the texts the form builds from them: "Drill %d" becomes "Drill 1" and "mm" ends the
        // stepdown text. The last size, 10, is what the depths typed in the tests are measured
        // against.
        StartJob({{356, "Drill %d"}, {258, "No tool"}, {125, "mm"}}, 300, 200, 10);
        // The circles are selected at 20, 84 and 52, so selection order and order along X differ.
        for (double x : {20.0, 84.0, 52.0})
            Select(CreateCircleContour(x, 30, 2.5, 0.001, 0.0));
        // The counter is reached by reference and set here, so the first name is "Drill 1"
        // whatever an earlier test left in it.
        DefaultNameCounter("Drill") = 1;
        // Tests that need another tool replace this pointer before they click SelectTool.
        picker.tool = std::make_unique<mcDrillTool>(DrillData(), 118.0);
        UsePicker(picker);
        RecordToolbox();
    }
    void TearDown() override { EndJob(); }

    F& Open(std::unique_ptr<F> form) { return OpenOn(std::move(form), F::Template()); }
    F& OpenNew() { return Open(std::make_unique<F>(true)); }

    testsupport::OneToolPicker picker;
};

} // namespace

// Nothing is typed or picked before the first checks, so they show the state straight after
// opening. The pick that follows is the one thing that turns Calculate on.
TEST_F(DrillForm, ANewFormTakesTheSettingsDefaultsAndWaitsForATool)
{
    F& form = OpenNew();
    EXPECT_EQ(form.m_record.m_toolpathName, "Drill 1");
    EXPECT_DOUBLE_EQ(form.m_record.m_cutDepth, 1.0);
    EXPECT_TRUE(form.m_record.m_retractAboveModel);
    EXPECT_FALSE(form.m_record.m_useDwell);
    EXPECT_EQ(window->GetCheck(F::RetractAboveModel), 1);
    for (int header : {F::HeaderTop, F::HeaderTool, F::HeaderPecking, F::HeaderOptions})
        EXPECT_TRUE(form.FindHeader(header)) << header;
    EXPECT_EQ(window->GetControlText(F::ToolText), "No tool");
    // Calculate depends on a tool being there; the same control is checked again after the pick.
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));
    EXPECT_FALSE(window->IsControlEnabled(F::RetractGap)); // pecking is off

    Click(F::SelectTool);
    // The vectors are compared element by element, so the order in which the kinds are offered
    // counts as well as the set. The fluting form offers the same list without the closing 6.
    EXPECT_EQ(picker.offered, (std::vector<int>{1, 2, 3, 0, 4, 5, 8, 6}));
    EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));
    EXPECT_EQ(window->GetControlText(F::ToolStepdown), "3.0 mm");
}

// Both cases run on one form, so the second also shows that the option list is built afresh from
// the box and does not keep the shorter list of the first.
TEST_F(DrillForm, TheSelectionOrderBoxChoosesTheOrderOptions)
{
    struct Case {
        int check;
        // Expected list in its exact order. Option 10 stands in both cases; 0, 2 and 6 go away
        // when the selection order is used.
        std::vector<int32_t> options;
    };
    F& form = OpenNew();
    for (const Case& c : {Case{1, {10}}, Case{0, {10, 0, 2, 6}}}) {
        // Setting the check sends no command to the form, so UpdateData(true) is what carries the
        // box into the record and the option list.
        window->SetCheck(F::UseSelectionOrder, c.check);
        ASSERT_TRUE(form.UpdateData(true));
        EXPECT_EQ(form.m_record.m_useSelectionOrder, c.check == 1);
        EXPECT_EQ(form.m_sequencing.GetOptions(), c.options) << c.check;
    }
}

// The time is first brought to 2.5 in the record, so the zero at the end can come from nothing but
// the switching.
TEST_F(DrillForm, SwitchingDwellOffAndOnLeavesTheTimeZeroUntilTyped)
{
    F& form = OpenNew();
    Click(F::UseDwell);
    EXPECT_TRUE(window->IsControlEnabled(F::DwellTime));
    window->SetControlText(F::DwellTime, "2.5");
    // The box is set by hand because the read on the next line takes the whole window: dwell has
    // to read as on together with its time.
    window->SetCheck(F::UseDwell, 1);
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_DOUBLE_EQ(form.m_record.m_dwellTime, 2.5);
    // Two clicks, off and then on again. The 2.5 is dropped on the way and not brought back, in
    // the record as well as in the field.
    Click(F::UseDwell);
    Click(F::UseDwell);
    EXPECT_DOUBLE_EQ(form.m_record.m_dwellTime, 0.0);
    EXPECT_EQ(window->GetControlText(F::DwellTime), "0");
}

// Pecking is switched on with no head chosen and the head is picked afterwards. The order matters:
// with pecking still off at the pick, the cleared flag would show nothing.
TEST_F(DrillForm, ADrillBankHeadWithoutPeckingClearsPeckDrillAndDisablesItsControls)
{
    drillbank_test::HeadSpec spec;
    mcDrillBankData head = drillbank_test::MakeHeadData(spec);
    // This flag is what makes it a head without pecking. It must be changed before the template is
    // built from the data.
    head.Flag1 = false;
    picker.tool = std::make_unique<mcDrillBankTemplate>(head, drillbank_test::HeadCuttingData());
    F& form = OpenNew();
    window->SetCheck(F::PeckDrill, 1);
    Click(F::PeckDrill);
    // Stops the test here if pecking did not go on, since the EXPECT_FALSE after the pick would
    // then pass for the wrong reason.
    ASSERT_TRUE(form.m_record.m_peckDrill);
    Click(F::SelectTool);
    EXPECT_FALSE(form.m_record.m_peckDrill);
    // The head takes away more than the pecking controls: the retract choices, projection and
    // selection order are disabled too.
    for (int id : {F::PeckDrill, F::RetractGap, F::ToolStepdown, F::RetractAboveModel, F::RetractByGap,
                   F::ProjectToolpath, F::UseSelectionOrder})
        EXPECT_FALSE(window->IsControlEnabled(id)) << id;
    // The field holds a single space, not an empty text, so a comparison with "" would fail.
    EXPECT_EQ(window->GetControlText(F::ToolStepdown), " ");
}

// Depths are counted down from the start depth, so the lowest Z is minus the sum of both fields: 2
// and 5 give -7, then 2 and 6 give -8. Both stay within the job's 10.
TEST_F(DrillForm, CalculateDrillsTheCirclesAndTheNextReplacesTheToolpathInPlace)
{
    F& form = OpenNew();
    Click(F::SelectTool);
    Type(F::StartDepth, "2");
    Type(F::CutDepth, "5");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(made->GetString("ToolpathType", "", false), "Drill");
    EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiDrillForm");
    EXPECT_NEAR(made->GetBounds().min.z, -7.0, 1e-4);
    // Calculate also leaves the tool in a file and the depth in the settings, besides making the
    // toolpath.
    EXPECT_TRUE(std::filesystem::exists(DefaultToolFilePath(F::kToolFile)));
    // The fallback is 0, so reading 5 proves that the value was written.
    EXPECT_DOUBLE_EQ(ProfileGetDouble(F::kSection, "CutDepth", 0), 5.0);
    // Copied by value, because the next Calculate replaces the toolpath and the old pointer is not
    // used after it.
    const GUID id = made->GetId();
    // The record remembers the id of what it made. That is how the second Calculate knows which
    // toolpath to replace, and why the count stays at 1 with the same id.
    EXPECT_EQ(form.m_record.m_toolpathId, id);

    Type(F::CutDepth, "6");
    mcToolpath* again = form.OnCalculate();
    ASSERT_TRUE(again);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(again->GetId(), id);
    EXPECT_NEAR(again->GetBounds().min.z, -8.0, 1e-4);
}

// The depth "12" is more than the 10 given to StartJob, which is what brings up the question.
TEST_F(DrillForm, CancellingTheDepthQuestionWhileEditingKeepsTheToolpathAndReportsNothing)
{
    F& form = OpenNew();
    // A fatal failure inside a helper returns from the helper alone. The macro stops this test as
    // well, so GetToolpath(0) below is not used when no toolpath was made.
    ASSERT_NO_FATAL_FAILURE(ExpectCancellingTheDepthQuestionKeepsTheToolpath(form, "12"));
    EXPECT_EQ(form.m_record.m_toolpathId, manager.GetToolpath(0)->GetId());
}

// Goes the whole way from Calculate through the manager's EditToolpath to the new form, which the
// fixture keeps in shownForm.
TEST_F(DrillForm, EditingReopensTheFormOnTheToolpath)
{
    F& form = OpenNew();
    Click(F::SelectTool);
    Type(F::CutDepth, "4");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    manager.EditToolpath(0);
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<int>{278, 355, 278}));
    // The cast gives null when another kind of form was opened, so the assertion below checks the
    // form's class too.
    auto* edited = dynamic_cast<F*>(shownForm.get());
    ASSERT_TRUE(edited);
    // The toolpath pointer is still good here: opening it for editing does not replace it.
    EXPECT_EQ(edited->m_record.m_toolpathId, made->GetId());
    EXPECT_DOUBLE_EQ(edited->m_record.m_cutDepth, 4.0);
    ASSERT_TRUE(edited->m_tool);
    EXPECT_EQ(edited->m_tool->GetKind(), mcToolType::Drill);
}

// -- The drill bank form

namespace {

using B = uiDrillBankForm;

// Built on DrillForm so that one test can open both forms on the same job, picker and manager and
// follow a head from one to the other.
class DrillBankForm : public DrillForm {
protected:
    // The base SetUp has to run first: it puts a drill into the picker, which would otherwise
    // overwrite the head set here.
    void SetUp() override
    {
        DrillForm::SetUp();
        picker.tool =
            std::make_unique<mcDrillBankTemplate>(drillbank_test::MakeHeadData({}), drillbank_test::HeadCuttingData());
    }
    // The base fixture's window holds the drilling form, so this form gets a window of its own and
    // commands go straight to its OnCommand. The window is attached before OnInitDialog, which
    // fills its controls.
    B& OpenBank(std::unique_ptr<B> form)
    {
        bank = std::move(form);
        bankWindow = std::make_unique<testsupport::FakeDialogWindow>(B::Template());
        bank->Attach(bankWindow.get());
        EXPECT_TRUE(bank->OnInitDialog());
        return *bank;
    }
    std::unique_ptr<B> bank;
    std::unique_ptr<testsupport::FakeDialogWindow> bankWindow;
};

} // namespace

// The picker's tool is swapped between a drill and a head. A drill is refused while the form has
// no head, then the head is taken, then the drill is refused again and the head stays.
TEST_F(DrillBankForm, OnlyADrillBankHeadIsTakenAndItsDataShow)
{
    B& form = OpenBank(std::make_unique<B>(true));
    EXPECT_FALSE(form.HasSelectionControls());
    EXPECT_FALSE(bankWindow->IsControlEnabled(B::CalculateButton));
    std::unique_ptr<mcTool> drill = std::make_unique<mcDrillTool>(DrillData(), 118.0);
    // After this swap the picker holds the drill and the local variable holds the head; each
    // further swap turns that round.
    std::swap(picker.tool, drill);
    (void)form.OnCommand(B::SelectTemplate);
    EXPECT_EQ(picker.offered, (std::vector<int>{13}));
    EXPECT_FALSE(form.m_template);
    std::swap(picker.tool, drill);
    (void)form.OnCommand(B::SelectTemplate);
    ASSERT_TRUE(form.m_template);
    // The address is kept to show later that a refused pick leaves the very same object in place,
    // not an equal copy.
    const mcDrillBankTemplate* head = form.m_template.get();
    // Another kind leaves the head as it was.
    std::swap(picker.tool, drill);
    (void)form.OnCommand(B::SelectTemplate);
    EXPECT_EQ(form.m_template.get(), head);
    EXPECT_TRUE(bankWindow->IsControlEnabled(B::CalculateButton));
    // The counts of 3 and 2 and the reference spindle 1 come from the default head specification
    // used in SetUp.
    EXPECT_EQ(bankWindow->GetControlText(B::FirstSpindleCount), "3");
    EXPECT_EQ(bankWindow->GetControlText(B::SecondSpindleCount), "2");
    EXPECT_EQ(bankWindow->GetControlText(B::ReferenceSpindle), "1");
}

// The bank form calculates first, then a drilling form is opened on what it left behind. The two
// forms mark their toolpaths with different texts for both type and editing dialog.
TEST_F(DrillBankForm, CalculateHandsTheHeadToTheDrillingFormWhichThenMakesDrillBankToolpaths)
{
    B& form = OpenBank(std::make_unique<B>(true));
    (void)form.OnCommand(B::SelectTemplate);
    bankWindow->SetControlText(B::CutDepth, "4");
    mcToolpath* made = form.OnCalculate();
    // On failure the text of the first message box is printed, which is where a refused
    // calculation gives its reason.
    ASSERT_TRUE(made) << (messages.Boxes().empty() ? "" : messages.Boxes()[0].text);
    // Written without a space here, whereas the drilling form writes "Drill Bank" for the same
    // head. Code that compares the type has to know both spellings.
    EXPECT_EQ(made->GetString("ToolpathType", "", false), "DrillBank");
    EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiDrillBankForm");
    EXPECT_DOUBLE_EQ(ProfileGetDouble(B::kSection, "CutDepth", 0), 4.0);
    // A drill bank toolpath first made here takes the drilling form's settings defaults.
    mcDrillParameterData stored;
    ASSERT_TRUE(stored.Read(made));
    EXPECT_TRUE(stored.m_retractAboveModel);
    EXPECT_FALSE(stored.m_useDwell);

    // With the picker empty, the head found in the drilling form cannot come from a pick; it is
    // the one the bank form's Calculate handed over.
    picker.tool.reset();
    F& drilling = OpenNew();
    ASSERT_TRUE(drilling.m_tool);
    EXPECT_TRUE(drilling.m_tool->IsDrillBank());
    mcToolpath* fromDrilling = drilling.OnCalculate();
    ASSERT_TRUE(fromDrilling);
    EXPECT_EQ(fromDrilling->GetString("ToolpathType", "", false), "Drill Bank");
    EXPECT_EQ(fromDrilling->GetString("EditingDialog", "", false), "uiDrillForm");
}

// Editing must not share the tool with the toolpath, so the form's template has to be a different
// object from the one the toolpath returns.
TEST_F(DrillBankForm, EditingTakesACopyOfTheToolpathsHeadInPlaceOfTheFormsOwn)
{
    B& form = OpenBank(std::make_unique<B>(true));
    (void)form.OnCommand(B::SelectTemplate);
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    manager.EditToolpath(0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<int>{1015, 1000, 1015}));
    auto* edited = dynamic_cast<B*>(shownForm.get());
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->m_record.m_toolpathId, made->GetId());
    ASSERT_TRUE(edited->m_template);
    const mcDrillBankTemplate* first = edited->m_template.get();
    EXPECT_NE(first, made->GetTool());
    // Loading a second time replaces the head the form already holds, so the address in first must
    // not be used from here on.
    ASSERT_TRUE(edited->LoadFromToolpath(made));
    // Checked against null and not against first: a new head may be given the address of the freed
    // one, so differing addresses could not be relied on.
    EXPECT_NE(edited->m_template.get(), nullptr);
    // A toolpath of another kind is refused.
    mcToolpath plain;
    EXPECT_FALSE(edited->LoadFromToolpath(&plain));
}
