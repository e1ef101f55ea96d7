// Pictures and height maps into components: a greyscale picture's levels as heights, a height-map
// file's relief, and the importer code that has no reader.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "components/KorvaneModelManager.h"
#include "components/cmGridLoops.h"
#include "components/rlfDrawableRelief.h"
#include "components/rlfHeightMapReader.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdGreyRelief.h"
#include "foundation/imaging/imgGreyPicture.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr unsigned kTextGridNotMade = 847;
constexpr const char* kBitmapCreationError = "Bitmap creation error: %s";
constexpr const char* kNoGreyDifference = "<h2><font color='maroon'>ERROR Bitmap Import Failed</font></h2>\n"
                                          "Failed to create a component no difference in colour values read from "
                                          "bitmap";
constexpr const char* kFormatNotImplemented = "Format Not Implemented";
// Pixels per inch of a picture that states no resolution of its own.
constexpr double kDefaultPixelsPerInch = 150.0;
// The highest grey stands this fraction of the mean side above the lowest.
constexpr double kReliefHeightRatio = 0.02;
// Corner heights this close count as one background level.
constexpr float kBackgroundTolerance = 0.00001f;

double PixelsPerInch(const imgGreyPicture& picture)
{
    const double stated = picture.unit == imgResolutionUnit::PerCentimetre ? picture.xDensity * 2.54 : picture.xDensity;
    return stated > 0 ? stated : kDefaultPixelsPerInch;
}

// The levels into the grid, scaled by 1 / (highest - lowest) of the grid's mean side x 0.02: the
// picture's top row becomes the grid's last row.
void FillHeights(const imgGreyPicture& picture, uint16_t lowest, uint16_t highest, rlfDrawableRelief& grid)
{
    const int columns = picture.columns, rows = picture.rows;
    const double scale =
        (grid.GetRealWidth() + grid.GetRealHeight()) / 2 * kReliefHeightRatio / double(highest - lowest);
    float* cells = grid.GetData();
    const uint16_t* levels = picture.levels.data();
    cmGridLoops::ForEachRow(rows, grid.GetCellCount(), [&](int r) {
        const uint16_t* level = levels + static_cast<int64_t>(r) * columns;
        float* cell = cells + static_cast<int64_t>(rows - 1 - r) * columns;
        for (int c = 0; c < columns; ++c)
            cell[c] = static_cast<float>((level[c] - lowest) * scale);
    });
    grid.InvalidateMinMax();
}

// With the four corners at one height, the region of that height that reaches the border loses
// its data: the picture's background.
void ClearBackground(rlfDrawableRelief& grid)
{
    const int last = grid.GetColumns() - 1, top = grid.GetRows() - 1;
    const float corners[4] = {grid.GetHeight(0, 0), grid.GetHeight(last, 0), grid.GetHeight(0, top),
                              grid.GetHeight(last, top)};
    for (float corner : corners)
        if (std::fabs(corner - corners[0]) > kBackgroundTolerance)
            return;
    const float level = (corners[0] + corners[1] + corners[2] + corners[3]) / 4;
    grid.RemoveBackground(level, utFloatGrid::NoValue, kBackgroundTolerance);
    grid.InvalidateMinMax();
}

} // namespace

kcdGreyRelief MakeGreyRelief(const imgGreyPicture& picture, double resolution, bool clearBackground,
                             std::unique_ptr<rlfDrawableRelief>& relief)
{
    const int columns = picture.columns, rows = picture.rows;
    auto grid = std::make_unique<rlfDrawableRelief>(columns, rows, columns / resolution, rows / resolution);
    if (grid->IsEmpty())
        return kcdGreyRelief::NoGrid;
    const auto [lowest, highest] = std::minmax_element(picture.levels.begin(), picture.levels.end());
    if (*highest == *lowest)
        return kcdGreyRelief::OneGrey;
    FillHeights(picture, *lowest, *highest, *grid);
    if (clearBackground)
        ClearBackground(*grid);
    relief = std::move(grid);
    return kcdGreyRelief::Made;
}

bool KorvaneCadDoc::ImportImageAsComponent(const std::string& path, bool clearBackground)
{
    if (path.empty() || !m_modelManager)
        return false;
    imgGreyPicture picture;
    std::string error;
    if (!ReadGreyPicture(path, picture, error)) {
        ShowMessage(mcFormatText(kBitmapCreationError, {error}));
        return false;
    }
    double resolution = PixelsPerInch(picture);
    if (IsMetric())
        resolution /= 25.4;
    std::unique_ptr<rlfDrawableRelief> grid;
    switch (MakeGreyRelief(picture, resolution, clearBackground, grid)) {
    case kcdGreyRelief::NoGrid:
        ShowMessage(
            mcFormatText(LoadStringId(kTextGridNotMade), {std::to_string(int64_t(picture.columns) * picture.rows)}));
        return false;
    case kcdGreyRelief::OneGrey: ShowMessage(kNoGreyDifference); return false;
    case kcdGreyRelief::Made: break;
    }
    // A picture whose data leaves no component (a single row or column of it) is a failure, not
    // a success with nothing in the job.
    const std::string name = std::filesystem::path(path).stem().string();
    return m_modelManager->AddComponentFromRelief(grid.get(), cmCombineMode::Add, true, name, false, nullptr, true,
                                                  true) != nullptr;
}

bool KorvaneCadDoc::ImportHeightMapFile(const std::string& path, const std::string& componentName)
{
    if (!m_modelManager)
        return false;
    std::unique_ptr<rlfDrawableRelief> relief = ReadHeightMapRelief(path);
    if (!relief || relief->IsEmpty())
        return false;
    if (IsKeyDown(kKeyControl)) {
        relief->ReplaceValue(0.0f, utFloatGrid::NoValue);
        relief->InvalidateMinMax();
    }
    return m_modelManager->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, componentName, false, nullptr,
                                                  true, true) != nullptr;
}

bool KorvaneCadDoc::ImportModelFileStub(const std::string&, double, double, const std::string&, int, bool)
{
    ShowMessage(kFormatNotImplemented);
    return false;
}
