// The guide properties dialog in its real window: template 476 built with the spin beside the
// count, the window ending a modal dialog with the form's answer, and the picture holds.
#include <gtest/gtest.h>

#include "app/qt/FormWindow.h"
#include "forms/drawing/uiGuidePropertiesDialog.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "view2d/kcGuideLineManager.h"

namespace {

using Dialog = uiGuidePropertiesDialog;

TEST(uiGuidePropertiesDialogWindow, AVerticalGuideShowsItsPositionAndThePictureHolds)
{
    testsupport::ScopedSettings settings;
    Dialog::CopyCount() = 1;
    Dialog::Spacing() = 1.0;
    kcGuideLine guide(12.5, 0, 90);
    Dialog dialog(&guide, nullptr, nullptr);
    FormWindow window(dialog);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetControlText(Dialog::Reference), "12.500");
    EXPECT_EQ(window.GetControlText(Dialog::Position), "12.5");
    EXPECT_EQ(window.GetCheck(Dialog::CopyAtPosition), 1);
    EXPECT_FALSE(window.IsControlEnabled(Dialog::CountSpin));
    EXPECT_FALSE(window.IsControlEnabled(Dialog::Move));

    int ended = 0;
    window.onEndDialog = [&](int answer) { ended = answer; };
    window.EndDialog(Dialog::kDeleted);
    EXPECT_EQ(ended, Dialog::kDeleted);

    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "guide-properties-dialog", 40));
}

} // namespace
