#pragma once
// The component tree pane (template 629, in the main frame's modelling pane): a bold caption, the
// visibility check box of its base for all top-level components at once, buttons that move the
// selected component up (1024) and down (1025), and the component list (1690). It follows the
// job's tree as a cmModelTreeMonitor and waits for its window before it attaches: a tree handed
// over earlier is held as pending. Moves made with the buttons rebuild the composite once, 500 ms
// after the last click.

#include <utility>
#include <vector>

#include "app/uiVisbilityIconForm.h"
#include "components/cmModelTree.h"
#include "forms/modelling/uiModelTreeCtrl.h"

struct utDialogTemplate;

// A form that holds a component list: its window shows the list.
class uiModelTreeHolder {
public:
    virtual ~uiModelTreeHolder() = default;
    virtual uiModelTreeCtrl& HeldModelTree() = 0;
};

// Registers the move buttons' icons (kUpIcon, kDownIcon).
void RegisterComponentTreeIcons();

class uiComponentTreeDialog : public uiVisbilityIconForm, public cmModelTreeMonitor, public uiModelTreeHolder {
public:
    static constexpr int kTemplateId = 629;
    static constexpr int kCaption = 2004;
    static constexpr int kUpButton = 1024;
    static constexpr int kDownButton = 1025;
    static constexpr int kUpIcon = 218;
    static constexpr int kDownIcon = 217;
    static constexpr int kStatic = 1890;
    static constexpr int kMinWidth = 180;
    static constexpr int kMinHeight = 380;
    static constexpr int kRebuildDelayMs = 500; // timer 1237322
    static constexpr int kDoubleClickCommand = 33189;
    static constexpr int kRightDoubleClickCommand = 33633;
    static constexpr int kOrderUndoName = 615;

    uiComponentTreeDialog();
    ~uiComponentTreeDialog() override;

    static utDialogTemplate Template();
    static void Register();

    bool OnInitDialog() override;
    void OnSize(int width, int height) override;
    std::pair<int, int> MinimumSize() const override { return {kMinWidth, kMinHeight}; }
    void SetBackgroundColour(std::uint32_t colour) override;

    // -- The tree.
    bool AttachTree(cmModelTree* tree) override;
    bool DetachTree() override;
    void OnNodeAdded(cmObjectNode*) override { UpdateState(); }
    void OnNodeRemoved(cmObjectNode*) override { UpdateState(); }
    void OnNodeChanged(cmObjectNode*) override { UpdateState(); }
    void OnNodeSelected(cmObjectNode*) override { UpdateState(); }
    void OnNodeDeselected(cmObjectNode*) override { UpdateState(); }
    void OnNodeShown(cmObjectNode*) override { UpdateState(); }
    void OnNodeHidden(cmObjectNode*) override { UpdateState(); }
    void OnTreeChanged() override { UpdateState(); }

    // -- The state shown.
    struct SelectionSpan {
        int count = 0;
        int selected = 0;
        int first = -1;
        int last = -1;
    };
    SelectionSpan GetSelectionSpan() const;
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    void UpdateState();
    void ApplyVisibility(int state) override;
    int StateAfterMixed() const override;

    // -- The buttons.
    void MoveUp() { Move(false); }
    void MoveDown() { Move(true); }
    // The selection next to the reference with one undo step; the composite at once with rebuild.
    bool MoveComponents(cmObjectNode* reference, bool down, bool rebuild);
    bool IsRebuildPending() const { return m_rebuildTimer != 0; }

    // A double click on the form itself (not on its controls) at a client point.
    void OnFormDoubleClick(int x, int y, bool left);

    uiModelTreeCtrl& HeldModelTree() override { return m_list; }
    uiModelTreeCtrl& List() { return m_list; }

private:
    void Move(bool down);
    void StartRebuildTimer();
    void StopRebuildTimer();
    void OnRebuildTimer();
    void RecordLayout();

    uiModelTreeCtrl m_list;
    cmModelTree* m_pending = nullptr;
    bool m_initialised = false;
    int m_rebuildTimer = 0;
    struct Margin {
        int id = 0;
        utRect rect{};
        int right = 0, bottom = 0;
    };
    std::vector<Margin> m_margins;
};
