#include "geometry/kdPolygonClipper.h"

#include <algorithm>
#include <new>
#include <utility>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdCurveRestorer.h"
#include "platform/gpcHeap.h"

namespace {

// The clipper numbers its operations differently from the kinds: difference 0, intersection 1,
// exclusive or 2, union 3. -1 for a kind that is none of ours.
int ClipperOperation(int kind)
{
    switch (kind) {
    case kdBooleanUnion: return gpcUnion;
    case kdBooleanDifference: return gpcDifference;
    case kdBooleanIntersection: return gpcIntersection;
    case kdBooleanXor: return gpcExclusiveOr;
    default: return -1;
    }
}

gePoint3 At0(const gpcVertex& v) { return gePoint3(v.x, v.y, 0.0); }
gePoint2 In2D(const gpcVertex& v) { return gePoint2(v.x, v.y); }
gePoint2 In2D(const gePoint3& p) { return gePoint2(p.x, p.y); }

// The polygon contour as a closed contour of lines, each added by the given call; none when a
// line is refused. An empty polygon contour gives an empty contour.
template <class AddLine>
std::unique_ptr<kdContour> ContourOfLines(const gpcVertexList& list, double tolerance, AddLine addLine)
{
    auto contour = std::make_unique<kdContour>(-1, tolerance);
    const int n = list.numVertices;
    for (int i = 1; i < n; ++i) {
        if (!addLine(*contour, list.vertex[i - 1], list.vertex[i]))
            return nullptr;
    }
    if (n > 0 && !addLine(*contour, list.vertex[n - 1], list.vertex[0]))
        return nullptr;
    return contour;
}

// a (operation) b into a new group at the tolerance; none when the clipper refuses or nothing
// results. Strictly simple output only where the caller tells pieces apart by their contours.
std::unique_ptr<kdContourGroup> Combine(const gpcPolygon& a, const gpcPolygon& b, int operation, double tolerance,
                                        bool strictlySimple)
{
    gpcPolygonPtr result = gpcNewPolygon();
    if (!gpcClip(operation, a, b, *result, strictlySimple) || result->numContours == 0)
        return nullptr;
    return PolygonToGroup(result.get(), tolerance);
}

} // namespace

bool AddContourToPolygon(const kdContour& contour, gpcPolygon& polygon, std::vector<gePoint2>& points, double tolerance)
{
    const int count = contour.GetPolyline(points, tolerance);
    std::vector<gpcVertex> vertices;
    try {
        vertices.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < count; ++i)
        vertices[i] = {points[i].x, points[i].y};
    gpcAddContour(polygon, gpcVertexList{count, vertices.data()}, 0);
    return true;
}

