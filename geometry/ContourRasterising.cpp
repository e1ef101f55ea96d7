#include "geometry/ContourRasterising.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

namespace {

bool MaskAndBoxUsable(const utMonoBitmap* mask, const geBox2& box)
{
    if (!mask || mask->width <= 0 || mask->height <= 0 || mask->widthBytes * 8 < mask->width ||
        mask->bits.size() < size_t(mask->widthBytes) * size_t(mask->height))
        return false;
    return !box.isUnset() && box.width() > 0.0 && box.height() > 0.0 && std::isfinite(box.width()) &&
           std::isfinite(box.height());
}

// The polygons of a call, in cell units with the cell centres at whole numbers, each one's
// closing edge implied.
class PolygonFill {
public:
    PolygonFill(const utMonoBitmap& mask, const geBox2& box)
        : m_cellWidth(box.width() / mask.width), m_cellHeight(box.height() / mask.height), m_origin(box.min)
    {
    }

    double Tolerance() const { return (m_cellWidth + m_cellHeight) / 4.0; }

    // Adds the contour's polygon, closed by its first point, each point rounded to the nearest
    // cell centre; false, nothing added, when it has fewer than minPoints points.
    bool Add(const kdContour& contour, int minPoints)
    {
        const int count = contour.GetPolyline(m_scratch, Tolerance());
        if (count < minPoints)
            return false;
        m_starts.push_back(m_points.size());
        for (int i = 0; i < count; ++i)
            m_points.push_back(ToCell(m_scratch[size_t(i)]));
        if (!gePoint2::isNear(m_scratch[size_t(count) - 1], m_scratch[0], 1e-8))
            m_points.push_back(ToCell(m_scratch[0]));
        return true;
    }
    bool IsEmpty() const { return m_starts.empty(); }

    // Sets the bits of the cells inside and of the one-pixel outline of every polygon. The
    // crossings of every row are gathered in one array, counted first so that each row gets its
    // own stretch, then sorted and filled pairwise.
    void Fill(utMonoBitmap& mask) const
    {
        FillInside(mask);
        for (size_t k = 0; k < m_starts.size(); ++k) {
            const size_t begin = m_starts[k];
            const size_t end = k + 1 < m_starts.size() ? m_starts[k + 1] : m_points.size();
            for (size_t i = begin; i < end; ++i)
                DrawEdge(mask, m_points[i], m_points[i + 1 < end ? i + 1 : begin]);
        }
    }

private:
    // A point in cell units, rounded half up to a cell centre (cell c's centre is at c). Half up
    // on both sides of 0, so a point left of or below the box rounds off the mask as one inside
    // rounds to its nearest cell.
    gePoint2 ToCell(const gePoint2& p) const
    {
        return {std::floor((p.x - m_origin.x) / m_cellWidth + 0.5),
                std::floor((p.y - m_origin.y) / m_cellHeight + 0.5)};
    }

    void FillInside(utMonoBitmap& mask) const
    {
        const int rows = mask.height;
        std::vector<size_t> rowStart(size_t(rows) + 1, 0);
        ForEachEdge(rows, [&](const gePoint2&, const gePoint2&, int first, int last) {
            for (int r = first; r <= last; ++r)
                ++rowStart[size_t(r) + 1];
        });
        for (int r = 0; r < rows; ++r)
            rowStart[size_t(r) + 1] += rowStart[size_t(r)];
        std::vector<double> crossings(rowStart[size_t(rows)]);
        std::vector<size_t> next(rowStart.begin(), rowStart.end() - 1);
        ForEachEdge(rows, [&](const gePoint2& a, const gePoint2& b, int first, int last) {
            const double slope = (b.x - a.x) / (b.y - a.y);
            for (int r = first; r <= last; ++r) {
                const double x = a.x + (r - a.y) * slope;
                // Only coordinates near overflow give no number; the sort needs one.
                crossings[next[size_t(r)]++] = std::isnan(x) ? a.x : x;
            }
        });
        for (int r = 0; r < rows; ++r) {
            double* begin = crossings.data() + rowStart[size_t(r)];
            double* end = crossings.data() + rowStart[size_t(r) + 1];
            if (begin == end)
                continue;
            std::sort(begin, end);
            uint8_t* row = mask.bits.data() + size_t(r) * size_t(mask.widthBytes);
            for (double* p = begin; p + 1 < end; p += 2)
                SetSpan(row, mask.width, FirstCellFrom(p[0], mask.width), FirstCellFrom(p[1], mask.width));
        }
    }

