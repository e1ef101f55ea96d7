// The snapping dialog over the strict fake window: what it edits at once, what it refuses, what
// OK writes and Cancel does not.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "forms/drawing/uiSnappingDialog.h"
#include "foundation/settings/AppDefaults.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcSnapGrid.h"
#include "view2d/kcSnapManager.h"

namespace {

using Dialog = uiSnappingDialog;

using View = testsupport::RecordingGraphicsViewOf<kcICadView>;

// A job with a 100 x 50 material; the grid shown and snapping at spacing 5.
class SnappingDialog : public ::testing::Test {
protected:
    // The grid's state and the snap manager are shared by the whole process, not held by the
    // document, so each test replaces them here and TearDown puts them back.
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        // Has to come before the three setters below; after them it would record this fixture's
        // own values and TearDown would restore nothing.
        saved = {kcSnapGrid::IsVisible(), kcSnapGrid::IsSnapping(), kcSnapGrid::GetSpacing()};
        kcSnapGrid::SetVisible(true);
        kcSnapGrid::SetSnapping(true);
        kcSnapGrid::SetSpacing(5);
        kcSnapManager::Get().Reset();
    }
    void TearDown() override
    {
        kcSnapGrid::SetVisible(saved.visible);
        kcSnapGrid::SetSnapping(saved.snap);
        kcSnapGrid::SetSpacing(saved.spacing);
        kcSnapManager::Get().Reset();
    }
    // Makes the dialog by its class name through the form factory. The cast is tried while made
    // still owns the form: if it fails, made deletes the form on return, and if it succeeds,
    // release() keeps two owners from deleting it.
    std::unique_ptr<Dialog> Open(KorvaneCadDoc* job)
    {
        kcFormArguments arguments;
        arguments.document = job;
        std::unique_ptr<utTaskPanelDlg> made = MakeForm("uiSnappingDialog", arguments);
        std::unique_ptr<Dialog> owned(dynamic_cast<Dialog*>(made.get()));
        if (!owned)
            return nullptr;   // no factory makes it under its class name
        (void)made.release(); // owned holds it now
        // The window goes first, because OnInitDialog fills the controls that the tests read
        // straight afterwards.
        owned->Attach(&window);
        owned->OnInitDialog();
        return owned;
    }
    // Changes the text of the fake control and sends no command, so the dialog takes the value up
    // only with the next Click or OK.
    void Type(int id, const std::string& text) { window.SetControlText(id, text); }
    void Click(Dialog& dialog, int id, int state)
    {
        // The state is set before the command, since the dialog reads the box while handling it.
        window.SetCheck(id, state);
        dialog.OnCommand(id);
    }
    // Reads the settings file afresh on each call, so it shows what has been written up to then. A
    // file that does not exist gives an empty string.
    std::string Profile() const
    {
        std::ifstream in(settings.File());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    // The hooks hand out the address of block, which is declared before them and therefore
    // outlives them.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    // Holds the address of manager, so it is declared after it and destroyed before it.
    std::unique_ptr<KorvaneCadDoc> document;
    testsupport::FakeDialogWindow window{Dialog::kTemplateId};
    struct {
        bool visible, snap;
        double spacing;
    } saved{};
};

TEST_F(SnappingDialog, AnAngleBeyondNinetyIsRefusedAndANegativeSpacingTakenAsItsSize)
{
    auto dialog = Open(document.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(window.GetControlText(Dialog::Angle), "15");
    Type(Dialog::Angle, "120");
    Type(Dialog::GridSpacing, "-2");
    // One click on an unrelated box takes up both typed fields: 120 is over 90, so 15 stays, while
    // -2 becomes 2.
    Click(*dialog, Dialog::VertHoriz, 1);
    EXPECT_EQ(kcSnapManager::Get().GetSettings().constraintAngle, 15);
    EXPECT_EQ(window.GetControlText(Dialog::Angle), "15") << "the old angle shows again";
    EXPECT_EQ(kcSnapGrid::GetSpacing(), 2);

    Type(Dialog::Angle, "22.5");
    // The same command turns the angle constraints off and still stores 22.5 before the field is
    // disabled.
    Click(*dialog, Dialog::Angles, 0);
    EXPECT_EQ(kcSnapManager::Get().GetSettings().constraintAngle, 22.5);
    EXPECT_FALSE(kcSnapManager::Get().GetSettings().snapAngular);
    EXPECT_FALSE(window.IsControlEnabled(Dialog::Angle)) << "no angle without angle constraints";
    EXPECT_TRUE(window.IsControlEnabled(Dialog::VertHoriz));
}

TEST_F(SnappingDialog, ClearingTheGridBoxHidesTheGridAndStopsItsSnap)
{
    View view;
    document->AddView(&view);
    gePoint2 out;
    auto dialog = Open(document.get());
    ASSERT_NE(dialog, nullptr);
    // With spacing 5 the nearest grid point is (10, 40), about 0.36 away and so within the 0.4
    // passed.
    EXPECT_EQ(kcSnapManager::Get().Snap({10.3, 40.2}, out, 0.4, nullptr, {}, nullptr), 5);
    // Opening the dialog may already have invalidated the view, so only the increase from here on
    // is compared.
    const size_t before = view.CallsOf("invalidate").size();
    Click(*dialog, Dialog::Geometry, 1);
    EXPECT_EQ(view.CallsOf("invalidate").size(), before) << "nothing the view shows changed";
    Click(*dialog, Dialog::Grid, 0);
    EXPECT_FALSE(kcSnapGrid::IsVisible());
    EXPECT_FALSE(kcSnapGrid::IsSnapping());
    EXPECT_EQ(view.CallsOf("invalidate").size(), before + 1) << "the grid went from the view";
    EXPECT_EQ(kcSnapManager::Get().Snap({10.3, 40.2}, out, 0.4, nullptr, {}, nullptr), 0);
    EXPECT_FALSE(window.IsControlEnabled(Dialog::GridSpacing));
}

TEST_F(SnappingDialog, WithoutAJobTheGridBoxShowsNeitherStateAndItsSpacingIsDisabled)
{
    auto dialog = Open(nullptr);
    ASSERT_NE(dialog, nullptr);
    // State 2 is the third state of a check box, neither checked nor clear.
    EXPECT_EQ(window.GetCheck(Dialog::Grid), 2);
    EXPECT_EQ(window.GetControlText(Dialog::GridSpacing), "");
    for (int id : {Dialog::GridLabel, Dialog::GridSpacing, Dialog::GridUnits})
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    Click(*dialog, Dialog::Geometry, 0);
    EXPECT_TRUE(kcSnapGrid::IsVisible()) << "no job: the grid is not touched";
    EXPECT_FALSE(window.IsControlEnabled(Dialog::Ends));
}

TEST_F(SnappingDialog, OkWritesTheFourSectionsInOrderVersionsFirstAndCancelNothing)
{
    {
        auto dialog = Open(document.get());
        ASSERT_NE(dialog, nullptr);
        Click(*dialog, Dialog::Ends, 0);
        Type(Dialog::NudgeDistance, "-0.5");
        dialog.reset(); // closed without OK
    }
    EXPECT_EQ(Profile().find("kcGeomSnap"), std::string::npos) << "Cancel writes nothing";
    EXPECT_FALSE(kcSnapManager::Get().GetGeomSnap().snapEnds) << "but the change holds for the session";

    auto dialog = Open(document.get());
    ASSERT_NE(dialog, nullptr);
    // Typed again because no command followed the first typing and this is a new dialog with
    // freshly filled fields.
    Type(Dialog::NudgeDistance, "-0.5");
    dialog->OnCommand(Dialog::Ok);
    const std::string profile = Profile();
    size_t last = 0;
    for (const char* section : {"[kcGeomSnap]\n", "[kcSnapGrid]\n", "[kcGuideManager]\n", "[kcSnapManager]\n"}) {
        const size_t at = profile.find(section);
        ASSERT_NE(at, std::string::npos) << section;
        EXPECT_GT(at, last) << section << " in order";
        last = at;
        // The text right after the section's header line, so it begins with the first key. If that
        // line is longer than 40 characters, find('\n') gives npos, the largest value, and the
        // comparison below still holds.
        const std::string first = profile.substr(at + std::string(section).size(), 40);
        EXPECT_NE(first.find("Version"), std::string::npos) << section << " starts with " << first;
        EXPECT_LT(first.find("Version"), first.find('\n')) << section << " starts with " << first;
    }
    // This dialog never touched the box; the 0 is the change kept from the cancelled one.
    EXPECT_NE(profile.find("kcGSM_SnapEnds=0"), std::string::npos);
    EXPECT_EQ(GetFixedNudgeDistance(), 0.5) << "stored as its size";
}

} // namespace
