// The toolpath form base on the strict fake window: whose selection the label says it is, Ctrl
// on the select button, Cancel in the selector, and the width the filter's tool criterion takes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

// Metric data with the steps derived from the diameter: 6 gives a stepover of 2.4 and a stepdown
// of 3.
mcToolData Data(double diameter)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepover = diameter * 0.4;
    data.m_stepdown = diameter / 2;
    return data;
}

// The smallest form: a 6 mm end mill at a cut depth of 3.
class TestForm : public uiMachiningTemplateDialog {
public:
    TestForm() : uiMachiningTemplateDialog(false) {}
    // The depth pointer is optional. The tool is a member of the form, so the returned pointer is
    // good only as long as the form lives.
    const mcTool* GetSelectedTool(double* cutDepth) const override
    {
        if (cutDepth)
            *cutDepth = 3.0;
        return &tool;
    }
    // These tests never edit an existing toolpath, so loading one is refused.
    bool LoadFromToolpath(mcToolpath*) override { return false; }
    int GetTemplateId() const override { return 598; }
    int GetCaptionId() const override { return 348; }
    mcEndMillTool tool{Data(6)};
};

// It holds the select button and the two labels, under the id that TestForm returns from
// GetTemplateId.
utDialogTemplate FormTemplate()
{
    utDialogTemplate t(598, 200, 120);
    t.Add(utControlKind::Button, uiMachiningTemplateDialog::IdSelectVectors, {6, 6, 80, 14});
    t.Add(utControlKind::Static, uiMachiningTemplateDialog::IdSelectCaption, {90, 6, 100, 10});
    t.Add(utControlKind::Static, uiMachiningTemplateDialog::IdSelectionSource, {6, 24, 180, 10});
    return t;
}