gpcPolygonPtr GroupToPolygon(const kdContourGroup* group, double tolerance)
{
    if (!group || group->IsEmpty())
        return nullptr;
    gpcPolygonPtr polygon = gpcNewPolygon();
    // All contours' vertices first, then one addition: contour by contour, the polygon's arrays
    // were grown and copied once per contour, quadratic in their number.
    std::vector<gePoint2> points;
    std::vector<gpcVertex> vertices;
    std::vector<std::pair<size_t, int>> runs; // first vertex and count of each contour
    try {
        for (const kdContour* contour : group->GetContourList()) {
            if (!contour->IsClosed())
                continue;
            const int count = contour->GetPolyline(points, tolerance);
            runs.emplace_back(vertices.size(), count);
            for (int i = 0; i < count; ++i)
                vertices.push_back({points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y});
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    std::vector<gpcVertexList> lists;
    lists.reserve(runs.size());
    for (const auto& [first, count] : runs)
        lists.push_back({count, count > 0 ? vertices.data() + first : nullptr});
    gpcAddContours(*polygon, lists, 0);
    return polygon;
}

gpcPolygonPtr ContourToPolygon(const kdContour* contour, double tolerance)
{
    if (!contour || tolerance < 0.0)
        return nullptr;
    gpcPolygonPtr polygon = gpcNewPolygon();
    std::vector<gePoint2> points;
    if (!AddContourToPolygon(*contour, *polygon, points, tolerance))
        return nullptr;
    return polygon;
}

std::unique_ptr<kdContourGroup> PolygonToGroup(const gpcPolygon* polygon, double tolerance)
{
    if (!polygon)
        return nullptr;
    auto group = std::make_unique<kdContourGroup>(true);
    auto addLine = [](kdContour& contour, const gpcVertex& a, const gpcVertex& b) {
        return contour.AddLine(At0(a), At0(b), kdSpan::TypeLine);
    };
    for (int c = 0; c < polygon->numContours; ++c) {
        std::unique_ptr<kdContour> contour = ContourOfLines(polygon->contour[c], tolerance, addLine);
        if (!contour)
            return nullptr;
        group->AddContour(std::move(contour)); // an empty one is dropped
    }
    if (group->IsEmpty())
        return nullptr;
    return group;
}

std::unique_ptr<kdContourGroup> PolygonToGroupWithCurves(const gpcPolygon* polygon, const kdContourGroup* reference,
                                                         double tolerance, double polygonTolerance)
{
    auto group = std::make_unique<kdContourGroup>(true);
    if (!AppendPolygonWithCurves(polygon, reference, group.get(), tolerance, polygonTolerance))
        return nullptr;
    return group;
}

bool AppendPolygonWithCurves(const gpcPolygon* polygon, const kdContourGroup* reference, kdContourGroup* output,
                             double tolerance, double polygonTolerance)
{
    if (!polygon || !reference || reference->IsEmpty() || !output || !output->IsEmpty() || !output->OwnsContours())
        return false;
    const kdCurveRestorer restorer(*reference);
    auto addLine = [](kdContour& contour, const gpcVertex& a, const gpcVertex& b) {
        return contour.AddLine2D(In2D(a), In2D(b), kdSpan::TypeLine);
    };
    for (int c = 0; c < polygon->numContours; ++c) {
        std::unique_ptr<kdContour> contour = ContourOfLines(polygon->contour[c], tolerance, addLine);
        if (!contour)
            return false;
        if (!contour->IsEmpty()) {
            // The reference spans polygonise to the polygon's vertices only at the tolerance the
            // polygon was made at. Restored in place: the straight contour is of no further use,
            // except when a clone failed, which leaves it empty; then it is made again.
            if (!restorer.RestoreCurvesInPlace(*contour, polygonTolerance) && contour->IsEmpty()) {
                contour = ContourOfLines(polygon->contour[c], tolerance, addLine);
                if (!contour)
                    return false;
            }
        }
        output->AddContour(std::move(contour));
    }
    return !output->IsEmpty();
}

std::unique_ptr<kdContourGroup> BooleanOfGroups(const kdContourGroup* subject, const kdContourGroup* clip, int kind,
                                                double tolerance)
{
    if (!subject || subject->IsEmpty() || !clip || clip->IsEmpty() || tolerance <= 0.0)
        return nullptr;
    const int operation = ClipperOperation(kind);
    if (operation < 0)
        return nullptr;
    gpcPolygonPtr a = GroupToPolygon(subject, tolerance);
    gpcPolygonPtr b = GroupToPolygon(clip, tolerance);
    if (!a || !b)
        return nullptr;
    return Combine(*a, *b, operation, tolerance, false);
}

kdPolygonClipper::kdPolygonClipper(const kdContourGroup* group, double tolerance) : m_tolerance(tolerance)
{
    if (!gpcHeap::Current() || !group || group->IsEmpty() || tolerance <= 0.0)
        return;
    m_polygon = GroupToPolygon(group, tolerance);
    if (m_polygon && m_polygon->numContours == 0)
        m_polygon.reset();
}

// The polygon's deleter gives the region back only while its heap lives.
kdPolygonClipper::~kdPolygonClipper() = default;

std::unique_ptr<kdContourGroup> kdPolygonClipper::Clip(const kdContourGroup* group, int kind) const
{
    return ClipGroup(group, kind, false);
}

std::unique_ptr<kdContourGroup> kdPolygonClipper::ClipGroup(const kdContourGroup* group, int kind,
                                                            bool strictlySimple) const
{
    if (!m_polygon || !group || group->IsEmpty())
        return nullptr;
    const int operation = ClipperOperation(kind);
    if (operation < 0)
        return nullptr;
    gpcPolygonPtr subject = GroupToPolygon(group, m_tolerance);
    if (!subject || subject->numContours == 0)
        return nullptr;
    return Combine(*subject, *m_polygon, operation, m_tolerance, strictlySimple);
}

std::unique_ptr<kdContourGroup> kdPolygonClipper::ClipContour(const kdContour* contour, int kind) const
{
    if (!m_polygon || !contour || !contour->IsClosed())
        return nullptr;
    kdContourGroup single(false);
    single.AddContour(const_cast<kdContour*>(contour)); // lent, never changed
    return Clip(&single, kind);
}

std::unique_ptr<kdContourGroup> kdPolygonClipper::ClipSegment(const gePoint2& p1, const gePoint2& p2, int kind) const
{
    if (!m_polygon || p1.isUnset() || p2.isUnset() || gePoint2::isNear(p1, p2, m_tolerance))
        return nullptr;
    const gePoint2 d = p2 - p1;
    gePoint2 n(d.y, -d.x);
    n.normalize();
    const gePoint2 w = n * (5.0 * m_tolerance);
    const gePoint2 a = p1 + w, b = p2 + w, c = p2 - w, e = p1 - w;
    kdContour rectangle(-1, m_tolerance);
    if (!rectangle.AddLine2D(a, b) || !rectangle.AddLine2D(b, c) || !rectangle.AddLine2D(c, e) ||
        !rectangle.AddLine2D(e, a))
        return nullptr;
    // Each piece must come back as a contour of its own, also where two meet at a corner of the
    // region, for its longest span to stand for it.
    kdContourGroup single(false);
    single.AddContour(&rectangle); // lent, never changed
    std::unique_ptr<kdContourGroup> pieces = ClipGroup(&single, kind, true);
    if (!pieces)
        return nullptr;

    auto result = std::make_unique<kdContourGroup>(true);
    for (const kdContour* piece : pieces->GetContourList()) {
        // The piece's longest span runs along the segment; its ends give the part kept.
        const kdSpan* longest = nullptr;
        double longestSquared = -1.0;
        for (const kdSpan* span : piece->GetSpanList()) {
            const double squared = (In2D(span->GetEnd()) - In2D(span->GetStart())).lengthSquared();
            if (squared > longestSquared) {
                longestSquared = squared;
                longest = span;
            }
        }
        if (!longest)
            continue;
        const double t1 = gePoint2::segmentParam(In2D(longest->GetStart()), p1, p2);
        const double t2 = gePoint2::segmentParam(In2D(longest->GetEnd()), p1, p2);
        if (t1 == t2)
            continue;
        auto line = std::make_unique<kdContour>(-1, piece->GetTolerance());
        if (!line->AddLine2D(p1 + d * std::min(t1, t2), p1 + d * std::max(t1, t2)))
            return nullptr;
        result->AddContour(std::move(line));
    }
    if (result->IsEmpty())
        return nullptr;
    return result;
}
