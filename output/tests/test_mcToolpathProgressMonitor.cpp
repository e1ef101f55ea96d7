#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/rlfDrawableRelief.h"
#include "output/mcSimulationPostProcessor.h"
#include "output/mcToolpathProgressMonitor.h"
#include "testsupport/AppScopes.h"
#include "testsupport/Recording3dView.h"
#include "tools/mcToolKinds.h"

namespace {

// A progress window that counts pumps and positions and reports Cancel once asked to.
struct FakeProgressWindow : utProgressWindow {
    struct Log {
        int pumps = 0;
        std::vector<int> positions;
        bool cancel = false;
        int made = 0;
    };
    explicit FakeProgressWindow(Log& log) : log(log) { ++log.made; }
    bool SetPercentProgress(int) override { return true; }
    bool StepProgress() override { return true; }
    bool IsCancelled() override { return log.cancel; }
    void SetText(const std::string&, bool) override {}
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int position, bool) override { log.positions.push_back(position); }
    void Step() override {}
    void PumpMessages() override { ++log.pumps; }
    Log& log;
};

struct ProgressMonitor : ::testing::Test {
    ProgressMonitor()
        : windows({[this](const std::string&, bool, bool, int) {
              return std::unique_ptr<utProgressWindow>(std::make_unique<FakeProgressWindow>(log));
          }})
    {
        SetTickClock([this] { return now; });
        GetSimulationSettings().drawTool = false;
        relief.Fill(0.0f);
        mcToolData data;
        data.m_inMM = true;
        data.m_diameter = 2.0;
        tool = std::make_unique<mcEndMillTool>(data);
    }
    ~ProgressMonitor() override
    {
        SetTickClock({});
        GetSimulationSettings() = saved;
    }
    std::unique_ptr<mcToolpathProgressMonitor> Make(int interval, double total = 100.0)
    {
        return std::make_unique<mcToolpathProgressMonitor>(tool.get(), &relief, 0.0f, &view, interval, "Simulating",
                                                           total, 0, false);
    }

    FakeProgressWindow::Log log;
    testsupport::ScopedProgressWindowHooks windows;
    mcSimulationSettings saved = GetSimulationSettings();
    int64_t now = 1000;
    rlfDrawableRelief relief{40, 20, 40.0, 20.0};
    Recording3dView view;
    std::unique_ptr<mcTool> tool;
};

} // namespace

TEST_F(ProgressMonitor, TotalAndIntervalsAsMade)
{
    EXPECT_EQ(Make(0, 0.0)->GetTotal(), 1.0);
    EXPECT_EQ(Make(0, -5.0)->GetTotal(), 1.0);
    EXPECT_EQ(Make(0, 7.5)->GetTotal(), 7.5);
    EXPECT_EQ(Make(101)->GetToolDrawInterval(), 25);
    EXPECT_EQ(Make(3)->GetToolDrawInterval(), 0);
    EXPECT_TRUE(Make(100)->IsLive());
    EXPECT_FALSE(Make(0)->IsLive());
}

TEST_F(ProgressMonitor, PassiveMonitorLeavesTheViewAloneButStillOffersCancel)
{
    GetSimulationSettings().drawTool = true;
    {
        auto monitor = Make(0);
        view.calls.clear();
        EXPECT_TRUE(monitor->OnPoint(gePoint3(5, 5, -1), 1.0f));
        EXPECT_TRUE(monitor->OnSegment(gePoint3(5, 5, -1), gePoint3(9, 5, -1), 1.0f));
        monitor->Flush();
        monitor->EraseTool();
        EXPECT_TRUE(view.calls.empty());
        EXPECT_TRUE(monitor->GetDirtyBox().isUnset());
        log.cancel = true;
        EXPECT_FALSE(monitor->SetProgress(50.0));
        EXPECT_TRUE(view.calls.empty());
    }
    // Its end puts the overlay back and redraws the view.
    ASSERT_EQ(view.calls.size(), 2u);
    EXPECT_EQ(view.calls[0].what, "OverlayOn");
    EXPECT_EQ(view.calls[1].what, "RedrawAll");
}

