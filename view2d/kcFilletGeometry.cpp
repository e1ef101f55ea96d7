/*
 * Rounds or relieves the corner between two spans of a contour, and turns such an arc back into a
 * corner. FindCorner picks the two spans, ComputeFillet works out their replacements, and
 * ApplyFillet strings these into a run that Replace swaps in; FindRemovableFillet and
 * ApplyFilletRemoval do the reverse. The find results hold raw pointers to the vector and its
 * spans, so they must be used before the contour changes. ComputeFillet changes no contour and,
 * called without an output, only tells whether the fillet fits.
 */
#include "view2d/kcFilletGeometry.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcHitTestQuery.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/kcEnvelopeDistorter.h"
#include "foundation/ge/utPlaneGeometry.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"

namespace {

constexpr double kPi = std::numbers::pi;
// 89.1 degrees: below it a corner counts as acute.
constexpr double kAcuteAngle = 1.5550883635269477;
constexpr int kUndoFillet = 518;

gePoint2 Flat(const gePoint3& p) { return {p.x, p.y}; }
gePoint3 At(const gePoint2& p) { return gePoint3(p, 0.0); }
double Cross(const gePoint2& a, const gePoint2& b) { return a.x * b.y - a.y * b.x; }

// Coordinates beyond this overflow the corner arithmetic (a corrupt vector): no fillet there.
constexpr double kLargestCoordinate = 1e100;

bool IsFinite(const gePoint2& p) { return std::fabs(p.x) < kLargestCoordinate && std::fabs(p.y) < kLargestCoordinate; }

gePoint2 Unit(const gePoint2& v)
{
    const double length = v.length();
    return length > 0 ? v * (1.0 / length) : gePoint2{0, 0};
}

std::unique_ptr<kdSpan> Line(const gePoint2& a, const gePoint2& b) { return std::make_unique<kdLineSpan>(a, b); }

// The shorter arc from a to b about the centre.
std::unique_ptr<kdSpan> ShorterArc(const gePoint2& a, const gePoint2& b, const gePoint2& centre)
{
    return std::make_unique<kdArcSpan>(At(a), At(b), centre, Cross(a - centre, b - centre) > 0);
}

// The loop runs on past the corner to A, round a circle on the outer side and back through B, so
// both spans stay whole and no length is tested. With r 1, P at the origin, c (1, 0) and d (0, 1):
// u is 1, Z (1, -1), A (1, 0) and B (0, -1).
bool ComputeLoop(double r, double theta, const gePoint2& P, const gePoint2& c, const gePoint2& d, const gePoint2& h,
                 const kdSpan& s1, const kdSpan& s2, kcFilletSpans* out)
{
    if (!out)
        return true;
    const gePoint2 k = -h;
    const double u = r / std::tan(theta / 2);
    const double o = r / std::sin(theta / 2);
    const gePoint2 Z = P + k * o;
    const gePoint2 Q = P + k * (r + o);
    const gePoint2 A = P + c * u;
    const gePoint2 B = P - d * u;
    out->first = s1.Clone();
    out->second = s2.Clone();
    out->extra1 = Line(P, A);
    // The turn is 180 degrees plus theta, too much for one shorter arc, so it is split at Q, the
    // far point, into two equal arcs under 180 degrees.
    out->arc1 = ShorterArc(A, Q, Z);
    out->arc2 = ShorterArc(Q, B, Z);
    out->extra2 = Line(B, P);
    return true;
}

} // namespace

