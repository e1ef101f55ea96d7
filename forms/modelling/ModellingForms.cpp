#include "forms/modelling/ModellingForms.h"

#include <memory>

#include "document/KorvaneAppShell.h"
#include "forms/modelling/uiComponentCreationForm.h"
#include "forms/modelling/uiComponentNameDialogs.h"
#include "forms/modelling/uiComponentParamsDialog.h"
#include "forms/modelling/uiComponentTreeDialog.h"
#include "forms/modelling/uiShapeForm.h"
#include "foundation/services/utDialogTemplate.h"

void RegisterModellingForms()
{
    RegisterDialogTemplate(&uiShapeForm::Template);
    RegisterDialogTemplate(&uiComponentNameDialog::Template);
    RegisterDialogTemplate(&uiComponentNewDialog::Template);
    RegisterDialogTemplate(&uiComponentParamsDialog::Template);
    RegisterDialogTemplate(&uiComponentTreeDialog::Template);
    RegisterComponentTreeIcons();
    kcFormFactories factories = GetFormFactories();
    factories["uiComponentNewDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentNewDialog>(arguments.document);
    };
    factories["uiComponentNameDialog"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentNameDialog>(std::string());
    };
    factories["uiComponentParamsDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentParamsDialog>(arguments.document);
    };
    // Ctrl held when the command ran: accumulate mode.
    factories["uiShapeForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiShapeForm>(arguments.document, arguments.mode == 1);
    };
    InstallFormFactories(std::move(factories));
    InstallComponentTreePaneFactory(
        []() -> std::unique_ptr<utTaskPanelDlg> { return std::make_unique<uiComponentTreeDialog>(); });
}
