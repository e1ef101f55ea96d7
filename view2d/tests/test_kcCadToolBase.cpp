// The interactive tool base, the tool list and the rubber band, against the 2D view on a
// recording surface.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingDrawSurface.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcCadView.h"
#include "view2d/kcRubberBand.h"
#include "view2d/kcSnapManager.h"

namespace {

// A 300 x 200 view, 2 pixels a job unit, the origin at the bottom-left pixel.
class ToolBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.SetSurface(&surface);
        ASSERT_TRUE(view.OnSize(300, 200));
        // Pixel y runs downwards, so with the origin on the bottom row, 199, the job point (10,
        // 20) lands on pixel (20, 199 - 40) = (20, 159). The rubber band's expected corners rest
        // on this.
        view.SetMapping({0, 0}, 2);
    }

    testsupport::ScopedSettings settings;
    // Declared before the view, which keeps using it through SetSurface, so it is destroyed after
    // the view.
    testsupport::RecordingDrawSurface surface{300, 200};
    kcCadView view;
};

// A tool that logs what the list tells it.
struct LoggingTool : kcCadTool {
    // The log belongs to the test and must outlive the tool. In the initialiser the inner name is
    // the parameter, which hides the member.
    LoggingTool(std::string name, std::vector<std::string>* log) : kcCadTool(name, name, nullptr), log(log) {}
    bool Activate(kcICadView*) override
    {
        log->push_back("activate " + GetName());
        return true;
    }
    void Deactivate(kcICadView*) override { log->push_back("deactivate " + GetName()); }
    std::vector<std::string>* log;
};

TEST_F(ToolBase, TheListActivatesByNameAndAnUnknownNameChangesNothing)
{
    // Declared before the list, so the tools' pointers to it stay valid until the list has
    // destroyed them.
    std::vector<std::string> log;
    kcCadToolList list;
    list.Add(std::make_unique<LoggingTool>("kcSelectTool", &log));
    list.Add(std::make_unique<LoggingTool>("kcPanTool", &log));
    EXPECT_EQ(list.GetActive(), list.GetAt(0)) << "the first tool added is current";

    // The name has to be looked up before the current tool is deactivated; otherwise a wrong name
    // would leave the job with a tool that was already shut down.
    EXPECT_FALSE(list.ActivateTool("kcNoSuchTool", &view));
    EXPECT_TRUE(log.empty()) << "the current tool is neither deactivated nor changed";
    EXPECT_EQ(list.GetActive(), list.GetAt(0));

    EXPECT_TRUE(list.ActivateTool("KCPANTOOL", &view)) << "names compare without case";
    EXPECT_TRUE(list.ActivateTool("kcPanTool", &view)) << "the current tool is activated again";
    // The old tool is told to stop before the new one starts. Activating the current tool again
    // runs the same pair on it, which gives the last two entries.
    EXPECT_EQ(log, (std::vector<std::string>{"deactivate kcSelectTool", "activate kcPanTool", "deactivate kcPanTool",
                                             "activate kcPanTool"}));
    EXPECT_EQ(list.GetActive(), list.GetAt(1));

    LoggingTool unnamed("", &log);
    EXPECT_FALSE(unnamed.IsNamed("")) << "an empty name names no tool, not even one without a name";
    EXPECT_TRUE(list.GetAt(0)->IsNamed("kcselecttool"));
}

// A snap manager that snaps every point to (7, 8) with the code it is given (none for 0).
struct FixedSnap : kcISnapService {
    // Ignores the tolerance, the reference and the view, so a test controls the result through the
    // code alone. With code 0 the input is still copied to the output, and the cursor is optional.
    int Snap(const gePoint2& in, gePoint2& out, double, int* cursor, const gePoint2&, kcICadView*) override
    {
        out = code ? gePoint2{7, 8} : in;
        if (cursor)
            *cursor = GetCursor(code);
        return code;
    }
    int code = 5;
    bool lengths = true;
    bool SnapsLengths() const override { return lengths; }
};

