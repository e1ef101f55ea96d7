#include "forms/modelling/ModellingForms.h"

#include <memory>

#include "document/KorvaneAppShell.h"
#include "forms/modelling/uiAddDraftDialog.h"
#include "forms/modelling/uiComponentCreationForm.h"
#include "forms/modelling/uiComponentNameDialogs.h"
#include "forms/modelling/uiComponentParamsDialog.h"
#include "forms/modelling/uiComponentTreeDialog.h"
#include "forms/modelling/uiDistortComponentDialog.h"
#include "forms/modelling/uiKinectWizardDialog.h"
#include "forms/modelling/uiScaleModelDialog.h"
#include "forms/modelling/uiShapeForm.h"
#include "forms/modelling/uiSlicingDialog.h"
#include "forms/modelling/uiTriangulateModelDialog.h"
#include "foundation/services/utDialogTemplate.h"

void RegisterModellingForms()
{
    RegisterDialogTemplate(&uiAddDraftDialog::Template);
    RegisterDialogTemplate(&uiShapeForm::Template);
    RegisterDialogTemplate(&uiComponentNameDialog::Template);
    RegisterDialogTemplate(&uiComponentNewDialog::Template);
    RegisterDialogTemplate(&uiComponentParamsDialog::Template);
    RegisterDialogTemplate(&uiComponentTreeDialog::Template);
    RegisterDialogTemplate(&uiDistortComponentDialog::Template);
    RegisterDialogTemplate(&uiKinectWizardDialog::Template);
    RegisterDialogTemplate(&uiModelHeightDialog::Template);
    RegisterDialogTemplate(&uiScaleModelDialog::Template);
    RegisterDialogTemplate(&uiSlicingDialog::Template);
    RegisterDialogTemplate(&uiTriangulateModelDialog::Template);
    kcFormFactories factories = GetFormFactories();
    factories["uiAddDraftDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiAddDraftDialog>(arguments.document);
    };
    factories["uiComponentNewDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentNewDialog>(arguments.document);
    };
    factories["uiComponentNameDialog"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentNameDialog>(std::string());
    };
    factories["uiComponentParamsDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentParamsDialog>(arguments.document);
    };
    factories["uiDistortComponentDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiDistortComponentDialog>(arguments.document);
    };
    factories["uiKinectWizardDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiKinectWizardDialog>(arguments.document);
    };
    factories["uiScaleModelDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiScaleModelDialog>(arguments.document);
    };
    // Ctrl held when the command ran: accumulate mode.
    factories["uiShapeForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiShapeForm>(arguments.document, arguments.mode == 1);
    };
    factories["uiSlicingDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiSlicingDialog>(arguments.document, arguments.heightRange,
                                                 arguments.materialThickness);
    };
    factories["uiTriangulateModelDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiTriangulateModelDialog>(arguments.document);
    };
    InstallFormFactories(std::move(factories));
    InstallComponentTreePaneFactory(
        []() -> std::unique_ptr<utTaskPanelDlg> { return std::make_unique<uiComponentTreeDialog>(); });
}
