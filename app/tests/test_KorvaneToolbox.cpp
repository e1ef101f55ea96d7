// The toolbox model: command groups built from toolbar resources, one form at a time (owned, and
// destroyed when it goes), the busy rules and the panel's clicks, and the form caption's metrics.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneToolbox.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

using testsupport::FakeDialogWindow;

// A form that counts the live instances of its kind.
class CountedForm : public utTaskPanelDlg {
public:
    // The live count belongs to the fixture, so a test can tell that a form was deleted without
    // touching the form again.
    explicit CountedForm(int& live, bool framed = false, bool fullHeight = false) : m_live(live)
    {
        ++m_live;
        SetFramed(framed);
        SetFullHeight(fullHeight);
        // Two class names are declared for one form, a base and a more special one, so that
        // ShowsFormOf can be asked for the base name alone.
        DeclareFormClass("uiSweepFormBase");
        DeclareFormClass("ui2RailSweepForm");
    }
    ~CountedForm() override { --m_live; }

private:
    int& m_live;
};

// The panel widget: each form gets a lenient fake window of a fixed size.
class FakeHost : public KorvaneTaskPanelHost {
public:
    bool CreateFormWindow(utTaskPanelDlg& form, int templateId, int& width, int& height) override
    {
        // The template id is noted before the refusal, so created lists the attempts that failed
        // as well.
        created.push_back(templateId);
        if (refuse)
            return false;
        auto window = std::make_unique<FakeDialogWindow>();
        // The form only refers to its window while the host owns it in windows. It has to be
        // attached before OnInitDialog, so that the form has a window while it initialises.
        form.Attach(window.get());
        windows.push_back(std::move(window));
        form.OnInitDialog();
        // This size comes back in the tests as GetFormWidth (240) and as the height of the group's
        // item (310).
        width = 240;
        height = 310;
        return true;
    }
    // The window is found by its address, as the form holds no other key to it. Erasing the entry
    // frees the window, and the detach that follows keeps the form from pointing at it.
    void DestroyFormWindow(utTaskPanelDlg& form) override
    {
        for (auto it = windows.begin(); it != windows.end(); ++it)
            if (&form.Window() == it->get()) {
                windows.erase(it);
                break;
            }
        form.Attach(nullptr);
        ++destroyed;
    }
    void EnsureVisible(const KorvaneTaskPanelGroup& group) override { broughtIntoSight.push_back(group.id); }

    std::vector<int> created;
    std::vector<int> broughtIntoSight;                      // the groups asked to be scrolled into sight
    std::vector<std::unique_ptr<FakeDialogWindow>> windows; // the windows alive
    int destroyed = 0;
    bool refuse = false;
};

class FakeSplitter : public KorvaneToolboxSplitter {
public:
    void ShowOtherPane(bool show) override { calls.push_back(show); }
    std::vector<bool> calls;
};

// The main window's posted commands, recorded.
struct PostedCommands {
    // The hooks report a main window handle that is not null, and posting a command merely records
    // it. The lambdas hold this, so the object must stay where it was built.
    PostedCommands()
        : scope(utWindowHooks{[this] { return reinterpret_cast<WindowHandle>(this); }, [](WindowHandle, bool) {},
                              [this](int command) { commands.push_back(command); }})
    {
    }
    std::vector<int> commands;
    // Declared after commands, so the hooks are taken down before the vector they write to.
    testsupport::ScopedWindowHooks scope;
};

class ToolboxTest : public ::testing::Test {
protected:
    ToolboxTest()
    {
        toolbox.SetHost(&host);
        toolbox.SetSplitter(&splitter);
        // The colours are set before any form is shown; the tests then expect them on each form
        // they look at, control forms included.
        painter.SetFormBackgroundColour(0xC0FFEE);
        painter.SetCustomButtonColour(0x00ABCD);
        toolbox.SetPaintManager(&painter);
    }

    testsupport::ShellServicesFake shell;
    PostedCommands posted;
    FakeHost host;
    FakeSplitter splitter;
    KorvaneTaskPanelPaintManager painter;
    int live = 0;
    KorvaneToolbox toolbox; // last: it goes first, while the host and splitter still exist
};

