// The pocket form on the strict fake window: its two templates, the settings a new form starts
// from, the layout toggle carrying the typed values and both tools, the strategy pictures, the
// tool checks before Calculate, the inlay mode, and its two-tool default file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiInlayForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

using F = uiPocketMachineForm;

// The last argument is the stepdown, taken as half the diameter, so Data(6, 2.4) is a 6 mm tool
// with a 2.4 mm stepover and a 3 mm stepdown. The values are metric whatever units the job uses,
// which the inch part of the raster allowance test relies on.
mcToolData Data(double diameter, double stepover)
{
    return testsupport::MetricToolData(diameter, stepover, diameter / 2);
}
// The stepover of 3 is what the raster allowance test counts on: a fifth of it is 0.6.
std::unique_ptr<mcTool> EndMill() { return std::make_unique<mcEndMillTool>(Data(3, 3)); }
// Tests tell one V-bit from another by its angle, so each one that must be recognised later gets
// an angle of its own.
std::unique_ptr<mcTool> VBit(double angle) { return std::make_unique<mcVBitTool>(angle, Data(12, 1)); }

// Gives each test a job with one selected rectangle, no default tool files and a picker that hands
// out an end mill. Tests either send commands through the window or set the tool members directly
// and call OnCalculate themselves.
class PocketForm : public formtest::FormTest<F> {
protected:
    void SetUp() override
    {
        // Only the strings the tests read need an entry that can be recognised. The two with %d
        // become default toolpath names, and 276 becomes the clearance angle warning.
        StartJob({{353, "Pocket %d"},
                  {692, "Inlay Pocket %d"},
                  {257, "Not used"},
                  {258, "No tool"},
                  {276, "Clearance angle %s above pocket angle %s"},
                  {125, "mm"},
                  {490, "None"},
                  {491, "First"},
                  {492, "Last"},
                  {808, "Selected by hand"},
                  {809, "Selected by filter"}},
                 300, 200, 18);
        SelectRect(10, 10, 60, 40);
        // The counter outlives a single form, so it is put back to 1 here. Without that, the names
        // "Pocket 1" and "Inlay Pocket 1" would depend on which tests ran before.
        DefaultNameCounter("Pocket") = 1;
        // A new form loads its tools from these files. One left by an earlier test would give the
        // form a tool where the tests expect none, and would spoil the checks on which file
        // Calculate writes.
        for (const char* file : {"PocketMachine.default", "PocketMachineInlay.default"})
            std::filesystem::remove(DefaultToolFilePath(file));
        picker.tool = EndMill();
        UsePicker(picker);
        // As the toolbox does: the form shown goes, even while its own command runs.
        RecordToolbox([this] {
            // Destroying the form here means that a reference to it must not be used after a
            // command that empties the toolbox. Tests copy what they need beforehand.
            held.reset();
            shownForm.reset();
            removeAllCalls++;
        });
    }
    void TearDown() override { EndJob(); }

    // Puts the form on a window built from the same template the form asks for, since the strict
    // window knows just the controls of its own template.
    F& Open(std::unique_ptr<F> form)
    {
        // The template id has to be read before the form is moved into OpenOn, because the pointer
        // is empty afterwards.
        const bool simple = form->GetTemplateId() == F::kTemplateSimple;
        return OpenOn(std::move(form), simple ? F::SimpleTemplate() : F::AdvancedTemplate());
    }
    // Mode 0 is the plain pocket and mode 1 the inlay pocket. The null first argument means that
    // no parcel of earlier values is handed over, so the form starts from the stored settings.
    F& OpenNew(int mode = 0) { return Open(std::make_unique<F>(nullptr, mode, true)); }
    // An edited form: the record stands as set, without the settings a new form reads.
    F& OpenEdited(bool advanced, const std::function<void(F&)>& set)
    {
        // The form is built as a new one and turned into an edited one before its window opens.
        // The caller's changes run last, so they can override the id and the layout flag set here.
        auto form = std::make_unique<F>(nullptr, 0, true);
        // A non-null object id is what makes the form count as an edited one. With a null id,
        // opening it would bring in the new-form settings and overwrite what the caller set.
        form->m_settings.params.m_objectId = GUID::Create();
        form->m_settings.params.m_showAdvancedOptions = advanced;
        set(*form);
        return Open(std::move(form));
    }
    // A new form with the end mill and a 6 mm area clearance tool in use, cutting 2 mm deep.
    F& OpenWithAreaClearance()
    {
        F& form = OpenNew();
        // Both tools are put straight into the members, without the select commands, so the window
        // is not refreshed. That is enough for tests that call OnCalculate directly instead of
        // looking at the Calculate button.
        form.m_tool = EndMill();
        form.m_clearanceTool = std::make_unique<mcEndMillTool>(Data(6, 2.4));
        // The clearance tool alone is not enough: without this check the form leaves it out of the
        // calculation, and just one toolpath would be made.
        window->SetCheck(F::UseAreaClearTool, 1);
        Type(F::CutDepth, "2");
        return form;
    }
    // The text alone, without the window's notice of the change.
    void Type(int id, const std::string& text) { window->SetControlText(id, text); }
    // The plain pocket's file. The inlay pocket writes to PocketMachineInlay.default instead.
    std::filesystem::path ToolFile() const { return DefaultToolFilePath("PocketMachine.default"); }

