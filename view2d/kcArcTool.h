#pragma once
// kcArcTool: one circular arc from three clicks in the 2D view, read by the creation mode the arc
// form gives it: centre, start and end, or three points on the arc. Between clicks the mode
// shows its construction in XOR and keeps the form's start, end and bulge up to date; the third
// click creates the arc through the form.

#include <memory>

#include "view2d/kcDrawTool.h"

class IKorvaneGraphicsView;
class kcIArcFormLink;

class kcArcToolCreationMode {
public:
    explicit kcArcToolCreationMode(kcIArcFormLink* form) : m_form(form) {}
    virtual ~kcArcToolCreationMode() = default;
    kcArcToolCreationMode(const kcArcToolCreationMode&) = delete;
    kcArcToolCreationMode& operator=(const kcArcToolCreationMode&) = delete;

    // The construction in XOR: drawing twice erases.
    virtual void Draw(kcICadView* view) = 0;
    virtual void Click(kcICadView* view, const gePoint2& point) = 0;
    // A right click: in step 2 the third click, else nothing.
    virtual void RightClick(kcICadView* view, const gePoint2& point);
    virtual void Move(const gePoint2& point) = 0;
    // Back to step 0.
    virtual void Reset() { m_step = 0; }
    // The point snapping measures lengths and angles from, or unset.
    virtual void GetAnchor(gePoint2& anchor) const = 0;

    int GetStep() const { return m_step; }
    double GetBulge() const { return m_bulge; }
    // The job whose selection a first click clears (the tool gives its own).
    void SetDocument(KorvaneCadDoc* document) { m_document = document; }

protected:
    // The mode's form while it is the one the drawing toolbox shows, else none.
    kcIArcFormLink* GetForm() const;
    // The selection cleared as a new arc starts.
    void ClearSelection();
    // The arc from start to end with the bulge as a grey XOR polyline; nothing for unset or
    // equal ends.
    static void DrawArc(kcICadView* view, const gePoint3& start, const gePoint3& end, double bulge);
    // A grey XOR line.
    static void DrawLine(kcICadView* view, const gePoint3& from, const gePoint3& to);

    kcIArcFormLink* m_form;
    KorvaneCadDoc* m_document = nullptr;
    int m_step = 0;
    double m_bulge = 0.0;
};

// Centre, then start (fixing the radius), then the end's direction from the centre.
class kcArcToolCentreStartEndMode : public kcArcToolCreationMode {
public:
    explicit kcArcToolCentreStartEndMode(kcIArcFormLink* form) : kcArcToolCreationMode(form) {}
    void Draw(kcICadView* view) override;
    void Click(kcICadView* view, const gePoint2& point) override;
    void Move(const gePoint2& point) override;
    void GetAnchor(gePoint2& anchor) const override;

    const gePoint3& GetCentre() const { return m_centre; }
    const gePoint3& GetStart() const { return m_start; }
    const gePoint3& GetEnd() const { return m_end; }

private:
    // The end on the circle towards the point and the bulge of the shorter arc; false (end
    // unset) when the point gives no direction or the end falls on the start.
    bool EndFromPoint(const gePoint2& point);
    // The third click: the arc to the form and created, back to step 0; ignored when it fails.
    void Finish(kcICadView* view, const gePoint2& point);

    gePoint3 m_centre;
    gePoint3 m_start;
    gePoint3 m_end;
};

// Three points on the arc, in any order along it: the two outer ones become start and end.
class kcArcToolThreePointMode : public kcArcToolCreationMode {
public:
    explicit kcArcToolThreePointMode(kcIArcFormLink* form) : kcArcToolCreationMode(form) {}
    void Draw(kcICadView* view) override;
    void Click(kcICadView* view, const gePoint2& point) override;
    void Move(const gePoint2& point) override;
    void GetAnchor(gePoint2& anchor) const override;

    const gePoint3& GetArcStart() const { return m_arcStart; }
    const gePoint3& GetArcEnd() const { return m_arcEnd; }

private:
    bool ArcThrough(const gePoint2& point);
    // The third click: the arc to the form and created, back to step 0; ignored when it fails.
    void Finish(kcICadView* view, const gePoint2& point);

    gePoint3 m_first;
    gePoint3 m_second;
    gePoint3 m_arcStart;
    gePoint3 m_arcEnd;
};

class kcArcTool : public kcDrawTool {
public:
    kcArcTool(std::string name, KorvaneCadDoc* document, int cursor);
    ~kcArcTool() override;

    void Deactivate(kcICadView* view) override;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;

    // Takes the mode (none is ignored), erasing the old one's drawing in the document's view.
    void SetMode(std::unique_ptr<kcArcToolCreationMode> mode);
    // Back to the mode's first step (the form applied typed values).
    void ResetMode();
    kcArcToolCreationMode* GetMode() const { return m_mode.get(); }

private:
    std::unique_ptr<kcArcToolCreationMode> m_mode;
};

// The 3D distance under which the arc tool's points count as one: 0.001 mm, 0.00004 inch.
double GetArcToolPointTolerance();
