// The profile form in its real window, offscreen: the profile command's form on the example job
// calculates Profile 1 with a stand-in tool, and the advanced layout with its option pages holds
// its picture.
#include <gtest/gtest.h>

#include <QTabBar>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app/qt/FormWindow.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/KorvaneSampleJob.h"
#include "forms/toolpath/ToolpathFormPattern.h"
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

class ProfileFormWindow : public ::testing::Test {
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
        UseToolPicker(savedPicker);
        SetOptionPageWindows(saved);
        manager.RemoveAll();
    }

    uiIToolPicker* savedPicker = nullptr;
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    mcToolpathManager manager;
    uiOptionPageWindows saved;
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
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 18, 0, {0, 0}, 0));
    KorvaneCadDoc document(&manager);
    F form(nullptr, 0, true);
    form.SetBackgroundColour(0xFFFFFFu); // the toolbox's white
    FormWindow window(form, F::kTemplateAdvanced);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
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
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 18, 0, {0, 0}, 0));
    KorvaneCadDoc document(&manager);
    F form(nullptr, 0, true);
    FormWindow window(form, F::kTemplateAdvanced);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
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
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 18, 0, {0, 0}, 0));
    KorvaneCadDoc document(&manager);
    F form(nullptr, 0, true);
    FormWindow window(form, F::kTemplateAdvanced);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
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
