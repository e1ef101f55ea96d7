// The notes dialog on the strict fake window: where it opens, what it reports after OK, and the
// pull of a saved rectangle back inside the screens there are.
#include <gtest/gtest.h>

#include "app/uiNotesDialog.h"
#include "platform/MessageBox.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/shell/FakeWindowFrame.h"

// Found by the checks for the rectangles (declared where the type is).
static bool operator==(const utPixelRect& a, const utPixelRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets a failed check print the four edges in place of the raw bytes of the structure.
static std::ostream& operator<<(std::ostream& out, const utPixelRect& r)
{
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// An edit reports a change of its text however it came, as the toolkit's edits do.
class EchoingWindow : public testsupport::FakeDialogWindow {
public:
    using FakeDialogWindow::FakeDialogWindow;
    // The text is stored before the notice goes out, so a handler that reads the control finds the
    // new text.
    void SetControlText(int id, const std::string& text) override
    {
        FakeDialogWindow::SetControlText(id, text);
        if (form)
            form->OnCommand(id, utNotify::EditChange);
    }
    // Not owned. While it is null, texts are stored without a notice.
    utTaskPanelDlg* form = nullptr;
};

// Two screens side by side that differ in size: the second starts at x = 1920, is 1280 wide and
// ends at 1024, 16 pixels higher than the first.
const std::vector<utPixelRect> kTwoScreens{{0, 0, 1920, 1040}, {1920, 0, 3200, 1024}};

TEST(NotesDialog, SavedRectanglesComeBackInsideTheScreens)
{
    struct Case {
        const char* what;
        utPixelRect saved;
        utPixelRect placed;
    };
    // Size is kept wherever it fits. The rectangle from the missing screen is 400 wide, so its
    // right edge goes to 1920 and its left to 1520, with the top unchanged. The one over the
    // bottom is 300 high and moves from 900 up to 724. The largest covers just 20 pixels of the
    // first screen's width and so takes the second's full area.
    const Case cases[] = {
        {"on the first screen: kept", {50, 60, 450, 360}, {50, 60, 450, 360}},
        {"on the second screen: kept", {2000, 100, 2400, 400}, {2000, 100, 2400, 400}},
        {"on a third screen that is gone: onto the first", {4000, 200, 4400, 500}, {1520, 200, 1920, 500}},
        {"above every screen: down onto the first", {10, -900, 410, -600}, {10, 0, 410, 300}},
        {"mostly on the second, over its bottom", {2000, 900, 2400, 1200}, {2000, 724, 2400, 1024}},
        {"larger than the screen it is on: shrunk to it", {1900, -50, 3300, 1100}, {1920, 0, 3200, 1024}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PullInsideScreens(c.saved, kTwoScreens), c.placed) << c.what;
    const utPixelRect anywhere{-5000, -5000, -4000, -4000};
    EXPECT_EQ(PullInsideScreens(anywhere, {}), anywhere) << "without screens nothing is known";
}

struct NotesFixture : ::testing::Test {
    // The order matters: notes and placement are given first because OnInitDialog uses them, and
    // the echo is connected before it, so that filling the edit already sends a change notice.
    void Open(const std::string& text, const utPixelRect& rect)
    {
        dialog.SetNotes(text, rect);
        dialog.PlaceWith(&frame, kTwoScreens);
        window.form = &dialog;
        dialog.Attach(&window);
        ASSERT_TRUE(dialog.OnInitDialog());
    }
    ~NotesFixture() override
    {
        // The frame and the window are later members and are destroyed before the dialog, so it
        // gives up both pointers here.
        dialog.PlaceWith(nullptr, {});
        dialog.Attach(nullptr);
    }
    bool registered = (uiNotesDialog::Register(), true); // before the window is built from it
    uiNotesDialog dialog;
    EchoingWindow window{uiNotesDialog::kTemplate};
    testsupport::FakeWindowFrame frame{{100, 100, 400, 300}};
};

TEST_F(NotesFixture, OkUntypedReportsNoChangeAndWhereItStood)
{
    Open("Cut the pocket first.", {-1, -1, -1, -1});
    EXPECT_EQ(window.GetControlText(uiNotesDialog::kText), "Cut the pocket first.");
    EXPECT_EQ(frame.moves, 0) << "a rectangle of no size keeps the template's place";
    EXPECT_FALSE(dialog.IsTextChanged()) << "the text set at start is no change of the user's";
    // Plays the part of the user moving the window; the dialog must read the place when OK comes,
    // not remember the one it opened with.
    frame.rect = {30, 40, 330, 240};
    dialog.OnCommand(IDOK);
    EXPECT_FALSE(dialog.IsTextChanged());
    EXPECT_EQ(dialog.GetNotes(), "Cut the pocket first.");
    EXPECT_EQ(dialog.GetRect(), (utPixelRect{30, 40, 330, 240}));
}

TEST_F(NotesFixture, TypedTextIsReportedAndASavedPlaceIsTakenInsideTheScreens)
{
    Open("old", {4000, 200, 4400, 500});
    EXPECT_EQ(frame.moves, 1);
    EXPECT_EQ(frame.rect, (utPixelRect{1520, 200, 1920, 500}));
    // The echo turns this into a change notice like typing, and that notice, arriving after the
    // start, is what marks the text as changed.
    window.SetControlText(uiNotesDialog::kText, "new notes\r\nsecond line");
    dialog.OnCommand(IDOK);
    EXPECT_TRUE(dialog.IsTextChanged());
    EXPECT_EQ(dialog.GetNotes(), "new notes\r\nsecond line");
    EXPECT_EQ(dialog.GetRect(), (utPixelRect{1520, 200, 1920, 500}));
}

} // namespace
