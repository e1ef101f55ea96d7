// The profile form in its real window, offscreen: the profile command's form on the example job
// calculates Profile 1 with a stand-in tool, and the advanced layout with its option pages holds
// its picture.
#include <gtest/gtest.h>

#include <QTabBar>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/qt/FormWindow.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/KorvaneSampleJob.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiProfileAdvancedTabs.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

using F = uiProfileMachineForm;

class ProfileFormWindow : public ::testing::Test, public formtest::FormJob {
protected:
    void SetUp() override
    {
        // The pages in child windows, as the program shows them.
        saved = SetOptionPageWindows({[](utTaskPanelDlg& owner, utTaskPanelDlg& page, int templateId) {
                                          FormWindow* made = FormWindow::MakeChildFormWindow(owner, page, templateId);
                                          return uiOptionPageWindow{made, FormWindow::DestroyChildFormWindow(made)};
                                      },
                                      &FormWindow::PlaceChildFormWindow});
        DefaultNameCounter("Profile") = 1;
        // The tool database's dialog is no part of these windows: Select picks the stand-in's tool.
        savedPicker = UseToolPicker(&GetStandInToolPicker());
    }
    void TearDown() override
    {
        advancedWindow.reset();
        advancedForm.reset();
        document.reset();
        UseToolPicker(savedPicker);
        SetOptionPageWindows(saved);
        manager.RemoveAll();
    }

    // A new form's advanced layout on its real window over a 300 x 200 x 18 mm job, the window
    // built and initialised; the form takes the colour, where one is given, before its window.
    void OpenAdvanced(std::optional<unsigned> colour = std::nullopt)
    {
        ASSERT_TRUE(block.SetBlock(true, 300, 200, 18, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        advancedForm = std::make_unique<F>(nullptr, 0, true);
        if (colour)
            advancedForm->SetBackgroundColour(*colour);
        advancedWindow = std::make_unique<FormWindow>(*advancedForm, F::kTemplateAdvanced);
        ASSERT_TRUE(advancedWindow->IsBuilt());
        ASSERT_TRUE(advancedWindow->InitDialog());
    }

    uiIToolPicker* savedPicker = nullptr;
    uiOptionPageWindows saved;
    std::unique_ptr<F> advancedForm;
    std::unique_ptr<FormWindow> advancedWindow;
};

TEST_F(ProfileFormWindow, TheProfileCommandsFormOnTheExampleJobCalculatesProfileOne)
{
    KorvaneCadDoc document(&manager);
    std::string error;
    ASSERT_TRUE(samplejob::Build(document, error)) << error;
    kcFormArguments arguments;
    arguments.document = &document;
    std::unique_ptr<utTaskPanelDlg> made = MakeForm("uiProfileMachineForm", arguments);
    auto* form = dynamic_cast<F*>(made.get());
    ASSERT_TRUE(form);
    FormWindow window(*form, form->GetTemplateId());
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetCount(F::OptionTabs), 5);

    document.SelectAll(false, false, false);
    ASSERT_GT(document.GetSelection().GetCount(), 0u);
    ASSERT_TRUE(form->OnCommand(F::SelectTool));
    ASSERT_TRUE(form->m_tool);
    window.SetControlText(F::CutDepth, "3");
    ASSERT_TRUE(form->OnCommand(F::CalculateButton));
    ASSERT_EQ(manager.GetCount(), 1);
    const mcToolpath* profile = manager.GetToolpath(0);
    EXPECT_EQ(profile->GetName(), "Profile 1");
    EXPECT_EQ(const_cast<mcToolpath*>(profile)->GetString("EditingDialog", "", false), "uiProfileMachineForm");
    EXPECT_TRUE(std::filesystem::exists(DefaultToolFilePath("ProfileMachine.default")));
}

TEST_F(ProfileFormWindow, TheAdvancedLayoutWithItsPagesHoldsItsPicture)
{
    ASSERT_NO_FATAL_FAILURE(OpenAdvanced(0xFFFFFFu)); // the toolbox's white
    F& form = *advancedForm;
    FormWindow& window = *advancedWindow;
    ASSERT_TRUE(form.OnCommand(F::SelectTool));
    window.resize(window.TemplateSize());
    // The tabs page shows over the tab control; the ramping page once its tab is chosen.
    auto* tabs = qobject_cast<QTabBar*>(window.Control(F::OptionTabs));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->count(), 5);
    tabs->setCurrentIndex(2);
    EXPECT_EQ(form.GetOptionTabs().GetCurrentIndex(), 2);
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "profile-form-advanced", 60));
}

} // namespace

namespace {

// The toolbox gives a form its colour after the form made its window and its pages; the page
// shown first then takes that colour too, and nothing is left in the unset colour (pure red).
TEST_F(ProfileFormWindow, ThePageShownFirstTakesTheColourTheToolboxGivesLater)
{
    ASSERT_NO_FATAL_FAILURE(OpenAdvanced());
    F& form = *advancedForm;
    FormWindow& window = *advancedWindow;
    form.SetBackgroundColour(0xF4ECE6u); // RGB(230, 236, 244)
    window.resize(window.TemplateSize());
    ASSERT_EQ(form.GetOptionTabs().GetCurrentIndex(), 0);
    const QImage picture = testsupport::GrabWidget(window);
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            red += (picture.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u;
    EXPECT_EQ(red, 0);
}

} // namespace

namespace {

// Each option page shows whole over the tab control: every control of the page chosen lies inside
// the area the page is given below the row of tabs, with room to spare below the last.
TEST_F(ProfileFormWindow, EveryOptionPageShowsWholeBelowTheRowOfTabs)
{
    ASSERT_NO_FATAL_FAILURE(OpenAdvanced());
    FormWindow& window = *advancedWindow;
    window.resize(window.TemplateSize());
    auto* tabs = qobject_cast<QTabBar*>(window.Control(F::OptionTabs));
    ASSERT_TRUE(tabs);
    for (int index = 0; index < tabs->count(); ++index) {
        tabs->setCurrentIndex(index);
        SCOPED_TRACE(tabs->tabText(index).toStdString());
        FormWindow* page = nullptr;
        for (FormWindow* child : window.findChildren<FormWindow*>())
            if (child->isVisibleTo(&window))
                page = child;
        ASSERT_TRUE(page);
        int lowest = 0;
        for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!control->isHidden()) {
                EXPECT_TRUE(page->rect().contains(control->geometry()))
                    << control->metaObject()->className() << " " << control->objectName().toStdString() << " at "
                    << control->geometry().bottom() << " on a page " << page->height() << " high";
                lowest = std::max(lowest, control->geometry().bottom());
            }
        EXPECT_GE(page->height() - lowest, 4) << "room below the last control";
    }
}

} // namespace
