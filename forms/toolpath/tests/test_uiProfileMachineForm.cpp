// The profile form on the strict fake window: what a new form starts with, its default names, the
// stepped inlay's checks, the layout toggle carrying typed values and the id, the side pictures,
// the pass list kept over a tool change, the parcel's units, and Calculate and editing in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiPassDepthDialog.h"
#include "forms/toolpath/uiProfileAdvancedTabs.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/params/utParameter.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

using F = uiProfileMachineForm;

// The stepover follows from the diameter as four tenths of it, so tests can vary the stepdown
// alone. That is the value the pass list is built from: Data(6, 3) cuts 9 mm in three passes.
mcToolData Data(double diameter, double stepdown)
{
    return testsupport::MetricToolData(diameter, diameter * 0.4, stepdown);
}

// Ids other than the stepped and the simple one fall through to the advanced template, so a new
// layout needs a branch here before a form can open on it.
utDialogTemplate TemplateOf(int id)
{
    return id == F::kTemplateStepped  ? F::SteppedTemplate()
           : id == F::kTemplateSimple ? F::SimpleTemplate()
                                      : F::AdvancedTemplate();
}

// Adds to the common form fixture a fake window for each option page, since this form opens its
// pages as separate windows inside its own. The fixture keeps track of which pages were opened and
// which one was shown last.
class ProfileForm : public formtest::FormTest<F> {
protected:
    void SetUp() override
    {
        StartJob({{354, "Profile %d"},
                  {694, "Male %d"},
                  {697, "Stepped %d"},
                  {695, "Female %d"},
                  {258, "No tool"},
                  {699, "Cut not below step"},
                  {700, "No width"},
                  {701, "No step"},
                  {125, "mm"},
                  {808, "Selected by hand"},
                  {809, "Selected by filter"}},
                 300, 200, 18);
        SelectRect(10, 10, 60, 40);
        // The name counter outlives the tests, so it has to start from 1 each time for "Profile 1"
        // to be predictable.
        DefaultNameCounter("Profile") = 1;
        picker.tool = std::make_unique<mcEndMillTool>(Data(6, 3));
        UsePicker(picker);
        // The form taken out of the toolbox is kept in removed instead of being destroyed, so it
        // stays valid while its own command finishes.
        RecordToolbox([this] { removed = std::move(held); });
        savedPages = SetOptionPageWindows({[this](utTaskPanelDlg&, utTaskPanelDlg&, int templateId) {
                                               auto* page = new testsupport::FakeDialogWindow(templateId);
                                               // The map keeps just a plain pointer. The page
                                               // window belongs to the form through the closing
                                               // function returned below, so an entry is valid only
                                               // as long as that form's pages are open.
                                               pages[templateId] = page;
                                               return uiOptionPageWindow{page, [page] { delete page; }};
                                           },
                                           [this](utIDialogWindow& page, bool shown, const utRect&) {
                                               // Calls that hide a page are ignored, so shownPage
                                               // stays on the page that was last made visible.
                                               if (shown)
                                                   shownPage = &page;
                                           }});
    }
    void TearDown() override
    {
        EndJob();
        // The hooks capture this fixture and must not stay installed after it. They are put back
        // after EndJob, so they still serve while the job is being closed.
        SetOptionPageWindows(savedPages);
    }

    // Opens a form on a strict window of the template it asks for.
    F& Open(std::unique_ptr<F> form)
    {
        // The id is read first, because the move into OpenOn leaves the pointer empty.
        const int id = form->GetTemplateId();
        return OpenOn(std::move(form), TemplateOf(id));
    }
    // The modes are 0 for the plain profile, 1 for the male inlay, 2 for the stepped male inlay
    // and 3 for the female inlay.
    F& OpenNew(int mode = 0) { return Open(std::make_unique<F>(nullptr, mode, true)); }

