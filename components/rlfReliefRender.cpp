// The relief's software render and pick: every pixel's ray is clipped to the relief's box, walked
// cell by cell along a Bresenham line from the cell it enters to the cell it leaves, and the first
// cell it passes under is shaded (surface light, or the material light in the inlay colour for a
// cut cell, or the side light on the grid's border). A ray that enters through the bottom of the
// box sees the underside of the cell there; one that misses may show the grid's footprint on the
// base plane. Rows are independent, so they run on all processors with the serial result.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "components/cmGridLoops.h"
#include "components/k3dLighting.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/k3dIGraphicsView.h"
#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

// The pixels of a region render each worker thread takes at least: a brush's few rows are shared
// among as many threads as pay for their start.
constexpr int64_t kPixelsPerRegionThread = 128;

constexpr float NoValue = utFloatGrid::NoValue;

// The part [t0, t1] of the segment o + t d, t in [0, 1], inside the box; false when none is.
bool ClipSegment(const geBox3& box, const gePoint3& o, const gePoint3& d, double& t0, double& t1)
{
    t0 = 0.0;
    t1 = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double origin = o[axis], step = d[axis];
        const double low = box.min[axis], high = box.max[axis];
        if (step == 0.0) {
            if (origin < low || origin > high)
                return false;
            continue;
        }
        double a = (low - origin) / step, b = (high - origin) / step;
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1)
            return false;
    }
    return true;
}

int Channel(int32_t colour, int shift) { return (colour >> shift) & 0xFF; }

int32_t Pack(int red, int green, int blue) { return (red << 16) | (green << 8) | blue; }

// weight x a + (1 - weight) x b, each channel floored and at most 255.
int32_t Blend(int32_t a, int32_t b, double weight)
{
    int out[3];
    for (int i = 0; i < 3; ++i) {
        const double v = std::floor(weight * Channel(a, 16 - 8 * i) + (1.0 - weight) * Channel(b, 16 - 8 * i));
        out[i] = int(std::clamp(v, 0.0, 255.0));
    }
    return Pack(out[0], out[1], out[2]);
}

gePoint3 Unit(const gePoint3& v)
{
    const double length = v.length();
    return length > 0.0 ? v / length : v;
}

} // namespace

// What one render or pick needs of the relief, worked out once.
struct rlfDrawableRelief::Cast {
    const rlfDrawableRelief& relief;
    int columns = 0, rows = 0;
    double cellX = 1, cellY = 1, originX = 0, originY = 0, zBase = 0;
    const float* cells = nullptr;
    float lowest = 0;      // the grid's lowest height, relative
    float empty = NoValue; // what a cell without height reads as: the plate's top, relative, while shown
    // In the cells' own precision, so that a cell at the top less 0.001 is at the threshold.
    float low = -999999.9f, topThreshold = 0;
    geBox3 bounds, clip;

    enum class Seen { Nothing, Underside, Cell };
    struct Hit {
        Seen seen = Seen::Nothing;
        int column = 0, row = 0;
        double height = 0; // world Z
        gePoint3 entry;
    };

    explicit Cast(rlfDrawableRelief& r) : relief(r)
    {
        columns = r.GetColumns();
        rows = r.GetRows();
        cellX = r.GetCellSizeX();
        cellY = r.GetCellSizeY();
        originX = r.GetOriginX();
        originY = r.GetOriginY();
        zBase = r.GetZBase();
        cells = static_cast<const rlfDrawableRelief&>(r).GetData();
        if (r.m_thickness > 0.0f)
            low = r.m_surfaceZ - 0.999f * r.m_thickness + float(zBase);
        topThreshold = r.m_surfaceZ - 0.001f + float(zBase);
        bounds = r.k3dDrawable::GetBounds();
        // Found with the bounds: a pick or a small region must not pass over every cell.
        lowest = r.m_lowestHeight;
        if (r.m_plateShown)
            empty = float(r.m_plateTop - zBase);
        clip = bounds;
        if (!clip.isUnset()) {
            clip.min.z = std::min(clip.min.z, double(topThreshold));
            clip.max.z = std::max(clip.max.z, double(topThreshold));
        }
    }

