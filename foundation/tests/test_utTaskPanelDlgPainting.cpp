// What the form base tells its window to paint: the colour behind each static and button, the
// background and images (32-bit bitmaps only), group boxes and the images inside them, anchored
// images, the datum pictures, image tooltips and the class names a form answers to.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using testsupport::FakeDialogWindow;

// Keeps the paint calls in the order they arrive, so a test can compare whole lists and notice
// extra, missing or reordered draws.
struct RecordingPainter : utIFormPainter {
    void FillBackground(std::uint32_t colour) override { fills.push_back(colour); }
    // The painter is not told an image id, so the width stands in for it: the fixture gives each
    // bitmap a different one.
    void DrawImage(const utAlphaBitmap& bitmap, int x, int y) override { drawn.push_back({bitmap.width, x, y}); }
    struct Draw {
        int width, x, y;
        // Needed for comparing vectors of Draw with EXPECT_EQ.
        bool operator==(const Draw&) const = default;
    };
    std::vector<std::uint32_t> fills;
    std::vector<Draw> drawn;
};

// A 32-bit bitmap resource whose width tells the images apart.
utBitmapResource Bitmap(int width, int height = 4, int bits = 32)
{
    // Rows are packed without padding: 11 x 4 pixels at 32 bits take 176 bytes, and 14 x 4 at 24
    // bits take 168.
    return {width, height, bits, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * bits / 8), 200)};
}

constexpr int kBox = 1986, kStaticInBox = 1201, kStatic = 1202, kTaskButton = 1203, kButton = 1204, kEdit = 1205;

// Box (0,0)-(100,100); a static inside; outside it a static, a task-panel button, a plain button and an edit.
void AddControls(FakeDialogWindow& window)
{
    window.AddChild({kBox, utControlKind::GroupBox, {0, 0, 100, 100}, true, false});
    window.AddChild({kStaticInBox, utControlKind::Static, {10, 10, 60, 30}, true, false});
    window.AddChild({kStatic, utControlKind::Static, {110, 10, 160, 30}, true, false});
    utDialogChild taskButton{kTaskButton, utControlKind::Button, {110, 40, 160, 60}, true, false};
    // This flag is what separates the button from the plain one below: in a framed form it takes
    // the button colour, while the plain one keeps the background.
    taskButton.taskPanelButton = true;
    window.AddChild(taskButton);
    window.AddChild({kButton, utControlKind::Button, {110, 70, 160, 90}, true, false});
    window.AddChild({kEdit, utControlKind::Edit, {110, 100, 160, 120}, true, false});
}

TEST(TaskPanelFormColours, EachControlTakesTheBoxsTheButtonOrTheBackgroundColour)
{
    // kNone lies outside the 24-bit colours and means that the setter is not called, so the case
    // runs with that colour unset.
    constexpr std::uint32_t kNone = 0xFFFFFFFFu, kBack = 0xF4ECE6, kButtonColour = 0x00ABCD, kBoxColour = 0x2233CC;
    struct Case {
        const char* what;
        bool framed;
        std::uint32_t background, button, box;
        int id;
        std::optional<std::uint32_t> colour;
    };
    // A static takes its box's colour if the box has one, otherwise the background. A task-panel
    // button takes the button colour only when the form is framed and that colour is set. No value
    // means the control keeps its default look, as the edit and the unknown id do.
    const Case cases[] = {
        {"unset background: pure red", false, kNone, kNone, kNone, kStatic, 255u},
        {"static outside", false, kBack, kButtonColour, kNone, kStatic, kBack},
        {"box without a colour: the background", false, kBack, kNone, kNone, kStaticInBox, kBack},
        {"static in a box", false, kBack, kButtonColour, kBoxColour, kStaticInBox, kBoxColour},
        {"framed: the task-panel button", true, kBack, kButtonColour, kNone, kTaskButton, kButtonColour},
        {"framed, no button colour", true, kBack, kNone, kNone, kTaskButton, kBack},
        {"not framed: the task-panel button", false, kBack, kButtonColour, kNone, kTaskButton, kBack},
        {"framed: a plain button", true, kBack, kButtonColour, kNone, kButton, kBack},
        {"an edit: the default", false, kBack, kButtonColour, kNone, kEdit, std::nullopt},
        {"no such control", false, kBack, kButtonColour, kNone, 4242, std::nullopt},
    };
    for (const Case& c : cases) {
        // Window and form are made anew for each case, so colours set for one row cannot reach the
        // next.
        FakeDialogWindow window;
        AddControls(window);
        utTaskPanelDlg form;
        form.Attach(&window);
        // Initialisation records the group boxes, so it comes before a box is given its colour.
        ASSERT_TRUE(form.OnInitDialog());
        form.SetFramed(c.framed);
        if (c.background != kNone)
            form.SetBackgroundColour(c.background);
        if (c.button != kNone)
            form.SetButtonColour(c.button);
        if (c.box != kNone)
            form.UpdateGroupBoxBrush(kBox, c.box);
        EXPECT_EQ(form.GetControlColour(c.id), c.colour) << c.what;
    }

    // A dialog made from a template paints as the toolkit does.
    FakeDialogWindow window;
    AddControls(window);
    utTaskPanelDlg dialog(272);
    dialog.Attach(&window);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.GetControlColour(kStatic), std::nullopt);
}

