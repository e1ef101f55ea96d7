/*
 * Smooths a relief three times over and mixes neighbouring results according to a slider position.
 * PrepareLevels must first give levels 1 to 3 the size of level 0, then SmoothThreeTimes fills
 * them in order, each pass reading the level before it. After that BlendThirds or EmbossThirds can
 * be called for one slider position after another without smoothing again, because they only read
 * the levels and write a separate target.
 */
#include "forms/modelling/ReliefSmoothing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "foundation/services/AppProgress.h"

namespace ReliefSmoothing {

namespace {

constexpr float kNoValue = cmMeshModel::NoValue;

// An empty cell must not bring its marker value into a sum, so it adds 0 instead.
float Counted(float v) { return v == kNoValue ? 0.0f : v; }

bool Matches(const cmMeshModel* a, const cmMeshModel& b) { return a && !a->IsEmpty() && a->SameSize(b); }

} // namespace

bool SmoothPass(const cmMeshModel& source, cmMeshModel& target, const cmMeshModel& level0, Spread spread,
                utProgressBar* progress, int rowsBefore, int rowsTotal)
{
    // The raw indexing below relies on all three grids having the same shape.
    if (source.IsEmpty() || !source.SameSize(target) || !source.SameSize(level0))
        return false;
    const int columns = source.GetColumns();
    const int rows = source.GetRows();
    const float* in = source.GetData();
    const float* base = level0.GetData();
    float* out = target.GetData();
    const int64_t cells = int64_t(columns) * rows;

    // Sums of seven along each row, then of seven such sums down each column: every cell adds the
    // same 49 terms in the same order whichever thread does its row.
    std::vector<double> across(static_cast<size_t>(cells));
    // Splitting the square into row sums and column sums costs up to 7 + 7 additions a cell
    // instead of 49. This loop must end before the next one starts, since a row there reads sums
    // from up to three rows on either side.
    cmGridLoops::ForEachRow(rows, cells, [&](int r) {
        const float* row = in + int64_t(r) * columns;
        double* sums = across.data() + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c) {
            double s = 0;
            const int from = std::max(0, c - kRadius);
            const int to = std::min(columns - 1, c + kRadius);
            for (int k = from; k <= to; ++k)
                s += Counted(row[k]);
            sums[c] = s;
        }
    });

    std::atomic<bool> cancelled{false};
    std::atomic<int> done{0};
    cmGridLoops::ForEachRow(rows, cells, [&](int r) {
        // Cancelling is noticed between rows, so a row already begun is still completed.
        if (cancelled.load(std::memory_order_relaxed))
            return;
        const int firstRow = std::max(0, r - kRadius);
        const int lastRow = std::min(rows - 1, r + kRadius);
        const int rowCount = lastRow - firstRow + 1;
        float* row = out + int64_t(r) * columns;
        const float* base0 = base + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c) {
            // The test looks at level 0 and not at the source, because with IntoEmpty an earlier
            // pass may already have filled cells that were empty at first.
            if (spread == Spread::KeepEmpty && base0[c] == kNoValue) {
                row[c] = kNoValue;
                continue;
            }
            double s = 0;
            for (int k = firstRow; k <= lastRow; ++k)
                s += across[size_t(int64_t(k) * columns + c)];
            const int colCount = std::min(columns - 1, c + kRadius) - std::max(0, c - kRadius) + 1;
            // The divisor counts the cells on the grid, empty ones included: 49 inside, but 4 x 4
            // = 16 in the corner of a large enough grid. Values beside a hole are thus drawn
            // towards 0: ten cells of 4.9 among 39 empty ones give 49 / 49 = 1.
            float v = float(s / double(rowCount * colCount));
            if (spread == Spread::IntoEmpty && base0[c] == kNoValue && std::fabs(v) <= 0.00001f)
                v = kNoValue;
            row[c] = v;
        }
        const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
        // Rows finished by every thread are counted, but only the reporting thread touches the
        // progress bar.
        if (progress && rowsTotal > 0 && cmGridLoops::IsReportingThread()) {
            // With 100 rows a pass, 50 rows into the second of three gives (100 + 50) * 100 / 300
            // = 50 percent.
            const int percent = int(int64_t(rowsBefore + finished) * 100 / rowsTotal);
            if (!progress->SetPercentProgress(percent) || progress->IsCancelled())
                cancelled.store(true, std::memory_order_relaxed);
        }
    });
    // The cells were written through the raw pointer, so the model must drop its kept range, even
    // after a cancel that left only some rows changed.
    target.InvalidateMinMax();
    return !cancelled.load();
}