    bool Inside(int c, int r) const { return c >= 0 && c < columns && r >= 0 && r < rows; }
    float Value(float h) const { return h == NoValue ? empty : h; }
    float Height(int c, int r) const { return Value(cells[c + int64_t(r) * columns]); }
    int ColumnOf(double x) const { return CellIndex((x - originX) / cellX); }
    int RowOf(double y) const { return CellIndex((y - originY) / cellY); }
    // floor(v), and -1 (outside every grid) for a point too far off to count in ints.
    static int CellIndex(double v)
    {
        v = std::floor(v);
        return v > -2.0e9 && v < 2.0e9 ? int(v) : -1;
    }

    // The first cell of the Bresenham line from (c0, r0) to (c1, r1) that the ray, its Z (relative)
    // running from z0 to z1, passes at or under; NoValue for none.
    float Walk(int c0, int r0, double z0, int c1, int r1, double z1, int& hitColumn, int& hitRow) const
    {
        const int dc = std::abs(c1 - c0), dr = std::abs(r1 - r0);
        const int n = std::max(dc, dr) + 1;
        if (n == 1) {
            if (!Inside(c0, r0))
                return NoValue;
            if (std::fabs(z1 - z0) < 2.0 * cellX && z0 > lowest && z1 > lowest)
                return NoValue;
            hitColumn = c0;
            hitRow = r0;
            return Height(c0, r0);
        }
        const double dz = (z1 - z0) / (n - 1);
        const int sc = c1 > c0 ? 1 : -1, sr = r1 > r0 ? 1 : -1;
        int c = c0, r = r0, error = dc - dr;
        double z = z0;
        if (Inside(c0, r0) && Inside(c1, r1)) {
            // The line between two cells of the grid stays in it: the cells by pointer, unchecked.
            const float* cell = cells + c0 + int64_t(r0) * columns;
            const int64_t rowStep = int64_t(sr) * columns;
            for (int i = 0; i < n - 1; ++i, z += dz) {
                const float h = Value(*cell);
                if (h != NoValue && z <= h) {
                    const int64_t at = cell - cells;
                    hitColumn = int(at % columns);
                    hitRow = int(at / columns);
                    return h;
                }
                const int twice = 2 * error;
                if (twice > -dr) {
                    error -= dr;
                    cell += sc;
                }
                if (twice < dc) {
                    error += dc;
                    cell += rowStep;
                }
            }
            const float h = Value(*cell);
            if (h != NoValue && (z <= h || z - h < 0.0001)) {
                hitColumn = c1;
                hitRow = r1;
                return h;
            }
            return NoValue;
        }
        for (int i = 0; i < n; ++i, z += dz) {
            if (Inside(c, r)) {
                const float h = Height(c, r);
                if (h != NoValue && (z <= h || (i == n - 1 && z - h < 0.0001))) {
                    hitColumn = c;
                    hitRow = r;
                    return h;
                }
            }
            const int twice = 2 * error;
            if (twice > -dr) {
                error -= dr;
                c += sc;
            }
            if (twice < dc) {
                error += dc;
                r += sr;
            }
        }
        return NoValue;
    }

    // The cast of the segment from o along d: the underside or the cell it meets, if any.
    Hit Trace(const gePoint3& o, const gePoint3& d) const
    {
        Hit hit;
        double t0 = 0, t1 = 0;
        if (clip.isUnset() || !ClipSegment(clip, o, d, t0, t1))
            return hit;
        const gePoint3 entry = o + d * t0, exit = o + d * t1;
        hit.entry = entry;
        const int ce = ColumnOf(entry.x), re = RowOf(entry.y);
        if (std::fabs(entry.z - bounds.min.z) < 0.001 && Inside(ce, re)) {
            const float h = Height(ce, re);
            if (h != NoValue && h + float(zBase) > low) {
                hit.seen = Seen::Underside;
                hit.column = ce;
                hit.row = re;
                return hit;
            }
        }
        int c = 0, r = 0;
        const float h = Walk(ce, re, entry.z - zBase, ColumnOf(exit.x), RowOf(exit.y), exit.z - zBase, c, r);
        if (h != NoValue && h + float(zBase) > low) {
            hit.seen = Seen::Cell;
            hit.column = c;
            hit.row = r;
            hit.height = h + float(zBase);
        }
        return hit;
    }

