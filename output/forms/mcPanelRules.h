#pragma once
// The arithmetic of the simulation form and the toolpath panels, apart from their windows: which
// material a choice in the material list stands for, the speed slider's position, the step
// buttons' states, the show-all rule of the toolpath list and the summary's time text.

#include <string>
#include <vector>

// A folder header (an entry with no picture, past entry 0) stands for the first material under it;
// a header that is the last entry stands for entry 0. paths are the material list's picture paths.
int ChooseSimulationMaterial(const std::vector<std::string>& paths, int chosen);

// The speed slider's position (0..9) whose repeat count is nearest to the count; a tie goes to the
// larger count.
int SimulationSliderPosition(int repeatCount);

// The enabled states of the simulation form's step and command buttons.
struct mcStepButtonStates {
    bool play = false, pause = false, oneMove = false, nextRapid = false, stop = false;
    bool commands = false; // simulate current, all, visible; reset; remove waste; save picture
    bool operator==(const mcStepButtonStates&) const = default;
};
// busy: a run holds the form; stepping: a step state exists; finished: the last step run reached
// the toolpath's end.
mcStepButtonStates StepButtonStates(bool busy, bool stepping, bool playing, bool finished, bool hasCurrentToolpath);

// The show-all check box of the toolpath list: 0 when none is visible, 1 when all are, 2 between.
int ShowAllCheckState(int count, int visible);
// Pressing it: with one toolpath, show it when hidden, else hide it; otherwise show all when fewer
// than half (integer division) are visible, else hide all. True: show.
bool ShowAllPressShows(int count, int visible);

// Seconds as "%02d:%02d:%02d" (hours, minutes, seconds); a negative time counts as 0.
std::string FormatMachiningTime(int seconds);
