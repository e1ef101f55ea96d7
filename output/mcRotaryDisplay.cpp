#include "output/mcRotaryDisplay.h"

#include "toolpaths/RotaryWrapState.h"

bool IsRotaryWrapActive() { return GetRotaryWrapState().IsActive(); }