// A tool whose own anchor snap fixes x at 1 (code 12) or y at 2 (code 13).
struct AnchorTool : kcCadTool {
    AnchorTool() : kcCadTool("kcAnchorTool", "kcAnchorTool", nullptr) {}
    // Writes the output even when it returns false, so a caller must go by the return value and
    // not by a changed point. The y version does the same.
    bool SnapToAnchorX(kcICadView*, const gePoint2& in, gePoint2& out) override
    {
        out = {1, in.y};
        return anchorX;
    }
    bool SnapToAnchorY(kcICadView*, const gePoint2& in, gePoint2& out) override
    {
        out = {in.x, 2};
        return anchorY;
    }
    bool anchorX = false;
    bool anchorY = false;
};

TEST_F(ToolBase, SnappingIsOffWithShiftOrWhenTheToolDoesNotSnap)
{
    FixedSnap grid;
    AnchorTool tool;
    tool.SetSnapService(&grid);
    const gePoint2 in{3.2, 4.7};
    // The values -1 and 99 cannot come from a snap here, so they show what a refused call writes:
    // the code is cleared to 0 and the point is left alone.
    gePoint2 out{-1, -1};
    int code = 99;

    EXPECT_FALSE(tool.SnapPoint(&view, in, out, nullptr, {}, &code)) << "snapping is off in the base";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, gePoint2(-1, -1));

    tool.SetSnapping(true);
    {
        bool shift = true;
        utAppHooks hooks;
        // Answers for the Shift key alone. The hooks are scoped to this block, so the calls after
        // it run with Shift no longer reported as held.
        hooks.isKeyDown = [&](int key) { return shift && key == kKeyShift; };
        testsupport::ScopedAppHooks keys{hooks};
        code = 99;
        EXPECT_FALSE(tool.SnapPoint(&view, in, out, nullptr, {}, &code)) << "a grid point under the cursor, Shift held";
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, gePoint2(-1, -1)) << "the point is left as it was";
    }
    int cursor = 0;
    EXPECT_TRUE(tool.SnapPoint(&view, in, out, &cursor, {}, &code));
    EXPECT_EQ(code, 5);
    EXPECT_EQ(cursor, 468);
    EXPECT_EQ(out, gePoint2(7, 8));

    // A false result has two forms: with snapping off or Shift held the output is untouched, but
    // when the manager finds nothing it holds a copy of the input. Callers cannot rely on either
    // one from the return value alone.
    grid.code = 0;
    EXPECT_FALSE(tool.SnapPoint(&view, in, out, &cursor, {}, &code)) << "nothing snaps";
    EXPECT_EQ(out, in) << "the manager copies the point";
}

