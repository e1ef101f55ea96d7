// The forms that act on the whole model in their real windows: the distort, scale, draft, slice
// and triangulate forms and the depth-camera wizard, each over a job holding a ramp 30 mm high;
// their templates build and the pictures hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/KorvaneToolbox.h"
#include "app/qt/FormWindow.h"
#include "components/KorvaneModelManager.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiAddDraftDialog.h"
#include "forms/modelling/uiDistortComponentDialog.h"
#include "forms/modelling/uiKinectWizardDialog.h"
#include "forms/modelling/uiScaleModelDialog.h"
#include "forms/modelling/uiSlicingDialog.h"
#include "forms/modelling/uiTriangulateModelDialog.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

class ModelWideFormWindows : public modellingtest::ModellingJob {
protected:
    void SetUp() override
    {
        ModellingJob::SetUp();
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        relief->Reset(utFloatGrid::NoValue);
        for (int r = 0; r < 100; ++r)
            for (int c = 0; c < 100; ++c)
                relief->SetHeight(c, r, 0.3f * float(c + 1));
        ASSERT_NE(
            models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Ramp", false, nullptr, true, false),
            nullptr);
        models->UpdateCompositeModel(false, false);
    }
    // The form in its window at its template's size, as the modelling toolbox shows it; the
    // picture compared with the golden of that name.
    template <class Form> void Picture(Form& form, const std::string& golden)
    {
        form.SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
        FormWindow window(form, Form::kTemplateId);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        window.resize(window.TemplateSize());
        // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), golden, 40));
        window.ReleaseForm();
    }
};

TEST_F(ModelWideFormWindows, TheDistortForm)
{
    uiDistortComponentDialog form(document.get());
    Picture(form, "distort-component-form");
}

TEST_F(ModelWideFormWindows, TheScaleModelForm)
{
    uiScaleModelDialog form(document.get());
    Picture(form, "scale-model-form");
}

TEST_F(ModelWideFormWindows, TheAddDraftForm)
{
    uiAddDraftDialog form(document.get());
    Picture(form, "add-draft-form");
}

TEST_F(ModelWideFormWindows, TheSliceModelForm)
{
    uiSlicingDialog form(document.get(), 30, 12);
    Picture(form, "slice-model-form");
}

TEST_F(ModelWideFormWindows, TheTriangulateModelForm)
{
    uiTriangulateModelDialog form(document.get());
    Picture(form, "triangulate-model-form");
}

TEST_F(ModelWideFormWindows, TheDepthCameraWizard)
{
    uiKinectWizardDialog form(document.get());
    Picture(form, "depth-camera-wizard");
}

} // namespace