    testsupport::OneToolPicker picker;
    uiOptionPageWindows savedPages;
    std::map<int, testsupport::FakeDialogWindow*> pages;
    utIDialogWindow* shownPage = nullptr;
    std::unique_ptr<F> removed;
};

TEST_F(ProfileForm, ANewFormStartsPlainWhateverWasStoredAndKeepsTheStoredDistances)
{
    const char* section = "uiProfileMachineForm";
    mcRampingData ramping;
    // Ramping and leads are stored as switched on together with a distance. This way the test can
    // tell a switch that was reset from a section that was never read.
    ramping.m_doRamping = true;
    ramping.m_rampingDistance = 33;
    ramping.WriteToProfile(section);
    mcLeadData leads;
    leads.m_doLeadIn = true;
    leads.m_leadLength = 7;
    leads.WriteToProfile(section);
    ProfileSetBool(section, "UseTabs", true);
    ProfileSetDouble(section, "Allowance", 2.5);
    ProfileSetDouble(section, "CutDepth", 4.0);
    F& form = OpenNew();
    // The switch is off but the 33 below has been loaded: a new profile starts without ramps, and
    // the user finds the usual distance again on turning them on. The leads follow the same rule.
    EXPECT_FALSE(form.m_settings.ramping.m_doRamping);
    EXPECT_DOUBLE_EQ(form.m_settings.ramping.m_rampingDistance, 33);
    EXPECT_FALSE(form.m_settings.leads.m_doLeadIn);
    EXPECT_DOUBLE_EQ(form.m_settings.leads.m_leadLength, 7);
    EXPECT_FALSE(form.m_settings.params.m_useTabs);
    // The stored 2.5 is dropped, while the cut depth of 4.0 is kept. An allowance left from an
    // earlier job would shift the cut unnoticed.
    EXPECT_DOUBLE_EQ(form.m_settings.params.m_allowance, 0.0);
    EXPECT_DOUBLE_EQ(form.m_settings.params.m_cutDepth, 4.0);
    for (int header : {F::HeaderTop, F::HeaderTool})
        ASSERT_TRUE(form.FindHeader(header)) << header;
    EXPECT_EQ(form.FindHeader(F::HeaderTop)->GetStyle(), 2);
    EXPECT_FALSE(form.FindHeader(F::HeaderSimpleTop)); // the simple layout's
    // No tool yet: Calculate waits for one.
    EXPECT_EQ(window->GetControlText(F::ToolText), "No tool");
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));
}

TEST_F(ProfileForm, TheFourModesShareOneNameCounterAndOnlyThePlainOneStoresItsLayout)
{
    // The second name is in lower case on purpose. It must count as taken too, which makes 3 the
    // next free number.
    for (const char* name : {"Profile 1", "profile 2"}) {
        auto toolpath = std::make_unique<mcToolpath>();
        toolpath->SetName(name);
        ASSERT_TRUE(manager.Add(std::move(toolpath)));
    }
    EXPECT_EQ(F(nullptr, 0, true).m_settings.params.m_toolpathName, "Profile 3");
    // The male inlay gets 3 as well, although no "Male" toolpath exists, because the number is
    // shared between the modes. It is not 4, since building a form does not use a number up.
    EXPECT_EQ(F(nullptr, 1, true).m_settings.params.m_toolpathName, "Male 3");

    ProfileSetBool("uiProfileMachineForm", "ShowAdvanced0ptions", false);
    // The flag is stored for the male inlay too, to show that this mode ignores it and opens in
    // the advanced layout anyway.
    ProfileSetBool("uiProfileMachineFormMaleInlay", "ShowAdvanced0ptions", false);
    EXPECT_EQ(F(nullptr, 0, true).GetTemplateId(), F::kTemplateSimple);
    // The form base answers the same: the profile command shows the form by it.
    F simple(nullptr, 0, true);
    // Asking through the base class makes sure that the form's answer overrides the base one and
    // is not just hidden by a function of the same name.
    EXPECT_EQ(static_cast<utTaskPanelDlg&>(simple).GetTemplateId(), F::kTemplateSimple);
    EXPECT_EQ(F(nullptr, 1, true).GetTemplateId(), F::kTemplateAdvanced);
    EXPECT_EQ(F(nullptr, 2, true).GetTemplateId(), F::kTemplateStepped);
    struct Case {
        int mode, caption, icon;
    };
    for (const Case& c : {Case{0, 348, 276}, Case{1, 688, 578}, Case{2, 698, 578}, Case{3, 689, 579}}) {
        F form(nullptr, c.mode, true);
        EXPECT_EQ(form.GetCaptionId(), c.caption);
        EXPECT_EQ(form.GetIconId(), c.icon);
        // Just the female inlay is cut on side 1. The other three modes start on side 0.
        EXPECT_EQ(form.GetProfileSide(), c.mode == 3 ? 1 : 0);
    }
}