    gePoint3 CellPoint(int c, int r, double z) const { return gePoint3(originX + c * cellX, originY + r * cellY, z); }

    // Where the ray meets the base plane inside the grid.
    bool OnBasePlane(const gePoint3& o, const gePoint3& d, gePoint3& at, int& c, int& r) const
    {
        const gePoint3 u = Unit(d);
        if (u.z == 0.0)
            return false;
        const double t = (zBase - o.z) / u.z;
        at = o + u * t;
        c = ColumnOf(at.x);
        r = RowOf(at.y);
        return std::isfinite(at.x) && std::isfinite(at.y) && Inside(c, r);
    }
};

bool rlfDrawableRelief::Draw(IKorvaneGraphicsView* view)
{
    auto* view3d = dynamic_cast<k3dIGraphicsView*>(view);
    if (!view3d || !view3d->ShowSurfaces())
        return true;
    return Render(*view3d);
}

bool rlfDrawableRelief::Render(k3dIGraphicsView& view)
{
    const bool rendered = RenderRegionForView(0, 0, view.GetWidth(), view.GetHeight(), view, true);
    view.ShowImageRect(utPixelRect{0, 0, view.GetWidth(), view.GetHeight()});
    return rendered;
}

bool rlfDrawableRelief::RenderRegionForView(int x0, int y0, int x1, int y1, k3dIGraphicsView& view, bool parallel)
{
    m_renderParameters->SetupFromView(view);
    return RenderRegion(x0, y0, x1, y1, parallel);
}

bool rlfDrawableRelief::RenderAll()
{
    const k3dRenderParameters& p = *m_renderParameters;
    if (!p.pixelImage || !p.depthGrid || !p.camera)
        return false;
    return RenderRegion(0, 0, p.pixelImage->GetWidth(), p.pixelImage->GetHeight(), true);
}

bool rlfDrawableRelief::UpdateScreenRect(const geBox3& box, k3dIGraphicsView& view, utPixelRect& rect)
{
    if (!view.ProjectBox(box, rect, true))
        return false;
    rect.left -= 1;
    rect.top -= 1;
    rect.right += 1;
    rect.bottom += 1;
    view.ClampRect(rect);
    RenderRegionForView(rect.left, rect.top, rect.right, rect.bottom, view, false);
    view.ShowImageRect(rect);
    return true;
}

bool rlfDrawableRelief::RenderRowsForView(int y0, const std::vector<int>& starts, const std::vector<int>& ends,
                                          k3dIGraphicsView& view)
{
    m_renderParameters->SetupFromView(view);
    const size_t rows = std::min(starts.size(), ends.size());
    int x0 = INT_MAX, x1 = INT_MIN;
    for (size_t k = 0; k < rows; ++k)
        if (ends[k] > starts[k]) {
            x0 = std::min(x0, starts[k]);
            x1 = std::max(x1, ends[k]);
        }
    if (rows == 0 || x0 >= x1)
        return RenderRows(0, 0, 0, -1, nullptr, nullptr, 1);
    const int y1 = y0 + int(rows) - 1;
    // A brush's rows are few but each pixel casts a ray: past a few hundred of them the rows go
    // to worker threads too.
    int64_t pixels = 0;
    for (size_t k = 0; k < rows; ++k)
        pixels += std::max(0, ends[k] - starts[k]);
    const int threads = int(std::clamp<int64_t>(pixels / kPixelsPerRegionThread, 1, cmGridLoops::ThreadCount()));
    if (m_renderParameters->interactive)
        return RenderRows(x0, y0, x1, y1, nullptr, nullptr, threads);
    return RenderRows(x0, y0, x1, y1, starts.data(), ends.data(), threads);
}

bool rlfDrawableRelief::RenderRegion(int x0, int y0, int x1, int y1, bool parallel)
{
    return RenderRows(x0, y0, x1, y1, nullptr, nullptr, parallel ? cmGridLoops::ThreadCount() : 1);
}

