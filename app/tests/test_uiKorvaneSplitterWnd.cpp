// The main frame's splitter: hiding and showing the companion pane (twice is once, the order comes
// back swapped or not), the drag limit and the show command on each return from zero size.
#include <gtest/gtest.h>

#include <vector>

#include "app/uiKorvaneSplitterWnd.h"
#include "testsupport/AppScopes.h"

namespace {

// Drives the splitter with made-up window handles that are only compared, never used as windows.
// The splitter hands each new row layout to its host, and the fake host records them all, so a
// call that should change nothing shows up as an unchanged count. The host also holds the active
// pane, which the splitter reads and sets when it hides one. Posted commands are caught by
// replacing the window hooks for the length of a test.
WindowHandle Pane(int n) { return reinterpret_cast<WindowHandle>(static_cast<std::intptr_t>(n)); }

class FakeSplitterHost : public uiKorvaneSplitterHost {
public:
    void SetRows(const std::vector<WindowHandle>& r) override { rows.push_back(r); }
    WindowHandle GetActivePane() const override { return active; }
    void SetActivePane(WindowHandle pane) override { active = pane; }
    std::vector<std::vector<WindowHandle>> rows; // every layout, in order
    WindowHandle active = nullptr;
};

struct Posted {
    Posted()
        : scope(utWindowHooks{[] { return Pane(99); }, [](WindowHandle, bool) {},
                              [this](int command) { commands.push_back(command); }})
    {
    }
    // Declared before the scope, so it is built first and destroyed last: the hook that writes
    // here never outlives it.
    std::vector<int> commands;
    testsupport::ScopedWindowHooks scope;
};

TEST(KorvaneSplitter, HidingTwiceDoesNothingMoreAndShowingRestoresTheOrder)
{
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "in order");
        FakeSplitterHost host;
        uiKorvaneSplitterWnd splitter;
        splitter.SetSwapped(swapped);
        ASSERT_TRUE(splitter.Setup(Pane(1), Pane(2), &host, "Layers", 0));
        const std::vector<WindowHandle> both = swapped ? std::vector{Pane(2), Pane(1)} : std::vector{Pane(1), Pane(2)};
        EXPECT_EQ(splitter.Rows(), both);
        // The companion: the second window when swapped, else the first; the toolbox stays.
        const WindowHandle companion = swapped ? splitter.GetSecond() : splitter.GetFirst();
        const WindowHandle toolbox = companion == Pane(1) ? Pane(2) : Pane(1);
        // The pane about to be hidden is made active, so that the handover can be seen.
        host.active = companion;
        splitter.HideOtherPane();
        EXPECT_EQ(splitter.Rows(), std::vector{toolbox});
        EXPECT_EQ(host.active, toolbox); // the hidden pane gives the activation away
        const std::size_t layouts = host.rows.size();
        splitter.HideOtherPane();
        EXPECT_EQ(host.rows.size(), layouts);
        EXPECT_EQ(splitter.Rows(), std::vector{toolbox});
        splitter.ShowOtherPane();
        EXPECT_EQ(splitter.Rows(), both);
        splitter.ShowOtherPane(); // shown already
        // Only the first show made a layout; the repeated hide and the repeated show made none.
        EXPECT_EQ(host.rows.size(), layouts + 1);
    }
}

TEST(KorvaneSplitter, HidingOnePaneShowsTheOtherFirst)
{
    FakeSplitterHost host;
    uiKorvaneSplitterWnd splitter;
    ASSERT_TRUE(splitter.Setup(Pane(1), Pane(2), &host, "", 0));
    splitter.HidePane(Pane(1));
    // Hiding the second pane brings back the first, so one pane always stays visible.
    splitter.HidePane(Pane(2));
    EXPECT_FALSE(splitter.IsHidden(Pane(1)));
    EXPECT_TRUE(splitter.IsHidden(Pane(2)));
    EXPECT_EQ(splitter.Rows(), std::vector{Pane(1)});
    // Without both windows nothing is made, and nothing hides.
    uiKorvaneSplitterWnd lone;
    EXPECT_FALSE(lone.Setup(Pane(1), nullptr, &host, "", 0));
    // Setup failed for lack of a second window, and hiding must cope with having no rows.
    lone.HideOtherPane();
    EXPECT_TRUE(lone.Rows().empty());
}

TEST(KorvaneSplitter, TheDividerStaysThePaneSizeFromEitherEnd)
{
    uiKorvaneSplitterWnd splitter;
    EXPECT_EQ(splitter.GetPaneSize(), 175);
    EXPECT_EQ(splitter.ClampDivider(100, 600), 175);
    EXPECT_EQ(splitter.ClampDivider(300, 600), 300);
    // The upper limit is the height less the pane size, 600 - 175 = 425.
    EXPECT_EQ(splitter.ClampDivider(500, 600), 425);
    splitter.SetPaneSize(50);
    EXPECT_EQ(splitter.ClampDivider(0, 600), 50);
    EXPECT_EQ(uiKorvaneSplitterWnd::IdealHeightAfterDrop(20, 300, 20), 20);
    // A first value above the third gives the second, 300; one equal to it, as in the line before,
    // gives 20.
    EXPECT_EQ(uiKorvaneSplitterWnd::IdealHeightAfterDrop(200, 300, 20), 300);
}

TEST(KorvaneSplitter, EachReturnFromZeroSizePostsTheShowCommand)
{
    Posted posted;
    FakeSplitterHost host;
    uiKorvaneSplitterWnd splitter;
    ASSERT_TRUE(splitter.Setup(Pane(1), Pane(2), &host, "", 32951));
    // A new splitter counts as having zero size, so its first real size already posts.
    splitter.OnSize(200, 400);
    splitter.OnSize(220, 400); // no return from zero
    splitter.OnSize(0, 400);
    splitter.OnSize(200, 400);
    // Zero in one direction is enough: the width stays 200, yet the next size posts again. That
    // makes three posts from six calls.
    splitter.OnSize(200, 0);
    splitter.OnSize(200, 300);
    EXPECT_EQ(posted.commands, (std::vector{32951, 32951, 32951}));
    uiKorvaneSplitterWnd silent;
    // Without Setup there is no command to post, so the count stays at three.
    silent.OnSize(100, 100);
    EXPECT_EQ(posted.commands.size(), 3u);
}

} // namespace