    // Keeps the list of tool kinds it was last offered, so a test can check which kinds each
    // select button allows.
    testsupport::OneToolPicker picker;
    int removeAllCalls = 0;
};

TEST(PocketFormTemplates, TheAdvancedLayoutHoldsEveryControlAndTheSimpleOneLacksTheAdvancedOnes)
{
    // The ids are written out as numbers, so renumbering a control in the form's own constants is
    // caught here too.
    const std::vector<int> both = {2176, 1988, 1989, 1185, 1187, 1192, 1182, 1183, 1085, 1184, 1190, 2175, 1188, 1177,
                                   1178, 1454, 1455, 1196, 1194, 1195, 1456, 1458, 1461, 1457, 1459, 1460, 1464, 1005,
                                   1058, 1054, 1047, 1,    2,    291,  292,  439,  440,  441,  442,  443};
    // These ids must be missing from the simple template as well as present in the advanced one,
    // so moving a control between layouts means moving its id between the two lists.
    const std::vector<int> advancedOnly = {2177, 2178, 1001, 1191, 1179, 1180, 1462,
                                           1463, 1189, 1973, 1000, 1959, 1964, 1960};
    const utDialogTemplate advanced = F::AdvancedTemplate(), simple = F::SimpleTemplate();
    EXPECT_EQ(advanced.id, 277);
    EXPECT_EQ(simple.id, 600);
    for (int id : both) {
        EXPECT_TRUE(advanced.Find(id)) << id;
        EXPECT_TRUE(simple.Find(id)) << id;
    }
    for (int id : advancedOnly) {
        EXPECT_TRUE(advanced.Find(id)) << id;
        EXPECT_FALSE(simple.Find(id)) << id;
    }
    // The depths are number fields: the window makes them formula fields with the value tooltip.
    for (const utDialogTemplate* t : {&advanced, &simple})
        for (int id : {1182, 1183})
            EXPECT_TRUE(t->Find(id)->style & utControlStyle::Number) << t->id << ": " << id;
}

TEST_F(PocketForm, ANewFormClampsTheStoredCutDirectionAndStartsWithoutAllowanceOrRamps)
{
    struct Case {
        int stored, loaded;
    };
    // The direction is held to the range 0 to 1: a stored 5 loads as 1, a stored -3 as 0, and 1
    // stays as it is.
    for (const Case& c : {Case{5, 1}, Case{-3, 0}, Case{1, 1}}) {
        ProfileSetInt("uiPocketMachineForm", "CutDirection", c.stored);
        // The stored allowance of 2.0 must be ignored while the cut depth of 4.0 below is taken
        // over. Storing both shows that the section is read and the allowance is dropped on
        // purpose.
        ProfileSetDouble("uiPocketMachineForm", "PocketAllowance", 2.0);
        ProfileSetDouble("uiPocketMachineForm", "CutDepth", 4.0);
        F& form = OpenNew();
        EXPECT_EQ(form.m_settings.params.m_cutDirection, c.loaded) << c.stored;
        // The radio button for direction one is checked exactly when the loaded direction is 1, so
        // the record and the window are compared with the same number.
        EXPECT_EQ(window->GetCheck(F::DirectionOne), c.loaded);
        EXPECT_DOUBLE_EQ(form.m_settings.params.m_allowance, 0.0);
        EXPECT_FALSE(form.m_settings.params.m_doRamping);
        EXPECT_DOUBLE_EQ(form.m_settings.params.m_cutDepth, 4.0);
        EXPECT_EQ(window->GetCount(F::RasterProfile), 3);
    }
}

