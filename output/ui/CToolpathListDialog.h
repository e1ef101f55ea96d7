#pragma once
// The toolpath panels of the toolpaths toolbox: CToolpathListDialog lists the job's toolpaths with
// buttons to reorder them and to show or hide them all; ToolpathSummaryForm lists them with their
// estimated machining times, edits the time-estimate settings and the current toolpath's notes.
// Both watch the toolpath manager.

#include "foundation/services/utTaskPanelDlg.h"
#include "toolpaths/mcToolpathManager.h"

class CToolpathListDialog : public utTaskPanelDlg, public mcToolpathMonitor {
public:
    enum Control : int { List = 1190, ShowAll = 2198, Up = 1024, Down = 1025 };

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

private:
    void UpdateButtons();
    void OnShowAll();

    mcToolpathManager* m_kept = nullptr;
};

class ToolpathSummaryForm : public utTaskPanelDlg, public mcToolpathMonitor {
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

    ToolpathSummaryForm(mcToolpathManager* manager, bool headers);
    using mcToolpathMonitor::Attach;
    using utTaskPanelDlg::Attach;

    bool OnInitDialog() override;
    // Every toolpath's time, recomputed with the settings, and their total.
    void ComputeTotalTime();
    void OnCurrentChanged(mcToolpath*) override;
    void OnToolpathsChanged() override { ComputeTotalTime(); }

private:
    void ReadControls();
    void FillControls();
    void ShowNotes();

    bool m_headers;
};
