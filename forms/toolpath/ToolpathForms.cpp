#include "forms/toolpath/ToolpathForms.h"

#include <memory>

#include "document/DocumentClasses.h"
#include "document/KorvaneAppShell.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "forms/toolpath/uiPassDepthDialog.h"
#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "foundation/services/utDialogTemplate.h"

void RegisterToolpathForms()
{
    RegisterDocumentClasses();
    RegisterDialogTemplate(&uiGeometrySelectorDialog::Template);
    RegisterDialogTemplate(&uiPassDepthDialog::Template);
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
    InstallFormFactories(std::move(factories));
}