TEST_F(ProgressMonitor, PumpAndCancelTestOnlyWhenThePercentageChanges)
{
    auto monitor = Make(0, 200.0);
    ASSERT_EQ(log.made, 1);
    EXPECT_TRUE(monitor->SetProgress(0.0));
    EXPECT_TRUE(monitor->SetProgress(1.0)); // still 0 %
    EXPECT_EQ(log.pumps, 1);
    log.cancel = true;
    EXPECT_TRUE(monitor->SetProgress(1.9));  // 0 %: Cancel is not looked at yet
    EXPECT_FALSE(monitor->SetProgress(2.0)); // 1 %
    EXPECT_EQ(log.pumps, 2);
    EXPECT_EQ(log.positions, (std::vector<int>{0, 1}));
    EXPECT_EQ(monitor->GetProgress(), 2.0);
}

TEST_F(ProgressMonitor, RedrawsAtMostEveryIntervalInsideTheDirtyBox)
{
    auto monitor = Make(100);
    view.calls.clear();
    // The first report renders the whole view and redraws at once (the interval starts now).
    EXPECT_TRUE(monitor->OnSegment(gePoint3(5, 5, -1), gePoint3(9, 5, -1), 1.0f));
    ASSERT_EQ(view.Count("RenderWhole"), 1);
    ASSERT_EQ(view.Count("RedrawRect"), 1);
    EXPECT_EQ(view.calls[2].rect.left, 3); // the box 4..10 x 4..6 widened by a pixel
    EXPECT_EQ(view.calls[2].rect.top, 3);
    EXPECT_EQ(view.calls[2].rect.right, 11);
    EXPECT_EQ(view.calls[2].rect.bottom, 7);
    EXPECT_TRUE(monitor->GetDirtyBox().isUnset());

    // Within the interval the reports only gather their area.
    now += 60;
    EXPECT_FALSE(monitor->OnSegment(gePoint3(20, 10, -1), gePoint3(22, 12, -1), 1.0f));
    now += 39;
    EXPECT_TRUE(monitor->OnPoint(gePoint3(30, 15, -1), 1.0f)); // OnPoint answers true regardless
    EXPECT_EQ(view.Count("RedrawRect"), 1);
    EXPECT_FALSE(monitor->GetDirtyBox().isUnset());

    now += 1;
    EXPECT_TRUE(monitor->OnPoint(gePoint3(30, 15, -1), 1.0f));
    ASSERT_EQ(view.Count("RedrawRect"), 2);
    const utPixelRect r = view.calls[view.calls.size() - 2].rect;
    EXPECT_EQ(r.left, 18);
    EXPECT_EQ(r.top, 8);
    EXPECT_EQ(r.right, 32);
    EXPECT_EQ(r.bottom, 17);
    EXPECT_EQ(view.calls.back().what, "Present");
}

TEST_F(ProgressMonitor, FlushRedrawsPendingAreaAndErasesTheTool)
{
    GetSimulationSettings().drawTool = true;
    auto monitor = Make(100);
    monitor->OnPoint(gePoint3(5, 5, -1), 1.0f); // first: renders, redraws, draws the tool
    ASSERT_EQ(view.Count("DrawToolOutline"), 1);
    EXPECT_EQ(view.Count("FlushFrontBuffer"), 1);
    EXPECT_TRUE(monitor->HasToolRect());

    // An empty dirty box: neither a redraw nor an erase.
    view.calls.clear();
    monitor->Flush();
    EXPECT_TRUE(view.calls.empty());
    EXPECT_TRUE(monitor->HasToolRect());

    // Tool drawing is throttled to a quarter of the interval.
    now += 10;
    monitor->OnPoint(gePoint3(6, 5, -1), 1.0f);
    EXPECT_EQ(view.Count("DrawToolOutline"), 0);
    now += 15;
    monitor->OnPoint(gePoint3(7, 5, -1), 1.0f);
    EXPECT_EQ(view.Count("DrawToolOutline"), 1);
    EXPECT_EQ(view.Count("CopyPictureBuffer"), 1); // the old tool was copied over first

    view.calls.clear();
    monitor->Flush();
    EXPECT_EQ(view.Count("RedrawRect"), 1);
    EXPECT_EQ(view.Count("CopyPictureBuffer"), 1);
    EXPECT_FALSE(monitor->HasToolRect());
}
