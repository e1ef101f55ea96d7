#include "components/BitmapHeightGrid.h"

#include <algorithm>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "foundation/imaging/KorvaneImage.h"

namespace {

// Grey level of a colour on the scale 0..255, from the single-precision weights; -1 for none.
int GreyStep(const utPaletteEntry& e)
{
    const float grey =
        static_cast<float>(double(0.59f) * e.green / 255 + double(0.3f) * e.red / 255 + double(0.11f) * e.blue / 255);
    return static_cast<int>(grey * 255);
}

utPaletteEntry FromColour(uint32_t colour, uint8_t reserved)
{
    return {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), reserved};
}

} // namespace

std::unique_ptr<cmMeshModel> CreateHeightGrid(const kcCadBitmap& bitmap, double scale)
{
    if (!(scale > 0))
        scale = 0.02;
    const KorvaneImage* image = bitmap.GetImage();
    if (!image || !image->IsValid() || !image->IsIndexed() || !bitmap.GetOutline())
        return nullptr;
    const geBox2 box = bitmap.GetOutline()->GetExtents();
    if (box.isUnset())
        return nullptr;
    const int columns = image->GetWidth(), rows = image->GetHeight();
    auto grid = std::make_unique<cmMeshModel>(columns, rows, box.width(), box.height());
    if (grid->IsEmpty())
        return nullptr;
    grid->SetOrigin(static_cast<float>(box.min.x), static_cast<float>(box.min.y), 0.0f);
    grid->OnModified(false);

    // The base palette, not the faded one shown: the fade does not change heights.
    int steps[256];
    const kcCadBitmap::Palette& palette = bitmap.GetBasePalette();
    for (int i = 0; i < 256; ++i)
        steps[i] = GreyStep(palette[size_t(i)]);
    const int transIndex = image->GetTransIndex();
    const bool alpha = image->AlphaIsValid();
    const uint8_t* bits = image->GetBits();
    float* cells = grid->GetData();
    const int64_t cellCount = static_cast<int64_t>(columns) * rows;

    // First each cell takes its pixel's grey step, and each row its range.
    std::vector<int> rowLow(size_t(rows), 255), rowHigh(size_t(rows), 0);
    cmGridLoops::ForEachRow(rows, cellCount, [&](int r) {
        const uint8_t* pixel = bits + static_cast<int64_t>(r) * columns;
        float* cell = cells + static_cast<int64_t>(r) * columns;
        int low = 255, high = 0;
        for (int c = 0; c < columns; ++c) {
            if (pixel[c] == transIndex || (alpha && image->GetAlpha(c, r) == 0)) {
                cell[c] = utFloatGrid::NoValue;
                continue;
            }
            const int g = steps[pixel[c]];
            low = std::min(low, g);
            high = std::max(high, g);
            cell[c] = static_cast<float>(g);
        }
        rowLow[size_t(r)] = low;
        rowHigh[size_t(r)] = high;
    });
    const int smallest = *std::min_element(rowLow.begin(), rowLow.end());
    const int largest = *std::max_element(rowHigh.begin(), rowHigh.end());

    const float zMax = static_cast<float>((box.width() + box.height()) / 2 * scale);
    float base = 0.0f, step = zMax / static_cast<float>(largest - smallest);
    if (largest <= smallest)
        base = step = zMax;
    cmGridLoops::ForEachRow(rows, cellCount, [&](int r) {
        float* cell = cells + static_cast<int64_t>(r) * columns;
        for (int c = 0; c < columns; ++c)
            if (cell[c] != utFloatGrid::NoValue)
                cell[c] = base + (cell[c] - static_cast<float>(smallest)) * step;
    });
    grid->InvalidateMinMax();

    int firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0, width = 0, height = 0;
    if (largest >= smallest &&
        grid->FindDataExtents(utFloatGrid::NoValue, firstColumn, firstRow, lastColumn, lastRow, width, height, 2))
        grid->Crop(firstColumn, firstRow, lastColumn, lastRow);
    return grid;
}

namespace {

// The palette of shades of colour over the transparent index 0.
void SetShadePalette(KorvaneImage& image, uint32_t colour, uint32_t transparentColour)
{
    utPaletteEntry palette[256];
    palette[0] = FromColour(transparentColour, 0);
    const utPaletteEntry shade = FromColour(colour, 255);
    for (int i = 1; i < 256; ++i)
        palette[i] = {uint8_t((shade.blue * i / 255) & 0xF0), uint8_t((shade.green * i / 255) & 0xF0),
                      uint8_t((shade.red * i / 255) & 0xF0), 255};
    image.SetPaletteEntries(palette, 256);
    image.SetTransIndex(0);
    image.SetTransColor(palette[0]);
}

} // namespace

bool PaintNoHeightsIntoImage(KorvaneImage* image, int columns, int rows, uint32_t colour, uint32_t transparentColour,
                             bool fresh)
{
    if (!image || columns <= 0 || rows <= 0 || image->GetBpp() != 8 || image->GetWidth() != columns ||
        image->GetHeight() != rows)
        return false;
    SetShadePalette(*image, colour, transparentColour);
    if (!fresh)
        std::fill_n(image->GetBits(), int64_t(columns) * rows, uint8_t(0));
    return true;
}

bool PaintHeightGridIntoImage(cmMeshModel* grid, KorvaneImage* image, int low, int high, uint32_t colour,
                              uint32_t transparentColour)
{
    if (!image || !grid || grid->IsEmpty() || image->GetBpp() != 8 || image->GetWidth() != grid->GetColumns() ||
        image->GetHeight() != grid->GetRows())
        return false;
    float minimum = 0, maximum = 0;
    // Without a height (an emptied working grid, say) every pixel is the transparent index, as a
    // NaN cell's is too: the cells need not be read again.
    if (!grid->GetMinMaxZ(minimum, maximum))
        return PaintNoHeightsIntoImage(image, grid->GetColumns(), grid->GetRows(), colour, transparentColour, false);
    if (minimum == maximum) {
        minimum = 0;
        maximum = 1;
    }
    const float step = (maximum - minimum) / static_cast<float>(high - low);
    SetShadePalette(*image, colour, transparentColour);

    // One byte a pixel in rows of the grid's width, and every index within the palette just set.
    const int columns = grid->GetColumns();
    const float* cells = grid->GetData();
    uint8_t* bits = image->GetBits();
    cmGridLoops::ForEachRow(grid->GetRows(), grid->GetCellCount(), [&](int r) {
        const float* row = cells + int64_t(r) * columns;
        uint8_t* pixels = bits + int64_t(r) * columns;
        // Every cell is worked out and the hole's index picked after, without a branch, so
        // that the loop runs several cells at a time. A NaN cell is a hole; a level is bounded
        // before it becomes an int, whose conversion is undefined for NaN and for values past
        // its range.
        for (int c = 0; c < columns; ++c) {
            const float height = row[c];
            const float level = (height - minimum) / step;
            const bool hole = height == utFloatGrid::NoValue || level != level;
            const float known = hole ? 0.0f : level;
            const float bounded = std::min(std::max(known, -1e6f), 1e6f);
            const int index = std::min(std::max(low + static_cast<int>(bounded), 0), 255);
            pixels[c] = static_cast<uint8_t>(hole ? 0 : index);
        }
    });
    return true;
}

bool PaintHeightGrid(kcCadBitmap& bitmap, cmMeshModel* grid, int low, int high, uint32_t colour)
{
    return PaintHeightGridIntoImage(grid, bitmap.GetImage(), low, high, colour, BitmapTransparentColour);
}