// s1 must end where s2 starts; the corner is taken from the end of s1. An output is emptied first,
// so after a refusal it holds no spans.
bool ComputeFillet(double r, const kdSpan& s1, const kdSpan& s2, int type, int kind, double t, kcFilletSpans* out)
{
    if (out)
        *out = {};
    if (!(r > 0) || !std::isfinite(r))
        return false;
    const gePoint2 P = Flat(s1.GetEnd());
    const gePoint2 c = s1.GetEndTangent(true);
    const gePoint2 d = s2.GetStartTangent(true);
    if (!IsFinite(P) || !IsFinite(c) || !IsFinite(d) || !IsFinite(Flat(s1.GetStart())) || !IsFinite(Flat(s2.GetEnd())))
        return false;
    // The angle from the reversed incoming tangent to the outgoing one: 0 when the path doubles
    // back, pi when it runs straight on. Neither leaves a corner to work on.
    double e = std::atan2(Cross(-c, d), gePoint2::dot(-c, d));
    if (e < 0)
        e += 2 * kPi;
    if (e == 0 || e == kPi)
        return false;
    const double theta = e > kPi ? 2 * kPi - e : e;
    const gePoint2 h = Unit(d - c);
    if (type == kFilletLoop)
        return ComputeLoop(r, theta, P, c, d, h, s1, s2, out);
    if (!s1.IsStraight() || !s2.IsStraight())
        return false;
    // o is the distance from the corner to the circle's centre, u the length taken from a span.
    // With r 3 and theta 60 degrees o is 6 and u 5.196; a T-bone's u is then 6.928.
    const double o = r / std::sin(theta / 2);
    double u = r / std::tan(theta / 2);
    const bool acute = theta < kAcuteAngle;
    if (type == kFilletTBone)
        u = acute ? 2 * r / std::sin(theta) : 2 * r;
    const double w = s1.GetLength(t);
    const double l = s2.GetLength(t);
    if (!(u >= 1e-7) || !std::isfinite(u))
        return false;
    // Round and dog-bone cut both spans, so both need the length u, within the tolerance; a T-bone
    // cuts one, and kind tells which: 1 the first, 2 the second, 0 either.
    if (type == kFilletRound || type == kFilletDogBone) {
        if (w - u < -t || l - u < -t)
            return false;
    } else if (type == kFilletTBone) {
        if ((kind == 0 && w - u < -t && l - u < -t) || (kind == 1 && w - u < -t) || (kind == 2 && l - u < -t))
            return false;
    } else
        return false;
    if (!out)
        return true;

    const gePoint2 C = Flat(s1.GetStart());
    const gePoint2 D = P;
    const gePoint2 E = Flat(s2.GetEnd());
    if (type == kFilletTBone) {
        const double g = Cross(D - C, E - C) < 0 ? -1.0 : 1.0; // E right of C->D: clockwise
        // With kind 0 the longer span is cut, the second on a tie, so it is enough that the length
        // test above found room on one of them.
        const bool alongFirst = kind == 1 || (kind == 0 && w > l);
        if (alongFirst) {
            const gePoint2 F = D - c * u;
            gePoint2 H = F;
            if (acute) {
                // The half circle needs a chord of 2r square to the second span. With r 3 and
                // theta 60 degrees F lies 6.928 before the corner and H 3.464 from F, which leaves
                // a chord of 6 from H to the corner.
                H = F - d * (2 * r / std::tan(theta));
                out->extra1 = Line(F, H);
            }
            out->first = Line(C, F);
            out->arc1 = std::make_unique<kdArcSpan>(H, D, g);
            out->second = Line(D, E);
        } else {
            const gePoint2 F = E - d * (l - u);
            gePoint2 H = F;
            if (acute) {
                H = F + c * (2 * r / std::tan(theta));
                out->extra2 = Line(H, F);
            }
            out->first = Line(C, D);
            out->arc1 = std::make_unique<kdArcSpan>(D, H, g);
            out->second = Line(F, E);
        }
        return true;
    }

    gePoint2 G = P - c * u;
    gePoint2 H = P + d * u;
    // The point of the circle nearest the corner; the arc is laid from G to H through it.
    const gePoint2 M = P + h * (o - r);
    // A remainder no longer than the tolerance gets no line, and the arc takes over the span's far
    // end. With a length of 10, u 9.9995 and a tolerance of 0.001, the 0.0005 left over is
    // dropped.
    const bool keepFirst = (G - C).length() > t;
    const bool keepSecond = (H - E).length() > t;
    if (!keepFirst)
        G = C;
    if (!keepSecond)
        H = E;
    auto arc = std::make_unique<kdArcSpan>(G, H, M);
    if (type == kFilletDogBone) {
        // A bulge of 1 or -1 is a half circle; the sign keeps the side of the round arc.
        arc->SetBulge(arc->GetBulge() < 0 ? -1.0 : 1.0);
        if (acute) {
            const gePoint2 m = (G + H) * 0.5;
            const gePoint2 M1 = Flat(arc->GetMidArcPoint());
            const double a = (M1 - m).length();
            const double b = (P - m).length();
            // On an acute corner the half circle stops short of P, so it is moved along the
            // bisector until its middle reaches P, with two parallel legs joining it to G and H.
            // At 60 degrees and r 3, a is 2.598 and b 4.5, a shift of 1.902. A gap up to 2 percent
            // of the chord is left.
            if (b > a && b - a > 0.02 * (H - G).length()) {
                const gePoint2 shift = Unit(M1 - m) * (b - a);
                out->extra1 = Line(G, G + shift);
                out->extra2 = Line(H + shift, H);
                arc = std::make_unique<kdArcSpan>(G + shift, H + shift, arc->GetBulge());
            }
        }
    }
    if (keepFirst)
        out->first = Line(C, G);
    if (keepSecond)
        out->second = Line(H, E);
    out->arc1 = std::move(arc);
    return true;
}

