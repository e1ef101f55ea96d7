// Building the band parts of curves, repairing folded strips, and removing overlaps over a whole set.
#include "offset/apx/ApxCheck.h"
#include "offset/apx/ApxTolerance.h"
#include "offset/apx/ApxVertex.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace apx {

namespace {

// v->next is read after f(v) returns, so f may replace the vertex's parts but must not free or
// unlink the vertex. A null link ends the walk just as the sentinel does.
template <class F> void forEachVertex(const TPartCurve& curve, F f)
{
    for (ApxVertex* v = curve.sentinel->next; v && v != curve.sentinel; v = v->next)
        f(v);
}

} // namespace

// Offsets are signed, positive to the left, and left must exceed right. A band containing the
// curve gets discs and a strip on either side; a band lying wholly to one side gets rings and one
// strip per segment. A false result means some strip did not form, yet the remaining vertices are
// still built.
bool buildTParts(const TPartCurve& curve)
{
    const double m_dl = curve.left, m_dr = curve.right;
    APX_CHECK(m_dr < m_dl);
    bool ok = true;
    forEachVertex(curve, [&](ApxVertex* v) {
        // Old parts go first, so a rebuild leaves none behind, not even on the last vertex of an
        // open curve, which gets no new ones.
        v->corner.reset();
        v->leftStrip.reset();
        v->rightStrip.reset();
        ApxVertex* next = nextVertex(v);
        if (!next)
            return; // an open curve's last vertex
        ApxVertex* prev = prevVertex(v);
        const Point e = unit(next->point() - v->point());
        // The first vertex of an open curve has no incoming segment; using the outgoing direction
        // makes both normals equal.
        const Point d = prev ? unit(v->point() - prev->point()) : e;
        const Point nIn = perp(d), nOut = perp(e);
        const int cls = v->cornerClass;
        if (m_dl >= 0 && m_dr <= 0) {
            // Strips leave a gap on the outer side of a turn, which is the right side of a left
            // turn, so the disc takes that side's offset. On the inner side the strips meet at the
            // mitre.
            if (cls == CornerLeft && m_dr < 0)
                v->corner = std::make_unique<TDisc>(v, nIn, nOut, m_dr);
            else if (cls == CornerRight && m_dl > 0)
                v->corner = std::make_unique<TDisc>(v, nIn, nOut, m_dl);
            if (m_dl != 0)
                v->leftStrip = std::make_unique<TTrapez>(v, next, m_dl);
            if (m_dr != 0)
                v->rightStrip = std::make_unique<TTrapez>(v, next, m_dr);
            return;
        }
        // Here both offsets have the same sign, so the sign of m_dl tells the band's side. With
        // left = 5 and right = 2, a right turn gets a ring from radius 2 to 5 and a left turn gets
        // none.
        if ((cls == CornerLeft && m_dl < 0) || (cls == CornerRight && m_dl > 0))
            v->corner = std::make_unique<TRing>(v, nIn, nOut, m_dl, m_dr);
        bool formed = true;
        auto strip = std::make_unique<TTrapez>(v, next, m_dl, m_dr, formed);
        ok = ok && formed;
        (m_dl > 0 ? v->leftStrip : v->rightStrip) = std::move(strip);
    });
    return ok;
}

// Run after buildTParts. Where a strip collapsed to a triangle, the parts before and after it are
// cut back to its apex so that they do not reach past it. Clipping a neighbouring triangle turns
// it into a trapezoid, so the walk then no longer treats that one as collapsed.
void repairCollapsedStrips(const TPartCurve& curve)
{
    forEachVertex(curve, [&](ApxVertex* v) {
        ApxVertex* prev = prevVertex(v);
        ApxVertex* next = nextVertex(v);
        for (int side = 0; side < 2; ++side) {
            TTrapez* strip = side == 0 ? v->leftStrip.get() : v->rightStrip.get();
            if (!strip || !strip->isTriangle())
                continue;
            const Point apex = strip->apex();
            // On the inner side of a turn the neighbours are strips; on its outer side the corner part.
            const int outerTurn = side == 0 ? CornerRight : CornerLeft;
            auto neighbourStrip = [&](ApxVertex* w) -> TPart* {
                return side == 0 ? static_cast<TPart*>(w->leftStrip.get()) : w->rightStrip.get();
            };
            TPart* before = v->cornerClass == outerTurn ? v->corner.get() : (prev ? neighbourStrip(prev) : nullptr);
            // The end argument names the side facing the triangle: 1 is the far end of the part
            // before, 0 the near end of the part after.
            if (before)
                before->clipTo(apex, 1);
            if (next) {
                TPart* after = next->cornerClass == outerTurn ? next->corner.get() : neighbourStrip(next);
                if (after)
                    after->clipTo(apex, 0);
            }
        }
    });
}

void freeTParts(const TPartCurve& curve)
{
    forEachVertex(curve, [](ApxVertex* v) {
        v->corner.reset();
        v->leftStrip.reset();
        v->rightStrip.reset();
    });
}

// The factor falls as the number of parts grows, so the cell count rises more slowly than n alone
// would make it. The limits are exclusive: 2999 gives 0.008, 3000 gives 0.0015.
double tpartDensityFactor(long long n)
{
    if (n < 3000)
        return 0.008;
    if (n < 10000)
        return 0.0015;
    if (n < 30000)
        return 0.001;
    if (n < 100000)
        return 0.0008;
    return 0.0004;
}