TEST_F(ProfileForm, TheSteppedInlayRefusesItsDepthsInOrder)
{
    struct Case {
        const char *cut, *step, *width;
        size_t messages;
        const char* message;
    };
    // Each case breaks a single rule: a step of 3 is not below a cut of 3, a step of 0 is no step,
    // and a width of 0 is no width. The other values are valid, so the message shows which check
    // refused.
    for (const Case& c : {Case{"3", "3", "2", 1, "Cut not below step"}, Case{"3", "0", "2", 1, "No step"},
                          Case{"3", "1", "0", 1, "No width"}}) {
        SCOPED_TRACE(c.message);
        F& form = OpenNew(2);
        // The tool is set so that the refusal comes from the depths and not from a missing tool.
        form.m_tool = std::make_unique<mcEndMillTool>(Data(6, 3));
        Type(F::CutDepth, c.cut);
        // The control serves two purposes. On the stepped form it holds the step depth, on the
        // others the ramp distance.
        Type(F::RampDistanceOrStepDepth, c.step);
        Type(F::StepWidth, c.width);
        // The boxes of the earlier cases are still in the list, so the count is compared with the
        // state just before the call.
        const size_t before = messages.Boxes().size();
        EXPECT_FALSE(form.OnCalculate());
        ASSERT_EQ(messages.Boxes().size(), before + c.messages);
        EXPECT_EQ(messages.Boxes().back().text, c.message);
        EXPECT_EQ(manager.GetCount(), 0);
    }
}

TEST_F(ProfileForm, TheLayoutToggleCarriesTypedValuesTheIdAndTheTool)
{
    F& form = OpenNew();
    form.m_tool = std::make_unique<mcEndMillTool>(Data(6, 3));
    // An id of its own lets the test see that the new form goes on working on the same toolpath.
    // Without it, the next Calculate would add a second one.
    const GUID id = GUID::Create();
    form.m_settings.params.m_objectId = id;
    form.GetFilter().filterUsed = true;
    // Both filter values are changed before the toggle, so that a new form with an untouched
    // filter would be unlikely to pass.
    form.GetFilter().selectOpen = false;
    Type(F::StartDepth, "2.5");
    Type(F::CutDepth, "6");
    ASSERT_TRUE(form.OnCommand(F::AdvancedLayout));
    ASSERT_EQ(shown.size(), 1u);
    // The layout changes the template alone. The caption 348 and the icon 276 stay those of the
    // plain profile.
    EXPECT_EQ(shown[0], (std::vector<int>{F::kTemplateSimple, 348, 276}));
    auto* next = dynamic_cast<F*>(shownForm.get());
    ASSERT_TRUE(next);
    // The new form has only been recorded as shown. It needs a window of the simple layout and
    // OnInitDialog before its controls take part.
    testsupport::FakeDialogWindow simple(F::SimpleTemplate());
    next->Attach(&simple);
    ASSERT_TRUE(next->OnInitDialog());
    EXPECT_DOUBLE_EQ(next->m_settings.params.m_startDepth, 2.5);
    EXPECT_DOUBLE_EQ(next->m_settings.params.m_cutDepth, 6);
    EXPECT_EQ(next->m_settings.params.m_objectId, id);
    EXPECT_TRUE(next->GetFilter().filterUsed); // the filter the selection came from goes along
    EXPECT_FALSE(next->GetFilter().selectOpen);
    ASSERT_TRUE(next->m_tool);
    EXPECT_EQ(next->GetTemplateId(), F::kTemplateSimple);
    // The choice of layout is stored at once, so the next new form opens the same way. The default
    // of true would show up if nothing had been written.
    EXPECT_FALSE(ProfileGetBool("uiProfileMachineForm", "ShowAdvanced0ptions", true));
}