namespace {

kcCadContour* ContourOfHit(kcCadLayerManager& layers, const kcCadContourHitInfo* hit)
{
    if (!hit || !hit->HasSpan())
        return nullptr;
    kcCadContour* vector = hit->contourObject ? hit->contourObject : dynamic_cast<kcCadContour*>(hit->object);
    if (!vector || dynamic_cast<kcEnvelopeDistorter*>(vector) || !vector->GetContour() ||
        vector->GetContour()->GetSpanCount() < 2 || layers.FindObjectById(vector->GetId()) != vector)
        return nullptr;
    return vector;
}

std::unique_ptr<kcCadContourHitInfo> HitObject(kcCadObject& object, IKorvaneGraphicsView* view, const gePoint2& point,
                                               double tolerance, int32_t what)
{
    kcHitTestQuery query(view, point, tolerance, what);
    if (!object.HitTest(query) || !query.result)
        return nullptr;
    if (!dynamic_cast<kcCadContourHitInfo*>(query.result.get()))
        return nullptr;
    return std::unique_ptr<kcCadContourHitInfo>(static_cast<kcCadContourHitInfo*>(query.result.release()));
}

// The shown objects that take part in snapping and filleting, on the visible unlocked layers (a
// click never edits a locked layer), in layer order.
std::vector<kcCadObject*> Candidates(kcCadLayerManager& layers)
{
    std::vector<kcCadObject*> found;
    for (kcCadLayer* layer : layers.GetLayers()) {
        if (!layer || !layer->IsVisible() || layer->IsLocked())
            continue;
        for (kcCadObject* object : layer->GetObjects())
            if (object->HasStateFlag(kcCadObject::Shown) && object->HasStateFlag(kcCadObject::SnapTarget))
                found.push_back(object);
    }
    return found;
}

} // namespace

// The first candidate in layer order with a usable corner wins, not the nearest one.
bool FindCorner(kcCadLayerManager& layers, IKorvaneGraphicsView* view, const gePoint2& point, double tolerance,
                int type, kcFilletCorner& corner)
{
    corner = {};
    if (point.isUnset())
        return false;
    for (kcCadObject* object : Candidates(layers)) {
        bool bySpan = false;
        std::unique_ptr<kcCadContourHitInfo> hit =
            HitObject(*object, view, point, tolerance, kcHitTestQuery::TestNodes);
        // Nodes come first; only a T-bone also accepts a click on a span's body, and the clicked
        // span is then the one to cut.
        if (!hit && type == kFilletTBone) {
            hit = HitObject(*object, view, point, tolerance, kcHitTestQuery::TestSpans);
            bySpan = hit != nullptr;
        }
        kcCadContour* vector = ContourOfHit(layers, hit.get());
        if (!vector)
            continue;
        const kdContour& contour = *vector->GetContour();
        kdSpan* span = *hit->span;
        if (type != kFilletLoop && !span->IsStraight())
            continue;
        kdSpan* previous = nullptr;
        kdSpan* next = nullptr;
        contour.GetNeighbourSpans(hit->span, previous, next);
        kdSpan* first = nullptr;
        kdSpan* second = nullptr;
        // A parameter below 0.5 puts the corner at the span's start. At 0.3 the hit span becomes
        // the second one, and a T-bone hit by span gets kind 2.
        if (hit->parameter < 0.5) {
            if (!contour.IsClosed() && span == contour.FirstSpan())
                continue;
            if (!previous)
                return false;
            first = previous;
            second = span;
        } else {
            if (!contour.IsClosed() && span == contour.LastSpan())
                continue;
            if (!next)
                return false;
            first = span;
            second = next;
        }
        if (type != kFilletLoop && (!first->IsStraight() || !second->IsStraight()))
            continue;
        corner.vector = vector;
        corner.first = first;
        corner.second = second;
        corner.kind = type == kFilletTBone && bySpan ? (span == first ? 1 : 2) : 0;
        return true;
    }
    return false;
}