// Splits the grid by the area's aspect ratio, kept between 0.1 and 10. For n = 100, averages of 1
// and 1, w = 800 and h = 200: a = 2, b = 0.5, m = 4, so 80 by 20 cells. That is 1600 against a
// limit of 400, so both counts are halved to 40 by 10.
TPartGridSize tpartGridSize(long long n, double avgSegment, double avgWidth, double w, double h)
{
    double a = h > 0 ? std::sqrt(w / h) : 10.0;
    double b;
    if (!(a > 0.1)) {
        a = 0.1;
        b = 10;
    } else if (a >= 10) {
        a = 10;
        b = 0.1;
    } else {
        b = 1 / a;
    }
    const double denominator = avgSegment + avgWidth;
    TPartGridSize size;
    if (!(denominator > 0) || n <= 0)
        return size;
    const double m = tpartDensityFactor(n) * (w + h) / denominator;
    const double root = std::sqrt(static_cast<double>(n));
    // Far more cells than parts only costs memory; the limit also keeps the counts inside an int.
    const double limit = std::max(1.0, 4.0 * static_cast<double>(n));
    double cols = std::max(1.0, std::trunc(a * m * root));
    double rows = std::max(1.0, std::trunc(b * m * root));
    if (cols * rows > limit) {
        const double f = std::sqrt(limit / (cols * rows));
        cols = std::max(1.0, std::trunc(cols * f));
        rows = std::max(1.0, std::trunc(rows * f));
    }
    size.columns = static_cast<int>(cols);
    size.rows = static_cast<int>(rows);
    return size;
}

namespace {

// The cell range of [lo, hi] along one axis of the grid.
void cellRange(double lo, double hi, double origin, double cell, int count, int& first, int& last)
{
    // An area without extent along this axis has a single usable cell, and dividing by its size
    // must be avoided.
    if (!(cell > 0)) {
        first = last = 0;
        return;
    }
    // Finds the cell by division, then corrects it by at most one where rounding missed. With
    // origin 0 and cell size 2, a bound at 4 lands in cell 1 as lo and in cell 2 as hi, so boxes
    // that touch on a cell border still share a cell.
    auto locate = [&](double probe, double value) {
        int c = static_cast<int>(std::clamp((probe - origin) / cell, 0.0, static_cast<double>(count - 1)));
        if (c > 0 && value < origin + c * cell)
            --c;
        else if (c < count - 1 && value > origin + (c + 1) * cell)
            ++c;
        return c;
    };
    first = locate(lo - 1e-12, lo);
    last = locate(hi + 1e-12, hi);
}

} // namespace

// Pairs are shrunk in place until they separate. On false, the shrinking done so far remains in
// the parts.
bool resolveTPartOverlaps(std::span<const TPartCurve> curves)
{
    std::vector<TPartBox> boxes;
    long long n = 0;
    double segmentSum = 0, widthSum = 0;
    for (const TPartCurve& curve : curves) {
        long long count = 0;
        forEachVertex(curve, [&](ApxVertex* v) {
            ++count;
            const int cornerSide = v->cornerClass == CornerRight ? 1 : -1;
            if (v->corner)
                boxes.emplace_back(v->corner.get(), cornerSide);
            if (v->leftStrip)
                boxes.emplace_back(v->leftStrip.get(), 1);
            if (v->rightStrip)
                boxes.emplace_back(v->rightStrip.get(), -1);
        });
        n += count;
        segmentSum += count * curve.meanSegmentLength;
        const bool twoSided = curve.left >= 0 && curve.right <= 0;
        // A two-sided band is made of two strips per segment, so their mean width counts: left 3
        // and right -1 give 2.
        widthSum += count * (twoSided ? (curve.left - curve.right) / 2 : curve.left - curve.right);
    }
    if (boxes.size() < 2 || n == 0)
        return true;
    TPartBox all;
    for (const TPartBox& b : boxes)
        for (int k = 0; k < 8; ++k)
            all.bounds[k] = std::min(all.bounds[k], b.bounds[k]);
    // Odd bounds hold negated maxima, so the largest x is -bounds[1].
    const double x0 = all.bounds[0], y0 = all.bounds[2];
    const double w = -all.bounds[1] - x0, h = -all.bounds[3] - y0;
    const TPartGridSize size = tpartGridSize(n, segmentSum / n, widthSum / n, w, h);
    const double cellW = w / size.columns, cellH = h / size.rows;
    std::vector<std::vector<int>> cells(static_cast<size_t>(size.columns) * size.rows);
    // A box goes into all the cells its range covers, so one pair may be met in several cells. The
    // cell lists are not rebuilt when parts shrink.
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TPartBox& b = boxes[i];
        int c0, c1, r0, r1;
        cellRange(b.bounds[0], -b.bounds[1], x0, cellW, size.columns, c0, c1);
        cellRange(b.bounds[2], -b.bounds[3], y0, cellH, size.rows, r0, r1);
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r)
                cells[static_cast<size_t>(c) * size.rows + r].push_back(static_cast<int>(i));
    }
    // A single closed curve's left parts never meet its right parts across the input.
    const bool anySide = !(curves.size() == 1 && curves[0].closed);
    for (const std::vector<int>& cell : cells) {
        for (size_t k = 0; k < cell.size(); ++k) {
            for (size_t l = k + 1; l < cell.size(); ++l) {
                TPartBox& a = boxes[cell[k]];
                TPartBox& b = boxes[cell[l]];
                if (a.side != b.side && !anySide)
                    continue;
                if (!a.overlaps(b))
                    continue;
                if (!resolvePartPair(a, b))
                    return false;
                // Later pairs compare these bounds, so they must follow the shrunken part.
                if (a.dirty)
                    a.recompute();
                if (b.dirty)
                    b.recompute();
            }
        }
    }
    return true;
}

} // namespace apx
