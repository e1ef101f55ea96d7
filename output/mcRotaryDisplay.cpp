#include "output/mcRotaryDisplay.h"

#include "calc/RotaryWrapState.h"

bool IsRotaryWrapActive() { return GetRotaryWrapState().IsActive(); }
