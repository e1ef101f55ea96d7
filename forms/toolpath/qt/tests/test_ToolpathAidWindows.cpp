// The toolpath aids in their real windows offscreen: the tabs form standing alone over a job's
// material, and the missing-layers question of a template with two missing layers.
#include <gtest/gtest.h>

#include <QRadioButton>

#include <string>
#include <vector>

#include "app/qt/FormWindow.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiTabForm.h"
#include "forms/toolpath/uiTemplateMissingLayersDialog.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "tools/mcMaterialBlock.h"

namespace {

TEST(ToolpathAidWindows, TheTabsFormStandingAlone)
{
    RegisterToolpathForms();
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 1200, 1200, 18, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [&block] { return &block; }, [&block] { return &block; }}};
    uiTabForm form(nullptr);
    FormWindow window(form, uiTabForm::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    window.resize(window.TemplateSize());
    window.show();
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "tabs-form", 60));
}

TEST(ToolpathAidWindows, TheMissingLayersQuestionListsEachNameOnceWithTheFirstChoiceChecked)
{
    RegisterToolpathForms();
    testsupport::ScopedSettings settings;
    uiTemplateMissingLayersDialog dialog({"Profile cuts", "Pocket floors"});
    FormWindow window(dialog, uiTemplateMissingLayersDialog::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    auto* first = qobject_cast<QRadioButton*>(window.Control(1001));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isChecked()) << "no stored choice: the first";
    ASSERT_EQ(window.GetCount(1190), 2);
    EXPECT_EQ(window.GetItemText(1190, 0), "Profile cuts");
    EXPECT_EQ(window.GetItemText(1190, 1), "Pocket floors");
    window.resize(window.TemplateSize());
    window.show();
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "missing-layers-dialog", 60));
}

} // namespace
