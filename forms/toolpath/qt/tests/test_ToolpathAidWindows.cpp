// The toolpath aids in their real windows offscreen: the tabs form standing alone over a job's
// material, the imported toolpath form over an imported toolpath of ten moves, and the
// missing-layers question of a template with two missing layers.
#include <gtest/gtest.h>

#include <QRadioButton>

#include <string>
#include <vector>

#include "app/qt/FormWindow.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ImportedCut.h"
#include "forms/toolpath/uiImportedToolpathForm.h"
#include "forms/toolpath/uiTabForm.h"
#include "forms/toolpath/uiTemplateMissingLayersDialog.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

// Each test builds its own surroundings from scoped settings and locals, opens one form on its
// template and compares the picture. The two forms that need material find it through the job
// hooks, while the missing-layers dialog gets its names directly. The imported toolpath test also
// changes state that outlives it, so it saves that state first and puts it back at the end.
TEST(ToolpathAidWindows, TheTabsFormStandingAlone)
{
    RegisterToolpathForms();
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 1200, 1200, 18, 0, {0, 0}, 0));
    // The tabs form is given no block, only a null argument, and reaches the material through
    // these hooks. They return the address of the local, which must therefore be declared before
    // them.
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [&block] { return &block; }, [&block] { return &block; }}};
    uiTabForm form(nullptr);
    FormWindow window(form, uiTabForm::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    window.resize(window.TemplateSize());
    window.show();
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "tabs-form", 60));
}

TEST(ToolpathAidWindows, TheImportedToolpathFormOverTenMoves)
{
    RegisterToolpathForms();
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 100, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [&block] { return &block; }, [&block] { return &block; }}};
    mcToolpathManager manager;
    auto document = std::make_unique<KorvaneCadDoc>(&manager);
    // A copy by value, since the default position is one instance shared by the whole process and
    // is written back when the test ends.
    const mcToolpathPosData saved = *mcToolpathPosData::GetDefaultInstance();
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6;
    // The stepover is 40% of the 6 mm diameter and the stepdown is half of it.
    data.m_stepover = 2.4;
    data.m_stepdown = 3;
    auto toolpath = importedcut::MakeImportedCut("Imported cut", data, 0.0, true);
    // The manager takes ownership on the next line, so this plain pointer is what the form loads
    // from. It stays usable until RemoveAll.
    mcToolpath* added = toolpath.get();
    manager.Add(std::move(toolpath));
    {
        uiImportedToolpathForm form(true);
        ASSERT_TRUE(form.LoadFromToolpath(added));
        form.SetBackgroundColour(0xF0F0F0); // the toolbox's, which gives it its colour
        FormWindow window(form, uiImportedToolpathForm::kTemplateId);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        window.resize(window.TemplateSize());
        window.show();
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "imported-toolpath-form", 60));
    }
    // The form and window have left their scope by now, so nothing on screen still refers to the
    // toolpath being removed.
    manager.RemoveAll();
    document.reset();
    *mcToolpathPosData::GetDefaultInstance() = saved;
}

TEST(ToolpathAidWindows, TheMissingLayersQuestionListsEachNameOnceWithTheFirstChoiceChecked)
{
    RegisterToolpathForms();
    // Keeps a choice stored outside this test away from the dialog, which is what lets the first
    // button be expected as checked.
    testsupport::ScopedSettings settings;
    uiTemplateMissingLayersDialog dialog({"Profile cuts", "Pocket floors"});
    FormWindow window(dialog, uiTemplateMissingLayersDialog::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    auto* first = qobject_cast<QRadioButton*>(window.Control(1001));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isChecked()) << "no stored choice: the first";
    // Two names go in and two rows come out, in the order given.
    ASSERT_EQ(window.GetCount(1190), 2);
    EXPECT_EQ(window.GetItemText(1190, 0), "Profile cuts");
    EXPECT_EQ(window.GetItemText(1190, 1), "Pocket floors");
    window.resize(window.TemplateSize());
    window.show();
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "missing-layers-dialog", 60));
}

} // namespace
