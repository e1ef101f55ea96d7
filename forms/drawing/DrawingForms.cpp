#include "forms/drawing/DrawingForms.h"

#include <memory>

#include "document/KorvaneAppShell.h"
#include "forms/drawing/uiNodePropertiesDialog.h"
#include "forms/drawing/uiSnappingDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "view2d/View2dClasses.h"

void RegisterDrawingForms()
{
    RegisterView2dClasses();
    RegisterDialogTemplate(&uiNodePropertiesDialog::Template);
    RegisterDialogTemplate(&uiSnappingDialog::Template);
    RegisterNodePropertiesOpener();
    kcFormFactories factories = GetFormFactories();
    factories["uiSnappingDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiSnappingDialog>(arguments.document);
    };
    InstallFormFactories(std::move(factories));
}
