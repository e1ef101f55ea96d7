// The tabs form on the strict fake window: the counts its settings give on a closed 1000 mm vector
// and an open one, the up-down limits, and Close of a form opened from the profile form bringing
// that form back in its mode and under its template.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiProfileAdvancedTabs.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiTabForm.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

using T = uiTabForm;

// The toolpaths toolbox of the shell: it holds the shown form, as the main frame's does.
class FakeToolbox : public KorvaneAppToolbox {
public:
    // Takes ownership of the new form and destroys the one held before, so references to the old
    // form are dead after this call. The ids are logged in the order group, caption, icon, and the
    // Close test reads them by index.
    void ShowForm(std::unique_ptr<utToolboxForm> shown, int groupId, int captionId, int iconId) override
    {
        form = std::move(shown);
        log.push_back({groupId, captionId, iconId});
    }
    void RemoveForm() override { form.reset(); }
    void RemoveAll() override { form.reset(); }
    bool HasForm() const override { return form != nullptr; }
    bool ShowsFormOf(std::string_view className) const override
    {
        // An empty toolbox gives a null pointer, which dynamic_cast passes on as null, so both no
        // form and a form of another kind answer false.
        auto* dialog = dynamic_cast<utTaskPanelDlg*>(form.get());
        return dialog && dialog->IsFormOf(className);
    }
    utToolboxForm* GetForm() const override { return form.get(); }

    std::unique_ptr<utToolboxForm> form;
    std::vector<std::vector<int>> log;
};

class Shell : public IKorvaneAppShell {
public:
    KorvaneAppToolbox* GetToolbox(Toolbox which) override { return which == Toolbox::Toolpaths ? &toolpaths : nullptr; }
    FakeToolbox toolpaths;
};

// Stands in for the application around the form: a shell with one toolbox, hooks that show forms
// in it, a material block, and a document with two vectors. The installed hooks capture this
// fixture, so TearDown has to put the saved ones back before the fixture is destroyed.
class TabForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterToolpathForms();
        kdProgress::SetSuppressed(true);
        SetStringTable({{125, "mm"}, {258, "No tool"}, {354, "Profile %d"}, {694, "Male %d"}, {697, "Stepped %d"}});
        ASSERT_TRUE(block.SetBlock(true, 1200, 1200, 18, 0, {0, 0}, 0));
        savedShell = InstallAppShell(&shell);
        utToolboxHooks hooks;
        hooks.removeAll = [this] { shell.toolpaths.RemoveAll(); };
        hooks.buildToolpathToolbox = [this] { ++groupsBuilt; };
        hooks.showForm = [this](std::unique_ptr<utToolboxForm> form, int t, int c, int i) {
            shell.toolpaths.ShowForm(std::move(form), t, c, i);
        };
        savedHooks = InstallToolboxHooks(hooks);
        // Each option page gets a strict window for its own template id, made with new and
        // returned together with the function that deletes it. The second function does nothing
        // here.
        savedPages = SetOptionPageWindows({[this](utTaskPanelDlg&, utTaskPanelDlg&, int templateId) {
                                               auto* page = new testsupport::FakeDialogWindow(templateId);
                                               return uiOptionPageWindow{page, [page] { delete page; }};
                                           },
                                           [](utIDialogWindow&, bool, const utRect&) {}});
        document = std::make_unique<KorvaneCadDoc>(&manager);
        // A closed square of 1000 mm and an open line of 1000 mm.
        closed = Add(contourtest::PolylineThrough({{0, 0, 0}, {250, 0, 0}, {250, 250, 0}, {0, 250, 0}}, true, 0.001));
        open = Add(contourtest::PolylineThrough({{0, 400, 0}, {1000, 400, 0}}, false, 0.001));
    }
    void TearDown() override
    {
        // The form goes first, while the window it is attached to, the document and the installed
        // hooks still exist; it was given only a plain pointer to that window.
        shell.toolpaths.form.reset();
        windows.clear();
        InstallToolboxHooks(savedHooks);
        SetOptionPageWindows(savedPages);
        InstallAppShell(savedShell);
        // The document was built on the manager's address, so it is dropped before the manager is
        // emptied.
        document.reset();
        manager.RemoveAll();
        SetStringTable({});
        kdProgress::SetSuppressed(false);
    }
    kcCadContour* Add(std::unique_ptr<kdContour> contour)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* added = object.get();
        document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        return added;
    }
    // Shows a form in the toolbox on a strict window of its template.
    template <class Form> Form& Show(std::unique_ptr<Form> form, const utDialogTemplate& layout)
    {
        // The reference is taken before the pointer moves into the toolbox; moving a unique_ptr
        // leaves the object where it is. OnInitDialog comes after Attach because it works on the
        // window's controls.
        Form& shown = *form;
        windows.push_back(std::make_unique<testsupport::FakeDialogWindow>(layout));
        shown.Attach(windows.back().get());
        shell.toolpaths.ShowForm(std::move(form), 0, 0, 0);
        EXPECT_TRUE(shown.OnInitDialog());
        return shown;
    }
    T& OpenAlone() { return Show(std::make_unique<T>(nullptr), T::Template()); }
    testsupport::FakeDialogWindow& Window() { return *windows.back(); }
    void Type(int id, const std::string& text) { Window().SetControlText(id, text); }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    mcMaterialBlock block;
    Shell shell;
    IKorvaneAppShell* savedShell = nullptr;
    utToolboxHooks savedHooks;
    uiOptionPageWindows savedPages;
    int groupsBuilt = 0;
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    kcCadContour* closed = nullptr;
    kcCadContour* open = nullptr;
    // Older windows are kept until TearDown, so a form that is being swapped out still has its
    // window. Holding pointers keeps the window addresses fixed when the vector grows.
    std::vector<std::unique_ptr<testsupport::FakeDialogWindow>> windows;
};

