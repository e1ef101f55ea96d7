/*
 * Casts a model's triangles onto a grid of heights and returns the grid as a new relief owned by
 * the caller. Both makers follow one path: Renderable checks the model and yields its bounds, the
 * grid is sized from them, EmptyRelief allocates it without heights, and a rasterising callback
 * fills it through a context. Placement comes last, since moving the grid earlier would change
 * which cells the triangles hit. A null result stands for a refused model, a grid that could not
 * be had and a stopped pass alike.
 */
#include "forms/modelling/ModelRelief.h"

#include <cmath>
#include <numbers>

#include "calc/models/triModel.h"
#include "calc/models/triRasterise.h"
#include "components/cmMeshModel.h"
#include "forms/modelling/ModelPlacement.h"

namespace ModelRelief {

namespace {

bool Usable(double extent) { return std::isfinite(extent) && extent > 0.0; }

double CentreX(const geBox2& box) { return (box.min.x + box.max.x) / 2; }
double CentreY(const geBox2& box) { return (box.min.y + box.max.y) / 2; }

bool Renderable(triModel& model, geBox3& bounds)
{
    // A vertex that is not a number would slip past the bounds, which skip it.
    if (model.GetTriangleCount() <= 0 || !ModelPlacement::VerticesFinite(model))
        return false;
    bounds = model.GetBounds();
    // A depth of zero is let through, as a flat plate can still be seen from above; the makers
    // test the X and Y extents they need.
    return !bounds.isUnset() && std::isfinite(bounds.min.x) && std::isfinite(bounds.min.y) &&
           std::isfinite(bounds.min.z) && std::isfinite(bounds.max.x) && std::isfinite(bounds.max.y) &&
           std::isfinite(bounds.max.z);
}

// A relief of that size at that origin (Z base 0), every cell without height; none when it cannot
// be had.
std::unique_ptr<cmMeshModel> EmptyRelief(int columns, int rows, double width, double height, double originX,
                                         double originY)
{
    auto relief = std::make_unique<cmMeshModel>();
    if (columns <= 0 || rows <= 0 || !relief->Initialise(columns, rows, width, height) || relief->IsEmpty())
        return nullptr;
    relief->SetOrigin(float(originX), float(originY), 0.0f);
    // Filled after Initialise has sized the grid, so that cells the model misses can be told from
    // cells at height 0.
    relief->Reset(cmMeshModel::NoValue);
    return relief;
}

} // namespace

bool FlatLayout(double width, double height, int cellBudget, int& columns, int& rows)
{
    if (!Usable(width) || !Usable(height))
        return false;
    const double aspect = width / height;
    const double budget = std::max(cellBudget, kMinimumCellBudget);
    // Columns times rows should be the budget and columns over rows the aspect, hence the root of
    // their product. For 200 x 100 on 1000000 cells the aspect is 2, giving 1414 columns and 707
    // rows, 999698 cells.
    const double c = std::trunc(std::sqrt(aspect * budget));
    if (!std::isfinite(c))
        return false;
    // A very narrow model can truncate to zero columns; taking 1 keeps the rows from becoming zero
    // as well.
    const double r = std::trunc(std::max(c, 1.0) / aspect);
    // Neither count may pass the budget itself: a needle of a model stays a grid that can be had.
    columns = int(std::clamp(c, 1.0, budget));
    rows = int(std::clamp(r, 1.0, budget));
    return true;
}

std::unique_ptr<cmMeshModel> MakeFlat(triModel& model, const FlatOptions& options, utProgressBar* progress)
{
    geBox3 bounds;
    if (!Renderable(model, bounds))
        return nullptr;
    const double w = bounds.sizeX();
    const double h = bounds.sizeY();
    int columns = 0;
    int rows = 0;
    if (!FlatLayout(w, h, options.cellBudget, columns, rows))
        return nullptr;
    // The margin is made of cells of the model's own size, so it does not disturb the layout. A
    // width of 100 over 200 columns gives cells of 0.5; the grid becomes 204 columns and 102 wide,
    // starting 1 before the model.
    const double cellX = w / columns;
    const double cellY = h / rows;
    auto relief = EmptyRelief(columns + 2 * kMargin, rows + 2 * kMargin, w + 2 * kMargin * cellX,
                              h + 2 * kMargin * cellY, bounds.min.x - kMargin * cellX, bounds.min.y - kMargin * cellY);
    if (!relief)
        return nullptr;

    // The context borrows the grid; relief keeps ownership, so an early return also frees a
    // half-filled one.
    triRasteriseContext context;
    context.grid = relief.get();
    context.keepHighest = true;
    context.total = model.GetTriangleCount();
    context.progress = progress;
    if (!model.ForEachTriangle(&RasteriseTriangle, &context))
        return nullptr;

    // Done before the extents are looked for, so that cells emptied here do not hold the crop
    // open.
    if (options.cutBelowZero)
        relief->ReplaceBelow(0.0f, cmMeshModel::NoValue);
    int firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0, width = 0, height = 0;
    if (relief->FindDataExtents(cmMeshModel::NoValue, firstColumn, firstRow, lastColumn, lastRow, width, height,
                                kMargin))
        relief->Crop(firstColumn, firstRow, lastColumn, lastRow);
    // Converted before centring, so that the bounds measured below have their final size.
    if (options.convertUnits)
        relief->ConvertUnits(options.toMillimetres);
    if (options.centre && !options.material.isUnset()) {
        geBox2 placed;
        relief->GetBounds(placed);
        // The origin moves by the distance between the centres: origin 10, relief centre 40 and
        // material centre 150 give 120.
        const double x = relief->GetOriginX() + (CentreX(options.material) - CentreX(placed));
        const double y = relief->GetOriginY() + (CentreY(options.material) - CentreY(placed));
        relief->SetOrigin(float(x), float(y), 0.0f);
    }
    return relief;
}

std::unique_ptr<cmMeshModel> MakeWrapped(triModel& model, const WrappedOptions& options, utProgressBar* progress)
{
    geBox3 bounds;
    if (!Renderable(model, bounds) || !Usable(options.radius) || !Usable(options.cellSize) ||
        options.compositeColumns <= 0 || options.compositeRows <= 0)
        return nullptr;
    // The grid spans the full circumference across the axis: a radius of 10 gives about 62.83,
    // laid out from -31.4 to 31.4 while the triangles are cast.
    const double arc = 2.0 * std::numbers::pi * options.radius;
    int columns = 0;
    int rows = 0;
    double width = 0;
    double height = 0;
    double originX = 0;
    double originY = 0;
    if (options.alongX) {
        if (!Usable(bounds.sizeX()))
            return nullptr;
        // Rounded to the nearest whole cell, and capped before the cast so that a huge quotient
        // cannot overflow int. A model shorter than half a cell gives 0 columns, which EmptyRelief
        // refuses.
        columns = int(std::min(std::trunc(bounds.sizeX() / options.cellSize + 0.5), 1e9));
        rows = options.compositeRows;
        width = bounds.sizeX();
        height = arc;
        originX = bounds.min.x;
        originY = -arc / 2;
    } else {
        if (!Usable(bounds.sizeY()))
            return nullptr;
        // The mirror of the branch above: the columns now go round the cylinder and the rows
        // follow the model's length.
        columns = options.compositeColumns;
        rows = int(std::min(std::trunc(bounds.sizeY() / options.cellSize + 0.5), 1e9));
        width = arc;
        height = bounds.sizeY();
        originX = -arc / 2;
        originY = bounds.min.y;
    }
    auto relief = EmptyRelief(columns, rows, width, height, originX, originY);
    if (!relief)
        return nullptr;

    triWrappedRasteriseContext context;
    context.grid = relief.get();
    context.keepHighest = true;
    context.total = model.GetTriangleCount();
    context.progress = progress;
    const double tolerance = options.metricJob ? triWrappedRasteriseContext::kDefaultToleranceMM
                                               : triWrappedRasteriseContext::kDefaultToleranceInch;
    // Kept squared, as the context's field expects, so the tolerance must be chosen in the job's
    // unit before this.
    context.toleranceSquared = tolerance * tolerance;
    context.maxDepth = triWrappedRasteriseContext::kDefaultMaxDepth;
    context.radius = options.radius;
    context.axisIsX = options.alongX;
    if (!model.ForEachTriangle(&RasteriseWrappedTriangle, &context))
        return nullptr;

    const geBox2& material = options.material;
    // The grid leaves its casting position here. Round the cylinder it starts at the material's
    // lower edge, whatever centre says; along the axis it is centred on the material or stays
    // where the model was.
    if (options.alongX) {
        const double x =
            options.centre && !material.isUnset() ? CentreX(material) - relief->GetRealWidth() / 2 : bounds.min.x;
        relief->SetOrigin(float(x), float(material.isUnset() ? originY : material.min.y), 0.0f);
    } else {
        const double y =
            options.centre && !material.isUnset() ? CentreY(material) - relief->GetRealHeight() / 2 : bounds.min.y;
        relief->SetOrigin(float(material.isUnset() ? originX : material.min.x), float(y), 0.0f);
    }
    return relief;
}

} // namespace ModelRelief