TEST_F(PocketForm, TheRasterAllowanceIsAFifthOfTheClearingToolsStepoverInTheJobsUnits)
{
    {
        F& form = OpenNew();
        form.m_tool = EndMill();
        Type(F::CutDepth, "2");
        ASSERT_TRUE(form.OnCalculate());
        // The end mill's stepover is 3 mm, and a fifth of that is 0.6. With no clearance tool in
        // use, the pocket tool is the one that clears.
        EXPECT_NEAR(form.m_settings.params.m_rasterAllowance, 0.6, 1e-6);
        EXPECT_TRUE(form.m_settings.params.m_preserveArcs); // one tool
    }
    // The metric toolpath is removed before the units change, so that the inch half starts with an
    // empty manager.
    manager.RemoveAll();
    // Switches the job to inches until the end of the test, when the scope puts the earlier units
    // back.
    testsupport::ScopedUnits inch{false};
    F& form = OpenNew();
    form.m_tool = EndMill();
    Type(F::CutDepth, "0.05");
    (void)form.OnCalculate();
    // The tool is still metric, so its 0.6 mm has to be converted to the job's inches, about
    // 0.0236. Just the allowance matters here, which is why the result of OnCalculate is ignored.
    EXPECT_NEAR(form.m_settings.params.m_rasterAllowance, 0.6 / 25.4, 1e-8);
}

TEST_F(PocketForm, AWiderClearanceVBitIsWarnedAboutAndStillCalculates)
{
    struct Case {
        bool vbitPocket;
        size_t messages;
    };
    // A 90 degree clearance bit over a 60 degree pocket bit is warned about once. Over an end mill
    // there is no pocket angle to compare with, so no message is expected.
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        manager.RemoveAll();
        // Messages pile up over the cases, so they are cleared for the count below to belong to
        // this case alone.
        messages.Clear();
        F& form = OpenNew();
        form.m_tool = c.vbitPocket ? VBit(60) : EndMill();
        form.m_clearanceTool = VBit(90);
        window->SetCheck(F::UseAreaClearTool, 1);
        Type(F::CutDepth, "1");
        mcToolpath* made = form.OnCalculate();
        ASSERT_EQ(messages.Boxes().size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(messages.Boxes()[0].text, "Clearance angle 90.0 above pocket angle 60.0");
        }
        // The message is a warning and not a refusal: a toolpath must come back in both cases.
        EXPECT_TRUE(made);
        // Arcs are kept with a single tool, as the raster allowance test shows, and given up as
        // soon as a clearance tool takes part.
        EXPECT_FALSE(form.m_settings.params.m_preserveArcs); // two tools
    }
}

TEST_F(PocketForm, TheSimpleLayoutStoresNoAllowanceOrAreaClearanceButKeepsTheTool)
{
    // The record is filled with values that the simple layout has no controls for. Opening the
    // form must reset the allowance and the flag, or they would affect the toolpath without the
    // user seeing them.
    F& form = OpenEdited(false, [](F& f) {
        f.m_settings.params.m_allowance = 2.0;
        f.m_settings.params.m_useAreaClearTool = true;
        f.m_tool = EndMill();
        f.m_clearanceTool = EndMill();
    });
    EXPECT_EQ(form.GetTemplateId(), F::kTemplateSimple);
    EXPECT_DOUBLE_EQ(form.m_settings.params.m_allowance, 0.0);
    EXPECT_FALSE(form.m_settings.params.m_useAreaClearTool);
    // Just the use of the clearance tool is turned off. The tool itself stays with the form, so it
    // is still there after a change back to the advanced layout.
    EXPECT_TRUE(form.m_clearanceTool);
    // Enabled because the pocket tool is set and the clearance tool is no longer asked for.
    EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));
}

