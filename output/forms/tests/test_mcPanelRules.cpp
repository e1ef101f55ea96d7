#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/forms/mcPanelRules.h"
#include "output/mcSimulationPostProcessor.h"

TEST(mcPanelRules, AFolderHeaderStandsForItsFirstMaterialAndALastHeaderForEntry0)
{
    // 0 plain colour, 1 root image, 2 header "Woods", 3 and 4 its images, 5 a header at the end.
    const std::vector<std::string> paths{"", "/m/a.png", "", "/m/Woods/oak.png", "/m/Woods/pine.png", ""};
    struct Case {
        int chosen, material;
    } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {5, 0}, {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ChooseSimulationMaterial(paths, c.chosen), c.material) << c.chosen;
}

TEST(mcPanelRules, SliderOpensAtTheNearestRepeatCountTiesToTheLargerCount)
{
    struct Case {
        int count, position;
    } cases[] = {{1, 9}, {50, 3}, {150, 0}, {1000, 0}, {0, 9}, {4, 7}, {9, 5}, {88, 1}, {62, 3}, {63, 2}, {125, 0}};
    // 88 lies nearer 100 than 75; 62.5 is the middle of 75 and 50; 9 and 125 are ties.
    for (const Case& c : cases)
        EXPECT_EQ(SimulationSliderPosition(c.count), c.position) << c.count;
    // Every position maps back to itself through its own count.
    for (int position = 0; position < 10; ++position)
        EXPECT_EQ(SimulationSliderPosition(SimulationRepeatCount(position)), position);
}

TEST(mcPanelRules, StepButtonsFollowTheStepState)
{
    using S = mcStepButtonStates;
    EXPECT_EQ(StepButtonStates(true, true, true, false, true), S{});
    // Stepping, paused: play, one move, next rapid and stop; the commands wait.
    EXPECT_EQ(StepButtonStates(false, true, false, false, true), (S{true, false, true, true, true, false}));
    // Playing: play and pause only.
    EXPECT_EQ(StepButtonStates(false, true, true, false, true), (S{true, true, false, false, false, false}));
    // No step state: the commands; play and stepping need a current toolpath and an unfinished run.
    EXPECT_EQ(StepButtonStates(false, false, false, false, true), (S{true, false, true, true, false, true}));
    EXPECT_EQ(StepButtonStates(false, false, false, true, true), (S{true, false, false, false, false, true}));
    EXPECT_EQ(StepButtonStates(false, false, false, false, false), (S{false, false, false, false, false, true}));
}

TEST(mcPanelRules, ShowAllHidesOrShowsByHalfTheCount)
{
    struct Case {
        int count, visible, check;
        bool shows;
    } cases[] = {
        {2, 1, 2, false}, // 1 is not below 1: both hidden
        {3, 1, 2, false}, // half of 3 is 1
        {4, 1, 2, true},  {4, 4, 1, false}, {4, 0, 0, true}, {1, 0, 0, true}, {1, 1, 1, false}, // one toolpath toggles
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowAllCheckState(c.count, c.visible), c.check) << c.count << "/" << c.visible;
        EXPECT_EQ(ShowAllPressShows(c.count, c.visible), c.shows) << c.count << "/" << c.visible;
    }
}

TEST(mcPanelRules, TimesAreHoursMinutesSeconds)
{
    EXPECT_EQ(FormatMachiningTime(0), "00:00:00");
    EXPECT_EQ(FormatMachiningTime(3723), "01:02:03");
    EXPECT_EQ(FormatMachiningTime(100 * 3600 + 59), "100:00:59");
    EXPECT_EQ(FormatMachiningTime(-1), "00:00:00");
}
