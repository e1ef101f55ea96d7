#pragma once
// ToolpathJobFake: the job document as the toolpath, calculation and output tests need it, without
// the document library those folders may not stand on. It is the drawing's, the component model's
// and the toolpath code's document over a layer manager with its toolpath preview layer, a
// selection, the job's parameters and a toolpath manager, and its services are the very bodies the
// job document runs (toolpaths/mcJobServices.h), so a test sees what the program would.
//
// It watches the manager and drops the previews of a removed toolpath. It records the undo records
// pushed into it and counts the redraws it was asked for. Activate makes it the active document of
// all three views; its destructor puts back what it replaced. It writes no job file: the document's
// own tests cover the toolpath storage.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcSelectionList.h"
#include "cad/keEntityGroup.h"
#include "components/cmJobDocument.h"
#include "foundation/params/utParameterList.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcJobServices.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"

namespace toolpathtest {

class ToolpathJobFake : public mcIToolpathDocument, public cmJobDocument, public mcToolpathMonitor {
public:
    // The job of the manager (the program's one when none is given), with one layer.
    explicit ToolpathJobFake(mcToolpathManager* manager = nullptr)
        : mcToolpathMonitor(manager ? manager : &mcToolpathManager::Get()),
          m_manager(manager ? manager : &mcToolpathManager::Get())
    {
        m_layers.CreateDefaultLayer();
    }
    ~ToolpathJobFake() override
    {
        if (m_active) {
            InstallActiveCadDocument(m_oldCad);
            InstallActiveDocument(m_oldJob);
            InstallActiveToolpathDocument(m_oldToolpaths);
        }
        m_selection.Clear();
    }
    ToolpathJobFake(const ToolpathJobFake&) = delete;
    ToolpathJobFake& operator=(const ToolpathJobFake&) = delete;

    void Activate()
    {
        if (m_active)
            return;
        m_active = true;
        m_oldCad = InstallActiveCadDocument(this);
        m_oldJob = InstallActiveDocument(this);
        m_oldToolpaths = InstallActiveToolpathDocument(this);
    }

    mcToolpathManager& GetManager() { return *m_manager; }
    kcSelectionList& GetSelection() { return m_selection; }
    void SetJobPath(const std::string& path) { m_path = path; }
    int GetInvalidateCount() const { return m_invalidations; }
    // The undo records pushed through AddUndoState, oldest first.
    const std::vector<std::unique_ptr<umUndoRedoState>>& GetUndoStates() const { return m_undo; }

    // -- The drawing's view.

    bool IsSelectToolActive(bool& selectionMode) override
    {
        selectionMode = m_selectTool;
        return m_selectTool;
    }
    kcCadLayerManager* GetLayerManager() override { return &m_layers; }
    const kcCadObjectList* GetSelectionObjects() override { return &m_selection; }
    bool AddToSelection(kcCadObject* object) override { return object && m_selection.Add(object, true, false); }
    bool RemoveFromSelection(kcCadObject* object) override { return object && m_selection.Remove(object, false); }
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override
    {
        if (!state)
            return false;
        m_undo.push_back(std::move(state));
        return true;
    }

    // -- The component model's view.

    void Invalidate2dView(bool) override { ++m_invalidations; }
    // The simulation's images belong to the output library, above this fake; it counts the calls.
    void FreeSimulationImages() override { ++m_freedImages; }
    int m_freedImages = 0;

    // -- The toolpath code's view.

    bool SelectGroup(keEntityGroup* group) override
    {
        if (!group)
            return false;
        m_selection.Clear();
        group->SelectInDocument(this, true);
        Invalidate2dView(true);
        return true;
    }
    void ActivateSelectTool() override
    {
        m_selectTool = true;
        Invalidate2dView(true);
    }
    void ClearSelection() override { m_selection.Clear(); }
    kcCadToolpathPreview* FindToolpathPreview(const GUID& toolpathId) override
    {
        return FindJobToolpathPreview(m_layers, toolpathId);
    }
    bool SetToolpathPreview(std::unique_ptr<kdContourGroup> contours, const GUID& toolpathId, int kind,
                            double toolDiameter, bool metric, bool startMarker) override
    {
        if (!contours)
            return false;
        DeleteToolpathPreviews(toolpathId, false);
        kcCadLayer* layer = m_layers.GetToolpathPreviewLayer(true);
        if (!layer || !layer->AddObject(std::make_unique<kcCadToolpathPreview>(toolpathId, std::move(contours), kind,
                                                                               toolDiameter, metric, startMarker),
                                        false))
            return false;
        Invalidate2dView(true);
        return true;
    }
    void DeleteToolpathPreviews(const GUID& toolpathId, bool refresh) override
    {
        if (DeleteJobToolpathPreviews(m_layers, m_selection, toolpathId) && refresh)
            Invalidate2dView(true);
    }
    std::unique_ptr<kdContourGroup> ContoursFromGroup(keEntityGroup* group, bool interactive, bool countOpen,
                                                      bool countOverlap, int* openCount, int* overlapCount) override
    {
        return JobContoursFromGroup(this, group, interactive, countOpen, countOverlap, openCount, overlapCount);
    }
    bool TransferTabs(kdContourGroup* paths, double offset, double tabLength, double tabThickness, bool is3d) override
    {
        return TransferJobTabs(m_layers, paths, offset, tabLength, tabThickness, is3d);
    }
    bool SelectionHasTabs() override { return JobSelectionHasTabs(m_selection); }
    kcCadLayer* FindGroupLayer(keEntityGroup* group, bool any) override { return FindJobGroupLayer(this, group, any); }
    bool GetRotarySetup(double& diameter, bool& zOnSurface, bool& axisIsX, bool& userMayChange) override
    {
        return GetJobRotarySetup(m_parameters, diameter, zOnSurface, axisIsX, userMayChange);
    }
    bool IsWrapped() override { return IsJobWrapped(m_parameters); }
    utParameterList* GetJobParameters() override { return &m_parameters; }
    std::string GetJobPath() const override { return m_path; }
    mcToolpathMonitor* GetToolpathMonitor() override { return this; }
    // No test of these folders writes or reads a job file.
    bool WriteToolpaths(utSSFile&, bool) override { return false; }
    bool ReadToolpaths(utSSFile&) override { return false; }

    // -- Watching the manager.

    void OnToolpathRemoved(mcToolpath* toolpath) override
    {
        if (toolpath)
            DeleteToolpathPreviews(toolpath->GetId(), false);
    }

private:
    mcToolpathManager* m_manager;
    kcCadLayerManager m_layers;
    kcSelectionList m_selection;
    utParameterList m_parameters;
    std::vector<std::unique_ptr<umUndoRedoState>> m_undo;
    std::string m_path;
    int m_invalidations = 0;
    bool m_selectTool = false;
    bool m_active = false;
    IKorvaneCadDocument* m_oldCad = nullptr;
    cmJobDocument* m_oldJob = nullptr;
    mcIToolpathDocument* m_oldToolpaths = nullptr;
};

} // namespace toolpathtest