    // The cells of the line from a to b (whole cell coordinates): along its longer axis one cell
    // for each whole coordinate, across it the nearest cell, both ends included; the walk keeps to
    // the part inside the mask.
    static void DrawEdge(utMonoBitmap& mask, const gePoint2& a, const gePoint2& b)
    {
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            return;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const bool alongX = std::abs(dx) >= std::abs(dy);
        const double from = alongX ? std::min(a.x, b.x) : std::min(a.y, b.y);
        const double to = alongX ? std::max(a.x, b.x) : std::max(a.y, b.y);
        const int extent = alongX ? mask.width : mask.height;
        const int across = alongX ? mask.height : mask.width;
        const double first = std::max(from, 0.0), last = std::min(to, double(extent - 1));
        if (first > last)
            return;
        const double slope = alongX ? (dx != 0 ? dy / dx : 0.0) : (dy != 0 ? dx / dy : 0.0);
        const double origin = alongX ? a.x : a.y, base = alongX ? a.y : a.x;
        for (int i = static_cast<int>(std::ceil(first)); i <= static_cast<int>(last); ++i) {
            const double other = std::floor(base + (i - origin) * slope + 0.5);
            if (!(other >= 0.0 && other < across))
                continue;
            if (alongX)
                mask.Set(i, static_cast<int>(other));
            else
                mask.Set(static_cast<int>(other), i);
        }
    }

    // The first cell whose centre is at x or beyond, clamped to 0 .. width.
    static int FirstCellFrom(double x, int width)
    {
        if (!(x > 0.0))
            return 0;
        const double c = std::ceil(x);
        return c >= width ? width : static_cast<int>(c);
    }

    // Bits first .. last - 1 of a row, most significant bit first.
    static void SetSpan(uint8_t* row, int width, int first, int last)
    {
        last = std::min(last, width);
        if (first >= last)
            return;
        const int firstByte = first >> 3, lastByte = (last - 1) >> 3;
        const uint8_t head = uint8_t(0xFF >> (first & 7));
        const uint8_t tail = uint8_t(0xFF << (7 - ((last - 1) & 7)));
        if (firstByte == lastByte) {
            row[firstByte] |= uint8_t(head & tail);
            return;
        }
        row[firstByte] |= head;
        if (lastByte > firstByte + 1)
            std::memset(row + firstByte + 1, 0xFF, size_t(lastByte - firstByte - 1));
        row[lastByte] |= tail;
    }

    // visit(a, b, first row, last row) for every edge that crosses the centre line of a row:
    // a row's centre counts when it lies in [lower y, upper y), so a vertex on a centre line is
    // met once by the two edges through it and horizontal edges are never met.
    template <class Visit> void ForEachEdge(int rows, Visit&& visit) const
    {
        for (size_t k = 0; k < m_starts.size(); ++k) {
            const size_t begin = m_starts[k];
            const size_t end = k + 1 < m_starts.size() ? m_starts[k + 1] : m_points.size();
            for (size_t i = begin; i < end; ++i) {
                const gePoint2& a = m_points[i];
                const gePoint2& b = m_points[i + 1 < end ? i + 1 : begin];
                const double low = std::min(a.y, b.y), high = std::max(a.y, b.y);
                if (!(low < high) || high <= 0.0 || low >= rows || !std::isfinite(low) || !std::isfinite(high) ||
                    !std::isfinite(a.x) || !std::isfinite(b.x))
                    continue;
                const int first = low <= 0.0 ? 0 : static_cast<int>(std::ceil(low));
                const double top = std::ceil(high) - 1.0;
                const int last = top >= rows - 1 ? rows - 1 : static_cast<int>(top);
                if (first <= last)
                    visit(a, b, first, last);
            }
        }
    }

    double m_cellWidth;
    double m_cellHeight;
    gePoint2 m_origin;
    std::vector<gePoint2> m_points;
    std::vector<size_t> m_starts;
    std::vector<gePoint2> m_scratch;
};

bool ContourUsable(const kdContour* contour) { return contour && !contour->IsEmpty() && !contour->IsPoint(); }

} // namespace

bool RasteriseContour(utMonoBitmap* mask, const geBox2& box, const kdContour* contour)
{
    if (!MaskAndBoxUsable(mask, box) || !ContourUsable(contour))
        return false;
    try {
        PolygonFill fill(*mask, box);
        if (!fill.Add(*contour, 3))
            return false;
        fill.Fill(*mask);
    } catch (const std::bad_alloc&) {
        return false; // the fill allocates everything before it sets a bit
    }
    return true;
}

bool RasteriseContourGroup(utMonoBitmap* mask, const geBox2& box, const kdContourGroup* group)
{
    if (!MaskAndBoxUsable(mask, box) || !group || group->IsEmpty())
        return false;
    std::vector<const kdContour*> closed;
    for (const kdContour* contour : group->GetContourList())
        if (ContourUsable(contour) && contour->IsClosed())
            closed.push_back(contour);
    if (closed.empty())
        return false;
    if (closed.size() == 1)
        return RasteriseContour(mask, box, closed.front());
    try {
        PolygonFill fill(*mask, box);
        for (const kdContour* contour : closed)
            fill.Add(*contour, 3);
        if (fill.IsEmpty())
            return false;
        fill.Fill(*mask);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