// Each row switches on the tool's own anchors, sets the manager's code and gives the expected
// code, point and cursor. One fixed axis from the tool and the other from the manager merge into
// code 4. Where the manager fixes one axis alone, the free one is moved so that its distance from
// the reference is a round length: 7 - 0.25 = 6.75 becomes 7, so x ends at 7.25.
TEST_F(ToolBase, AnchorSnapsCombineWithTheManagersAndLengthsComeOutNice)
{
    FixedSnap manager;
    AnchorTool tool;
    tool.SetSnapService(&manager);
    tool.SetSnapping(true);
    view.SetMapping({0, 0}, 10); // three pixels are 0.3: lengths come to whole units
    const gePoint2 in{3.2, 4.7};
    const gePoint2 reference{0.25, 0.5};
    struct Case {
        bool anchorX, anchorY;
        int managerCode;
        gePoint2 reference;
        int code;
        gePoint2 out;
        int cursor;
    } cases[] = {
        {true, false, 0, {}, 12, {1, 4.7}, 472},         // the tool's x alone
        {false, true, 0, {}, 13, {3.2, 2}, 473},         // the tool's y alone
        {true, false, 2, {}, 4, {1, 8}, 467},            // x from the tool, y from a guide
        {false, true, 12, {}, 4, {7, 2}, 467},           // y from the tool, x from the reference
        {false, false, 2, reference, 2, {7.25, 8}, 466}, // y fixed: x 6.75 from the reference becomes 7
        {false, false, 1, reference, 1, {7, 8.5}, 465},  // x fixed: y 7.5 from the reference becomes 8
        {false, false, 5, reference, 5, {7, 8}, 468},    // a grid point keeps both
    };
    for (const Case& c : cases) {
        tool.anchorX = c.anchorX;
        tool.anchorY = c.anchorY;
        manager.code = c.managerCode;
        // Fresh outputs for each row, so a value left over from the row before cannot satisfy the
        // checks.
        gePoint2 out;
        int code = -1, cursor = -1;
        EXPECT_TRUE(tool.SnapPoint(&view, in, out, &cursor, c.reference, &code)) << c.managerCode;
        EXPECT_EQ(code, c.code) << c.managerCode;
        EXPECT_EQ(out, c.out) << c.managerCode;
        EXPECT_EQ(cursor, c.cursor) << c.managerCode;
    }
    manager.lengths = false;
    tool.anchorX = tool.anchorY = false;
    manager.code = 2;
    gePoint2 out;
    // The cursor and code pointers may both be null. The inputs match the row that gave 7.25, so
    // the x of 7 comes from the length setting alone.
    EXPECT_TRUE(tool.SnapPoint(&view, in, out, nullptr, reference, nullptr));
    EXPECT_EQ(out, gePoint2(7, 8)) << "with kcSM_SnapLengths off the length stays";
}

// The second number decides how coarse the result is: 12.34 becomes 12 at 0.3 but 12.5 at 0.07,
// and 74 at 60 goes up to 100. A half rounds up, 12.5 to 13, a negative length mirrors the
// positive one, and zero stays zero.
TEST(SnapToNiceStep, TheStepFollowsTheSizeOfThreePixels)
{
    const struct {
        double length, unit, nice;
    } cases[] = {
        {12.34, 0.3, 12}, {12.34, 0.07, 12.5}, {-12.34, 0.3, -12},       {12.5, 0.3, 13},
        {74, 60, 100},    {37, 21, 25},        {0.01234, 0.0002, 0.012}, {0, 5, 0},
    };
    // Compared with a tolerance because results such as 0.012 have no exact binary form.
    for (const auto& c : cases)
        EXPECT_NEAR(SnapToNiceStep(c.length, c.unit), c.nice, 1e-12) << c.length << " " << c.unit;
}

// A square takes the larger of the two distances for both axes and keeps each axis's direction:
// from (10, 20) to (7, 21) the distances are -3 and 1, so the corner becomes (7, 23). From the
// centre, the distances go both ways from the start, so a d of (2, 1) gives a box 4 wide and 2
// high.
TEST_F(ToolBase, TheRubberBandsBoxFollowsItsRules)
{
    const gePoint2 start{10, 20};
    const struct {
        gePoint2 current;
        bool fromCentre, square;
        geBox2 box;
    } cases[] = {
        {{7, 21}, false, true, geBox2(start, {7, 23})},     // square only: start to start + (-3, +3)
        {{12, 21}, true, false, geBox2({8, 19}, {12, 21})}, // from centre, d = (2, 1)
        {{12, 21}, true, true, geBox2({8, 18}, {12, 22})},  // both: m = 2 about the start
        {{12, 21}, false, false, geBox2(start, {12, 21})},  // neither
        {{10, 17}, false, true, geBox2(start, {13, 17})},   // dx 0 counts as positive
        {{13, 20}, false, true, geBox2(start, {13, 23})},   // and so does dy 0
    };
    for (const auto& c : cases) {
        kcRubberBand band(true, 0x147878);
        band.Begin({20, 160}, start);
        geBox2 box;
        EXPECT_FALSE(band.GetBox(box)) << "no current point yet";
        // The pixel position is (0, 0) in every row, so the box has to come from the job point.
        band.Update(&view, {0, 0}, c.current, c.fromCentre, c.square, false);
        ASSERT_TRUE(band.GetBox(box));
        EXPECT_EQ(box.min, c.box.min) << c.current.x << " " << c.fromCentre << c.square;
        EXPECT_EQ(box.max, c.box.max) << c.current.x << " " << c.fromCentre << c.square;
    }
}

