#include "platform/PolygonClipper.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gpcHeap.h"

namespace {

// Coordinates go to the clipper's integers scaled by a power of two (exact both ways), chosen
// so that the largest one lands near 2^50: vertices come back within about 1e-15 of their size,
// well inside what matching copied vertices needs, and the clipper's products stay in range.
constexpr int kIntegerBits = 50;
constexpr double kLargestCoordinate = 1e15;

// The heap a polygon's arrays come from: its own once it has any, else the current one.
gpcHeap& HeapFor(gpcPolygon& polygon)
{
    if (polygon.heap) {
        if (!gpcHeap::IsAlive(polygon.heap))
            throw gpcHeapError("gpcHeap::Malloc - no heap");
        return *polygon.heap;
    }
    gpcHeap* heap = gpcHeap::Current();
    if (!heap)
        throw gpcHeapError("gpcHeap::Malloc - no heap");
    return *heap;
}

template <class T> T* AllocateArray(gpcHeap& heap, int count)
{
    return static_cast<T*>(heap.Allocate(sizeof(T) * static_cast<size_t>(count)));
}

// The largest coordinate magnitude; false for one that is not finite.
bool GrowExtent(const gpcPolygon& polygon, double& extent)
{
    for (int c = 0; c < polygon.numContours; ++c) {
        const gpcVertexList& list = polygon.contour[c];
        for (int v = 0; v < list.numVertices; ++v) {
            // Plain comparisons: std::fmax was a library call per coordinate.
            const double x = std::fabs(list.vertex[v].x), y = std::fabs(list.vertex[v].y);
            if (!(x <= DBL_MAX && y <= DBL_MAX))
                return false;
            extent = std::max(extent, std::max(x, y));
        }
    }
    return true;
}

// std::llround inline for the scaled coordinates (below 2^52, where x - trunc(x) is exact): the
// library call was a tenth of turning polygons into paths.
inline ClipperLib::cInt RoundToInteger(double x)
{
    long long t = static_cast<long long>(x);
    const double fraction = x - static_cast<double>(t);
    t += fraction >= 0.5 ? 1 : fraction <= -0.5 ? -1 : 0;
    return t;
}

void ToPath(const gpcVertexList& list, double scale, ClipperLib::Path& path)
{
    path.clear();
    path.reserve(static_cast<size_t>(list.numVertices));
    for (int v = 0; v < list.numVertices; ++v)
        path.emplace_back(RoundToInteger(list.vertex[v].x * scale), RoundToInteger(list.vertex[v].y * scale));
}

void AddPaths(ClipperLib::Clipper& clipper, const gpcPolygon& polygon, ClipperLib::PolyType type, double scale)
{
    ClipperLib::Path path;
    for (int c = 0; c < polygon.numContours; ++c) {
        ToPath(polygon.contour[c], scale, path);
        // Paths of fewer than three distinct points enclose nothing and are left out by the clipper.
        clipper.AddPath(path, type, true);
    }
}

// The power of two that takes the largest coordinate near 2^kIntegerBits; false for coordinates
// the clipper cannot take.
bool ScaleFor(double extent, double& scale)
{
    if (extent > kLargestCoordinate)
        return false;
    int exponent = 0;
    std::frexp(extent, &exponent);
    scale = extent > 0.0 ? std::ldexp(1.0, kIntegerBits - exponent) : 1.0;
    return true;
}

// Whether the closed path is convex and goes round once, so that every point inside has winding
// number 1 or -1 (by its direction) and the even-odd region is that of its winding; sets the
// doubled signed area. Every turn the same way (straight ones aside), and the direction in x
// changes sign at most twice, which rules out a path winding twice round with every turn alike.
// The path must hold no point twice in a row, and not end on its first.
bool IsConvex(const ClipperLib::Path& path, __int128& twiceArea)
{
    twiceArea = 0;
    const size_t n = path.size();
    if (n < 3)
        return true; // encloses nothing
    int turnSign = 0, xChanges = 0, lastDx = 0;
    for (size_t i = 0; i < n; ++i) {
        const ClipperLib::IntPoint& a = path[i];
        const ClipperLib::IntPoint& b = path[i + 1 < n ? i + 1 : i + 1 - n];
        const ClipperLib::IntPoint& c = path[i + 2 < n ? i + 2 : i + 2 - n];
        const ClipperLib::cInt abx = b.X - a.X, aby = b.Y - a.Y, bcx = c.X - b.X, bcy = c.Y - b.Y;
        const __int128 cross = __int128(abx) * bcy - __int128(aby) * bcx;
        const int sign = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (sign != 0) {
            if (turnSign != 0 && sign != turnSign)
                return false;
            turnSign = sign;
        }
        const int dx = abx > 0 ? 1 : abx < 0 ? -1 : 0;
        if (dx != 0) {
            if (lastDx != 0 && dx != lastDx)
                ++xChanges;
            lastDx = dx;
        }
        twiceArea += __int128(a.X) * b.Y - __int128(b.X) * a.Y;
    }
    // The change from the last direction back to the first.
    for (size_t i = 0; i < n; ++i) {
        const ClipperLib::cInt dx = path[(i + 1) % n].X - path[i].X;
        if (dx != 0) {
            if ((dx > 0 ? 1 : -1) != lastDx)
                ++xChanges;
            break;
        }
    }
    return xChanges <= 2;
}

// The piece's even-odd region appended to out as paths whose winding is 1 inside and 0
// outside; false when the clipper refuses. A convex contour is that already once turned
// anticlockwise, and is made straight in out; anything else is worked out by the clipper on its
// own.
bool AppendRegionPaths(const gpcPolygon& piece, double scale, ClipperLib::Paths& out)
{
    if (piece.numContours == 1) {
        ClipperLib::Path& path = out.emplace_back();
        ToPath(piece.contour[0], scale, path);
        path.erase(std::unique(path.begin(), path.end()), path.end());
        while (path.size() > 1 && path.back() == path.front())
            path.pop_back();
        __int128 twiceArea = 0;
        if (IsConvex(path, twiceArea)) {
            if (twiceArea == 0)
                out.pop_back();
            else if (twiceArea < 0)
                std::reverse(path.begin(), path.end());
            return true;
        }
        out.pop_back();
    }
    ClipperLib::Clipper clipper;
    AddPaths(clipper, piece, ClipperLib::ptSubject, scale);
    ClipperLib::Paths region;
    if (!clipper.Execute(ClipperLib::ctUnion, region, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
        return false;
    for (ClipperLib::Path& path : region)
        out.push_back(std::move(path));
    return true;
}

// The solution into the result's arrays at once rather than contour by contour.
void StoreSolution(const ClipperLib::Paths& solution, double scale, gpcPolygon& result);

bool ToClipType(int operation, ClipperLib::ClipType& type)
{
    switch (operation) {
    case gpcDifference: type = ClipperLib::ctDifference; return true;
    case gpcIntersection: type = ClipperLib::ctIntersection; return true;
    case gpcExclusiveOr: type = ClipperLib::ctXor; return true;
    case gpcUnion: type = ClipperLib::ctUnion; return true;
    default: return false;
    }
}

} // namespace

void gpcAddContour(gpcPolygon& polygon, const gpcVertexList& vertices, int hole)
{
    gpcAddContours(polygon, std::span<const gpcVertexList>(&vertices, 1), hole);
}

void gpcAddContours(gpcPolygon& polygon, std::span<const gpcVertexList> contours, int hole)
{
    gpcHeap& heap = HeapFor(polygon);
    if (contours.empty())
        return;
    const int old = polygon.numContours;
    const int count = old + static_cast<int>(contours.size());
    // Everything is allocated before the polygon changes, and given back when a piece fails.
    std::vector<void*> made;
    made.reserve(contours.size() + 2);
    try {
        made.push_back(AllocateArray<int>(heap, count));
        made.push_back(AllocateArray<gpcVertexList>(heap, count));
        for (const gpcVertexList& list : contours)
            made.push_back(list.numVertices > 0 ? AllocateArray<gpcVertex>(heap, list.numVertices) : nullptr);
    } catch (...) {
        for (void* block : made)
            heap.Release(block);
        throw;
    }
    auto* holes = static_cast<int*>(made[0]);
    auto* lists = static_cast<gpcVertexList*>(made[1]);
    if (old > 0) {
        std::memcpy(holes, polygon.hole, sizeof(int) * static_cast<size_t>(old));
        std::memcpy(lists, polygon.contour, sizeof(gpcVertexList) * static_cast<size_t>(old));
    }
    for (size_t k = 0; k < contours.size(); ++k) {
        const gpcVertexList& list = contours[k];
        auto* copy = static_cast<gpcVertex*>(made[k + 2]);
        if (list.numVertices > 0)
            std::memcpy(copy, list.vertex, sizeof(gpcVertex) * static_cast<size_t>(list.numVertices));
        holes[old + static_cast<int>(k)] = hole;
        lists[old + static_cast<int>(k)] = {list.numVertices, copy};
    }
    heap.Release(polygon.hole);
    heap.Release(polygon.contour);
    polygon.hole = holes;
    polygon.contour = lists;
    polygon.numContours = count;
    polygon.heap = &heap;
}

bool gpcClip(int operation, const gpcPolygon& subject, const gpcPolygon& clip, gpcPolygon& result, bool strictlySimple)
{
    gpcFreePolygon(result);
    ClipperLib::ClipType type;
    if (!ToClipType(operation, type))
        return false;
    double extent = 0.0, scale = 1.0;
    if (!GrowExtent(subject, extent) || !GrowExtent(clip, extent) || !ScaleFor(extent, scale))
        return false;

    ClipperLib::Paths solution;
    try {
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(strictlySimple);
        AddPaths(clipper, subject, ClipperLib::ptSubject, scale);
        AddPaths(clipper, clip, ClipperLib::ptClip, scale);
        if (!clipper.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
            return false;
    } catch (const ClipperLib::clipperException&) {
        return false;
    }
    StoreSolution(solution, scale, result);
    return true;
}

bool gpcUnionOfPieces(std::span<const gpcPolygon* const> pieces, gpcPolygon& result, bool strictlySimple,
                      bool& firstTwoEmpty)
{
    gpcFreePolygon(result);
    firstTwoEmpty = false;
    double extent = 0.0, scale = 1.0;
    for (const gpcPolygon* piece : pieces) {
        if (!GrowExtent(*piece, extent))
            return false;
    }
    if (!ScaleFor(extent, scale))
        return false;

    ClipperLib::Paths solution;
    try {
        // Each piece's region with winding 1 inside: the union is where the sum is positive.
        ClipperLib::Paths all;
        all.reserve(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (!AppendRegionPaths(*pieces[i], scale, all))
                return false;
            if (i == 1 && all.empty()) {
                firstTwoEmpty = true;
                return true;
            }
        }
        ClipperLib::Clipper clipper;
        clipper.StrictlySimple(strictlySimple);
        clipper.AddPaths(all, ClipperLib::ptSubject, true);
        if (!clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftPositive, ClipperLib::pftPositive))
            return false;
    } catch (const ClipperLib::clipperException&) {
        return false;
    }
    StoreSolution(solution, scale, result);
    return true;
}

namespace {

void StoreSolution(const ClipperLib::Paths& solution, double scale, gpcPolygon& result)
{
    int count = 0;
    for (const ClipperLib::Path& path : solution)
        count += path.size() >= 3 ? 1 : 0;
    if (count == 0)
        return;
    gpcHeap& heap = HeapFor(result);
    result.heap = &heap;
    result.hole = AllocateArray<int>(heap, count);
    result.contour = AllocateArray<gpcVertexList>(heap, count);
    const double inverse = 1.0 / scale;
    for (const ClipperLib::Path& path : solution) {
        if (path.size() < 3)
            continue;
        const int n = static_cast<int>(path.size());
        gpcVertex* vertices = AllocateArray<gpcVertex>(heap, n);
        for (int v = 0; v < n; ++v)
            vertices[v] = {static_cast<double>(path[v].X) * inverse, static_cast<double>(path[v].Y) * inverse};
        result.hole[result.numContours] = ClipperLib::Orientation(path) ? 0 : 1;
        result.contour[result.numContours] = {n, vertices};
        ++result.numContours;
    }
}

} // namespace

void gpcFreePolygon(gpcPolygon& polygon)
{
    // A heap that is gone took the arrays with it.
    if (polygon.heap && gpcHeap::IsAlive(polygon.heap)) {
        gpcHeap& heap = *polygon.heap;
        for (int c = 0; c < polygon.numContours; ++c)
            heap.Release(polygon.contour[c].vertex);
        heap.Release(polygon.hole);
        heap.Release(polygon.contour);
    }
    polygon = gpcPolygon{};
}

void gpcPolygonDeleter::operator()(gpcPolygon* polygon) const
{
    gpcFreePolygon(*polygon);
    delete polygon;
}
