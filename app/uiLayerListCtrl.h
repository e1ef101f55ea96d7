#pragma once
// The layer list: one row per non-system layer of the open job, in the layer manager's order, with
// a visibility and lock image, a colour swatch, the name and a menu button. The list watches the
// manager as a kcCadLayerMonitor and changes the layers directly (active, shown, locked, colour,
// name, new) or through the job document (delete, merge, select objects).
//
// The rules live here; the window that shows the rows is reached through uiILayerListWindow (the
// shell's tree view, a fake in tests). The rows are the list's own, so the window only reads them
// and is told what changed. Columns by logical index: 0 name, 1 visibility and lock, 2 colour,
// 3 menu; they are shown in the order 1, 2, 0, 3.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cad/kcCadLayerMonitor.h"
#include "foundation/services/utDialogWindow.h"
#include "platform/Guid.h"

class kcCadLayer;
class KorvaneCadDoc;

// The images of the list's strip.
enum uiLayerListImage : int {
    kLayerHiddenImage = 0, // + 1 visible, + 2 locked
    kLayerColourFrameImage = 4,
    kLayerInactiveEmptyImage = 5,
    kLayerInactiveImage = 6,
    kLayerActiveEmptyImage = 7,
    kLayerActiveImage = 8,
    kLayerMenuImage = 9,
};

// One row: the layer it shows (by GUID, so a deleted layer is never reached through a row), its
// name and the images of its four columns.
struct uiLayerListRow {
    GUID id{};
    std::string name;
    int nameImage = kLayerInactiveEmptyImage;
    int stateImage = kLayerHiddenImage;
    bool selected = false; // also focused: the active layer's row
};

// What the list needs of its window.
class uiILayerListWindow {
public:
    virtual ~uiILayerListWindow() = default;
    // The rows were rebuilt (all of them may differ).
    virtual void RowsReset() = 0;
    // One row's images, text or state changed; -1: redraw every row.
    virtual void RowChanged(int row) = 0;
    virtual void EnsureRowVisible(int row) = 0;
    // Opens the name editor on the row; the window answers with uiLayerListCtrl::EndRename.
    virtual void StartRename(int row) = 0;
    // Opens the colour pop-up over the row's colour cell, starting at the colour; the choice comes
    // back through uiLayerListCtrl::OnColourChosen with the row.
    virtual void OpenColourPopup(int row, std::int32_t colour) = 0;
    // Tracks menu 967 with the commands greyed at the cursor plus (2, 2); the chosen command, 0 for
    // none.
    virtual unsigned TrackLayerMenu(const std::vector<unsigned>& greyed) = 0;
    // Posts a command to the main window.
    virtual void PostToMainWindow(unsigned command) = 0;
    // Gives the keyboard focus to the 2D view.
    virtual void FocusCadView() = 0;
};

class uiLayerListCtrl : public kcCadLayerMonitor {
public:
    static constexpr int kControlId = 1190;
    static constexpr int kMenuId = 967;
    static constexpr int kColourChosenMessage = 10028;
    enum Column : int { kNameColumn = 0, kStateColumn = 1, kColourColumn = 2, kMenuColumn = 3 };
    static constexpr int kShownOrder[4] = {kStateColumn, kColourColumn, kNameColumn, kMenuColumn};
    static constexpr int kSmallColumnWidth = 16;
    // Column 0 takes the client width less the three small columns and a margin.
    static constexpr int kNameColumnMargin = 53;
    // The colour swatch inside the colour cell.
    static constexpr utRect kSwatch{3, 5, 12, 11};

    // Menu 967's commands.
    enum : unsigned {
        kShowAll = 33615,
        kShow = 33616,
        kHide = 33617,
        kHideAll = 33618,
        kShowOnly = 33619,
        kHideOnly = 33620,
        kMakeActive = 33621,
        kDelete = 33622,
        kRename = 33623,
        kMergeVisible = 33636,
        kNewLayer = 33638,
        kLock = 33640,
        kUnlock = 33641,
        kSelectObjects = 33642,
    };

    // Without a manager the list waits in the pending list until a job opens.
    explicit uiLayerListCtrl(kcCadLayerManager* manager = nullptr);
    ~uiLayerListCtrl();

    // The window: until one is set the manager given to AttachTo is kept as pending; setting one
    // attaches to it and builds the rows. Null forgets the window (the rows stay).
    void SetWindow(uiILayerListWindow* window);
    uiILayerListWindow* GetWindow() const { return m_window; }
    // The commands a double-click on the empty part of the list posts (0: none).
    void SetEmptyDoubleClickCommands(unsigned left, unsigned right)
    {
        m_emptyLeftCommand = left;
        m_emptyRightCommand = right;
    }

    bool AttachTo(kcCadLayerManager* manager) override;
    bool Detach() override;
    void LayerAdded(kcCadLayer* layer) override;
    void LayerRemoved(kcCadLayer* layer) override;
    void LayerListChanged() override;
    void LayerChanged(kcCadLayer* layer) override;
    void ActiveLayerChanged(kcCadLayer* active, kcCadLayer* previous) override;
    void ObjectAdded(kcCadLayer* layer) override;
    void ObjectRemoved(kcCadLayer* layer) override;

    const std::vector<uiLayerListRow>& Rows() const { return m_rows; }
    int RowCount() const { return int(m_rows.size()); }
    // The row's layer; none off the rows or for a layer that is gone.
    kcCadLayer* LayerAt(int row) const;
    int RowOf(const kcCadLayer* layer) const;
    // Painting: the row of the active layer is drawn bold, and red while that layer is hidden.
    bool IsActiveRow(int row) const;
    bool IsActiveHiddenRow(int row) const;
    // The colour of the row's layer (0x00BBGGRR); black off the rows.
    std::int32_t RowColour(int row) const;
    // Label editing is allowed only while a program-started edit runs.
    bool AllowsLabelEdit() const { return m_labelEdit; }

    void EnsureActiveVisible();
    // A new layer after the given one (none: at the end), made active, its name open for editing.
    // False without a manager or when the manager refuses the layer.
    bool NewLayer(kcCadLayer* after);
    void ShowLayerMenu(kcCadLayer* layer);

    // -- What the window hands on. row -1: the empty part of the list.
    void OnLeftClick(int row, int column);
    void OnRightClick(int row);
    void OnDoubleClick(int row, bool left);
    void OnColourChosen(int row, std::int32_t colour);
    // The end of a name edit: the text typed, none when the edit was cancelled. Answers whether the
    // edit was taken; the row then shows the layer's (trimmed) name, else it keeps the old one.
    bool EndRename(int row, const std::optional<std::string>& text);

    // The row images of a layer.
    static int NameImage(const kcCadLayer& layer, bool active);
    static int StateImage(const kcCadLayer& layer);

private:
    void Rebuild();
    void StartRename(int row);
    void RedrawCadView();
    void FocusCadView();
    kcCadLayer* ActiveLayer() const;

    uiILayerListWindow* m_window = nullptr;
    kcCadLayerManager* m_pending = nullptr;
    std::vector<uiLayerListRow> m_rows;
    unsigned m_emptyLeftCommand = 0;
    unsigned m_emptyRightCommand = 0;
    bool m_labelEdit = false;
};

// A form that holds a layer list (the layers view, the drop-down): its window shows the list.
class uiLayerListHolder {
public:
    virtual ~uiLayerListHolder() = default;
    virtual uiLayerListCtrl& HeldLayerList() = 0;
};

// Moves the job's active layer up or down and records the move (names 821 and 822); false when
// there is no active layer or it cannot move.
bool MoveActiveLayer(KorvaneCadDoc& job, bool up);