TEST_F(PocketForm, ThroughTheSimpleLayoutAndBackTheAdvancedOnlyValuesTurnOffAndTheRestSurvives)
{
    F& form = OpenNew();
    form.m_tool = EndMill();
    form.m_clearanceTool = VBit(90);
    // The object id and the group id are copied by value, since the form they belong to may be
    // destroyed by the toggle and the comparison comes two forms later.
    const GUID id = GUID::Create();
    form.m_settings.params.m_objectId = id;
    const GUID group = form.m_settings.params.m_calculationGroupId;
    ASSERT_FALSE(group.IsNull());
    // These three options exist in the advanced layout alone, so the trip through the simple one
    // must switch all of them off.
    for (int check : {F::UseAreaClearTool, F::ProjectToolpath, F::UseSelectionOrder})
        window->SetCheck(check, 1);
    Type(F::Allowance, "1.5");
    Type(F::CutDepth, "7.25"); // typed just before the toggle, no refresh between
    // From here on the work goes on with the form the toolbox was asked to show. The old reference
    // must not be used again, because the toolbox hook may have destroyed its form.
    ASSERT_TRUE(form.OnCommand(F::AdvancedLayout));
    ASSERT_EQ(shown.size(), 1u);
    // Each entry of shown holds the template, the caption and the icon. For the plain pocket the
    // icon has the same number as the template.
    EXPECT_EQ(shown[0], (std::vector<int>{F::kTemplateSimple, 352, F::kTemplateSimple}));
    // The key is spelt with the digit 0 before "ptions" and has to be written that way to reach
    // the stored value. The default of true makes the check fail if nothing was stored.
    EXPECT_FALSE(ProfileGetBool("uiPocketMachineForm", "ShowAdvanced0ptions", true));
    auto* simple = dynamic_cast<F*>(shownForm.get());
    ASSERT_TRUE(simple);
    // The new form needs a window of its own layout. It has to be attached before OnInitDialog,
    // which fills the controls from the values carried over.
    testsupport::FakeDialogWindow simpleWindow(F::SimpleTemplate());
    simple->Attach(&simpleWindow);
    ASSERT_TRUE(simple->OnInitDialog());
    EXPECT_DOUBLE_EQ(simple->m_settings.params.m_cutDepth, 7.25);

    // The toggle is now pressed on the second form, so the pointer to it is finished with as well,
    // and the third form is fetched from shownForm.
    ASSERT_TRUE(simple->OnCommand(F::AdvancedLayout));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], (std::vector<int>{F::kTemplateAdvanced, 352, F::kTemplateAdvanced}));
    auto* back = dynamic_cast<F*>(shownForm.get());
    ASSERT_TRUE(back);
    testsupport::FakeDialogWindow advancedWindow(F::AdvancedTemplate());
    back->Attach(&advancedWindow);
    ASSERT_TRUE(back->OnInitDialog());
    const mcPocketParameterData& p = back->m_settings.params;
    // The 1.5 typed at the start is gone: the simple layout set the allowance to 0, and going back
    // does not bring it up again.
    EXPECT_DOUBLE_EQ(p.m_allowance, 0.0);
    EXPECT_FALSE(p.m_useAreaClearTool);
    EXPECT_FALSE(p.m_projectToolpath);
    EXPECT_FALSE(p.m_useSelectionOrder);
    EXPECT_DOUBLE_EQ(p.m_cutDepth, 7.25);
    // The id and the group must stay the same through both toggles, as the next Calculate finds
    // the toolpaths it replaces by them.
    EXPECT_EQ(p.m_objectId, id);
    EXPECT_EQ(p.m_calculationGroupId, group);
    ASSERT_TRUE(back->m_tool);
    ASSERT_TRUE(back->m_clearanceTool);
    // The angle shows that this is the V-bit set at the start and not a tool loaded from a file or
    // offered by the picker.
    EXPECT_DOUBLE_EQ(back->m_clearanceTool->GetAngle(), 90.0);
}

TEST_F(PocketForm, ThePicturesFollowStrategyBoundaryOptionAndDirection)
{
    F& form = OpenNew();
    struct Case {
        bool raster;
        int profileType, direction, image;
    };
    // With the offset strategy the direction decides the picture, 291 for one and 292 for zero.
    // With raster, the profile choice takes part too: 0, 1 and 2 lead to 439, 442 and 443 here.
    for (const Case& c : {Case{false, 2, 1, 291}, Case{false, 0, 0, 292}, Case{true, 0, 1, 439}, Case{true, 1, 1, 442},
                          Case{true, 2, 0, 443}}) {
        // Both radio buttons are set explicitly, so the pair stays consistent without relying on
        // the window to clear the other one.
        window->SetCheck(F::StrategyRaster, c.raster);
        window->SetCheck(F::StrategyOffset, !c.raster);
        window->SetCurSel(F::RasterProfile, c.profileType);
        form.OnCommand(c.direction ? F::DirectionOne : F::DirectionZero);
        // The checks and the list selection above were set without a notice. This command makes
        // the form take them in and update its pictures.
        form.OnCommand(F::StrategyRaster);
        for (int image : F::kDiagrams)
            EXPECT_EQ(form.FindImage(image)->state, image == c.image ? 1 : 0) << image;
        // The direction has no meaning for a raster pocket without a profile pass, so its button
        // is disabled just for raster with profile choice 0, the third case.
        EXPECT_EQ(window->IsControlEnabled(F::DirectionOne), !c.raster || c.profileType != 0);
    }
}

