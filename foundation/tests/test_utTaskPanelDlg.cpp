// The task-panel form base over a fake window: data exchange both ways, initialisation of images
// and group boxes, shortcuts, image clicks, tooltips and command mapping.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using testsupport::FakeDialogWindow;

// A form with eight members bound to controls and two mapped commands, whose counters show which
// handler ran.
class SampleForm : public utTaskPanelDlg {
public:
    SampleForm()
    {
        // Mapped without a notification, so it answers OnCommand(1027) but not the same id with
        // SelChange; the next mapping is the reverse case.
        MapCommand(1027, [this] { ++simulated; });
        MapCommand(1019, utNotify::SelChange, [this] { ++materialChanged; });
    }

    // One list serves both directions: UpdateData(false) carries the members to the controls and
    // UpdateData(true) reads them back. A control missing from this list would take part in
    // neither.
    void DoDataExchange(utDataExchange& dx) override
    {
        // The member holds the position in this list, not a control id: 1 stands for 1862 and 2
        // for 1863.
        dx.Radio({1861, 1862, 1863}, fillMode);
        dx.Check(1021, animate);
        dx.Text(1050, thickness);
        dx.Text(1051, passes);
        dx.Text(1052, name);
        dx.ComboIndex(1019, material);
        dx.Slider(2183, speed);
        dx.Colour(1018, colour);
    }

    // An empty string means no tooltip, which is what image 188 gets in the initialisation test.
    std::string GetImageToolTip(int id) override { return id == 300 ? "tip of 300" : std::string(); }

    int fillMode = 1;
    bool animate = true;
    double thickness = 18.25;
    int passes = 3;
    std::string name = "Pocket 1";
    int material = 2;
    int speed = 9;
    std::uint32_t colour = 0x123456;
    int simulated = 0;
    int materialChanged = 0;
};

TEST(TaskPanelForm, DataExchangeLoadsAndSavesEveryBoundControl)
{
    FakeDialogWindow window;
    // Four entries, so that the form's material index of 2 refers to one that exists.
    for (int i = 0; i < 4; ++i)
        window.AddString(1019, "material " + std::to_string(i));
    SampleForm form;
    form.Attach(&window);
    ASSERT_TRUE(form.UpdateData(false));
    EXPECT_EQ(window.GetCheck(1861), 0);
    EXPECT_EQ(window.GetCheck(1862), 1);
    EXPECT_EQ(window.GetCheck(1863), 0);
    EXPECT_EQ(window.GetCheck(1021), 1);
    EXPECT_EQ(window.GetControlText(1050), "18.25");
    EXPECT_EQ(window.GetControlText(1051), "3");
    EXPECT_EQ(window.GetControlText(1052), "Pocket 1");
    EXPECT_EQ(window.GetCurSel(1019), 2);
    EXPECT_EQ(window.GetPos(2183), 9);
    EXPECT_EQ(window.GetColour(1018), 0x123456u);

    // The old radio button is cleared by hand so that one of the three is checked on the way back;
    // 1863 is third in the list, which gives fillMode 2.
    window.SetCheck(1862, 0);
    window.SetCheck(1863, 1);
    window.SetCheck(1021, 0);
    // Blanks around a number are accepted; text after it is not, as the table in the next test
    // shows.
    window.SetControlText(1050, " 6.5 ");
    window.SetControlText(1051, "12");
    window.SetControlText(1052, "Outside");
    window.SetCurSel(1019, 0);
    window.SetPos(2183, 3);
    window.SetColour(1018, 0xFF);
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.fillMode, 2);
    EXPECT_FALSE(form.animate);
    EXPECT_DOUBLE_EQ(form.thickness, 6.5);
    EXPECT_EQ(form.passes, 12);
    EXPECT_EQ(form.name, "Outside");
    EXPECT_EQ(form.material, 0);
    EXPECT_EQ(form.speed, 3);
    EXPECT_EQ(form.colour, 0xFFu);
}

// The two fields are converted independently, so a failed exchange can still have changed the
// form. With "18" and "x" the result is false, yet thickness has gone from 18.25 to 18 while
// passes stays 3.
TEST(TaskPanelForm, NumberEditsThatHoldNoNumberFailTheExchangeAndKeepTheMember)
{
    struct Case {
        const char* thickness;
        const char* passes;
        bool good;
        double thicknessAfter; // a field that holds no number keeps the member's value
        int passesAfter;
    };
    // The whole field has to be a number of the member's type: "1e1" reads as 10, but "12mm" has
    // text left over, "1,5" has no decimal point and "2.5" does not fit the integer passes.
    const Case cases[] = {
        {"18", "3", true, 18, 3},       {"1e1", "-2", true, 10, -2},      {"", "4", false, 18.25, 4},
        {"12mm", "4", false, 18.25, 4}, {"18", "2.5", false, 18, 3},      {"18", "x", false, 18, 3},
        {"1,5", "4", false, 18.25, 4},  {"  -0.25", "0", true, -0.25, 0},
    };
    for (const Case& c : cases) {
        FakeDialogWindow window;
        SampleForm form;
        form.Attach(&window);
        form.UpdateData(false);
        window.SetControlText(1050, c.thickness);
        window.SetControlText(1051, c.passes);
        EXPECT_EQ(form.UpdateData(true), c.good) << c.thickness << " / " << c.passes;
        EXPECT_DOUBLE_EQ(form.thickness, c.thicknessAfter) << c.thickness;
        EXPECT_EQ(form.passes, c.passesAfter) << c.passes;
    }
}

