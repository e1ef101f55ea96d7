/*
 * Moves a cursor position onto something nearby in the active job and reports what was hit as a
 * code. The manager asks its sources in turn, and a later source runs only while the code is still
 * 0, so the order of the blocks is the order of precedence. For drawn objects a search lives for
 * one call: it is offered objects one at a time, keeps the nearest point and gathers nearby spans,
 * then looks for a crossing that beats that point. The switches sit in one program-wide manager,
 * while the job is fetched afresh on each snap.
 */
#include "view2d/kcSnapManager.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/settings/utSettingsWalk.h"
#include "geometry/kdContour.h"
#include "geometry/kdSnapPoint.h"
#include "geometry/shpZMCB_Data.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcSnapGrid.h"

namespace {

constexpr const char* kManagerSection = "kcSnapManager";
constexpr const char* kGeomSection = "kcGeomSnap";

// Squared, so it is compared with a squared tolerance: (0, 0) to (3, 4) gives 25.
double Distance2(const gePoint2& a, const gePoint2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// One span near the cursor, for the crossing search.
struct IntersectionCandidate {
    // Both pointers are borrowed from the drawing for one search. The object is kept so that two
    // spans can be recognised as parts of the same vector.
    const kcCadObject* object;
    const kdSpan* span;
};

// The crossing nearest the point within the tolerance among the candidates; false when none is.
bool NearestIntersection(const std::vector<IntersectionCandidate>& candidates, const gePoint2& point, double tolerance,
                         gePoint2& out, double& best2)
{
    // Each span alone as a vector, polygonised at the tolerance.
    std::vector<std::unique_ptr<kdContour>> contours;
    // Declared after contours, so it is destroyed first: each entry was built from a raw pointer
    // to the contour of the same index.
    std::vector<std::unique_ptr<shpZMCB_Data>> data;
    contours.reserve(candidates.size());
    data.reserve(candidates.size());
    // Both lists stay parallel to candidates: a span that cannot be appended leaves a null in
    // each, which the loops below skip. The contour is given a clone, so the drawing keeps its own
    // span.
    for (const IntersectionCandidate& candidate : candidates) {
        auto contour = std::make_unique<kdContour>();
        if (!contour->AppendSpan(candidate.span->Clone()))
            contour.reset();
        data.push_back(contour ? std::make_unique<shpZMCB_Data>(contour.get(), tolerance) : nullptr);
        contours.push_back(std::move(contour));
    }
    const double tolerance2 = tolerance * tolerance;
    bool found = false;
    // Judges the records of from, starting at first. best2 comes in holding the squared distance
    // of the best object point, so a crossing must be strictly nearer than that as well as within
    // the tolerance. A null b switches the node test off.
    auto consider = [&](const shpZMCB_Data& from, int first, const kdSpan* a, const kdSpan* b) {
        for (int i = first; i < from.GetIntersectionCount(); ++i) {
            const shpZMCB_Intersection& crossing = from.GetIntersection(i);
            if (crossing.kind == shpZMCB_Intersection::KindDiscarded)
                continue;
            const gePoint2& at = crossing.point;
            // The node two neighbouring spans of one vector share is no crossing.
            if (b) {
                // The ends of both spans are tested. With a tolerance of 0.5, a crossing 0.2 away
                // from an end gives 0.04 against 0.25 and is dropped.
                bool atNode = false;
                for (const kdSpan* span : {a, b})
                    atNode = atNode || Distance2(at, gePoint2(span->GetStart().x, span->GetStart().y)) <= tolerance2 ||
                             Distance2(at, gePoint2(span->GetEnd().x, span->GetEnd().y)) <= tolerance2;
                if (atNode)
                    continue;
            }
            const double d2 = Distance2(at, point);
            if (d2 <= tolerance2 && d2 < best2) {
                best2 = d2;
                out = at;
                found = true;
            }
        }
    };
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (!data[i])
            continue;
        int before = data[i]->GetIntersectionCount();
        if (data[i]->FindSelfIntersections(nullptr))
            consider(*data[i], before, candidates[i].span, nullptr);
        for (size_t j = i + 1; j < candidates.size(); ++j) {
            if (!data[j])
                continue;
            // Records pile up in data[i] over its searches, so the count is taken again before
            // each one. If two are there already, the new ones start at index 2 and the old ones
            // are not judged twice.
            before = data[i]->GetIntersectionCount();
            if (!shpZMCB_FindIntersections(data[i].get(), data[j].get(), nullptr))
                continue;
            const bool sameVector = candidates[i].object == candidates[j].object;
            consider(*data[i], before, candidates[i].span, sameVector ? candidates[j].span : nullptr);
        }
    }
    return found;
}

// The snapping's remembered settings, in the order they are written, each section led by its
// version (one so far, written for other programs and not read back).
template <class Geom, class Walk> void WalkGeomSnapSettings(Geom& g, Walk& walk)
{
    int version = 1;
    walk.Int("kcGSM_Version", version, {.use = utKeyUse::WriteOnly});
    walk.Bool("kcGSM_SnapObjCentres", g.snapObjectCentres);
    walk.Bool("kcGSM_SnapEnds", g.snapEnds);
    walk.Bool("kcGSM_SnapMidPoints", g.snapMidPoints);
    walk.Bool("kcGSM_SnapArcCentres", g.snapArcCentres);
    walk.Bool("kcGSM_SnapIntersections", g.snapIntersections);
}

// Settings is deduced as const when saving and as mutable when loading, so both directions share
// one list of keys and cannot drift apart. Renaming a key cuts it off from values saved earlier.
template <class Settings, class Walk> void WalkSnapSettings(Settings& s, Walk& walk)
{
    int version = 1;
    walk.Int("kcSM_Version", version, {.use = utKeyUse::WriteOnly});
    walk.Bool("kcSM_SnapGeometry", s.snapGeometry);
    walk.Bool("kcSM_SnapConstraints", s.snapConstraints);
    walk.Bool("kcSM_SnapVertHoriz", s.snapVertHoriz);
    walk.Bool("kcSM_SnapAngular", s.snapAngular);
    walk.Double("kcSM_ConstraintAngle", s.constraintAngle);
    walk.Double("kcSM_ConstraintAngleTol", s.constraintAngleTol);
    walk.Bool("kcSM_DispCursorText", s.displayCursorText);
    walk.Bool("kcSM_Disp0_90_Angles", s.display0_90Angles);
    walk.Bool("kcSM_SnapLengths", s.snapLengths);
    walk.Bool("kcSM_SnapGuideDragging", s.snapGuideDragging);
    walk.Bool("kcSM_SnapJobCenterAndCorners", s.snapJobCentreAndCorners);
}

} // namespace

