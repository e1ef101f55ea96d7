// The component properties form in its real window: template 613 built over a job with two
// components selected, and the picture holds.
#include <gtest/gtest.h>

#include "app/KorvaneToolbox.h"
#include "app/qt/FormWindow.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentParamsDialog.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

using ComponentParamsWindow = modellingtest::ModellingJob;

TEST_F(ComponentParamsWindow, TwoSelectedComponentsShowTheirHighestValuesAndThePictureHolds)
{
    cmObjectNode* a = AddComponent("Leaf", 4.0f);
    cmObjectNode* b = AddComponent("Stem", 2.0f);
    a->SetZOffset(1.5f);
    models->DeselectAll();
    a->SetSelected(true);
    b->SetSelected(true);
    uiComponentParamsDialog form(document.get());
    form.SetAutoDelete(false);
    // As the modelling toolbox gives it.
    form.SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
    FormWindow window(form, uiComponentParamsDialog::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetControlText(uiComponentParamsDialog::Height), "4.0");
    EXPECT_EQ(window.GetControlText(uiComponentParamsDialog::BaseHeight), "1.5");
    EXPECT_EQ(window.GetCheck(uiComponentParamsDialog::ModeAdd), 1);
    EXPECT_FALSE(window.IsControlEnabled(uiComponentParamsDialog::Name));
    EXPECT_FALSE(window.IsControlVisible(uiComponentParamsDialog::NoSelection));
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "component-params-form", 40));
    window.ReleaseForm();
}

} // namespace
