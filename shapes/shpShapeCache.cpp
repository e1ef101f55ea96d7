/*
 * Turns the active selection into heights in two stages. The slow stage fills the radius, distance
 * and ratio grids and leaves first heights in the model copy; the fast stage derives the final
 * heights from those grids, then scales and tilts them in place. Update runs both stages or only
 * the fast one, depending on a comparison of working settings, and keeps the first heights aside
 * so that a repeated fast stage starts from the same state. The selection is not part of that
 * comparison, so after it changes a caller needs Reset or ClearModel to get new circles.
 */
#include "shapes/shpShapeCache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utStringTable.h"
#include "shapes/shpRatioShaper.h"
#include "shapes/shpSelectionShaper.h"

namespace {

constexpr unsigned kProgressTitle = 339;
constexpr float H = utFloatGrid::NoValue;

std::unique_ptr<utFloatGrid> EmptyGrid(int columns, int rows)
{
    // The nothrow new covers only the grid object itself; the IsEmpty test also turns a grid that
    // ended up without cells into null, so callers have one failure to check.
    auto grid = std::unique_ptr<utFloatGrid>(new (std::nothrow) utFloatGrid(columns, rows, H));
    return grid && !grid->IsEmpty() ? std::move(grid) : nullptr;
}

// The lowest and highest height, unlike the model's own range, which reports a lowest above 0 as
// 0: scaling 2..6 to a range of 10 must give 5..15.
bool HeightRange(const cmMeshModel& model, float& lowest, float& highest)
{
    const int rows = model.GetRows(), columns = model.GetColumns();
    // Each row has its own slot, so the result does not depend on the order in which rows run. A
    // row without heights keeps +infinity and -infinity, which lose against real heights; if no
    // row has any, lowest stays above highest and the answer is false.
    std::vector<float> lo(rows, std::numeric_limits<float>::infinity());
    std::vector<float> hi(rows, -std::numeric_limits<float>::infinity());
    const float* cells = model.GetData();
    cmGridLoops::ForEachRow(rows, model.GetCellCount(), [&](int r) {
        // Widened before multiplying: 50000 rows of 50000 cells pass the range of a 32-bit int.
        const float* row = cells + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c)
            if (row[c] != H) {
                lo[r] = std::min(lo[r], row[c]);
                hi[r] = std::max(hi[r], row[c]);
            }
    });
    lowest = *std::min_element(lo.begin(), lo.end());
    highest = *std::max_element(hi.begin(), hi.end());
    return lowest <= highest;
}

} // namespace

shpShapeCache::shpShapeCache(const cmMeshModel* grid)
{
    if (!grid || grid->IsEmpty())
        return;
    m_model = grid->Clone(false);
    if (m_model) {
        const int columns = m_model->GetColumns(), rows = m_model->GetRows();
        m_radii = EmptyGrid(columns, rows);
        m_distances = EmptyGrid(columns, rows);
        m_ratios = EmptyGrid(columns, rows);
        m_circleHeights = EmptyGrid(columns, rows);
    }
    // All or nothing: the other methods test only m_model before they use the remaining grids, so
    // a partly filled cache must not survive.
    if (!m_model || !m_radii || !m_distances || !m_ratios || !m_circleHeights)
        Release();
}

// Defined here because the header only declares the grid classes, and unique_ptr needs the
// complete types to delete them.
shpShapeCache::~shpShapeCache() = default;

void shpShapeCache::Release()
{
    m_model.reset();
    m_radii.reset();
    m_distances.reset();
    m_ratios.reset();
    m_circleHeights.reset();
}

void shpShapeCache::Reset()
{
    if (!m_model)
        return;
    m_model->Reset(H);
    m_radii->Fill(H);
    m_distances->Fill(H);
    m_ratios->Fill(H);
    m_computed = false;
    m_built = false;
    // WorkingParameters yields only the angled or round profile, so flat here means that no
    // circles are built.
    m_builtProfile = shpProfileFlat;
    m_builtLimiting = shpLimitNone;
}

void shpShapeCache::ClearModel()
{
    if (m_model) {
        m_model->Fill(H);
        m_model->InvalidateMinMax();
    }
    m_computed = false;
    m_built = false;
}

shpShapeParameters shpShapeCache::WorkingParameters(const shpShapeParameters& parameters, bool exact)
{
    shpShapeParameters working = parameters;
    working.SetBaseHeight(0);
    working.SetCombineMode(0);
    working.SetHeightLimiting(shpLimitNone);
    working.SetLimitHeight(0); // unless the round profile's own limit picks the circles
    const int profile = parameters.GetProfile();
    if (profile == shpProfileAngled || profile == shpProfilePointed || profile == shpProfileSCurve) {
        working.SetProfile(shpProfileAngled);
        working.SetAngle(45);
    } else {
        working.SetProfile(shpProfileRound);
        if (exact) {
            // The sign only turns the rise downwards, so 30 and -30 degrees share their circles.
            // With exact, going from 30 to 60 forces a rebuild; without it both work at 45 and the
            // grids are reused.
            working.SetAngle(std::fabs(parameters.GetAngle()));
            if (parameters.GetHeightLimiting() == shpLimitToHeight) {
                working.SetLimitHeight(parameters.GetLimitHeight());
                working.SetHeightLimiting(shpLimitToHeight);
            }
        } else {
            working.SetAngle(45);
        }
    }
    return working;
}