bool rlfDrawableRelief::RenderRows(int x0, int y0, int x1, int y1, const int* starts, const int* ends, int threads)
{
    const k3dRenderParameters& p = *m_renderParameters;
    const int firstRow = y0;
    k3dImageBuffer* image = p.pixelImage;
    utFloatGrid* depths = p.depthGrid;
    if (!image || image->IsEmpty() || !depths || depths->IsEmpty())
        return false;
    const int width = image->GetWidth(), height = image->GetHeight();
    const bool depthFits = depths->GetColumns() >= width && depths->GetRows() >= height;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height - 1);

    if (p.materialTextureSet && !p.materialTextureFile.empty())
        SetTextureFile(p.materialTextureFile);
    else {
        if (m_ownsTexture)
            ClearTexture();
        m_colour = ColourRefToRgb(p.surfaceColour);
    }
    if (IsEmpty() || x0 >= x1 || y0 > y1)
        return true;

    const Cast cast(*this);
    const geBox3& bounds = cast.bounds;
    const gePoint3 eye = p.GetEyePoint(), viewDirection = p.GetViewDirection();
    gePoint3 lightDirection = p.lightDirection;
    if (p.headlight) {
        const double s = bounds.isUnset() ? 0.0 : bounds.max.y - bounds.min.y;
        const geMatrix4 toJob = p.GetViewTransform();
        const gePoint3 light = eye + (toJob.transformPoint(gePoint3(0, 0.4 * s, 0)) - toJob.transformPoint(gePoint3()));
        const gePoint3 centre = bounds.isUnset() ? gePoint3() : (bounds.min + bounds.max) * 0.5;
        lightDirection = centre - light;
    }
    k3dShader surface, material;
    surface.Prepare(m_surfaceLighting, m_colour, -lightDirection, -viewDirection);
    material.Prepare(m_materialLighting, ColourRefToRgb(p.inlayColour), -lightDirection, -viewDirection);
    const bool inlay = p.inlayMode && !m_noInlay;
    const int step = p.interactive ? 2 : 1;
    const int32_t top = ColourRefToRgb(p.topBackgroundColour), bottom = ColourRefToRgb(p.bottomBackgroundColour);
    const gePoint3 bottomLeft = p.GetBottomLeftPoint(), columnStep = p.GetColumnStep(), rowStep = p.GetRowStep();
    const bool perspective = p.perspective;
    const k3dTextureImage* texture = m_texture && m_texture->HasPicture() ? m_texture : nullptr;
    const bool lighting = m_lighting;
    const float tint = m_footprintTint;
    const int32_t tintColour = m_tintColour, reliefColour = m_colour;
    uint8_t* pixels = image->GetData();
    const int stride = image->GetStride();
    float* depthCells = depthFits ? depths->GetData() : nullptr;
    const int depthWidth = depths->GetColumns();

    auto cellColour = [&](int c, int r) {
        return texture ? ColourRefToRgb(texture->GetCellColour(c, r)) : reliefColour;
    };
    auto depthOf = [&](const gePoint3& at) { return float(p.GetWindowDepth(at)); };
    auto shade = [&](const gePoint3& at, int32_t background, float& depth) -> int32_t {
        gePoint3 o, d;
        if (perspective) {
            o = eye;
            d = (at - eye) * 10000.0;
        } else {
            o = at - viewDirection * 5000.0;
            d = viewDirection * 10000.0;
        }
        depth = 1.0f;
        const Cast::Hit hit = cast.Trace(o, d);
        if (hit.seen == Cast::Seen::Underside) {
            depth = depthOf(cast.CellPoint(hit.column, hit.row, hit.entry.z));
            const int32_t own = cellColour(hit.column, hit.row);
            return lighting ? surface.ShadeColour(gePoint3(0, 0, 1), own) : own;
        }
        if (hit.seen == Cast::Seen::Cell) {
            depth = depthOf(cast.CellPoint(hit.column, hit.row, hit.height));
            if (!lighting)
                return cellColour(hit.column, hit.row);
            gePoint3 normal;
            // The plate's top is flat inside its border.
            const bool plateTop = cast.empty != NoValue && hit.column > 0 && hit.column < cast.columns - 1 &&
                                  hit.row > 0 && hit.row < cast.rows - 1;
            if (plateTop)
                return surface.ShadeColour(gePoint3(0, 0, 1), cellColour(hit.column, hit.row));
            if (GetNormal(hit.column, hit.row, normal, true)) {
                if (inlay && float(hit.height) <= cast.topThreshold)
                    return material.Shade(normal);
                return surface.ShadeColour(normal, cellColour(hit.column, hit.row));
            }
            // The border: the side the cell faces, column first.
            int c = hit.column, r = hit.row;
            if (c < 1) {
                normal = gePoint3(-1, 0, 0);
                c = 0;
            } else if (c >= cast.columns - 1) {
                normal = gePoint3(1, 0, 0);
                c = cast.columns - 1;
            } else if (r < 1) {
                normal = gePoint3(0, -1, 0);
                r = 0;
            } else {
                normal = gePoint3(0, 1, 0);
                r = cast.rows - 1;
            }
            return surface.ShadeColour(normal, cellColour(c, r));
        }
        if (tint > 0.0f) {
            gePoint3 on;
            int c = 0, r = 0;
            if (cast.OnBasePlane(o, d, on, c, r))
                return Blend(tintColour, Blend(cellColour(c, r), background, 0.5), tint);
        }
        return background;
    };

    const int count = (y1 - y0) / step + 1;
    auto renderRow = [&](int k) {
        const int y = y0 + k * step;
        const int32_t background = p.shadedBackground ? Blend(bottom, top, double(y) / height) : top;
        const gePoint3 rowPoint = bottomLeft + rowStep * double(height - 1 - y);
        // Spans come with a pixel a step only.
        const int from = starts ? std::max(x0, starts[y - firstRow]) : x0;
        const int to = ends ? std::min(x1, ends[y - firstRow]) : x1;
        for (int x = from; x < to; x += step) {
            float depth = 1.0f;
            const int32_t colour = shade(rowPoint + columnStep * double(x), background, depth);
            const uint8_t rgba[4] = {uint8_t(Channel(colour, 16)), uint8_t(Channel(colour, 8)),
                                     uint8_t(Channel(colour, 0)), 255};
            for (int dy = 0; dy < step; ++dy) {
                const int row = height - 1 - (y + dy);
                if (row < 0)
                    break;
                for (int dx = 0; dx < step && x + dx < width; ++dx) {
                    std::memcpy(pixels + int64_t(row) * stride + int64_t(x + dx) * 4, rgba, 4);
                    if (depthCells)
                        depthCells[int64_t(row) * depthWidth + x + dx] = depth;
                }
            }
        }
    };
