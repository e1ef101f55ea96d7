// The windowless job: selection, previews, contours and tabs of the drawing, the rotary setup and
// the toolpath storage of the job file.
#include "toolpaths/mcHeadlessJob.h"

#include <algorithm>
#include <cmath>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "calc/RotaryWrapState.h"
#include "foundation/files/utSSFile.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpath.h"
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

mcHeadlessJob::mcHeadlessJob(mcToolpathManager* manager)
    : mcToolpathMonitor(manager ? manager : &mcToolpathManager::Get()),
      m_manager(manager ? manager : &mcToolpathManager::Get())
{
    if (m_layers.GetLayerCount() == 0)
        m_layers.CreateDefaultLayer();
}

mcHeadlessJob::~mcHeadlessJob()
{
    if (m_active) {
        InstallActiveCadDocument(m_oldCad);
        InstallActiveDocument(m_oldJob);
        InstallActiveToolpathDocument(m_oldToolpaths);
    }
    m_selection.Clear();
}

void mcHeadlessJob::Activate()
{
    if (m_active)
        return;
    m_active = true;
    m_oldCad = InstallActiveCadDocument(this);
    m_oldJob = InstallActiveDocument(this);
    m_oldToolpaths = InstallActiveToolpathDocument(this);
}

// -- the drawing's view

bool mcHeadlessJob::IsSelectToolActive(bool& selectionMode)
{
    selectionMode = m_selectTool;
    return m_selectTool;
}

bool mcHeadlessJob::AddToSelection(kcCadObject* object) { return object && m_selection.Add(object, true, false); }

bool mcHeadlessJob::RemoveFromSelection(kcCadObject* object) { return object && m_selection.Remove(object, false); }

bool mcHeadlessJob::AddUndoState(std::unique_ptr<umUndoRedoState> state)
{
    if (!state)
        return false;
    m_undo.push_back(std::move(state));
    m_modified = true;
    return true;
}

void mcHeadlessJob::Invalidate2dView(bool) { ++m_invalidations; }

// -- selection

bool mcHeadlessJob::SelectGroup(keEntityGroup* group)
{
    if (!group)
        return false;
    m_selection.Clear();
    group->SelectInDocument(this, true);
    Invalidate2dView(true);
    return true;
}

void mcHeadlessJob::ActivateSelectTool()
{
    m_selectTool = true;
    Invalidate2dView(true);
}

void mcHeadlessJob::ClearSelection() { m_selection.Clear(); }

// -- previews

kcCadToolpathPreview* mcHeadlessJob::FindToolpathPreview(const GUID& toolpathId)
{
    kcCadLayer* layer = m_layers.GetToolpathPreviewLayer(false);
    if (!layer || !layer->IsVisible())
        return nullptr;
    for (kcCadObject* object : layer->GetObjects())
        if (auto* preview = dynamic_cast<kcCadToolpathPreview*>(object);
            preview && preview->GetToolpathId() == toolpathId)
            return preview;
    return nullptr;
}

bool mcHeadlessJob::SetToolpathPreview(std::unique_ptr<kdContourGroup> contours, const GUID& toolpathId, int kind,
                                       double toolDiameter, bool metric, bool startMarker)
{
    if (!contours)
        return false;
    DeleteToolpathPreviews(toolpathId, false);
    kcCadLayer* layer = m_layers.GetToolpathPreviewLayer(true);
    if (!layer)
        return false;
    auto preview = std::make_unique<kcCadToolpathPreview>(toolpathId, std::move(contours), kind, toolDiameter, metric,
                                                          startMarker);
    if (!layer->AddObject(std::move(preview), false))
        return false;
    Invalidate2dView(true);
    return true;
}

void mcHeadlessJob::DeleteToolpathPreviews(const GUID& toolpathId, bool refresh)
{
    bool any = false;
    for (kcCadLayer* layer : m_layers.GetLayers()) {
        std::vector<kcCadObject*> doomed;
        for (kcCadObject* object : layer->GetObjects())
            if (auto* preview = dynamic_cast<kcCadToolpathPreview*>(object);
                preview && preview->GetToolpathId() == toolpathId)
                doomed.push_back(object);
        for (kcCadObject* object : doomed) {
            if (object->IsSelected())
                m_selection.Remove(object, false);
            layer->RemoveObject(object);
            any = true;
        }
    }
    if (refresh && any)
        Invalidate2dView(true);
}

void mcHeadlessJob::OnToolpathRemoved(mcToolpath* toolpath)
{
    if (toolpath)
        DeleteToolpathPreviews(toolpath->GetId(), false);
}

// -- contours and tabs

std::unique_ptr<kdContourGroup> mcHeadlessJob::ContoursFromGroup(keEntityGroup* group, bool interactive, bool countOpen,
                                                                 bool countOverlap, int* openCount, int* overlapCount)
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
    group->AppendContours(this, &collected, JoinTolerance(metric), &allMarked);
    std::unique_ptr<kdContourGroup> joined;
    if (collected.GetCount() > 0)
        joined = collected.CreateRejoined(JoinTolerance(metric), false, false);
    if (!joined || joined->GetCount() == 0) {
        if (interactive)
            ShowMessageId(kNoContours);
        return nullptr;
    }
    int open = 0, overlapping = 0;
    if (countOpen)
        open = joined->GetOpenContourCount();
    if (countOverlap)
        overlapping = joined->CountOverlappingContours(OverlapTolerance(metric));
    if (openCount)
        *openCount = open;
    if (overlapCount)
        *overlapCount = overlapping;
    if (interactive && (open > 0 || overlapping > 0) && ShowMessageId(kOpenOrOverlapping, MB_YESNO) != IDYES)
        return nullptr;
    return joined;
}

