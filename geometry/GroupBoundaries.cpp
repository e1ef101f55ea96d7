#include "geometry/GroupBoundaries.h"

#include <utility>
#include <vector>

#include "geometry/ConvexHulls.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdPolygonClipper.h"
#include "geometry/shpZMCB_Data.h"
#include "platform/gpcHeap.h"

namespace {

// A hull needs two points to be a hull at all.
constexpr int kHullMinimum = 2;
// Unions are polygonised coarser than the contours, which keeps the clipper's work down; the
// arcs and curves are restored from the same polygons.
constexpr double kUnionToleranceFactor = 10.0;

} // namespace

bool ContourSelfIntersects(const kdContour* contour)
{
    if (!contour)
        return false;
    shpZMCB_Data data(contour, contour->GetTolerance(), nullptr);
    if (data.IsEmpty() || !data.FindSelfIntersections(nullptr))
        return false;
    return data.GetIntersectionCount() > 0;
}

std::unique_ptr<kdContourGroup> ClosedSimpleCopyOfGroup(const kdContourGroup* group)
{
    if (!group || group->IsEmpty())
        return nullptr;
    auto copy = std::make_unique<kdContourGroup>(true);
    for (const kdContour* contour : group->GetContourList()) {
        std::unique_ptr<kdContour> simple = contour->IsClosed() && !ContourSelfIntersects(contour)
                                                ? contour->Clone()
                                                : ConvexHullOfContour(contour, kHullMinimum);
        if (!simple)
            return nullptr;
        copy->AddContour(std::move(simple));
    }
    return copy;
}

std::unique_ptr<kdContourGroup> HullGroupOfGroup(const kdContourGroup* group)
{
    if (!group || group->IsEmpty())
        return nullptr;
    std::unique_ptr<kdContour> hull = ConvexHullOfGroup(group, kHullMinimum);
    if (!hull)
        return nullptr;
    auto hulls = std::make_unique<kdContourGroup>(true);
    hulls->AddContour(std::move(hull));
    if (hulls->IsEmpty())
        return nullptr;
    return hulls;
}

std::unique_ptr<kdContourGroup> UnionOfGroup(const kdContourGroup* group)
{
    if (!group || group->IsEmpty())
        return nullptr;
    const double tolerance = group->FirstContour()->GetTolerance();
    const double polygonTolerance = kUnionToleranceFactor * tolerance;
    gpcHeap heap(1000000, 0, 40, 1000);

    // Each contour on its own, closed or not, as ContourToPolygon makes it, with one point buffer.
    std::vector<gpcPolygonPtr> pieces;
    pieces.reserve(group->GetContourList().size());
    std::vector<gePoint2> points;
    for (const kdContour* contour : group->GetContourList()) {
        pieces.push_back(gpcNewPolygon());
        if (!AddContourToPolygon(*contour, *pieces.back(), points, polygonTolerance))
            return nullptr;
    }
    gpcPolygonPtr united;
    if (pieces.size() == 1) {
        united = std::move(pieces.front());
    } else {
        // All contours in one pass of the clipper. Outlines come back strictly simple: the
        // contour tree below nests them, and an outline touching itself would hide that two
        // pieces only meet at a point. As with one contour at a time, the union is given up
        // when the first two contours enclose nothing.
        std::vector<const gpcPolygon*> all;
        all.reserve(pieces.size());
        for (const gpcPolygonPtr& piece : pieces)
            all.push_back(piece.get());
        united = gpcNewPolygon();
        bool firstTwoEmpty = false;
        if (!gpcUnionOfPieces(all, *united, true, firstTwoEmpty) || firstTwoEmpty)
            return nullptr;
    }
    if (united->numContours == 0)
        return nullptr;
    // A hole never is an outermost outline, so only the outer boundaries (and the islands in
    // holes, which the tree drops) are made contours and nested.
    std::vector<int> outerFlags;
    std::vector<gpcVertexList> outers;
    for (int c = 0; c < united->numContours; ++c) {
        if (united->hole[c] == 0) {
            outerFlags.push_back(0);
            outers.push_back(united->contour[c]);
        }
    }
    const gpcPolygon outerView{int(outers.size()), outerFlags.data(), outers.data(), nullptr};
    std::unique_ptr<kdContourGroup> outlines = PolygonToGroupWithCurves(&outerView, group, tolerance, polygonTolerance);
    if (!outlines)
        return nullptr;

    kdContourTreeOptions options;
    options.orient = true;
    const kdContourTree tree(std::move(outlines), options, tolerance, nullptr);
    if (tree.HasFailed())
        return nullptr;
    return tree.CreateTopLevelGroup();
}

std::unique_ptr<kdContourGroup> BoundaryOfGroup(const kdContourGroup* group, bool useUnion)
{
    if (useUnion) {
        if (std::unique_ptr<kdContourGroup> simple = ClosedSimpleCopyOfGroup(group)) {
            if (std::unique_ptr<kdContourGroup> united = UnionOfGroup(simple.get()))
                return united;
        }
    }
    return HullGroupOfGroup(group);
}

std::unique_ptr<kdContour> BoundaryContourOfGroup(const kdContourGroup* group, bool useUnion)
{
    if (!group || group->IsEmpty())
        return nullptr;
    std::unique_ptr<kdContourGroup> outline;
    bool approximate = false;
    if (useUnion) {
        std::unique_ptr<kdContourGroup> simple = ClosedSimpleCopyOfGroup(group);
        outline = UnionOfGroup(simple.get());
        if (!outline || outline->GetCount() > 1) {
            outline.reset();
            approximate = true;
        }
    }
    if (!outline)
        outline = HullGroupOfGroup(group);
    if (!outline || outline->GetCount() > 1)
        return nullptr;
    std::unique_ptr<kdContour> boundary = outline->RemoveFirstContour();
    if (boundary && approximate)
        boundary->SetId(-1);
    return boundary;
}

std::unique_ptr<kdContourGroup> OffsetBoundaryOfGroup(const kdContourGroup* group, double distance,
                                                      kdProgress* progress)
{
    std::unique_ptr<kdContourGroup> simple = ClosedSimpleCopyOfGroup(group);
    if (!simple)
        return nullptr;
    auto grown = std::make_unique<kdContourGroup>(true);
    for (kdContour* contour : simple->GetContourList()) {
        kdContourGroup single(false);
        single.AddContour(contour);
        std::unique_ptr<kdContourGroup> offset =
            single.CreateOffset(distance, 0.0, 1, true, false, nullptr, false, false, nullptr, progress);
        if (offset)
            grown->AbsorbGroup(std::move(offset));
    }
    std::unique_ptr<kdContourGroup> united = UnionOfGroup(grown.get());
    if (!united)
        return nullptr;
    std::unique_ptr<kdContourGroup> boundary = united->CreateOffsetSimple(-distance, 0.0, 1, true);
    // Where a gap was closed the inward offset leaves concave arcs of the distance's radius.
    if (boundary)
        boundary->SharpenArcCorners(distance, false, 10.0 * distance);
    return boundary;
}
