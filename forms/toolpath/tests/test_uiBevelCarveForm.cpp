// The bevel carving form on the strict fake window: its template, the settings and the default
// tool file a new form reads (taken only from a whole file), the depth button, typed depths that
// are no numbers, and Calculate making the toolpath, replacing it and keeping it on a No.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forms/toolpath/tests/CarvingFormFixture.h"
#include "forms/toolpath/uiBevelCarveForm.h"
#include "foundation/settings/utProfile.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathTexts.h"

namespace {

using F = uiBevelCarveForm;
using carvingtest::Cutting;

// Every test starts from the same ground: the name counter at 1, no stored default tool file and
// one V-bit ready in the picker. Tests then drive the form through its commands and the fake
// window, and judge it by the record, the message boxes and the toolpath manager.
class BevelForm : public carvingtest::CarvingForm<F> {
protected:
    void SetUp() override
    {
        CarvingForm::SetUp();
        DefaultNameCounter("BevelCarve") = 1;
        // Calculate is later expected to write this file; a copy left by an earlier test would let
        // that check pass without a write, and would also give new forms a tool.
        RemoveToolFile("BevelCarving.default");
        // At 90 degrees the half angle is 45, so depth equals sideways reach, which keeps the
        // expected depths plain.
        picker.tools.push_back(std::make_unique<mcVBitTool>(90.0, Cutting(20, 1)));
    }
};

TEST(BevelFormTemplate, HoldsEveryControlTheFormUses)
{
    const utDialogTemplate t = F::Template();
    for (int id : {1,    2,    1047, 1054, 1058, 1085, 1177, 1178, 1182, 1183, 1184,
                   1185, 1187, 1188, 1194, 1195, 1196, 1845, 1973, 2176, 2216, 2218})
        EXPECT_TRUE(t.Find(id)) << id;
    carvingtest::ExpectShippedCaptions(t, CALVORA_TESTDATA);
    carvingtest::ExpectFormulaDepthFields(t);
}

TEST_F(BevelForm, ANewFormReadsItsSettingsAndTakesTheToolOnlyFromAWholeFile)
{
    ProfileSetDouble("uiBevelCarveForm", "CutDepth", 4.5);
    // The direction is 0 for climb or 1 for conventional, so 7 lies outside the pair and has to
    // come back as 1.
    ProfileSetInt("uiBevelCarveForm", "CutDirection", 7);
    const mcVBitTool stored(60.0, Cutting(20, 2));
    const std::filesystem::path path = DefaultToolFilePath("BevelCarving.default");
    ASSERT_TRUE(WriteDefaultToolFile(path, 1, {&stored}));
    {
        F& form = OpenNew();
        EXPECT_DOUBLE_EQ(form.m_record.m_cutDepth, 4.5);
        EXPECT_EQ(form.m_record.m_cutDirection, 1);
        EXPECT_EQ(window->GetCheck(F::DirectionConventional), 1);
        EXPECT_EQ(form.m_record.m_toolpathName, "Carve 1");
        ASSERT_TRUE(form.m_tool);
        EXPECT_TRUE(form.m_tool->IsSameTool(&stored));
        EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));
    }
    // Another version is not this form's: no tool, nothing said.
    ASSERT_TRUE(WriteDefaultToolFile(path, 2, {&stored}));
    EXPECT_FALSE(OpenNew().m_tool);
    EXPECT_TRUE(messages.Boxes().empty());
    EXPECT_EQ(window->GetControlText(F::ToolText), "No tool");
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));

    // A file cut short: the message with its path, no half tool.
    ASSERT_TRUE(WriteDefaultToolFile(path, 1, {&stored}));
    const auto size = std::filesystem::file_size(path);
    // The version is the accepted one again, so only the five missing bytes can be the reason for
    // refusing the tool.
    std::filesystem::resize_file(path, size - 5);
    EXPECT_FALSE(OpenNew().m_tool);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Error loading default tools\n" + path.string());
}

TEST_F(BevelForm, TheDepthButtonWritesTheFullDepthOrLeavesTheField)
{
    F& form = OpenNew();
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    EXPECT_EQ(picker.offered, std::vector<int>{mcToolType::VBit});
    // The 2 is a marker: with nothing selected the button must report that and leave this text
    // alone.
    Type(F::CutDepth, "2");
    ASSERT_TRUE(form.OnCommand(F::CalculateDepth));
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, mcToolpathText(mcMsgNothingSelected));
    EXPECT_EQ(window->GetControlText(F::CutDepth), "2");

    // The bar is selected with the form already open, so the button has to look at the selection
    // when pressed, not when the form opened.
    SelectBar();
    ASSERT_TRUE(form.OnCommand(F::CalculateDepth));
    const std::string written = window->GetControlText(F::CutDepth);
    EXPECT_NEAR(std::stod(written), 5.0, 0.01) << written;
}

