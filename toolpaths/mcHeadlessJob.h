#pragma once
// mcHeadlessJob: a job without windows, for tests and command-line runs. It is the job document
// in all three of its views (the drawing's, the component model's and the toolpath code's) over
// the program's own parts: a layer manager with its toolpath preview layer, a selection, the job's
// parameters and a toolpath manager. It watches that manager and deletes the previews of every
// toolpath removed from it, and it writes and reads the toolpath part of a real job file.
//
// Making it does not make it active: Activate installs it as the active document of all three
// views (and marks the job modified through SetActiveDocumentModified's hook only if the caller
// installs one); its destructor puts back what it replaced. Interactive questions and messages
// go to the installed message handler.

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "components/cmJobDocument.h"
#include "foundation/params/utParameterList.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpathManager.h"

class mcHeadlessJob : public mcIToolpathDocument, public cmJobDocument, public mcToolpathMonitor {
public:
    // The job of the manager (the program's one when none is given).
    explicit mcHeadlessJob(mcToolpathManager* manager = nullptr);
    ~mcHeadlessJob() override;
    mcHeadlessJob(const mcHeadlessJob&) = delete;
    mcHeadlessJob& operator=(const mcHeadlessJob&) = delete;

    // Makes this job the active document of the drawing, the component model and the toolpaths.
    void Activate();

    // A compound job file holding (only) the toolpath storage; false when the file cannot be
    // written, in which case a file at the path keeps what it held.
    bool SaveToolpaths(const std::string& path, bool has3dData);
    // Reads the toolpath storage of a job file into the manager; false, the list unchanged, when
    // the file, its storage or its stream is missing or refused.
    bool OpenToolpaths(const std::string& path);
    // Why the last read or write failed; empty after one that succeeded.
    const std::string& GetLastError() const { return m_lastError; }

    mcToolpathManager& GetManager() { return *m_manager; }
    kcSelectionList& GetSelection() { return m_selection; }
    void SetJobPath(const std::string& path) { m_path = path; }
    int GetInvalidateCount() const { return m_invalidations; }
    bool IsModified() const { return m_modified; }
    // The undo records pushed through AddUndoState, oldest first.
    const std::vector<std::unique_ptr<umUndoRedoState>>& GetUndoStates() const { return m_undo; }

    // -- IKorvaneDocument / IKorvaneCadDocument.

    bool IsSelectToolActive(bool& selectionMode) override;
    kcCadLayerManager* GetLayerManager() override { return &m_layers; }
    const kcCadObjectList* GetSelectionObjects() override { return &m_selection; }
    bool AddToSelection(kcCadObject* object) override;
    bool RemoveFromSelection(kcCadObject* object) override;
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override;

    // -- cmJobDocument.

    void Invalidate2dView(bool erase) override;

    // -- mcIToolpathDocument.

    bool SelectGroup(keEntityGroup* group) override;
    void ActivateSelectTool() override;
    void ClearSelection() override;
    kcCadToolpathPreview* FindToolpathPreview(const GUID& toolpathId) override;
    bool SetToolpathPreview(std::unique_ptr<kdContourGroup> contours, const GUID& toolpathId, int kind,
                            double toolDiameter, bool metric, bool startMarker) override;
    void DeleteToolpathPreviews(const GUID& toolpathId, bool refresh) override;
    std::unique_ptr<kdContourGroup> ContoursFromGroup(keEntityGroup* group, bool interactive, bool countOpen,
                                                      bool countOverlap, int* openCount, int* overlapCount) override;
    bool TransferTabs(kdContourGroup* paths, double offset, double tabLength, double tabThickness, bool is3d) override;
    bool SelectionHasTabs() override;
    kcCadLayer* FindGroupLayer(keEntityGroup* group, bool any) override;
    // From "WrapDiameter" (converted when "WrapInMM" differs from the job's units; the block's
    // width over pi when not above 0), "WrapZOnSurface", "WrapAxis" and
    // "WrapUserCanChangeParameters"; without them from the wrap setting, Z on surface false.
    bool GetRotarySetup(double& diameter, bool& zOnSurface, bool& axisIsX, bool& userMayChange) override;
    bool IsWrapped() override;
    utParameterList* GetJobParameters() override { return &m_parameters; }
    std::string GetJobPath() const override { return m_path; }
    mcToolpathMonitor* GetToolpathMonitor() override { return this; }
    // The simulation's images, freed before the relief they lie over goes.
    void FreeSimulationImages() override;
    bool WriteToolpaths(utSSFile& file, bool has3dData) override;
    bool ReadToolpaths(utSSFile& file) override;

    // -- mcToolpathMonitor.

    void OnToolpathRemoved(mcToolpath* toolpath) override;

private:
    mcToolpathManager* m_manager;
    kcCadLayerManager m_layers;
    kcSelectionList m_selection;
    utParameterList m_parameters;
    std::vector<std::unique_ptr<umUndoRedoState>> m_undo;
    std::string m_path;
    std::string m_lastError;
    int m_invalidations = 0;
    bool m_selectTool = false;
    bool m_modified = false;
    bool m_active = false;
    IKorvaneCadDocument* m_oldCad = nullptr;
    cmJobDocument* m_oldJob = nullptr;
    mcIToolpathDocument* m_oldToolpaths = nullptr;
};
