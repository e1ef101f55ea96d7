#include "forms/drawing/DrawingForms.h"

#include <memory>

#include "document/KorvaneAppShell.h"
#include "forms/drawing/CCircleForm.h"
#include "forms/drawing/uiSnappingDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "view2d/View2dClasses.h"

void RegisterDrawingForms()
{
    RegisterView2dClasses();
    RegisterDialogTemplate(&uiSnappingDialog::Template);
    RegisterDialogTemplate(&CCircleForm::Template);
    kcFormFactories factories = GetFormFactories();
    factories["CCircleForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<CCircleForm>(arguments.document);
    };
    factories["uiSnappingDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiSnappingDialog>(arguments.document);
    };
    InstallFormFactories(std::move(factories));
}
