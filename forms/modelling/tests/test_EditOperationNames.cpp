// The operation a component is being edited by, as the editing forms that take over an active
// component name it: the sculpting form "Sculpting", the smooth form "Smooth Component" once its
// levels are made; the emboss form leaves the name it found. (The creation forms' own naming is
// tested with them.)
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentSmoothingForms.h"
#include "forms/modelling/uiSculptingForm.h"
#include "foundation/text/utStringTable.h"

namespace {

class EditOperationNames : public modellingtest::ModellingJob {};

TEST_F(EditOperationNames, EachEditingFormNamesTheActiveComponentsOperation)
{
    struct Case {
        const char* form;
        std::function<std::unique_ptr<utTaskPanelDlg>(KorvaneCadDoc*)> open;
        std::string expected;
    };
    const std::string before = "Before";
    const Case cases[] = {
        {"sculpting", [](KorvaneCadDoc* d) { return std::make_unique<uiSculptingForm>(d, nullptr); },
         LoadStringId(544)},
        {"smooth", [](KorvaneCadDoc* d) { return std::make_unique<uiSmoothModelDialog>(d, nullptr); },
         LoadStringId(645)},
        {"emboss", [](KorvaneCadDoc* d) { return std::make_unique<uiEmbossComponentForm>(d, nullptr); }, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        cmObjectNode* node = AddComponent(std::string("Leaf ") + c.form, 2.0f, 10);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(models->ActivateComponent(node->GetId(), false));
        ASSERT_NE(Active(), nullptr);
        Active()->SetOperationName(before);
        std::unique_ptr<utTaskPanelDlg> form = c.open(document.get());
        ASSERT_NE(Active(), nullptr);
        EXPECT_EQ(Active()->GetOperationName(), c.expected);
        form.reset();
        models->FinishComponentEditing(true);
    }
}

} // namespace
