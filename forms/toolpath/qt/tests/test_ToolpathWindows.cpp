// The toolpath management window, the dicer, the position form and job setup in their real
// windows: their templates built, the widgets of the forms' own controls, and their pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/qt/FormWindow.h"
#include "cad/keEntityGroup.h"
#include "forms/toolpath/SheetForm.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/qt/QtToolpathListView.h"
#include "forms/toolpath/uiToolpathDicerDialog.h"
#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

// Each test sets up a small metric job with known numbers, opens one form over it and checks a few
// values read back from the controls before comparing a picture. The values show that the form
// took its data from the job, and the picture covers the layout. Toolpaths reach the forms through
// a manager passed in, and material through job hooks or a direct pointer.
TEST(ToolpathWindows, TheManagementWindowShowsItsListInTheListsWidget)
{
    // Registered before the window is built, because the template's list control is created then
    // and the cast below expects the toolpath list widget.
    RegisterToolpathListWidgets();
    testsupport::ScopedUnits units{true};
    mcToolpathManager manager;
    for (const char* name : {"Pocket", "Profile outside", "Drill holes"})
        ASSERT_TRUE(manager.Add(std::make_unique<mcToolpath>(name, std::make_unique<mcTool>(1, mcToolData()),
                                                             mcToolpathPosData(), nullptr)));
    // Hides the third of three toolpaths, so the visible ones are a mixture and the all-visible
    // box reads 2, the in-between state, instead of 0 or 1.
    manager.SetVisibleAt(2, false, false);
    // Index 1 counts from zero and is the second name added, so the name field must read Profile
    // outside.
    manager.SetCurrent(1, false);
    uiToolpathManagementDialog dialog(&manager, 0xF0F0F0);
    FormWindow window(dialog);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    auto* list = qobject_cast<QtToolpathListView*>(window.Control(uiToolpathManagementDialog::kList));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(window.GetControlText(uiToolpathManagementDialog::kName), "Profile outside");
    EXPECT_EQ(window.GetCheck(uiToolpathManagementDialog::kAllVisible), 2);
    window.resize(window.TemplateSize());
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "toolpath-management", 60));
}

TEST(ToolpathWindows, TheDicerShowsItsTilingAndUnits)
{
    testsupport::ScopedUnits units{true};
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 2500, 1200, 20, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    mcToolpathManager manager;
    uiToolpathDicerDialog dicer(&manager);
    FormWindow window(dicer);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    window.SetControlText(uiToolpathDicerDialog::kWidth, "1000");
    window.SetControlText(uiToolpathDicerDialog::kHeight, "600");
    window.SetControlText(uiToolpathDicerDialog::kOverlap, "10");
    window.SetCheck(uiToolpathDicerDialog::kModePanels, 1);
    // The fields are only text until this command turns them into panels, so they are all filled
    // in first.
    dicer.OnCommand(uiToolpathDicerDialog::kTiling);
    ASSERT_NE(manager.GetDicedPanelManager(false), nullptr);
    // A width of 2500 in tiles of 1000 needs three columns, the last one partly used, and 1200 in
    // tiles of 600 needs exactly two rows, which makes 6. The overlap of 10 does not shorten the
    // step between tiles: steps of 590 would need a third row and give 9.
    EXPECT_EQ(manager.GetDicedPanelManager(false)->GetPanelCount(), 6);
    EXPECT_EQ(window.GetCount(uiToolpathDicerDialog::kPanels), 6);
    EXPECT_EQ(window.GetControlText(uiToolpathDicerDialog::kWidthUnits), "mm");
    window.resize(window.TemplateSize());
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "toolpath-dicer", 60));
}

TEST(ToolpathWindows, ThePositionFormPaintsItsModelPictureInItsWindow)
{
    RegisterToolpathListWidgets();
    testsupport::ScopedUnits units{true};
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, mcMaterialBlock::ZSurface));
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    // A model 4 thick with its top 2 below the material's.
    double zBase = -6;
    // The form knows the model only through these three callbacks, which give its height range and
    // read and write its base. They hold zBase by reference, so it has to outlive the form.
    ToolpathPosForm form(false, {[](double& low, double& high) {
                                     low = 0;
                                     high = 4;
                                     return true;
                                 },
                                 [&zBase] { return zBase; }, [&zBase](double z) { zBase = z; }});
    FormWindow window(form, ToolpathPosForm::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    QWidget* picture = window.Control(ToolpathPosForm::ModelPicture);
    ASSERT_NE(picture, nullptr);
    // The window gets its size and is shown before InitDialog, so the picture already has its
    // final width when the form is initialised.
    window.resize(window.TemplateSize());
    window.show();
    ASSERT_TRUE(window.InitDialog());
    ASSERT_TRUE(form.ModelZControl().IsModelShown());
    // The surface is at 0 and the model's top at -6 + 4 = -2. It would be at the top with a base
    // of -4.
    EXPECT_FALSE(form.ModelZControl().IsModelAtTop());
    // The last pixel column is the width less one, and the face stops a further kDepthX short of
    // it.
    EXPECT_EQ(form.ModelZControl().MaterialFace().right, picture->width() - uiModelZPositionControl::kDepthX - 1);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*picture), "position-model-z", 0));
}

TEST(ToolpathWindows, JobSetupShowsANewJobsMaterial)
{
    testsupport::ScopedUnits units{true};
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 600, 400, 20, 0, {0, 0}, mcMaterialBlock::ZSurface));
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    SheetForm::Arguments arguments;
    arguments.newJob = true;
    arguments.doNotMarkModified = true;
    // The form gets the block directly as well as through the hooks, and both lead to the same
    // object.
    SheetForm form(&block, arguments);
    form.SetBackgroundColour(0xF0F0F0);
    FormWindow window(form, SheetForm::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    window.resize(window.TemplateSize());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetControlText(SheetForm::Width), "600.0");
    // Follows from the ZSurface flag the block was set with.
    EXPECT_EQ(window.GetCheck(SheetForm::SurfaceRadio), 1);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "job-setup-form", 60));
}

} // namespace
