#pragma once
// What the shape tools and the arc tool ask of the drawing form shown beside them. Each form
// implements its link beside its form base; a tool finds it by casting the drawing toolbox's
// shown form (GetActiveDrawingForm below), so no tool knows a form's class, and a tool whose form
// is not shown finds none and creates nothing.

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "foundation/services/AppMainWindow.h"

class kcCadObject;

// The circle form.
class kcICircleFormLink {
public:
    virtual ~kcICircleFormLink() = default;
    // Reads the centre and radius fields (halving a diameter); with exactly one selected circle
    // edits it, else creates a circle on the active layer (undo name 344), selecting it when
    // asked. Beeps, creating nothing, when a field is empty or the radius is not above 0.
    virtual void Apply(bool select) = 0;
    // Stores and shows the centre; an unset point is ignored.
    virtual void SetCentre(const gePoint2& centre) = 0;
    // Radius half the box diagonal, centre the box centre (when set); shows the values.
    virtual void SetFromDragBox(const geBox2& box) = 0;
};

// The polygon form.
class kcIPolygonFormLink {
public:
    virtual ~kcIPolygonFormLink() = default;
    // The form's controls read back into its values (before GetSides is asked).
    virtual void ReadControls() = 0;
    // The form's number of sides (3 or more).
    virtual int GetSides() const = 0;
    // A polygon of the form's radius and sides around the point, added to the active layer
    // (undo name 514), selected when asked.
    virtual void CreateAtPoint(const gePoint2& point, bool select) = 0;
    // Ignored for an unset point or a radius not above 0; shows the values.
    virtual void SetCentreAndRadius(double x, double y, double radius) = 0;
};

// The star form.
class kcIStarFormLink {
public:
    virtual ~kcIStarFormLink() = default;
    virtual void ReadControls() = 0;
    // The form's number of points (3 or more).
    virtual int GetPoints() const = 0;
    // The inner radius as a percentage of the outer.
    virtual double GetInnerPercentage() const = 0;
    // A star of the form's radii and points around the point, added (undo name 515), selected
    // when asked.
    virtual void CreateAtPoint(const gePoint2& point, bool select) = 0;
    virtual void SetCentreAndRadius(double x, double y, double radius) = 0;
};

// The rectangle and ellipse form.
class kcIRectangleEllipseFormLink {
public:
    virtual ~kcIRectangleEllipseFormLink() = default;
    // Whether the form draws ellipses (else rectangles).
    virtual bool IsEllipseMode() const = 0;
    // True for a rectangle (rectangle mode) or an ellipse (ellipse mode) the form can edit; value
    // receives the rectangle's signed corner radius (0 for an ellipse).
    virtual bool IsEditableShape(kcCadObject* object, double& value) const = 0;
    // The signed corner radius of the rectangle mode (0 for square corners or in ellipse mode).
    virtual double GetSignedCornerRadius() const = 0;
    // The position of the form's anchor; writes the X and Y fields.
    virtual void SetAnchorPoint(const gePoint2& point) = 0;
    // The rectangle (undo name 329) or ellipse (343) of the form's size at its anchor, on the
    // active layer and selected.
    virtual void CreateFromMembers() = 0;
    // Size, anchor position and corner type from the box; shows the values.
    virtual void SetFromDragBox(const geBox2& box, double signedCornerRadius) = 0;
};

// The arc form.
class kcIArcFormLink {
public:
    virtual ~kcIArcFormLink() = default;
    // Shows the values; ignored for an unset point or a bulge not finite or above 1 in magnitude.
    virtual void SetArc(const gePoint3& start, const gePoint3& end, double bulge) = 0;
    // A contour of one arc span on the active layer (made visible; undo name 904), the selection
    // replaced by it when asked; nothing when the span cannot be made.
    virtual void CreateArc(const gePoint3& start, const gePoint3& end, double bulge, bool select) = 0;
};

// The form shown in the drawing toolbox, or none.
utToolboxForm* GetActiveDrawingForm();

// The shown drawing form as the link (none when no form is shown or it has no such link).
template <typename Link> Link* GetActiveDrawingFormLink() { return dynamic_cast<Link*>(GetActiveDrawingForm()); }

// The fillet form.
class kcIFilletFormLink {
public:
    virtual ~kcIFilletFormLink() = default;
    // The radius the tool works with: the form's radius, times the square root of 2 for a
    // dog-bone; a radius not above 0 as it is (the tool then makes nothing).
    virtual double GetToolRadius() const = 0;
    // The type, 0 round, 1 dog-bone, 2 T-bone, 3 loop.
    virtual int GetFilletType() const = 0;
};
