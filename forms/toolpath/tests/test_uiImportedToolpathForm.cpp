// The imported toolpath form on the strict fake window: a changed start depth shifting the cutting
// moves but not the safe-Z rapids, changes below the tolerance, Calculate's enabling, the
// default position data applied, depths in another toolpath's units, and opening without one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ImportedCut.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiImportedToolpathForm.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

using F = uiImportedToolpathForm;

// The moves are raw bytes, so the float is copied out with memcpy; reading through a cast pointer
// would break the alignment and aliasing rules. The callers add a multiple of 32 for the move,
// then 12 for the Z it starts at or 24 for the Z it ends at: 160 + 24 is the end of the move at
// index 5.
float Z(const uint8_t* moves, size_t offset)
{
    float z;
    std::memcpy(&z, moves + offset, sizeof z);
    return z;
}

class ImportedForm : public ::testing::Test, public formtest::FormJob {
protected:
    void SetUp() override
    {
        RegisterToolpathForms();
        SetStringTable({{125, "mm"}, {126, "inch"}, {258, "No tool"}});
        ASSERT_TRUE(block.SetBlock(true, 300, 200, 100, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        // The default position data is one shared instance, so it is copied before the setters
        // below change it. TearDown puts the copy back; otherwise the gap of 6 or 9 would leak
        // into later tests.
        savedDefault = *mcToolpathPosData::GetDefaultInstance();
        mcToolpathPosData& defaults = *mcToolpathPosData::GetDefaultInstance();
        defaults.SetSafeZGap(6.0);
        defaults.SetHome(0, 0, 20);
    }
    // The form goes first, while the toolpath it was loaded from still exists. The document goes
    // after the toolpaths are removed, since it was built on their manager.
    void TearDown() override
    {
        form.reset();
        *mcToolpathPosData::GetDefaultInstance() = savedDefault;
        manager.RemoveAll();
        document.reset();
        SetStringTable({});
    }
    // Ten moves at the default safe Z of 6: rapids over, plunges to -3 and cuts at -3, lifts.
    mcToolpath* AddToolpath(double startDepth, bool inMM = true)
    {
        auto toolpath =
            importedcut::MakeImportedCut("  Old toolpath ", testsupport::MetricToolData(6, 2.4, 3), startDepth, inMM);
        // The pointer is taken before the move hands the toolpath to the manager. It is good only
        // until the toolpath is removed.
        mcToolpath* added = toolpath.get();
        manager.Add(std::move(toolpath));
        return added;
    }
    // The order matters: the toolpath is loaded before the window is attached and the dialog
    // initialised, because OnInitDialog refuses a form that has no toolpath.
    F& Open(mcToolpath* toolpath)
    {
        form = std::make_unique<F>(true);
        EXPECT_TRUE(form->LoadFromToolpath(toolpath));
        form->Attach(&window);
        EXPECT_TRUE(form->OnInitDialog());
        return *form;
    }
    // The text goes in before the notification, so the form's handler finds the new value in the
    // control.
    void Type(int id, const std::string& text)
    {
        window.SetControlText(id, text);
        (void)form->OnCommand(id, utNotify::EditChange);
    }

    mcToolpathPosData savedDefault;
    std::unique_ptr<F> form;
    testsupport::FakeDialogWindow window{F::Template()};
};

TEST_F(ImportedForm, AStartDepthChangeShiftsTheCutsButNotTheSafeRapids)
{
    struct Case {
        const char* typed;
        double stored, cutZ;
    };
    // Stored start depth 1: typing 3 (or -3) lowers the cuts by 2; 1.0005 is within the tolerance.
    for (const Case& c : {Case{"3", 3, -5}, Case{"-3", 3, -5}, Case{"1.0005", 1.0005, -3}}) {
        SCOPED_TRACE(c.typed);
        mcToolpath* toolpath = AddToolpath(1.0);
        // The toolpath is looked up again by this id after Calculate, so the checks don't depend
        // on the old pointer still being valid.
        const GUID id = toolpath->GetId();
        F& f = Open(toolpath);
        EXPECT_EQ(window.GetControlText(F::ToolpathName), "Old toolpath");
        EXPECT_FALSE(window.IsControlEnabled(F::CalculateButton)) << "nothing changed yet";
        Type(F::StartDepth, c.typed);
        EXPECT_TRUE(window.IsControlEnabled(F::CalculateButton));
        ASSERT_TRUE(f.OnCommand(F::CalculateButton));
        toolpath = manager.FindToolpath(id);
        ASSERT_NE(toolpath, nullptr);
        const uint8_t* b = toolpath->GetMoves();
        // The offsets pick the moves at index 1 (a rapid), 2 (a plunge), 3 (a cut) and 5 (a lift).
        // The lift is read at both ends, since only its lower end may follow the start depth.
        EXPECT_FLOAT_EQ(Z(b, 32 + 24), 6.0f) << "the rapid stays at safe Z";
        EXPECT_FLOAT_EQ(Z(b, 64 + 24), float(c.cutZ)) << "the plunge's end";
        EXPECT_FLOAT_EQ(Z(b, 96 + 24), float(c.cutZ));
        EXPECT_FLOAT_EQ(Z(b, 160 + 12), float(c.cutZ)) << "the lift starts at the cut";
        EXPECT_FLOAT_EQ(Z(b, 160 + 24), 6.0f) << "and ends at safe Z";
        // The stored depth has no sign, so typing -3 stores 3. A change within the tolerance is
        // stored too: 1.0005 is written although the moves stay at -3.
        EXPECT_DOUBLE_EQ(toolpath->GetDouble("StartDepth", 0, false), c.stored);
        EXPECT_EQ(toolpath->GetString("EditingDialog", "", false), "uiImportedToolpathForm");
        EXPECT_EQ(toolpath->GetString("ToolpathType", "", false), "ImportedToolpath");
        manager.RemoveAll();
    }
}

TEST_F(ImportedForm, ADifferentDefaultSafeZEnablesCalculateAtOnceAndIsApplied)
{
    mcToolpath* toolpath = AddToolpath(0.0);
    // The gap goes from 6 to 9 after the toolpath is built and before the form opens, so the moves
    // still have their rapids at 6 when the form compares them with the defaults.
    mcToolpathPosData::GetDefaultInstance()->SetSafeZGap(9.0);
    F& f = Open(toolpath);
    // No field has been edited here; the position difference alone enables the button.
    EXPECT_TRUE(f.PositionDiffers());
    EXPECT_TRUE(window.IsControlEnabled(F::CalculateButton));
    ASSERT_TRUE(f.OnCommand(F::CalculateButton));
    EXPECT_FLOAT_EQ(Z(toolpath->GetMoves(), 32 + 24), 9.0f);
    EXPECT_FLOAT_EQ(Z(toolpath->GetMoves(), 96 + 24), -3.0f) << "the cuts stay";
}

TEST_F(ImportedForm, AnInchToolpathsStartDepthIsComparedInTheJobsUnits)
{
    // Stored as 0.5 inch in a mm job: the form shows 12.7 and an unchanged field shifts nothing.
    mcToolpath* toolpath = AddToolpath(0.5, false);
    F& f = Open(toolpath);
    EXPECT_NEAR(f.GetStartDepth(), 12.7, 1e-9);
    EXPECT_NEAR(f.GetStoredStartDepth(), 12.7, 1e-9);
    // The rename gives Calculate a change to act on while the start depth field stays untouched.
    Type(F::ToolpathName, "Renamed");
    ASSERT_TRUE(f.OnCommand(F::CalculateButton));
    // Comparing the 12.7 shown with the raw 0.5 would see a change of 12.2 and push the cuts down
    // to -15.2.
    EXPECT_FLOAT_EQ(Z(toolpath->GetMoves(), 96 + 24), -3.0f);
    EXPECT_EQ(toolpath->GetName(), "Renamed");
    // The depth and its unit flag are rewritten together. 12.7 with the flag left at inches would
    // be read as 322.58 mm next time.
    EXPECT_NEAR(toolpath->GetDouble("StartDepth", 0, false), 12.7, 1e-9);
    EXPECT_TRUE(toolpath->GetBool("InMM", false, false));
}

TEST_F(ImportedForm, AToolpathDeeperThanTheMaterialAsksFirstAndCancelChangesNothing)
{
    // The fixture's block is 100 thick, which a cut 5 deep never reaches, so it is replaced by one
    // 4 thick before the form opens.
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 4, 0, {0, 0}, 0));
    mcToolpath* toolpath = AddToolpath(1.0);
    F& f = Open(toolpath);
    EXPECT_DOUBLE_EQ(f.GetCutDepth(), 2.0) << "the lowest point 3 below the surface, less the start depth";
    Type(F::StartDepth, "3");
    messages.QueueAnswer(IDCANCEL);
    // OnCommand returns true although the user cancels: the result says the command was handled,
    // not that anything was calculated.
    ASSERT_TRUE(f.OnCommand(F::CalculateButton));
    // The typed start depth of 3 plus the cut depth of 2 gives 5, which is more than the thickness
    // of 4.
    ASSERT_EQ(messages.Boxes().size(), 1u) << "4 thick, 5 deep";
    EXPECT_FLOAT_EQ(Z(toolpath->GetMoves(), 96 + 24), -3.0f);
    // Cancel leaves the typed 3 in the form, so pressing Calculate again asks again, and OK then
    // lowers the cuts by 3 - 1 = 2, from -3 to -5.
    messages.QueueAnswer(IDOK);
    ASSERT_TRUE(f.OnCommand(F::CalculateButton));
    EXPECT_FLOAT_EQ(Z(toolpath->GetMoves(), 96 + 24), -5.0f);
}

TEST_F(ImportedForm, OpenedWithoutAToolpathTheFormRefusesToInitialise)
{
    // Open can't be used here because it expects the load to succeed.
    F alone(true);
    EXPECT_FALSE(alone.LoadFromToolpath(nullptr));
    alone.Attach(&window);
    EXPECT_FALSE(alone.OnInitDialog());
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, F::kNoToolpathText);
}

} // namespace
