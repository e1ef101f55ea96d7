#pragma once
// The floating layer management form (template 422): the layers with a visibility check box each
// (1190), the selected layer's name (1408, applied by 1417), visibility (1000), lock (1404) and
// colour (1402), buttons that move the active layer up (1024) and down (1025), new (1406), delete
// (1405) and close (2), and a three-state box for all layers at once (1001). One instance lives in
// GetProgramPanels().layerManagement, made by ShowLayerManagementDialog; the job document deletes
// it when the job closes. The list's check boxes live with the window: it reports a toggled one
// with OnRowCheckChanged and reads each row's state from RowChecked.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "cad/kcCadLayerMonitor.h"
#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;
struct utPixelRect;
class KorvaneCadDoc;

class uiLayerManagementDialog : public utTaskPanelDlg, public kcCadLayerMonitor {
public:
    static constexpr int kTemplateId = 422;
    enum Control : int {
        kClose = 2,
        kAllVisible = 1001,
        kVisible = 1000,
        kList = 1190,
        kUp = 1024,
        kDown = 1025,
        kColour = 1402,
        kLocked = 1404,
        kDelete = 1405,
        kNew = 1406,
        kName = 1408,
        kApplyName = 1417,
    };
    static constexpr unsigned kColumnCaption = 478;

    uiLayerManagementDialog(kcCadLayerManager* manager, std::uint32_t background);
    ~uiLayerManagementDialog() override;
    // The one instance, or none.
    static uiLayerManagementDialog* Instance();

    static utDialogTemplate Template();
    static void Register();

    bool OnInitDialog() override;
    void OnCancel() override { Hide(); }
    // Keeps the controls at their edges and the images beside their controls.
    void OnSize(int width, int height) override;
    std::pair<int, int> MinimumSize() const override { return {kMinimumWidth, kMinimumHeight}; }
    static constexpr int kMinimumWidth = 180;
    static constexpr int kMinimumHeight = 380;
    // Which edges each control keeps while the form is resized.
    static const std::vector<utEdgeLayout::Entry>& LayoutTable();

    void LayerChanged(kcCadLayer* layer) override;
    void ActiveLayerChanged(kcCadLayer* active, kcCadLayer* previous) override;
    void LayerListChanged() override;

    // A row's image: 1 visible, 2 hidden, 3 visible and locked, 4 hidden and locked.
    int RowImage(int row) const;
    bool RowChecked(int row) const;
    // The window's report of a row's check box, toggled by the user.
    void OnRowCheckChanged(int row);
    // A double-click on the selected row selects the active layer's objects.
    void OnRowDoubleClick(int row);
    // The colour picker's choice (its colour-chosen notification).
    void OnColourChosen(std::uint32_t colour);
    // How the form hides itself (the shell's window); none: nothing.
    std::function<void()> hide;

private:
    kcCadLayer* LayerAt(int row) const;
    int RowOf(const kcCadLayer* layer) const;
    void FillList();
    void RefreshRow(int row);
    void RefreshDetails();
    void RefreshMoveButtons();
    void RefreshAllVisible();
    void ToggleVisibility(kcCadLayer* layer);
    void Changed(kcCadLayer* layer);
    void OnSelect();
    void OnAllVisible();
    void OnLocked();
    void OnNameEdited();
    void OnNameLeft();
    void ApplyName();
    void Move(bool up);
    void NewLayer();
    void DeleteSelected();
    void Hide();

    bool m_filling = false;
    utEdgeLayout m_layout;
};

// Makes the one form for the manager when there is none, places it (without activating it) when a
// rectangle is given, and shows or hides it. Nothing without a manager.
void ShowLayerManagementDialog(kcCadLayerManager* manager, bool show, const utPixelRect* rect = nullptr);
