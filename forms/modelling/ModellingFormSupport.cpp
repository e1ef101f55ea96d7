/*
 * Closes a form by the route that owns it: the modelling toolbox if it shows this very form,
 * otherwise the shared drawing-form close.
 */
#include "forms/modelling/ModellingFormSupport.h"

#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"

void CloseModellingForm(utToolboxForm& form, KorvaneCadDoc* document)
{
    if (KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
        toolbox && toolbox->GetForm() == &form) {
        toolbox->RemoveForm();
        // Without a document no tool is changed.
        if (document)
            document->ActivateSelectTool();
        return;
    }
    CloseDrawingForm(form, document);
}
