#pragma once
// Reliefs of an imported 3D model as seen from above: the flat rendering over a cell budget that
// follows the model's aspect, and the rendering wrapped round a rotary job's cylinder. Both keep
// the highest surface of every cell and leave 9999999 where the model casts nothing; both refuse
// a model they cannot render (no triangles, an extent that is zero or not a number) before they
// size anything.

#include <memory>

#include "foundation/ge/geBox.h"

class cmMeshModel;
class triModel;
class utProgressBar;

namespace ModelRelief {

// The fewest cells a flat relief is sized for, whatever the budget asked.
constexpr int kMinimumCellBudget = 50000;
// The margin of empty cells round the model before the crop.
constexpr int kMargin = 2;

// Columns and rows of the model's X by Y extent on the budget (never under the minimum), each at
// least 1; false for an extent that is zero, negative or not finite.
bool FlatLayout(double width, double height, int cellBudget, int& columns, int& rows);

struct FlatOptions {
    int cellBudget = 1000000;
    // Heights below zero become empty (cut below zero, or the top of a two-sided import).
    bool cutBelowZero = true;
    // Converted to the job's units when the form's differ: true to millimetres, false to inches.
    bool convertUnits = false;
    bool toMillimetres = false;
    // Moved so that the centre of its bounds lies on the centre of the material (when set).
    bool centre = false;
    geBox2 material;
};

// The flat relief, cropped to its heights plus the margin; none when the model cannot be rendered
// or the progress was cancelled.
std::unique_ptr<cmMeshModel> MakeFlat(triModel& model, const FlatOptions& options, utProgressBar* progress);

struct WrappedOptions {
    bool alongX = true;
    // The cylinder's radius: the material's thickness.
    double radius = 0;
    // The composite relief's mean cell size, columns and rows.
    double cellSize = 0;
    int compositeColumns = 0;
    int compositeRows = 0;
    // The sag allowed before a triangle is split (millimetres or inches by the job).
    bool metricJob = true;
    bool centre = false;
    geBox2 material;
};

// The wrapped relief over the cylinder's whole arc; none when the model, the cylinder or the
// composite give nothing to render, or the progress was cancelled.
std::unique_ptr<cmMeshModel> MakeWrapped(triModel& model, const WrappedOptions& options, utProgressBar* progress);

} // namespace ModelRelief
