#pragma once
// The floating toolpath management window (template 423): a larger toolpath list (1422), buttons
// that move the current toolpath up (1024) and down (1025), a three-state box that shows or hides
// every toolpath (1423), and the current toolpath's name (1426) and notes (1893), applied by 1417.
// The toolpath list pane makes it through the management hooks (MakeToolpathManagementWindow) and
// shows and hides it; at most one exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "forms/toolpath/uiToolpathListCtrl.h"
#include "foundation/services/utDialogWindow.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "output/forms/CToolpathListDialog.h"
#include "toolpaths/mcToolpathManager.h"

struct utDialogTemplate;

class uiToolpathManagementDialog : public utTaskPanelDlg, public mcToolpathMonitor, public uiToolpathListHolder {
public:
    static constexpr int kTemplateId = 423;
    enum Control : int {
        kClose = 2,
        kUp = 1024,
        kDown = 1025,
        kHeading = 1067,
        kApply = 1417,
        kLastCaption = 1420,
        kList = 1422,
        kAllVisible = 1423,
        kNotesCaption = 1424,
        kNameCaption = 1425,
        kName = 1426,
        kDetailsCaption = 1427,
        kNotes = 1893,
    };
    static constexpr int kMinimumWidth = 180;
    static constexpr int kMinimumHeight = 380;

    uiToolpathManagementDialog(mcToolpathManager* manager, std::uint32_t background);
    ~uiToolpathManagementDialog() override;
    // The one dialog, or none.
    static uiToolpathManagementDialog* Instance();
    static utDialogTemplate Template();

    using mcToolpathMonitor::Attach;
    using utTaskPanelDlg::Attach;

    bool OnInitDialog() override;
    void OnCancel() override { Hide(); }
    void OnSize(int width, int height) override;
    std::pair<int, int> MinimumSize() const override { return {kMinimumWidth, kMinimumHeight}; }
    // The list takes a white background whatever the window's is.
    void OnBackgroundColourChanged() override;
    // Which edges each control keeps while the window is resized.
    static const std::vector<utEdgeLayout::Entry>& LayoutTable();

    uiToolpathListCtrl& ToolpathList() { return m_list; }
    uiToolpathListCtrl* HeldToolpathList(int controlId) override { return controlId == kList ? &m_list : nullptr; }

    void OnToolpathChanged(mcToolpath* toolpath) override;
    void OnCurrentChanged(mcToolpath* toolpath) override;
    void OnToolpathsChanged() override;

    virtual void UpdateMoveButtons();
    void UpdateVisibilityBox();
    void ShowCurrentDetails();

    // How the window hides itself (the shell's window); none: nothing.
    std::function<void()> hide;

private:
    void OnAllVisible();
    void OnNameEdited();
    void OnApply();
    void Hide();

    uiToolpathListCtrl m_list;
    utEdgeLayout m_layout;
    bool m_updating = false;
};

// The management hooks' make: the dialog for the manager, shown and hidden as a modeless window of
// the shell. None without a manager.
std::unique_ptr<uiIToolpathManagementWindow> MakeToolpathManagementWindow(mcToolpathManager* manager,
                                                                          std::uint32_t background, int templateId);