// -- The geometry snap

// One search: the objects offered one by one, the nearest point kept, the spans near the cursor
// collected for the crossings.
class kcGeomSnap::Search {
public:
    Search(const kcGeomSnap& snap, const gePoint2& point, double tolerance)
        : m_snap(snap), m_point(point), m_tolerance(tolerance), m_tolerance2(tolerance * tolerance)
    {
    }

    // Offers one object, which can improve the best point, add spans to the candidates, or do
    // both. On a tie the object offered first stays, because the comparison is strict.
    void Consider(kcCadObject* object, int32_t sheet, bool selectedOnly)
    {
        if (!object->HasStateFlag(kcCadObject::Shown) || !object->HasStateFlag(kcCadObject::SnapTarget) ||
            object->GetSheetIndex() != sheet || (selectedOnly && !object->IsSelected()))
            return;
        // Far objects are passed over before their points are asked.
        const geBox2& extents = object->GetExtents();
        if (extents.isUnset() || !extents.isInsideOrOn(m_point, m_tolerance))
            return;
        kdSnapPoint snap;
        // A result counts only if its kind lies between EndPoint and Centroid and its x is not
        // DBL_MAX. The kind later serves as an index into the table in Finish, so the range check
        // matters there too.
        if (object->GetSnapPoint(m_point, m_tolerance, m_snap.snapEnds, m_snap.snapMidPoints, m_snap.snapArcCentres,
                                 m_snap.snapObjectCentres, snap) &&
            snap.kind >= kdSnapPoint::EndPoint && snap.kind <= kdSnapPoint::Centroid && snap.x != DBL_MAX) {
            const gePoint2 at(snap.x, snap.y);
            const double d2 = Distance2(at, m_point);
            if (d2 < m_best2) {
                m_best2 = d2;
                m_best = at;
                m_kind = snap.kind;
            }
        }
        if (!m_snap.snapIntersections)
            return;
        auto* contourObject = dynamic_cast<kcCadContour*>(object);
        const kdContour* contour = contourObject ? contourObject->GetContour() : nullptr;
        if (!contour)
            return;
        // Only spans close to the cursor are kept, which keeps the pairwise crossing search small.
        for (const kdSpan* span : contour->GetSpanList())
            if (span->ClosestPoint(m_point, nullptr, nullptr, m_tolerance / 10) < m_tolerance2)
                m_candidates.push_back({object, span});
    }