TEST_F(ProfileForm, ThePicturesFollowSideAndDirectionWithoutReadingTheControls)
{
    F& form = OpenNew();
    // With this text a full exchange of the controls would fail. The pictures must change all the
    // same, so the side and the direction have to be taken from the commands themselves.
    Type(F::CutDepth, "not a number");
    struct Case {
        int side, direction, image;
    };
    for (const Case& c : {Case{F::SideInside, F::DirectionConventional, 297}, Case{F::SideOn, F::DirectionClimb, 294},
                          Case{F::SideOutside, F::DirectionConventional, 295}}) {
        form.OnCommand(c.side);
        form.OnCommand(c.direction);
        // The whole range of six pictures is checked, so a picture left over from the previous
        // case would be found.
        for (int image = 293; image <= 298; ++image)
            EXPECT_EQ(form.FindImage(image)->state, image == c.image ? 1 : 0) << image;
    }
}

TEST_F(ProfileForm, AToolOfTheSameStepdownKeepsAHandEditedPassList)
{
    F& form = OpenNew();
    // The stepdown differs from the picker's 3 by 0.0005. Such a small difference must count as
    // the same stepdown, as it can come from rounding or unit conversion.
    form.m_tool = std::make_unique<mcEndMillTool>(Data(6, 3.0005));
    Type(F::CutDepth, "9");
    // The evenly spaced passes made from the typed depth are replaced by 2, 5 and 9. No division
    // of 9 into equal steps gives this list, so it is recognisable as edited by hand.
    form.m_settings.depths.m_depths.Clear();
    for (double d : {2.0, 5.0, 9.0})
        form.m_settings.depths.m_depths.AddDepth(d);
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    EXPECT_EQ(form.m_settings.depths.m_depths.GetCount(), 3u);
    EXPECT_DOUBLE_EQ(form.m_settings.depths.m_depths.GetDepth(0), 2.0);
    EXPECT_EQ(picker.offered, (std::vector<int>{1, 2, 3, 0, 4, 5, 8}));

    // Now the stepdown really changes, and the edited list has to go: 9 mm at 1.5 mm a pass makes
    // six passes.
    picker.tool = std::make_unique<mcEndMillTool>(Data(6, 1.5));
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    EXPECT_EQ(form.m_settings.depths.m_depths.GetCount(), 6u);
    EXPECT_EQ(window->GetControlText(F::PassCount), "6");

    // A changed job setup builds the passes again from the field.
    window->SetControlText(F::CutDepth, "3");
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanged);
    // The field says 3 and the tool cuts 1.5 at a time, which makes two passes. This also shows
    // that the field was read again and not the old depth of 9.
    EXPECT_EQ(form.m_settings.depths.m_depths.GetCount(), 2u);
}

