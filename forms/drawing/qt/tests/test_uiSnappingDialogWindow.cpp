// The snapping dialog in its real window: template 477 built and the picture holds.
#include <gtest/gtest.h>

#include <memory>

#include "app/qt/FormWindow.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/uiSnappingDialog.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/kcSnapGrid.h"

namespace {

TEST(uiSnappingDialogWindow, TheDialogOfAJobShowsItsValuesAndThePictureHolds)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    kcSnapGrid::SetVisible(true);
    kcSnapGrid::SetSpacing(5);
    uiSnappingDialog dialog(&document);
    FormWindow window(dialog);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetControlText(uiSnappingDialog::GridSpacing), "5");
    EXPECT_EQ(window.GetControlText(uiSnappingDialog::GridUnits), "mm");
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "snapping-dialog", 40));
    kcSnapGrid::SetVisible(false);
}

} // namespace