TEST_F(ToolboxTest, ShowingAFormReplacesAndDestroysTheShownOne)
{
    auto first = std::make_unique<CountedForm>(live);
    // Ownership moves into the toolbox, so the plain pointer is kept for comparison and is valid
    // only until the form is replaced.
    CountedForm* firstForm = first.get();
    // The number 595 serves both as the template the host is asked for and as the id of the panel
    // group.
    const KorvaneTaskPanelGroup* group = toolbox.ShowFormGroup(std::move(first), 595, 0, 12);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(toolbox.HasForm());
    EXPECT_EQ(toolbox.GetForm(), firstForm);
    EXPECT_TRUE(group->special);
    EXPECT_FALSE(group->expandable);
    EXPECT_EQ(group->iconId, 12);
    ASSERT_EQ(group->items.size(), 1u);
    EXPECT_EQ(group->items[0].form, firstForm);
    EXPECT_EQ(group->items[0].height, 310);
    EXPECT_EQ(toolbox.GetFormWidth(), 240);
    // The painter's colours.
    EXPECT_EQ(firstForm->GetBackgroundColour(), 0xC0FFEEu);
    EXPECT_EQ(firstForm->GetButtonColour(), 0x00ABCDu);

    toolbox.ShowForm(std::make_unique<CountedForm>(live), 604, 0, 0);
    EXPECT_EQ(live, 1); // the first form was deleted
    EXPECT_EQ(host.destroyed, 1);
    EXPECT_EQ(host.windows.size(), 1u);
    EXPECT_EQ(host.created, (std::vector<int>{595, 604}));
    // The new form's group takes the place of the old one; it is not added beside it.
    ASSERT_EQ(toolbox.GetPanel().Groups().size(), 1u);
    EXPECT_EQ(toolbox.GetPanel().Groups()[0]->id, 604);
    EXPECT_TRUE(toolbox.ShowsFormOf("uiSweepFormBase"));
    EXPECT_FALSE(toolbox.ShowsFormOf("uiShapeForm"));

    toolbox.RemoveAll();
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(toolbox.HasForm());
    EXPECT_FALSE(toolbox.ShowsFormOf("uiSweepFormBase"));
    EXPECT_TRUE(host.windows.empty());
}

TEST_F(ToolboxTest, AFormWhoseWindowCannotBeMadeIsNotShown)
{
    // The caller has already given the form away, so on failure the toolbox must delete it and
    // leave neither a shown form nor an empty group behind.
    host.refuse = true;
    EXPECT_EQ(toolbox.ShowFormGroup(std::make_unique<CountedForm>(live), 595, 0, 0), nullptr);
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(toolbox.HasForm());
    EXPECT_TRUE(toolbox.GetPanel().Groups().empty());
}

TEST_F(ToolboxTest, WhileBusyTheFormStaysAndTheRemovalIsRefusedWithAMessage)
{
    toolbox.ShowForm(std::make_unique<CountedForm>(live), 595, 0, 0);
    {
        // The application counts as busy for as long as this object lives, hence the inner block.
        utWorkingFlag busy;
        EXPECT_FALSE(toolbox.TryRemoveForm());
        // A new form cannot take the place of the one that stays.
        EXPECT_EQ(toolbox.ShowFormGroup(std::make_unique<CountedForm>(live), 604, 0, 0), nullptr);
    }
    // One box comes from TryRemoveForm and one from ShowFormGroup, which has to remove the shown
    // form first. The form that was refused a place is deleted, so live stays at 1.
    ASSERT_EQ(shell.messages.Boxes().size(), 2u);
    EXPECT_EQ(shell.messages.Boxes()[0].text, "Error: Removing dialog box while app is working !");
    EXPECT_TRUE(toolbox.HasForm());
    EXPECT_EQ(live, 1);
    EXPECT_EQ(host.destroyed, 0);

    EXPECT_TRUE(toolbox.TryRemoveForm());
    EXPECT_FALSE(toolbox.HasForm());
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(toolbox.TryRemoveForm()); // no form: nothing to do
}

