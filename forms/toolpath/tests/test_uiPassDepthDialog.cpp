// The pass depth dialog over the strict fake window: what its buttons do to the copy, what OK and
// Cancel hand back, and refused input.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiPassDepthDialog.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

using Dialog = uiPassDepthDialog;

// One record plays the caller's part: the dialog gets a pointer to it, and the tests look at it
// before and after OK to see when it changes.
class PassDepthDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterToolpathForms();
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 20, 0, {0, 0}, 0));
        // The formats behind the texts expected below, such as Pass 1 and 2 x 5.0 mm.
        SetStringTable({{125, "mm"}, {896, "Pass %d"}, {900, "%s x %s %s"}});
        tool.GetData().m_stepdown = 3.0;
        tool.GetData().m_inMM = true;
        for (double d : {5.0, 10.0})
            record.m_depths.AddDepth(d);
        record.m_depths.SetStartDepth(2.0);
        record.m_valid = true;
    }
    // The string table is global, so it is emptied again for the tests that follow.
    void TearDown() override { SetStringTable({}); }
    // Opens the dialog for a cut of 10 on the fixture's single window. The dialog is returned to
    // the test, so it is destroyed before the window it is attached to.
    std::unique_ptr<Dialog> Open()
    {
        auto dialog = std::make_unique<Dialog>(10.0, &tool, &record);
        dialog->Attach(&window);
        dialog->OnInitDialog();
        return dialog;
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcEndMillTool tool;
    mcToolpathDepthData record;
    testsupport::FakeDialogWindow window{Dialog::kTemplateId};
};

TEST_F(PassDepthDialog, EvenPassesShowAndOkHandsThemBackWithTheStartDepth)
{
    auto dialog = Open();
    EXPECT_EQ(window.GetControlText(Dialog::EvenCount), "2");
    EXPECT_EQ(window.GetCount(Dialog::PassList), 2);
    EXPECT_EQ(window.GetControlText(Dialog::PassNumber), "Pass 1");
    EXPECT_EQ(window.GetControlText(Dialog::EvenSummary), "2 x 5.0 mm");

    window.SetControlText(Dialog::EvenCount, "4");
    // The test sets the text and sends the change notification itself; the Apply button is
    // expected to follow from that notification.
    dialog->OnCommand(Dialog::EvenCount, utNotify::EditChange);
    EXPECT_TRUE(window.IsControlEnabled(Dialog::ApplyEven));
    dialog->OnCommand(Dialog::ApplyEven);
    EXPECT_EQ(window.GetCount(Dialog::PassList), 4);
    EXPECT_EQ(window.GetItemText(Dialog::PassList, 0), "2.5");
    EXPECT_EQ(record.m_depths.GetCount(), 2u) << "nothing reaches the caller before OK";

    dialog->OnCommand(Dialog::Ok);
    ASSERT_EQ(record.m_depths.GetCount(), 4u);
    EXPECT_EQ(record.m_depths.GetStartDepth(), 2.0);
    // The dialog works from a start depth of 0, where four even passes over 10 put the first at
    // 2.5. The caller's start depth of 2 is added on OK, which gives 4.5.
    EXPECT_EQ(record.m_depths.GetDepth(0), 4.5);
}

TEST_F(PassDepthDialog, LastPassDisablesKeepingTheStepdownAndBadNumbersAreRefused)
{
    auto dialog = Open();
    EXPECT_TRUE(window.IsControlEnabled(Dialog::KeepStepdown));
    window.SetCheck(Dialog::UseLastPass, 1);
    dialog->OnCommand(Dialog::UseLastPass);
    // Besides plain text the list has nan and inf, which standard number parsing accepts, and the
    // two limits: a last pass has to be thicker than 0 and thinner than the cut of 10.
    for (const char* bad : {"abc", "nan", "inf", "0", "10"}) {
        window.SetControlText(Dialog::LastPass, bad);
        dialog->OnCommand(Dialog::LastPass, utNotify::EditChange);
        EXPECT_FALSE(window.IsControlEnabled(Dialog::ApplyLastPass)) << bad;
        // The command is sent although the button is disabled, so the handler has to refuse the
        // value by itself.
        dialog->OnCommand(Dialog::ApplyLastPass);
        EXPECT_EQ(dialog->Edit().Working().m_lastPassThickness, 0.0) << bad;
    }
    window.SetControlText(Dialog::LastPass, "1");
    dialog->OnCommand(Dialog::LastPass, utNotify::EditChange);
    EXPECT_TRUE(window.IsControlEnabled(Dialog::ApplyLastPass));
    dialog->OnCommand(Dialog::ApplyLastPass);
    EXPECT_EQ(dialog->Edit().Working().m_lastPassThickness, 1.0);
    EXPECT_FALSE(window.IsControlEnabled(Dialog::KeepStepdown));
    // A last pass of 1 in a cut of 10 begins at 9, which becomes the second row of the list.
    EXPECT_EQ(window.GetItemText(Dialog::PassList, 1), "9.0");
}

} // namespace
