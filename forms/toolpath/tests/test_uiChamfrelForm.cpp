// The V-bit carving form on the strict fake window: its template, the settings and default tool
// file a new form reads, the flat bottom switch, the raster allowance handed to the calculation,
// the flat depth and angle checks, and Calculate with and without the flat area's toolpath.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forms/toolpath/tests/CarvingFormFixture.h"
#include "forms/toolpath/uiChamfrelForm.h"
#include "foundation/settings/utProfile.h"
#include "toolpaths/mcToolpath.h"

namespace {

using F = uiChamfrelForm;
using carvingtest::Cutting;

// Adds to the common fixture what a form with two tools needs: fixed texts, a helper that opens a
// form with its tools chosen, and two ways of setting a check box, one silent and one through the
// form's own command.
class ChamfrelForm : public carvingtest::CarvingForm<F> {
protected:
    void SetUp() override
    {
        CarvingForm::SetUp();
        DefaultNameCounter("Chamfrel") = 1;
        RemoveToolFile("Chamfrel.default");
        // The tests compare messages and control texts with these words, so they do not depend on
        // the shipped wording. 122 names the toolpaths, and 276 takes the two angles as ready
        // text.
        SetStringTable({{122, "Carve %d"},
                        {258, "No tool"},
                        {257, "Not used"},
                        {261, "n/a"},
                        {262, "Flat depth"},
                        {276, "Angles %s %s"},
                        {125, "mm"}});
    }
    // The carving V-bit, then the flat tool, from the scripted database.
    F& OpenWithTools(std::unique_ptr<mcTool> flat)
    {
        // A null `flat` leaves the area clearance tool unchosen. Stored settings must be written
        // before this call, since the new form reads them as it opens.
        F& form = OpenNew();
        // The picker is emptied before each choice so that it holds just the tool meant for that
        // command.
        picker.tools.clear();
        picker.tools.push_back(std::make_unique<mcVBitTool>(60.0, Cutting(20, 20)));
        EXPECT_TRUE(form.OnCommand(F::SelectTool));
        if (flat) {
            picker.tools.clear();
            picker.tools.push_back(std::move(flat));
            EXPECT_TRUE(form.OnCommand(F::SelectAreaClearTool));
        }
        return form;
    }
    // Only sets the mark in the window. The form is not told, so its controls stay as they are
    // until something makes it read the window, such as UpdateData or Calculate.
    void Check(int id, bool on) { window->SetCheck(id, on ? 1 : 0); }
    // Clicks the check box (1181 or 1000) when it is not as wanted.
    void Switch(F& form, int id, bool on)
    {
        // The command toggles the box, and its starting state can come from stored settings, so a
        // click is sent only when the state differs. The form reacts at once, unlike with Check.
        if ((window->GetCheck(id) == 1) != on) {
            EXPECT_TRUE(form.OnCommand(id));
        }
        EXPECT_EQ(window->GetCheck(id), on ? 1 : 0);
    }
};

TEST(ChamfrelFormTemplate, HoldsEveryControlTheFormUses)
{
    const utDialogTemplate t = F::Template();
    for (int id : {1,    2,    1000, 1001, 1005, 1047, 1054, 1058, 1085, 1177, 1178, 1179, 1180,
                   1181, 1182, 1183, 1184, 1185, 1187, 1188, 1189, 1191, 1192, 1194, 1195, 1196,
                   1454, 1455, 1456, 1457, 1458, 1460, 1464, 1973, 1988, 1989, 2176, 2177, 2216})
        EXPECT_TRUE(t.Find(id)) << id;
    carvingtest::ExpectShippedCaptions(t, CALVORA_TESTDATA);
    carvingtest::ExpectFormulaDepthFields(t);
}

TEST_F(ChamfrelForm, StoredCutDirectionsAreClampedToThePair)
{
    // Values beyond either end go to the nearer one: 5 becomes 1 and -3 becomes 0, while 1 and 0
    // pass unchanged.
    for (auto [stored, expected] : {std::pair{5, 1}, {-3, 0}, {1, 1}, {0, 0}}) {
        ProfileSetInt("uiChamfrelForm", "CutDirection", stored);
        F& form = OpenNew();
        EXPECT_EQ(form.m_settings.pocket.m_cutDirection, expected) << stored;
        EXPECT_EQ(window->GetCheck(expected == 1 ? F::DirectionConventional : F::DirectionClimb), 1) << stored;
    }
}

TEST_F(ChamfrelForm, TheDefaultToolFileGivesBothToolsOnlyWhenReadWhole)
{
    // `carvingAgain` equals `carving` but is a separate object, which lets the cases tell a shared
    // tool from an equal one.
    const mcVBitTool carving(60.0, Cutting(20, 20)), carvingAgain(60.0, Cutting(20, 20));
    const mcEndMillTool flat(Cutting(6, 3));
    const std::filesystem::path path = DefaultToolFilePath("Chamfrel.default");
    struct Case {
        int version;
        const mcTool* first;
        const mcTool* second;
        bool carvingTool, flatTool;
    } cases[] = {
        {1, &carving, &flat, true, true},         {1, &carving, nullptr, true, false},
        {1, &carving, &carving, true, false},     // one object twice: no area clearance tool
        {1, &carving, &carvingAgain, true, true}, // an equal tool of its own is one
        {2, &carving, &flat, false, false},       // not this form's version
    };
    // Each round overwrites the file and opens a new form, so no tool carries over from the case
    // before. None of the cases, the foreign version included, may raise a message.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteDefaultToolFile(path, c.version, {c.first, c.second}));
        F& form = OpenNew();
        EXPECT_EQ(form.m_carvingTool != nullptr, c.carvingTool) << c.version;
        EXPECT_EQ(form.m_flatTool != nullptr, c.flatTool) << c.version;
        if (c.flatTool) {
            EXPECT_TRUE(form.m_flatTool->IsSameTool(c.second));
        }
    }
    EXPECT_TRUE(messages.Boxes().empty());

