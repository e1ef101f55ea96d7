// The toolpath dicer on the strict fake window of its template over a 2500 x 1200 block: the
// mode's substitutions, the borders of the overlap, the panel cap, Close with Ctrl, the job closing,
// the select tool's clicks on panels and the drawing of the names and cut lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/kcCadTool.h"
#include "forms/toolpath/uiToolpathDicerDialog.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

using Dicer = uiToolpathDicerDialog;

// Each test gets a dicer with its own manager over the 2500 x 1200 block. The constructor's body
// attaches the fake window first and then initialises the dialog, so a test starts with the
// controls already loaded.
struct ToolpathDicer : ::testing::Test {
    ToolpathDicer()
    {
        // The table must be in before OnInitDialog, since the labels are read from it: string 125
        // becomes the units label "mm", and "Panel %s" with the name T2 becomes the list entry
        // "Panel T2".
        SetStringTable({{125, "mm"}, {126, "inches"}, {801, "Panel %s"}, {802, "Too many panels"}});
        EXPECT_TRUE(block.SetBlock(true, 2500, 1200, 20, 0, {0, 0}, 0));
        dicer.Attach(&window);
        dicer.OnInitDialog();
    }
    ~ToolpathDicer() override
    {
        // The window is declared after the dicer and so is destroyed before it. Detaching here
        // keeps the dicer from holding a pointer to a window that is already gone.
        dicer.Attach(static_cast<utIDialogWindow*>(nullptr));
        SetStringTable({});
    }
    // Enters a size and a mode as a user would, without asking for a tiling; a test follows it
    // with the tiling command or with Calculate. Mode 0 is panels, 1 is columns and any other
    // number is rows.
    void Type(double width, double height, double overlap, int mode)
    {
        // to_string writes six decimals, so a width of 0.001 reaches the control as "0.001000" and
        // is not lost to rounding.
        window.SetControlText(Dicer::kWidth, std::to_string(width));
        window.SetControlText(Dicer::kHeight, std::to_string(height));
        window.SetControlText(Dicer::kOverlap, std::to_string(overlap));
        dicer.OnCommand(mode == 0 ? Dicer::kModePanels : mode == 1 ? Dicer::kModeColumns : Dicer::kModeRows);
        // The checks are set by hand after the command so that exactly one of the three mode
        // buttons is on when the dicer next reads them.
        window.SetCheck(Dicer::kModePanels, mode == 0);
        window.SetCheck(Dicer::kModeColumns, mode == 1);
        window.SetCheck(Dicer::kModeRows, mode == 2);
    }
    // Passes false and may return null as long as nothing has been tiled, so a test checks the
    // result before using it or tiles first.
    mcDicedPanelManager* Tiling() { return manager.GetDicedPanelManager(false); }

    testsupport::ScopedUnits units{true};
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    // Both hooks hand out the fixture's block. It is declared before them and therefore outlives
    // them.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    Dicer dicer{&manager};
    testsupport::FakeDialogWindow window{Dicer::Template()};
};

TEST_F(ToolpathDicer, ColumnsTakeTheBlocksHeightAndTheHeightControlsAreOff)
{
    // The typed height of 300 must have no effect in column mode: the panels below are 1200 high,
    // as the block is.
    Type(1000, 300, 0, 1);
    dicer.OnCommand(Dicer::kTiling);
    mcDicedPanelManager* tiling = Tiling();
    ASSERT_NE(tiling, nullptr);
    EXPECT_TRUE(tiling->IsEnabled());
    // 2500 / 1000 is 2.5, and the remaining half column still needs a panel of its own, which
    // makes three.
    ASSERT_EQ(tiling->GetPanelCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tiling->GetPanel(i)->GetName(), "T" + std::to_string(i + 1));
        EXPECT_DOUBLE_EQ(tiling->GetPanel(i)->GetBox().height(), 1200);
    }
    EXPECT_EQ(window.GetCount(Dicer::kPanels), 3);
    EXPECT_EQ(window.GetItemText(Dicer::kPanels, 1), "Panel T2");
    for (int id : {Dicer::kHeightLabel, Dicer::kHeight, Dicer::kHeightUnits})
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    EXPECT_TRUE(window.IsControlEnabled(Dicer::kWidth));
    EXPECT_EQ(window.GetControlText(Dicer::kWidthUnits), "mm");
    // The fallbacks 0 and -1 differ from the expected values, so these two checks fail if the
    // dicer did not store the width and the mode.
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Dicer::kSection, "PanelWidth", 0), 1000);
    EXPECT_EQ(ProfileGetInt(Dicer::kSection, "DoPanelTileMode", -1), 1);
}

