#pragma once
// kcViewSelectTool: the select tool of the 2D view, the default tool and the base of most others.
// It keeps the document's select-tool state (kcSelectTool: the transform-mode byte, the sticky
// byte, the centre of rotation) and adds the mouse handling:
// - a click picks the object under the cursor, a rubber band every object in its box (dragged
//   right to left: every object it touches), Shift adds and removes;
// - in transform mode a frame of handles around the selection moves, scales (corners, sides) and
//   rotates it about a movable centre of rotation; Ctrl at the release transforms a pasted copy.
//   A drag changes nothing until the release and is then one undo record (303 move, 304 rotate,
//   305 scale), or with Ctrl one batch;
// - guide lines are dragged (through a kcIGuideDragger), toolpath previews double-clicked open
//   their toolpath's form.
// The view is reached only through kcICadView, so the tool runs without a toolkit. What it
// borrows from the snap manager goes through the tool's snap service.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/kcCadTool.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/utPopupMenu.h"
#include "view2d/kcRubberBand.h"

class kcCadLayer;
class kcCadLayerManager;
class kcCadObject;
class kcCadObjectList;
class kcIGuideLine;
class kcSelectionList;

// Moves a guide line with the mouse, or pulls a new one out of a ruler.
class kcIGuideDragger {
public:
    virtual ~kcIGuideDragger() = default;
    // A drag of an existing guide starts at the point; false when it cannot.
    virtual bool Start(kcICadView* view, KorvaneCadDoc* document, kcIGuideLine* guide, const gePoint2& point) = 0;
    // A drag of a new guide (vertical or horizontal) starts at the point.
    virtual bool StartNew(kcICadView* view, KorvaneCadDoc* document, bool vertical, const gePoint2& point) = 0;
    virtual bool IsActive() const = 0;
    virtual void DragTo(kcICadView* view, const gePoint2& point) = 0;
    // The drag ends at the point; true when the guide really moved (or a new one was placed).
    virtual bool End(kcICadView* view, const gePoint2& point) = 0;
    // The drag is given up: a moved guide goes back, a new one is not placed.
    virtual void Cancel(kcICadView* view) = 0;
};

// The plain dragger: the guide follows the point (a vertical guide in x, a horizontal one in y); a
// new guide is added through the document at the release.
class kcPlainGuideDragger : public kcIGuideDragger {
public:
    bool Start(kcICadView* view, KorvaneCadDoc* document, kcIGuideLine* guide, const gePoint2& point) override;
    bool StartNew(kcICadView* view, KorvaneCadDoc* document, bool vertical, const gePoint2& point) override;
    bool IsActive() const override { return m_active; }
    void DragTo(kcICadView* view, const gePoint2& point) override;
    bool End(kcICadView* view, const gePoint2& point) override;
    void Cancel(kcICadView* view) override;

private:
    bool m_active = false;
    bool m_new = false;
    bool m_vertical = false;
    bool m_moved = false;
    KorvaneCadDoc* m_document = nullptr;
    kcIGuideLine* m_guide = nullptr;
    gePoint2 m_start;
    gePoint2 m_startPosition;
};

// What the select tool opens in other parts of the program, given to the tool by them (SetHooks);
// a member left empty does nothing.
struct kcSelectToolHooks {
    // Mirrors the selection (mode 4 left to right, 5 top to bottom) about its centre, with
    // aboutJob about the job's centre, with copy a mirrored copy.
    std::function<void(KorvaneCadDoc* document, kcICadView* view, int mode, bool aboutJob, bool copy)> mirrorSelection;
    // The guide's properties dialog, modal.
    std::function<void(kcIGuideLine* guide, kcICadView* view)> showGuideProperties;
    // The new-layer dialog, modal: the layer made, none when cancelled. Left empty, the program's
    // own new-layer dialog runs.
    std::function<kcCadLayer*(KorvaneCadDoc* document, kcICadView* view)> newLayer;
    // A command posted to the main window.
    std::function<void(int command)> postCommand;
};

