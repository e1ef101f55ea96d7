#pragma once
// Whether the job is shown wrapped about a rotary axis (leaving that display: AskToLeaveRotaryDisplay
// in toolpaths/RotaryWrapState.h).

// True while the job is wrapped about a rotary axis (an axis set and a circumference above
// 0.00001).
bool IsRotaryWrapActive();