// Three closed vectors and one open one.
class MachiningBase : public ::testing::Test {
protected:
    // The document comes before the drawing, which goes onto its active layer. The filter is set
    // to take closed vectors only, so applying it should select three of the four objects.
    void SetUp() override
    {
        SetStringTable({{808, "Selected by hand"}, {809, "Selected by filter"}});
        ASSERT_TRUE(block.SetBlock(true, 300, 200, 18, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        // Squares with sides of 30, starting at X 10, 50 and 90, so they don't touch.
        for (int i = 0; i < 3; ++i)
            Draw(contourtest::PolylineThrough(
                {{10.0 + 40 * i, 10, 0}, {40.0 + 40 * i, 10, 0}, {40.0 + 40 * i, 40, 0}, {10.0 + 40 * i, 40, 0}}, true,
                0.001));
        // The pointer is kept so that a test can add this vector to the selection by hand,
        // something the filter wouldn't do.
        open = Draw(contourtest::PolylineThrough({{10, 100, 0}, {200, 100, 0}}, false, 0.001));
        form = std::make_unique<TestForm>();
        form->Attach(&window);
        form->GetFilter().selectClosed = true;
        form->GetFilter().selectOpen = false;
        form->GetFilter().onlyOnLayers = false;
    }
    void TearDown() override { SetStringTable({}); }

    // The pointer is taken before the layer receives the object, and it stays good only while the
    // layer keeps it.
    kcCadContour* Draw(std::unique_ptr<kdContour> contour)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* drawn = object.get();
        document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        return drawn;
    }
    size_t Selected() { return document->GetSelection().GetCount(); }
    std::string Source() const { return window.GetControlText(uiMachiningTemplateDialog::IdSelectionSource); }

    mcMaterialBlock block;
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    kcCadContour* open = nullptr;
    testsupport::FakeDialogWindow window{FormTemplate()};
    std::unique_ptr<TestForm> form;
    bool ctrl = false;
    // The hook reads ctrl when it is called, so a test can press or release the key at any time by
    // setting the flag.
    testsupport::ScopedAppHooks keys{[this] {
        utAppHooks hooks;
        hooks.isKeyDown = [this](int key) { return key == kKeyControl && ctrl; };
        return hooks;
    }()};
    int dialogsShown = 0;
};

// The shell's modal loop for the geometry selector: the function plays the user; a Cancel answer
// goes through the dialog's Cancel as the window's button does.
class SelectorShell : public IKorvaneAppShell {
public:
    // The function is stored before the shell is installed, as the members are initialised in the
    // order they are declared. The previous shell is kept for the destructor to put back.
    explicit SelectorShell(std::function<int(uiGeometrySelectorDialog&)> run)
        : m_run(std::move(run)), m_saved(InstallAppShell(this))
    {
    }
    ~SelectorShell() override { InstallAppShell(m_saved); }
    // A dialog other than the geometry selector is answered with Cancel without reaching the
    // test's function.
    int RunModalDialog(utTaskPanelDlg& dialog) override
    {
        auto* selector = dynamic_cast<uiGeometrySelectorDialog*>(&dialog);
        if (!selector)
            return IDCANCEL;
        const int answer = m_run(*selector);
        // There is no real window to run the dialog's own Cancel handling, so it is called here
        // before the answer is returned.
        if (answer == IDCANCEL)
            selector->OnCancel();
        return answer;
    }

private:
    std::function<int(uiGeometrySelectorDialog&)> m_run;
    IKorvaneAppShell* m_saved;
};

TEST_F(MachiningBase, CtrlAppliesTheStoredFilterWithoutTheSelector)
{
    // The selector shouldn't open in this test. The shell is there to count it if it does.
    SelectorShell selector([this](uiGeometrySelectorDialog&) {
        ++dialogsShown;
        return int(IDOK);
    });
    // Ctrl is held and the filter is marked as used, so the button applies the stored filter
    // directly.
    ctrl = true;
    form->GetFilter().filterUsed = true;
    form->OnSelectVectors();
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(Selected(), 3u);
    EXPECT_TRUE(form->GetFilter().filterUsed);
    EXPECT_EQ(Source(), "Selected by filter");
    // The tool's width became the filter's criterion, open vectors allowed.
    EXPECT_TRUE(form->GetFilter().allowToolDia);
    // The 6 is the diameter of the form's end mill at the cut depth of 3 that GetSelectedTool
    // reports.
    EXPECT_DOUBLE_EQ(form->GetFilter().toolDia, 6.0);
    // Allowing open vectors is separate from selecting them: selectOpen is still false, and the
    // open vector stayed out of the three selected.
    EXPECT_TRUE(form->GetFilter().allowOpen);
}

TEST_F(MachiningBase, AHandSelectionAfterTheFilterIsNoLongerTheFilters)
{
    SelectorShell selector([this](uiGeometrySelectorDialog& dialog) {
        ++dialogsShown;
        // Plays the user choosing the filter in the dialog before pressing OK.
        dialog.useFilter = true;
        return int(IDOK);
    });
    form->OnSelectVectors();
    EXPECT_EQ(dialogsShown, 1);
    ASSERT_EQ(Selected(), 3u);
    // The form's own change of the selection kept the filter's claim.
    EXPECT_TRUE(form->GetFilter().filterUsed);
    EXPECT_EQ(Source(), "Selected by filter");

    // The vector is added straight to the document's selection, with no call to the form. The form
    // must notice the change itself, drop the filter's claim and rewrite the label.
    document->GetSelection().Add(open, true, false);
    EXPECT_FALSE(form->GetFilter().filterUsed);
    EXPECT_EQ(Source(), "Selected by hand");
}

TEST_F(MachiningBase, CancelInTheSelectorChangesNeitherFilterNorSelection)
{
    SelectorShell selector([](uiGeometrySelectorDialog& dialog) {
        // The dialog's filter is changed before Cancel is pressed, so the checks below would catch
        // the edit reaching the form's filter.
        dialog.GetFilter().selectOpen = true;
        dialog.useFilter = true;
        return int(IDCANCEL);
    });
    form->OnSelectVectors();
    EXPECT_EQ(Selected(), 0u);
    EXPECT_FALSE(form->GetFilter().selectOpen);
    EXPECT_FALSE(form->GetFilter().filterUsed);
}

TEST_F(MachiningBase, TheSelectButtonAndTheRefreshHandlerReachTheForm)
{
    ctrl = true;
    form->GetFilter().filterUsed = true;
    // This goes in through the command handler, as a button press would, instead of calling
    // OnSelectVectors directly.
    EXPECT_TRUE(form->OnCommand(uiMachiningTemplateDialog::IdSelectVectors));
    EXPECT_EQ(Selected(), 3u);
    EXPECT_EQ(Source(), "Selected by filter");
    // The label follows the data once the controls are refreshed.
    form->GetFilter().filterUsed = false;
    // Setting the flag directly doesn't rewrite the label; the refresh handler does.
    form->OnRefreshControls();
    EXPECT_EQ(Source(), "Selected by hand");
}

TEST(FilterToolWidth, TwiceTheProfileRadiusElseTwiceTheFlatRadius)
{
    mcEndMillTool endMill{Data(6)};
    mcVBitTool vbit{60.0, Data(12)};
    // With no tool the width is 0.
    EXPECT_DOUBLE_EQ(FilterToolWidth(nullptr, 3, true), 0.0);
    EXPECT_NEAR(FilterToolWidth(&endMill, 3, true), 6.0, 1e-5);
    // A 60 degree V-bit 2 deep cuts 2 * 2 * tan 30 wide (its profile is sampled in floats).
    EXPECT_NEAR(FilterToolWidth(&vbit, 2, true), 4.0 * std::tan(30.0 * M_PI / 180.0), 1e-3);
    // Above the end mill's profile there is no profile radius: twice the flat radius.
    ASSERT_EQ(endMill.GetProfileRadius(1000.0f, true), utFloatGrid::NoValue);
    // Both conditions are checked first so that the last line really tests the fallback: with a
    // flat radius of 0 it would pass on 0 == 0.
    ASSERT_GT(endMill.GetFlatRadius(true), 0.0f);
    EXPECT_DOUBLE_EQ(FilterToolWidth(&endMill, 1000, true), 2.0 * endMill.GetFlatRadius(true));
}

} // namespace
