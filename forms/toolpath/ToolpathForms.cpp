#include "forms/toolpath/ToolpathForms.h"

#include <functional>
#include <memory>
#include <string_view>

#include "document/DocumentClasses.h"
#include "document/KorvaneAppShell.h"
#include "forms/toolpath/SheetForm.h"
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiChamfrelForm.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "forms/toolpath/uiMaterialSummary.h"
#include "forms/toolpath/uiPassDepthDialog.h"
#include "forms/toolpath/uiProfileAdvancedTabs.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiToolpathStandInForms.h"
#include "foundation/services/utDialogTemplate.h"
#include "toolpaths/mcEditingDialogs.h"

namespace {

// Editing opens the form of a row; the row's recalculation is the calculation library's.
void RegisterEditingForm(std::string_view formName, std::function<std::unique_ptr<mcToolpathEditForm>()> makeForm)
{
    mcEditingDialogEntry entry;
    if (const mcEditingDialogEntry* held = FindEditingDialog(formName))
        entry = *held;
    entry.makeForm = std::move(makeForm);
    RegisterEditingDialog(formName, std::move(entry));
}

} // namespace

void RegisterToolpathForms()
{
    RegisterDocumentClasses();
    RegisterDialogTemplate(&uiGeometrySelectorDialog::Template);
    RegisterDialogTemplate(&uiPassDepthDialog::Template);
    RegisterDialogTemplate(&SheetForm::Template);
    RegisterDialogTemplate(&uiMaterialSummary::CompactTemplate);
    RegisterDialogTemplate(&uiMaterialSummary::DetailedTemplate);
    RegisterDialogTemplate(&uiProfileMachineForm::AdvancedTemplate);
    RegisterDialogTemplate(&uiProfileMachineForm::SimpleTemplate);
    RegisterDialogTemplate(&uiProfileMachineForm::SteppedTemplate);
    RegisterProfilePageTemplates();
    RegisterDialogTemplate(&uiBevelCarveForm::Template);
    RegisterDialogTemplate(&uiChamfrelForm::Template);
    RegisterEditingForm("uiProfileMachineForm",
                        [] { return std::make_unique<uiProfileMachineForm>(nullptr, 0, true); });
    RegisterEditingForm("uiPocketMachineForm", [] { return std::make_unique<uiPocketMachineForm>(0, 0, true); });
    RegisterEditingForm("ChamfrelFlatToolpathDialog", [] { return std::make_unique<uiChamfrelForm>(true); });
    RegisterEditingForm("uiBevelCarveForm", [] { return std::make_unique<uiBevelCarveForm>(true); });
    kcFormFactories factories = GetFormFactories();
    // The job's select-by-geometry command: neither the use-filter box nor the depth options.
    factories["uiGeometrySelectorDialog"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        if (!arguments.geometryFilter)
            return nullptr;
        return std::make_unique<uiGeometrySelectorDialog>(arguments.geometryFilter, false, false, arguments.document);
    };
    // The toolpaths toolbox's head; its layout follows "ShowDetailedSummary" (the template id).
    factories["uiMaterialSummary"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        auto summary =
            std::make_unique<uiMaterialSummary>(arguments.templateId == uiMaterialSummary::kDetailedTemplateId);
        summary->SetBackgroundColour(arguments.backgroundColour);
        return summary;
    };
    // The profile command opens the plain profile.
    factories["uiProfileMachineForm"] = [](const kcFormArguments&) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiProfileMachineForm>(nullptr, 0, true);
    };
    // The carving commands: headers unless Ctrl was held (mode 0).
    factories["uiBevelCarveForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiBevelCarveForm>(arguments.mode != 0);
    };
    factories["uiChamfrelForm"] = [](const kcFormArguments& arguments) -> std::unique_ptr<utTaskPanelDlg> {
        return std::make_unique<uiChamfrelForm>(arguments.mode != 0);
    };
    InstallFormFactories(std::move(factories));
    InstallSheetFormFactory([](mcMaterialBlock* block) -> std::unique_ptr<utToolboxForm> {
        if (!block)
            return nullptr;
        return std::make_unique<SheetForm>(block, SheetForm::ArgumentsForOpenJob());
    });
}
