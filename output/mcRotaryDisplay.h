#pragma once
// Leaving the 3D view's rotary display before work that needs the flat job.

// False when toolpaths are not wrapped about a rotary axis. Otherwise, without ask, true; with
// ask, question 863 (yes and no): yes switches the 3D view to the flat display and answers false,
// any other answer true.
bool AskToLeaveRotaryDisplay(bool ask);

// True while the job is wrapped about a rotary axis (an axis set and a circumference above
// 0.00001).
bool IsRotaryWrapActive();
