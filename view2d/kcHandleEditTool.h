#pragma once
// kcHandleEditTool: the node-editing tool of the 2D view ("kcHandleEditTool"). It edits one
// object at a time: when exactly one object that supports node editing is selected, the object
// gives it a handle list and the tool selects handles by click and rubber band, drags them with
// snapping (the object's preview and the handles in XOR while dragging), nudges and aligns them
// with the keys, and runs the node and span commands of the handle list by key and right-click
// menu. A drag shorter than the pick tolerance changes nothing; a real drag is one undo record.
// Picking the object to edit and dragging guides are the select tool's.

#include <cstdint>
#include <memory>
#include <string>

#include "cad/kcCadLayerMonitor.h"
#include "cad/kcHandleList.h"
#include "cad/kcSelectionList.h"
#include "foundation/services/umUndoRedoState.h"
#include "view2d/kcViewSelectTool.h"

class kcCadContour;

class kcHandleEditTool : public kcViewSelectTool, public kcSelectionMonitor, public kcCadLayerMonitor {
public:
    static constexpr int kCursorDefault = 306;
    static constexpr int kCursorHandle = 313;
    static constexpr int kCursorObject = 314;
    static constexpr int kUndoMoveHandles = 299;
    static constexpr int kUndoNudge = 300;
    static constexpr int kUndoDeleteNodes = 291;
    static constexpr int kUndoSmoothNodes = 290;
    static constexpr int kUndoAlignY = 423;
    static constexpr int kUndoAlignX = 424;
    // The questions before a text block or a group picked for editing is converted.
    static constexpr int kTextConvertText = 373;
    static constexpr int kTextUngroup = 382;
    // The select tool's command that ends node editing, posted to the main window.
    static constexpr int kCommandSelectTool = 33049;
    // The handles' outline colour and the dragged object's preview colour.
    static constexpr uint32_t kBandColour = 0x00787814;    // RGB(20, 120, 120)
    static constexpr uint32_t kPreviewColour = 0x00147878; // RGB(120, 120, 20)

    kcHandleEditTool(std::string name, KorvaneCadDoc* document);
    ~kcHandleEditTool() override;

    bool Activate(kcICadView* view) override;
    void Deactivate(kcICadView* view) override;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonDblClk(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) override {}
    void RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;
    void SetHitCursor(kcICadView* view, int kind) override;

    // -- The selection's notifications drop the handle list.
    void Selected(kcCadObject* object) override;
    void Deselected(kcCadObject* object) override;
    void Cleared() override;
    // Hiding the layer of the object edited ends the editing: the selection is cleared.
    void LayerHidden(kcCadLayer* layer) override;

    // Builds the handle list of the one selected object (or keeps at most one selected).
    void Refresh(kcICadView* view);
    kcHandle* FindHandleAt(const gePoint2& point, double tolerance) const;
    // The record of the selection's state before an edit of the name: the envelope of a single
    // component envelope distorter, else the selected objects; none for an empty selection.
    static std::unique_ptr<umUndoRedoState> MakeSelectionRecord(int name, const kcCadObjectList* selection);
    kcHandleList* GetHandleList() const { return m_handles.get(); }
    int GetCurrentHandle() const { return m_current; }

private:
    void ResetDragState();
    void DropHandles(bool endEditing);
    kcCadObject* EditedObject() const;
    bool PushRecord(int name);
    // The object takes the handles back; the positions are saved and the panels told.
    void ApplyEdit(kcICadView* view);
    void DrawDrag(kcICadView* view);
    // The span hit of the edited object's outline under the point, or none.
    std::unique_ptr<kCursorHitInfo> HitOutline(kcICadView* view, const gePoint2& point) const;
    // The list is built again after a key or menu changed the vector; an envelope distorter
    // bends its object through the changed envelope.
    void AfterVectorChange(kcICadView* view);
    // The object the select tool's release picked is edited, or offered a conversion and let go.
    void BeginEditingPicked(kcICadView* view);

    std::unique_ptr<kcHandleList> m_handles;
    gePoint2 m_dragStart;
    bool m_dragging = false;
    kcHandle* m_pressed = nullptr;
    bool m_band = false;
    bool m_moving = false;
    bool m_newlySelected = false;
    kcRubberBand m_handleBand{true, kBandColour};
    int m_current = -1;
};
