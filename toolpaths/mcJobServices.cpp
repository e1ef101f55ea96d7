// The job document's services over its drawing, its parameters and its toolpath manager, which
// the job document and the tests' job fake share.
#include "toolpaths/mcJobServices.h"

#include <cmath>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcSelectionList.h"
#include "cad/keEntityGroup.h"
#include "foundation/files/utSSFile.h"
#include "foundation/ge/geUnits.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDrawableMaterialBlock.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {
constexpr unsigned kWrite = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kNoContours = 102, kNoGroup = 101, kOpenOrOverlapping = 9101;

bool CarriesTabs(const kcCadObject* object)
{
    if (const auto* contour = dynamic_cast<const kcCadContour*>(object))
        return !contour->GetTabs().empty();
    if (const auto* group = dynamic_cast<const kcCadObjectGroup*>(object))
        for (const kcCadObject* child : group->GetChildren())
            if (CarriesTabs(child))
                return true;
    return false;
}

// Keeps the save filter of the manager for a save and puts it back, also when the save throws.
class FilterScope {
public:
    FilterScope(mcToolpathManager& manager, bool has3dData) : m_manager(manager), m_saved(manager.GetSaveFilter())
    {
        if (!has3dData)
            manager.SetSaveFilter(&mcToolpathManager::KeepWithout3dData);
    }
    ~FilterScope() { m_manager.SetSaveFilter(m_saved); }
    FilterScope(const FilterScope&) = delete;
    FilterScope& operator=(const FilterScope&) = delete;

private:
    mcToolpathManager& m_manager;
    mcToolpathManager::SaveFilter m_saved;
};
} // namespace

kcCadToolpathPreview* FindJobToolpathPreview(kcCadLayerManager& layers, const GUID& toolpathId)
{
    kcCadLayer* layer = layers.GetToolpathPreviewLayer(false);
    if (!layer || !layer->IsVisible())
        return nullptr;
    for (kcCadObject* object : layer->GetObjects())
        if (auto* preview = dynamic_cast<kcCadToolpathPreview*>(object);
            preview && preview->GetToolpathId() == toolpathId)
            return preview;
    return nullptr;
}

bool DeleteJobToolpathPreviews(kcCadLayerManager& layers, kcSelectionList& selection, const GUID& toolpathId)
{
    bool any = false;
    for (kcCadLayer* layer : layers.GetLayers()) {
        std::vector<kcCadObject*> doomed;
        for (kcCadObject* object : layer->GetObjects())
            if (auto* preview = dynamic_cast<kcCadToolpathPreview*>(object);
                preview && preview->GetToolpathId() == toolpathId)
                doomed.push_back(object);
        for (kcCadObject* object : doomed) {
            if (object->IsSelected())
                selection.Remove(object, false);
            layer->RemoveObject(object);
            any = true;
        }
    }
    return any;
}

std::unique_ptr<kdContourGroup> JobContoursFromGroup(IKorvaneCadDocument* document, keEntityGroup* group,
                                                     bool interactive, bool countOpen, bool countOverlap,
                                                     int* openCount, int* overlapCount)
{
    if (openCount)
        *openCount = 0;
    if (overlapCount)
        *overlapCount = 0;
    if (!group) {
        if (interactive)
            ShowMessageId(kNoGroup);
        return nullptr;
    }
    const bool metric = IsMetric();
    kdContourGroup collected;
    bool allMarked = true;
    group->AppendContours(document, &collected, mcIToolpathDocument::JoinTolerance(metric), &allMarked);
    std::unique_ptr<kdContourGroup> joined;
    if (collected.GetCount() > 0)
        joined = collected.CreateRejoined(mcIToolpathDocument::JoinTolerance(metric), false, false);
    if (!joined || joined->GetCount() == 0) {
        if (interactive)
            ShowMessageId(kNoContours);
        return nullptr;
    }
    int open = 0, overlapping = 0;
    if (countOpen)
        open = joined->GetOpenContourCount();
    if (countOverlap)
        overlapping = joined->CountOverlappingContours(mcIToolpathDocument::OverlapTolerance(metric));
    if (openCount)
        *openCount = open;
    if (overlapCount)
        *overlapCount = overlapping;
    if (interactive && (open > 0 || overlapping > 0) && ShowMessageId(kOpenOrOverlapping, MB_YESNO) != IDYES)
        return nullptr;
    return joined;
}