TEST_F(ToolboxTest, AFormWhoseGroupThePanelDroppedIsStillDestroyed)
{
    toolbox.ShowForm(std::make_unique<CountedForm>(live), 595, 0, 0);
    // The group is taken away behind the toolbox's back, while the toolbox still has the form.
    toolbox.GetPanel().RemoveAllGroups();
    // False here means that the form's group was not found, although the form is gone. In the busy
    // case false means that the form stayed, so only HasForm tells the two apart.
    EXPECT_FALSE(toolbox.TryRemoveForm());
    EXPECT_FALSE(toolbox.HasForm());
    EXPECT_EQ(live, 0);           // deleted
    EXPECT_EQ(host.destroyed, 1); // and its window gone from the screen
    EXPECT_TRUE(host.windows.empty());
}

TEST_F(ToolboxTest, AnAutoDeleteFormDeletesItselfOnceItsWindowIsGone)
{
    auto form = std::make_unique<CountedForm>(live);
    // Such a form frees itself, so the toolbox has to let go of the pointer it was given instead
    // of deleting it too.
    form->SetAutoDelete(true);
    toolbox.ShowForm(std::move(form), 595, 0, 0);
    EXPECT_TRUE(toolbox.TryRemoveForm());
    EXPECT_EQ(live, 0); // once: a second delete would show under the address sanitizer
    EXPECT_EQ(host.destroyed, 1);

    // The same when the panel had dropped its group.
    form = std::make_unique<CountedForm>(live);
    form->SetAutoDelete(true);
    toolbox.ShowForm(std::move(form), 595, 0, 0);
    toolbox.GetPanel().RemoveAllGroups();
    EXPECT_FALSE(toolbox.TryRemoveForm());
    EXPECT_EQ(live, 0);
}

TEST_F(ToolboxTest, AFullHeightFormHidesTheSplittersOtherPaneWhileShown)
{
    // The third argument makes the form full height. The splitter is told false to hide the other
    // pane and true to bring it back.
    toolbox.ShowForm(std::make_unique<CountedForm>(live, false, true), 595, 0, 0);
    EXPECT_EQ(splitter.calls, std::vector<bool>{false});
    toolbox.ShowForm(std::make_unique<CountedForm>(live), 604, 0, 0); // replaces it
    EXPECT_EQ(splitter.calls, (std::vector<bool>{false, true}));
    // The form removed here is not full height, so the splitter gets no further call.
    toolbox.RemoveForm();
    EXPECT_EQ(splitter.calls, (std::vector<bool>{false, true}));
}