// Runs each modal dialog on a strict window through the given user's actions.
struct ModalShell : IKorvaneAppShell {
    // Plays the part of the user: it gets the open dialog with its window and returns the button
    // that ends it.
    std::function<int(utTaskPanelDlg&, testsupport::FakeDialogWindow&)> user;
    std::vector<int> templates;
    // Installed as soon as the object is built and taken out by the destructor, so the earlier
    // shell returns at the end of the test even if a check fails.
    IKorvaneAppShell* saved = InstallAppShell(this);
    ~ModalShell() override { InstallAppShell(saved); }
    int RunModalDialog(utTaskPanelDlg& dialog) override
    {
        const int id = dialog.GetTemplateId();
        templates.push_back(id);
        // The window lives just for this call, as a modal dialog does. The dialog must not use it
        // after RunModalDialog returns.
        testsupport::FakeDialogWindow window(id);
        dialog.Attach(&window);
        if (!dialog.OnInitDialog())
            return 2;
        return user(dialog, window);
    }
};

TEST_F(ProfileForm, EditPassesOpensThePassDialogAndOnlyItsOkKeepsThePasses)
{
    ModalShell shell;
    F& form = OpenNew();
    form.m_tool = std::make_unique<mcEndMillTool>(Data(6, 3));
    // 18 mm at a stepdown of 3 gives the six passes that the dialog has to start from.
    Type(F::CutDepth, "18");
    ASSERT_EQ(window->GetControlText(F::PassCount), "6");
    using D = uiPassDepthDialog;
    struct Case {
        int button;
        const char* count;
    };
    // Cancel comes first, and the count must still be 6 after it. The second round starts from 6
    // again, which also proves that nothing of the cancelled edit was kept.
    for (const Case& c : {Case{D::Cancel, "6"}, Case{D::Ok, "3"}}) {
        shell.user = [&](utTaskPanelDlg& dialog, testsupport::FakeDialogWindow& passes) {
            EXPECT_EQ(passes.GetControlText(D::EvenCount), "6") << "the dialog starts from the form's passes";
            // The steps follow those of a user: type the number, let the dialog notice the change,
            // apply the even division, then close it. Before the last step the dialog has three
            // passes of its own in both cases.
            passes.SetControlText(D::EvenCount, "3");
            (void)dialog.OnCommand(D::EvenCount, utNotify::EditChange);
            (void)dialog.OnCommand(D::ApplyEven);
            (void)dialog.OnCommand(c.button);
            return c.button;
        };
        ASSERT_TRUE(form.OnCommand(F::EditPasses));
        EXPECT_EQ(window->GetControlText(F::PassCount), c.count) << "after button " << c.button;
    }
    EXPECT_EQ(shell.templates, (std::vector<int>{D::kTemplateId, D::kTemplateId}));
    // Three even passes over 18 mm lie at 6, 12 and 18, so the last one still reaches the full
    // depth.
    ASSERT_EQ(form.m_settings.depths.m_depths.GetCount(), 3u);
    EXPECT_DOUBLE_EQ(form.m_settings.depths.m_depths.GetDepth(0), 6.0);
    EXPECT_DOUBLE_EQ(form.m_settings.depths.m_depths.GetDepth(2), 18.0);
}

