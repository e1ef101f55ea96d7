#pragma once
// The five shape tools of the 2D view: rectangle, ellipse, circle, polygon and star. Each draws one
// closed vector by a drag (the rectangle from a corner, the others from their centre) and keeps
// its form in the drawing toolbox filled with the drag's size; a click places a shape of the
// form's size, or picks one the form can edit. The forms are reached through their links
// (kcDrawingFormLinks.h); without its form a tool creates nothing, except that the circle tool
// still makes a dragged circle and the rectangle tool a square-cornered rectangle.

#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "view2d/kcDrawTool.h"

class kcCadContour;

// Undo names of the shapes the tools create.
inline constexpr int kUndoCreateRectangle = 329;
inline constexpr int kUndoCreateEllipse = 343;
inline constexpr int kUndoCreateCircle = 344;
inline constexpr int kUndoCreatePolygon = 514;
inline constexpr int kUndoCreateStar = 515;

class kcDrawRectangleTool : public kcDrawTool {
public:
    kcDrawRectangleTool(std::string name, KorvaneCadDoc* document, int cursor);

    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void CreateShape(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    bool CanEditObject(kcCadObject* object) override;
};

// The base of the tools dragged from the centre: the shape's preview follows the drag in XOR.
class kcDrawEllipseTool : public kcDrawTool {
public:
    kcDrawEllipseTool(std::string name, KorvaneCadDoc* document, int cursor);

    // A picture painted afresh during a drag gets the preview again, so that erasing it later
    // takes it off instead of leaving its XOR image.
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;
    void CreateShape(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    bool CanEditObject(kcCadObject* object) override;

    // Whether a preview is on screen now.
    bool ShowsPreview() const { return m_previewShown; }

protected:
    // The shape the preview shows for the box, from the values PreparePreview took; none to show
    // nothing.
    virtual std::unique_ptr<kcCadContour> MakePreview(const geBox2& box) const;
    // The preview as a closed outline of straight pieces, for the shapes that are one (polygon
    // and star): drawn straight through the view, as the object's own drawing would draw it,
    // since a drag redraws it twice at every move. False for the others and for nothing to show.
    virtual bool MakePreviewOutline(const geBox2& box, std::vector<gePoint2>& points) const
    {
        (void)box, (void)points;
        return false;
    }
    // Takes what the preview needs of the form (counts, ratios) before a new preview is drawn, so
    // that erasing it draws the same shape again.
    virtual void PreparePreview() {}
    // Hands a changed drag box to the form.
    virtual void ShowBoxInForm(kcICadView* view, const geBox2& box);
    // Whether the finished drag makes a shape (else it was a click).
    bool IsDrag(kcICadView* view) const;
    // The preview drawn once more, which removes it.
    void ErasePreview(kcICadView* view);

private:
    // The preview of the box; again: the one shown, drawn once more.
    void DrawPreview(kcICadView* view, const geBox2& box, bool again);

    bool m_previewShown = false;
    geBox2 m_previewBox;
    std::vector<gePoint2> m_outline; // the outline shown, when the preview is one
    bool m_outlineShown = false;
};

class kcDrawCircleTool : public kcDrawEllipseTool {
public:
    kcDrawCircleTool(std::string name, KorvaneCadDoc* document, int cursor);

    void CreateShape(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    bool CanEditObject(kcCadObject* object) override;

protected:
    std::unique_ptr<kcCadContour> MakePreview(const geBox2& box) const override;
    void ShowBoxInForm(kcICadView* view, const geBox2& box) override;
};

class kcDrawPolygonTool : public kcDrawEllipseTool {
public:
    kcDrawPolygonTool(std::string name, KorvaneCadDoc* document, int cursor);

    void CreateShape(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    bool CanEditObject(kcCadObject* object) override;

protected:
    std::unique_ptr<kcCadContour> MakePreview(const geBox2& box) const override;
    bool MakePreviewOutline(const geBox2& box, std::vector<gePoint2>& points) const override;
    void PreparePreview() override;
    void ShowBoxInForm(kcICadView* view, const geBox2& box) override;

private:
    int m_previewSides = 0;
    std::vector<gePoint2> m_directions; // of m_previewSides
};

class kcDrawStarTool : public kcDrawEllipseTool {
public:
    kcDrawStarTool(std::string name, KorvaneCadDoc* document, int cursor);

    void CreateShape(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    bool CanEditObject(kcCadObject* object) override;

protected:
    std::unique_ptr<kcCadContour> MakePreview(const geBox2& box) const override;
    bool MakePreviewOutline(const geBox2& box, std::vector<gePoint2>& points) const override;
    void PreparePreview() override;
    void ShowBoxInForm(kcICadView* view, const geBox2& box) override;

private:
    int m_previewPoints = 0;
    std::vector<gePoint2> m_directions; // of m_previewPoints
    double m_previewPercentage = 0.0;
};
