// The three sweep forms in their real windows: templates 964, 969 and 510 built, and the pictures
// hold.
#include <gtest/gtest.h>

#include "app/KorvaneToolbox.h"
#include "app/qt/FormWindow.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/ui2RailSweepForm.h"
#include "forms/modelling/uiExtrudeForm.h"
#include "forms/modelling/uiTwoRailSweepForm.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

using SweepFormWindows = modellingtest::ModellingJob;

template <class Form> void ExpectPicture(Form& form, int templateId, const char* golden)
{
    // As the modelling toolbox gives it.
    form.SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
    FormWindow window(form, templateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), golden, 40));
    window.ReleaseForm();
}

TEST_F(SweepFormWindows, TheExtrudeFormAndThePictureHolds)
{
    uiExtrudeForm form(document.get(), GUID::Null());
    ExpectPicture(form, uiExtrudeForm::kTemplateId, "extrude-form");
    EXPECT_EQ(form.GetComponentName(), "Component 1");
}

TEST_F(SweepFormWindows, TheTwoRailSweepFormAndThePictureHolds)
{
    uiTwoRailSweepForm form(document.get());
    ExpectPicture(form, uiTwoRailSweepForm::kTemplateId, "two-rail-sweep-form");
}

TEST_F(SweepFormWindows, TheSelectionSweepFormAndThePictureHolds)
{
    ui2RailSweepForm form(document.get());
    ExpectPicture(form, ui2RailSweepForm::kTemplateId, "selection-sweep-form");
}

} // namespace