bool mcHeadlessJob::TransferTabs(kdContourGroup* paths, double offset, double tabLength, double tabThickness, bool is3d)
{
    if (!paths || paths->GetCount() == 0 || !(tabLength > 0) || !(tabThickness > 0))
        return false;
    for (kdContour* path : paths->GetContourList()) {
        std::vector<GUID> sources;
        if (!path->GetGuid().IsNull())
            sources.push_back(path->GetGuid());
        else if (const std::vector<GUID>* linked = path->GetLinkedIds())
            sources = *linked;
        if (sources.empty())
            return false;
        for (const GUID& id : sources) {
            const auto* source = dynamic_cast<const kcCadContour*>(m_layers.FindObjectDeep(id));
            if (!source || source->GetTabs().empty())
                continue;
            if (is3d)
                source->ApplyTabsAndUpdate(path, offset, tabLength, tabThickness, true);
            else
                source->ApplyTabs(path, offset, tabLength, tabThickness);
        }
    }
    return true;
}

bool mcHeadlessJob::SelectionHasTabs()
{
    for (const kcCadObject* object : m_selection)
        if (CarriesTabs(object))
            return true;
    return false;
}

kcCadLayer* mcHeadlessJob::FindGroupLayer(keEntityGroup* group, bool any)
{
    if (!group || group->GetCount() == 0)
        return nullptr;
    kcCadLayer* layer = nullptr;
    for (size_t i = 0; i < group->GetCount(); ++i) {
        const kcCadObject* object = group->FindObject(this, i);
        if (!object)
            continue;
        kcCadLayer* own = m_layers.FindLayerById(object->GetLayerId());
        if (any)
            return own;
        if (layer && own != layer)
            return nullptr;
        layer = own;
    }
    return layer;
}

// -- rotary setup

bool mcHeadlessJob::IsWrapped()
{
    if (GetRotaryWrapState().IsActive())
        return true;
    const int axis = m_parameters.GetInt("WrapAxis", 0, false);
    return axis == 1 || axis == 2;
}

bool mcHeadlessJob::GetRotarySetup(double& diameter, bool& zOnSurface, bool& axisIsX, bool& userMayChange)
{
    if (!IsWrapped())
        return false;
    const bool metric = IsMetric();
    if (m_parameters.Exists("WrapAxis", utParameter::Int)) {
        diameter = m_parameters.GetDouble("WrapDiameter", 0.0, false);
        const bool wrapInMM = m_parameters.GetBool("WrapInMM", metric, false);
        if (wrapInMM != metric)
            diameter = metric ? diameter * 25.4 : diameter / 25.4;
        if (!(diameter > 0)) {
            const mcMaterialBlock* block = GetJobMaterialBlock();
            diameter = block ? block->GetWidth() / M_PI : 0.0;
        }
        zOnSurface = m_parameters.GetBool("WrapZOnSurface", false, false);
        axisIsX = m_parameters.GetInt("WrapAxis", 0, false) == 1;
        userMayChange = m_parameters.GetBool("WrapUserCanChangeParameters", true, false);
        return true;
    }
    const RotaryWrapState& wrap = GetRotaryWrapState();
    diameter = wrap.circumference / M_PI;
    zOnSurface = false;
    axisIsX = wrap.axis == 1;
    userMayChange = true;
    return true;
}

// -- the job file

bool mcHeadlessJob::WriteToolpaths(utSSFile& file, bool has3dData)
{
    m_lastError.clear();
    if (!file.CreateStorage("Toolpaths", true, kWrite)) {
        m_lastError = "cannot make the storage Toolpaths";
        return false;
    }
    bool written = false;
    {
        CompoundStreamFile stream;
        if (file.CreateStream("ToolpathData", stream, kWrite)) {
            try {
                FilterScope filter(*m_manager, has3dData);
                Archive ar(stream, Archive::Store);
                m_manager->Serialize(ar);
                written = stream.Close();
            } catch (const std::exception& e) {
                m_lastError = e.what();
            }
        }
    }
    file.CloseStorage();
    if (!written && m_lastError.empty())
        m_lastError = "cannot write the stream ToolpathData";
    return written;
}

bool mcHeadlessJob::ReadToolpaths(utSSFile& file)
{
    m_lastError.clear();
    if (!file.OpenStorage("Toolpaths", kRead)) {
        m_lastError = "no storage Toolpaths";
        return false;
    }
    bool read = false;
    {
        CompoundStreamFile stream;
        if (!file.OpenStream("ToolpathData", stream, kRead)) {
            m_lastError = "no stream ToolpathData";
        } else {
            try {
                Archive ar(stream, Archive::Load);
                m_manager->Serialize(ar);
                read = true;
            } catch (const std::exception& e) {
                m_lastError = e.what();
            }
        }
    }
    file.CloseStorage();
    return read;
}

bool mcHeadlessJob::SaveToolpaths(const std::string& path, bool has3dData)
{
    utSSFile file;
    if (!file.Create(path, kWrite)) {
        m_lastError = "cannot create " + path;
        return false;
    }
    if (!WriteToolpaths(file, has3dData)) {
        file.Discard();
        return false;
    }
    if (!file.Close()) {
        m_lastError = "cannot finish " + path;
        return false;
    }
    m_path = path;
    return true;
}

bool mcHeadlessJob::OpenToolpaths(const std::string& path)
{
    utSSFile file;
    if (!file.Open(path, kRead)) {
        m_lastError = file.GetOpenError().empty() ? "cannot open " + path : file.GetOpenError();
        return false;
    }
    const bool read = ReadToolpaths(file);
    file.Close();
    if (read)
        m_path = path;
    return read;
}