TEST(TaskPanelForm, NumbersAreWrittenAndReadInTheCLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the string setlocale returns may be overwritten by the next
    // setlocale call.
    const std::string saved = old ? old : "C";
    // German writes a decimal comma, so a conversion that followed the locale would give "18,25".
    // If the locale is missing, setlocale returns null and leaves the current one in place.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    FakeDialogWindow window;
    SampleForm form;
    form.Attach(&window);
    form.UpdateData(false);
    EXPECT_EQ(window.GetControlText(1050), "18.25");
    window.SetControlText(1050, "0.125");
    EXPECT_TRUE(form.UpdateData(true));
    EXPECT_DOUBLE_EQ(form.thickness, 0.125);
    // The checks above are EXPECTs, which do not leave the function, so a failing one cannot skip
    // this and leak the locale into later tests.
    std::setlocale(LC_ALL, saved.c_str());
    if (!german)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; checked in the current locale only";
}

TEST(TaskPanelForm, InitialisationTurnsBitmapStaticsIntoImagesAndRecordsGroupBoxes)
{
    FakeDialogWindow window;
    // The values are id, kind, rectangle, visible and whether a static shows a bitmap.
    window.AddChild({1986, utControlKind::GroupBox, {0, 0, 100, 100}, true, false});
    window.AddChild({188, utControlKind::Static, {10, 10, 30, 30}, true, true});    // inside the box
    window.AddChild({189, utControlKind::Static, {150, 10, 170, 30}, false, true}); // hidden, outside
    window.AddChild({-1, utControlKind::Static, {200, 10, 220, 30}, true, true});   // no id: no image
    window.AddChild({300, utControlKind::Static, {0, 200, 50, 220}, true, false});  // text static
    SampleForm form;
    form.Attach(&window);
    ASSERT_TRUE(form.OnInitDialog());

    ASSERT_EQ(form.GetImages().size(), 2u);
    const utTaskPanelDlgImage* inside = form.FindImage(188);
    const utTaskPanelDlgImage* outside = form.FindImage(189);
    ASSERT_TRUE(inside && outside);
    // The starting state comes from the static's visibility: 188 was visible and is on, 189 was
    // hidden and is off.
    EXPECT_EQ(inside->state, 1);
    EXPECT_TRUE(inside->inBox);
    EXPECT_EQ(outside->state, 0);
    EXPECT_FALSE(outside->inBox);
    EXPECT_FALSE(window.IsControlVisible(188)); // the form paints it instead
    EXPECT_TRUE(window.IsControlVisible(300));

    // The return value is the state before the call, hence 0 and then 1. The last argument asks
    // for a repaint, so of these calls just the first adds a rectangle to invalidated.
    EXPECT_EQ(form.SetImageState(189, 1, true), 0);
    EXPECT_EQ(form.SetImageState(189, 0, false), 1);
    EXPECT_EQ(form.SetImageState(777, 1, true), 0); // no such image
    ASSERT_EQ(window.invalidated.size(), 1u);
    EXPECT_EQ(window.invalidated[0], (utRect{150, 10, 170, 30}));

    // Tooltips come from the first static region under the point, image statics included.
    EXPECT_EQ(form.ToolTipAt(10, 205), "tip of 300");
    // Image 188 covers this point but has no tooltip text; at (500,500) there is no static.
    EXPECT_EQ(form.ToolTipAt(15, 15), "");
    EXPECT_EQ(form.ToolTipAt(500, 500), "");
}

TEST(TaskPanelForm, AClickPostsTheImagesCommandOnlyWhenPressAndReleaseMeetOneClickableImage)
{
    FakeDialogWindow window;
    window.AddChild({1975, utControlKind::Static, {0, 0, 20, 20}, true, true});
    window.AddChild({1976, utControlKind::Static, {30, 0, 50, 20}, true, true});
    window.AddChild({1977, utControlKind::Static, {60, 0, 80, 20}, true, true});
    SampleForm form;
    form.Attach(&window);
    ASSERT_TRUE(form.OnInitDialog());
    // Giving an image a command is what makes it clickable. 1977 gets none, and id 5 fails because
    // no image has it.
    ASSERT_TRUE(form.SetImageCommand(1975, 1027));
    ASSERT_TRUE(form.SetImageCommand(1976, 1028));
    EXPECT_FALSE(form.SetImageCommand(5, 1));

    form.OnLButtonDown(5, 5);
    form.OnLButtonUp(6, 6);
    form.OnLButtonDown(5, 5);
    form.OnLButtonUp(35, 5); // released over another image
    form.OnLButtonDown(65, 5);
    form.OnLButtonUp(65, 5); // not clickable
    // 1975 was pressed twice before, but a press does not outlive its release, so this one posts
    // nothing.
    form.OnLButtonUp(5, 5);  // nothing pressed
    EXPECT_EQ(window.posted, std::vector<int>{1027});
    // A click only posts the command; the mapped handler runs when the window delivers it, so the
    // counter is read after this call.
    window.DeliverPosted(form);
    EXPECT_EQ(form.simulated, 1);

    // The image goes from (0,0)-(20,20) to (100,0)-(120,20), and hit testing must use the new
    // place at once.
    ASSERT_TRUE(form.MoveImage(1975, 100, 0));
    EXPECT_EQ(form.ImageAt(5, 5), nullptr);
    EXPECT_EQ(form.ImageAt(105, 5), form.FindImage(1975));
}

