// The large edit dialog on the strict fake window: the text goes into its edit when it opens and
// comes back from it on OK, line breaks and all; Cancel leaves the caller's text.
#include <gtest/gtest.h>

#include "app/uiLargeEditDialog.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

TEST(LargeEditDialog, TheTextGoesInAndComesBackOnOk)
{
    uiLargeEditDialog::Register();
    uiLargeEditDialog dialog;
    testsupport::FakeDialogWindow window(uiLargeEditDialog::kTemplate);
    dialog.SetText("First line\r\nsecond line");
    dialog.Attach(&window);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(window.GetControlText(uiLargeEditDialog::kText), "First line\r\nsecond line");
    window.SetControlText(uiLargeEditDialog::kText, "Edited\r\ntext");
    EXPECT_EQ(dialog.GetText(), "First line\r\nsecond line") << "nothing read before OK";
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.GetText(), "Edited\r\ntext");
    dialog.Attach(nullptr);
}

} // namespace