TEST(TaskPanelFormColours, MovedBoxesCountOnceRescanned)
{
    FakeDialogWindow window;
    AddControls(window);
    utTaskPanelDlg form;
    form.Attach(&window);
    ASSERT_TRUE(form.OnInitDialog());
    form.SetBackgroundColour(0x111111);
    window.MoveControl(kBox, {100, 0, 200, 100}); // now around kStatic
    EXPECT_EQ(form.GetControlColour(kStatic), 0x111111u);
    form.RescanGroupBoxes();
    // The recorded box is now (100,0)-(200,100). It holds kStatic at (110,10), which takes the new
    // colour, and no longer kStaticInBox at (10,10), which falls back to the background.
    form.UpdateGroupBoxBrush(kBox, 0x445566);
    EXPECT_EQ(form.GetControlColour(kStatic), 0x445566u);
    EXPECT_EQ(form.GetControlColour(kStaticInBox), 0x111111u);
    // A rescan replaces the recorded boxes; appending would leave two entries here.
    ASSERT_EQ(form.GetGroupBoxes().size(), 1u);
}

// Images 91001 (outside the box), 91002 (inside), 91003 (outside, off), 91004 (24-bit bitmap),
// 91005 (bitmap too short).
class ImageFormTest : public ::testing::Test {
protected:
    ImageFormTest()
    {
        // Each bitmap is registered under the id of its static and before the form is initialised,
        // so it is there when the form looks for it.
        RegisterBitmapResource(91001, Bitmap(11));
        RegisterBitmapResource(91002, Bitmap(12));
        RegisterBitmapResource(91003, Bitmap(13));
        RegisterBitmapResource(91004, Bitmap(14, 4, 24));
        utBitmapResource shortBitmap = Bitmap(15);
        // 15 x 4 pixels need 240 bytes; with 239 the bitmap is incomplete and the image gets none.
        shortBitmap.bits.pop_back();
        RegisterBitmapResource(91005, shortBitmap);
        window.AddChild({kBox, utControlKind::GroupBox, {0, 0, 100, 100}, true, false});
        window.AddChild({91001, utControlKind::Static, {120, 10, 131, 14}, true, true});
        window.AddChild({91002, utControlKind::Static, {20, 30, 32, 34}, true, true});
        // Hidden, so the image starts switched off until a test sets its state to 1.
        window.AddChild({91003, utControlKind::Static, {140, 10, 153, 14}, false, true});
        window.AddChild({91004, utControlKind::Static, {160, 10, 174, 14}, true, true});
        window.AddChild({91005, utControlKind::Static, {180, 10, 195, 14}, true, true});
        window.AddChild({1300, utControlKind::Edit, {120, 50, 170, 70}, true, false});
        form.Attach(&window);
        // EXPECT and not ASSERT, because the ASSERT macros return from the function in a way a
        // constructor does not allow.
        EXPECT_TRUE(form.OnInitDialog());
    }

    // The form keeps a pointer to this window, so the window is declared first and destroyed after
    // it.
    FakeDialogWindow window;
    utTaskPanelDlg form;
    RecordingPainter painter;
};

