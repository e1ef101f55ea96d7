#pragma once
// The toolpath list of the toolpaths toolbox and the management window: one row per toolpath of
// the manager, in its order, with the tool kind's image, a visibility check, the current toolpath
// bold and a colour swatch for toolpaths that simulate in their own colour. Clicks make a toolpath
// current, checks show and hide, a drag reorders, a label edit renames, menu 968 carries out the
// toolpath commands, and the tooltip summarises the toolpath under the cursor.
//
// The rules live here; the widget that shows the rows is reached through uiIToolpathListWindow.
// Each row holds its toolpath's GUID, never a pointer, so a row of a deleted toolpath reaches
// nothing. uiToolpathSummaryListCtrl is the summary panel's variant: no checks, a second column
// with the machining time, no menu. The output's list pane and summary form get theirs through
// uiToolpathFormHooks (InstallToolpathFormHooks), and a form's window finds a list through
// uiToolpathListHolder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "platform/Guid.h"
#include "toolpaths/mcToolpathManager.h"

class mcToolpath;

struct uiToolpathListRow {
    GUID id{};
    std::string name;
    int image = 0;        // index into the image list (uiToolpathListCtrl::kImageIcons)
    bool checked = false; // visible (the summary list has no checks)
    std::string time;     // the summary list's second column
};

// What the list needs of its widget.
class uiIToolpathListWindow {
public:
    virtual ~uiIToolpathListWindow() = default;
    // The rows were rebuilt.
    virtual void RowsReset() = 0;
    // One row's text, image or check changed; -1: every row is redrawn.
    virtual void RowChanged(int row) = 0;
    // Selects and focuses the row and scrolls it into view (-1: no selection).
    virtual void SelectRow(int row) = 0;
    // Opens the name editor on the row; the widget answers with EndLabelEdit.
    virtual void StartLabelEdit(int row) = 0;
    virtual bool IsListVisible() const = 0;
    // The cursor in screen pixels (where the menu opens).
    virtual utPixelPoint CursorPosition() const = 0;
};

class uiToolpathListCtrl : public mcToolpathMonitor {
public:
    static constexpr int kMenuId = 968;
    static constexpr int kHeaderString = 247;
    static constexpr int kEmptyString = 965;
    // Below this client height the empty list writes nothing.
    static constexpr int kEmptyTextMinHeight = 31;
    static constexpr int kTooltipMilliseconds = 10000;
    // The icon ids of the image list, by image index (tool kind + 1).
    static constexpr int kImageIcons[12] = {280, 280, 281, 282, 283, 284, 285, 286, 287, 288, 352, 285};
    // Menu 968's commands.
    enum : int {
        kShowAll = 33624,
        kShow = 33625,
        kHide = 33626,
        kHideAll = 33627,
        kShowOnly = 33628,
        kHideOnly = 33629,
        kDelete = 33630,
        kRename = 33631,
        kEdit = 33654,
        kCopy = 33655,
        kRecalculateAll = 33664,
    };
    static constexpr int kRecalculateAllCommand = 33129;

    explicit uiToolpathListCtrl(mcToolpathManager* manager = nullptr);
    ~uiToolpathListCtrl() override;

    // The widget, told of every change of the rows from then on. Null forgets it (the rows stay).
    void SetWindow(uiIToolpathListWindow* window);
    uiIToolpathListWindow* GetWindow() const { return m_window; }

    bool Attach(mcToolpathManager* manager) override;
    bool Detach() override;
    void OnToolpathAdded(mcToolpath*) override { RefreshList(); }
    void OnToolpathRemoved(mcToolpath*) override { RefreshList(); }
    void OnToolpathChanged(mcToolpath* toolpath) override;
    void OnCurrentChanged(mcToolpath* toolpath) override;
    void OnToolpathMoved(mcToolpath*, int, int) override { RefreshList(); }
    void OnRefreshList() override { RefreshList(); }

    // Rebuilds every row from the manager (nothing without one).
    virtual void RefreshList();
    // The columns: count, and each one's width for a client width.
    virtual int ColumnCount() const { return 1; }
    virtual std::vector<int> ColumnWidths(int clientWidth) const { return {clientWidth - 10}; }
    virtual bool HasChecks() const { return true; }
    virtual bool HasMenu() const { return true; }
    // The swatch's offset from a row's top-left corner.
    virtual utPixelPoint SwatchOffset() const { return {19, 1}; }

