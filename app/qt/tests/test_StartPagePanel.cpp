// The start page as the task panel shows it, offscreen at 96 pixels per inch: the fixed groups,
// no recent jobs (text 156) and one tutorial group of a job and a video, as link lines.
#include <gtest/gtest.h>

#include <QScrollArea>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/KorvaneToolbox.h"
#include "app/StartPage.h"
#include "app/StartupTaskPanelPaintManager.h"
#include "app/qt/QtTaskPanel.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

TEST(StartPagePanel, ShowsTheCommandsRecentJobsAndTutorialsAsLinks)
{
    const std::filesystem::path root = testsupport::FreshFolder("start-page");
    std::filesystem::create_directories(root / "_First Steps");
    std::ofstream(root / "_First Steps" / "Sign.kjb3d");
    std::ofstream(root / "_First Steps" / "Intro.wmv");

    KorvaneToolbox toolbox;
    StartPage page;
    ASSERT_TRUE(page.Build(toolbox, {}, root.string()));
    std::unique_ptr<QScrollArea> area(MakeTaskPanelArea(toolbox));
    area->resize(245, 420);
    area->show();
    auto* panel = static_cast<QtTaskPanel*>(area->widget());
    // Every link has a line of its own.
    int links = 0;
    for (const QtTaskPanel::GroupPlace& place : panel->Places())
        for (const auto& [rect, item] : place.items)
            if (!item->caption.empty()) {
                ++links;
                EXPECT_EQ(rect.height(), 25) << item->caption;
            }
    EXPECT_EQ(links, 2 + 1 + 3 + 2);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*panel), "start-page", 60));
}

// The logo, centred 20 from the top, and the bottom picture, standing on the panel's bottom, are
// the program's own bitmaps drawn over the gradient (a panel without groups, so nothing covers them).
TEST(StartPagePanel, TheLogoAndTheBottomPictureStandWhereThePainterPutsThem)
{
    KorvaneToolbox toolbox;
    StartupTaskPanelPaintManager painter = StartupTaskPanelPaintManager::ForStartPage(false, 96);
    toolbox.SetPaintManager(&painter);
    std::unique_ptr<QScrollArea> area(MakeTaskPanelArea(toolbox));
    area->resize(245, 420);
    area->show();
    auto* panel = static_cast<QtTaskPanel*>(area->widget());
    const QImage picture = testsupport::GrabWidget(*panel);

    const utRect logo = painter.LogoRect(panel->width());
    const QColor bar = picture.pixelColor(logo.left + 150, logo.top + 32);
    EXPECT_GT(std::min({bar.red(), bar.green(), bar.blue()}), 245) << bar.name().toStdString();
    const QColor above = picture.pixelColor(logo.left + 150, logo.top - 5);
    EXPECT_LT(above.red(), 235) << above.name().toStdString(); // the gradient, not the logo
    const utRect bottom = painter.BottomImageRect(panel->width(), panel->height());
    ASSERT_EQ(bottom.bottom, panel->height());
    bool ring = false; // a contour ring somewhere up the picture's middle column
    for (int y = bottom.bottom - 100; y < bottom.bottom; ++y)
        ring = ring || picture.pixelColor(bottom.left + 120, y).lightness() >
                           picture.pixelColor(bottom.left - 1, y).lightness() + 20;
    EXPECT_TRUE(ring);
    toolbox.SetPaintManager(nullptr);
}

} // namespace
