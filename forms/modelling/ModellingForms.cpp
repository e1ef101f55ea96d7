/*
 * Makes the modelling forms available to the rest of the program by registering their dialog
 * templates and adding a factory for each form that is opened by class name. The factories go into
 * a local table that starts from the installed one and is put back at the end, so entries under
 * other names survive. A form is built only when its factory is called, from the kcFormArguments
 * passed at that moment. The component tree takes a separate path, through a pane factory without
 * arguments.
 */
#include "forms/modelling/ModellingForms.h"

#include <memory>

#include "document/KorvaneAppShell.h"
#include "forms/modelling/ui2RailSweepForm.h"
#include "forms/modelling/ui3dModelOrientateDialog.h"
#include "forms/modelling/uiAddDraftDialog.h"
#include "forms/modelling/uiComponentCreationForm.h"
#include "forms/modelling/uiComponentNameDialogs.h"
#include "forms/modelling/uiComponentParamsDialog.h"
#include "forms/modelling/uiComponentSmoothingForms.h"
#include "forms/modelling/uiComponentTreeDialog.h"
#include "forms/modelling/uiDistortComponentDialog.h"
#include "forms/modelling/uiExtrudeForm.h"
#include "forms/modelling/uiKinectWizardDialog.h"
#include "forms/modelling/uiScaleModelDialog.h"
#include "forms/modelling/uiSculptingForm.h"
#include "forms/modelling/uiShapeForm.h"
#include "forms/modelling/uiSlicingDialog.h"
#include "forms/modelling/uiTriangulateModelDialog.h"
#include "forms/modelling/uiTwoRailSweepForm.h"
#include "foundation/services/utDialogTemplate.h"

void RegisterModellingForms()
{
    // A form that is to be opened by name needs both a template here and a factory below. Two
    // classes have only the template: uiModelHeightDialog, which gets no factory in this function,
    // and uiComponentTreeDialog, whose factory is the pane one at the end.
    RegisterDialogTemplate(&ui2RailSweepForm::Template);
    RegisterDialogTemplate(&ui3dModelOrientateDialog::Template);
    RegisterDialogTemplate(&uiAddDraftDialog::Template);
    RegisterDialogTemplate(&uiSculptingForm::Template);
    RegisterDialogTemplate(&uiShapeForm::Template);
    RegisterDialogTemplate(&uiComponentNameDialog::Template);
    RegisterDialogTemplate(&uiComponentNewDialog::Template);
    RegisterDialogTemplate(&uiComponentParamsDialog::Template);
    RegisterDialogTemplate(&uiComponentTreeDialog::Template);
    RegisterDialogTemplate(&uiDistortComponentDialog::Template);
    RegisterDialogTemplate(&uiEmbossComponentForm::Template);
    RegisterDialogTemplate(&uiExtrudeForm::Template);
    RegisterDialogTemplate(&uiKinectWizardDialog::Template);
    RegisterDialogTemplate(&uiModelHeightDialog::Template);
    RegisterDialogTemplate(&uiScaleModelDialog::Template);
    RegisterDialogTemplate(&uiSlicingDialog::Template);
    RegisterDialogTemplate(&uiSmoothModelDialog::Template);
    RegisterDialogTemplate(&uiTriangulateModelDialog::Template);
    RegisterDialogTemplate(&uiTwoRailSweepForm::Template);
    RegisterComponentTreeIcons();
    // This is a local table, so nothing added below takes effect until InstallFormFactories
    // receives it.
    kcFormFactories factories = GetFormFactories();
    // The key must be spelt exactly as callers ask for it, since nothing ties the string to the
    // class at compile time. Assigning to a key that is already present replaces its factory,
    // which is why a second call leaves no duplicates. None of these lambdas captures anything, so
    // they can outlive this function.
    factories["ui2RailSweepForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<ui2RailSweepForm>(arguments.document);
    };
    factories["ui3dModelOrientateDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // Unlike most of its neighbours, this dialog also needs the path and the model, so a
        // caller must fill in those arguments besides the document.
        return std::make_unique<ui3dModelOrientateDialog>(arguments.document, arguments.path, arguments.model);
    };
    factories["uiAddDraftDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiAddDraftDialog>(arguments.document);
    };
    factories["uiComponentNewDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentNewDialog>(arguments.document);
    };
    // The parameter is unnamed because the dialog takes nothing from it; the name it is given is
    // simply an empty string.
    factories["uiComponentNameDialog"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentNameDialog>(std::string());
    };
    factories["uiComponentParamsDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiComponentParamsDialog>(arguments.document);
    };
    factories["uiDistortComponentDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiDistortComponentDialog>(arguments.document);
    };
    factories["uiEmbossComponentForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // The held record is moved out of the caller's holder and into the form. The const on
        // arguments does not prevent this, as it covers the pointer and not what it points to. A
        // caller must therefore not count on the record after the call, nor build a second form
        // from the same arguments. With no holder the form receives null.
        return std::make_unique<uiEmbossComponentForm>(
            arguments.document, arguments.heldRecord ? std::move(*arguments.heldRecord) : nullptr);
    };
    factories["uiExtrudeForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // The component id is handed on unchecked, so whether it names an existing component is
        // not tested at this point.
        return std::make_unique<uiExtrudeForm>(arguments.document, arguments.componentId);
    };
    factories["uiKinectWizardDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiKinectWizardDialog>(arguments.document);
    };
    factories["uiScaleModelDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiScaleModelDialog>(arguments.document);
    };
    factories["uiSculptingForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // The record changes hands as it does for the emboss form: moved out when there is a
        // holder, null otherwise.
        return std::make_unique<uiSculptingForm>(arguments.document,
                                                 arguments.heldRecord ? std::move(*arguments.heldRecord) : nullptr);
    };
    // Ctrl held when the command ran: accumulate mode.
    factories["uiShapeForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // Only mode 1 gives true; 0, 2 or another value opens the form without accumulating.
        return std::make_unique<uiShapeForm>(arguments.document, arguments.mode == 1);
    };
    factories["uiSlicingDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // The height range and material thickness come from the caller as they are, with no
        // default filled in here.
        return std::make_unique<uiSlicingDialog>(arguments.document, arguments.heightRange,
                                                 arguments.materialThickness);
    };
    factories["uiSmoothModelDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // This too empties the caller's holder, so one set of arguments serves one form.
        return std::make_unique<uiSmoothModelDialog>(arguments.document,
                                                     arguments.heldRecord ? std::move(*arguments.heldRecord) : nullptr);
    };
    factories["uiTriangulateModelDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiTriangulateModelDialog>(arguments.document);
    };
    factories["uiTwoRailSweepForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiTwoRailSweepForm>(arguments.document);
    };
    // This has to follow the last entry: the table is moved away, and a factory added to the local
    // variable afterwards would never be installed.
    InstallFormFactories(std::move(factories));
    // The tree is created without a document, unlike the forms above, so its factory fits no entry
    // of the table and is installed on its own.
    InstallComponentTreePaneFactory(
        []() -> std::unique_ptr<utTaskPanelDlg> { return std::make_unique<uiComponentTreeDialog>(); });
}