bool TransferJobTabs(kcCadLayerManager& layers, kdContourGroup* paths, double offset, double tabLength,
                     double tabThickness, bool is3d)
{
    if (!paths || paths->GetCount() == 0 || !(tabLength > 0) || !(tabThickness > 0))
        return false;
    const auto place = [&](const GUID& id, kdContour* path) {
        if (const auto* source = dynamic_cast<const kcCadContour*>(layers.FindObjectDeep(id)))
            source->ApplyTabs(path, offset, tabLength, tabThickness);
    };
    bool all = true;
    for (kdContour* path : paths->GetContourList()) {
        const std::vector<GUID>* linked = path->GetLinkedIds();
        if (linked && !linked->empty()) {
            // A path made from several vectors (an offset of a group) carries the tabs of each.
            for (const GUID& id : *linked)
                place(id, path);
            path->ClearLinkedIds();
        } else if (path->GetGuid().IsNull()) {
            // No vector to take tabs from; the other paths still get theirs.
            all = false;
            continue;
        } else {
            place(path->GetGuid(), path);
        }
        // The tabs' lines lie at the path's own height until their runs are shaped: raised square
        // with a rise and a fall at their ends, or ramped up to a peak and down again for 3D tabs.
        path->UpdateTabRuns(is3d);
    }
    return all;
}

bool JobSelectionHasTabs(const kcSelectionList& selection)
{
    for (const kcCadObject* object : selection)
        if (CarriesTabs(object))
            return true;
    return false;
}

kcCadLayer* FindJobGroupLayer(IKorvaneCadDocument* document, keEntityGroup* group, bool any)
{
    if (!document || !document->GetLayerManager() || !group || group->GetCount() == 0)
        return nullptr;
    kcCadLayer* layer = nullptr;
    for (size_t i = 0; i < group->GetCount(); ++i) {
        const kcCadObject* object = group->FindObject(document, i);
        if (!object)
            continue;
        kcCadLayer* own = document->GetLayerManager()->FindLayerById(object->GetLayerId());
        if (any)
            return own;
        if (layer && own != layer)
            return nullptr;
        layer = own;
    }
    return layer;
}

bool IsJobWrapped(utParameterList& parameters)
{
    if (GetRotaryWrapState().IsActive())
        return true;
    const int axis = parameters.GetInt("WrapAxis", 0, false);
    return axis == 1 || axis == 2;
}

bool GetJobRotarySetup(utParameterList& parameters, double& diameter, bool& zOnSurface, bool& axisIsX,
                       bool& userMayChange, const mcDrawableWrappedMaterialBlock* drawable)
{
    if (!IsJobWrapped(parameters))
        return false;
    const int axis = parameters.GetInt("WrapAxis", 0, false);
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (axis == 1 || axis == 2 || !drawable) {
        const bool metric = IsMetric();
        diameter = parameters.GetDouble("WrapDiameter", 0.0, false);
        if (parameters.GetBool("WrapInMM", metric, false) != metric)
            diameter = metric ? diameter * kMillimetresPerInch : diameter * kInchesPerMillimetre;
        if (!(diameter > 0))
            diameter = block ? block->GetWidth() / 3.141592653589793 : 0.0;
        zOnSurface = parameters.GetBool("WrapZOnSurface", true, false);
        axisIsX = axis == 1;
        userMayChange = parameters.GetBool("WrapUserCanChangeParameters", true, false);
        return true;
    }
    // Wrapped by the program's setting alone: the drawn cylinder answers.
    if (drawable->IsActive() && drawable->GetDiameter() > 0) {
        diameter = drawable->GetDiameter();
        axisIsX = drawable->GetWrapType() == mcDrawableWrappedMaterialBlock::WrapX;
    } else {
        diameter = block ? 2.0 * block->Thickness() : 0.0;
        axisIsX = GetRotaryWrapState().axis == 1;
    }
    zOnSurface = false;
    userMayChange = true;
    return true;
}

bool WriteJobToolpaths(mcToolpathManager& manager, utSSFile& file, bool has3dData, std::string& error)
{
    error.clear();
    if (!file.CreateStorage("Toolpaths", true, kWrite)) {
        error = "cannot make the storage Toolpaths";
        return false;
    }
    bool written = false;
    {
        CompoundStreamFile stream;
        if (file.CreateStream("ToolpathData", stream, kWrite)) {
            try {
                FilterScope filter(manager, has3dData);
                Archive ar(stream, Archive::Store);
                manager.Serialize(ar);
                written = stream.Close();
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
    }
    file.CloseStorage();
    if (!written && error.empty())
        error = "cannot write the stream ToolpathData";
    return written;
}

bool ReadJobToolpaths(mcToolpathManager& manager, utSSFile& file, std::string& error)
{
    error.clear();
    if (!file.OpenStorage("Toolpaths", kRead)) {
        error = "no storage Toolpaths";
        return false;
    }
    bool read = false;
    {
        CompoundStreamFile stream;
        if (!file.OpenStream("ToolpathData", stream, kRead)) {
            error = "no stream ToolpathData";
        } else {
            try {
                Archive ar(stream, Archive::Load);
                manager.Serialize(ar);
                read = true;
            } catch (const std::exception& e) {
                error = e.what();
            }
        }
    }
    file.CloseStorage();
    return read;
}
