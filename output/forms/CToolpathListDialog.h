#pragma once
// The toolpath panels of the toolpaths toolbox: CToolpathListDialog lists the job's toolpaths with
// buttons to reorder them and to show or hide them all; ToolpathSummaryForm lists them with their
// estimated machining times, edits the time-estimate settings and the current toolpath's notes.
// Both watch the toolpath manager. Their lists are the toolpath forms' (uiToolpathFormHooks.h),
// made with the panel; without those hooks a panel holds none.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/services/utTaskPanelDlg.h"
#include "output/forms/uiToolpathFormHooks.h"
#include "toolpaths/mcToolpathManager.h"

struct utDialogTemplate;

// The toolpath management window as the list panel shows and hides it. The shell makes it (on first
// use, with the manager, the button-face colour and its dialog template) and the program keeps it.
class uiIToolpathManagementWindow {
public:
    virtual ~uiIToolpathManagementWindow() = default;
    virtual bool IsShown() const = 0;
    virtual void Show(bool show) = 0;
};
struct uiToolpathManagementHooks {
    std::function<std::unique_ptr<uiIToolpathManagementWindow>(mcToolpathManager* manager, uint32_t buttonFace,
                                                               int templateId)>
        make;
};
// Replaces the installed hooks and returns the old ones; the window kept so far goes with them.
uiToolpathManagementHooks InstallToolpathManagementHooks(uiToolpathManagementHooks hooks);
const uiToolpathManagementHooks& GetToolpathManagementHooks();

class CToolpathListDialog : public utTaskPanelDlg, public mcToolpathMonitor, public uiToolpathListHolder {
public:
    enum Control : int {
        List = 1190,
        ShowAll = 2198,
        Up = 1024,
        Down = 1025,
        Management = 1427,
        PreviewLayer = 1000,
        PreviewCutWidth = 1566,
    };
    static constexpr int kManagementTemplate = 423;
    // The dialog template of the pane (CToolpathListDialogTemplate.cpp).
    static constexpr int kTemplateId = 200;
    static utDialogTemplate Template();

    explicit CToolpathListDialog(mcToolpathManager* manager = nullptr);
    using mcToolpathMonitor::Attach;
    using utTaskPanelDlg::Attach;

    // Attached at once when the window exists, else kept until OnInitDialog.
    void SetManager(mcToolpathManager* manager);
    bool OnInitDialog() override;
    void Refresh() override;
    bool UpdateControls() override;

    void OnCurrentChanged(mcToolpath*) override { UpdateButtons(); }
    void OnToolpathsChanged() override { Refresh(); }
    void OnToolpathAdded(mcToolpath*) override { Refresh(); }
    void OnToolpathRemoved(mcToolpath*) override { Refresh(); }
    void OnToolpathChanged(mcToolpath*) override { Refresh(); }
    void OnToolpathMoved(mcToolpath*, int, int) override { Refresh(); }

    // The list of control 1190, which its widget shows (none without the forms' hooks).
    mcToolpathMonitor* ToolpathList() { return m_list.get(); }
    mcToolpathMonitor* HeldToolpathList(int controlId) override { return controlId == List ? m_list.get() : nullptr; }

private:
    void UpdateButtons();
    // The preview-layer checks: the layer's visibility and the previews' cut-width option.
    void UpdateLayerChecks();
    void OnShowAll();
    void OnManagement();
    void OnPreviewLayer();
    void OnPreviewCutWidth();

    mcToolpathManager* m_kept = nullptr;
    std::unique_ptr<mcToolpathMonitor> m_list;
};

class ToolpathSummaryForm : public utTaskPanelDlg, public mcToolpathMonitor, public uiToolpathListHolder {
public:
    enum Control : int {
        TotalTime = 1106,
        RapidRate = 1101,
        RapidUnits = 1039,
        ScaleFactor = 1100,
        List = 2208,
        Notes = 2209,
        ApplyNotes = 1637,
        Close = 2,
    };
    // The dialog template the toolbox shows the form with (CToolpathListDialogTemplate.cpp).
    static constexpr int kTemplateId = 231;
    static utDialogTemplate Template();

    ToolpathSummaryForm(mcToolpathManager* manager, bool headers);
    using mcToolpathMonitor::Attach;
    using utTaskPanelDlg::Attach;

    bool OnInitDialog() override;
    // Every toolpath's time, recomputed with the settings, and their total.
    void ComputeTotalTime();
    void OnCurrentChanged(mcToolpath*) override;
    void OnToolpathsChanged() override { ComputeTotalTime(); }
    // The list of control 2208 with the machining times (none without the forms' hooks).
    mcToolpathMonitor* ToolpathList() { return m_list.get(); }
    mcToolpathMonitor* HeldToolpathList(int controlId) override
    {
        return controlId == Control::List ? m_list.get() : nullptr;
    }

private:
    void ReadControls();
    void FillControls();
    void ShowNotes();

    bool m_headers;
    std::unique_ptr<mcToolpathMonitor> m_list;
};