TEST_F(PocketForm, CalculateWaitsForThePocketToolAndTheAreaClearanceToolWhenItIsUsed)
{
    F& form = OpenNew();
    // A new form finds no default tool file, so there is no pocket tool yet.
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));
    EXPECT_EQ(window->GetControlText(F::ToolText), "No tool");
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    // The pocket tool may be of seven kinds, while the area clearance tool further down is offered
    // from three.
    EXPECT_EQ(picker.offered, (std::vector<int>{1, 2, 3, 0, 4, 5, 8}));
    EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));
    EXPECT_EQ(window->GetControlText(F::AreaClearToolText), "Not used");
    ASSERT_TRUE(form.OnCommand(F::UseAreaClearTool));
    // The pocket tool is already chosen, but using area clearance makes a second tool necessary
    // and blocks the button again.
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));
    EXPECT_EQ(window->GetControlText(F::AreaClearToolText), "No tool");
    // OnCalculate checks the tools by itself and does not rely on the disabled button.
    EXPECT_FALSE(form.OnCalculate());
    ASSERT_TRUE(form.OnCommand(F::SelectAreaClearTool));
    EXPECT_EQ(picker.offered, (std::vector<int>{1, 4, 0}));
    EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));
    EXPECT_TRUE(window->IsControlEnabled(F::EditAreaClearTool));
}

TEST_F(PocketForm, CalculateMakesBothToolpathsOfOneGroupAndTheNextReplacesThem)
{
    F& form = OpenWithAreaClearance();
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    // Two toolpaths come from one call: the pocket, which is returned, and the area clearance.
    // Both stay in the manager as one group.
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(made->GetName(), "Pocket 1");
    EXPECT_EQ(made->GetGroupId(), form.m_settings.params.m_calculationGroupId);
    // The form takes over the id of the toolpath it made, so that the next Calculate replaces it
    // instead of adding another.
    EXPECT_EQ(form.m_settings.params.m_objectId, made->GetId());
    // The clearance tool's stepover of 2.4 counts, giving 0.48. The pocket tool's stepover of 3
    // would have given 0.6.
    EXPECT_NEAR(form.m_settings.params.m_rasterAllowance, 0.2 * 2.4, 1e-6); // the clearing tool's
    Type(F::CutDepth, "3");
    ASSERT_TRUE(form.OnCalculate());
    // Still two and not four: the second calculation removed the earlier pair, the clearance
    // toolpath included.
    EXPECT_EQ(manager.GetCount(), 2);
}

TEST_F(PocketForm, EditingTheAreaClearanceMemberRecoversTheBaseNameAndBothToolsAndRecalculatesInPlace)
{
    F& form = OpenWithAreaClearance();
    ASSERT_TRUE(form.OnCalculate());
    ASSERT_EQ(manager.GetCount(), 2);
    // The clearance toolpath is found by its type, so the test does not depend on the order in
    // which the two were added.
    int clearing = -1;
    for (int i = 0; i < 2; ++i)
        if (manager.GetToolpath(i)->GetString("ToolpathType", "", false) == "AreaClearToolpath")
            clearing = i;
    ASSERT_GE(clearing, 0);
    mcToolpath* cleared = manager.GetToolpath(clearing);
    EXPECT_NE(cleared->GetName(), "Pocket 1");
    // The colour is set on the clearance toolpath alone, so that the end of the test can tell
    // whether each new member took over the properties of its own predecessor.
    cleared->SetUseSimulationColour(true);
    cleared->SetSimulationColour(0x123456);

    manager.EditToolpath(clearing);
    ASSERT_EQ(shown.size(), 1u);
    auto* edited = dynamic_cast<F*>(shownForm.get());
    ASSERT_TRUE(edited);
    // The clearance toolpath has a name of its own, yet the form must show the name of the pocket.
    // Otherwise recalculating would build new names on top of a derived one.
    EXPECT_EQ(edited->m_settings.params.m_toolpathName, "Pocket 1");
    ASSERT_TRUE(edited->m_tool);
    ASSERT_TRUE(edited->m_clearanceTool);
    // The radii tell the tools apart: 1.5 for the 3 mm pocket tool and 3.0 for the 6 mm clearance
    // tool. Swapped tools would be noticed here.
    EXPECT_FLOAT_EQ(edited->m_tool->GetRadius(true), 1.5f);
    EXPECT_FLOAT_EQ(edited->m_clearanceTool->GetRadius(true), 3.0f);
    EXPECT_TRUE(edited->m_settings.params.m_useAreaClearTool);

    ASSERT_TRUE(manager.Recalculate(manager.GetToolpath(clearing), nullptr));
    ASSERT_EQ(manager.GetCount(), 2);
    // The members are fetched and sorted by type again, because the earlier pointer may not
    // outlive the recalculation.
    for (int i = 0; i < 2; ++i) {
        mcToolpath* member = manager.GetToolpath(i);
        const bool isClearance = member->GetString("ToolpathType", "", false) == "AreaClearToolpath";
        EXPECT_EQ(member->GetUseSimulationColour(), isClearance) << i;
        if (isClearance) {
            EXPECT_EQ(member->GetSimulationColour(), 0x123456u);
        }
    }
}

