#pragma once
// The job's guide lines and snap grid as the document sees them: it owns one of each, made by
// class name ("kcGuideLineManager", "kcSnapGrid") through the archive's class registry; it draws
// both and edits the guides through the commands and tools. The 2D view's library registers the
// classes that implement these; a program without it has neither, and the document then draws
// none.

#include <cstddef>
#include <functional>
#include <memory>

#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView;

// One guide line: a point on it and its angle in degrees.
class kcIGuideLine {
public:
    virtual ~kcIGuideLine() = default;
    virtual const gePoint2& GetPosition() const = 0;
    virtual double GetAngle() const = 0;
};

class kcIGuideLines {
public:
    virtual ~kcIGuideLines() = default;
    // Every guide across the view's visible area; nothing while the guides are hidden.
    virtual void Draw(IKorvaneGraphicsView* view) = 0;
    virtual bool AreVisible() const = 0;
    // The editing side, with neutral bodies for stand-ins that only draw.
    virtual void SetVisible(bool visible) { (void)visible; }
    // A new guide through the point at the angle, appended; none when it cannot be made.
    virtual kcIGuideLine* AddGuideAt(const gePoint2& point, double angle)
    {
        (void)point, (void)angle;
        return nullptr;
    }
    // Appends a guide made by the same library; false (the guide deleted) for none or another kind.
    virtual bool AdoptGuide(std::unique_ptr<kcIGuideLine> guide)
    {
        guide.reset();
        return false;
    }
    // The guide nearest to the point among those within the tolerance; none when none is.
    virtual kcIGuideLine* FindNearestGuide(const gePoint2& point, double tolerance) const
    {
        (void)point, (void)tolerance;
        return nullptr;
    }
    // Unlinks and deletes the guide; false when it is not one of these.
    virtual bool DeleteGuide(kcIGuideLine* guide)
    {
        (void)guide;
        return false;
    }
    virtual void DeleteAllGuides() {}
    virtual size_t GetGuideCount() const { return 0; }
};

class kcICadView;

// Opens the guide's properties dialog, modal, over the view (the select tool's right click on a
// guide). Installing answers the opener replaced; without one the click opens nothing.
using kcGuidePropertiesOpener = std::function<void(kcIGuideLine* guide, kcICadView* view)>;
kcGuidePropertiesOpener InstallGuidePropertiesOpener(kcGuidePropertiesOpener opener);
const kcGuidePropertiesOpener& GetGuidePropertiesOpener();

class kcISnapGrid {
public:
    virtual ~kcISnapGrid() = default;
    // The grid's crosses over the view's visible area; nothing while the grid is hidden.
    virtual void Draw(IKorvaneGraphicsView* view) = 0;
};
