/*
 * Lets a drawing tool run against a toolbox and forms that have no window. A Shell installs itself
 * as the application's shell, and Show creates a form that the shell's toolbox then owns. A tool
 * that reaches the form through its link interface gets answers from plain fields the test can
 * set, and what it hands over is appended to vectors or counted for the test to read. The records
 * go when the form is removed or replaced, so read them before that.
 */
#pragma once
// What the shape and arc tools' tests stand on: a shell whose drawing toolbox shows one form, and
// forms that record what their tools hand them through the drawing-form links.

#include <memory>
#include <string_view>
#include <vector>

#include "cad/kcCadObject.h"
#include "document/KorvaneAppShell.h"
#include "foundation/services/AppMainWindow.h"
#include "view2d/kcDrawingFormLinks.h"
#include "view2d/kcShapeBuilders.h"

namespace drawingfakes {

class Toolbox : public KorvaneAppToolbox {
public:
    // Taking over a new form destroys the one shown before and leaves removed as it was.
    void ShowForm(std::unique_ptr<utToolboxForm> shown, int, int, int) override { form = std::move(shown); }
    void RemoveForm() override
    {
        ++removed;
        form.reset();
    }
    // Drops the form without counting it, so removed tells RemoveForm calls alone.
    void RemoveAll() override { form.reset(); }
    bool HasForm() const override { return form != nullptr; }
    bool ShowsFormOf(std::string_view) const override { return false; }
    utToolboxForm* GetForm() const override { return form.get(); }

    std::unique_ptr<utToolboxForm> form;
    int removed = 0;
};

// Puts back the shell it found when it goes, so shells that overlap must be destroyed in the
// reverse order of their making.
class Shell : public IKorvaneAppShell {
public:
    Shell() : m_saved(InstallAppShell(this)) {}
    ~Shell() override { InstallAppShell(m_saved); }
    KorvaneAppToolbox* GetToolbox(Toolbox which) override
    {
        // Both kinds share one toolbox, so a form shown for drawing is also the one found for
        // editing; other kinds get null.
        return which == Toolbox::Drawing || which == Toolbox::Editing ? &drawing : nullptr;
    }
    // The form shown, of its kind.
    template <typename Form> Form* Show()
    {
        drawing.ShowForm(std::make_unique<Form>(), 0, 0, 0);
        // The cast holds because the line above has just put a Form there. The toolbox keeps
        // ownership, and the pointer dangles once the form is removed or replaced.
        return static_cast<Form*>(drawing.GetForm());
    }

    // Qualified because a plain Toolbox inside this class means the enumeration used by
    // GetToolbox.
    drawingfakes::Toolbox drawing;

private:
    IKorvaneAppShell* m_saved;
};

struct CircleForm : utToolboxForm, kcICircleFormLink {
    void Apply(bool select) override { applied.push_back({centre, select}); }
    void SetCentre(const gePoint2& point) override
    {
        // An unset point leaves the earlier centre standing, and Apply records whichever centre is
        // current.
        if (!point.isUnset())
            centre = point;
    }
    void SetFromDragBox(const geBox2& box) override { boxes.push_back(box); }
    struct Applied {
        gePoint2 centre;
        bool select;
    };
    gePoint2 centre;
    std::vector<Applied> applied;
    std::vector<geBox2> boxes;
};

struct PolygonForm : utToolboxForm, kcIPolygonFormLink {
    void ReadControls() override { ++reads; }
    int GetSides() const override { return sides; }
    void CreateAtPoint(const gePoint2& point, bool) override { placed.push_back(point); }
    // Keeps only the radius; the centre passed with it is not recorded.
    void SetCentreAndRadius(double, double, double radius) override { radii.push_back(radius); }
    int sides = 6, reads = 0;
    std::vector<gePoint2> placed;
    std::vector<double> radii;
};

struct StarForm : utToolboxForm, kcIStarFormLink {
    void ReadControls() override { ++reads; }
    int GetPoints() const override { return points; }
    double GetInnerPercentage() const override { return percentage; }
    void CreateAtPoint(const gePoint2& point, bool) override { placed.push_back(point); }
    void SetCentreAndRadius(double, double, double radius) override { radii.push_back(radius); }
    int points = 5, reads = 0;
    double percentage = 50;
    std::vector<gePoint2> placed;
    std::vector<double> radii;
};

struct RectangleEllipseForm : utToolboxForm, kcIRectangleEllipseFormLink {
    bool IsEllipseMode() const override { return ellipse; }
    bool IsEditableShape(kcCadObject* object, double& value) const override
    {
        // Stays 0 in ellipse mode, where only IsRectangle would be given the value to fill.
        value = 0;
        kdContour* contour = object ? object->GetContour() : nullptr;
        return ellipse ? IsEllipse(contour) : IsRectangle(contour, value);
    }
    double GetSignedCornerRadius() const override { return radius; }
    void SetAnchorPoint(const gePoint2& point) override { anchor = point; }
    void CreateFromMembers() override { ++created; }
    void SetFromDragBox(const geBox2& box, double) override { boxes.push_back(box); }
    bool ellipse = false;
    double radius = 0;
    gePoint2 anchor;
    int created = 0;
    std::vector<geBox2> boxes;
};

struct ArcForm : utToolboxForm, kcIArcFormLink {
    struct Arc {
        gePoint3 start, end;
        double bulge;
    };
    void SetArc(const gePoint3& start, const gePoint3& end, double bulge) override
    {
        shown.push_back({start, end, bulge});
    }
    void CreateArc(const gePoint3& start, const gePoint3& end, double bulge, bool) override
    {
        created.push_back({start, end, bulge});
        // The copy in the test's own log survives when the toolbox destroys this form along with
        // created.
        if (log)
            log->push_back(created.back());
    }
    std::vector<Arc> shown, created;
    std::vector<Arc>* log = nullptr; // outlives the form
};

} // namespace drawingfakes
