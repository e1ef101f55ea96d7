// The two name dialogs in their real windows: templates 556 and 614 built, and the pictures hold.
#include <gtest/gtest.h>

#include "app/KorvaneToolbox.h"
#include "app/qt/FormWindow.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentNameDialogs.h"
#include "forms/modelling/uiShapeForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

TEST(ModellingDialogWindows, TheNameDialogShowsItsProposalAndThePictureHolds)
{
    uiComponentNameDialog dialog("Leaf");
    FormWindow window(dialog);
    ASSERT_TRUE(window.IsBuilt());
    window.InitDialog();
    EXPECT_EQ(window.GetControlText(uiComponentNameDialog::Name), "Leaf");
    EXPECT_TRUE(window.IsControlEnabled(uiComponentNameDialog::Ok));
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "component-name-dialog", 40));
}

using ModellingJobWindows = modellingtest::ModellingJob;

TEST_F(ModellingJobWindows, TheNewComponentDialogProposesAFreeNameAndThePictureHolds)
{
    uiComponentNewDialog dialog(document.get());
    FormWindow window(dialog);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetControlText(uiComponentNewDialog::Name), "Component 1");
    EXPECT_EQ(window.GetCheck(uiComponentNewDialog::ModeAdd), 1);
    window.resize(window.TemplateSize());
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "component-new-dialog", 40));
}

TEST_F(ModellingJobWindows, TheCreateShapeFormOfAJobAndThePictureHolds)
{
    {
        uiShapeForm form(document.get(), false);
        // As the modelling toolbox gives it.
        form.SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
        FormWindow window(form, uiShapeForm::kTemplateId);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        EXPECT_EQ(window.GetControlText(uiShapeForm::Name), "Component 1");
        EXPECT_EQ(window.GetControlText(uiShapeForm::LimitEnd), "10.0");
        EXPECT_FALSE(window.IsControlVisible(uiShapeForm::CombineAdd));
        QSize size = window.TemplateSize();
        size.setHeight(size.height() + form.GetHeightChange());
        window.resize(size);
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "create-shape-form", 40));
        window.ReleaseForm();
    }
}

} // namespace
