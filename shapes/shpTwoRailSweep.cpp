/*
 * Sweeps cross sections along a pair of rails and draws the surface into a height grid. The
 * constructor flattens both rails, AddCrossSection keeps the sections in order along rail 1, and
 * Build draws a band between each two neighbouring sections through RenderStrip, either whole or
 * one span at a time. Divisions turns lengths into row and column counts, so the step sets how
 * dense the mesh is. Caps are worked out cell by cell and only fill cells that are still empty,
 * which is why they come after the strips.
 */
#include "shapes/shpTwoRailSweep.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/gePlanar.h"
#include "foundation/ge/gePoint.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "foundation/services/AppProgress.h"
#include "geometry/ContourRasterising.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdSpan.h"
#include "shapes/shpBlendInterpolator.h"
#include "shapes/shpCrossSection.h"

using ge_planar::XY;

namespace {

// A cell with this value is empty. The caps and the contour fill write only to such cells.
constexpr float NoHeight = utFloatGrid::NoValue;

bool IsUsable(const kdContour* contour) { return contour && !contour->IsEmpty() && !contour->IsPoint(); }

// A carriage on the rail, moved from its start by the distance.
kdContourCarriage CarriageAt(const kdContour& rail, double distance)
{
    kdContourCarriage carriage(0, 0.0);
    // A distance of zero or less leaves the carriage at its starting place.
    if (distance > 0.0)
        carriage.Move(&rail, distance);
    return carriage;
}

} // namespace

// One band of the mesh: sections a and b, where they sit on the rails, and the fractions of the
// gap the band spans at each (a whole section spans 0 to 1).
struct shpTwoRailSweep::Strip {
    const shpCrossSection* a;
    const shpCrossSection* b;
    // Fractions of rail length: p1A and p1B on rail 1 for sections a and b, p2A and p2B on rail 2.
    // RenderStrip raises the a side to at least 0 and cuts the b side to at most 1.
    double p1A, p1B, p2A, p2B;
    // Index of the span to draw, or -1 for the whole section.
    int span;
    double a0, a1, b0, b1;
    // Columns across the band; each row holds one point more than this.
    int across;
};

shpTwoRailSweep::shpTwoRailSweep(const kdContour* rail1, bool reverse1, const kdContour* rail2, bool reverse2,
                                 double tolerance, double step, double blendFactor)
    : m_blend(std::make_unique<shpBlendInterpolator>(blendFactor)), m_tolerance(tolerance), m_step(step)
{
    // The negated comparisons also turn away NaN, which a test for <= 0 would let through.
    if (!IsUsable(rail1) || !IsUsable(rail2) || !(tolerance > 0.0) || !(step > 0.0))
        return;
    // The sweep keeps polylines of its own, so reversing them below leaves the caller's contours
    // as they were.
    m_rail1 = rail1->CreateSubdividedPolyline(tolerance, 0.0);
    m_rail2 = rail2->CreateSubdividedPolyline(tolerance, 0.0);
    if (!m_rail1 || !m_rail2) {
        m_rail1.reset();
        m_rail2.reset();
        return;
    }
    // Both rails are walked from their starts together, so they have to run the same way for the
    // rows to join matching places.
    if (reverse1)
        m_rail1->Reverse();
    if (reverse2)
        m_rail2->Reverse();
}

// Defined here because unique_ptr needs the complete section and blend types to delete them, and
// the header only declares them.
shpTwoRailSweep::~shpTwoRailSweep() = default;

int shpTwoRailSweep::Divisions(double length) const
{
    // One division for every full three steps: with a step of 0.5, a length of 10 gives 10 / 1.5 =
    // 6.67, hence 6.
    const double d = length / (3.0 * m_step);
    // Short, zero, negative and NaN lengths give 1, so callers can divide by the result. Lengths
    // that would give 1e9 or more also fall back to 1, which keeps the cast within the range of
    // int.
    return d >= 1.0 && d < 1e9 ? static_cast<int>(d) : 1;
}