// Drawing the same outline twice in XOR restores the pixels, so an erase must repeat exactly the
// corners last drawn. The second update therefore makes two calls, the old outline and then the
// new one, and the final erase repeats the new one, which makes four.
TEST_F(ToolBase, TheRubberBandErasesWhatItDrewInXor)
{
    kcRubberBand band(true, 0x147878);
    band.Begin({20, 159}, {10, 20});
    band.Update(&view, {30, 149}, {15, 25}, false, false, true);
    band.Update(&view, {40, 139}, {20, 30}, false, false, true);
    band.Erase(&view, true);
    // The corners as text, "x,y" each.
    std::vector<std::string> drawn;
    for (const auto& call : surface.CallsOf("polyline")) {
        EXPECT_TRUE(call.flag) << "drawn in XOR";
        std::string corners;
        for (const utPixelPoint& p : call.points)
            corners += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
        drawn.push_back(corners);
    }
    // Five points close the outline: from the start along x, to the current corner, back along x
    // and home. The corner (15, 25) is pixel (30, 199 - 50) = (30, 149).
    const std::string first = "20,159 30,159 30,149 20,149 20,159 ";
    const std::string second = "20,159 40,159 40,139 20,139 20,159 ";
    ASSERT_EQ(drawn.size(), 4u) << "draw, erase and draw, erase";
    EXPECT_EQ(drawn[0], first);
    EXPECT_EQ(drawn[1], first);
    EXPECT_EQ(drawn[2], second);
    EXPECT_EQ(drawn[3], second);
    // The direction is still known after the erase. The last point, x 20, lies right of the start
    // at 10, and the next update moves to 5, left of it.
    EXPECT_TRUE(band.IsDraggedLeft() == false);
    band.Update(&view, {0, 0}, {5, 30}, false, false, false);
    EXPECT_TRUE(band.IsDraggedLeft());
}

