/*
 * Traces the areas of one palette index into closed chains of points, and turns such chains into
 * contours. TraceColour and FitBoundary are separate steps, so a caller may change a chain between
 * them; FitBoundary therefore asks ToPixelBoundary whether the chain is a pixel outline. If it is,
 * the curve fitter gets it, otherwise its points are joined by straight lines.
 */
#include "import/ImgOutlineTracer.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "foundation/imaging/imgIndexedImage.h"
#include "geometry/kdContour.h"
#include "import/TraceSettings.h"
#include "import/imgBoundaryTracer.h"

// The leading :: reaches the free function of the same name; without it the method would call
// itself without end.
void ImgOutlineTracer::SetTraceCornerLimit(double limit) { ::SetTraceCornerLimit(limit); }

bool ImgOutlineTracer::TraceColour(const imgIndexedImage& image, int index, double minimumArea, utProgressBar* progress,
                                   std::vector<cmTracedBoundary>& boundaries)
{
    boundaries.clear();
    if (!image.HasData() || index < 0 || index > 255)
        return false;
    try {
        ImgBoundaryTracer tracer(new imgIndexedImage(image), true, false);
        std::unique_ptr<ImageBoundaryList> list = tracer.TraceColour(unsigned(index), minimumArea, progress);
        // No list is a failure, while an empty list returns true with no boundaries.
        if (!list)
            return false;
        boundaries.reserve(size_t(list->GetCount()));
        for (const auto& traced : list->GetBoundaries()) {
            cmTracedBoundary points;
            points.reserve(traced->GetPoints().size());
            for (const imgBoundaryPoint& p : traced->GetPoints())
                points.emplace_back(p.x, p.y);
            boundaries.push_back(std::move(points));
        }
    } catch (const std::bad_alloc&) {
        boundaries.clear(); // no copy to trace, or no room for the boundaries
        return false;
    }
    return true;
}

std::unique_ptr<imgBoundary> ImgOutlineTracer::ToPixelBoundary(const cmTracedBoundary& boundary)
{
    if (boundary.size() < 3)
        return nullptr;
    const auto whole = [](double v) { return std::abs(v) < 1e9 && v == std::floor(v); };
    auto pixels = std::make_unique<imgBoundary>();
    double twice = 0.0;
    for (size_t i = 0; i < boundary.size(); ++i) {
        const gePoint2& a = boundary[i];
        const gePoint2& b = boundary[(i + 1) % boundary.size()];
        if (!whole(a.x) || !whole(a.y))
            return nullptr;
        // Sums twice the signed area: (0,0), (2,0), (2,1), (0,1) gives 4, and the same corners in
        // reverse give -4, which marks a hole.
        twice += a.x * b.y - b.x * a.y;
        // A chain of corners only is walked one unit at a time along its straight edges.
        const int x0 = int(a.x), y0 = int(a.y), x1 = int(b.x), y1 = int(b.y);
        if (x0 != x1 && y0 != y1)
            return nullptr;
        const int steps = std::abs(x1 - x0) + std::abs(y1 - y0);
        const int sx = (x1 > x0) - (x1 < x0), sy = (y1 > y0) - (y1 < y0);
        // Adds the start of an edge but not its end, which the next edge adds: (0,0) to (3,0)
        // gives x 0, 1 and 2. A repeated point has no steps and adds nothing.
        for (int s = 0; s < steps; ++s)
            pixels->Add(x0 + s * sx, y0 + s * sy);
    }
    if (pixels->GetCount() < 3)
        return nullptr;
    pixels->SetHole(twice < 0);
    return pixels;
}

std::unique_ptr<kdContour> ImgOutlineTracer::FitBoundary(const cmTracedBoundary& boundary)
{
    if (boundary.size() < 3)
        return nullptr;
    if (std::unique_ptr<imgBoundary> pixels = ToPixelBoundary(boundary))
        return m_fitter.Fit(pixels.get(), true, true, true, true);
    auto contour = std::make_unique<kdContour>(0.0);
    contour->MoveTo2D(boundary.front());
    for (size_t i = 1; i < boundary.size(); ++i)
        contour->LineTo2D(boundary[i]);
    contour->LineTo2D(boundary.front());
    return contour;
}
