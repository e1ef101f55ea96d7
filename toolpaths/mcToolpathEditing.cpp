// Editing, recalculation and copying of the manager's toolpaths: the form a toolpath's
// "EditingDialog" names, recalculation through the same name, and copies with new identities.
#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcSelectionList.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/cmJobDocument.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"

namespace {

constexpr const char* kTagKey = "EditingDialog";
constexpr std::string_view kImportedForm = "uiImportedToolpathForm";
constexpr std::string_view kOlderTag = "Machine2dDialog";
constexpr unsigned kImportedCannotRecalculate = 670;
constexpr unsigned kRecalculatingCaption = 116;
constexpr int kCopyOutlineUndoName = 378;

// The forms a toolpath can name, with the toolbox's template, caption and icon ids; a template or
// caption of 0 is the form's own (profile and pocket forms compute theirs from their mode).
struct FormRow {
    std::string_view name;
    int templateId, captionId, iconId;
};
constexpr std::array<FormRow, 12> kForms{{
    {"uiProfileMachineForm", 0, 0, 276},
    {"uiPocketMachineForm", 0, 0, 277},
    {"uiDrillForm", 278, 355, 278},
    {"uiQuickEngraveDialog", 427, 497, 277},
    {"ChamfrelFlatToolpathDialog", 250, 117, 250},
    {"uiFlutingForm", 565, 707, 565},
    {"TextureForm", 274, 333, 274},
    {"uiBevelCarveForm", 564, 703, 564},
    {"uiRoughMachineForm", 531, 575, 531},
    {"uiFinishMachineForm", 530, 572, 530},
    {kImportedForm, 345, 379, 345},
    {"uiDrillBankForm", 1015, 1000, 1015},
}};

const FormRow* FindForm(std::string_view name)
{
    auto at = std::find_if(kForms.begin(), kForms.end(), [&](const FormRow& row) { return row.name == name; });
    return at == kForms.end() ? nullptr : &*at;
}

// Toolpaths of older jobs name the one form that made profiles and pockets; the kind follows
// "OperationType" (0 profile, anything else or nothing a pocket), and the tag is rewritten.
void RewriteOlderTag(mcToolpath& toolpath)
{
    const bool profile =
        toolpath.HasParameter("OperationType", utParameter::Int) && toolpath.GetInt("OperationType", 0, false) == 0;
    toolpath.SetString(kTagKey, profile ? "uiProfileMachineForm" : "uiPocketMachineForm");
}

kcCadLayerManager* ActiveLayers()
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    return document ? document->GetLayerManager() : nullptr;
}

// The sheet the toolpath was calculated on made active, when the setting asks for it.
void SelectCalculationSheet(mcToolpath& toolpath)
{
    if (!GetSelectSheetsWhenEditToolpaths() || !toolpath.HasActiveSheet())
        return;
    if (kcCadLayerManager* layers = ActiveLayers())
        layers->SetActiveSheet(toolpath.GetActiveSheet());
}

// An imported toolpath's outline duplicated on the active layer, undoably and selected; none when
// the toolpath's one source vector is no outline or cannot be copied.
kcCadToolpathOutline* DuplicateImportedOutline(mcToolpath& source)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    keEntityGroup* sources = source.GetEntityGroup();
    if (!document || !sources || sources->GetCount() != 1 ||
        !source.HasParameter("ImportedToolpath", utParameter::String))
        return nullptr;
    document->ClearSelection();
    document->SelectGroup(sources);
    const kcCadObjectList* selected = document->GetSelectionObjects();
    if (!selected || selected->GetCount() != 1)
        return nullptr;
    auto* outline = dynamic_cast<kcCadToolpathOutline*>(*selected->begin());
    kcCadLayerManager* layers = document->GetLayerManager();
    kcCadLayer* layer = layers ? layers->GetActiveLayer() : nullptr;
    std::unique_ptr<kcCadToolpathOutline> copy = outline ? outline->CopyOutline() : nullptr;
    if (!copy || !layer)
        return nullptr;
    kcCadToolpathOutline* duplicate = copy.get();
    if (!layer->AddObject(std::move(copy), true))
        return nullptr;
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyLayerChanged();
    }
    document->AddUndoState(std::make_unique<umVectorCreateState>(kCopyOutlineUndoName, duplicate));
    document->ClearSelection();
    document->AddToSelection(duplicate);
    if (cmJobDocument* job = GetActiveDocument())
        job->Invalidate2dView(true);
    return duplicate;
}

} // namespace

void mcToolpathManager::EditToolpath(int index)
{
    if (GetWorkingCount() > 0 || !GetActiveToolpathDocument())
        return;
    if (AskToLeaveRotaryDisplay(true))
        return;
    mcToolpath* toolpath = GetToolpath(index);
    if (!toolpath)
        return;
    if (!toolpath->HasParameter(kTagKey, utParameter::String)) {
        toolpath->SelectSourceVectors();
        return;
    }
    std::string name(toolpath->GetString(kTagKey, "?", false));
    SelectCalculationSheet(*toolpath);
    if (IsKeyDown(kKeyShift) && IsKeyDown(kKeyControl)) {
        name = kImportedForm;
    } else if (name == kOlderTag) {
        RewriteOlderTag(*toolpath);
        EditToolpath(index);
        return;
    }
    const FormRow* row = FindForm(name);
    if (!row) {
        ShowMessage("Unknown toolpath type (Error:134)");
        return;
    }
    const mcEditingDialogEntry* entry = FindEditingDialog(name);
    std::unique_ptr<mcToolpathEditForm> form = entry && entry->makeForm ? entry->makeForm() : nullptr;
    if (!form)
        return;
    RemoveAllFromToolpathToolbox();
    BuildToolpathToolbox();
    form->LoadFromToolpath(toolpath);
    const int templateId = row->templateId ? row->templateId : form->GetTemplateId();
    const int captionId = row->captionId ? row->captionId : form->GetCaptionId();
    ShowToolpathForm(std::move(form), templateId, captionId, row->iconId);
}