TEST_F(ToolboxTest, AControlFormLivesWithItsGroupBesideTheShownForm)
{
    // For a control form the caller makes the group first, and the toolbox puts the form into it
    // as an item.
    KorvaneTaskPanelGroup& group = toolbox.GetPanel().AddGroup(867);
    auto made = std::make_unique<CountedForm>(live);
    CountedForm* control = made.get();
    ASSERT_TRUE(toolbox.AddControlForm(group, std::move(made), 413));
    EXPECT_EQ(host.created, std::vector<int>{413});
    // Control forms are looked up by their group, apart from the one form that GetForm and HasForm
    // speak of.
    EXPECT_EQ(toolbox.GetControlForm(group), control);
    ASSERT_EQ(group.items.size(), 1u);
    EXPECT_EQ(group.items[0].form, control);
    EXPECT_EQ(group.items[0].height, 310);
    EXPECT_EQ(control->GetBackgroundColour(), 0xC0FFEEu);
    EXPECT_FALSE(toolbox.HasForm()) << "a control is not the shown form";
    EXPECT_FALSE(toolbox.ShowsFormOf("uiSweepFormBase"));

    // Forms come and go; the control stays in its window.
    toolbox.ShowForm(std::make_unique<CountedForm>(live), 595, 0, 0);
    toolbox.RemoveForm();
    EXPECT_EQ(live, 1);
    EXPECT_EQ(host.windows.size(), 1u);
    // The windows of the passing forms were erased, so the only one left must be the very window
    // the control was given at first.
    EXPECT_EQ(&control->Window(), host.windows[0].get());

    // A second control, or one for a group the panel does not hold, is refused and deleted.
    EXPECT_FALSE(toolbox.AddControlForm(group, std::make_unique<CountedForm>(live), 413));
    // This group was never added to the panel, so nothing there could ever remove the control with
    // it.
    KorvaneTaskPanelGroup stray;
    EXPECT_FALSE(toolbox.AddControlForm(stray, std::make_unique<CountedForm>(live), 413));
    // The third reason for a refusal: the group is fine, but the host cannot make the window.
    host.refuse = true;
    EXPECT_FALSE(toolbox.AddControlForm(toolbox.GetPanel().AddGroup(964), std::make_unique<CountedForm>(live), 1));
    host.refuse = false;
    // Each refused call had taken over its form, so all three were deleted and only the first
    // control is left.
    EXPECT_EQ(live, 1);

    // The group goes, and the control with it: by itself, and with all the groups.
    toolbox.GetPanel().RemoveGroup(&group);
    // Removing the group through the panel is enough for the toolbox to destroy the control and
    // its window. The reference named group must not be used from here on.
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(host.windows.empty());
    ASSERT_TRUE(toolbox.AddControlForm(toolbox.GetPanel().AddGroup(867), std::make_unique<CountedForm>(live), 413));
    toolbox.RemoveAll();
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(host.windows.empty());
    // This control stays until the fixture goes. The toolbox is destroyed first and takes the
    // control with it, while the host and the live counter it needs still exist.
    ASSERT_TRUE(toolbox.AddControlForm(toolbox.GetPanel().AddGroup(867), std::make_unique<CountedForm>(live), 413));
}

TEST_F(ToolboxTest, ControlsAddedBeforeTheHostGetTheirWindowsFromIt)
{
    KorvaneToolbox early; // filled before its widget exists
    KorvaneTaskPanelGroup& group = early.GetPanel().AddGroup(867);
    // Without a host the control is accepted all the same; it waits without a window and its item
    // has height 0.
    ASSERT_TRUE(early.AddControlForm(group, std::make_unique<CountedForm>(live), 413));
    EXPECT_EQ(group.items[0].height, 0);
    EXPECT_FALSE(early.GetControlForm(group)->HasWindow());
    // Setting the host makes the windows that are still owed and fills in the heights of their
    // items.
    early.SetHost(&host);
    EXPECT_EQ(host.created, std::vector<int>{413});
    EXPECT_TRUE(early.GetControlForm(group)->HasWindow());
    EXPECT_EQ(group.items[0].height, 310);
    // Taking the host away does not destroy the windows already made, so setting it again must not
    // ask for them a second time.
    early.SetHost(nullptr);
    early.SetHost(&host);
    EXPECT_EQ(host.created.size(), 1u) << "a window made once";
    early.SetHost(&host);
    early.RemoveAll();
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(host.windows.empty());
}

// A command may show a form in a toolbox whose pane never showed (a model's import): the form
// gets its window when the widget comes, with its group's height, and is brought into sight.
TEST_F(ToolboxTest, AFormShownBeforeTheHostGetsItsWindowFromItAndIsBroughtIntoSight)
{
    KorvaneToolbox early;
    // HasForm is true from here on although the form has no window, so a shown form may not be
    // assumed to have one.
    early.ShowForm(std::make_unique<CountedForm>(live), 524, 0, -1);
    ASSERT_TRUE(early.HasForm());
    // GetForm returns a more general type, and HasWindow is asked of the panel dialog.
    auto* form = dynamic_cast<utTaskPanelDlg*>(early.GetForm());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->HasWindow());
    early.SetHost(&host);
    EXPECT_EQ(host.created, std::vector<int>{524});
    EXPECT_TRUE(form->HasWindow());
    // The group existed before the host came, and its item gets the height only now, from the
    // window.
    const KorvaneTaskPanelGroup* group = early.GetPanel().FindGroup(524);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->items.size(), 1u);
    EXPECT_EQ(group->items[0].height, 310);
    EXPECT_EQ(host.broughtIntoSight, std::vector<int>{524});
    early.SetHost(nullptr);
    early.SetHost(&host);
    EXPECT_EQ(host.created.size(), 1u) << "a window made once";
    early.RemoveForm();
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(host.windows.empty());
}

