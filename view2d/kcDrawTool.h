#pragma once
// kcDrawTool: the base of the drag-to-draw tools of the 2D view. The left button's press starts a
// rubber band (snapped where the tool snaps), the drag stretches it (Shift from its centre, Ctrl
// square, or always where the tool forces it) and the release hands the drag to CreateShape; a
// click without a drag does so too when create-on-click is set, else it picks a shape the tool's
// form can edit. Escape or a right release ends a drag without committing it, closes the drawing
// form and gives the view back to the select tool.

#include <cstdint>
#include <memory>
#include <string>

#include "document/kcCadTool.h"
#include "view2d/kcRubberBand.h"

class kcCadContour;
class kcCadLayer;
class kcCadObject;

class kcDrawTool : public kcCadTool {
public:
    static constexpr int kKeyEscape = 27;

    kcDrawTool(std::string name, KorvaneCadDoc* document, int cursor, std::string className = {});

    bool Activate(kcICadView* view) override;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;

    // Builds and commits the shape of the drag ending at the point; the base does nothing.
    virtual void CreateShape(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point);
    // Whether a clicked object is one the tool's form can edit; the base answers false.
    virtual bool CanEditObject(kcCadObject* object);

    const kcRubberBand& GetRubberBand() const { return m_rubberBand; }
    const utPixelPoint& GetPressPixel() const { return m_pressPixel; }
    int GetToolCursor() const { return m_cursor; }
    const gePoint2& GetLastPoint() const { return m_lastPoint; }
    void SetDrawBox(bool on) { m_drawBox = on; }
    void SetAlwaysFromCentre(bool on) { m_alwaysFromCentre = on; }
    void SetAlwaysSquare(bool on) { m_alwaysSquare = on; }
    void SetCreateOnClick(bool on) { m_createOnClick = on; }

protected:
    // The point snapped where the tool snaps, the cursor set to the snap's or the tool's.
    gePoint2 SnapAndSetCursor(kcICadView* view, const gePoint2& point);
    // Ends a drag in progress (its band erased, the capture released), closes the form shown in
    // the drawing toolbox and makes the select tool active.
    void ReturnToSelectTool(kcICadView* view);
    // Erases the band of a drag in progress and releases the capture; nothing when none runs.
    void CancelDrag(kcICadView* view);
    // Selects the object under the point that CanEditObject accepts (alone), or clears the
    // selection when there is none; the view is redrawn when the selection changed.
    void PickEditable(kcICadView* view, const gePoint2& point);
    void ClearHeldRelease() { m_heldRelease = gePoint2(); }
    // The new shape on the document's active layer (made visible when hidden), with one creation
    // record of the undo name, as the only selection. Nothing without a shape or a document.
    void CommitShape(kcICadView* view, std::unique_ptr<kcCadContour> shape, int undoName);
    // The active layer made visible when hidden; none without a document.
    kcCadLayer* PrepareActiveLayer();

private:
    bool m_drawBox = true;
    utPixelPoint m_pressPixel;
    gePoint2 m_pressPoint;
    gePoint2 m_lastPoint;
    kcRubberBand m_rubberBand;
    int m_cursor;
    bool m_alwaysFromCentre = false;
    bool m_alwaysSquare = false;
    bool m_createOnClick = false;
    gePoint2 m_heldRelease; // the release point the press leaves for the release (snapped)
};

// The drawing toolbox's form removed (the toolbox rebuilt), then the select tool in mode 0 and the
// view redrawn: how a drawing tool is left with a right click or Esc.
void CloseFormAndSelect(KorvaneCadDoc* document);
