// The toolpath list and summary panels over a fake window and a small manager: show-all, the
// reordering buttons, the preview-layer checks and the management window; the summary's times,
// their settings and the notes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "foundation/settings/utProfile.h"
#include "output/forms/CToolpathListDialog.h"
#include "output/forms/tests/RapidsToolpath.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathSettings.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

struct Panels : ::testing::Test {
    void Fill(int count, int visible)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(manager.Add(
                std::make_unique<mcToolpath>("T" + std::to_string(i), nullptr, mcToolpathPosData(), nullptr)));
        for (int i = 0; i < count; ++i)
            manager.SetVisibleAt(i, i < visible, false);
    }
    testsupport::ScopedUnits units{true};
    testsupport::ScopedSettings settings;
    mcToolpathManager manager;
    testsupport::FakeDialogWindow window{CToolpathListDialog::kTemplateId};
    testsupport::FakeDialogWindow summaryWindow{ToolpathSummaryForm::kTemplateId};
};

TEST_F(Panels, ShowAllChecksAndPressesByHalfTheCount)
{
    struct Case {
        int count, visible, check, visibleAfter;
    } cases[] = {{2, 1, 2, 0}, {3, 1, 2, 0}, {4, 1, 2, 4}, {1, 0, 0, 1}, {1, 1, 1, 0}};
    for (const Case& c : cases) {
        manager.RemoveAll();
        Fill(c.count, c.visible);
        ASSERT_EQ(manager.CountVisible(), c.visible);
        CToolpathListDialog list(&manager);
        list.Attach(&window);
        list.OnInitDialog();
        EXPECT_EQ(window.GetCheck(CToolpathListDialog::ShowAll), c.check) << c.count << "/" << c.visible;
        list.OnCommand(CToolpathListDialog::ShowAll);
        EXPECT_EQ(manager.CountVisible(), c.visibleAfter) << c.count << "/" << c.visible;
        list.Detach();
    }
}

TEST_F(Panels, UpAndDownFollowTheCurrentToolpath)
{
    Fill(3, 3);
    CToolpathListDialog list;
    list.Attach(&window);
    list.SetManager(&manager);
    EXPECT_EQ(list.ToolpathList().RowCount(), 3);
    manager.SetCurrent(0, false);
    EXPECT_FALSE(window.IsControlEnabled(CToolpathListDialog::Up));
    EXPECT_TRUE(window.IsControlEnabled(CToolpathListDialog::Down));
    list.OnCommand(CToolpathListDialog::Down);
    EXPECT_EQ(manager.GetToolpath(1)->GetName(), "T0");
    EXPECT_TRUE(window.IsControlEnabled(CToolpathListDialog::Up));
    manager.SetCurrent(2, false);
    EXPECT_FALSE(window.IsControlEnabled(CToolpathListDialog::Down));
    list.Detach();
}

TEST_F(Panels, PreviewLayerChecksFollowTheLayerAndTheCutWidthOption)
{
    const bool savedOption = ShowSolidToolpathPreviews;
    ShowSolidToolpathPreviews = false;
    toolpathtest::ToolpathJobFake job(&manager);
    job.Activate();
    Fill(1, 1);
    CToolpathListDialog list(&manager);
    list.Attach(&window);
    list.OnInitDialog();
    // No preview layer yet: both indeterminate, the cut width not offered.
    ASSERT_EQ(job.GetLayerManager()->GetToolpathPreviewLayer(false), nullptr);
    EXPECT_EQ(window.GetCheck(CToolpathListDialog::PreviewLayer), 2);
    EXPECT_EQ(window.GetCheck(CToolpathListDialog::PreviewCutWidth), 2);
    EXPECT_FALSE(window.IsControlEnabled(CToolpathListDialog::PreviewCutWidth));

    kcCadLayer* layer = job.GetLayerManager()->GetToolpathPreviewLayer(true);
    ASSERT_TRUE(layer);
    layer->SetVisible(true);
    list.OnToolpathsChanged();
    EXPECT_EQ(window.GetCheck(CToolpathListDialog::PreviewLayer), 1);
    EXPECT_EQ(window.GetCheck(CToolpathListDialog::PreviewCutWidth), 0);
    EXPECT_TRUE(window.IsControlEnabled(CToolpathListDialog::PreviewCutWidth));
    const int redraws = job.GetInvalidateCount();
    list.OnCommand(CToolpathListDialog::PreviewCutWidth);
    EXPECT_TRUE(ShowSolidToolpathPreviews);
    EXPECT_EQ(window.GetCheck(CToolpathListDialog::PreviewCutWidth), 1);
    EXPECT_GT(job.GetInvalidateCount(), redraws);
    // Hiding the layer takes the cut width away with it.
    list.OnCommand(CToolpathListDialog::PreviewLayer);
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_EQ(window.GetCheck(CToolpathListDialog::PreviewLayer), 0);
    EXPECT_FALSE(window.IsControlEnabled(CToolpathListDialog::PreviewCutWidth));
    // With the layer hidden the option changes without a redraw.
    const int hiddenRedraws = job.GetInvalidateCount();
    list.OnCommand(CToolpathListDialog::PreviewCutWidth);
    EXPECT_FALSE(ShowSolidToolpathPreviews);
    EXPECT_EQ(job.GetInvalidateCount(), hiddenRedraws);
    list.Detach();
    ShowSolidToolpathPreviews = savedOption;
}