class kcViewSelectTool : public kcSelectTool {
public:
    // Handle kinds of HitTestHandles (0 nothing).
    enum HitKind : int {
        HitNone = 0,
        HitEndPoint = 1,
        HitMidPoint = 2,
        HitObject = 3,
        HitCornerBottomLeft = 6,
        HitCornerBottomRight = 7,
        HitCornerTopRight = 8,
        HitCornerTopLeft = 9,
        HitSideLeft = 10,
        HitSideRight = 11,
        HitSideTop = 12,
        HitSideBottom = 13,
        HitRotateBottomLeft = 14,
        HitRotateBottomRight = 15,
        HitRotateTopRight = 16,
        HitRotateTopLeft = 17,
        HitCentre = 18,
        HitVerticalGuide = 27,
        HitHorizontalGuide = 28,
        HitRotationCentre = 30,
    };
    // Transform bits of the selection's capability test.
    enum HandleBit : uint32_t { CanMove = 1, CanRotate = 2, CanScaleCorners = 8, CanScaleSides = 16 };
    // The program's cursors the tool sets.
    static constexpr int kCursorRotate = 316;
    static constexpr int kCursorTransform = 457;
    static constexpr int kCursorEndPoint = 2080;
    static constexpr int kCursorCentre = 2081;
    static constexpr int kCursorMidPoint = 2082;
    // The names of the undo records of a drag.
    static constexpr int kUndoTransform = 301;
    static constexpr int kUndoMove = 303;
    static constexpr int kUndoRotate = 304;
    static constexpr int kUndoScale = 305;
    static constexpr int kUndoNudge = 302;
    // The message that some objects cannot rotate.
    static constexpr int kTextCannotRotate = 425;
    // The mirror modes of the H and V keys.
    static constexpr int kMirrorLeftRight = 4;
    static constexpr int kMirrorTopBottom = 5;
    // The context menus (vectors; one component preview), their layer submenus and commands.
    static constexpr int kMenuVectors = 221;
    static constexpr int kMenuComponent = 318;
    static constexpr int kCommandMoveToNewLayer = 33131;
    static constexpr int kCommandCopyToNewLayer = 33372;
    static constexpr int kCommandUngroupComponent = 33235;
    static constexpr int kTextNewLayer = 460;
    static constexpr int kTextMoveToLayer = 461;
    static constexpr int kTextCopyToLayer = 850;
    static constexpr int kUndoLayerMove = 462;
    static constexpr int kUndoLayerCopy = 849;

    // clickOnly: no rubber band, no box selection, Shift ignored on clicks; transformAllowed:
    // transform mode can be entered.
    kcViewSelectTool(std::string name, KorvaneCadDoc* document, bool clickOnly, bool transformAllowed,
                     std::string className = "kcSelectTool");
    ~kcViewSelectTool() override;