bool mcToolpathManager::Recalculate(mcToolpath* toolpath, utProgressBar* progress)
{
    if (!toolpath)
        return false;
    mcToolpathPosData::GetDefaultInstance()->Validate();
    mcToolpathPosData posData;
    mcToolpathPosData::GetDefault(posData);
    std::string name(toolpath->GetString(kTagKey, "?", true));
    if (name == kOlderTag) {
        RewriteOlderTag(*toolpath);
        name = toolpath->GetString(kTagKey, "?", false);
    }
    if (name == kImportedForm) {
        ShowMessageId(kImportedCannotRecalculate);
        return false;
    }
    if (!FindForm(name)) {
        ShowMessage("Unknown toolpath type (Error:1035)");
        return false;
    }
    // A kind whose library registered no recalculation cannot be made here.
    const mcEditingDialogEntry* entry = FindEditingDialog(name);
    return entry && entry->recalculate && entry->recalculate(*toolpath, posData, progress);
}

bool mcToolpathManager::RecalculateAll(std::string& succeeded, std::string& failed, bool& cancelled)
{
    // By id and name: each recalculation replaces its toolpath, and a group's first member stands
    // for the whole group.
    std::vector<std::pair<GUID, std::string>> work;
    std::vector<GUID> groups;
    for (const auto& t : m_toolpaths) {
        if (t->HasGroupId()) {
            if (std::find(groups.begin(), groups.end(), t->GetGroupId()) != groups.end())
                continue;
            groups.push_back(t->GetGroupId());
        }
        work.emplace_back(t->GetId(), t->GetName());
    }

    kdProgress progress(LoadStringId(kRecalculatingCaption));
    utWorkingFlag busy;
    const bool selectSheets = GetSelectSheetsWhenEditToolpaths();
    kcCadLayerManager* layers = ActiveLayers();
    const int32_t activeSheet = layers ? layers->GetActiveSheet() : 0;
    bool anyFailed = false, stopped = false;
    for (const auto& [id, name] : work) {
        mcToolpath* toolpath = FindToolpath(id);
        if (toolpath && !stopped)
            SelectCalculationSheet(*toolpath);
        stopped = stopped || progress.IsCancelled();
        if (stopped || !Recalculate(toolpath, &progress)) {
            failed += name + "\n";
            anyFailed = true;
        } else {
            succeeded += name + "\n";
        }
    }
    if (selectSheets && layers)
        layers->SetActiveSheet(activeSheet);
    cancelled = progress.IsCancelled();
    progress.Finish();
    busy.Cancel();
    CheckDepthsAgainstMaterial(false);
    return !anyFailed;
}

mcToolpath* mcToolpathManager::CopyToolpath(const GUID& id, bool atEnd, bool uniqueNames)
{
    mcToolpath* source = FindToolpath(id);
    if (!source)
        return nullptr;
    const mcToolpath* after = source;
    std::vector<mcToolpath*> originals;
    GUID group = GUID::Null();
    if (!source->HasGroupId()) {
        originals.push_back(source);
    } else {
        CollectGroup(source->GetGroupId(), originals);
        if (originals.empty())
            return nullptr;
        if (!atEnd)
            after = FindGroupLastPosition(source->GetGroupId());
        group = GUID::Create();
    }
    kcCadToolpathOutline* outline = DuplicateImportedOutline(*source);

    mcToolpath* first = nullptr;
    for (mcToolpath* original : originals) {
        std::unique_ptr<SerialObject> object = DuplicateToolpath(original);
        std::unique_ptr<mcToolpath> copy(dynamic_cast<mcToolpath*>(object.get()));
        if (!copy) {
            // The copies made so far stay listed: the job and the list views must know of them.
            SetActiveDocumentModified();
            NotifyListChanged();
            return nullptr;
        }
        object.release();
        copy->RemoveActiveSheet();
        copy->SetId(GUID::Create());
        copy->SetGroupId(group);
        if (uniqueNames)
            MakeUniqueName(copy.get());
        if (outline) {
            outline->AddToolpathId(copy->GetId());
            auto sources = std::make_unique<keEntityGroup>();
            sources->AddGuid(outline->GetId());
            copy->SetEntityGroup(std::move(sources));
        }
        mcToolpath* added = copy.get();
        k3dDisplayList::Get().Add(added, true, false);
        auto at = m_toolpaths.end();
        if (!atEnd && after) {
            at = Find(after);
            if (at != m_toolpaths.end())
                ++at;
        }
        m_toolpaths.insert(at, std::move(copy));
        after = added;
        added->SetSlotNumber(AllocateSlot());
        NotifyAdded(added);
        if (!first)
            first = added;
        m_current = IndexOfToolpath(first);
        NotifyCurrentChanged(first);
    }
    SetActiveDocumentModified();
    NotifyListChanged();
    return first;
}

mcToolpath* mcToolpathManager::CopyAt(int index)
{
    mcToolpath* toolpath = GetToolpath(index);
    return toolpath ? CopyToolpath(toolpath->GetId(), false, true) : nullptr;
}

std::vector<std::string_view> GetEditFormNames()
{
    std::vector<std::string_view> names;
    for (const FormRow& row : kForms)
        names.push_back(row.name);
    return names;
}
