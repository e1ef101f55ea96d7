/*
 * Connects the toolpath forms to the program by filling its tables at start: dialog templates,
 * hooks for the output panels, forms for editing an existing toolpath, and factories that open a
 * form by name. Nothing is shown here; the functions stored run later, when a command or a panel
 * asks for a form, and take what they need from the arguments passed then. Existing hooks, editing
 * entries and factories are read first and added to, so that what others have installed is kept
 * unless the same name is set here. The tables are plain name lookups, so their keys have to match
 * the names used by the callers.
 */
#include "forms/toolpath/ToolpathForms.h"

#include <functional>
#include <memory>
#include <string_view>

#include "document/DocumentClasses.h"
#include "document/KorvaneAppShell.h"
#include "forms/toolpath/SheetForm.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/mcToolDatabaseDialog.h"
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiChamfrelForm.h"
#include "forms/toolpath/uiDrillBankForm.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiFinishMachineForm.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "forms/toolpath/uiImportedToolpathForm.h"
#include "forms/toolpath/uiInlayForm.h"
#include "forms/toolpath/uiJobDatumForm.h"
#include "forms/toolpath/uiMaterialSummary.h"
#include "forms/toolpath/uiPassDepthDialog.h"
#include "forms/toolpath/uiPlateProductionDialog.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileAdvancedTabs.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiQuickEngraveDialog.h"
#include "forms/toolpath/uiRotaryMcDialog.h"
#include "forms/toolpath/uiRoughMachineForm.h"
#include "forms/toolpath/uiTabForm.h"
#include "forms/toolpath/uiTemplateMissingLayersDialog.h"
#include "forms/toolpath/uiTextureForm.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "forms/toolpath/uiToolpathDicerDialog.h"
#include "forms/toolpath/uiToolpathListCtrl.h"
#include "forms/toolpath/uiToolpathManagementDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "output/forms/CSimulationForm.h"
#include "output/forms/CToolpathListDialog.h"
#include "output/forms/ToolpathSaveForm.h"
#include "output/forms/uiToolpathFormHooks.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcTemplateMissingLayers.h"

namespace {

// Editing opens the form of a row; the row's recalculation is the calculation library's.
void RegisterEditingForm(std::string_view formName, std::function<std::unique_ptr<mcToolpathEditForm>()> makeForm)
{
    // Starts from the entry already held under the name, copied by value, and replaces just its
    // makeForm; registering a fresh entry instead would drop the recalculation stored with it. A
    // name not yet known gets an entry with the form alone.
    mcEditingDialogEntry entry;
    if (const mcEditingDialogEntry* held = FindEditingDialog(formName))
        entry = *held;
    entry.makeForm = std::move(makeForm);
    RegisterEditingDialog(formName, std::move(entry));
}

// The output panels' rotary question and toolpath lists: each one not installed before.
void InstallOutputPanelHooks()
{
    // The hooks are taken as a whole, their empty places filled, and the whole put back, so a
    // second call finds the places taken and changes nothing.
    uiToolpathFormHooks hooks = GetToolpathFormHooks();
    if (!hooks.runRotaryDialog)
        hooks.runRotaryDialog = &uiRotaryMcDialog::Ask;
    // The return type is written out because the lambda makes a derived list while the hook
    // answers the base pointer.
    if (!hooks.makeToolpathList)
        hooks.makeToolpathList = [](mcToolpathManager* manager) -> std::unique_ptr<mcToolpathMonitor> {
            return std::make_unique<uiToolpathListCtrl>(manager);
        };
    if (!hooks.makeSummaryList)
        hooks.makeSummaryList = [](mcToolpathManager* manager) -> std::unique_ptr<mcToolpathMonitor> {
            return std::make_unique<uiToolpathSummaryListCtrl>(manager);
        };
    if (!hooks.refreshTimes)
        hooks.refreshTimes = [](mcToolpathMonitor& list) {
            // The hook is handed any monitor, including lists of other kinds; those fail the cast
            // and are left alone, since the times belong to the summary list.
            if (auto* summary = dynamic_cast<uiToolpathSummaryListCtrl*>(&list))
                summary->RefreshTimes();
        };
    // Moved in last, after the checks above have looked at the hooks held until now.
    InstallToolpathFormHooks(std::move(hooks));
}

} // namespace