    // Call once, after the last Consider. m_best2 is handed on as the distance to beat: with an
    // end 0.4 away it holds 0.16, so a crossing 0.5 away (0.25) loses, while one 0.3 away (0.09)
    // wins and gives code 11.
    int Finish(gePoint2& out)
    {
        if (m_snap.snapIntersections && !m_candidates.empty()) {
            gePoint2 crossing;
            if (NearestIntersection(m_candidates, m_point, m_tolerance, crossing, m_best2)) {
                m_best = crossing;
                m_kind = 5;
            }
        }
        static constexpr int kCodes[] = {0, 6, 7, 8, 9, 11};
        if (!m_kind)
            return 0;
        out = m_best;
        return kCodes[m_kind];
    }

private:
    const kcGeomSnap& m_snap;
    gePoint2 m_point;
    double m_tolerance, m_tolerance2;
    int m_kind = 0; // 1 end, 2 middle, 3 arc centre, 4 object centre, 5 crossing
    double m_best2 = DBL_MAX;
    gePoint2 m_best;
    std::vector<IntersectionCandidate> m_candidates;
};

int kcGeomSnap::Snap(const gePoint2& point, gePoint2& out, double tolerance, kcCadLayerManager* layers,
                     bool selectedOnly, IKorvaneGraphicsView* view) const
{
    (void)view;
    // The negated comparison refuses a NaN tolerance too.
    if (!layers || !(tolerance > 0) || point.isUnset())
        return 0;
    Search search(*this, point, tolerance);
    const int32_t sheet = layers->GetActiveSheet();
    for (kcCadLayer* layer : layers->GetLayers()) {
        if (!layer->IsVisible() || !layer->IsSnapping())
            continue;
        kcCadObjectList& objects = layer->GetObjects();
        for (auto at = objects.Begin(); at != objects.End(); ++at)
            search.Consider(*at, sheet, selectedOnly);
    }
    return search.Finish(out);
}

int kcGeomSnap::SnapAmong(const gePoint2& point, gePoint2& out, double tolerance, kcCadLayerManager* layers,
                          kcCadObjectList& objects) const
{
    if (!layers || !(tolerance > 0) || point.isUnset())
        return 0;
    Search search(*this, point, tolerance);
    const int32_t sheet = layers->GetActiveSheet();
    for (auto at = objects.Begin(); at != objects.End(); ++at) {
        // The list can mix layers, so the layer is looked up per object; an object whose layer is
        // not found is passed over.
        const kcCadLayer* layer = layers->FindLayerById((*at)->GetLayerId());
        if (layer && layer->IsVisible() && layer->IsSnapping())
            search.Consider(*at, sheet, false);
    }
    return search.Finish(out);
}

void kcGeomSnap::LoadSettings()
{
    utSettingsLoad walk(kGeomSection);
    WalkGeomSnapSettings(*this, walk);
}

void kcGeomSnap::SaveSettings() const
{
    utSettingsSave walk(kGeomSection);
    WalkGeomSnapSettings(*this, walk);
}

// -- The snap manager

kcSnapManager& kcSnapManager::Get()
{
    // Made at the first call with the in-class defaults; the saved settings come in only through
    // LoadSettings.
    static kcSnapManager manager;
    return manager;
}

int kcSnapManager::Snap(const gePoint2& point, gePoint2& out, double tolerance, int* cursor, const gePoint2& reference,
                        kcICadView* view)
{
    // Set first, so that out holds at least the input when there is no job or no snap.
    out = point;
    int code = 0;
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (document && !point.isUnset()) {
        gePoint2 found = point;
        auto* guides = dynamic_cast<kcGuideLineManager*>(document->GetGuideLineManager());
        if (guides && guides->AreVisible())
            code = guides->SnapPoint(point, tolerance, found);
        auto* grid = dynamic_cast<kcSnapGrid*>(document->GetSnapGrid());
        if (!code && grid && kcSnapGrid::IsSnapping() && kcSnapGrid::GetSpacing() > 0 &&
            grid->SnapPoint(point, tolerance, found))
            code = 5;
        if (!code && m_settings.snapGeometry)
            code = m_geomSnap.Snap(point, found, tolerance, document->GetLayerManager(), false, view);
        geBox2 material;
        // The first point accepted may lie exactly at the tolerance; later ones must be strictly
        // nearer. For a box from (0, 0) to (100, 50) and a tolerance of 3, the point (51, 1) has a
        // squared distance of 2 from (50, 0), below 9, and snaps there.
        if (!code && m_settings.snapJobCentreAndCorners && document->GetMaterialExtents(material)) {
            const double xs[3] = {material.min.x, (material.min.x + material.max.x) / 2, material.max.x};
            const double ys[3] = {material.min.y, (material.min.y + material.max.y) / 2, material.max.y};
            double best2 = tolerance * tolerance;
            for (double x : xs)
                for (double y : ys) {
                    const double d2 = Distance2({x, y}, point);
                    if (d2 <= best2 && (!code || d2 < best2)) {
                        best2 = d2;
                        found = {x, y};
                        code = 5;
                    }
                }
        }
        if (!code && m_settings.snapConstraints && (m_settings.snapVertHoriz || m_settings.snapAngular) &&
            !reference.isUnset()) {
            // The reference's y is tried before its x, so a point close to both gets 13. With the
            // reference (10, 20) and a tolerance of 0.5, the point (14, 20.3) becomes (14, 20).
            if (m_settings.snapVertHoriz && std::fabs(reference.y - point.y) < tolerance) {
                found = {point.x, reference.y};
                code = 13;
            } else if (m_settings.snapVertHoriz && std::fabs(reference.x - point.x) < tolerance) {
                found = {reference.x, point.y};
                code = 12;
            } else if (m_settings.snapAngular && m_settings.constraintAngle > 0) {
                code = SnapAngle(point, reference, tolerance, found);
            }
        }
        if (code)
            out = found;
    }
    if (cursor)
        *cursor = GetCursor(code);
    return code;
}

