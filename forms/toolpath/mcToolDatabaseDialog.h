#pragma once
// mcToolDatabaseDialog: the modal dialog (template 272) in which the user keeps the tool database
// and picks or edits a form's tool. It works on its own copy: in database mode the file named by
// the machine list, written back only by OK and only when the machine allows it and the file was
// read whole; in single-tool mode a clone of the caller's tool, never touching the file. After OK
// the caller takes CloneSelectedTool.
//
// The tree and the edits of the list are mcToolDatabaseTree's; the tree widget shows Rows() and
// hands its selection back through SelectEntry. The flat list (ToolList) shows one row per tree
// item with the entry's index as item data.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/toolpath/mcToolDatabaseEditState.h"
#include "forms/toolpath/mcToolDatabaseTree.h"
#include "forms/toolpath/mcToolEditPane.h"
#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;
class kwmIWindow;

class mcToolDatabaseDialog : public utTaskPanelDlg {
public:
    static constexpr int kTemplateId = 272;
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        Tree = 1100,
        ToolList = 1101,
        NewTool = 1102,
        NewGroup = 1103,
        Copy = 1104,
        Delete = 1105,
        UpDown = 1106,
        Import = 1107,
        Export = 1108,
        Apply = 1109,
        Name = 1110,
        NameLabel = 1111,
        Spare = 1112,
        PaneHeading = 1113,
    };
    static utDialogTemplate Template();
    // The flat list's icon of a kind: 140 to 148 for kinds 0 to 8, 352 for a diamond drag, 0 (none)
    // for the rest.
    static int KindIcon(int kind);

    // Database mode reads the file at path now; canEdit is the machine's word.
    mcToolDatabaseDialog(const mcToolDatabaseEditorParams& params, std::filesystem::path path, bool canEdit);
    // The program's database and machine.
    explicit mcToolDatabaseDialog(const mcToolDatabaseEditorParams& params);

    bool OnInitDialog() override;
    // Database mode: the tree stretches with the window, the list beside it grows in height and
    // follows the right edge with the pane, the tree-side buttons follow the bottom edge, OK and
    // Cancel the bottom-right corner. The single tool's window keeps its layout.
    void OnSize(int width, int height) override;
    // Single-tool mode's fixed client size in pixels once initialised: the pane moved to the left
    // and top margins, the window narrowed and shortened by as much; 0 in database mode.
    std::pair<int, int> CompactSize() const { return m_compactSize; }
    void OnOK() override;
    void OnCancel() override;

    // Selects the entry at index (the tree's selection changing): refused for a tool of a kind that
    // may not be chosen, and for an index outside the list.
    bool SelectEntry(int index);
    // A drop of the entry at dragged onto the one at target, after it for the lower half of its
    // item; refused drops change nothing. The dropped entry becomes the selection.
    bool DropOnEntry(int dragged, int target, bool lowerHalf);
    // A label edit ended: a non-empty name becomes the entry's; an empty one is refused.
    bool RenameEntry(int index, const std::string& name);
    // A group's node expanded or collapsed: its marker keeps the state.
    void SetGroupExpanded(int index, bool expanded);
    int GetCurrentIndex() const { return m_state.m_currentIndex; }
    const std::vector<mcToolTreeRow>& Rows() const { return m_rows; }
    mcToolList& GetTools() { return m_state.GetTools(); }
    const mcToolDatabaseEditState& State() const { return m_state; }
    mcToolEditPane& Pane() { return m_pane; }
    // The caption, saying so when the database could not be read and is only shown.
    std::string GetTitle() const;

    // Called whenever the rows were rebuilt from the list (the tree widget refills itself).
    std::function<void()> onRowsChanged;
    // Called when SelectEntry made another entry current (the tree widget selects its item).
    std::function<void()> onCurrentChanged;

    // IDOK or IDCANCEL once OK or Cancel ended the dialog; 0 while it is open.
    int GetEndAnswer() const { return m_endAnswer; }

    // The window the dialog is placed in (none: nothing is placed). OK and Cancel remember its
    // rectangle for the mode, in the process and, with "WindowPreserveDialogLayout", in the window
    // layouts under LayoutName(); opening puts it back (database mode moves and sizes it, single-tool
    // mode only moves it) when at least 50 x 50, then pulls it inside the screens.
    void SetPlacementWindow(kwmIWindow* window) { m_placement = window; }
    const char* LayoutName() const;
    void RestorePlacement();
    void RememberPlacement();
    // Forgets the rectangles held in the process (tests).
    static void ForgetHeldPlacements();
    std::unique_ptr<mcTool> CloneSelectedTool() const { return m_state.CloneSelectedTool(); }

private:
    void Rebuild(int select);
    void UpdateButtons();
    // The flat list's selection on the current entry's row.
    void SelectCurrentRow();
    void ShowEntry();
    mcTool* CurrentEntry();
    void OnNewGroup();
    void OnCopy();
    void OnDelete();
    void OnStep(int step);
    void OnApply();
    void OnImport();
    void OnExport();
    // Apply of the pane (selecting: as OK chooses); false when the pane's values were refused.
    bool ApplyPane(bool selecting);

    mcToolDatabaseEditState m_state;
    mcToolEditPane m_pane;
    std::vector<mcToolTreeRow> m_rows;
    int m_endAnswer = 0;
    kwmIWindow* m_placement = nullptr;
    // The controls' places and the client area as the template made them.
    std::vector<std::pair<int, utRect>> m_layout;
    utRect m_client;
    std::pair<int, int> m_compactSize{0, 0};
};

class uiIToolPicker;
// The forms' tool picker that runs the editor (RunModalDialog, then CloneSelectedTool); the
// folder's registration hands it to UseToolPicker.
uiIToolPicker& GetToolDatabasePicker();