TEST_F(ImageFormTest, TheFormPaintsItsBackgroundAndTheImagesOutsideBoxesThatAreOn)
{
    form.Paint(painter);
    EXPECT_EQ(painter.fills, std::vector<std::uint32_t>{255u}); // never set: pure red
    // 91002 is the box's, 91003 is off, 91004 and 91005 have no 32-bit bitmap.
    EXPECT_EQ(painter.drawn, (std::vector<RecordingPainter::Draw>{{11, 120, 10}}));
    EXPECT_EQ(form.FindImage(91004)->bitmap, nullptr);
    EXPECT_EQ(form.FindImage(91005)->bitmap, nullptr);

    // Switching the state is enough for the next Paint to include 91003; the false merely leaves
    // out the repaint request.
    form.SetImageState(91003, 1, false);
    form.SetFramed(true); // a framed form leaves its background to the panel
    RecordingPainter framed;
    form.Paint(framed);
    EXPECT_TRUE(framed.fills.empty());
    EXPECT_EQ(framed.drawn, (std::vector<RecordingPainter::Draw>{{11, 120, 10}, {13, 140, 10}}));

    // The box paints its own, offset by its corner; another box or a switched-off image nothing.
    RecordingPainter box;
    // Positions are relative to the box, but its corner is (0,0) here, so image 91002 still
    // appears at (20,30).
    form.PaintImagesInBox(kBox, box);
    EXPECT_EQ(box.drawn, (std::vector<RecordingPainter::Draw>{{12, 20, 30}}));
    form.SetImageState(91002, 0, false);
    RecordingPainter off;
    form.PaintImagesInBox(kBox, off);
    // Both calls write to the same painter, so one empty list covers the switched-off image and
    // the unknown box.
    form.PaintImagesInBox(4242, off);
    EXPECT_TRUE(off.drawn.empty());
}

TEST_F(ImageFormTest, AnchoredImagesKeepTheirDistanceToTheirControl)
{
    // The distances are measured now, with 1300 at (120,50)-(170,70): 120 - 120 = 0 to the left
    // edge, and 70 - 14 = 56 from the image's bottom to the control's.
    ASSERT_TRUE(form.AnchorImage(91001, 1300, kAnchorLeft));  // 0 from the left, 56 above the bottom
    ASSERT_TRUE(form.AnchorImage(91003, 1300, kAnchorRight)); // 30 left of its right edge
    EXPECT_FALSE(form.AnchorImage(4242, 1300, kAnchorLeft));
    window.MoveControl(1300, {150, 80, 210, 100});
    // Drops earlier repaint requests, so the list below holds what repositioning alone asked for.
    window.invalidated.clear();
    form.RepositionAnchoredImages();
    // The control's bottom is now 100, so the image's bottom is 100 - 56 = 44; its left edge is
    // 150 + 0. For 91003 the right edge counts: 210 - 30 = 180.
    EXPECT_EQ(form.FindImage(91001)->rect, (utRect{150, 40, 161, 44}));
    EXPECT_EQ(form.FindImage(91003)->rect, (utRect{180, 40, 193, 44}));
    // Each moved image asks for its old rectangle and then its new one; without the old one the
    // picture would stay visible where it was.
    EXPECT_EQ(window.invalidated,
              (std::vector<utRect>{{120, 10, 131, 14}, {150, 40, 161, 44}, {140, 10, 153, 14}, {180, 40, 193, 44}}));
    // Painting follows the control too.
    window.MoveControl(1300, {0, 200, 60, 220});
    // No RepositionAnchoredImages call is needed: Paint itself places the image at 220 - 56 - 4 =
    // 160. 91003 is anchored too but still off, so it is not drawn.
    form.Paint(painter);
    EXPECT_EQ(painter.drawn, (std::vector<RecordingPainter::Draw>{{11, 0, 160}}));
}

TEST_F(ImageFormTest, ImageRectanglesAreTakenFromTheirStaticsAgain)
{
    window.MoveControl(91002, {200, 200, 212, 204});
    // The form works on its own copy of the rectangle, so moving the static has no effect until
    // RefreshImageRects.
    EXPECT_EQ(form.FindImage(91002)->rect, (utRect{20, 30, 32, 34}));
    form.RefreshImageRects();
    EXPECT_EQ(form.FindImage(91002)->rect, (utRect{200, 200, 212, 204}));
    EXPECT_EQ(form.FindImage(91001)->rect, (utRect{120, 10, 131, 14}));
}

TEST_F(ImageFormTest, AnImageToolTipCoversTheImagesRectangle)
{
    struct Tips : utIToolTipControl {
        void AddTool(int toolId, const utRect& rect) override { tools.emplace_back(toolId, rect); }
        std::vector<std::pair<int, utRect>> tools;
    } tips;
    EXPECT_TRUE(form.AddImageToolTip(91003, 7, tips));
    EXPECT_FALSE(form.AddImageToolTip(4242, 8, tips));
    // One entry, under the caller's tool id and with the image's rectangle: the unknown image
    // added no tool.
    EXPECT_EQ(tips.tools, (std::vector<std::pair<int, utRect>>{{7, {140, 10, 153, 14}}}));
}