TEST_F(BevelForm, ADepthThatIsNoNumberIsRefused)
{
    SelectBar();
    F& form = OpenNew();
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    // Bar and tool are both in place, so the depth alone can stop Calculate. The inputs cover
    // words that number parsers accept without being finite, a division by zero, an unfinished
    // formula and plain text.
    for (const char* typed : {"nan", "inf", "=1/0", "=2+", "deep"}) {
        Type(F::CutDepth, typed);
        EXPECT_FALSE(form.OnCalculate()) << typed;
    }
    EXPECT_EQ(manager.GetCount(), 0);
    // The same form must recover after the refusals: the record takes the value 1.5 * 2 = 3 and
    // keeps the formula as typed, equals sign included.
    Type(F::CutDepth, "=1.5*2");
    ASSERT_TRUE(form.OnCalculate());
    EXPECT_DOUBLE_EQ(form.m_record.m_cutDepth, 3.0);
    EXPECT_EQ(form.m_record.m_cutDepthFormula, "=1.5*2");
}

TEST_F(BevelForm, CalculateMakesTheBevelReplacesItAndKeepsItOnANo)
{
    SelectBar();
    F& form = OpenNew();
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    Type(F::CutDepth, "5");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(made->GetName(), "Carve 1");
    EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiBevelCarveForm");
    // Held by value, so the identity can still be compared once a later Calculate has replaced the
    // toolpath.
    const GUID id = made->GetId();
    EXPECT_EQ(form.m_record.m_toolpathId, id);
    EXPECT_TRUE(document->FindToolpathPreview(id));
    // The fallback is 0, so 5.0 can only come from what Calculate stored.
    EXPECT_DOUBLE_EQ(ProfileGetDouble("uiBevelCarveForm", "CutDepth", 0), 5.0);
    EXPECT_TRUE(std::filesystem::exists(DefaultToolFilePath("BevelCarving.default")));

    // Too shallow for the bar: No keeps the toolpath and its preview as they were.
    Type(F::CutDepth, "3");
    // The answer is queued before the call because the question comes up inside OnCalculate.
    messages.QueueAnswer(IDNO);
    EXPECT_FALSE(form.OnCalculate());
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetToolpath(0), made);
    EXPECT_TRUE(document->FindToolpathPreview(id));

    // No answer is queued for this depth, just 0.04 short of the full 5.0. The new toolpath takes
    // over the old id, and the 1e-3 tolerance on its lowest point tells 4.96 from the earlier 5.
    Type(F::CutDepth, "4.96");
    mcToolpath* again = form.OnCalculate();
    ASSERT_TRUE(again);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(again->GetId(), id);
    EXPECT_NEAR(again->GetBounds().min.z, -4.96, 1e-3);
}

TEST_F(BevelForm, EditingOpensTheFormOnTheToolpath)
{
    SelectBar();
    F& form = OpenNew();
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    form.OnCommand(F::DirectionClimb);
    // The test sets both marks of the pair itself; climb then has to arrive in the edited form as
    // direction 0.
    window->SetCheck(F::DirectionClimb, 1);
    window->SetCheck(F::DirectionConventional, 0);
    Type(F::CutDepth, "5");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    // Built directly instead of through OpenNew, then filled by LoadFromToolpath, which must also
    // turn down a null toolpath.
    F edited(true);
    ASSERT_TRUE(edited.LoadFromToolpath(made));
    EXPECT_EQ(edited.m_record.m_toolpathId, made->GetId());
    EXPECT_EQ(edited.m_record.m_toolpathName, "Carve 1");
    EXPECT_DOUBLE_EQ(edited.m_record.m_cutDepth, 5.0);
    EXPECT_EQ(edited.m_record.m_cutDirection, 0);
    ASSERT_TRUE(edited.m_tool);
    EXPECT_TRUE(edited.m_tool->IsSameTool(picker.tools.front().get()));
    EXPECT_FALSE(edited.LoadFromToolpath(nullptr));
}

} // namespace
