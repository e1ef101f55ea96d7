// The start page as the task panel shows it, offscreen at 96 pixels per inch: the fixed groups,
// no recent jobs (text 156) and one tutorial group of a job and a video, as link lines.
#include <gtest/gtest.h>

#include <QScrollArea>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/KorvaneToolbox.h"
#include "app/StartPage.h"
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

} // namespace