bool SmoothThreeTimes(Levels& levels, Spread spread, utProgressBar* progress)
{
    if (!levels[0] || levels[0]->IsEmpty())
        return false;
    for (int k = 1; k < 4; ++k)
        if (!Matches(levels[size_t(k)].get(), *levels[0]))
            return false;
    const int rows = levels[0]->GetRows();
    // A cancel in the second pass leaves level 1 complete, level 2 partly written and level 3 as
    // it was, so the levels should not be blended after a false result.
    for (int k = 1; k < 4; ++k)
        if (!SmoothPass(*levels[size_t(k - 1)], *levels[size_t(k)], *levels[0], spread, progress, (k - 1) * rows,
                        3 * rows))
            return false;
    return true;
}

void ThirdsOf(double p, int& segment, double& fraction)
{
    constexpr double third = 1.0 / 3.0;
    if (!std::isfinite(p))
        p = 0;
    // For p = 0.5 the quotient is 1.5, giving segment 1 and fraction 0.5. At p = 1 it reaches 3,
    // and the clamp keeps segment 2 with fraction 1, so that segment + 1 never passes level 3.
    segment = std::clamp(int(std::trunc(p / third)), 0, 2);
    p = std::clamp(p, segment * third, (segment + 1) * third);
    fraction = (p - segment * third) / third;
}

namespace {

// The two levels around p and the fraction between them; false when either is missing or of
// another size than the target.
bool LevelsAround(const Levels& levels, double p, const cmMeshModel& target, const cmMeshModel*& low,
                  const cmMeshModel*& high, double& t)
{
    int a = 0;
    ThirdsOf(p, a, t);
    low = levels[size_t(a)].get();
    high = levels[size_t(a + 1)].get();
    // Both levels are required even when the fraction is 0: p = 0 still needs level 1.
    return Matches(low, target) && Matches(high, target);
}

} // namespace

bool BlendThirds(const Levels& levels, double p, cmMeshModel& target)
{
    const cmMeshModel* low = nullptr;
    const cmMeshModel* high = nullptr;
    double t = 0;
    // LevelsAround has to come first, as it sets the pointers and fraction that the blend uses.
    return LevelsAround(levels, p, target, low, high, t) && target.BlendBetweenReliefs(low, high, float(t));
}

bool EmbossThirds(const Levels& levels, double p, double strength, double range, cmMeshModel& target)
{
    const cmMeshModel* low = nullptr;
    const cmMeshModel* high = nullptr;
    double t = 0;
    if (!LevelsAround(levels, p, target, low, high, t))
        return false;
    const int columns = target.GetColumns();
    const int rows = target.GetRows();
    const float* lo = low->GetData();
    const float* hi = high->GetData();
    float* out = target.GetData();
    const int64_t cells = int64_t(columns) * rows;
    cmGridLoops::ForEachRow(rows, cells, [&](int r) {
        const int64_t first = int64_t(r) * columns;
        for (int64_t i = first; i < first + columns; ++i) {
            if (lo[i] == kNoValue || hi[i] == kNoValue) {
                out[i] = kNoValue;
                continue;
            }
            // With strength 0.5, levels 2 and 4, t = 0.5 and range 2, the cell becomes 0.5 * 3 * 2
            // = 3.
            out[i] = float(strength * (lo[i] + (hi[i] - lo[i]) * t) * range);
        }
    });
    target.InvalidateMinMax();
    return true;
}

bool PrepareLevels(Levels& levels)
{
    if (!levels[0] || levels[0]->IsEmpty())
        return false;
    for (int k = 1; k < 4; ++k) {
        // The former levels are freed here, so pointers to them must not be kept; a failure
        // part-way leaves the earlier ones already replaced.
        levels[size_t(k)] = levels[0]->Clone(false);
        if (!levels[size_t(k)] || levels[size_t(k)]->IsEmpty())
            return false;
        levels[size_t(k)]->Reset(kNoValue);
    }
    return true;
}

} // namespace ReliefSmoothing