TEST_F(ToolboxTest, AControlFormStillShownWhenTheToolboxGoesIsDestroyedWithIt)
{
    {
        // This toolbox lives in an inner block, so its destructor runs while the fixture's host is
        // still there to be looked at.
        KorvaneToolbox own;
        own.SetHost(&host);
        ASSERT_TRUE(own.AddControlForm(own.GetPanel().AddGroup(867), std::make_unique<CountedForm>(live), 413));
    }
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(host.windows.empty());
}

TEST_F(ToolboxTest, TheShownFormsCaptionIsFramedOnlyForAFramedFormOfSomeWidth)
{
    // A frame needs three things: the group must be the one of the shown form, the form must be
    // framed, and its width must be above zero. The test takes away one of them at a time.
    toolbox.ShowForm(std::make_unique<CountedForm>(live, true), 595, 0, 0);
    const KorvaneTaskPanelGroup* group = toolbox.GetFormGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(KorvaneTaskPanelPaintManager::IsFramedGroup(toolbox, *group));
    KorvaneTaskPanelGroup other;
    EXPECT_FALSE(KorvaneTaskPanelPaintManager::IsFramedGroup(toolbox, other));
    toolbox.ShowForm(std::make_unique<CountedForm>(live, false), 595, 0, 0);
    EXPECT_FALSE(KorvaneTaskPanelPaintManager::IsFramedGroup(toolbox, *toolbox.GetFormGroup()));

    // With no host the next form gets no window and so no width, which rules out the frame even
    // though the form asks for one.
    toolbox.SetHost(nullptr); // no window: width 0
    toolbox.ShowForm(std::make_unique<CountedForm>(live, true), 595, 0, 0);
    EXPECT_FALSE(KorvaneTaskPanelPaintManager::IsFramedGroup(toolbox, *toolbox.GetFormGroup()));
    // The form goes before the host returns, as setting a host would give a waiting form its
    // window.
    toolbox.RemoveAll();
    toolbox.SetHost(&host);
}

// The start page's file items (33400..33499) keep their tooltip as the panel's own, shown long and
// unwrapped; any other item shows its own text as the toolkit does, or, without one, the command's.
TEST(TaskPanelToolTips, OnlyTheStartPagesItemsHaveThePanelsOwnTooltip)
{
    // No host is set: the tooltip is worked out from the item alone.
    KorvaneToolbox toolbox;
    KorvaneTaskPanel& panel = toolbox.GetPanel();
    struct Case {
        unsigned id;
        const char* tooltip;
        bool shown;
        int maxWidth, milliseconds;
    };
    // The ids 33399 and 33500 lie just outside the range and 33400 and 33499 are its ends, so both
    // limits are pinned. An item without a text gives no tooltip at all.
    const Case cases[] = {
        {33399, "Job folder", true, 0, -1},
        {33400, "/data/jobs/a.kjb", true, 32767, 10000},
        {33499, "/data/jobs/z.kjb", true, 32767, 10000},
        {33500, "Videos", true, 0, -1},
        {32958, "", false, 0, 0},
    };
    for (const Case& c : cases) {
        KorvaneTaskPanelItem item;
        item.id = c.id;
        item.tooltip = c.tooltip;
        const std::optional<KorvaneTaskPanel::ToolTip> tip = panel.ToolTipFor(item);
        ASSERT_EQ(tip.has_value(), c.shown) << c.id;
        // There is nothing to compare, and an empty optional must not be dereferenced.
        if (!tip)
            continue;
        EXPECT_EQ(tip->text, c.tooltip) << c.id;
        EXPECT_EQ(tip->maxWidth, c.maxWidth) << c.id;
        EXPECT_EQ(tip->milliseconds, c.milliseconds) << c.id;
    }
    // The text of the own item hit last is what the panel keeps; other items leave it.
    EXPECT_EQ(panel.LastToolTipText(), "/data/jobs/z.kjb");
}

