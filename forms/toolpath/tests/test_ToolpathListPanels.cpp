// The toolpath list and summary panels of the output with the lists the toolpath forms give them:
// the list follows the manager under the reordering buttons; the summary's times follow their
// settings, and its notes apply to the current toolpath.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "forms/toolpath/tests/RapidsToolpath.h"
#include "forms/toolpath/uiToolpathListCtrl.h"
#include "foundation/settings/utProfile.h"
#include "output/forms/CToolpathListDialog.h"
#include "output/forms/OutputForms.h"
#include "output/forms/tests/ToolpathPanelsFixture.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {

// gtest runs SetUpTestSuite before it constructs the first fixture, so the templates are
// registered by the time the inherited fake windows exist.
struct ListPanels : panelstest::ToolpathPanels {
    // The panels' templates are the output's.
    static void SetUpTestSuite() { RegisterOutputForms(); }
};

TEST_F(ListPanels, UpAndDownFollowTheCurrentToolpath)
{
    Fill(3, 3);
    CToolpathListDialog list;
    list.Attach(&window);
    list.SetManager(&manager);
    // The dialog hands out its list through a more general type; the cast shows that the control
    // of the toolpath forms was made for it.
    auto* rows = dynamic_cast<uiToolpathListCtrl*>(list.ToolpathList());
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows, list.HeldToolpathList(CToolpathListDialog::List));
    EXPECT_EQ(rows->RowCount(), 3);
    manager.SetCurrent(0, false);
    EXPECT_FALSE(window.IsControlEnabled(CToolpathListDialog::Up));
    EXPECT_TRUE(window.IsControlEnabled(CToolpathListDialog::Down));
    // T0 goes from place 0 to place 1 and stays current, so there is now a row above it and Up
    // comes on without another SetCurrent.
    list.OnCommand(CToolpathListDialog::Down);
    EXPECT_EQ(manager.GetToolpath(1)->GetName(), "T0");
    EXPECT_TRUE(window.IsControlEnabled(CToolpathListDialog::Up));
    manager.SetCurrent(2, false);
    EXPECT_FALSE(window.IsControlEnabled(CToolpathListDialog::Down));
    list.Detach();
}

// A toolpath whose only moves are 6000 mm of rapids, with an end mill.
std::unique_ptr<mcToolpath> Rapids(const std::string& name) { return toolpathlisttest::RapidsToolpath(name); }

TEST_F(ListPanels, SummaryTimesFollowTheRapidUnitsAndTheNotesApplyToTheCurrentToolpath)
{
    // The rapid rate, units and scale are shared by the whole process. They are read as this
    // object is made and written back when it ends, so a failed ASSERT that leaves the test early
    // restores them too.
    struct KeepSettings {
        double rate = mcToolpathSettings::GetRapidRate(), scale = mcToolpathSettings::GetScaleFactor();
        int units = mcToolpathSettings::GetRapidUnits();
        ~KeepSettings()
        {
            mcToolpathSettings::SetRapidRate(rate);
            mcToolpathSettings::SetRapidUnits(units);
            mcToolpathSettings::SetScaleFactor(scale);
        }
    } keep;
    mcToolpathSettings::SetRapidRate(100);
    mcToolpathSettings::SetRapidUnits(0);
    // The factor of 2 leaves the expected times alone: 6000 mm of rapids at 100 mm/s still takes
    // 60 s.
    mcToolpathSettings::SetScaleFactor(2);
    for (const char* name : {"A", "B"})
        ASSERT_TRUE(manager.Add(Rapids(name)));
    manager.GetToolpath(0)->SetNotes("first notes");
    manager.SetCurrent(0, false);
    // The template's combo holds the six rate units.
    ASSERT_EQ(summaryWindow.Items(ToolpathSummaryForm::RapidUnits),
              (std::vector<std::string>{"mm/sec", "mm/min", "m/min", "inches/sec", "inches/min", "feet/min"}));
    ToolpathSummaryForm summary(&manager, false);
    summary.Attach(&summaryWindow);
    summary.OnInitDialog();
    auto* times = dynamic_cast<uiToolpathSummaryListCtrl*>(summary.ToolpathList());
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times, summary.HeldToolpathList(ToolpathSummaryForm::List));
    // 6000 mm at 100 mm/s: a minute each.
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::TotalTime), "00:02:00");
    EXPECT_EQ(times->Rows()[1].time, "00:01:00");
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::RapidRate), "100");
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::Notes), "first notes");
    // Apply waits for an edit; filling the field from the toolpath doesn't count as one.
    EXPECT_FALSE(summaryWindow.IsControlEnabled(ToolpathSummaryForm::ApplyNotes));
    EXPECT_FALSE(summaryWindow.IsControlVisible(1986));

    // mm/min: every time and the total again.
    summaryWindow.SetCurSel(ToolpathSummaryForm::RapidUnits, 1);
    // The selection is made before the notification is sent, since the handler takes the unit from
    // the window. The selected index, 1, becomes the stored unit.
    summary.OnCommand(ToolpathSummaryForm::RapidUnits, utNotify::SelChange);
    EXPECT_EQ(mcToolpathSettings::GetRapidUnits(), 1);
    // 6000 mm at 100 mm/min is 60 minutes, and two toolpaths make two hours.
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::TotalTime), "02:00:00");
    EXPECT_EQ(times->Rows()[0].time, "01:00:00");
    EXPECT_EQ(times->Rows()[1].time, "01:00:00");

    summaryWindow.SetControlText(ToolpathSummaryForm::Notes, "new notes");
    summary.OnCommand(ToolpathSummaryForm::Notes, utNotify::EditChange);
    EXPECT_TRUE(summaryWindow.IsControlEnabled(ToolpathSummaryForm::ApplyNotes));
    summary.OnCommand(ToolpathSummaryForm::ApplyNotes);
    EXPECT_EQ(manager.GetToolpath(0)->GetNotes(), "new notes");
    EXPECT_FALSE(summaryWindow.IsControlEnabled(ToolpathSummaryForm::ApplyNotes));
    // B has no notes, so the field is emptied: text belonging to A must not be left where Apply
    // would write it to B.
    manager.SetCurrent(1, false);
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::Notes), "");

    // Close keeps the settings.
    summaryWindow.SetControlText(ToolpathSummaryForm::RapidRate, "250");
    // No edit notification was sent for the 250, so Close has to read the field itself before
    // saving.
    summary.OnCommand(ToolpathSummaryForm::Close);
    EXPECT_DOUBLE_EQ(ProfileGetDouble("ToolpathSummaryForm", "RapidRate", 0), 250);
    // The fallbacks 0 and -1 differ from the expected values, so a missing entry can't pass.
    EXPECT_EQ(ProfileGetInt("ToolpathSummaryForm", "RapidUnits", -1), 1);
    summary.Detach();
}

} // namespace
