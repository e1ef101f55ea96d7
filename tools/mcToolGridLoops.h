#pragma once
// The cell loops that every tool shares when it cuts into a grid or rests on one; a kind differs
// only in the height of its profile at a squared distance from its axis. Internal to the tools'
// grid code.
//
// All in single precision, as the grid stores its heights (relative to its Z base); a cell
// stands at (origin x + column x cell width, origin y + row x cell height).
//
// A height is a callable object: operator()(d2) is the profile's height at squared distance d2,
// and Floor(dy2) a height no greater than operator()(d2) for any d2 >= dy2 within the tool (the
// height at the row's nearest point for a profile that rises outwards, -infinity when nothing is
// known); kFlat, when true, says the height is 0 everywhere. The loops pass over cells that the
// floor shows cannot change the answer; every cell they do read is worked exactly as a plain
// loop over the square would, so the results are the same bit for bit.

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "components/cmMeshModel.h"
#include "foundation/ge/gePoint.h"
#include "foundation/imaging/FastSqrt.h"
#include "tools/mcSampledCurve.h"
#include "tools/mcTool.h"

namespace mcToolGridLoops {

constexpr float kNoValue = utFloatGrid::NoValue;
// The running contact before any cell counted.
constexpr float kNoContact = -99999.0f;
constexpr float kNoFloor = -std::numeric_limits<float>::infinity();

// The horizontal distances of one row's cells from a point.
struct RowFrame {
    float originX, cellX, pointX;

    float Dx(int column) const { return originX + float(column) * cellX - pointX; }
    float DistanceSquared(int column, float dy2) const
    {
        const float dx = Dx(column);
        return dx * dx + dy2;
    }
    // Whether the run of cells within a radius can be found by stepping (RowSpans).
    bool Regular(float dy2) const
    {
        return std::isfinite(originX) && std::isfinite(pointX) && cellX > 0.0f && std::isfinite(cellX) &&
               std::isfinite(dy2);
    }
    bool Within(int column, float dy2, double radiusSquared) const
    {
        return !(DistanceSquared(column, dy2) > radiusSquared);
    }
};

// An integer near v held to first .. last, for starting a search.
inline int ClampedColumn(double v, int first, int last)
{
    if (!(v > double(first)))
        return first;
    if (!(v < double(last)))
        return last;
    return int(v);
}

// The columns of first .. last whose cells lie within the radius of the point, row by row, as
// the cell test decides it. Along a row dx grows with the column, so the squared distance falls
// to its least next to where dx turns non-negative and rises beyond: the columns within form one
// run around that least one, found from estimates by stepping. Where dx turns is the same for
// every row, so it is found once. Coordinates that are not finite (not Regular) give the whole
// range, for the cell test to decide each cell.
class RowSpans {
public:
    RowSpans(const RowFrame& frame, double radiusSquared, int first, int last)
        : m_frame(frame), m_radiusSquared(radiusSquared), m_first(first), m_last(last)
    {
        if (first > last || !frame.Regular(0.0f))
            return;
        m_centre = (double(frame.pointX) - double(frame.originX)) / double(frame.cellX);
        m_turn = ClampedColumn(m_centre, first, last);
        if (frame.Dx(m_turn) >= 0.0f) {
            while (m_turn > first && frame.Dx(m_turn - 1) >= 0.0f)
                --m_turn;
        } else {
            while (m_turn < last && frame.Dx(m_turn) < 0.0f)
                ++m_turn;
        }
    }