TEST(DicerBordersRule, TheOverlapSetsTheInnerOverlapsAndInModeZeroTheOuterLeftAndBottom)
{
    // The sign of the overlap is dropped: -10 and 10 both give an inner overlap of 10. Only mode 0
    // carries it to the left and bottom borders as well, and an overlap of zero leaves the flags
    // off.
    struct Case {
        double overlap;
        int mode;
        double inner, outer;
        bool flags;
    } cases[] = {{-10, 1, 10, 0, true}, {-10, 0, 10, 10, true}, {10, 2, 10, 0, true}, {0, 0, 0, 0, false}};
    for (const Case& c : cases) {
        const mcDicedBorders b = DicerBorders(c.overlap, c.mode);
        EXPECT_EQ(b.ColumnOverlap, c.inner) << c.overlap << " mode " << c.mode;
        EXPECT_EQ(b.RowOverlap, c.inner);
        EXPECT_EQ(b.UseColumnOverlap, c.flags);
        EXPECT_EQ(b.UseRowOverlap, c.flags);
        EXPECT_EQ(b.Left, c.outer);
        EXPECT_EQ(b.Bottom, c.outer);
        EXPECT_FALSE(b.UseLeft || b.UseBottom || b.UseRight || b.UseTop);
        EXPECT_EQ(b.Right + b.Top, 0);
    }
}

TEST_F(ToolpathDicer, TooManyPanelsAreRefusedBeforeTheTilingIsAsked)
{
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    // A count of -1 stands for no tiling at all, and messages is the running total of boxes. The
    // first case would need 2,500,000 x 1,200,000 panels, more than a 32-bit int holds. A zero
    // width is refused without a box. The last case gives 5 x 3 = 15 panels and has to stay last,
    // because the -1 of the others relies on no tiling having been made yet.
    struct Case {
        double width, height;
        int mode;
        int panels;
        size_t messages;
    } cases[] = {{0.001, 0.001, 0, -1, 1}, {0.001, 5, 1, -1, 2}, {0, 500, 0, -1, 2}, {500, 400, 0, 15, 2}};
    for (const Case& c : cases) {
        Type(c.width, c.height, 0, c.mode);
        dicer.Calculate();
        EXPECT_EQ(Tiling() ? Tiling()->GetPanelCount() : -1, c.panels) << c.width;
        EXPECT_EQ(boxes.Boxes().size(), c.messages) << c.width;
    }
}

TEST_F(ToolpathDicer, CtrlOnCloseKeepsItOpenAndAClosedJobHidesItAndTurnsTilingOff)
{
    bool ctrl = true;
    std::vector<bool> shows;
    // Records each show or hide request, so the test can check their order and also that none was
    // made.
    dicer.show = [&](bool shown) { shows.push_back(shown); };
    utAppHooks hooks;
    // The lambda reads ctrl by reference, so changing the variable later releases the key without
    // installing the hooks again.
    hooks.isKeyDown = [&](int key) { return key == kKeyControl && ctrl; };
    testsupport::ScopedHooks<utAppHooks, &InstallAppHooks> keys(hooks);
    Type(1000, 600, 0, 0);
    dicer.OnCommand(Dicer::kTiling);
    ASSERT_TRUE(Tiling()->IsEnabled());
    dicer.OnCommand(Dicer::kClose);
    EXPECT_TRUE(dicer.IsShown());
    EXPECT_TRUE(shows.empty());
    ctrl = false;
    // Accounts for the single true in the record; the closing of the document then adds the single
    // false.
    dicer.ShowAndRefresh();
    dicer.OnDocumentClosed();
    EXPECT_FALSE(dicer.IsShown());
    EXPECT_EQ(shows, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Tiling()->IsEnabled());
}