bool shpTwoRailSweep::AddCrossSection(const kdContour* contour, double position1, double position2, bool easeIn,
                                      bool easeOut)
{
    if (!IsUsable(contour))
        return false;
    std::unique_ptr<shpCrossSection> section;
    try {
        section = std::make_unique<shpCrossSection>(contour, position1, position2, true, m_step / 5.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!section->IsValid())
        return false;
    section->SetEaseIn(easeIn);
    section->SetEaseOut(easeOut);
    // Finds the first section at or beyond position1. The builders take neighbours in this list as
    // the two ends of a band, so it has to stay sorted. Adding 0.5 to sections at 0, 0.5 and 1
    // puts the new one at index 1. The rail-2 position plays no part in the order.
    const auto at = std::find_if(m_sections.begin(), m_sections.end(),
                                 [&](const auto& s) { return s->GetPosition1() >= position1; });
    m_sections.insert(at, std::move(section));
    return true;
}

bool shpTwoRailSweep::AllSameSpanCount() const
{
    if (m_sections.size() < 2)
        return false;
    const int count = m_sections.front()->GetSpanCount();
    return std::all_of(m_sections.begin(), m_sections.end(), [&](const auto& s) { return s->GetSpanCount() == count; });
}

double shpTwoRailSweep::GetRailGap() const
{
    if (IsInvalid() || !(m_step > 0.0))
        return 0.0;
    const double length1 = m_rail1->GetPolylineLength(), length2 = m_rail2->GetPolylineLength();
    // The longer rail sets one count for both, and each rail then moves by its own share: with k =
    // 10, lengths of 100 and 50 advance by 10 and 5 a time.
    const int k = Divisions(std::max(length1, length2));
    kdContourCarriage c1(0, 0.0), c2(0, 0.0);
    double gap = 0.0;
    for (int i = 0; i < k; ++i) {
        gap = std::max(gap, (c2.GetPoint(m_rail2.get()) - c1.GetPoint(m_rail1.get())).length());
        c1.Move(m_rail1.get(), length1 / k);
        c2.Move(m_rail2.get(), length2 / k);
    }
    return gap;
}

bool shpTwoRailSweep::Build(bool scaleWithWidth, bool sweepBetweenSpans, bool startCap, bool endCap, cmMeshModel* grid,
                            utProgressBar* progress)
{
    if (IsInvalid() || m_sections.empty() || !grid || grid->IsEmpty())
        return false;
    bool ok;
    // Spans are paired by index between neighbouring sections, so sections with differing counts
    // can only be swept whole.
    if (sweepBetweenSpans && AllSameSpanCount() && m_sections.front()->GetSpanCount() >= 2)
        ok = BuildBetweenSpans(scaleWithWidth, *grid, progress);
    else
        ok = BuildWholeSections(scaleWithWidth, *grid, progress);
    // AddCap leaves cells that already hold a height alone, so it has to see the finished strips.
    if (startCap)
        AddCap(true, scaleWithWidth, 1.0, *grid);
    if (endCap)
        AddCap(false, scaleWithWidth, 1.0, *grid);
    return ok;
}

bool shpTwoRailSweep::BuildWholeSections(bool scaleWithWidth, cmMeshModel& grid, utProgressBar* progress)
{
    const double gap = GetRailGap();
    if (!(gap > 0.0))
        return false;
    // One column count, taken from the widest gap, serves every strip, so that the points of two
    // strips fall at the same fractions along the section they share.
    const int across = std::max(2, Divisions(gap));
    if (m_sections.size() == 1) {
        // A lone section stands at both ends and covers the full length of the rails whatever its
        // own positions are. Its profile therefore stays the same all the way, apart from any
        // scaling.
        const shpCrossSection* s = m_sections.front().get();
        return RenderStrip({s, s, 0, 1, 0, 1, -1, 0, 1, 0, 1, across}, scaleWithWidth, grid, progress);
    }
    // Only the stretches between neighbours are swept; rail before the first section or after the
    // last gets no strip.
    for (size_t i = 0; i + 1 < m_sections.size(); ++i) {
        const shpCrossSection* a = m_sections[i].get();
        const shpCrossSection* b = m_sections[i + 1].get();
        const Strip strip{
            a, b, a->GetPosition1(), b->GetPosition1(), a->GetPosition2(), b->GetPosition2(), -1, 0, 1, 0, 1, across};
        if (!RenderStrip(strip, scaleWithWidth, grid, progress))
            return false;
    }
    return true;
}

bool shpTwoRailSweep::BuildBetweenSpans(bool scaleWithWidth, cmMeshModel& grid, utProgressBar* progress)
{
    const double length1 = m_rail1->GetPolylineLength(), length2 = m_rail2->GetPolylineLength();
    const int spans = m_sections.front()->GetSpanCount();
    bool ok = true;
    // Each span takes two passes over the section pairs. The first finds its greatest width, the
    // second draws it with the one column count that follows, so its strips line up from pair to
    // pair.
    for (int j = 0; j < spans; ++j) {
        // The widest this span gets between the rails.
        double widest = 0.0;
        for (size_t i = 0; i + 1 < m_sections.size(); ++i) {
            const shpCrossSection& a = *m_sections[i];
            const shpCrossSection& b = *m_sections[i + 1];
            double a0 = 0, a1 = 1, b0 = 0, b1 = 1;
            a.GetPositions(j, &a0, &a1);
            b.GetPositions(j, &b0, &b1);
            const double from1 = length1 * std::max(a.GetPosition1(), 0.0);
            const double from2 = length2 * std::max(a.GetPosition2(), 0.0);
            const double travel1 = length1 * std::min(b.GetPosition1(), 1.0) - from1;
            const double travel2 = length2 * std::min(b.GetPosition2(), 1.0) - from2;
            // The start, travel and row count are worked out as in RenderStrip, so the width is
            // measured at the very stations where the rows will lie.
            const int k = Divisions(std::max(travel1, travel2));
            kdContourCarriage c1 = CarriageAt(*m_rail1, from1), c2 = CarriageAt(*m_rail2, from2);
            for (int station = 0; station <= k; ++station) {
                const double v = double(station) / k;
                // The share of the gap this span takes here. For a span from 0.2 to 0.5 at a and
                // from 0.2 to 0.8 at b, half way gives 0.65 - 0.2 = 0.45; a gap of 20 then makes
                // it 9 wide.
                const double across = (a1 + v * (b1 - a1)) - (a0 + v * (b0 - a0));
                const double g = (c2.GetPoint(m_rail2.get()) - c1.GetPoint(m_rail1.get())).length();
                widest = std::max(widest, std::fabs(across) * g);
                // There are k + 1 stations but only k moves, so nothing moves after the last one.
                if (station < k) {
                    c1.Move(m_rail1.get(), travel1 / k);
                    c2.Move(m_rail2.get(), travel2 / k);
                }
            }
        }
        // A span without width anywhere has nothing to draw, and skipping it does not fail the
        // build.
        if (!(widest > 0.0))
            continue;
        const int across = std::max(2, Divisions(widest));
        for (size_t i = 0; i + 1 < m_sections.size(); ++i) {
            const shpCrossSection* a = m_sections[i].get();
            const shpCrossSection* b = m_sections[i + 1].get();
            Strip strip{
                a, b,     a->GetPosition1(), b->GetPosition1(), a->GetPosition2(), b->GetPosition2(), j, 0, 1, 0,
                1, across};
            a->GetPositions(j, &strip.a0, &strip.a1);
            b->GetPositions(j, &strip.b0, &strip.b1);
            if (!RenderStrip(strip, scaleWithWidth, grid, progress)) {
                ok = false;
                break;
            }
        }
    }
    return ok;
}

bool shpTwoRailSweep::RenderStrip(const Strip& s, bool scaleWithWidth, cmMeshModel& grid, utProgressBar* progress)
{
    const int n = s.across;
    // Two rows are enough: the one last finished and the one being filled.
    std::vector<gePoint3> previous, current;
    try {
        previous.resize(static_cast<size_t>(n) + 1);
        current.resize(static_cast<size_t>(n) + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const double length1 = m_rail1->GetPolylineLength(), length2 = m_rail2->GetPolylineLength();
    const double from1 = length1 * std::max(s.p1A, 0.0), from2 = length2 * std::max(s.p2A, 0.0);
    const double travel1 = length1 * std::min(s.p1B, 1.0) - from1;
    const double travel2 = length2 * std::min(s.p2B, 1.0) - from2;
    const int rows = Divisions(std::max(travel1, travel2));
    kdContourCarriage c1 = CarriageAt(*m_rail1, from1), c2 = CarriageAt(*m_rail2, from2);
    for (int k = 0; k <= rows; ++k) {
        // Moving before the row is worked out puts row 0 at section a and the last row at section
        // b.
        if (k > 0) {
            c1.Move(m_rail1.get(), travel1 / rows);
            c2.Move(m_rail2.get(), travel2 / rows);
        }
        const double v = double(k) / rows;
        const gePoint2 r1 = c1.GetPoint(m_rail1.get()), r2 = c2.GetPoint(m_rail2.get());
        const gePoint2 gapVector = r2 - r1;
        const double gap = gapVector.length();
        // The edges of the band slide linearly between their fractions at a and b. With a gap
        // vector of (10, 0) and fractions of 0.2 and 0.4, the start half way along lies 3 from
        // rail 1.
        const gePoint2 start = r1 + gapVector * (s.a0 + v * (s.b0 - s.a0));
        const gePoint2 end = r1 + gapVector * (s.a1 + v * (s.b1 - s.a1));
        // The ease curves shape the heights alone; the edges and the width run linearly with v.
        const double beta = m_blend->GetValue(v, s.a->GetEaseOut(), s.b->GetEaseIn());
        const double width = s.a->GetWidth() + v * (s.b->GetWidth() - s.a->GetWidth());
        // A gap of 30 over a section 20 wide scales the heights by 1.5. A width of zero leaves
        // them unscaled, which avoids a division by zero.
        const double sigma = scaleWithWidth && width > 0.0 ? gap / width : 1.0;
        for (int i = 0; i <= n; ++i) {
            const double u = double(i) / n;
            const double hA = s.a->GetHeight(s.span, u), hB = s.b->GetHeight(s.span, u);
            const gePoint2 p = start + (end - start) * u;
            current[static_cast<size_t>(i)] = gePoint3(p.x, p.y, (hA + (hB - hA) * beta) * sigma);
        }
        if (k > 0) {
            // Each quad between the rows is split along the diagonal from previous[i] to current[i
            // + 1], an edge both triangles share.
            for (int i = 0; i < n; ++i) {
                grid.RenderTriangle(previous[i], previous[i + 1], current[i + 1], true);
                grid.RenderTriangle(previous[i], current[i + 1], current[i], true);
            }
            // A strip of fewer than 100 rows never steps the progress, so it cannot be cancelled
            // part way.
            if (progress && k % 100 == 0 && !progress->StepProgress())
                return false;
        }
        // The finished row becomes the previous one and the older buffer is overwritten next, so
        // no row needs a new allocation.
        std::swap(previous, current);
    }
    return true;
}

// Rolls the end profile round the chord between the two rail ends. Each cell is dropped onto the
// chord, the profile height at its foot serves as a radius, and the cell takes the height of that
// circle at its distance from the chord.
void shpTwoRailSweep::AddCap(bool atStart, bool scaleWithWidth, double capScale, cmMeshModel& grid) const
{
    if (IsInvalid() || m_sections.empty())
        return;
    const kdSpan* first = atStart ? m_rail1->FirstSpan() : m_rail1->LastSpan();
    if (!first)
        return;
    const gePoint2 p = XY(atStart ? m_rail1->StartPoint() : m_rail1->EndPoint());
    const gePoint2 q = XY(atStart ? m_rail2->StartPoint() : m_rail2->EndPoint());
    // A point past the end of rail 1, used only to tell which side of the chord faces away from
    // the sweep.
    const gePoint2 outward = atStart ? p - first->GetStartTangent(true) : p + first->GetEndTangent(true);
    const shpCrossSection& section = atStart ? *m_sections.front() : *m_sections.back();
    // Rails that meet within a step leave no chord to roll round, and the division by the gap
    // below needs a length above zero.
    if (gePoint2::isNear(p, q, m_step))
        return;
    const bool outwardLeft = gePoint2::sideOf(outward, p, q) == 1;
    const gePoint2 chord = q - p;
    const double gap = chord.length();
    // The unit normal to the left of the chord: a chord of (10, 0) gives (0, 1). It is flipped
    // when outward lies to the right.
    gePoint2 d(-chord.y / gap, chord.x / gap);
    if (!outwardLeft)
        d = -d;
    // Heights may be negative, so the larger magnitude sets how far the cap can reach.
    const double highest = std::max(std::fabs(section.GetMinHeight()), std::fabs(section.GetMaxHeight()));
    // A flat profile has nothing to roll. The width test also keeps the divisor below from being
    // zero.
    if (highest < 0.00001 || m_step > section.GetWidth())
        return;
    const double sigma = scaleWithWidth ? gap / section.GetWidth() : 1.0;
    d *= sigma * capScale;
    geBox2 box;
    for (const gePoint2& corner : {p, q, p + d * highest, q + d * highest})
        box.extend(corner);
    int firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
    if (!grid.GetCellRange(box, firstColumn, firstRow, lastColumn, lastRow))
        return;
    const double ox = grid.GetOriginX(), oy = grid.GetOriginY();
    const double cx = grid.GetCellSizeX(), cy = grid.GetCellSizeY();
    const int columns = grid.GetColumns();
    float* cells = grid.GetData();
    const int rows = lastRow - firstRow + 1;
    const double nearSquared = m_step * m_step;
    // Each call writes only to its own row, so the rows do not depend on each other.
    cmGridLoops::ForEachRow(rows, int64_t(rows) * (lastColumn - firstColumn + 1), [&](int k) {
        const int row = firstRow + k;
        float* line = cells + static_cast<size_t>(row) * columns;
        const double y = oy + row * cy;
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const gePoint2 h(ox + c * cx, y);
            double tau = 0.0;
            if (!gePoint2::projectsOntoSegment(h, p, q, &tau))
                continue;
            const gePoint2 foot = p + chord * tau;
            const double wSquared = (h - foot).lengthSquared();
            // Cells on the sweep's side are passed over unless they lie within one step of the
            // chord, where empty cells along the seam can still be filled.
            if (IsPointLeftOfLine(h, p, q) != outwardLeft && wSquared > nearSquared)
                continue;
            const double w = std::sqrt(wSquared);
            const double height = section.GetProfileHeight(tau) * sigma;
            // Beyond the radius there is no surface, and this test also keeps the square root
            // below from going negative.
            if (!(w < std::fabs(height)) || line[c] != NoHeight)
                continue;
            // A profile height of 5 gives 5 on the chord, sqrt(25 - 9) = 4 at a distance of 3, and
            // falls towards 0 at 5. A negative height gives the same curve downwards.
            const float z = static_cast<float>(std::sqrt(height * height - wSquared));
            line[c] = height < 0.0 ? -z : z;
        }
    });
    // The cells were written through the raw data pointer, so the grid has to be told that its
    // minimum and maximum may have changed.
    grid.InvalidateMinMax();
}

bool shpTwoRailSweep::FillInsideContour(const kdContour* contour, float height, cmMeshModel* grid)
{
    // Filling with NoHeight would leave the cells as empty as before, so it is refused along with
    // missing input.
    if (!contour || !contour->IsClosed() || !grid || height == NoHeight)
        return false;
    const int columns = grid->GetColumns(), rows = grid->GetRows();
    utMonoBitmap mask;
    if (!InitMonoBitmap(mask, columns, rows))
        return false;
    geBox2 bounds;
    grid->GetBounds(bounds);
    if (!RasteriseContour(&mask, bounds, contour))
        return false;
    // Only the mask decides what is inside, so cells filled here do not spread the fill further.
    // Where windows overlap, a cell already filled is simply no longer empty.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (!mask.IsSet(c, r))
                continue;
            for (int row = std::max(r - 2, 0); row <= std::min(r + 1, rows - 1); ++row)
                for (int column = std::max(c - 2, 0); column <= std::min(c + 1, columns - 1); ++column)
                    if (grid->Get(column, row) == NoHeight)
                        grid->SetHeight(column, row, height);
        }
    return true;
}
