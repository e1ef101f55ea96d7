// The imported model placement form and the emboss and smooth forms in their real windows:
// templates 524, 895 and 557 built, and the pictures hold.
#include <gtest/gtest.h>

#include <memory>

#include "app/KorvaneToolbox.h"
#include "app/qt/FormWindow.h"
#include "calc/models/triModel.h"
#include "components/KorvaneModelManager.h"
#include "forms/modelling/tests/ModelFixtures.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/ui3dModelOrientateDialog.h"
#include "forms/modelling/uiComponentSmoothingForms.h"
#include "forms/modelling/uiSculptingForm.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

using ModelFormWindows = modellingtest::ModellingJob;

// The box reaches from the origin to 10, 20, 30, and its extent of 30 must come back in the Depth
// field as "30.0". The first orientation is checked from the start, and the perspective slider is
// disabled.
TEST_F(ModelFormWindows, ThePlacementFormShowsTheModelsSizesAndThePictureHolds)
{
    // Declared before the window, so the form is destroyed after the window that refers to it.
    auto form = std::make_unique<ui3dModelOrientateDialog>(document.get(), "/models/part.stl",
                                                           modelfixtures::Box({0, 0, 0}, {10, 20, 30}));
    form->SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
    FormWindow window(*form, ui3dModelOrientateDialog::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    // The fields are read only after this call has succeeded, as a failed start would make the
    // later checks meaningless.
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetControlText(ui3dModelOrientateDialog::Depth), "30.0");
    EXPECT_EQ(window.GetCheck(ui3dModelOrientateDialog::Orient0), 1);
    EXPECT_FALSE(window.IsControlEnabled(ui3dModelOrientateDialog::PerspectiveSlider));
    // The grabbed picture takes the window's size, so it is set to the template's before
    // comparing.
    window.resize(window.TemplateSize());
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "model-placement-form", 40));
    window.ReleaseForm();
}

// Both forms run on the same active component, each in its own block, so the first form and window
// are gone before the second pair is made.
TEST_F(ModelFormWindows, TheEmbossAndSmoothFormsAfterTheirCalculationAndThePicturesHold)
{
    cmObjectNode* node = AddComponent("Leaf", 3.0f, 12);
    // Asserted, not just expected, because the next step dereferences the node.
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(models->ActivateComponent(node->GetId(), false));
    {
        auto form = std::make_unique<uiEmbossComponentForm>(document.get(), nullptr);
        form->SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
        FormWindow window(*form, uiEmbossComponentForm::kTemplateId);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        // The command is sent straight to the form instead of through a click, so this covers the
        // calculation and not the button.
        form->OnCommand(uiComponentSmoothingForm::Calculate);
        EXPECT_TRUE(form->IsCalculated());
        window.resize(window.TemplateSize());
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "emboss-component-form", 40));
        window.ReleaseForm();
    }
    {
        auto form = std::make_unique<uiSmoothModelDialog>(document.get(), nullptr);
        form->SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
        FormWindow window(*form, uiSmoothModelDialog::kTemplateId);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        form->OnCommand(uiComponentSmoothingForm::Calculate);
        // Checked before the grab, so a failed calculation is reported by itself and not only as a
        // differing picture.
        EXPECT_TRUE(form->IsCalculated());
        window.resize(window.TemplateSize());
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "smooth-component-form", 40));
        window.ReleaseForm();
    }
}

// Reads the form's starting state, before any input: the smoothing brush is chosen and the radius
// label says "91". A change of either default must be made here and in the golden picture.
TEST_F(ModelFormWindows, TheSculptingFormOnAComponentWithHeightsAndThePictureHolds)
{
    cmObjectNode* node = AddComponent("Leaf", 3.0f, 12);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(models->ActivateComponent(node->GetId(), false));
    // No calculation is run here, unlike for the emboss and smooth forms; the picture shows the
    // form as it opens.
    auto form = std::make_unique<uiSculptingForm>(document.get(), nullptr);
    form->SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
    FormWindow window(*form, uiSculptingForm::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(form->GetBrush(), Sculpting::Smoothing);
    EXPECT_EQ(window.GetControlText(uiSculptingForm::RadiusLabel), "91");
    window.resize(window.TemplateSize());
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "sculpting-form", 40));
    // Called while the form still exists, as the window is destroyed first when the test ends.
    window.ReleaseForm();
}

} // namespace