TEST_F(ProfileForm, AnInchParcelInAMetricJobScalesTheSixLengths)
{
    F source(nullptr, 0, true);
    // The values are small inch lengths, each with an easy metric counterpart: 0.1 becomes 2.54
    // and 0.25 becomes 6.35.
    source.m_settings.params.m_startDepth = 0.1;
    source.m_settings.params.m_cutDepth = 0.25;
    source.m_settings.params.m_allowance = -0.02;
    source.m_settings.params.m_tolerance = 0.001;
    source.m_settings.params.m_inlayStepDepth = 0.05;
    source.m_settings.params.m_inlayStepWidth = 0.5;
    source.m_settings.params.m_tabLength = 0.5;
    std::unique_ptr<uiToolpathDialogData> parcel = source.PackData();
    EXPECT_TRUE(parcel->GetParameters().Exists("DioFluting", utParameter::Bool));
    // The job is metric, so the parcel would be marked as such. Changing the mark makes the
    // receiving form treat the same numbers as inches.
    parcel->SetBool("InMM", false);
    F& form = Open(std::make_unique<F>(std::move(parcel), 0, true));
    const mcProfileParameterData& p = form.m_settings.params;
    EXPECT_NEAR(p.m_startDepth, 2.54, 1e-9);
    EXPECT_NEAR(p.m_cutDepth, 6.35, 1e-9);
    // The sign has to survive the conversion, since an allowance may be negative: -0.02 becomes
    // -0.508.
    EXPECT_NEAR(p.m_allowance, -0.508, 1e-9);
    EXPECT_NEAR(p.m_tolerance, 0.0254, 1e-9);
    EXPECT_NEAR(p.m_inlayStepDepth, 1.27, 1e-9);
    EXPECT_NEAR(p.m_inlayStepWidth, 12.7, 1e-9);
    // The tab length is left as it was packed. Scaling it along with the others would make it
    // 12.7.
    EXPECT_DOUBLE_EQ(p.m_tabLength, 0.5); // not one of the six
}

TEST_F(ProfileForm, CalculateMakesTheProfileAndTheNextReplacesItInPlace)
{
    F& form = OpenNew();
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    Type(F::CutDepth, "3");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(made->GetName(), "Profile 1");
    // The toolpath carries the name of the form that made it, which is how a later edit finds the
    // form to open.
    EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiProfileMachineForm");
    EXPECT_TRUE(std::filesystem::exists(DefaultToolFilePath("ProfileMachine.default")));
    // The id is copied, since the next calculation replaces the toolpath and its pointer should
    // not be used after that.
    const GUID id = made->GetId();
    EXPECT_EQ(form.m_settings.params.m_objectId, id);

    Type(F::CutDepth, "5");
    mcToolpath* again = form.OnCalculate();
    ASSERT_TRUE(again);
    ASSERT_EQ(manager.GetCount(), 1);
    // The new toolpath takes over the id of the old one, so whatever refers to the toolpath by id
    // still finds it.
    EXPECT_EQ(again->GetId(), id);
    // The lowest point follows the newly typed depth of 5, which shows that the toolpath was
    // really calculated again and not just kept.
    EXPECT_NEAR(again->GetBounds().min.z, -5.0, 1e-4);
}

TEST_F(ProfileForm, EditingOpensTheFormOnTheToolpathAndAnOlderOneInTheAdvancedLayout)
{
    // The simple layout is stored as the preference, so the advanced one at the end can only come
    // from the toolpath itself.
    ProfileSetBool("uiProfileMachineForm", "ShowAdvanced0ptions", false);
    F& form = OpenNew();
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    Type(F::CutDepth, "3");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    // Without this version entry the toolpath looks like one from before the simple layout was
    // recorded. Such a toolpath may hold advanced settings, so it must open where they can be
    // seen.
    made->GetParameters().Remove("_ppdVersion", utParameter::Int);
    manager.EditToolpath(0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<int>{F::kTemplateAdvanced, 348, 276}));
    auto* edited = dynamic_cast<F*>(shownForm.get());
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->m_settings.params.m_objectId, made->GetId());
    ASSERT_TRUE(edited->m_tool);
    // The radius of 3 belongs to the 6 mm tool that was picked, restored from the toolpath.
    EXPECT_FLOAT_EQ(edited->m_tool->GetRadius(true), 3.0f);
}

// -- The option pages

// An edited form: the records stand as set, without the settings a new form reads.
class OptionPages : public ProfileForm {
protected:
    F& OpenEdited(int mode, const std::function<void(F&)>& set)
    {
        auto form = std::make_unique<F>(nullptr, mode, true);
        // The non-null id makes this an edited form. It is set before the caller's changes and
        // before opening, because opening a form with a null id would replace the records with
        // those of a new one.
        form->m_settings.params.m_objectId = GUID::Create();
        set(*form);
        return Open(std::move(form));
    }
    // The page must have been opened by the current form. Asking for one that the mode does not
    // have throws, and the test fails instead of using a missing window.
    testsupport::FakeDialogWindow& Page(int templateId) { return *pages.at(templateId); }
};

