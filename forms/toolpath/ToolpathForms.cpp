#include "forms/toolpath/ToolpathForms.h"

#include <memory>

#include "document/DocumentClasses.h"
#include "document/KorvaneAppShell.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "forms/toolpath/uiPassDepthDialog.h"
#include "forms/toolpath/uiToolpathDicerDialog.h"
#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "foundation/services/utDialogTemplate.h"

void RegisterToolpathForms()
{
    RegisterDocumentClasses();
    RegisterDialogTemplate(&uiGeometrySelectorDialog::Template);
    RegisterDialogTemplate(&uiPassDepthDialog::Template);
    RegisterDialogTemplate(&uiToolpathDicerDialog::Template);
    RegisterDialogTemplate(&uiToolpathManagementDialog::Template);
    // The list pane's management window, unless the shell brought one of its own.
    if (!GetToolpathManagementHooks().make)
        InstallToolpathManagementHooks({&MakeToolpathManagementWindow});
    kcFormFactories factories = GetFormFactories();
    // The job's select-by-geometry command: neither the use-filter box nor the depth options.
    factories["uiGeometrySelectorDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        if (!arguments.geometryFilter)
            return nullptr;
        return std::make_unique<uiGeometrySelectorDialog>(arguments.geometryFilter, false, false, arguments.document);
    };
    // Command 33354's dicer, which the program's panels then hold.
    factories["uiToolpathDicerDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        auto dicer = std::make_unique<uiToolpathDicerDialog>();
        dicer->SetBackgroundColour(arguments.backgroundColour);
        return dicer;
    };
    InstallFormFactories(std::move(factories));
}