    // The run of the row at dy2 in lo .. hi; false when no cell of it lies within.
    bool Find(float dy2, int& lo, int& hi) const
    {
        const RowFrame& frame = m_frame;
        const int first = m_first, last = m_last;
        if (first > last)
            return false;
        if (!frame.Regular(dy2)) {
            lo = first;
            hi = last;
            return true;
        }
        const int turn = m_turn;
        int nearest = turn;
        if (turn > first && frame.DistanceSquared(turn - 1, dy2) < frame.DistanceSquared(turn, dy2))
            nearest = turn - 1;
        if (!frame.Within(nearest, dy2, m_radiusSquared))
            return false;

        const double reach = std::sqrt(std::max(m_radiusSquared - double(dy2), 0.0)) / double(frame.cellX);
        lo = ClampedColumn(std::ceil(m_centre - reach), first, nearest);
        if (frame.Within(lo, dy2, m_radiusSquared)) {
            while (lo > first && frame.Within(lo - 1, dy2, m_radiusSquared))
                --lo;
        } else {
            while (lo < nearest && !frame.Within(lo, dy2, m_radiusSquared))
                ++lo;
        }
        hi = ClampedColumn(std::floor(m_centre + reach), nearest, last);
        if (frame.Within(hi, dy2, m_radiusSquared)) {
            while (hi < last && frame.Within(hi + 1, dy2, m_radiusSquared))
                ++hi;
        } else {
            while (hi > nearest && !frame.Within(hi, dy2, m_radiusSquared))
                --hi;
        }
        return true;
    }

private:
    RowFrame m_frame;
    double m_radiusSquared;
    int m_first, m_last;
    double m_centre = 0.0;
    int m_turn = 0;
};

// Floors of a height by the top bits of the float pattern of d2, for the cut's inner loop: the
// entry of a pattern holds the height's floor at the least number with those bits, so no d2
// with them comes lower; patterns below the table share the floor at 0, and those above it (a
// distance beyond the table, or not a number) have none. Held in a float vector: the floor at
// 0, the first pattern, then one floor per pattern from the first.
class DistanceFloors {
public:
    static constexpr int kShift = 17; // 6 mantissa bits kept: floors within 1/64 in d2
    static constexpr int kBinades = 24;

    // A table for squared distances up to largestD2 and down to 2^-kBinades of it; false (and
    // no table) when largestD2 is not a positive finite number.
    template <class Height> static bool Make(const Height& height, float largestD2, std::vector<float>& table)
    {
        table.clear();
        if (!(largestD2 >= FLT_MIN) || !std::isfinite(largestD2))
            return false;
        const uint32_t last = std::bit_cast<uint32_t>(largestD2) >> kShift;
        const uint32_t first = last > uint32_t(kBinades << (23 - kShift)) ? last - (kBinades << (23 - kShift)) : 1;
        table.reserve(last - first + 3);
        table.push_back(height.Floor(0.0f));
        table.push_back(std::bit_cast<float>(first)); // the first pattern, stored with the floors
        for (uint32_t key = first; key <= last; ++key)
            table.push_back(height.Floor(std::bit_cast<float>(key << kShift)));
        return true;
    }