// Rows handed out one row step at a time in turn: the sky above a relief costs little, so
// blocks of neighbouring rows would leave some threads idle.
#pragma omp parallel for schedule(static, 1) num_threads(std::max(threads, 1)) if (threads > 1)
    for (int k = 0; k < count; ++k)
        renderRow(k);
    return true;
}

bool rlfDrawableRelief::Pick(k3dIGraphicsView* view, int x, int y, gePoint3& point, int& cellX, int& cellY,
                             bool* approximate)
{
    if (!view || IsEmpty())
        return false;
    gePoint3 f;
    view->PixelToWorld(utPixelPoint{x, y}, f);
    const gePoint3 direction = view->IsOrthographic() ? Unit(view->GetViewDirection()) : Unit(f - view->GetEyePoint());
    const gePoint3 o = f - direction * 10000.0, d = direction * 20000.0;
    const Cast cast(*this);
    const Cast::Hit hit = cast.Trace(o, d);
    if (hit.seen != Cast::Seen::Nothing) {
        point = hit.seen == Cast::Seen::Underside ? hit.entry : cast.CellPoint(hit.column, hit.row, hit.height);
        cellX = hit.column;
        cellY = hit.row;
        if (approximate)
            *approximate = false;
        return true;
    }
    if (!approximate)
        return false;
    gePoint3 on;
    int c = 0, r = 0;
    if (!cast.OnBasePlane(f, direction, on, c, r))
        return false;
    point = on;
    cellX = c;
    cellY = r;
    *approximate = true;
    return true;
}
