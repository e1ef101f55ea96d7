#include "geometry/GroupBoundaries.h"

#include <utility>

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

    const kdContourGroup::ContourList& contours = group->GetContourList();
    auto next = contours.begin();
    gpcPolygonPtr united = ContourToPolygon(*next++, polygonTolerance);
    if (!united)
        return nullptr;
    for (; next != contours.end(); ++next) {
        gpcPolygonPtr one = ContourToPolygon(*next, polygonTolerance);
        if (!one)
            return nullptr;
        gpcPolygonPtr both = gpcNewPolygon();
        if (!gpcClip(gpcUnion, *united, *one, *both) || both->numContours == 0)
            return nullptr;
        united = std::move(both);
    }
    if (united->numContours == 0)
        return nullptr;
    std::unique_ptr<kdContourGroup> outlines =
        PolygonToGroupWithCurves(united.get(), group, tolerance, polygonTolerance);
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
