/*
 * Converts a grid of distance-to-radius ratios into normalised heights by flipping each ratio, so
 * that 1 means the centre, and passing it through the chosen profile curve.
 */
#include "shapes/shpRatioShaper.h"

#include <cmath>

#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "shapes/shpShapeParameters.h"

double shpRatioShaper::ShapeValue(double r, int kind)
{
    // This test comes before the kind is looked at. At r = 0.5 the round, angled, pointed and
    // S-curve profiles give 0.75, 0.5, 0.25 and 0.5.
    if (r > 1)
        return 1;
    switch (kind) {
    case shpProfileRound: return 1 - (1 - r) * (1 - r);
    case shpProfileAngled: return r;
    case shpProfilePointed: return r * r;
    case shpProfileSCurve: return (1 - std::cos(3.14159265358979323846 * r)) / 2;
    default: return 0;
    }
}

void shpRatioShaper::ApplyProfile(int kind, cmMeshModel* model, const utFloatGrid* ratios)
{
    if (!model || !ratios || model->IsEmpty() || ratios->IsEmpty() || ratios->GetColumns() != model->GetColumns() ||
        ratios->GetRows() != model->GetRows())
        return;
    model->InvalidateMinMax();
    float* heights = model->GetData();
    const float* ratio = ratios->GetData();
    const int columns = model->GetColumns();
    const int rows = model->GetRows();
    // The parallel unit is a column, so the index steps by a whole row. A ratio of 0.25 with the
    // round profile gives 1 - 0.25 * 0.25 = 0.9375.
    cmGridLoops::ForEachRow(columns, model->GetCellCount(), [=](int c) {
        for (int r = 0; r < rows; ++r) {
            const int64_t i = c + int64_t(r) * columns;
            if (ratio[i] != utFloatGrid::NoValue)
                heights[i] = static_cast<float>(ShapeValue(1.0 - ratio[i], kind));
        }
    });
}