    // The list's and its text's background (0x00BBGGRR), white at first.
    void SetBackgroundColour(uint32_t colour);
    uint32_t GetBackgroundColour() const { return m_background; }

    const std::vector<uiToolpathListRow>& Rows() const { return m_rows; }
    int RowCount() const { return int(m_rows.size()); }
    mcToolpath* GetToolpathAt(int row) const;
    int ManagerIndexOfRow(int row) const;
    int FindRow(const mcToolpath* toolpath) const;
    // The current toolpath's row is drawn bold.
    bool IsCurrentRow(int row) const;
    // The row's own simulation colour (0x00BBGGRR), none when it simulates in the material's.
    std::optional<uint32_t> SwatchColour(int row) const;
    bool IsUpdating() const { return m_updating; }
    bool IsEditing() const { return m_editing; }
    bool IsDragging() const { return m_dragging; }
    int DragSource() const { return m_dragSource; }
    int DropTarget() const { return m_dropTarget; }

    // -- What the widget hands on.
    // The row became selected (ignored while updating): its toolpath becomes current.
    void OnRowSelected(int row, bool leftButtonDown);
    // The row's check turned on or off (ignored while updating): shows or hides its toolpath.
    void OnCheckChanged(int row, bool checked);
    virtual void OnItemClick(int row);
    virtual void OnItemDoubleClick(int row);
    // Tracks menu 968 at the cursor + (2, 2) and carries out its command on the row's toolpath.
    virtual void OnItemRightClick(int row);
    void CarryOutCommand(int command, int row);

    // Rename: begins on a row; the end gets the text typed (none: cancelled) and answers whether
    // the edited row's toolpath took the name.
    bool BeginLabelEdit(int row);
    bool EndLabelEdit(const std::optional<std::string>& text);

    // Reordering: false when the row holds no toolpath. The drop moves the source row's toolpath
    // to the target's index (it becomes current) when both are rows and differ; -1: outside.
    bool BeginDrag(int row);
    void DragOver(int row);
    bool Drop();
    void CancelDrag();

    // The tooltip of the row, lines joined by CR LF; empty off the rows.
    std::string TooltipText(int row) const;

    static int ImageOfToolKind(int kind);

protected:
    uiIToolpathListWindow* m_window = nullptr;
    std::vector<uiToolpathListRow> m_rows;
    bool m_updating = false;

private:
    uiToolpathListRow MakeRow(const mcToolpath& toolpath) const;

    uint32_t m_background = 0xFFFFFFu;
    bool m_editing = false;
    GUID m_editedId{};
    bool m_dragging = false;
    int m_dragSource = -1;
    int m_dropTarget = -1;
};

class uiToolpathSummaryListCtrl : public uiToolpathListCtrl {
public:
    explicit uiToolpathSummaryListCtrl(mcToolpathManager* manager = nullptr) : uiToolpathListCtrl(manager)
    {
        RefreshList();
    }

    void RefreshList() override;
    int ColumnCount() const override { return 2; }
    std::vector<int> ColumnWidths(int clientWidth) const override { return {clientWidth / 3 * 2, clientWidth / 3}; }
    bool HasChecks() const override { return false; }
    bool HasMenu() const override { return false; }
    utPixelPoint SwatchOffset() const override { return {3, 1}; }
    void OnItemRightClick(int) override {}
    void OnItemDoubleClick(int) override {}
    // Rewrites every row's time from its toolpath (rows of toolpaths gone are skipped).
    void RefreshTimes();
};

// The toolpath information of the tooltip and the toolbox's foot, one line a string.
std::vector<std::string> ToolpathInfoLines(mcToolpath& toolpath);
// The depth of the toolpath's lowest move below the material surface.
double ToolpathMaximumDepth(mcToolpath& toolpath);
// Whether a stored tolerance (job units) is the calculation's default.
bool IsDefaultToolpathTolerance(double tolerance, bool metric);