TEST_F(PocketForm, ADepthThatIsNoFiniteNumberIsRefusedAndTheLastGoodOneKept)
{
    F& form = OpenNew();
    form.m_tool = EndMill();
    Type(F::CutDepth, "2.5");
    ASSERT_TRUE(form.OnCalculate());
    // Besides plain words for infinite values, the list has a formula that divides by zero and one
    // that is incomplete, since the field accepts formulas.
    for (const char* text : {"nan", "inf", "1/0", "2+", "-inf"}) {
        SCOPED_TRACE(text);
        Type(F::CutDepth, text);
        EXPECT_FALSE(form.OnCalculate());
        // A refused text must not reach the record. The 2.5 of the last good calculation stays, so
        // nothing not finite can be stored or cut.
        EXPECT_DOUBLE_EQ(form.m_settings.params.m_cutDepth, 2.5);
    }
    // The refused calls neither added a toolpath nor removed the one made with 2.5.
    EXPECT_EQ(manager.GetCount(), 1);
}

TEST_F(PocketForm, TheInlayPocketHasItsOwnSectionFileCaptionAndNoLayoutToggle)
{
    // The simple layout is stored for the plain pocket. The inlay pocket must still open in the
    // advanced one, which shows that it does not follow this flag.
    ProfileSetBool("uiPocketMachineForm", "ShowAdvanced0ptions", false);
    ProfileSetDouble("uiPocketMachineFormInlay", "CutDepth", 3.5);
    F& form = OpenNew(1);
    EXPECT_EQ(form.GetTemplateId(), F::kTemplateAdvanced);
    EXPECT_EQ(form.GetCaptionId(), 691);
    EXPECT_EQ(form.GetIconId(), 577);
    EXPECT_EQ(form.m_settings.params.m_toolpathName, "Inlay Pocket 1");
    EXPECT_DOUBLE_EQ(form.m_settings.params.m_cutDepth, 3.5);
    EXPECT_FALSE(window->IsControlVisible(F::AdvancedLayout));
    EXPECT_FALSE(window->IsControlVisible(F::ProjectToolpath));
    form.m_tool = EndMill();
    Type(F::CutDepth, "2");
    ASSERT_TRUE(form.OnCalculate());
    // Calculate saves the tools as well as the settings. The inlay mode must write its own file
    // and leave the plain pocket's file alone, which the next check confirms.
    EXPECT_TRUE(std::filesystem::exists(DefaultToolFilePath("PocketMachineInlay.default")));
    EXPECT_FALSE(std::filesystem::exists(ToolFile()));
    EXPECT_DOUBLE_EQ(ProfileGetDouble("uiPocketMachineFormInlay", "CutDepth", 0), 2.0);
}

// -- The default tool file