    // Cut short inside the second tool: neither is taken.
    ASSERT_TRUE(WriteDefaultToolFile(path, 1, {&carving, &flat}));
    // The loss falls at the end of the file, after a complete carving tool. That tool must still
    // be dropped, as the form takes the file as a whole or not at all.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 5);
    F& form = OpenNew();
    EXPECT_FALSE(form.m_carvingTool);
    EXPECT_FALSE(form.m_flatTool);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Error loading default tools\n" + path.string());
}

TEST_F(ChamfrelForm, TheFlatBottomSwitchKeepsTheFlatDepth)
{
    // With the flat bottom stored as on, the first click below turns it off and the second turns
    // it on again.
    ProfileSetBool("uiChamfrelForm", "DoFlatBottom", true);
    ProfileSetDouble("uiChamfrelForm", "FlatDepth", 2.5);
    F& form = OpenWithTools(nullptr);
    EXPECT_EQ(window->GetControlText(F::FlatDepth), "2.5");
    ASSERT_TRUE(form.OnCommand(F::FlatBottom));
    EXPECT_EQ(window->GetControlText(F::FlatDepth), "n/a");
    EXPECT_FALSE(window->IsControlEnabled(F::FlatDepth));
    EXPECT_FALSE(window->IsControlEnabled(F::UseAreaClearTool));
    // Were the field read while it shows "n/a", validation would fail or the 2.5 would be lost.
    // The stored depth has to survive, while the pocket depth drops to 0 because no flat area is
    // cut.
    ASSERT_TRUE(form.ValidateTools()); // the "n/a" is not read
    EXPECT_DOUBLE_EQ(form.m_settings.chamfrel.m_flatDepth, 2.5);
    EXPECT_DOUBLE_EQ(form.m_settings.pocket.m_cutDepth, 0.0);
    ASSERT_TRUE(form.OnCommand(F::FlatBottom));
    EXPECT_EQ(window->GetControlText(F::FlatDepth), "2.5");
    EXPECT_TRUE(window->IsControlEnabled(F::FlatDepth));
}

