#include "output/forms/OutputForms.h"

#include "foundation/services/utDialogTemplate.h"
#include "output/OutputClasses.h"
#include "output/forms/CSimulationForm.h"
#include "output/forms/CToolpathListDialog.h"
#include "output/forms/ToolpathSaveForm.h"

void RegisterOutputForms()
{
    RegisterOutputClasses();
    for (utDialogTemplateBuilder build : {&CSimulationForm::Template, &ToolpathSaveForm::Template,
                                          &CToolpathListDialog::Template, &ToolpathSummaryForm::Template})
        RegisterDialogTemplate(build);
}
