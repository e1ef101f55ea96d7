#include "forms/toolpath/ToolpathForms.h"

#include <memory>

#include "document/DocumentClasses.h"
#include "document/KorvaneAppShell.h"
#include "forms/toolpath/SheetForm.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "forms/toolpath/uiMaterialSummary.h"
#include "forms/toolpath/uiPassDepthDialog.h"
#include "foundation/services/utDialogTemplate.h"

void RegisterToolpathForms()
{
    RegisterDocumentClasses();
    RegisterDialogTemplate(&uiGeometrySelectorDialog::Template);
    RegisterDialogTemplate(&uiPassDepthDialog::Template);
    RegisterDialogTemplate(&SheetForm::Template);
    RegisterDialogTemplate(&uiMaterialSummary::CompactTemplate);
    RegisterDialogTemplate(&uiMaterialSummary::DetailedTemplate);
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
    InstallFormFactories(std::move(factories));
    InstallSheetFormFactory([](mcMaterialBlock* block) -> std::unique_ptr<utToolboxForm> {
        if (!block)
            return nullptr;
        return std::make_unique<SheetForm>(block, SheetForm::ArgumentsForOpenJob());
    });
}