    // -- The tool base's operations.
    bool Activate(kcICadView* view) override;
    void Deactivate(kcICadView* view) override;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonDblClk(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    bool IsSelectionTool() const override { return true; }
    // Escape clears the selection and transform mode; the arrows nudge the selection (one undo
    // record each); Delete, 0 and 9 (rotate by -45 and 45), G, U, H and V act on the selection.
    // Shift and Ctrl are read from the keyboard.
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;
    // A guide under the point opens its properties (unless a drag holds the mouse); else the
    // context menu, greyed by the selection, with the layer submenus, and the chosen command.
    void RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    // The document's typed-in centre of rotation.
    void MoveAnchor(const gePoint2& anchor) override;

    // -- Added operations, in this order.
    // Whether this tool may select the object; true here.
    virtual bool CanSelect(kcCadObject* object);
    // The cursor of a hit kind.
    virtual void SetHitCursor(kcICadView* view, int kind);
    // The hit kind under a job point, with the handle's position and the grabbed point (the frame
    // corner or side middle for the scale kinds, the corner for the rotate kinds).
    virtual int HitTestHandles(kcICadView* view, const gePoint2& point, double tolerance, kcCadLayerManager* layers,
                               kcSelectionList* selection, gePoint2& handle, gePoint2& grabbed);
    // Transform mode is on and allowed, the selection is not empty and allows every bit; false for 0.
    virtual bool IsHandleModeEnabled(uint32_t bits);

    // -- Plain operations.
    // The selection less what cannot rotate (message 425 when any went) rotated by the angle in
    // degrees about its centre, one undo record; nothing for 0.
    void RotateSelectionBy(double angle, kcICadView* view);
    // The layer submenu of the kind: every layer but the system layers, in order, the one the
    // whole selection lies on checked (and given in common), then the new-layer command. The
    // layers listed, in the menu's order.
    static std::vector<kcCadLayer*> BuildLayerMenu(KorvaneCadDoc* document, utPopupListMenu& menu, int kind,
                                                   int titleText, int newLayerCommand, kcCadLayer** common);
    // The selection moved (one undo record 462) or copied (a batch 849, the copies selected) to
    // the layer; nothing for an empty selection, and no object moved onto its own layer.
    void MoveSelectionToLayer(kcICadView* view, kcCadLayer* target);
    void CopySelectionToLayer(kcICadView* view, kcCadLayer* target);
    // The greying of the menu by the selection and the point.
    utPopupMenuState MenuState(kcICadView* view, const gePoint2& point, int menu);
    void SetTransformMode(bool on, bool sticky);
    bool IsTransformMode() const { return GetSelectionMode() != 0; }
    bool IsTransformModeSticky() const { return GetModeFlag() != 0; }
    // Leaves transform mode unless sticky and forgets the drag.
    void ResetDrag();
    // A new guide pulled out of a ruler at the press (unless a guide drag runs).
    void StartGuideDrag(kcICadView* view, const utPixelPoint& pixel, const gePoint2& point, bool vertical);
    // Moves the centre of rotation there and gives it to the selection.
    void SetRotationCentre(double x, double y, kcSelectionList* selection);
    void SyncRotationCentre(kcSelectionList* selection, bool shown, bool force, double threshold, bool perSelection);
    kcSelectionList* GetSelection(kcICadView* view) const;
    static bool IsTwoOpenVectors(const kcCadObjectList& list);
    static bool IsOneOpenVector(const kcCadObjectList& list);

    // The transform of a drag of the kind from anchor to point, over the selection's box at the
    // start; sets the undo name of the drag.
    geMatrix3 ComputeDragTransform(kcICadView* view, int kind, const gePoint2& point, const gePoint2& anchor,
                                   const geBox2& startBox, bool shift, bool alt);
    // The frame point that stays put while a handle of the kind is dragged; unset for other kinds.
    static gePoint2 GetFixedPoint(int kind, const geBox2& box);
    // The point moved so that the drag from anchor about fixed keeps the aspect (mirroring past it).
    static gePoint2 ConstrainProportional(const gePoint2& anchor, const gePoint2& point, const gePoint2& fixed);
    // An angle in degrees taken to the nearest multiple of 15 (7.5 over rounds down).
    static double SnapAngleTo15(double degrees);

    int GetDragKind() const { return m_dragKind; }
    int GetUndoNameId() const { return m_undoNameId; }
    bool IsDragMoved() const { return m_dragMoved != 0; }
    uint32_t GetHandleFlags() const { return m_handleFlags; }
    // The guide dragger (the plain one unless another is given; not owned).
    void SetGuideDragger(kcIGuideDragger* dragger) { m_guideDrag = dragger ? dragger : &m_plainGuideDrag; }
    void SetHooks(kcSelectToolHooks hooks) { m_hooks = std::move(hooks); }
    const kcSelectToolHooks& GetHooks() const { return m_hooks; }
    void SetCentreShownByForm(bool shown) { m_centreShownByForm = shown; }
    void SetClickOnly(bool on) { m_clickOnly = on ? 1 : 0; }
    bool IsClickOnly() const { return m_clickOnly != 0; }
    void SetRubberBandEnabled(bool on) { m_rubberBandEnabled = on; }
    void SetClearOnEmptyClick(bool on) { m_clearOnEmptyClick = on; }
    void SetClickNeedsShift(bool on) { m_clickNeedsShift = on; }

protected:
    bool ClickSelect(kcICadView* view, bool shift, const gePoint2& point, double tolerance, kcCadLayerManager* layers,
                     kcSelectionList* selection, bool& clickedSelected, bool& picked);
    bool BoxSelect(bool shift, const geBox2& box, bool crossing, kcCadLayerManager* layers, kcSelectionList* selection,
                   kcICadView* view);

private:
    void ToNewLayer(kcICadView* view, bool copy);
    void ApplyRotationCentre(kcSelectionList* selection, bool perSelection);
    void ResetRotationCentre(kcICadView* view, kcSelectionList* selection);
    bool SnapMove(kcICadView* view, const gePoint2& point, const gePoint2& anchor, const geBox2& startBox,
                  gePoint2& offset);
    void DrawDragPreview(kcICadView* view, kcSelectionList* selection, const geMatrix3& transform);
    void DrawOutlines(kcICadView* view, kcSelectionList* selection, const geMatrix3& transform);
    // The pixels a preview under the transform can touch: the drag's start box through the matrix,
    // and the centre of rotation's cross, grown by a margin; the whole window without a box.
    utPixelRect PreviewRect(kcICadView* view, const geMatrix3& transform);
    // Puts back the kept window pixels inside the rectangle.
    void RestoreDragBackground(kcICadView* view, const utPixelRect& rect);
    void DrawHandles(kcICadView* view, kcSelectionList* selection);
    void EndTransformDrag(kcICadView* view, kcSelectionList* selection, uint32_t flags, int32_t x, int32_t y);
    void ClearDragState();
    bool HitsOutline(kcICadView* view, const gePoint2& point, double tolerance);
    utPixelRect ClientRect(kcICadView* view) const;

    uint8_t m_clickOnly;
    uint8_t m_transformAllowed;
    utPixelPoint m_downPixel;
    gePoint2 m_downPoint;
    kcRubberBand m_rubberBand;
    geMatrix3 m_dragTransform = geMatrix3::identity();
    geBox2 m_dragStartBox;
    gePoint2 m_dragAnchor;
    kcPlainGuideDragger m_plainGuideDrag;
    kcIGuideDragger* m_guideDrag = &m_plainGuideDrag;
    int32_t m_undoNameId = kUndoTransform;
    int32_t m_dragKind = HitNone;
    uint8_t m_dragMoved = 0;
    int32_t m_handleFlagsSerial = -1;
    uint32_t m_handleFlags = 0;
    uint8_t m_clearOnEmptyClick = 1;
    uint8_t m_clickNeedsShift = 0;
    uint8_t m_rubberBandEnabled = 1;
    uint8_t m_centreShownByClick = 0;
    uint8_t m_anchorPerSelection = 0;
    uint8_t m_centreShownByForm = 0;
    uint8_t m_nudging = 0;
    kcSelectToolHooks m_hooks;
    utSavedPixels m_dragBackground;
    utPixelRect m_previewRect;                 // where the last preview was drawn
    utSavedPixels m_restorePart;               // the part of m_dragBackground being put back, reused
    std::vector<kcCadObject*> m_boxCandidates; // the objects a box selection tests in full, reused
};