TEST_F(PocketForm, TheDefaultToolFileGivesTheToolsItsVersionHolds)
{
    // The tools live outside the cases, which hold plain pointers to them. They therefore have to
    // outlast the loop.
    const std::unique_ptr<mcTool> pocket = EndMill(), clearance = VBit(90);
    struct Case {
        const char* what;
        int version;
        std::vector<const mcTool*> stored;
        bool pocket, clearance;
    };
    // Version 1 holds just the pocket tool, and version 2 also has room for a clearance tool. A
    // version 3 file gives neither, even though its content is readable. A clearance slot that
    // refers back to the pocket tool counts as empty, so that the two slots never share one
    // object.
    const Case cases[] = {
        {"version 1", 1, {pocket.get()}, true, false},
        {"version 2, count 2", 2, {pocket.get(), clearance.get()}, true, true},
        {"version 2, count 1", 2, {pocket.get()}, true, false},
        {"version 3", 3, {pocket.get(), clearance.get()}, false, false},
        // One object stored twice: the second is a reference back to the pocket tool.
        {"one object twice", 2, {pocket.get(), pocket.get()}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored.size() == 1)
            ASSERT_TRUE(WriteDefaultToolFile(ToolFile(), c.version, {c.stored[0]}));
        else
            ASSERT_TRUE(WriteDefaultToolFile(ToolFile(), c.version, {c.stored[0], c.stored[1]}));
        F& form = OpenNew();
        EXPECT_EQ(form.m_tool != nullptr, c.pocket);
        EXPECT_EQ(form.m_clearanceTool != nullptr, c.clearance);
        if (c.clearance) {
            EXPECT_DOUBLE_EQ(form.m_clearanceTool->GetAngle(), 90.0);
        }
    }
    // None of the files counts as damaged. The unknown version is passed over silently, without
    // the loading error that a truncated file brings up.
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(PocketForm, TheFileWrittenHoldsBothSlotsAndADamagedOneLeavesTheToolsAsTheyWere)
{
    F& form = OpenNew();
    form.m_tool = EndMill();
    form.SaveSettings();
    {
        std::ifstream in(ToolFile(), std::ios::binary);
        // The file starts with two 32-bit integers, the version and the number of slots. Both are
        // 2, even though just one tool is set.
        int32_t head[2] = {0, 0};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        EXPECT_EQ(head[0], 2);
        EXPECT_EQ(head[1], 2);
    }
    std::vector<std::unique_ptr<mcTool>> read = ReadDefaultToolFile(ToolFile(), 2, 2);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0]);
    EXPECT_FALSE(read[1]); // no area clearance tool: a null object

    form.m_clearanceTool = VBit(90);
    form.SaveSettings();
    // Cutting off six bytes damages the end of the file, where the second tool is. The pocket tool
    // in front could still be read, but must not be taken over on its own.
    std::filesystem::resize_file(ToolFile(), std::filesystem::file_size(ToolFile()) - 6);
    auto damaged = std::make_unique<F>(nullptr, 0, true);
    // The form gets a 60 degree V-bit before it opens, while the file holds an end mill. The angle
    // checked at the end therefore shows which of the two survived.
    damaged->m_tool = VBit(60);
    F& opened = Open(std::move(damaged));
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Error loading default tools\n" + ToolFile().string());
    ASSERT_TRUE(opened.m_tool);
    EXPECT_DOUBLE_EQ(opened.m_tool->GetAngle(), 60.0);
    // No half-read clearance tool is left behind either.
    EXPECT_FALSE(opened.m_clearanceTool);
}

// -- The inlay launcher

class InlayLauncher : public PocketForm {
protected:
    void SetUp() override
    {
        // The base class comes first, since it sets up the job and the toolbox hooks that are
        // changed and installed again below.
        PocketForm::SetUp();
        utAppHooks app;
        // Just the Ctrl key answers, and with the value the test has set. Every other key counts
        // as not pressed.
        app.isKeyDown = [this](int key) { return key == kKeyControl && ctrl; };
        savedApp = InstallAppHooks(app);
        utShellHooks shell;
        shell.beep = [this](int hertz, int milliseconds) { beeps.push_back({hertz, milliseconds}); };
        savedShell = InstallShellHooks(shell);
        toolbox.removeAll = [this] {
            launcher.reset(); // the launcher goes while its button's command runs
            shownForm.reset();
        };
        // Changing the member has no effect by itself. The hooks are installed again so that the
        // new removeAll takes the place of the one from the base class.
        InstallToolboxHooks(toolbox);
    }
    void TearDown() override
    {
        // The hooks refer to this fixture, so the earlier ones are put back before it goes. Left
        // in place, they would call into a destroyed object.
        InstallAppHooks(savedApp);
        InstallShellHooks(savedShell);
        PocketForm::TearDown();
    }
    // The launcher on its window, held as the toolbox holds it.
    uiInlayForm& OpenLauncher()
    {
        // On a repeated call the old launcher is replaced before its window, so it never outlives
        // the window it is attached to.
        launcher = std::make_unique<uiInlayForm>(true);
        launcherWindow = std::make_unique<testsupport::FakeDialogWindow>(uiInlayForm::Template());
        launcher->Attach(launcherWindow.get());
        EXPECT_TRUE(launcher->OnInitDialog());
        return *launcher;
    }
    void PutModelInTheMaterial()
    {
        ASSERT_TRUE(document->GetModelManager()->CreateCompositeModel(false));
        // Confirms the condition that the tests depend on. Without a fitting model the pocket
        // button would open the position form instead.
        ASSERT_TRUE(ToolpathPosForm::ModelFitsMaterial());
    }

