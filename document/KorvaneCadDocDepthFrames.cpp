// Components from the frames of a depth camera: a depth frame or a colour picture becomes a height
// grid of one cell a pixel, normalised so that what was nearest (or brightest) stands highest.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "document/KinectDepthData.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"

namespace {

// The camera's disparity-to-distance curve: 1000 / (offset - scale x raw) millimetres.
constexpr float kDisparityOffset = 3.3309495161f;
constexpr float kDisparityScale = 0.0030711016f;
// From this raw value on the curve's denominator is 0 or negative: such a value is not a distance
// and, inverted, would become the highest point. 2047, the camera's own "no reading", lies beyond.
constexpr uint16_t kFirstRawWithoutDistance = 1085;

// Where the sample for column c of row r is held: row by row, or column by column when the frame
// is narrower than it is tall.
size_t SampleIndex(int column, int row, int width, int height)
{
    return width < height ? size_t(row) + size_t(column) * size_t(height)
                          : size_t(column) + size_t(row) * size_t(width);
}

// The cell a frame pixel fills: mirrored left to right, the frame's top row on the grid's top.
size_t CellIndex(int column, int row, int width, int height)
{
    return size_t(width - 1 - column) + size_t(height - 1 - row) * size_t(width);
}

// The range of the cells with height, not clamped at 0 (a depth frame lies wholly above it);
// false when no cell has one.
bool HeightRange(const float* cells, size_t count, float& lowest, float& highest)
{
    lowest = std::numeric_limits<float>::infinity();
    highest = -lowest;
    for (size_t i = 0; i < count; ++i)
        if (cells[i] != kNoHeight) {
            lowest = std::min(lowest, cells[i]);
            highest = std::max(highest, cells[i]);
        }
    return lowest <= highest;
}

// The common set-up: a grid of width x height cells over width / resolution by height / resolution
// job units, every cell without height. None, nothing shown, for an empty name, a resolution that
// is not a positive number, or a frame that does not hold valuesPerPixel values for each of its
// pixels (read before anything is); none, with message 847, when the grid cannot be made.
std::unique_ptr<rlfDrawableRelief> MakeFrameGrid(const std::string& name, float resolution, int width, int height,
                                                 size_t heldValues, size_t valuesPerPixel)
{
    if (name.empty() || !std::isfinite(resolution) || !(resolution > 0) ||
        heldValues != valuesPerPixel * size_t(width) * size_t(height))
        return nullptr;
    if (IsMetric())
        resolution /= kMillimetresPerInchFloat;
    const float realWidth = float(width) / resolution;
    const float realHeight = float(height) / resolution;
    std::unique_ptr<rlfDrawableRelief> grid;
    if (width > 0 && height > 0 && std::isfinite(realWidth) && std::isfinite(realHeight)) {
        try {
            grid = std::make_unique<rlfDrawableRelief>(width, height, realWidth, realHeight);
        } catch (const std::bad_alloc&) {
        }
    }
    if (!grid || !grid->GetData()) {
        ShowMessage(
            mcFormatText(LoadStringId(KorvaneCadDoc::TextFrameGridNotMade), {std::to_string(int64_t(width) * height)}),
            MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    return grid;
}

// The corners take the middle height (0.5 for a grid without any), then every height h becomes
// highest - h, so the highest lies at 0 and the lowest stands highest.
void CornersAndInversion(rlfDrawableRelief& grid)
{
    float* cells = grid.GetData();
    const int width = grid.GetColumns();
    const int height = grid.GetRows();
    const size_t count = size_t(width) * size_t(height);
    float lowest, highest;
    const float middle = HeightRange(cells, count, lowest, highest) ? (lowest + highest) / 2 : 0.5f;
    for (const size_t corner : {size_t(0), size_t(width - 1), count - size_t(width), count - 1})
        cells[corner] = middle;
    HeightRange(cells, count, lowest, highest);
    for (size_t i = 0; i < count; ++i)
        if (cells[i] != kNoHeight)
            cells[i] = highest - cells[i];
    grid.InvalidateMinMax();
}

} // namespace

cmInstanceNode* KorvaneCadDoc::CreateComponentFromDepthFrame(const KinectDepthData* frame, float resolution,
                                                             const std::string& name)
{
    KorvaneModelManager* models = GetModelManager();
    if (!models || !frame)
        return nullptr;
    const int width = frame->width;
    const int height = frame->height;
    std::unique_ptr<rlfDrawableRelief> grid = MakeFrameGrid(name, resolution, width, height, frame->samples.size(), 1);
    if (!grid)
        return nullptr;
    const float units = IsMetric() ? 1.0f : kInchesPerMillimetreFloat;
    float* cells = grid->GetData();
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const uint16_t raw = frame->samples[SampleIndex(c, r, width, height)];
            float distance = kNoHeight;
            if (raw < kFirstRawWithoutDistance)
                distance = 1000.0f / (kDisparityOffset - kDisparityScale * float(raw)) * units;
            cells[CellIndex(c, r, width, height)] = distance;
        }
    CornersAndInversion(*grid);
    return models->AddComponentFromRelief(grid.get(), cmCombineMode::MergeHeighest, true, name, false, nullptr, true,
                                          true);
}

cmInstanceNode* KorvaneCadDoc::CreateComponentFromColourImage(const KinectImageData* frame, float resolution,
                                                              const std::string& name, float reliefDepth)
{
    KorvaneModelManager* models = GetModelManager();
    if (!models || !frame || !std::isfinite(reliefDepth))
        return nullptr;
    const int width = frame->width;
    const int height = frame->height;
    std::unique_ptr<rlfDrawableRelief> grid = MakeFrameGrid(name, resolution, width, height, frame->pixels.size(), 3);
    if (!grid)
        return nullptr;
    float* cells = grid->GetData();
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -lowest;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const uint8_t* rgb = &frame->pixels[3 * SampleIndex(c, r, width, height)];
            const float value = 1.0f - (0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2]) / 255.0f;
            cells[CellIndex(c, r, width, height)] = value;
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    if (highest > 0 && highest > lowest) {
        const float scale = reliefDepth / (highest - lowest);
        if (!std::isfinite(scale))
            return nullptr; // a depth beyond single precision: 0 x infinity would give no number
        const size_t count = size_t(width) * size_t(height);
        for (size_t i = 0; i < count; ++i)
            cells[i] = (cells[i] - lowest) * scale;
    }
    CornersAndInversion(*grid);
    return models->AddComponentFromRelief(grid.get(), cmCombineMode::Add, true, name, false, nullptr, true, true);
}