TEST_F(TabForm, CountsByNumberAndBySpacingOnAClosedThousandMillimetreVector)
{
    struct Case {
        bool bySpacing;
        const char *number, *spacing, *minimum, *maximum;
        size_t tabs;
        double apart;
    };
    // By number, 0 is raised to 1 and 150 is cut to 100, which puts the tabs 1000 / 100 = 10 mm
    // apart. By spacing, 1000 / 100 = 10 tabs are cut to a maximum of 6 but kept under a maximum
    // of 20. A maximum of 0 still gives 1 tab, and a spacing of 0 gives the minimum, 3.
    for (const Case& c : {Case{false, "0", "100", "1", "6", 1, 1000}, Case{false, "150", "100", "1", "6", 100, 10},
                          Case{true, "1", "100", "1", "6", 6, 1000.0 / 6}, Case{true, "1", "100", "1", "20", 10, 100},
                          Case{true, "1", "100", "1", "0", 1, 1000}, Case{true, "3", "0", "1", "20", 3, 1000.0 / 3}}) {
        SCOPED_TRACE(std::string(c.number) + " " + c.spacing + " " + c.minimum + " " + c.maximum);
        T& form = OpenAlone();
        document->ClearSelection();
        document->AddToSelection(closed);
        Window().SetCheck(c.bySpacing ? T::BySpacing : T::ByNumber, 1);
        Window().SetCheck(c.bySpacing ? T::ByNumber : T::BySpacing, 0);
        (void)form.OnCommand(c.bySpacing ? T::BySpacing : T::ByNumber);
        EXPECT_EQ(Window().IsControlEnabled(T::Spacing), c.bySpacing);
        EXPECT_EQ(Window().IsControlEnabled(T::Number), !c.bySpacing);
        Type(T::Number, c.number);
        Type(T::Spacing, c.spacing);
        Type(T::Minimum, c.minimum);
        Type(T::Maximum, c.maximum);
        ASSERT_TRUE(form.OnCommand(T::AddTabs));
        ASSERT_EQ(closed->GetTabs().size(), c.tabs);
        if (c.tabs > 1) {
            const gePoint2 a = closed->GetTabs()[0]->GetPoint(closed->GetContour());
            EXPECT_NEAR(a.x, 0, 1e-6) << "the first tab at the start";
            EXPECT_NEAR(a.y, 0, 1e-6);
            // The second tab lies the spacing along the square's sides from the first.
            const gePoint2 b = closed->GetTabs()[1]->GetPoint(closed->GetContour());
            // The first tab sits on a corner, so up to 250 mm the second lies on the same side and
            // the straight distance equals the spacing. Beyond that it is round the corner: 333.3
            // leaves 83.3 on the next side, and hypot(250, 83.3) = 263.5. The formula holds up to
            // 500, where the third side begins.
            const double along = c.apart <= 250 ? c.apart : std::hypot(250.0, c.apart - 250);
            EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), along, 1e-6);
        }
        // The typed maximum is saved as it stands, 0 included, although one tab was made. The
        // default of -1 tells a missing entry from a saved 0.
        EXPECT_EQ(ProfileGetInt("uiTabForm", "tabsMaxNumTabs", -1), std::atoi(c.maximum)) << "saved on each add";
        (void)form.OnCommand(T::DeleteTabs);
        // The vector is shared by all the cases, so tabs left on it could spoil the next count.
        EXPECT_TRUE(closed->GetTabs().empty());
    }
}

TEST_F(TabForm, AnOpenVectorsFirstTabLiesHalfASpacingFromItsStartEvenWithTabAtStart)
{
    T& form = OpenAlone();
    document->AddToSelection(open);
    Window().SetCheck(T::ByNumber, 0);
    Window().SetCheck(T::BySpacing, 1);
    Window().SetCheck(T::TabAtStart, 1);
    Type(T::Spacing, "100");
    // The 1000 / 100 = 10 tabs stay below this maximum, so the spacing remains 100 and half of it
    // puts the first tab at x = 50.
    Type(T::Maximum, "20");
    ASSERT_TRUE(form.OnCommand(T::AddTabs));
    ASSERT_EQ(open->GetTabs().size(), 10u);
    EXPECT_NEAR(open->GetTabs()[0]->GetPoint(open->GetContour()).x, 50, 1e-6);
}