bool FindRemovableFillet(kcCadLayerManager& layers, IKorvaneGraphicsView* view, const gePoint2& point, double tolerance,
                         double limit, kcRemovableFillet& fillet)
{
    fillet = {};
    if (point.isUnset() || !(limit > 0))
        return false;
    for (kcCadObject* object : Candidates(layers)) {
        std::unique_ptr<kcCadContourHitInfo> hit =
            HitObject(*object, view, point, tolerance, kcHitTestQuery::TestSpans);
        kcCadContour* vector = ContourOfHit(layers, hit.get());
        if (!vector)
            continue;
        const kdContour& contour = *vector->GetContour();
        kdSpan* arc = *hit->span;
        if (!arc->IsArc())
            continue;
        if (!contour.IsClosed() && (arc == contour.FirstSpan() || arc == contour.LastSpan()))
            continue;
        kdSpan* before = nullptr;
        kdSpan* after = nullptr;
        if (!contour.GetNeighbourSpans(hit->span, before, after))
            return false;
        if (!before->IsStraight() || !after->IsStraight())
            continue;
        const gePoint2 corner = IntersectSegments(Flat(before->GetStart()), Flat(before->GetEnd()),
                                                  Flat(after->GetStart()), Flat(after->GetEnd()), true);
        if (corner.isUnset())
            continue;
        const gePoint2 middle = (Flat(before->GetEnd()) + Flat(after->GetStart())) * 0.5;
        if (!((corner - middle).length() < limit))
            continue;
        // The sum of two unit vectors is 2 long when the corner lies ahead of the first line and 0
        // when it lies behind its start, so 1 separates the cases.
        const gePoint2 ahead = before->GetEndTangent(true) + Unit(corner - Flat(before->GetStart()));
        if (!(ahead.length() > 1))
            continue;
        fillet.vector = vector;
        fillet.before = before;
        fillet.arc = arc;
        fillet.after = after;
        fillet.corner = corner;
        return true;
    }
    return false;
}

namespace {

// The run first..last of the vector replaced by the spans; the record, holding the run and the
// spans that replaced it, goes to the sink only when the vector took them.
bool Replace(kcCadContour& vector, kdSpan* first, kdSpan* last, std::unique_ptr<kdContour> spans,
             const kcRecordSink& sink)
{
    std::unique_ptr<umVectorSpanRunState> record =
        umVectorSpanRunState::ReplaceRun(kUndoFillet, vector, first, last, std::move(spans));
    if (!record)
        return false;
    if (sink)
        sink(std::move(record));
    return true;
}

} // namespace

bool ApplyFillet(const kcFilletCorner& corner, double r, int type, double tolerance, const kcRecordSink& sink)
{
    if (!corner.vector || !corner.first || !corner.second || !corner.vector->GetContour())
        return false;
    kcFilletSpans spans;
    if (!ComputeFillet(r, *corner.first, *corner.second, type, corner.kind, tolerance, &spans))
        return false;
    auto run = std::make_unique<kdContour>(corner.vector->GetContour()->GetTolerance());
    // Path order; parts the type did not use are null and skipped. A failed append returns before
    // the vector is touched.
    for (std::unique_ptr<kdSpan>* span :
         {&spans.first, &spans.extra1, &spans.arc1, &spans.arc2, &spans.extra2, &spans.second})
        if (*span && !run->AppendSpan(std::move(*span)))
            return false;
    if (run->IsEmpty())
        return false;
    // The fillet is worked out in 2D, so the run gets one height, the mean of its outer ends: 2
    // and 4 give 3.
    run->SetZ((corner.first->GetStart().z + corner.second->GetEnd().z) / 2);
    return Replace(*corner.vector, corner.first, corner.second, std::move(run), sink);
}

bool ApplyFilletRemoval(const kcRemovableFillet& fillet, const kcRecordSink& sink)
{
    if (!fillet.vector || !fillet.before || !fillet.after || !fillet.vector->GetContour())
        return false;
    auto run = std::make_unique<kdContour>(fillet.vector->GetContour()->GetTolerance());
    // The arc lies between before and after, so it goes with the replaced run and needs no step of
    // its own.
    if (!run->AppendSpan(Line(Flat(fillet.before->GetStart()), fillet.corner)) ||
        !run->AppendSpan(Line(fillet.corner, Flat(fillet.after->GetEnd()))))
        return false;
    run->SetZ((fillet.before->GetStart().z + fillet.after->GetEnd().z) / 2);
    return Replace(*fillet.vector, fillet.before, fillet.after, std::move(run), sink);
}
