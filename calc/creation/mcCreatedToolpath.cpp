#include "calc/creation/mcCreatedToolpath.h"

#include "cad/keEntityGroup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathTexts.h"

std::unique_ptr<keEntityGroup> SelectedVectorGroup(mcIToolpathDocument& document, bool interactive)
{
    auto group = std::make_unique<keEntityGroup>(&document, true, true);
    if (group->GetCount() != 0)
        return group;
    if (interactive)
        mcShowToolpathMessage(mcMsgNothingSelected);
    return nullptr;
}

mcToolpath* RegisterCreatedToolpath(mcIToolpathDocument& document, std::unique_ptr<mcToolpath> toolpath,
                                    const GUID& editedId)
{
    if (!toolpath)
        return nullptr;
    mcToolpathManager& manager = GetDocumentToolpathManager(&document);
    mcToolpath* registered = toolpath.get();
    if (!editedId.IsNull())
        registered->SetId(editedId);
    SetToolpathActiveSheet(registered);
    const bool added =
        editedId.IsNull() ? manager.Add(std::move(toolpath)) : manager.AddOrReplace(std::move(toolpath), false);
    return added ? registered : nullptr;
}

void RegisterRowRecalculation(std::string_view formName, mcEditingDialogEntry entry)
{
    if (const mcEditingDialogEntry* held = FindEditingDialog(formName))
        entry.makeForm = held->makeForm;
    RegisterEditingDialog(formName, std::move(entry));
}
