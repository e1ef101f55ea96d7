// The audit dialog of a recovered drawing in its real window: the rows the form logic writes land
// in the lists of template 147 as on the strict test window, and the picture holds.
#include <gtest/gtest.h>

#include "app/qt/FormWindow.h"
#include "foundation/services/utDialogTemplate.h"
#include "import/odaAuditDialog.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

TEST(odaAuditDialogWindow, TheReportsFillTheListsAndThePictureHolds)
{
    RegisterAuditDialogTemplate();
    odaAuditDialog dialog({{true, "LINE at line 2090", "group 10: nan", "a finite number", "Entity left out"},
                           {false, "1 damaged entities were left out of the drawing", {}, {}, {}},
                           {true, "INSERT of \"Nowhere\" on layer \"0\"", "The block \"Nowhere\" is missing",
                            "a block of the drawing", "Insert left out"}});
    FormWindow window(dialog);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    ASSERT_EQ(window.GetCount(odaAuditDialog::Information), 1);
    ASSERT_EQ(window.GetCount(odaAuditDialog::Errors), 2);
    EXPECT_EQ(window.GetItemText(odaAuditDialog::Errors, 1, 1), "The block \"Nowhere\" is missing");
    EXPECT_EQ(window.GetItemText(odaAuditDialog::Errors, 0, 3), "Entity left out");
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "audit-dialog", 40));
}

} // namespace