TEST_F(TabForm, UpDownButtonsKeepTheirLimits)
{
    T& form = OpenAlone();
    struct Case {
        int spin, edit;
        utNotify press;
        const char *before, *after;
    };
    // The maximum is typed first because it limits the minimum's up button: 5 goes to 6, and 6
    // stays. The minimum's lower limit is 0, while the number runs from 1 to 100.
    Type(T::Maximum, "6");
    for (const Case& c : {Case{T::MinimumSpin, T::Minimum, utNotify::SpinUp, "6", "6"},
                          Case{T::MinimumSpin, T::Minimum, utNotify::SpinUp, "5", "6"},
                          Case{T::MinimumSpin, T::Minimum, utNotify::SpinDown, "0", "0"},
                          Case{T::NumberSpin, T::Number, utNotify::SpinUp, "100", "100"},
                          Case{T::NumberSpin, T::Number, utNotify::SpinDown, "1", "1"},
                          Case{T::NumberSpin, T::Number, utNotify::SpinDown, "7", "6"}}) {
        SCOPED_TRACE(std::string(c.before) + " " + (c.press == utNotify::SpinUp ? "up" : "down"));
        Type(c.edit, c.before);
        ASSERT_TRUE(form.OnCommand(c.spin, c.press));
        EXPECT_EQ(Window().GetControlText(c.edit), c.after);
    }
    Type(T::Minimum, "3");
    // From 6 the presses give 5, 4 and 3; the fourth leaves 3 and is still reported as handled.
    ASSERT_TRUE(form.OnCommand(T::MaximumSpin, utNotify::SpinDown));
    ASSERT_TRUE(form.OnCommand(T::MaximumSpin, utNotify::SpinDown));
    ASSERT_TRUE(form.OnCommand(T::MaximumSpin, utNotify::SpinDown));
    ASSERT_TRUE(form.OnCommand(T::MaximumSpin, utNotify::SpinDown));
    EXPECT_EQ(Window().GetControlText(T::Maximum), "3") << "the maximum stops at the minimum";
}

TEST_F(TabForm, CloseOfAFormOpenedFromTheProfileFormBringsThatFormBack)
{
    using P = uiProfileMachineForm;
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        document->AddToSelection(closed);
        P& profile =
            Show(std::make_unique<P>(nullptr, mode, true), mode == 2 ? P::SteppedTemplate() : P::AdvancedTemplate());
        // The id is copied now because EditTabs puts the tab form in the toolbox, which destroys
        // profile.
        const int templateId = profile.GetTemplateId();
        ASSERT_TRUE(profile.OnCommand(P::EditTabs));
        ASSERT_TRUE(shell.toolpaths.ShowsFormOf("uiTabForm"));
        EXPECT_EQ(shell.toolpaths.log.back(), (std::vector<int>{275, 347, 275}));
        auto* tabs = dynamic_cast<T*>(shell.toolpaths.GetForm());
        ASSERT_NE(tabs, nullptr);
        EXPECT_TRUE(tabs->HasDialogData());
        // The showForm hook only stores the form, so the test has to give it a window and
        // initialise it, as Show() does for the forms it opens. The tab tool is checked after
        // that.
        windows.push_back(std::make_unique<testsupport::FakeDialogWindow>(T::Template()));
        tabs->Attach(windows.back().get());
        ASSERT_TRUE(tabs->OnInitDialog());
        EXPECT_EQ(document->GetActiveTool()->GetName(), "kcToolpathTabTool");

        ASSERT_TRUE(tabs->OnCommand(T::CloseButton));
        // The form is fetched anew because tabs was destroyed when the profile form took its
        // place. No window is attached to the new form; its mode and caption are read without one.
        auto* back = dynamic_cast<P*>(shell.toolpaths.GetForm());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetMode(), mode);
        EXPECT_EQ(shell.toolpaths.log.back()[0], templateId);
        EXPECT_EQ(shell.toolpaths.log.back()[1], back->GetCaptionId());
        EXPECT_EQ(groupsBuilt, 0) << "the profile form is shown without the command groups";
        EXPECT_EQ(document->GetActiveTool()->GetName(), "kcSelectTool");
    }
    // On its own, Close only closes: no profile form is made.
    T& alone = OpenAlone();
    EXPECT_FALSE(alone.HasDialogData());
    (void)alone.OnCommand(T::CloseButton);
    // The toolbox still holds a tab form, so the button itself neither showed a form of another
    // class nor emptied the toolbox.
    EXPECT_TRUE(shell.toolpaths.ShowsFormOf("uiTabForm"));
}

} // namespace