    explicit DistanceFloors(const std::vector<float>& table)
        : m_floors(table.data() + 2), m_atZero(table[0]), m_first(std::bit_cast<uint32_t>(table[1])),
          m_last(m_first + uint32_t(table.size()) - 3)
    {
    }
    float At(float d2) const
    {
        const uint32_t key = std::bit_cast<uint32_t>(d2) >> kShift;
        if (key < m_first)
            return m_atZero;
        return key <= m_last ? m_floors[key - m_first] : kNoFloor;
    }

private:
    const float* m_floors;
    float m_atZero;
    uint32_t m_first, m_last;
};

// Lowers every cell of the ranges within the radius of the tip to height(d2) + tip z, d2 the
// cell's squared horizontal distance from the tip; cells without data are left. True when a
// cell changed; the grid then forgets its cached range.
template <class Height> bool CutCells(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                                      double radiusSquared, cmMeshModel* grid, const Height& height,
                                      const DistanceFloors* floors = nullptr)
{
    float* cells = grid->GetData();
    const int64_t width = grid->GetColumns();
    const float originY = grid->GetOriginY(), cellY = grid->GetCellSizeY();
    const RowFrame frame{grid->GetOriginX(), grid->GetCellSizeX(), float(tip.x)};
    const float tipY = float(tip.y), tipZ = float(tip.z);
    const RowSpans spans(frame, radiusSquared, columns.first, columns.last);
    bool changed = false;
    for (int r = rows.first; r <= rows.last; ++r) {
        const float dy = originY + float(r) * cellY - tipY;
        const float dy2 = dy * dy;
        int lo = 0, hi = -1;
        if (!spans.Find(dy2, lo, hi))
            continue;
        // No cell of the row comes lower than this, so cells at or below it stay.
        const float lowest = height.Floor(dy2) + tipZ;
        float* row = cells + r * width;
        if constexpr (Height::kFlat) {
            // Every cell of a flat bottom comes to the same height: a loop without branches, which
            // the compiler runs several cells at a time.
            if (frame.Regular(dy2)) {
                int lowered = 0; // an int, not a bool, for the vectoriser
                for (int c = lo; c <= hi; ++c) {
                    const float cell = row[c];
                    const int lower = (cell > lowest) & (cell != kNoValue);
                    row[c] = lower ? lowest : cell;
                    lowered |= lower;
                }
                changed |= lowered != 0;
                continue;
            }
        }
        for (int c = lo; c <= hi; ++c) {
            const float cell = row[c];
            if (!(cell > lowest) || cell == kNoValue)
                continue;
            const float d2 = frame.DistanceSquared(c, dy2);
            if (d2 > radiusSquared || (floors && !(cell > floors->At(d2) + tipZ)))
                continue;
            const float z = height(d2) + tipZ;
            if (z < cell) {
                row[c] = z;
                changed = true;
            }
        }
    }
    if (changed)
        grid->InvalidateMinMax();
    return changed;
}

#if defined(__GNUC__)
// Four floats side by side, for four cells at once.
using FourFloats = float __attribute__((vector_size(16)));
#endif

// The highest cell with data of row[first .. last]; kNoFloor when there is none. Cells that are
// not numbers are left out: their candidate never counts. Four cells at a time without branches.
inline float HighestCell(const float* row, int first, int last)
{
    float highest = kNoFloor;
    int c = first;
#if defined(__GNUC__)
    using Four = float __attribute__((vector_size(16)));
    constexpr Four none = {kNoValue, kNoValue, kNoValue, kNoValue};
    constexpr Four lowest = {kNoFloor, kNoFloor, kNoFloor, kNoFloor};
    // Four running maxima, so that each waits on its own previous one only every fourth step.
    Four lanes[4] = {lowest, lowest, lowest, lowest};
    for (; c + 15 <= last; c += 16)
        for (int k = 0; k < 4; ++k) {
            Four v;
            std::memcpy(&v, row + c + 4 * k, sizeof v);
            const Four w = v != none ? v : lowest;
            lanes[k] = w > lanes[k] ? w : lanes[k];
        }
    for (; c + 3 <= last; c += 4) {
        Four v;
        std::memcpy(&v, row + c, sizeof v);
        const Four w = v != none ? v : lowest;
        lanes[0] = w > lanes[0] ? w : lanes[0];
    }
    const Four a = lanes[0] > lanes[1] ? lanes[0] : lanes[1], b = lanes[2] > lanes[3] ? lanes[2] : lanes[3];
    const Four both = a > b ? a : b;
    const float low = both[0] > both[1] ? both[0] : both[1], high = both[2] > both[3] ? both[2] : both[3];
    highest = low > high ? low : high;
#endif
    for (; c <= last; ++c) {
        const float v = row[c];
        const float w = v != kNoValue ? v : kNoFloor;
        highest = w > highest ? w : highest;
    }
    return highest;
}

// The search of ContactOfCells, in its steps: what every row shares (each run's least distance,
// the rows' floors), then row by row from the point's row outwards, each row passed over by its
// highest cell, then run by run, the runs that remain worked four cells at a time or one by one.
template <class Height> class CellContact {
public:
    CellContact(const gePoint2& point, float start, const mcCellRange& columns, const mcCellRange& rows,
                double radiusSquared, const cmMeshModel* grid, const Height& height)
        : m_cells(grid->GetData()), m_width(grid->GetColumns()), m_originY(grid->GetOriginY()),
          m_cellY(grid->GetCellSizeY()), m_frame{grid->GetOriginX(), grid->GetCellSizeX(), float(point.x)},
          m_pointY(float(point.y)), m_spans(m_frame, radiusSquared, columns.first, columns.last), m_rows(rows),
          m_radiusSquared(radiusSquared), m_height(height), m_best(start == kNoValue ? kNoContact : start),
          m_lo(columns.first), m_hi(columns.last), m_runCount(m_hi >= m_lo ? (m_hi - m_lo) / kRun + 1 : 0),
          m_keepRuns(m_runCount <= kMostRuns)
    {
        KeepRunDistances();
        // The float that d2 > radiusSquared compares as, for comparing floats four at a time.
        m_within = float(radiusSquared);
        if (double(m_within) > radiusSquared)
            m_within = std::nextafter(m_within, -std::numeric_limits<float>::infinity());
        KeepRowFloors();
    }

    float Find()
    {
        // From the point's row outwards: the contact is mostly found near the axis, and a high one
        // early lets more cells be passed over.
        const int middle = ClampedColumn(std::round((double(m_pointY) - double(m_originY)) / double(m_cellY)),
                                         m_rows.first, m_rows.last);
        for (int r = middle; r >= m_rows.first; --r)
            VisitRow(r);
        for (int r = middle + 1; r <= m_rows.last; ++r)
            VisitRow(r);
        return m_best == kNoContact ? kNoValue : m_best;
    }

private:
    static constexpr int kRun = 16;
    static constexpr int kMostRuns = 64; // rows longer than this many runs take their runs' maxima again
    static constexpr int kMostRows = 256;

    // Each run's least squared distance less dy2 (its dx squared at the end nearer the point, 0
    // when the point's column lies within it), the same for every row.
    void KeepRunDistances()
    {
        if (m_keepRuns)
            for (int k = 0; k < m_runCount; ++k) {
                const int first = m_lo + k * kRun, last = std::min(first + kRun - 1, m_hi);
                const float a = m_frame.Dx(first), b = m_frame.Dx(last);
                m_runDx2[k] = a >= 0.0f ? a * a : b <= 0.0f ? b * b : -1.0f;
            }
    }

    // The rows' floors four at a time where the height can take them so.
    void KeepRowFloors()
    {
#if defined(__GNUC__) && defined(__SSE__)
        if constexpr (requires(FourFloats dy2, FourFloats & out) { m_height.FloorFour(dy2, out); }) {
            if (m_rows.last - m_rows.first < kMostRows) {
                const FourFloats origin = {m_originY, m_originY, m_originY, m_originY};
                const FourFloats step = {m_cellY, m_cellY, m_cellY, m_cellY};
                const FourFloats at = {m_pointY, m_pointY, m_pointY, m_pointY};
                for (int r = m_rows.first; r <= m_rows.last; r += 4) {
                    const FourFloats row = {float(r), float(r + 1), float(r + 2), float(r + 3)};
                    const FourFloats dy = origin + row * step - at;
                    FourFloats floors;
                    m_height.FloorFour(dy * dy, floors);
                    const int count = std::min(4, m_rows.last - r + 1);
                    std::memcpy(m_rowFloors + (r - m_rows.first), &floors, sizeof(float) * size_t(count));
                }
                m_floorsKept = true;
            }
        }
#endif
    }

    // The cells lo .. hi one by one; a cell no higher than the contact so far plus the floor
    // cannot raise it.
    void VisitCells(const float* row, int lo, int hi, float dy2, float floor)
    {
        for (int c = lo; c <= hi; ++c) {
            const float cell = row[c];
            if (cell - floor <= m_best || cell == kNoValue)
                continue;
            const float d2 = m_frame.DistanceSquared(c, dy2);
            if (d2 > m_radiusSquared)
                continue;
            const float candidate = cell - m_height(d2);
            if (candidate > m_best)
                m_best = candidate;
        }
    }

    // A whole run of kRun cells from first.
    void VisitRun(const float* row, int first, float dy2, float floor)
    {
#if defined(__GNUC__) && defined(__SSE__)
        if constexpr (requires(FourFloats d2, FourFloats & out) { m_height.Four(d2, out); }) {
            float candidates[kRun];
            const RowFrame& frame = m_frame;
            const FourFloats origin = {frame.originX, frame.originX, frame.originX, frame.originX};
            const FourFloats step = {frame.cellX, frame.cellX, frame.cellX, frame.cellX};
            const FourFloats at = {frame.pointX, frame.pointX, frame.pointX, frame.pointX};
            const FourFloats rowY2 = {dy2, dy2, dy2, dy2};
            const FourFloats none = {kNoValue, kNoValue, kNoValue, kNoValue};
            const FourFloats reach = {m_within, m_within, m_within, m_within};
            const FourFloats lowest = {kNoFloor, kNoFloor, kNoFloor, kNoFloor};
            for (int k = 0; k < kRun; k += 4) {
                const int c = first + k;
                const FourFloats column = {float(c), float(c + 1), float(c + 2), float(c + 3)};
                const FourFloats dx = origin + column * step - at;
                const FourFloats d2 = dx * dx + rowY2;
                FourFloats v;
                std::memcpy(&v, row + c, sizeof v);
                const auto counts = (v != none) & ~(d2 > reach);
                FourFloats h;
                m_height.Four(d2, h);
                const FourFloats candidate = counts ? v - h : lowest;
                std::memcpy(candidates + k, &candidate, sizeof candidate);
            }
            for (int k = 0; k < kRun; ++k)
                if (candidates[k] > m_best)
                    m_best = candidates[k];
            return;
        }
#endif
        VisitCells(row, first, first + kRun - 1, dy2, floor);
    }

    // The highest cell of each run of the row into highest and of all the runs, cells without
    // data counted like any other (NaN cells never count). The full runs take four lanes of
    // maxima, taken down to one float only for a row that is not passed over.
    float RunMaxima(const float* row, float* highest) const
    {
        const int lo = m_lo, hi = m_hi, runCount = m_runCount;
        float all = kNoFloor;
        int k = 0;
#if defined(__GNUC__)
        const int fullRuns = (hi - lo + 1) / kRun;
        FourFloats lanes[kMostRuns];
        const FourFloats lowest = {kNoFloor, kNoFloor, kNoFloor, kNoFloor};
        FourFloats rowLanes = lowest;
        for (; k < fullRuns; ++k) {
            FourFloats v[4];
            std::memcpy(v, row + lo + k * kRun, sizeof v);
            const FourFloats a = v[0] > v[1] ? v[0] : v[1], b = v[2] > v[3] ? v[2] : v[3];
            lanes[k] = a > b ? a : b;
            rowLanes = lanes[k] > rowLanes ? lanes[k] : rowLanes;
        }
        auto down = [](const FourFloats& w) {
            const float p = w[0] > w[1] ? w[0] : w[1], q = w[2] > w[3] ? w[2] : w[3];
            return p > q ? p : q;
        };
        // The last, shorter run four cells at a time, the last four ending at its end: a few
        // cells of the run before may count with it, which only raises its bound.
        if (k < runCount && hi - lo + 1 >= 4) {
            const int first = lo + k * kRun;
            FourFloats most = lowest;
            for (int c = first; c <= hi; c += 4) {
                FourFloats v;
                std::memcpy(&v, row + std::min(c, hi - 3), sizeof v);
                most = v > most ? v : most;
            }
            lanes[k] = most;
            rowLanes = most > rowLanes ? most : rowLanes;
            ++k;
        }
        all = down(rowLanes);
        for (int j = 0; j < k; ++j)
            highest[j] = down(lanes[j]);
#endif
        for (; k < runCount; ++k) {
            const int first = lo + k * kRun, last = std::min(first + kRun - 1, hi);
            float most = kNoFloor;
            for (int c = first; c <= last; ++c)
                most = row[c] > most ? row[c] : most;
            highest[k] = most;
            all = most > all ? most : all;
        }
        return all;
    }

    // Whether the row's highest cell less its floor cannot beat the contact, so that the row is
    // passed over. For a regular row whose runs are kept, runHighest receives each run's highest.
    bool PassesOver(const float* row, float floor, bool regular, float* runHighest) const
    {
        if (regular && m_keepRuns) {
            float highest = RunMaxima(row, runHighest);
            // A cell without data comes out highest of all: then the runs again without such cells.
            if (highest >= kNoValue) {
                highest = kNoFloor;
                for (int k = 0; k < m_runCount; ++k) {
                    const int first = m_lo + k * kRun;
                    runHighest[k] = HighestCell(row, first, std::min(first + kRun - 1, m_hi));
                    highest = std::max(highest, runHighest[k]);
                }
            }
            return !(highest - floor > m_best);
        }
        return !std::isnan(floor) && !(HighestCell(row, m_lo, m_hi) - floor > m_best);
    }

    // The runs' floors four at a time where the height can take them so; false when not kept.
    bool KeepRunFloors(float dy2, float* runFloors) const
    {
#if defined(__GNUC__) && defined(__SSE__)
        if constexpr (requires(FourFloats d2, FourFloats & out) { m_height.FloorFour(d2, out); }) {
            if (m_keepRuns) {
                const FourFloats rowY2 = {dy2, dy2, dy2, dy2}, zero = {};
                for (int k = 0; k < m_runCount; k += 4) {
                    FourFloats dx2 = zero;
                    std::memcpy(&dx2, m_runDx2 + k, sizeof(float) * size_t(std::min(4, m_runCount - k)));
                    const FourFloats nearest = dx2 >= zero ? dx2 + rowY2 : rowY2;
                    FourFloats floors;
                    m_height.FloorFour(nearest, floors);
                    std::memcpy(runFloors + k, &floors, sizeof(float) * size_t(std::min(4, m_runCount - k)));
                }
                return true;
            }
        }
#endif
        (void)dy2;
        (void)runFloors;
        return false;
    }

    // Runs over the whole row of the square: the cell test leaves out the cells beyond the
    // radius, and a run beyond it has a floor that passes it over.
    void VisitRuns(const float* row, float dy2, float floor, const float* runHighest)
    {
        float runFloors[kMostRuns];
        const bool runFloorsKept = KeepRunFloors(dy2, runFloors);
        const int lo = m_lo, hi = m_hi;
        for (int k = 0, first = lo; first <= hi; ++k, first += kRun) {
            const int last = std::min(first + kRun - 1, hi);
            // Filled for every run whenever the runs are kept.
            const float highest = m_keepRuns ? runHighest[k] : HighestCell(row, first, last);
            if (!(highest - floor > m_best))
                continue;
            // Along a row dx grows with the column, so the run's least distance is at its end
            // nearer the point, or dy2 when the point's column lies within it.
            float nearest = dy2;
            if (m_keepRuns) {
                if (m_runDx2[k] >= 0.0f)
                    nearest = m_runDx2[k] + dy2;
            } else {
                nearest = m_frame.Dx(first) >= 0.0f  ? m_frame.DistanceSquared(first, dy2)
                          : m_frame.Dx(last) <= 0.0f ? m_frame.DistanceSquared(last, dy2)
                                                     : dy2;
            }
            // Filled for every run whenever they are kept.
            const float runFloor = std::max(floor, runFloorsKept ? runFloors[k] : m_height.Floor(nearest));
            if (!(highest - runFloor > m_best))
                continue;
            // A shorter last run is worked as the full run that ends where it ends: the cells of
            // the run before that come with it were counted already, or could not beat a lower
            // contact, so they cannot count again.
            if (last - first + 1 == kRun)
                VisitRun(row, first, dy2, runFloor);
            else if (hi - lo + 1 >= kRun)
                VisitRun(row, hi - kRun + 1, dy2, runFloor);
            else
                VisitCells(row, first, last, dy2, runFloor);
        }
    }

    void VisitRow(int r)
    {
        const float dy = m_originY + float(r) * m_cellY - m_pointY;
        const float dy2 = dy * dy;
        const float floor = m_floorsKept ? m_rowFloors[r - m_rows.first] : m_height.Floor(dy2);
        const float* row = m_cells + r * m_width;
        const bool regular = m_frame.Regular(dy2) && !std::isnan(floor);
        // The whole row of the square bounds the cells within the radius, and is passed over
        // before their run is even sought; its runs' maxima are kept for the runs.
        float runHighest[kMostRuns];
        if (PassesOver(row, floor, regular, runHighest))
            return;
        if (!regular) {
            int first = 0, last = -1;
            if (m_spans.Find(dy2, first, last))
                VisitCells(row, first, last, dy2, floor);
            return;
        }
        VisitRuns(row, dy2, floor, runHighest);
    }

    const float* m_cells;
    const int64_t m_width;
    const float m_originY, m_cellY;
    const RowFrame m_frame;
    const float m_pointY;
    const RowSpans m_spans;
    const mcCellRange m_rows;
    const double m_radiusSquared;
    const Height& m_height;
    float m_best;
    const int m_lo, m_hi;
    const int m_runCount;
    const bool m_keepRuns;
    float m_within = 0.0f;
    float m_runDx2[kMostRuns];
    float m_rowFloors[kMostRows];
    bool m_floorsKept = false;
};

// The highest of start (kNoValue: none) and cell - height(d2) over the cells of the ranges
// with data within the radius of the point; kNoValue when nothing counted.
//
// The cells are visited in a fixed order and a cell only counts when its candidate beats the
// contact so far, so passing over cells whose candidate cannot beat it changes nothing. The
// bound is the highest cell of a row, then of a run of cells along it, less the height's floor
// at the least distance of that row or run: most rows and runs of a wide tool are passed over
// by one pass that takes their highest cell, without a root. A height that has Four(d2, out)
// works a whole run four cells at a time; the candidates are then counted one by one in the
// same order, so the answer is the one cell by cell would give.
template <class Height> float ContactOfCells(const gePoint2& point, float start, const mcCellRange& columns,
                                             const mcCellRange& rows, double radiusSquared, const cmMeshModel* grid,
                                             const Height& height)
{
    return CellContact<Height>(point, start, columns, rows, radiusSquared, grid, height).Find();
}

// The squared distance from p to the segment a..b when the foot of the perpendicular lies
// strictly between a and b; -1 otherwise (also for a segment of no length).
inline float SegmentInteriorDistanceSquared(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    const float ux = px - ax, uy = py - ay;
    const float along = dx * ux + dy * uy;
    if (!(along > 0.0f && along < length2))
        return -1.0f;
    const float across = dx * uy - dy * ux;
    return across * across / length2;
}

// The fast root of a squared distance for a floor: below the smallest normal number the root is
// not monotone, so such a distance counts as 0.
inline float FloorRoot(float d2) { return d2 >= FLT_MIN ? FastSqrtUntabled(d2) : 0.0f; }

// The tool's sampled height curve at the fast root of d2, as every kind without a closed form
// has it. The floor of a row is the least sample from the one its nearest distance reads on, so
// that a profile rising outwards passes over the cells beyond its reach.
class CurveHeight {
public:
    static constexpr bool kFlat = false;
    static constexpr int kMostFloorSamples = 1 << 14;

    explicit CurveHeight(const mcSampledCurve& curve) : m_curve(curve)
    {
        // A huge curve is not worth its table for one call.
        if (!curve.samples || curve.spacing <= 0.0f || curve.count > kMostFloorSamples)
            return;
        const float margin = curve.RoundingMargin();
        if (!std::isfinite(margin))
            return;
        m_least.resize(size_t(curve.count) + 3);
        float least = std::numeric_limits<float>::infinity();
        for (int i = curve.count + 2; i >= 0; --i) {
            least = std::min(least, curve.samples[i]);
            m_least[size_t(i)] = least - margin;
        }
    }
    float operator()(float d2) const { return m_curve.At(FastSqrtUntabled(d2)); }
    float Floor(float dy2) const
    {
        if (m_least.empty())
            return m_curve.samples ? kNoFloor : 0.0f;
        return m_least[size_t(m_curve.Index(FloorRoot(dy2)))];
    }

private:
    mcSampledCurve m_curve;
    std::vector<float> m_least; // least sample from each index on, less the rounding margin
};

} // namespace mcToolGridLoops
