/*
 * Redraws small parts of a relief into a view's pixel image and presents just the rectangle that
 * changed. The two draw functions turn a world box or a set of capsules into window pixels, have
 * the relief render these and answer the touched rectangle, which the caller then hands to
 * PresentGrownRect. Capsules go through a convex outline of their projected corners, which is
 * turned into one span of columns per row. The picture class pairs the shown texture with a clean
 * one; Bind must succeed before Snapshot can refresh the clean one.
 */
#include "view3d/k3dReliefRegion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "view3d/k3dGraphicsView.h"

bool DrawReliefRegion(rlfDrawableRelief& relief, const geBox3& box, k3dIGraphicsView& view, utPixelRect& rect)
{
    if (box.isUnset() || !view.ProjectBox(box, rect, true))
        return false;
    // The projected box may hang over the window's edge, so it is cut before the relief is asked
    // for those pixels.
    view.ClampRect(rect);
    relief.RenderRegionForView(rect.left, rect.top, rect.right, rect.bottom, view, false);
    return true;
}

namespace {

struct PixelPoint {
    double x, y;
};

// Twice the signed area of the triangle o, a, b: positive when the path turns one way, negative
// the other way and zero on a straight line. For (0,0), (1,0), (1,1) it is 1.
double Cross(const PixelPoint& o, const PixelPoint& a, const PixelPoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex outline of the points, counter-clockwise (monotone chain).
std::vector<PixelPoint> Outline(std::vector<PixelPoint> points)
{
    // The chains below rely on points sorted by x, with ties broken by y.
    std::sort(points.begin(), points.end(),
              [](const PixelPoint& a, const PixelPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3)
        return points;
    std::vector<PixelPoint> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Dropping the middle point at zero as well removes repeated points and points along a
        // straight side.
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    // The second chain runs back from the right. The limit t keeps it from removing points of the
    // first chain, whose last point is its start.
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    // The second chain ends on the starting point again, so that repeat is cut off. The four
    // corners of a unit square reach k = 5 and leave 4 points.
    hull.resize(k - 1);
    return hull;
}

// Widens the spans of rows first.. with the x the outline takes within each row's band of a pixel
// either side: edge by edge, each edge's part inside the band (its ends there, or where it
// crosses the band's edges).
void WidenSpansByOutline(const std::vector<PixelPoint>& outline, int first, int last, std::vector<double>& left,
                         std::vector<double>& right)
{
    // The edges alone suffice, because a convex shape takes its smallest and largest x within a
    // band on its border. Both vectors need one entry for each row from first to last.
    const size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        const PixelPoint& p = outline[i];
        const PixelPoint& q = outline[(i + 1) % n];
        const double low = std::min(p.y, q.y), high = std::max(p.y, q.y);
        // Rounded outwards, so a row may be included whose band misses the edge; the test inside
        // the loop skips it.
        const int from = std::max(first, int(std::floor(low - 1.0))), to = std::min(last, int(std::ceil(high + 1.0)));
        for (int y = from; y <= to; ++y) {
            // The edge's part with y - 1 <= y' <= y + 1.
            const double bandLow = std::max(low, y - 1.0), bandHigh = std::min(high, y + 1.0);
            if (bandLow > bandHigh)
                continue;
            double x0 = p.x, x1 = q.x;
            // A level edge would divide by zero, so both its ends count as they are. Otherwise an
            // edge from (0,0) to (10,10) gives row 5 the x from 4 to 6.
            if (high > low) {
                x0 = p.x + (q.x - p.x) * (bandLow - p.y) / (q.y - p.y);
                x1 = p.x + (q.x - p.x) * (bandHigh - p.y) / (q.y - p.y);
            }
            const size_t k = size_t(y - first);
            left[k] = std::min({left[k], x0, x1});
            right[k] = std::max({right[k], x0, x1});
        }
    }
}

} // namespace

bool DrawReliefCapsules(rlfDrawableRelief& relief, const k3dReliefCapsule* capsules, int count, k3dIGraphicsView& view,
                        utPixelRect& rect)
{
    const int width = view.GetWidth(), height = view.GetHeight();
    if (!capsules || count <= 0 || width <= 0 || height <= 0)
        return false;
    // A disc's outline: a regular polygon round it, its sides touching the circle of reach.
    constexpr int kSides = 16;
    // The corners must lie further out than the reach for the sides to touch the circle; with 16
    // sides the factor is about 1.02.
    const double grow = 1.0 / std::cos(std::numbers::pi / kSides);
    // The main view's own projection, else its box projection (rounded to pixels) point by point.
    const auto* main = dynamic_cast<const k3dGraphicsView*>(&view);
    const auto project = [&](const gePoint3& p, PixelPoint& out) {
        if (main) {
            const gePoint4 q = main->GetJobToWindow() * gePoint4(p);
            // A point at or behind the eye has no place in the window; the negated test also
            // refuses a w that is not a number.
            if (!(q.w > 0.0))
                return false;
            out = {q.x / q.w, double(height - 1) - q.y / q.w};
            return std::isfinite(out.x) && std::isfinite(out.y);
        }
        utPixelRect at;
        if (!view.ProjectBox(geBox3(p, p), at, false))
            return false;
        out = {double(at.left), double(at.top)};
        return true;
    };
    // One span per window row, started inside out so that the first capsule on the row sets it.
    // Nothing is rendered until the whole list has projected, so a failure midway leaves the image
    // untouched.
    std::vector<int> starts(size_t(height), INT_MAX), ends(size_t(height), INT_MIN);
    int top = INT_MAX, bottom = INT_MIN;
    for (int n = 0; n < count; ++n) {
        const k3dReliefCapsule& c = capsules[n];
        // The negated forms refuse a reach or height that is not a number, along with negative
        // reaches and swapped heights.
        if (!(c.reach >= 0) || !(c.low <= c.high))
            return false;
        std::vector<PixelPoint> points;
        points.reserve(4 * kSides);
        // Two discs of 16 corners at two heights give 64 points, whose hull covers the whole
        // projected capsule.
        for (const gePoint2& centre : {c.a, c.b})
            for (int k = 0; k < kSides; ++k) {
                const double angle = 2 * std::numbers::pi * k / kSides;
                const double x = centre.x + grow * c.reach * std::cos(angle);
                const double y = centre.y + grow * c.reach * std::sin(angle);
                for (const double z : {c.low, c.high}) {
                    PixelPoint at{};
                    if (!project(gePoint3(x, y, z), at))
                        return false;
                    points.push_back(at);
                }
            }
        const std::vector<PixelPoint> outline = Outline(std::move(points));
        double lowest = 1e300, highest = -1e300;
        for (const PixelPoint& p : outline) {
            lowest = std::min(lowest, p.y);
            highest = std::max(highest, p.y);
        }
        // A corner may be rounded to its pixel: a pixel more every way.
        const int first = int(std::clamp(std::floor(lowest) - 1, 0.0, double(height)));
        const int last = int(std::clamp(std::ceil(highest) + 1, -1.0, double(height - 1)));
        if (first > last || outline.empty())
            continue;
        std::vector<double> left(size_t(last - first + 1), 1e300), right(size_t(last - first + 1), -1e300);
        WidenSpansByOutline(outline, first, last, left, right);
        for (int y = first; y <= last; ++y) {
            const size_t k = size_t(y - first);
            if (left[k] > right[k])
                continue;
            // The span is half open: an outline from 10.4 to 20.2 gives 9 to 23, so the last
            // column is 22.
            const int from = int(std::clamp(std::floor(left[k]) - 1, 0.0, double(width)));
            const int to = int(std::clamp(std::ceil(right[k]) + 2, 0.0, double(width)));
            if (from >= to)
                continue;
            // A row keeps a single span, so the columns between two separate capsules on it are
            // rendered too.
            starts[size_t(y)] = std::min(starts[size_t(y)], from);
            ends[size_t(y)] = std::max(ends[size_t(y)], to);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (top > bottom)
        return false;
    // Rows between the capsules that none of them touches stay inside out here, and the loop for
    // the rectangle passes over them.
    const std::vector<int> rowStarts(starts.begin() + top, starts.begin() + bottom + 1);
    const std::vector<int> rowEnds(ends.begin() + top, ends.begin() + bottom + 1);
    relief.RenderRowsForView(top, rowStarts, rowEnds, view);
    int left = INT_MAX, right = INT_MIN;
    for (size_t k = 0; k < rowStarts.size(); ++k)
        if (rowEnds[k] > rowStarts[k]) {
            left = std::min(left, rowStarts[k]);
            right = std::max(right, rowEnds[k] - 1);
        }
    rect = {left, top, right, bottom};
    return true;
}

bool PresentGrownRect(k3dIGraphicsView& view, const utPixelRect& rect, int grow)
{
    const int width = view.GetWidth(), height = view.GetHeight();
    utPixelRect grown{rect.left - grow, rect.top - grow, rect.right + grow, rect.bottom + grow};
    // Tested before clamping, which could otherwise turn a rectangle outside the window into one
    // on its border. The edges are inclusive, hence right < 0 but left >= width.
    if (width <= 0 || height <= 0 || grown.right < 0 || grown.bottom < 0 || grown.left >= width || grown.top >= height)
        return false;
    view.ClampRect(grown);
    if (auto* main = dynamic_cast<k3dGraphicsView*>(&view))
        main->PresentRect(grown);
    else
        view.ShowImageRect(grown);
    return true;
}

// Defined here because the owning pointer needs the complete texture class, which the header only
// declares.
k3dReliefPictures::k3dReliefPictures() = default;
k3dReliefPictures::~k3dReliefPictures() = default;

bool k3dReliefPictures::Bind(rlfDrawableRelief* relief, KorvaneModelManager* models)
{
    m_shown = m_clean = nullptr;
    // Frees the copy of an earlier binding, so a pointer taken from Clean before this call may no
    // longer be used.
    m_own.reset();
    k3dTextureImage* shown = relief ? relief->GetTextureImage() : nullptr;
    if (!shown || !shown->HasPicture())
        return false;
    m_shown = shown;
    // The base picture is taken as the clean one only at the same size as the shown one, since
    // pixels are copied between the two.
    if (models && relief == models->GetCompositeRelief() && shown == models->GetDisplayTexture())
        if (k3dTextureImage* base = models->GetBaseTexture(); base && base->HasPicture() &&
                                                              base->GetWidth() == shown->GetWidth() &&
                                                              base->GetHeight() == shown->GetHeight())
            m_clean = base;
    if (!m_clean) {
        // The copy keeps the picture's layout over the cells (its pixels per cell).
        m_own = shown->Clone(false);
        if (!m_own) {
            m_shown = nullptr;
            return false;
        }
        m_clean = m_own.get();
    }
    // The clean picture starts out equal to the shown one; with the manager's base picture this
    // overwrites the pixels in that picture.
    return Snapshot();
}

bool k3dReliefPictures::Snapshot() { return m_shown && m_clean && m_clean->CopyPixels(*m_shown); }