TEST(ToolboxCaption, MetricsOfPlainAndFramedCaptions)
{
    using P = KorvaneTaskPanelPaintManager;
    EXPECT_EQ(P::CaptionHeight(false), 36);
    EXPECT_EQ(P::CaptionHeight(true), 38);
    struct Case {
        bool framed;
        int iconW, iconH;
        int captionRight;
        utRect icon;
        int textLeft;
    };
    // The caption starts at x 10. Plain: the icon runs from 12 to 44 and ends at 36 - 2 = 34, and
    // the text starts 12 further, at 56. Framed: 16 to 48, bottom 38 - 3 = 35, text at 60. A 64x32
    // icon becomes 32x16, so its top is 34 - 16 = 18. The last caption is only 40 - 10 = 30 wide.
    const Case cases[] = {
        {false, 48, 48, 250, {12, 2, 44, 34}, 56},  // plain: icon 2 from the left, 2 above the bottom
        {true, 48, 48, 250, {16, 3, 48, 35}, 60},   // framed: 6 and 3
        {false, 64, 32, 250, {12, 18, 44, 34}, 56}, // scaled to 32 wide, height in proportion
        {false, 0, 0, 250, {}, 36},                 // no icon: text at 26
        {false, 48, 48, 40, {}, 36},                // caption not wider than 32: no icon
    };
    for (const Case& c : cases) {
        const int height = P::CaptionHeight(c.framed);
        const utRect caption{10, 0, c.captionRight, height};
        const P::CaptionLayout layout = P::LayoutCaption(caption, c.framed, c.iconW, c.iconH, 4, 240);
        EXPECT_EQ(layout.icon, c.icon) << c.framed << " " << c.iconW << "x" << c.iconH << " " << c.captionRight;
        // The text ends 13 before the caption's right edge, 237 for a right edge of 250, and one
        // above its bottom, 35 plain or 37 framed.
        EXPECT_EQ(layout.text, (utRect{c.textLeft, 3, c.captionRight - 13, height - 1}));
        // A plain caption must give an empty frame rectangle.
        EXPECT_EQ(layout.frame, c.framed ? (utRect{5, 0, 243, 38}) : utRect{});
    }
}

// A toolbar of four buttons (one separator) whose bitmap holds three 16-pixel icons, each filled
// with its own colour.
class ToolbarTest : public ToolboxTest {
protected:
    // The group id is also the id of the string that becomes the group's caption.
    static constexpr int kToolbar = 90500, kBitmap = 90501, kOtherBitmap = 90502, kGroup = 890;

    // Builds 32-bit pixels of four bytes each. The first byte is base plus the icon's index, so
    // with base 10 the columns 0 to 15 hold 10, 16 to 31 hold 11 and 32 to 47 hold 12. The last
    // byte, 255, makes each pixel opaque.
    static utBitmapResource Strip(int icons, std::uint8_t base)
    {
        utBitmapResource strip{16 * icons, 16, 32, {}};
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16 * icons; ++x)
                strip.bits.insert(strip.bits.end(), {std::uint8_t(base + x / 16), 0, 0, 255});
        return strip;
    }

    ToolbarTest()
    {
        // The 0 is the separator. It has no icon in the bitmap, so 33003 is the fourth entry but
        // has the third icon.
        RegisterToolbarResource({kToolbar, kBitmap, 16, {33001, 33002, 0, 33003}});
        RegisterBitmapResource(kBitmap, Strip(3, 10));
        RegisterBitmapResource(kOtherBitmap, Strip(3, 100));
    }

    // Gives a disabled item as 0, so gaps can be compared in the same list as the commands. The
    // group must exist, as the result of FindGroup is used unchecked.
    std::vector<unsigned> Items(int groupId)
    {
        std::vector<unsigned> ids;
        for (const KorvaneTaskPanelItem& item : toolbox.GetPanel().FindGroup(groupId)->items)
            ids.push_back(item.enabled ? item.id : 0);
        return ids;
    }
    std::uint32_t IconColour(unsigned id)
    {
        const utAlphaBitmap* icon = toolbox.GetPanel().GetImage(static_cast<int>(id));
        // Images are kept under the command's id. The fake icons are opaque, so their colours are
        // never 0 and 0 can stand for no image.
        return icon ? icon->At(3, 3) : 0;
    }
};