TEST_F(Panels, TheManagementWindowIsMadeOnceThenShownAndHiddenInTurn)
{
    struct Window : uiIToolpathManagementWindow {
        explicit Window(std::vector<int>* log) : log(log) {}
        bool IsShown() const override { return shown; }
        void Show(bool show) override
        {
            shown = show;
            log->push_back(show ? 1 : 0);
        }
        std::vector<int>* log;
        bool shown = false;
    };
    std::vector<int> log;
    int made = 0;
    uiToolpathManagementHooks hooks;
    hooks.make = [&](mcToolpathManager* m, uint32_t, int templateId) -> std::unique_ptr<uiIToolpathManagementWindow> {
        EXPECT_EQ(m, &manager);
        EXPECT_EQ(templateId, 423);
        ++made;
        return std::make_unique<Window>(&log);
    };
    testsupport::ScopedHooks<uiToolpathManagementHooks, &InstallToolpathManagementHooks> installed(hooks);
    Fill(2, 2);
    CToolpathListDialog list(&manager);
    list.Attach(&window);
    list.OnInitDialog();
    for (int i = 0; i < 3; ++i)
        list.OnCommand(CToolpathListDialog::Management);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(log, (std::vector<int>{1, 0, 1}));
    list.Detach();
}

// A toolpath whose only moves are 6000 mm of rapids, with an end mill.
std::unique_ptr<mcToolpath> Rapids(const std::string& name) { return outputformstest::RapidsToolpath(name); }

TEST_F(Panels, SummaryTimesFollowTheRapidUnitsAndTheNotesApplyToTheCurrentToolpath)
{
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
    // 6000 mm at 100 mm/s: a minute each.
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::TotalTime), "00:02:00");
    EXPECT_EQ(summary.ToolpathList().Rows()[1].time, "00:01:00");
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::RapidRate), "100");
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::Notes), "first notes");
    EXPECT_FALSE(summaryWindow.IsControlEnabled(ToolpathSummaryForm::ApplyNotes));
    EXPECT_FALSE(summaryWindow.IsControlVisible(1986));

    // mm/min: every time and the total again.
    summaryWindow.SetCurSel(ToolpathSummaryForm::RapidUnits, 1);
    summary.OnCommand(ToolpathSummaryForm::RapidUnits, utNotify::SelChange);
    EXPECT_EQ(mcToolpathSettings::GetRapidUnits(), 1);
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::TotalTime), "02:00:00");
    EXPECT_EQ(summary.ToolpathList().Rows()[0].time, "01:00:00");
    EXPECT_EQ(summary.ToolpathList().Rows()[1].time, "01:00:00");

    summaryWindow.SetControlText(ToolpathSummaryForm::Notes, "new notes");
    summary.OnCommand(ToolpathSummaryForm::Notes, utNotify::EditChange);
    EXPECT_TRUE(summaryWindow.IsControlEnabled(ToolpathSummaryForm::ApplyNotes));
    summary.OnCommand(ToolpathSummaryForm::ApplyNotes);
    EXPECT_EQ(manager.GetToolpath(0)->GetNotes(), "new notes");
    EXPECT_FALSE(summaryWindow.IsControlEnabled(ToolpathSummaryForm::ApplyNotes));
    manager.SetCurrent(1, false);
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::Notes), "");

    // Close keeps the settings.
    summaryWindow.SetControlText(ToolpathSummaryForm::RapidRate, "250");
    summary.OnCommand(ToolpathSummaryForm::Close);
    EXPECT_DOUBLE_EQ(ProfileGetDouble("ToolpathSummaryForm", "RapidRate", 0), 250);
    EXPECT_EQ(ProfileGetInt("ToolpathSummaryForm", "RapidUnits", -1), 1);
    summary.Detach();
}

} // namespace
