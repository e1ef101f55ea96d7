// The align form in its real window: template 946's sixteen icon buttons with their 32 x 32
// icons, and the picture of the button grid holds.
#include <gtest/gtest.h>

#include <QPushButton>

#include "app/qt/FormWindow.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/uiAlignmentForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

TEST(uiAlignmentFormWindow, TheButtonGridShowsItsIconsAndThePictureHolds)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units(true);
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    uiAlignmentForm form(&document);
    // The toolbox's colours: a light grey panel, white groups.
    form.SetBackgroundColour(0xF0F0F0);
    FormWindow window(form, uiAlignmentForm::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    for (int box : {2100, 2101, 2102, 2106})
        window.SetGroupBoxColour(box, 0xFFFFFF);
    for (int id : {2103, 2105, 2104, 2014, 1026, 1027, 2092, 2093, 2094, 2097, 2095, 2096, 2098, 2099, 1028, 1029}) {
        auto* button = qobject_cast<QPushButton*>(window.Control(id));
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->icon().isNull()) << id;
        EXPECT_EQ(button->iconSize(), QSize(32, 32)) << id;
    }
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "align-form", 40));
}

} // namespace