// A plain arrow moves 4 pixels, which is 2 units at scale 2. Shift makes that five times as far,
// 10 units, and Ctrl a fifth, 0.4. Both together give the fixed distance of 0.25 whatever the
// scale, and a key that is no arrow gives no offset.
TEST_F(ToolBase, ShiftAndCtrlNudgeByTheFixedDistanceAtAnyZoom)
{
    testsupport::ScopedAppDefaultsServices defaults{{}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{kcCadToolFactory{}};
    RegisterView2dServices();
    SetMetric(true);
    SetFixedNudgeDistance(0.25);
    kcCadTool tool("kcSelectTool", "kcSelectTool", nullptr);
    for (double scale : {2.0, 37.5}) {
        view.SetMapping({0, 0}, scale);
        const double step = 4 / scale;
        const struct {
            int key;
            bool shift, ctrl;
            gePoint2 offset;
        } cases[] = {
            {kKeyLeft, false, false, {-step, 0}},    {kKeyUp, true, false, {0, 5 * step}},
            {kKeyRight, false, true, {step / 5, 0}}, {kKeyDown, true, true, {0, -0.25}},
            {kKeyRight, true, true, {0.25, 0}},      {65, true, true, {0, 0}},
        };
        for (const auto& c : cases) {
            const gePoint2 offset = tool.GetNudgeOffset(c.key, &view, c.shift, c.ctrl);
            EXPECT_DOUBLE_EQ(offset.x, c.offset.x) << c.key << " at scale " << scale;
            EXPECT_DOUBLE_EQ(offset.y, c.offset.y) << c.key << " at scale " << scale;
        }
    }
    // The tool is the one made before the loop, so it cannot have kept the old distance. The sign
    // is dropped on the way: with -0.5 the up key still moves up by 0.5.
    SetFixedNudgeDistance(-0.5);
    EXPECT_DOUBLE_EQ(tool.GetNudgeOffset(kKeyUp, &view, true, true).y, 0.5)
        << "the preference's change reaches the tool";
}

TEST_F(ToolBase, AMouseMoveShowsTheCoordinatesInTheStatusBar)
{
    struct StatusShell : IKorvaneAppShell {
        void ShowCursorPosition(double x, double y, double z, bool withZ) override
        {
            shown.push_back(std::to_string(x) + " " + std::to_string(y) + (withZ ? " " + std::to_string(z) : ""));
        }
        std::vector<std::string> shown;
    } shell;
    // The shell is a local object, so the previous one is kept and put back before the test ends.
    IKorvaneAppShell* saved = InstallAppShell(&shell);
    kcCadTool tool("kcSelectTool", "kcSelectTool", nullptr);
    tool.MouseMove(&view, 0, 3, 4, {1.5, -20.25});
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    // The first tool has no document and this one has, which covers both ways of asking for a
    // height. Neither call may report one.
    kcCadTool withJob("kcSelectTool", "kcSelectTool", &document);
    withJob.MouseMove(&view, 0, 3, 4, {1234.5, 0});
    tool.ShowCoordinates({0, 0});
    InstallAppShell(saved);
    // std::to_string writes six decimals, hence the long numbers. The pixel position (3, 4) must
    // not show up in them.
    EXPECT_EQ(shell.shown,
              (std::vector<std::string>{"1.500000 -20.250000", "1234.500000 0.000000", "0.000000 0.000000"}))
        << "without a model there is no height to show";
}

TEST_F(ToolBase, TheCursorTextDrawsAndSavesNothingWhileItsSettingIsOff)
{
    kcCadTool tool("kcSelectTool", "kcSelectTool", nullptr);
    // This is the shared manager and not a local one, so the test sets the option itself before
    // each part instead of relying on its current value.
    kcSnapManager& snapping = kcSnapManager::Get();
    tool.SetSnapService(&snapping);
    snapping.GetSettings().displayCursorText = false;
    tool.DrawCursorText(&view, {40, 50}, {1.5, 2});
    EXPECT_TRUE(surface.calls.empty());
    EXPECT_FALSE(tool.HoldsCursorTextBackground());

    snapping.GetSettings().displayCursorText = true;
    SetMetric(true);
    tool.DrawCursorText(&view, {40, 50}, {1.5, 2});
    const auto texts = surface.CallsOf("text");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "X:1.5") << "each coordinate as the job's lengths show";
    EXPECT_EQ(texts[1].text, "Y:2.0");
    // A single read covers both lines of text. Its left edge is 40 + 5 - 2 = 43 and its top edge
    // 50 + 5 - 2 = 53.
    ASSERT_EQ(surface.CallsOf("read").size(), 1u);
    const utPixelRect saved = surface.CallsOf("read")[0].rect;
    EXPECT_EQ(saved.left, 43) << "the text at the cursor + (5, 5), its top-left corner, grown by 2";
    EXPECT_EQ(saved.top, 53);
    EXPECT_EQ(texts[0].points[0].x, 45);
    EXPECT_EQ(texts[0].points[0].y, 55);
    EXPECT_TRUE(texts[0].flag) << "on a transparent background";
    EXPECT_TRUE(tool.HoldsCursorTextBackground());

    surface.Clear();
    // The saved pixels go back to the place they were read from, and the tool then gives them up,
    // so they cannot be written a second time over newer content.
    tool.OnViewScrolled(&view, {0, 0}, {1, 1});
    ASSERT_EQ(surface.CallsOf("write").size(), 1u) << "a pan puts the pixels back";
    EXPECT_EQ(surface.CallsOf("write")[0].rect.left, saved.left);
    EXPECT_FALSE(tool.HoldsCursorTextBackground());

    surface.Clear();
    // The setting is still on here, so it is DBL_MAX in x that stops the drawing. The valid y is
    // not shown by itself, and no background is read.
    tool.DrawCursorText(&view, {40, 50}, {DBL_MAX, 2});
    EXPECT_TRUE(surface.calls.empty()) << "an unset coordinate shows nothing";
}

} // namespace