// Two limits apply: the direction must be within constraintAngleTol of a ray, and the moved point
// within tolerance of the cursor. At a step of 15 and a length of 10, 43 degrees goes to 45 and
// moves the point about 0.35; at a length of 100 it moves about 3.5, so far out the distance limit
// tends to decide.
int kcSnapManager::SnapAngle(const gePoint2& point, const gePoint2& reference, double tolerance, gePoint2& out) const
{
    const double step = m_settings.constraintAngle, slack = m_settings.constraintAngleTol;
    if (!(step > 0) || !(slack > 0))
        return 0;
    // Brought into the range from 0 to 360 before rounding. At a step of 15, 359 degrees rounds to
    // 360, which is the same ray as 0, so the full turn needs no case of its own.
    double angle = GetDirectionAngle(reference, point);
    if (angle < 0)
        angle += 360.0;
    const double nearest = std::floor(angle / step + 0.5) * step;
    if (std::fabs(nearest - angle) > slack)
        return 0;
    const double radians = nearest * std::numbers::pi / 180.0;
    const double length = std::sqrt(Distance2(point, reference));
    const gePoint2 candidate(reference.x + std::cos(radians) * length, reference.y + std::sin(radians) * length);
    if (!(Distance2(candidate, point) < tolerance * tolerance))
        return 0;
    out = candidate;
    return 14;
}

// Goes straight to the geometry search, so guide lines, the grid and the snapGeometry switch have
// no say here; the switches of m_geomSnap still do.
int kcSnapManager::SnapSelected(KorvaneCadDoc* document, const gePoint2& point, double tolerance, gePoint2& out,
                                kcICadView* view)
{
    (void)view;
    // The selection's own objects: a walk of the whole drawing at every mouse move of the select
    // tool would cost as much as the snap itself.
    return document ? m_geomSnap.SnapAmong(point, out, tolerance, document->GetLayerManager(), document->GetSelection())
                    : 0;
}

void kcSnapManager::LoadSettings()
{
    utSettingsLoad walk(kManagerSection);
    WalkSnapSettings(m_settings, walk);
    m_geomSnap.LoadSettings();
}

void kcSnapManager::SaveSettings() const
{
    utSettingsSave walk(kManagerSection);
    WalkSnapSettings(m_settings, walk);
}

void kcSnapManager::Reset()
{
    // Assigning fresh objects makes the in-class initialisers the one list of defaults: the
    // constraint angle returns to 15 and its tolerance to 3.
    m_settings = {};
    m_geomSnap = {};
}

// -- Free functions

double GetDirectionAngle(const gePoint2& from, const gePoint2& to)
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    if (dx == 0 && dy == 0)
        return 0.0;
    const double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    // atan2 gives -180 for a negative zero dy with a negative dx; folding it to 180 leaves the
    // leftward direction with a single value.
    return angle <= -180.0 ? 180.0 : angle;
}

// Null also when the job's guide line manager is of another class, so the result must be tested.
kcGuideLineManager* GetDocumentGuideManager()
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    return document ? dynamic_cast<kcGuideLineManager*>(document->GetGuideLineManager()) : nullptr;
}

kcSnapGrid* GetDocumentSnapGrid()
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    return document ? dynamic_cast<kcSnapGrid*>(document->GetSnapGrid()) : nullptr;
}