TEST_F(ToolbarTest, ItemsFollowTheListSkippingIdsTheToolbarLacksAndLeavingGapsForZero)
{
    EXPECT_TRUE(toolbox.IsEmpty());
    ASSERT_TRUE(toolbox.AddGroup(kToolbar, kGroup, {33003, 44444, 0, 33001}));
    EXPECT_FALSE(toolbox.IsEmpty());
    // The list sets the order, not the toolbar: 44444 is unknown to the toolbar and leaves no
    // trace, while the 0 becomes an item of its own.
    EXPECT_EQ(Items(kGroup), (std::vector<unsigned>{33003, 0, 33001}));
    const KorvaneTaskPanelGroup* group = toolbox.GetPanel().FindGroup(kGroup);
    EXPECT_FALSE(group->items[1].enabled); // the gap
    EXPECT_EQ(group->items[1].imageId, -1);
    EXPECT_EQ(group->caption, LoadStringId(kGroup));
    // Icons by the toolbar's order: the third command has the third icon.
    EXPECT_EQ(IconColour(33003), 0xFF000000u | 12u);
    EXPECT_EQ(IconColour(33001), 0xFF000000u | 10u);

    // A second call extends the group: one panel group, one record, two image sets.
    ASSERT_TRUE(toolbox.AddGroup(kToolbar, kGroup, {33002}, 16, false, kOtherBitmap));
    EXPECT_EQ(Items(kGroup), (std::vector<unsigned>{33003, 0, 33001, 33002}));
    EXPECT_EQ(toolbox.GetPanel().Groups().size(), 1u);
    const KorvaneAppToolboxGroup* record = toolbox.FindGroup(kGroup);
    ASSERT_NE(record, nullptr);
    // The record keeps the gap too, so its ids match the panel's items one for one.
    EXPECT_EQ(record->commandIds, (std::vector<unsigned>{33003, 0, 33001, 33002}));
    EXPECT_EQ(record->imageSets, 2);
    // The icon is chosen by the command's place in the toolbar, not in the list passed in. 33002
    // is second there, so it gets 100 + 1 although it was the only id asked for.
    EXPECT_EQ(IconColour(33002), 0xFF000000u | 101u); // from the other bitmap

    // No list: every command of the toolbar.
    ASSERT_TRUE(toolbox.AddGroup(kToolbar, kGroup + 1));
    // Without a list the separator gives no gap, only the three commands.
    EXPECT_EQ(Items(kGroup + 1), (std::vector<unsigned>{33001, 33002, 33003}));
}

TEST_F(ToolbarTest, AGroupWhoseIconsCannotBeLoadedIsNotMade)
{
    // The pixel data has the full size for 24 bits, so the depth is what makes the loading fail.
    RegisterBitmapResource(kBitmap + 10, utBitmapResource{48, 16, 24, std::vector<std::uint8_t>(48 * 16 * 3)});
    RegisterToolbarResource({kToolbar + 10, kBitmap + 10, 16, {33001}});
    EXPECT_FALSE(toolbox.AddGroup(kToolbar + 10, kGroup)); // a 24-bit bitmap
    EXPECT_FALSE(toolbox.AddGroup(kToolbar + 11, kGroup)); // no such toolbar
    // A failed call leaves neither a record in the toolbox nor a group in the panel.
    EXPECT_EQ(toolbox.FindGroup(kGroup), nullptr);
    EXPECT_EQ(toolbox.GetPanel().FindGroup(kGroup), nullptr);
    EXPECT_TRUE(toolbox.IsEmpty());
    // Bitmap 0: items without icons.
    ASSERT_TRUE(toolbox.AddGroup(kToolbar + 10, kGroup, {}, 16, false, 0));
    // The toolbar that failed above works once no bitmap is asked for, and the empty list again
    // means all its commands.
    EXPECT_EQ(Items(kGroup), std::vector<unsigned>{33001});
}