TEST_F(ChamfrelForm, AFlatDepthOfZeroIsRefusedWith262)
{
    SelectBar();
    F& form = OpenWithTools(nullptr);
    // The depth counts only with the flat bottom on, so the switch comes first; the zero is then
    // refused before any toolpath is made.
    Switch(form, F::FlatBottom, true);
    Type(F::FlatDepth, "0");
    EXPECT_FALSE(form.OnCalculate());
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Flat depth");
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(ChamfrelForm, TheRasterAllowanceIsATenthOfTheFlatOrFullRadius)
{
    SelectRect(0, 0, 100, 40);
    struct Case {
        const char* tool;
        std::unique_ptr<mcTool> flat;
    };
    std::vector<Case> cases;
    // A width of 6 gives a radius of 3 and an allowance of 0.3. A ball nose has no flat part, so
    // its full radius is used and the result is the same.
    cases.push_back({"end mill", std::make_unique<mcEndMillTool>(Cutting(6, 3))});
    cases.push_back({"ball nose", std::make_unique<mcBallNoseTool>(Cutting(6, 3))});
    for (Case& c : cases) {
        // Emptied for each tool, so the count of 2 below belongs to this round alone.
        manager.RemoveAll();
        F& form = OpenWithTools(std::move(c.flat));
        Switch(form, F::FlatBottom, true);
        Check(F::UseAreaClearTool, true);
        // Typed after the switch, because switching the flat bottom rewrites this field.
        Type(F::FlatDepth, "2");
        ASSERT_TRUE(form.OnCalculate()) << c.tool;
        EXPECT_NEAR(form.m_settings.pocket.m_rasterAllowance, 0.3, 1e-6) << c.tool;
        EXPECT_EQ(manager.GetCount(), 2) << c.tool; // the carving and the flat area
    }
}

TEST_F(ChamfrelForm, WithoutAFlatBottomNoFlatToolpathIsMade)
{
    SelectRect(0, 0, 100, 40);
    F& form = OpenWithTools(std::make_unique<mcEndMillTool>(Cutting(6, 3)));
    Switch(form, F::FlatBottom, false);
    // The area clearance box is marked on purpose although the flat bottom is off: the mark alone
    // must not lead to a second toolpath.
    Check(F::UseAreaClearTool, true);
    // Check does not notify the form, so the window is read into the settings first and the
    // controls are then refreshed from them.
    ASSERT_TRUE(form.UpdateData(true));
    ASSERT_TRUE(form.UpdateControls());
    // The area clearance options stay off, and Calculate needs only the carving tool.
    EXPECT_EQ(window->GetControlText(F::AreaClearToolText), "Not used");
    EXPECT_FALSE(window->IsControlEnabled(F::StrategyRaster));
    EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(made->GetName(), "Carve 1");
    EXPECT_EQ(form.m_settings.chamfrel.m_toolpathId, made->GetId());
}

TEST_F(ChamfrelForm, AWiderAreaClearanceAngleWarnsAndStillCalculates)
{
    SelectRect(0, 0, 100, 40);
    // A V-bit is not among the kinds the form offers for the flat area; the scripted picker hands
    // it over all the same, which gives 90 degrees against the carving tool's 60.
    F& form = OpenWithTools(std::make_unique<mcVBitTool>(90.0, Cutting(20, 20)));
    Switch(form, F::FlatBottom, true);
    Check(F::UseAreaClearTool, true);
    Type(F::FlatDepth, "2");
    EXPECT_TRUE(form.OnCalculate());
    ASSERT_FALSE(messages.Boxes().empty());
    // The area clearance angle comes first and the carving angle second, each with one decimal.
    // The message only warns, so Calculate has already returned a toolpath.
    EXPECT_EQ(messages.Boxes()[0].text, "Angles 90.0 60.0");

    // An end mill has no angle to compare: no message.
    messages.Clear();
    manager.RemoveAll();
    F& other = OpenWithTools(std::make_unique<mcEndMillTool>(Cutting(6, 3)));
    Switch(other, F::FlatBottom, true);
    Check(F::UseAreaClearTool, true);
    Type(F::FlatDepth, "2");
    // Validation alone is enough here, as the angles are compared there and no toolpath is needed.
    EXPECT_TRUE(other.ValidateTools());
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(ChamfrelForm, CalculateIsDisabledUntilTheToolsInUseAreChosen)
{
    F& form = OpenNew();
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));
    picker.tools.push_back(std::make_unique<mcVBitTool>(60.0, Cutting(20, 20)));
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    EXPECT_EQ(picker.offered, (std::vector<int>{mcToolType::VBit, mcToolType::BallNose, mcToolType::Engraving,
                                                mcToolType::RadiusedEngraving}));
    EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));
    Switch(form, F::FlatBottom, true);
    // Going through the command makes the form refresh its controls, so the button goes off again
    // at once: the carving tool is chosen, but the area clearance tool now in use is not.
    Switch(form, F::UseAreaClearTool, true);
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));
    EXPECT_EQ(window->GetControlText(F::AreaClearToolText), "No tool");
    // Only the list of offered kinds matters here, and it differs from the carving tool's: end
    // mills are in, V-bits are out.
    ASSERT_TRUE(form.OnCommand(F::SelectAreaClearTool));
    EXPECT_EQ(picker.offered, (std::vector<int>{mcToolType::EndMill, mcToolType::Engraving, mcToolType::BallNose}));
}

} // namespace
