// The toolpath list and summary panels over a fake window and a small manager, without the
// toolpath forms and so without their lists: show-all, the reordering buttons, the preview-layer
// checks and the management window. With their lists: forms/toolpath/tests/test_ToolpathListPanels.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "output/forms/CToolpathListDialog.h"
#include "output/forms/tests/ToolpathPanelsFixture.h"
#include "output/forms/uiToolpathFormHooks.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/tests/ToolpathJobFake.h"

namespace {

using Panels = panelstest::ToolpathPanels;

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

TEST_F(Panels, WithoutTheToolpathFormsThePanelsHoldNoListAndStillWork)
{
    ASSERT_FALSE(GetToolpathFormHooks().makeToolpathList);
    Fill(3, 3);
    CToolpathListDialog list;
    list.Attach(&window);
    list.SetManager(&manager);
    EXPECT_EQ(list.ToolpathList(), nullptr);
    EXPECT_EQ(list.HeldToolpathList(CToolpathListDialog::List), nullptr);
    manager.SetCurrent(0, false);
    list.OnCommand(CToolpathListDialog::Down);
    EXPECT_EQ(manager.GetToolpath(1)->GetName(), "T0");
    EXPECT_TRUE(window.IsControlEnabled(CToolpathListDialog::Up));
    list.Detach();

    ToolpathSummaryForm summary(&manager, false);
    summary.Attach(&summaryWindow);
    summary.OnInitDialog();
    EXPECT_EQ(summary.HeldToolpathList(ToolpathSummaryForm::List), nullptr);
    EXPECT_EQ(summaryWindow.GetControlText(ToolpathSummaryForm::TotalTime), "00:00:00");
    summary.Detach();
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

} // namespace
