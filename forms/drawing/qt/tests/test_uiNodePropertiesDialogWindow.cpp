// The node properties dialog in its real window: template 456 built, OK waiting for a change,
// and the picture holds.
#include <gtest/gtest.h>

#include "app/qt/FormWindow.h"
#include "forms/drawing/uiNodePropertiesDialog.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

TEST(uiNodePropertiesDialogWindow, OneNodeShowsItsPositionAndThePictureHolds)
{
    testsupport::ScopedSettings settings;
    uiNodePropertiesDialog dialog(12.5, 40, true);
    FormWindow window(dialog);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetControlText(uiNodePropertiesDialog::XEdit), "12.5");
    EXPECT_EQ(window.GetCheck(uiNodePropertiesDialog::Absolute), 1);
    EXPECT_FALSE(window.IsControlEnabled(uiNodePropertiesDialog::Ok));
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "node-properties-dialog", 40));
}

} // namespace
