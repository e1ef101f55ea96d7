#include "forms/modelling/ModellingForms.h"

#include <memory>

#include "document/KorvaneAppShell.h"
#include "forms/modelling/uiComponentCreationForm.h"
#include "forms/modelling/uiComponentNameDialogs.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// The create shape form's template: the component block at its top until the form's own
// controls join it.
utDialogTemplate ShapeFormTemplate()
{
    utDialogTemplate t(509, 122, uiComponentCreationForm::kBlockHeight + 4);
    uiComponentCreationForm::AddComponentBlock(t, 2);
    return t;
}

} // namespace

void RegisterModellingForms()
{
    RegisterDialogTemplate(&ShapeFormTemplate);
    RegisterDialogTemplate(&uiComponentNameDialog::Template);
    RegisterDialogTemplate(&uiComponentNewDialog::Template);
    kcFormFactories factories = GetFormFactories();
    factories["uiComponentNewDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentNewDialog>(arguments.document);
    };
    factories["uiComponentNameDialog"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentNameDialog>(std::string());
    };
    InstallFormFactories(std::move(factories));
}
