#include "platform/PolygonClipper.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstring>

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
            const double m = std::fmax(std::fabs(list.vertex[v].x), std::fabs(list.vertex[v].y));
            if (!std::isfinite(m))
                return false;
            extent = std::fmax(extent, m);
        }
    }
    return true;
}

void AddPaths(ClipperLib::Clipper& clipper, const gpcPolygon& polygon, ClipperLib::PolyType type, double scale)
{
    ClipperLib::Path path;
    for (int c = 0; c < polygon.numContours; ++c) {
        const gpcVertexList& list = polygon.contour[c];
        path.clear();
        path.reserve(static_cast<size_t>(list.numVertices));
        for (int v = 0; v < list.numVertices; ++v)
            path.emplace_back(std::llround(list.vertex[v].x * scale), std::llround(list.vertex[v].y * scale));
        // Paths of fewer than three distinct points enclose nothing and are left out by the clipper.
        clipper.AddPath(path, type, true);
    }
}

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
    gpcHeap& heap = HeapFor(polygon);
    const int count = polygon.numContours + 1;
    int* holes = AllocateArray<int>(heap, count);
    auto* lists = AllocateArray<gpcVertexList>(heap, count);
    gpcVertex* copy = nullptr;
    try {
        copy = AllocateArray<gpcVertex>(heap, vertices.numVertices);
    } catch (...) {
        heap.Release(holes);
        heap.Release(lists);
        throw;
    }
    if (polygon.numContours > 0) {
        std::memcpy(holes, polygon.hole, sizeof(int) * static_cast<size_t>(polygon.numContours));
        std::memcpy(lists, polygon.contour, sizeof(gpcVertexList) * static_cast<size_t>(polygon.numContours));
    }
    if (vertices.numVertices > 0)
        std::memcpy(copy, vertices.vertex, sizeof(gpcVertex) * static_cast<size_t>(vertices.numVertices));
    holes[polygon.numContours] = hole;
    lists[polygon.numContours].numVertices = vertices.numVertices;
    lists[polygon.numContours].vertex = copy;
    heap.Release(polygon.hole);
    heap.Release(polygon.contour);
    polygon.hole = holes;
    polygon.contour = lists;
    polygon.numContours = count;
    polygon.heap = &heap;
}

bool gpcClip(int operation, const gpcPolygon& subject, const gpcPolygon& clip, gpcPolygon& result)
{
    gpcFreePolygon(result);
    ClipperLib::ClipType type;
    if (!ToClipType(operation, type))
        return false;
    double extent = 0.0;
    if (!GrowExtent(subject, extent) || !GrowExtent(clip, extent) || extent > kLargestCoordinate)
        return false;
    int exponent = 0;
    std::frexp(extent, &exponent);
    const double scale = extent > 0.0 ? std::ldexp(1.0, kIntegerBits - exponent) : 1.0;

    ClipperLib::Paths solution;
    try {
        ClipperLib::Clipper clipper;
        // Pieces that touch at a vertex come back as separate contours, never as one contour
        // that meets itself.
        clipper.StrictlySimple(true);
        AddPaths(clipper, subject, ClipperLib::ptSubject, scale);
        AddPaths(clipper, clip, ClipperLib::ptClip, scale);
        if (!clipper.Execute(type, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
            return false;
    } catch (const ClipperLib::clipperException&) {
        return false;
    }

    // The result's arrays at once rather than contour by contour.
    int count = 0;
    for (const ClipperLib::Path& path : solution)
        count += path.size() >= 3 ? 1 : 0;
    if (count == 0)
        return true;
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
    return true;
}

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