TEST(TaskPanelForm, CommandsRunTheirMappedHandlerByIdAndNotification)
{
    SampleForm form;
    EXPECT_TRUE(form.OnCommand(1027));
    EXPECT_FALSE(form.OnCommand(1027, utNotify::SelChange));
    EXPECT_TRUE(form.OnCommand(1019, utNotify::SelChange));
    EXPECT_FALSE(form.OnCommand(1019));
    EXPECT_FALSE(form.OnCommand(4242));
    EXPECT_EQ(form.simulated, 1);
    EXPECT_EQ(form.materialChanged, 1);
}

TEST(TaskPanelForm, ShortcutsPostTheFirstExactMatchToTheMainWindow)
{
    std::vector<int> mainWindowCommands;
    int dummy = 0;
    // The address of a local gives a non-null handle with no real window behind it.
    auto* mainWindow = reinterpret_cast<WindowHandle>(&dummy);
    utWindowHooks hooks;
    // Captured by reference, so setting mainWindow to null further down changes what the hook
    // returns without installing new hooks.
    hooks.mainWindow = [&] { return mainWindow; };
    hooks.postCommand = [&](int command) { mainWindowCommands.push_back(command); };
    // Declared after the locals its lambdas refer to, so it is destroyed before them.
    testsupport::ScopedWindowHooks scope(hooks);

    SampleForm form;
    // AddAccelerator takes Ctrl before Shift, while PreTranslateKeyDown takes Shift before Ctrl.
    // Both are plain bools, so the compiler will not notice a swap.
    form.AddAccelerator('Z', true, false, 57643); // Ctrl+Z
    form.AddAccelerator('Z', true, true, 57644);  // Ctrl+Shift+Z
    form.AddAccelerator('Z', true, false, 11111); // shadowed by the first
    EXPECT_TRUE(form.PreTranslateKeyDown('Z', false, true));
    EXPECT_TRUE(form.PreTranslateKeyDown('Z', true, true));
    EXPECT_FALSE(form.PreTranslateKeyDown('Z', false, false)); // Ctrl must be down
    EXPECT_FALSE(form.PreTranslateKeyDown('Y', false, true));
    EXPECT_EQ(mainWindowCommands, (std::vector<int>{57643, 57644}));

    mainWindow = nullptr; // no main window: the key is not consumed
    EXPECT_FALSE(form.PreTranslateKeyDown('Z', false, true));
    EXPECT_EQ(mainWindowCommands.size(), 2u);
}

TEST(TaskPanelForm, EscIsConsumedOnlyWhileTheApplicationIsBusy)
{
    SampleForm form;
    EXPECT_FALSE(form.PreTranslateKeyDown(0x1B, false, false));
    {
        // The application counts as busy while this object lives; the closing brace ends that, and
        // Esc passes through again.
        utWorkingFlag busy;
        EXPECT_TRUE(form.PreTranslateKeyDown(0x1B, false, false));
    }
    EXPECT_FALSE(form.PreTranslateKeyDown(0x1B, false, false));
}

TEST(TaskPanelForm, ColoursFlagsAndTheDetachedWindow)
{
    struct ColourForm : SampleForm {
        void OnBackgroundColourChanged() override { ++changes; }
        int changes = 0;
    };
    ColourForm form;
    EXPECT_TRUE(form.IsSelfPainted());
    // Constructing the base with an id, as for a dialog template, turns self-painting off;
    // SampleForm uses the default constructor.
    EXPECT_FALSE(utTaskPanelDlg(272).IsSelfPainted());
    // Red sits in the low byte, so 255 is pure red.
    EXPECT_EQ(form.GetBackgroundColour(), 255u); // unset
    form.SetBackgroundColour(0xF0F0F0);
    EXPECT_EQ(form.GetBackgroundColour(), 0xF0F0F0u);
    EXPECT_EQ(form.changes, 1);
    EXPECT_TRUE(form.UpdateControls());

    // Before a window is attached every control call is harmless and reads are neutral.
    EXPECT_FALSE(form.HasWindow());
    // Loading succeeds without a window because no text has to be parsed, unlike the saving
    // direction below.
    EXPECT_TRUE(form.UpdateData(false));
    EXPECT_FALSE(form.UpdateData(true)); // the detached number edits hold no number
    EXPECT_EQ(form.Window().GetCurSel(1019), -1);
    EXPECT_TRUE(form.OnInitDialog());
    EXPECT_TRUE(form.GetImages().empty());
}

} // namespace
