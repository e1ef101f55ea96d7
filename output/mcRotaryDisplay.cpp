#include "output/mcRotaryDisplay.h"

#include "calc/RotaryWrapState.h"
#include "foundation/services/AppOutputHooks.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpathTexts.h"

bool IsRotaryWrapActive() { return GetRotaryWrapState().IsActive(); }

bool AskToLeaveRotaryDisplay(bool ask)
{
    if (!IsRotaryWrapActive())
        return false;
    if (!ask)
        return true;
    if (mcShowToolpathMessage(mcMsgLeaveRotaryDisplay, {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return true;
    SetRotaryDisplay(false);
    return false;
}