void RegisterToolpathForms()
{
    RegisterDocumentClasses();
    // What is registered is the function that builds a template, not a finished template, so a
    // form with several layouts registers one function for each.
    RegisterDialogTemplate(&uiGeometrySelectorDialog::Template);
    RegisterDialogTemplate(&uiPassDepthDialog::Template);
    RegisterDialogTemplate(&uiToolpathDicerDialog::Template);
    RegisterDialogTemplate(&uiToolpathManagementDialog::Template);
    // The list pane's management window, unless the shell brought one of its own.
    if (!GetToolpathManagementHooks().make)
        InstallToolpathManagementHooks({&MakeToolpathManagementWindow});
    RegisterDialogTemplate(&uiRotaryMcDialog::Template);
    // Runs with the template of the rotary question already registered, the question being one of
    // the hooks it fills.
    InstallOutputPanelHooks();
    RegisterDialogTemplate(&SheetForm::Template);
    uiJobDatumForm::RegisterDatumPictures();
    RegisterDialogTemplate(&ToolpathPosForm::Template);
    // Both layouts of the summary are registered, because its factory below chooses between them
    // by the template id it is asked for.
    RegisterDialogTemplate(&uiMaterialSummary::CompactTemplate);
    RegisterDialogTemplate(&uiMaterialSummary::DetailedTemplate);
    // The profile form has three layouts. All are registered here, since a form rebuilt in another
    // layout needs that layout's template as well.
    RegisterDialogTemplate(&uiProfileMachineForm::AdvancedTemplate);
    RegisterDialogTemplate(&uiProfileMachineForm::SimpleTemplate);
    RegisterDialogTemplate(&uiProfileMachineForm::SteppedTemplate);
    RegisterProfilePageTemplates();
    RegisterDialogTemplate(&uiTabForm::Template);
    RegisterDialogTemplate(&uiImportedToolpathForm::Template);
    RegisterDialogTemplate(&uiTemplateMissingLayersDialog::Template);
    // The question is installed together with its template; asking it without the template would
    // leave its dialog with no layout.
    InstallMissingLayersQuestion(&uiTemplateMissingLayersDialog::Ask);
    RegisterDialogTemplate(&uiPocketMachineForm::AdvancedTemplate);
    RegisterDialogTemplate(&uiPocketMachineForm::SimpleTemplate);
    RegisterDialogTemplate(&uiInlayForm::Template);
    RegisterDialogTemplate(&uiDrillForm::Template);
    RegisterDialogTemplate(&uiDrillBankForm::Template);
    RegisterDialogTemplate(&uiFlutingForm::Template);
    RegisterDialogTemplate(&uiTextureForm::Template);
    RegisterDialogTemplate(&uiBevelCarveForm::Template);
    RegisterDialogTemplate(&uiChamfrelForm::Template);
    RegisterDialogTemplate(&uiFinishMachineForm::Template);
    RegisterDialogTemplate(&uiRoughMachineForm::Template);
    RegisterDialogTemplate(&uiQuickEngraveDialog::Template);
    RegisterDialogTemplate(&uiPlateProductionDialog::Template);
    RegisterDialogTemplate(&mcToolDatabaseDialog::Template);
    // Passed by address: the forms' select and edit buttons go through the program's one tool
    // picker, and this sets the tool database as that picker.
    UseToolPicker(&GetToolDatabasePicker());
    // These entries serve the editing of an existing toolpath and are separate from the factories
    // below, which serve commands. Both may make the same form with the same arguments, so a
    // change to a constructor has to be made in both places.
    RegisterEditingForm("uiProfileMachineForm",
                        [] { return std::make_unique<uiProfileMachineForm>(nullptr, 0, true); });
    RegisterEditingForm("uiPocketMachineForm", [] { return std::make_unique<uiPocketMachineForm>(nullptr, 0, true); });
    // The key is not the class name here, nor the "uiChamfrelForm" used by the factories. Renaming
    // the class must leave this text alone, or the lookup by the old name finds nothing.
    RegisterEditingForm("ChamfrelFlatToolpathDialog", [] { return std::make_unique<uiChamfrelForm>(true); });
    RegisterEditingForm("uiImportedToolpathForm", [] { return std::make_unique<uiImportedToolpathForm>(true); });
    RegisterEditingForm("uiDrillForm", [] { return std::make_unique<uiDrillForm>(true); });
    RegisterEditingForm("uiFinishMachineForm", [] { return std::make_unique<uiFinishMachineForm>(true); });
    RegisterEditingForm("uiRoughMachineForm", [] { return std::make_unique<uiRoughMachineForm>(true); });
    RegisterEditingForm("uiQuickEngraveDialog", [] { return std::make_unique<uiQuickEngraveDialog>(); });
    RegisterEditingForm("uiDrillBankForm", [] { return std::make_unique<uiDrillBankForm>(true); });
    RegisterEditingForm("uiFlutingForm", [] { return std::make_unique<uiFlutingForm>(true); });
    // Here too the key differs from the class and from the factory's "uiTextureForm".
    RegisterEditingForm("TextureForm", [] { return std::make_unique<uiTextureForm>(true); });
    RegisterEditingForm("uiBevelCarveForm", [] { return std::make_unique<uiBevelCarveForm>(true); });
    // A copy of the present factories is extended and installed in one step at the end. Assigning
    // by name replaces a factory of the same name and keeps the rest.
    kcFormFactories factories = GetFormFactories();
    // The job's select-by-geometry command: neither the use-filter box nor the depth options.
    factories["uiGeometrySelectorDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // A null answer means that no form can be made; the caller has to allow for it.
        if (!arguments.geometryFilter)
            return nullptr;
        return std::make_unique<uiGeometrySelectorDialog>(arguments.geometryFilter, false, false, arguments.document);
    };
    // Command 33354's dicer, which the program's panels then hold.
    factories["uiToolpathDicerDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        auto dicer = std::make_unique<uiToolpathDicerDialog>();
        dicer->SetBackgroundColour(arguments.backgroundColour);
        // A modeless window of the shell: shown by it, hidden when the form ends it.
        dicer->show = [form = dicer.get()](bool shown) {
            // The shell is fetched at each call rather than captured, so the function stays
            // independent of the shell at the time the dicer was made.
            IKorvaneAppShell& shell = GetAppShell();
            // Showing a dicer already on screen does nothing, and neither does hiding one that has
            // no window yet, so repeated calls are harmless.
            if (shown && !shell.IsModelessWindowShown(*form))
                shell.ShowModelessWindow(*form);
            else if (!shown && form->HasWindow())
                form->Window().EndDialog(IDCANCEL);
        };
        // Moving the pointer out does not move the dicer itself, so the raw pointer captured by
        // show stays valid. The function is a member of the dicer and goes away with it.
        return dicer;
    };
    // The toolpaths toolbox's head; its layout follows "ShowDetailedSummary" (the template id).
    factories["uiMaterialSummary"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // Any template id other than the detailed one, 0 included, makes the summary without the
        // detailed layout.
        auto summary =
            std::make_unique<uiMaterialSummary>(arguments.templateId == uiMaterialSummary::kDetailedTemplateId);
        summary->SetBackgroundColour(arguments.backgroundColour);
        return summary;
    };
    // The profile command opens the plain profile.
    factories["uiProfileMachineForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiProfileMachineForm>(nullptr, 0, true);
    };
    // Opened from the profile form (still shown in the toolpaths toolbox) it takes that form's
    // parcel, so that Close brings the profile form back; else it stands alone.
    factories["uiTabForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        // Stays empty when there is no toolbox, no form in it, or a form other than the profile; a
        // cast of a null form gives null as well.
        std::unique_ptr<uiToolpathDialogData> data;
        if (KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths))
            if (auto* profile = dynamic_cast<uiProfileMachineForm*>(toolbox->GetForm()))
                data = profile->PackData();
        // The parcel is packed before the tab form exists, while the profile form is still alive:
        // showing another form in the toolbox deletes the one it holds, and its values would go
        // with it.
        return std::make_unique<uiTabForm>(std::move(data));
    };
    // The material setup of the toolpaths toolbox; a command waiting for the model to fit runs
    // again after its OK.
    factories["ToolpathPosForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        auto position = std::make_unique<ToolpathPosForm>(true);
        // The command travels with the form, because it can run only after the form has been
        // closed and this factory has long returned.
        position->SetFollowUpCommand(arguments.commandAfterClose);
        return position;
    };
    // The toolpaths toolbox's summary, save and preview panels, on the job's toolpaths; the preview
    // opened with mode 1 replaces the toolbox's groups.
    factories["ToolpathSummaryForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // The manager is a part of the document, so without a job there is nothing to list and no
        // form is made. The form keeps to the manager of the job open at this moment.
        if (!arguments.document)
            return nullptr;
        return std::make_unique<ToolpathSummaryForm>(&arguments.document->GetToolpathManager(), true);
    };
    factories["ToolpathSaveForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        if (!arguments.document)
            return nullptr;
        return std::make_unique<ToolpathSaveForm>(&arguments.document->GetToolpathManager(), nullptr, true);
    };
    factories["CSimulationForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // Unlike the summary and save panels, the preview is made even without a document and then
        // gets a null manager. Mode 0 gives false, any other mode true.
        return std::make_unique<CSimulationForm>(
            arguments.document ? &arguments.document->GetToolpathManager() : nullptr, arguments.mode != 0);
    };
    // Command 33031's editor: the whole database, every kind a toolpath cuts with.
    factories["mcToolDatabaseDialog"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        mcToolDatabaseEditorParams params;
        // The numbers 7 and 10 are not in the list. A further kind of tool has to be added here by
        // number to be passed to the editor.
        params.allowedKinds = {0, 1, 2, 3, 4, 5, 6, 8, 9, 11};
        return std::make_unique<mcToolDatabaseDialog>(params);
    };
    // The inlay command opens the launcher with headers.
    factories["uiInlayForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiInlayForm>(true);
    };
    // The pocket command opens the plain pocket.
    factories["uiPocketMachineForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiPocketMachineForm>(nullptr, 0, true);
    };
    factories["uiDrillForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiDrillForm>(true);
    };
    // Command 33130's dialog over the job's selection.
    factories["uiPlateProductionDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // The dialog takes the document by reference, so the null check has to come before it is
        // made.
        if (!arguments.document)
            return nullptr;
        return std::make_unique<uiPlateProductionDialog>(*arguments.document);
    };
    factories["uiFinishMachineForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiFinishMachineForm>(true);
    };
    factories["uiRoughMachineForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiRoughMachineForm>(true);
    };
    factories["uiQuickEngraveDialog"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiQuickEngraveDialog>();
    };
    factories["uiFlutingForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiFlutingForm>(true);
    };
    factories["uiTextureForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiTextureForm>(true);
    };
    // The carving commands: headers unless Ctrl was held (mode 0).
    factories["uiBevelCarveForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        // The mode arrives as a number and becomes the headers flag: 0 opens the form without
        // headers, any other value with them.
        return std::make_unique<uiBevelCarveForm>(arguments.mode != 0);
    };
    factories["uiChamfrelForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiChamfrelForm>(arguments.mode != 0);
    };
    // Up to this line the new factories exist only in the local map; moving it in makes them all
    // available at once.
    InstallFormFactories(std::move(factories));
    // The sheet form has its own installer because its factory takes a material block instead of
    // the form arguments and answers a toolbox form, which does not fit the map above.
    InstallSheetFormFactory([](mcMaterialBlock* block) -> std::unique_ptr<utToolboxForm> {
        if (!block)
            return nullptr;
        // The arguments are asked for when the form is made, not at registration, so they describe
        // the job open at that time.
        return std::make_unique<SheetForm>(block, SheetForm::ArgumentsForOpenJob());
    });
}
