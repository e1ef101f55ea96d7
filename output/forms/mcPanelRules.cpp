#include "output/forms/mcPanelRules.h"

#include <cstdio>
#include <cstdlib>

#include "output/mcSimulationPostProcessor.h"

int ChooseSimulationMaterial(const std::vector<std::string>& paths, int chosen)
{
    const int count = static_cast<int>(paths.size());
    if (chosen <= 0 || chosen >= count || !paths[size_t(chosen)].empty())
        return chosen;
    return chosen + 1 < count ? chosen + 1 : 0;
}

int SimulationSliderPosition(int repeatCount)
{
    int best = 0;
    for (int position = 1; position < static_cast<int>(SimulationRepeatTable.size()); ++position) {
        const int distance = std::abs(SimulationRepeatTable[size_t(position)] - repeatCount);
        const int bestDistance = std::abs(SimulationRepeatTable[size_t(best)] - repeatCount);
        // The table falls with the position: on a tie the earlier position has the larger count.
        if (distance < bestDistance)
            best = position;
    }
    return best;
}

mcStepButtonStates StepButtonStates(bool busy, bool stepping, bool playing, bool finished, bool hasCurrentToolpath)
{
    mcStepButtonStates s;
    if (busy)
        return s;
    if (stepping) {
        s.play = true;
        s.pause = playing;
        s.oneMove = s.nextRapid = !finished && !playing;
        s.stop = !playing;
        return s;
    }
    s.play = hasCurrentToolpath;
    s.oneMove = s.nextRapid = hasCurrentToolpath && !finished;
    s.commands = true;
    return s;
}

int ShowAllCheckState(int count, int visible)
{
    if (visible <= 0)
        return 0;
    return visible >= count ? 1 : 2;
}

bool ShowAllPressShows(int count, int visible)
{
    if (count == 1)
        return visible == 0;
    return visible < count / 2;
}

std::string FormatMachiningTime(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}