bool shpShapeCache::SameCircles(const shpShapeParameters& working, bool exact) const
{
    // Compared without a margin, since the slightest change may pick other circles. IsEqual would
    // not do here: it skips the tolerance. Base height and combine mode are 0 in every working
    // record and need no test.
    return m_built && exact == m_builtExact && working.GetProfile() == m_builtWorking.GetProfile() &&
           working.GetHeightLimiting() == m_builtWorking.GetHeightLimiting() &&
           working.GetAngle() == m_builtWorking.GetAngle() &&
           working.GetLimitHeight() == m_builtWorking.GetLimitHeight() &&
           working.GetTolerance() == m_builtWorking.GetTolerance();
}

bool shpShapeCache::Update(const shpShapeParameters& parameters, bool exact)
{
    if (!m_model)
        return false;
    if (SameCircles(WorkingParameters(parameters, exact), exact)) {
        m_parameters = parameters;
        m_computed = false;
        // The height stage overwrites only part of the cells and edits in place, so the model must
        // go back to its state after the circle stage, or an earlier base height or tilt would
        // show through.
        m_model->CopyFrom(m_circleHeights.get());
        m_model->InvalidateMinMax();
        return ComputeHeights();
    }
    Reset();
    m_parameters = parameters;
    m_model->Fill(H);
    if (!ComputeDistanceGrids(exact))
        return false;
    // Has to be taken before ComputeHeights changes the model.
    m_circleHeights->CopyFrom(m_model.get());
    return ComputeHeights();
}

bool shpShapeCache::ComputeDistanceGrids(bool exact)
{
    if (!m_model)
        return false;
    const shpShapeParameters working = WorkingParameters(m_parameters, exact);
    m_builtProfile = working.GetProfile();
    m_builtLimiting = working.GetHeightLimiting();
    std::unique_ptr<utProgressWindow> window = CreateProgressWindow(LoadStringId(kProgressTitle), true, false, 0);
    shpSelectionShaper shaper;
    shaper.SetRatioGrid(m_ratios.get());
    const bool ok =
        shaper.CreateShapeFromActiveSelection(working, m_model.get(), m_radii.get(), m_distances.get(), window.get());
    // After a failed or cancelled build this stays false, so SameCircles cannot match and the next
    // Update starts over.
    m_built = ok;
    m_builtExact = exact;
    m_builtWorking = working;
    return ok;
}

bool shpShapeCache::ComputeHeights()
{
    if (!m_model)
        return false;
    cmMeshModel& model = *m_model;
    const shpShapeParameters& p = m_parameters;
    const int profile = p.GetProfile(), limiting = p.GetHeightLimiting();
    const int columns = model.GetColumns();
    float* heights = model.GetData();
    const float* radius = m_radii->GetData();
    const float* distance = m_distances->GetData();
    model.InvalidateMinMax();
    // These cases start from normalised heights taken from the ratios and scale them afterwards:
    // 0.25 in a circle of radius 8 becomes 2, while a fixed height of 5 makes it 1.25 whatever the
    // radius.
    if (profile == shpProfilePointed || profile == shpProfileSCurve || limiting == shpLimitFixedHeight) {
        shpRatioShaper::ApplyProfile(profile, &model, m_ratios.get());
        if (limiting == shpLimitFixedHeight) {
            model.Multiply(p.GetLimitHeight());
        } else {
            cmGridLoops::ForEachRow(model.GetRows(), model.GetCellCount(), [=](int r) {
                for (int64_t i = int64_t(r) * columns, end = i + columns; i < end; ++i)
                    if (radius[i] != H)
                        heights[i] *= radius[i];
            });
        }
        if (p.GetBaseHeight() != 0)
            model.Add(p.GetBaseHeight());
        if (limiting == shpLimitToHeight)
            model.MergeLowest(p.GetLimitHeight(), false, true);
    } else {
        // Chosen once, so that the loop does not branch on profile and limiting per cell. Cells
        // without a radius keep what the circle stage gave them.
        const shpProfileFunction height = p.GetProfileFunction();
        cmGridLoops::ForEachRow(model.GetRows(), model.GetCellCount(), [=, &p](int r) {
            for (int64_t i = int64_t(r) * columns, end = i + columns; i < end; ++i)
                if (radius[i] != H)
                    heights[i] = static_cast<float>(height(p, distance[i], radius[i]));
        });
    }
    // The loops above write through the raw data pointer, so the cached range is dropped again
    // before anything reads it.
    model.InvalidateMinMax();
    if (limiting == shpLimitScaleToHeight && p.GetLimitHeight() != 0) {
        const float base = p.GetBaseHeight();
        // Only the relief above the base is scaled. With base 3 and limit 10, heights 5..9 become
        // 2..6, are multiplied by 10 / 4 to 5..15 and end at 8..18. A level relief has no range to
        // divide by and keeps its heights.
        if (base != 0)
            model.Add(-base);
        float lowest = 0, highest = 0;
        if (HeightRange(model, lowest, highest) && lowest != highest)
            model.Multiply(p.GetLimitHeight() / (highest - lowest));
        if (base != 0)
            model.Add(base);
    }
    // Tilting comes last, so the slope it adds is neither scaled nor counted in the range above.
    if (p.GetTiltType() != 0 && p.HasTiltVector()) {
        const gePoint2& anchor = p.GetTiltAnchor();
        model.TiltRelief(gePoint3(anchor.x, anchor.y, 0), p.GetTiltDirection(), p.GetTiltAngle());
    }
    m_computed = true;
    return true;
}
