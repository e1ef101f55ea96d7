#pragma once
// Snapping of the 2D view's cursor onto something meaningful nearby. kcSnapManager is the one
// program-wide object with the switches (section "kcSnapManager") and the search; kcGeomSnap,
// which it owns, finds the points of drawn objects (ends, middles, arc centres, object centres,
// crossings; section "kcGeomSnap"). The search runs in a fixed order and the first that finds
// anything decides: guide lines, the snap grid, drawn objects, the nine points of the material
// box, alignment with the reference point (same y, same x, then a ray at a multiple of the
// constraint angle).
//
// Snap codes: 0 none, 1 x of a vertical guide, 2 y of a horizontal guide, 4 two constraints, 5 a
// grid or material point, 6 a span end, 7 a span middle, 8 an arc centre, 9 an object centre,
// 11 a crossing of two spans, 12 the reference's x, 13 its y, 14 on an angle ray.

#include "document/kcCadTool.h"
#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView;
class kcCadLayerManager;
class kcCadObjectList;
class kcGuideLineManager;
class kcSnapGrid;

class kcGeomSnap {
public:
    bool snapObjectCentres = true;
    bool snapEnds = true;
    bool snapMidPoints = true;
    bool snapArcCentres = true;
    bool snapIntersections = true;

    // The nearest point of a visible, snapping layer's shown objects of the active sheet (the
    // selected ones only when asked) within the tolerance: 6, 7, 8, 9 or 11 with the point in
    // out, or 0 (out untouched). A crossing nearer than every object point wins; two spans of
    // one vector do not cross at the node they share.
    int Snap(const gePoint2& point, gePoint2& out, double tolerance, kcCadLayerManager* layers, bool selectedOnly,
             IKorvaneGraphicsView* view) const;

    // The same among the objects of the list (the selection) that lie on visible, snapping layers.
    int SnapAmong(const gePoint2& point, gePoint2& out, double tolerance, kcCadLayerManager* layers,
                  kcCadObjectList& objects) const;

    void LoadSettings();
    void SaveSettings() const;

private:
    class Search;
};

struct kcSnapSettings {
    bool snapGeometry = true;
    bool snapConstraints = true;
    bool snapVertHoriz = true;
    bool snapAngular = true;
    double constraintAngle = 15.0;   // degrees
    double constraintAngleTol = 3.0; // degrees
    bool displayCursorText = true;
    bool display0_90Angles = true;
    bool snapLengths = true;
    bool snapGuideDragging = true;
    bool snapJobCentreAndCorners = true;
};

class kcSnapManager : public kcISnapService {
public:
    // The program's one manager.
    static kcSnapManager& Get();

    // The snap of the point within the tolerance relative to the reference (unset for none), on
    // the active job; 0 with out = point without one.
    int Snap(const gePoint2& point, gePoint2& out, double tolerance, int* cursor, const gePoint2& reference,
             kcICadView* view) override;
    bool ShowsCursorText() const override { return m_settings.displayCursorText; }
    bool SnapsLengths() const override { return m_settings.snapLengths; }
    // The geometry snap among the document's selected objects.
    int SnapSelected(KorvaneCadDoc* document, const gePoint2& point, double tolerance, gePoint2& out,
                     kcICadView* view) override;

    // Section "kcSnapManager", then the geometry snap's section.
    void LoadSettings();
    void SaveSettings() const;
    // Every switch back at its default (start-up values; the settings are not touched).
    void Reset();

    kcSnapSettings& GetSettings() { return m_settings; }
    kcGeomSnap& GetGeomSnap() { return m_geomSnap; }

private:
    // Code 14 and the point on the nearest ray when it lies strictly within the tolerance.
    int SnapAngle(const gePoint2& point, const gePoint2& reference, double tolerance, gePoint2& out) const;

    kcSnapSettings m_settings;
    kcGeomSnap m_geomSnap;
};

// The angle of to - from from the x axis in degrees, in (-180, 180]; 0 for a zero vector.
double GetDirectionAngle(const gePoint2& from, const gePoint2& to);
// The active job's guide lines and snap grid; none without a job.
kcGuideLineManager* GetDocumentGuideManager();
kcSnapGrid* GetDocumentSnapGrid();
