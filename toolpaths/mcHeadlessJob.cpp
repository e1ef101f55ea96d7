// The windowless job: selection, previews, contours and tabs of the drawing, the rotary setup and
// the toolpath storage of the job file.
#include "toolpaths/mcHeadlessJob.h"

#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "foundation/files/utSSFile.h"
#include "output/mcSimulationController.h"
#include "toolpaths/mcJobServices.h"
#include "toolpaths/mcToolpath.h"

namespace {
constexpr unsigned kWrite = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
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
    return FindJobToolpathPreview(m_layers, toolpathId);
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
    if (DeleteJobToolpathPreviews(m_layers, m_selection, toolpathId) && refresh)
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
    return JobContoursFromGroup(this, group, interactive, countOpen, countOverlap, openCount, overlapCount);
}

bool mcHeadlessJob::TransferTabs(kdContourGroup* paths, double offset, double tabLength, double tabThickness, bool is3d)
{
    return TransferJobTabs(m_layers, paths, offset, tabLength, tabThickness, is3d);
}

bool mcHeadlessJob::SelectionHasTabs() { return JobSelectionHasTabs(m_selection); }

kcCadLayer* mcHeadlessJob::FindGroupLayer(keEntityGroup* group, bool any)
{
    return FindJobGroupLayer(this, group, any);
}

// -- rotary setup

bool mcHeadlessJob::IsWrapped() { return IsJobWrapped(m_parameters); }

bool mcHeadlessJob::GetRotarySetup(double& diameter, bool& zOnSurface, bool& axisIsX, bool& userMayChange)
{
    return GetJobRotarySetup(m_parameters, diameter, zOnSurface, axisIsX, userMayChange);
}

// -- the job file

bool mcHeadlessJob::WriteToolpaths(utSSFile& file, bool has3dData)
{
    return WriteJobToolpaths(*m_manager, file, has3dData, m_lastError);
}

bool mcHeadlessJob::ReadToolpaths(utSSFile& file) { return ReadJobToolpaths(*m_manager, file, m_lastError); }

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

void mcHeadlessJob::FreeSimulationImages() { mcSimulationController::FreeSimulationImages(); }
