#include "components/cmOutlineTracer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "foundation/imaging/imgIndexedImage.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"

namespace {

// Edge directions on the pixel-corner lattice, anticlockwise: a left turn is the next one.
enum Direction : uint8_t { PlusX = 0, PlusY = 1, MinusX = 2, MinusY = 3 };
constexpr int StepX[4] = {1, 0, -1, 0};
constexpr int StepY[4] = {0, 1, 0, -1};

// The shoelace area of the closed chain, positive for an anticlockwise one.
double SignedArea(const cmTracedBoundary& points)
{
    double twice = 0.0;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
        twice += points[j].x * points[i].y - points[i].x * points[j].y;
    return twice / 2.0;
}

class PlainOutlineTracer : public cmOutlineTracer {
public:
    void SetTraceCornerLimit(double limit) override { m_cornerLimit = std::clamp(limit, 0.1, 5.0); }
    bool TraceColour(const imgIndexedImage& image, int index, double minimumArea, utProgressBar* progress,
                     std::vector<cmTracedBoundary>& boundaries) override;
    std::unique_ptr<kdContour> FitBoundary(const cmTracedBoundary& boundary) override;

private:
    double m_cornerLimit = 1.0;
};

bool PlainOutlineTracer::TraceColour(const imgIndexedImage& image, int index, double minimumArea,
                                     utProgressBar* progress, std::vector<cmTracedBoundary>& boundaries)
{
    boundaries.clear();
    if (!image.HasData() || index < 0 || index > 255)
        return false;
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int lattice = width + 1;
    auto inRegion = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < width && y < height && image.Get(x, y) == index;
    };
    // One bit per outgoing edge of each lattice vertex; every edge has the region on its left.
    std::vector<uint8_t> edges(static_cast<size_t>(lattice) * (height + 1), 0);
    auto vertex = [&](int x, int y) -> uint8_t& { return edges[x + static_cast<size_t>(y) * lattice]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!inRegion(x, y))
                continue;
            if (!inRegion(x, y - 1))
                vertex(x, y) |= 1 << PlusX;
            if (!inRegion(x + 1, y))
                vertex(x + 1, y) |= 1 << PlusY;
            if (!inRegion(x, y + 1))
                vertex(x + 1, y + 1) |= 1 << MinusX;
            if (!inRegion(x - 1, y))
                vertex(x, y + 1) |= 1 << MinusY;
        }

    for (int y = 0; y <= height; ++y) {
        if (progress && !progress->SetPercentProgress(static_cast<int>(100.0 * y / (height + 1)))) {
            boundaries.clear();
            return false;
        }
        for (int x = 0; x <= width; ++x) {
            while (vertex(x, y)) {
                // Start on the lowest edge of the vertex; it stays marked until the loop comes back
                // to it, so that the turn rule can recognise it.
                const int startDirection = std::countr_zero(static_cast<unsigned>(vertex(x, y)));
                cmTracedBoundary points;
                int cx = x, cy = y, direction = startDirection;
                for (;;) {
                    if (direction != startDirection || cx != x || cy != y)
                        vertex(cx, cy) &= static_cast<uint8_t>(~(1 << direction));
                    cx += StepX[direction];
                    cy += StepY[direction];
                    // Left turns first: at a vertex where two regions meet corner to corner they
                    // keep each region to itself (4-connected).
                    int next = -1;
                    for (int turn : {1, 0, 3})
                        if (vertex(cx, cy) & (1 << ((direction + turn) & 3))) {
                            next = (direction + turn) & 3;
                            break;
                        }
                    if (next < 0)
                        break; // cannot happen on a well-formed edge set
                    if (next != direction)
                        points.emplace_back(cx, cy);
                    if (cx == x && cy == y && next == startDirection) {
                        vertex(x, y) &= static_cast<uint8_t>(~(1 << startDirection));
                        break;
                    }
                    direction = next;
                }
                if (std::abs(SignedArea(points)) >= minimumArea)
                    boundaries.push_back(std::move(points));
            }
        }
    }
    return !boundaries.empty();
}

std::unique_ptr<kdContour> PlainOutlineTracer::FitBoundary(const cmTracedBoundary& boundary)
{
    if (boundary.size() < 3)
        return nullptr;
    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D(boundary.front());
    for (size_t i = 1; i < boundary.size(); ++i)
        contour->LineTo2D(boundary[i]);
    contour->LineTo2D(boundary.front());
    return contour;
}

PlainOutlineTracer& PlainTracer()
{
    static PlainOutlineTracer tracer;
    return tracer;
}

cmOutlineTracer* g_tracer = nullptr;

} // namespace

cmOutlineTracer& GetOutlineTracer() { return g_tracer ? *g_tracer : PlainTracer(); }

cmOutlineTracer* InstallOutlineTracer(cmOutlineTracer* tracer)
{
    cmOutlineTracer* old = g_tracer ? g_tracer : &PlainTracer();
    g_tracer = tracer == &PlainTracer() ? nullptr : tracer;
    return old;
}

bool HasInstalledOutlineTracer() { return g_tracer != nullptr; }
