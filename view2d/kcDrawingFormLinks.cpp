/*
 * Looks up the drawing toolbox's current form, null without a toolbox or form.
 */
#include "view2d/kcDrawingFormLinks.h"

#include "document/KorvaneAppShell.h"

utToolboxForm* GetActiveDrawingForm()
{
    KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Drawing);
    return toolbox && toolbox->HasForm() ? toolbox->GetForm() : nullptr;
}
