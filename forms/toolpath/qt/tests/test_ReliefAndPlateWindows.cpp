// The 3D finishing and roughing forms, the fluting and texture forms (each with the stand-in's
// tool chosen) and the plate production dialog in their real windows, offscreen: their templates
// built and their pictures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/qt/FormWindow.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiFinishMachineForm.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiPlateProductionDialog.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiRoughMachineForm.h"
#include "forms/toolpath/uiTextureForm.h"
#include "geometry/kdContour.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

class ReliefAndPlateWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterToolpathForms();
        ASSERT_TRUE(block.SetBlock(true, 300, 200, 20, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        DefaultNameCounter("FinishMachine") = 1;
        DefaultNameCounter("RoughMachine") = 1;
        DefaultNameCounter("Fluting") = 1;
        DefaultNameCounter("Texture") = 1;
        // The tool database's dialog is no part of these windows: Select picks the stand-in's tool.
        savedPicker = UseToolPicker(&GetStandInToolPicker());
    }
    void TearDown() override
    {
        UseToolPicker(savedPicker);
        manager.RemoveAll();
    }
    // selectTool: the command that picks a tool once the window is up (0 for none), toolText the
    // label that then names it.
    template <class Form> void Shows(Form& form, const char* golden, int selectTool = 0, int toolText = 0)
    {
        // Stands in for the toolbox, which gives a form its colour.
        form.SetBackgroundColour(0xF0F0F0);
        FormWindow window(form);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        if (selectTool != 0) {
            const std::string before = window.GetControlText(toolText);
            ASSERT_TRUE(form.OnCommand(selectTool));
            ASSERT_NE(window.GetControlText(toolText), before) << "the label names the chosen tool";
        }
        window.resize(window.TemplateSize());
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), golden, 60));
    }

    uiIToolPicker* savedPicker = nullptr;
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    // The hooks hand out the address of the block, so the block is declared above them and is
    // destroyed after them. The document likewise follows the manager it points to.
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
};

TEST_F(ReliefAndPlateWindows, TheFinishingFormShowsItsOffsetStrategy)
{
    uiFinishMachineForm form(true);
    // With no command passed, the tool step is skipped and the picture holds the form as it opens.
    Shows(form, "finish-machine-form");
}

TEST_F(ReliefAndPlateWindows, TheRoughingFormShowsItsZLevelStrategy)
{
    uiRoughMachineForm form(true);
    Shows(form, "rough-machine-form");
}

TEST_F(ReliefAndPlateWindows, TheFlutingFormShowsItsDefaultsWithATool)
{
    uiFlutingForm form(true);
    Shows(form, "fluting-form", uiFlutingForm::SelectTool, uiFlutingForm::ToolText);
}

TEST_F(ReliefAndPlateWindows, TheTextureFormShowsItsSlidersAtTheirMiddleWithATool)
{
    uiTextureForm form(true);
    Shows(form, "texture-form", uiTextureForm::SelectTool, uiTextureForm::ToolText);
}

TEST_F(ReliefAndPlateWindows, ThePlateProductionDialogShowsTheSheetAndThePlate)
{
    auto circle = std::make_unique<kcCadContour>(CreateCircleContour(50, 50, 20, 0.001, 0.0));
    // The pointer is taken before the move, because the layer owns the contour afterwards and the
    // selection still needs its address.
    kcCadObject* drawn = circle.get();
    document->GetLayers().GetActiveLayer()->AddObject(std::move(circle), false);
    document->AddToSelection(drawn);
    // The circle is already drawn and selected when the dialog is made, so the dialog opens on a
    // document with a shape chosen.
    uiPlateProductionDialog dialog(*document);
    Shows(dialog, "plate-production-dialog");
}

} // namespace