TEST_F(OptionPages, EachModeHasItsPagesInOrder)
{
    struct Case {
        int mode;
        std::vector<uiProfileAdvancedTabs::Page> kinds;
    };
    using P = uiProfileAdvancedTabs;
    // The corners page belongs to the plain profile alone, and the stepped inlay has no leads page
    // either. The order matters, as the index in the tab control selects the page.
    for (const Case& c : {Case{0, {P::Tabs, P::Leads, P::Ramping, P::Order, P::Corners}},
                          Case{1, {P::Tabs, P::Leads, P::Ramping, P::Order}}, Case{2, {P::Tabs, P::Ramping, P::Order}},
                          Case{3, {P::Tabs, P::Leads, P::Ramping, P::Order}}}) {
        SCOPED_TRACE(c.mode);
        // Just the pointers of the previous mode are dropped here. Without this, pages from an
        // earlier case would hide that the present mode opened fewer.
        pages.clear();
        F& form = OpenNew(c.mode);
        EXPECT_EQ(form.GetOptionTabs().GetKinds(), c.kinds);
        EXPECT_EQ(window->GetCount(F::OptionTabs), static_cast<int>(c.kinds.size()));
        EXPECT_EQ(pages.size(), c.kinds.size());
        // Every mode starts with the tabs page, the first in each list.
        EXPECT_EQ(shownPage, pages.at(uiProfileTabsPage::kTemplateId));
    }
}

TEST_F(OptionPages, WithLeadsOnTheWholeVectorRampCannotBeChosenAndATypeTwoSavesAsOne)
{
    F& form = OpenEdited(0, [](F& f) {
        f.m_settings.leads.m_doLeadIn = true;
        f.m_settings.leads.m_leadLength = 5;
        f.m_settings.ramping.m_doRamping = true;
        // Type 2 is the ramp along the whole vector, which does not go together with leads. The
        // record is given this combination on purpose, as an existing toolpath might hold it.
        f.m_settings.ramping.m_rampingType = 2;
    });
    testsupport::FakeDialogWindow& ramping = Page(uiProfileRampingPage::kTemplateId);
    EXPECT_FALSE(ramping.IsControlEnabled(uiProfileRampingPage::TypeWhole));
    // The page shows the back-and-forth ramp instead, and the exchange below stores that as type
    // 1. The record therefore ends up matching what the user saw.
    EXPECT_EQ(ramping.GetCheck(uiProfileRampingPage::TypeBackAndForth), 1);
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.m_settings.ramping.m_rampingType, 1);
}

TEST_F(OptionPages, LeadsSwitchedOffClearTheRampOnTheLeadInAtTheNextExchange)
{
    F& form = OpenEdited(0, [](F& f) {
        f.m_settings.leads.m_doLeadIn = true;
        f.m_settings.ramping.m_doRamping = true;
        f.m_settings.ramping.m_rampOnLeadIn = true;
    });
    EXPECT_EQ(Page(uiProfileRampingPage::kTemplateId).GetCheck(uiProfileRampingPage::OnLeadIn), 1);
    testsupport::FakeDialogWindow& leads = Page(uiProfileLeadsPage::kTemplateId);
    // Just the control on the leads page is changed. The ramping page gets no command, so its
    // check is still set when the exchange begins.
    leads.SetCheck(uiProfileLeadsPage::UseLeads, 0);
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_FALSE(form.m_settings.leads.m_doLeadIn);
    // A ramp on the lead-in needs a lead-in. Clearing it in the same exchange keeps the record
    // from asking for a ramp on something that is no longer there.
    EXPECT_FALSE(form.m_settings.ramping.m_rampOnLeadIn);
}