TEST_F(ToolbarTest, RemovingAllWhileBusyKeepsTheFormInItsGroup)
{
    ASSERT_TRUE(toolbox.AddGroup(kToolbar, kGroup));
    toolbox.ShowForm(std::make_unique<CountedForm>(live), 595, 0, 0);
    {
        utWorkingFlag busy;
        // The command groups go even while busy; only the form and its group are held back.
        toolbox.RemoveAll();
    }
    // IsEmpty looks at the command groups alone, so it is true although a form is still shown.
    EXPECT_TRUE(toolbox.IsEmpty());
    EXPECT_TRUE(toolbox.HasForm());
    ASSERT_EQ(toolbox.GetPanel().Groups().size(), 1u);
    EXPECT_EQ(toolbox.GetPanel().Groups()[0].get(), toolbox.GetFormGroup());
    toolbox.RemoveAll();
    EXPECT_FALSE(toolbox.HasForm());
    EXPECT_TRUE(toolbox.GetPanel().Groups().empty());
    EXPECT_EQ(live, 0);
}

TEST_F(ToolbarTest, AnItemClickPostsItsCommandUnlessBusyAndRecordsTheToolbox)
{
    ASSERT_TRUE(toolbox.AddGroup(kToolbar, kGroup));
    // The command source is static and shared by all toolboxes, so one left by an earlier click
    // has to be cleared first.
    KorvaneToolbox::SetCommandSource(nullptr);
    {
        utWorkingFlag busy;
        toolbox.GetPanel().OnItemClick(33002);
    }
    EXPECT_TRUE(posted.commands.empty());
    EXPECT_EQ(KorvaneToolbox::GetCommandSource(), nullptr);
    toolbox.GetPanel().OnItemClick(33002);
    // Just one command: the click made while busy was dropped and not kept for later.
    EXPECT_EQ(posted.commands, std::vector<int>{33002});
    EXPECT_EQ(KorvaneToolbox::GetCommandSource(), &toolbox);
}

TEST_F(ToolboxTest, DoubleClicksPostTheirCommandOnlyWithoutAFormAndOffTheItems)
{
    using Hit = KorvaneTaskPanel::Hit;
    // The first command belongs to the left button and the second to the right.
    toolbox.GetPanel().SetDoubleClickCommands(33189, 33633);
    struct Case {
        bool left;
        Hit hit;
        bool withForm;
        int posted; // 0: none
    };
    // Background and caption act alike. A hit on an item posts nothing, and neither does any hit
    // while a form is shown.
    const Case cases[] = {
        {true, Hit::Background, false, 33189}, {false, Hit::Background, false, 33633},
        {true, Hit::Caption, false, 33189},    {true, Hit::Item, false, 0},
        {true, Hit::Background, true, 0},      {false, Hit::Caption, true, 0},
    };
    for (const Case& c : cases) {
        if (c.withForm)
            toolbox.ShowForm(std::make_unique<CountedForm>(live), 595, 0, 0);
        // Cleared after the form is shown, so that only what the double click posts is counted.
        posted.commands.clear();
        toolbox.GetPanel().OnDoubleClick(c.left, c.hit);
        EXPECT_EQ(posted.commands, c.posted ? std::vector<int>{c.posted} : std::vector<int>{})
            << c.left << " " << int(c.hit) << " " << c.withForm;
        // Each row starts without a form; where none was shown, this call has nothing to do.
        toolbox.RemoveForm();
    }
}

} // namespace