// Command 33354 reaches the dicer as a plain form: its cancel hides it with tiling off, its refresh
// shows it again and reloads the controls.
TEST_F(ToolpathDicer, TheCommandsCancelHidesAndTurnsTilingOffAndItsRefreshShowsAndReloads)
{
    std::vector<bool> shows;
    dicer.show = [&](bool shown) { shows.push_back(shown); };
    Type(1000, 600, 0, 0);
    dicer.OnCommand(Dicer::kTiling);
    ASSERT_TRUE(Tiling()->IsEnabled());
    // The calls go through the base class, as they do for a caller that knows the dicer only as a
    // form.
    utTaskPanelDlg& form = dicer;
    form.Refresh();
    ASSERT_TRUE(dicer.IsShown());
    form.OnCancel();
    EXPECT_FALSE(dicer.IsShown());
    EXPECT_FALSE(Tiling()->IsEnabled());
    // Sets the check against the real state, so that the refresh has something to correct.
    window.SetCheck(Dicer::kTiling, true);
    form.Refresh();
    EXPECT_TRUE(dicer.IsShown());
    EXPECT_EQ(shows, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(window.GetCheck(Dicer::kTiling)) << "reloaded from the tiling, which stays off";
    EXPECT_FALSE(window.IsControlEnabled(Dicer::kWidth));
}

TEST_F(ToolpathDicer, ASelectClickInsideAPanelChoosesItAndOutsideSelectsAsUsual)
{
    Type(1000, 300, 0, 1);
    dicer.OnCommand(Dicer::kTiling);
    ASSERT_EQ(Tiling()->GetPanelCount(), 3);
    ASSERT_EQ(Tiling()->GetCurrentPanel(), 0);
    // x = 1500 lies in the second column, from 1000 to 2000, which is index 1. The list's
    // selection has to follow the click.
    EXPECT_TRUE(SelectPanelAt({1500, 600}));
    EXPECT_EQ(Tiling()->GetCurrentPanel(), 1);
    EXPECT_EQ(window.GetCurSel(Dicer::kPanels), 1);
    // x = 3000 is past the block's 2500, so the click is not taken and the current panel stays as
    // it was.
    EXPECT_FALSE(SelectPanelAt({3000, 600}));
    EXPECT_EQ(Tiling()->GetCurrentPanel(), 1);
    dicer.HideAndDisable();
    EXPECT_FALSE(SelectPanelAt({500, 600})) << "a hidden dicer takes no clicks";
}

TEST_F(ToolpathDicer, NamesTooWideForTheirBoxesAreLeftOutAndTheCutLinesDrawn)
{
    Type(1000, 600, 0, 0);
    dicer.OnCommand(Dicer::kTiling);
    ASSERT_EQ(Tiling()->GetPanelCount(), 6);
    // At 1 unit per pixel a panel is 1000 x 600 pixels and has room for its name. At 500 it
    // shrinks to 2 x 1.2 pixels and the name is dropped, while the cut lines are still expected.
    struct Case {
        double unitsPerPixel;
        size_t names;
    } cases[] = {{1, 6}, {500, 0}};
    for (const Case& c : cases) {
        testsupport::RecordingGraphicsView view;
        view.unitsPerPixel = c.unitsPerPixel;
        dicer.DrawPanels(view, false);
        const auto texts = view.CallsOf("text");
        EXPECT_EQ(texts.size(), c.names) << c.unitsPerPixel;
        if (!texts.empty()) {
            EXPECT_EQ(texts[0].text, "T1");
            EXPECT_EQ(texts[0].colour, 0x0000C8u) << "the current panel's name in red";
            EXPECT_EQ(texts[1].colour, 0xB4B4B4u);
        }
        // Two column lines across the full height and one row line across the full width.
        std::vector<std::vector<gePoint2>> lines;
        // Only polylines in the cut lines' colour are kept, so that anything else drawn as a
        // polyline does not disturb the count or the indices below.
        for (const auto& call : view.CallsOf("polyline"))
            if (call.colour == 0x00C8C8u)
                lines.push_back(call.points);
        ASSERT_EQ(lines.size(), 3u) << c.unitsPerPixel;
        EXPECT_EQ(lines[0][0].y, 0);
        EXPECT_EQ(lines[0][1].y, 1200);
        EXPECT_EQ(lines[2][0].x, 0);
        EXPECT_EQ(lines[2][1].x, 2500);
    }
    // Full-height columns 12.5 pixels wide: tall enough for a name, too narrow for "T1".
    Type(1000, 0, 0, 1);
    // Column mode takes its height from the block, so the typed zero does no harm here, unlike the
    // zero width in the panel cap test.
    dicer.Calculate();
    ASSERT_EQ(Tiling()->GetPanelCount(), 3);
    testsupport::RecordingGraphicsView narrow;
    // 1000 / 80 is 12.5 pixels across and 1200 / 80 is 15 pixels up, so it is the width alone that
    // rules the names out.
    narrow.unitsPerPixel = 80;
    dicer.DrawPanels(narrow, false);
    EXPECT_TRUE(narrow.CallsOf("text").empty());
}

} // namespace