TEST_F(OptionPages, CornerSharpeningTurnsTheTabsOffButKeepsTheirSetting)
{
    // This is a global switch and starts as true here, so the false expected below must come from
    // opening the form.
    ShowToolpathTabs = true;
    F& form = OpenEdited(0, [](F& f) {
        // The corners page needs a tapered tool and a depth to work out its offset, so a V-bit and
        // a cut depth are set along with sharpening.
        f.m_tool = std::make_unique<mcVBitTool>(60.0, Data(6, 3));
        f.m_settings.params.m_cutDepth = 3;
        f.m_settings.params.m_cornerSharpen = true;
        f.m_settings.params.m_useTabs = true;
    });
    testsupport::FakeDialogWindow& tabs = Page(uiProfileTabsPage::kTemplateId);
    EXPECT_FALSE(tabs.IsControlEnabled(uiProfileTabsPage::UseTabs));
    EXPECT_FALSE(tabs.IsControlEnabled(uiProfileTabsPage::TabLength));
    EXPECT_FALSE(ShowToolpathTabs);
    // The tabs are just out of use while the corners are sharpened. The setting stays true, so
    // they come back when sharpening is turned off.
    EXPECT_TRUE(form.m_settings.params.m_useTabs);
    // The corners page gives the offset the taper leaves at that depth.
    testsupport::FakeDialogWindow& corners = Page(uiProfileCornersPage::kTemplateId);
    EXPECT_TRUE(corners.IsControlEnabled(uiProfileCornersPage::Offset));
    EXPECT_FALSE(corners.GetControlText(uiProfileCornersPage::Offset).empty());
}

TEST_F(OptionPages, TheLeadPictureStaysPlainAtLengthZero)
{
    F& form = OpenEdited(0, [](F& f) {
        f.m_settings.leads.m_doLeadIn = true;
        f.m_settings.leads.m_leadLength = 0;
    });
    auto* leads = static_cast<uiProfileLeadsPage*>(form.GetOptionTabs().GetPage(uiProfileAdvancedTabs::Leads));
    ASSERT_TRUE(leads);
    // A lead-in of length 0 is no lead at all, so the kind is 0 even though the switch is on.
    EXPECT_EQ(leads->LeadKind(), 0);
    // The ids are listed one by one because they are not a closed range: 398 is left out.
    for (int image : {397, 399, 400, 401, 402, 403, 404, 405})
        EXPECT_EQ(leads->FindImage(image)->state, 0) << image;
    form.m_settings.leads.m_leadLength = 5;
    form.m_settings.leads.m_doLeadOut = true;
    // The kind is worked out from the record at each call, so the changed length and lead-out
    // count at once, without an exchange with the window.
    EXPECT_EQ(leads->LeadKind(), 2);
}

TEST_F(OptionPages, ThePageLeftReadsItsControlsFirst)
{
    F& form = OpenEdited(0, [](F&) {});
    // The check is set without a command, so the record does not know about it yet. Just the page
    // change below can bring it in.
    Page(uiProfileTabsPage::kTemplateId).SetCheck(uiProfileTabsPage::UseTabs, 1);
    // The pages of the plain profile are tabs, leads and ramping, so index 2 is the ramping page.
    // As with a real tab control, the selection has already moved when the notice arrives.
    window->SetCurSel(F::OptionTabs, 2);
    ASSERT_TRUE(form.OnCommand(F::OptionTabs, utNotify::SelChange));
    // The controls of the page being left are read before the next page appears. Otherwise the box
    // ticked there would be lost on changing the page.
    EXPECT_TRUE(form.m_settings.params.m_useTabs);
    EXPECT_EQ(form.GetOptionTabs().GetCurrentIndex(), 2);
    EXPECT_EQ(shownPage, pages.at(uiProfileRampingPage::kTemplateId));
}

} // namespace
