// The circle form in its real window: template 236 built, the header box styled, and the
// picture holds.
#include <gtest/gtest.h>

#include "app/qt/FormWindow.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/CCircleForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

TEST(CCircleFormWindow, TheFormOfAJobShowsItsHeaderAndValuesAndThePictureHolds)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units(true);
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    CCircleForm form(&document);
    form.SetFromDragBox(geBox2({10, 10}, {16, 18})); // radius 5 about (13, 14)
    FormWindow window(form, CCircleForm::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetControlText(CCircleForm::Size), "5.0");
    EXPECT_EQ(window.GetControlText(CCircleForm::CentreX), "13.0");
    EXPECT_EQ(window.GetControlText(CCircleForm::Units), "mm");
    EXPECT_EQ(window.GetControlText(CCircleForm::SizeCaption), "R:");
    const utXPGroupBox& header = form.GetHeaderBox();
    EXPECT_EQ(header.GetStyle(), 2);
    EXPECT_EQ(header.GetCaptionBackground(), 0xF0F0F0u);
    EXPECT_EQ(header.GetClientBackground(), 0xFFFFFFu);
    EXPECT_GE(header.GetFont().weight, 700);
    EXPECT_TRUE(header.HasWindow()) << "the window paints the header box";
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "circle-form", 40));
}

} // namespace