TEST(TaskPanelFormDatum, TheImageOfTheOriginCodeIsOnAndOnlyTheLastCallRepaints)
{
    FakeDialogWindow window;
    // The rectangles differ by id, 998 starting at x = 9980 and 1002 at 10020, so an invalidated
    // rectangle tells which image asked for it.
    for (int id = 998; id <= 1002; ++id)
        window.AddChild({id, utControlKind::Static, {10 * id, 0, 10 * id + 8, 8}, true, true});
    utTaskPanelDlg form;
    form.Attach(&window);
    ASSERT_TRUE(form.OnInitDialog());
    // Origin codes: lower left, lower right, upper right, upper left, centre.
    const int imageOfCode[] = {998, 999, 1002, 1001, 1000};
    for (int code = 0; code < 5; ++code) {
        window.invalidated.clear();
        utTaskPanelDlg::ShowDatumPositionImages(code, &form);
        for (int id = 998; id <= 1002; ++id)
            EXPECT_EQ(form.FindImage(id)->state, id == imageOfCode[code] ? 1 : 0) << code << " " << id;
        // Five states are set but a single repaint is requested, with the rectangle of 1002 for
        // each code.
        EXPECT_EQ(window.invalidated, std::vector<utRect>{form.FindImage(1002)->rect});
    }
    utTaskPanelDlg::ShowDatumPositionImages(0, nullptr); // no form: nothing
}

TEST(TaskPanelFormKeys, ACtrlOnlyShortcutDoesNotFireWithShift)
{
    std::vector<int> commands;
    int mainWindow = 0;
    // The hooks are filled by position: the main window, one left empty, then the command poster.
    testsupport::ScopedWindowHooks hooks(utWindowHooks{[&] { return reinterpret_cast<WindowHandle>(&mainWindow); },
                                                       {},
                                                       [&](int command) { commands.push_back(command); }});
    utTaskPanelDlg form;
    form.AddAccelerator('S', true, false, 57603);
    // The arguments are key, Shift, Ctrl. An accelerator must match both modifiers exactly, so
    // Ctrl+Shift+S is not Ctrl+S and the key is left for others.
    EXPECT_FALSE(form.PreTranslateKeyDown('S', true, true));
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(form.PreTranslateKeyDown('S', false, true));
    EXPECT_EQ(commands, std::vector<int>{57603});
    // Enter is never the form's: it is not consumed and closes nothing.
    EXPECT_FALSE(form.PreTranslateKeyDown(0x0D, false, false));
}

TEST(TaskPanelFormBitmaps, OnlyWhole32BitBitmapsDecode)
{
    // Two pixels a row, bottom row first: blue, green, red, alpha.
    utBitmapResource bitmap{2, 2, 32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
    auto picture = DecodeAlphaBitmap(bitmap);
    ASSERT_NE(picture, nullptr);
    // The bytes 9, 10, 11, 12 become one value with blue lowest and alpha highest. Pixel (1,1) is
    // the second of the row stored first, bytes 5 to 8.
    EXPECT_EQ(picture->At(0, 0), 0x0C0B0A09u); // the top row is the second stored
    EXPECT_EQ(picture->At(1, 1), 0x08070605u);
    bitmap.bits.pop_back();
    EXPECT_EQ(DecodeAlphaBitmap(bitmap), nullptr);
    // Two rows of two pixels at 24 bits fit in 16 bytes, so it is the depth and not the length
    // that is refused.
    EXPECT_EQ(DecodeAlphaBitmap(utBitmapResource{2, 2, 24, std::vector<std::uint8_t>(16)}), nullptr);
    EXPECT_EQ(DecodeAlphaBitmap(utBitmapResource{0, 2, 32, {}}), nullptr);
    EXPECT_EQ(LoadAlphaBitmap(-77), nullptr);
}

TEST(TaskPanelFormClasses, AFormAnswersToTheNamesItsClassesDeclare)
{
    struct Base : utTaskPanelDlg {
        // Base constructors run first and each adds its name, so a TwoRail object collects both
        // while a plain Base has just this one.
        Base() { DeclareFormClass("uiSweepFormBase"); }
    };
    struct TwoRail : Base {
        TwoRail() { DeclareFormClass("ui2RailSweepForm"); }
    };
    TwoRail form;
    EXPECT_TRUE(form.IsFormOf("uiSweepFormBase"));
    EXPECT_TRUE(form.IsFormOf("ui2RailSweepForm"));
    // Names are compared whole: this one is merely the beginning of a declared name.
    EXPECT_FALSE(form.IsFormOf("uiSweepForm"));
    EXPECT_FALSE(Base().IsFormOf("ui2RailSweepForm"));
}

} // namespace