    bool ctrl = false;
    std::vector<std::pair<int, int>> beeps;
    utAppHooks savedApp;
    utShellHooks savedShell;
    std::unique_ptr<uiInlayForm> launcher;
    std::unique_ptr<testsupport::FakeDialogWindow> launcherWindow;
};

TEST_F(InlayLauncher, CtrlOpensTheInlayPocketWithoutHeadersAndTheProfilesAlwaysHaveThem)
{
    PutModelInTheMaterial();
    struct Case {
        int button;
        bool ctrl;
        std::vector<int> shown;
        bool headers;
    };
    // Ctrl makes a difference to the pocket alone, whose first case has no headers. The three
    // profile buttons are pressed with Ctrl held and must show them all the same.
    for (const Case& c : {Case{uiInlayForm::FemalePocket, true, {277, 691, 577}, false},
                          Case{uiInlayForm::FemalePocket, false, {277, 691, 577}, true},
                          Case{uiInlayForm::Male, true, {276, 688, 578}, true},
                          Case{uiInlayForm::SteppedMale, true, {563, 698, 578}, true},
                          Case{uiInlayForm::Female, true, {276, 689, 579}, true}}) {
        SCOPED_TRACE(c.button);
        shown.clear();
        ctrl = c.ctrl;
        // A fresh launcher is opened for each case, because the previous one is destroyed while
        // its command runs.
        ASSERT_TRUE(OpenLauncher().OnCommand(c.button));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], c.shown);
        // The pocket and the profiles share this base, so the headers can be checked in one place
        // for all the buttons.
        const auto* base = dynamic_cast<const uiMachiningTemplateDialog*>(shownForm.get());
        ASSERT_TRUE(base);
        EXPECT_EQ(base->ShowsHeaders(), c.headers);
        if (const auto* pocket = dynamic_cast<const F*>(base)) {
            EXPECT_EQ(pocket->GetMode(), 1);
        }
    }
    EXPECT_TRUE(beeps.empty());
}

TEST_F(InlayLauncher, AModelOutsideTheMaterialLeadsThePocketToThePositionFormAndStopsTheProfiles)
{
    // No composite model: the model cannot be shown to fit.
    ASSERT_FALSE(ToolpathPosForm::ModelFitsMaterial());
    uiInlayForm& form = OpenLauncher();
    // One launcher takes all three commands in turn. This works because a refused profile leaves
    // the toolbox alone, so the launcher is not destroyed.
    for (int button : {uiInlayForm::Male, uiInlayForm::SteppedMale, uiInlayForm::Female})
        ASSERT_TRUE(form.OnCommand(button));
    EXPECT_TRUE(shown.empty());
    ASSERT_TRUE(form.OnCommand(uiInlayForm::FemalePocket));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<int>{594, 123, 594}));
    auto* position = dynamic_cast<ToolpathPosForm*>(shownForm.get());
    ASSERT_TRUE(position);
    // The position form remembers a command to run once it is done, which is how the user gets
    // from there to the inlay pocket.
    EXPECT_EQ(position->GetFollowUpCommand(), 33029);
}

TEST_F(InlayLauncher, WithoutAJobEachButtonBeepsOnce)
{
    uiInlayForm& form = OpenLauncher();
    // The job is taken away after the launcher has opened, so the buttons themselves have to
    // notice that it is gone.
    document.reset();
    ASSERT_TRUE(form.OnCommand(uiInlayForm::FemalePocket));
    ASSERT_TRUE(form.OnCommand(uiInlayForm::Male));
    // One beep of 3000 hertz and 250 milliseconds for each of the two buttons pressed, and no
    // form.
    EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>{{3000, 250}, {3000, 250}}));
    EXPECT_TRUE(shown.empty());
}

} // namespace
