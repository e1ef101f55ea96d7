#pragma once
// The two select-tool variants that serve text blocks in the 2D view:
// - kcTxtEntryTool selects like the select tool (click only, no rotate handles); a click on empty
//   space with nothing selected places the text form's text there, and while the form lays text
//   into a box the box is drawn in light grey;
// - kcTxtKernTool edits a selected block directly: a click on a character, a word space or the gap
//   above a line narrows it (Shift widens), and on a one-line block the seven handles of its arc
//   layout bend, stretch and move it. Every change is one undo step; a handle drag records one
//   batch at the release, and only when something changed.

#include <cstdint>
#include <memory>
#include <string>

#include "view2d/kcViewSelectTool.h"

class kcITextFormLink;
class txtBlock;

class kcTxtEntryTool : public kcViewSelectTool {
public:
    static constexpr int kCursorText = 346;
    static constexpr uint32_t kBoxColour = 200u | (200u << 8) | (200u << 16);

    kcTxtEntryTool(std::string name, KorvaneCadDoc* document);

    bool IsSelectionTool() const override { return false; }
    void Deactivate(kcICadView* view) override;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonDblClk(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) override {}
    // The select tool's answer, never with the rotate bit: text placed here is not rotated by
    // handles.
    bool IsHandleModeEnabled(uint32_t bits) override;

    // The text form shown in the drawing toolbox, or none.
    static kcITextFormLink* GetTextForm();
};

class kcTxtKernTool : public kcViewSelectTool {
public:
    static constexpr int kCursorText = 346;
    // Kern cursors: the gap between lines, a word space, a character; each without and with Shift.
    static constexpr int kCursorLineGap = 309, kCursorLineGapShift = 310, kCursorSpace = 311, kCursorSpaceShift = 312,
                         kCursorChar = 307, kCursorCharShift = 308;
    // Arc-layout handle cursors (handle 7 moves: the system's four-way arrow).
    static constexpr int kCursorBendAbove = 305, kCursorBendBelow = 304, kCursorStretch = 316, kCursorTurn = 315;
    static constexpr int kUndoKern = 381, kUndoHandleDrag = 380, kUndoNudge = 302;
    static constexpr uint32_t kSelectionColour = 255u | (255u << 16);
    static constexpr uint32_t kGreen = 200u << 8, kRed = 200u, kBlue = 200u << 16;
    static constexpr int kHandleHalfSize = 3;
    static constexpr double kStep = 0.05, kCtrlStep = 0.2;

    kcTxtKernTool(std::string name, KorvaneCadDoc* document);
    ~kcTxtKernTool() override;

    bool Activate(kcICadView* view) override;
    void Deactivate(kcICadView* view) override;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonDblClk(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) override {}
    // Esc clears the selection and gives the select tool back; the arrows nudge the selection
    // (undo 302); other keys do nothing while something is selected.
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;
    bool IsSelectionTool() const override { return true; }
    bool CanSelect(kcCadObject* object) override;

    // The cursor of a hit kind (1 line gap, 2 word space, 3 character; else 346).
    virtual void SetKernCursor(kcICadView* view, bool shift, bool ctrl, int hitKind);
    // The cursor of an arc-layout handle (1 to 7; else 346).
    virtual void SetArcHandleCursor(kcICadView* view, bool shift, bool ctrl, int handle);
    static int KernCursor(bool shift, int hitKind);
    static int ArcHandleCursor(int handle);

    // A deep copy of the block through the archive (same GUID); none when it cannot be written or
    // read back.
    static std::unique_ptr<txtBlock> CopyBlock(const txtBlock& block);

    int GetDraggedHandle() const { return m_handle; }
    bool IsDragged() const { return m_dragged; }
    bool HoldsCopy() const { return m_before != nullptr; }

private:
    // The first selected object as a text block, or none.
    txtBlock* SelectedBlock() const;
    // A block with neither an arc layout nor a curve gets a straight arc layout.
    static bool EnsureArcLayout(txtBlock& block);
    // The block before and after the change as one batch of the undo name.
    void RecordChange(kcICadView* view, const txtBlock& before, txtBlock& after, int undoName);
    // A drag given up: the block put back as it was before the drag (when it moved), then the state
    // forgotten.
    void CancelDrag(kcICadView* view);
    void ResetDrag();

    int m_handle = 0;
    gePoint2 m_dragStart;
    std::unique_ptr<txtBlock> m_before;
    bool m_dragged = false;
};
