// A node rendered on its own: a height grid of it, its height range over a reference grid, the
// greyscale preview of the drawing, the shaded thumbnail and the outline. Every operation samples
// the node at job coordinates on a regular grid over its real-world bounds.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "components/cmGridLoops.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceGridRuns.h"
#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "components/k3dLighting.h"
#include "components/k3dTextureImage.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/utPaletteColour.h"
#include "geometry/kdContourGroup.h"

using cmGridLoops::ForEachRow;

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;
constexpr double SmallestExtent = 0.001;
constexpr uint32_t NoColour = 0xFEFFFFFF;

// The evaluation bracket of one sampling run. A Multiply node would multiply no height and show
// nothing on its own, so it is sampled as Add; the mode is switched without a report, since the
// node does not change for the tree.
class SamplingScope {
public:
    SamplingScope(cmObjectNode& node, cmCombineMode& mode) : m_node(node), m_mode(mode), m_saved(mode)
    {
        if (m_mode == cmCombineMode::Multiply)
            m_mode = cmCombineMode::Add;
        m_node.BeginEvaluation();
    }
    ~SamplingScope()
    {
        m_node.EndEvaluation();
        m_mode = m_saved;
    }
    SamplingScope(const SamplingScope&) = delete;
    SamplingScope& operator=(const SamplingScope&) = delete;

private:
    cmObjectNode& m_node;
    cmCombineMode& m_mode;
    cmCombineMode m_saved;
};

// The node's height at a job point: the point goes into the parent's frame through the inverse of
// the ancestors' transform. Made inside the node's evaluation bracket: a plain instance's runs
// are read straight off its master's grid.
class Sampler {
public:
    Sampler(const cmObjectNode& node, const geMatrix3& ancestors, bool ignoreVisibility)
        : m_node(node), m_toParent(ancestors.isIdentity(0.0) ? ancestors : ancestors.inverse()),
          m_ignoreVisibility(ignoreVisibility), m_gridRuns(cmInstanceGridRuns::For(node))
    {
    }
    float operator()(double x, double y, uint32_t* colour, int column, int row) const
    {
        return m_node.GetHeight(m_toParent * gePoint2(x, y), NoHeight, colour, m_ignoreVisibility, false, nullptr,
                                column, row);
    }
    // The x's every row of a sampling shares, x(c) for c below count, and a plain instance's
    // plan of them.
    struct Columns {
        std::vector<double> xs;
        std::optional<cmInstanceGridRuns::Columns> plan;
    };
    template <class X> Columns ColumnsOf(int count, X&& x) const
    {
        Columns columns;
        columns.xs.resize(size_t(std::max(count, 0)));
        for (int c = 0; c < count; ++c)
            columns.xs[size_t(c)] = x(c);
        if (m_gridRuns)
            columns.plan = m_gridRuns->PlanColumns(columns.xs.data(), count, m_toParent);
        return columns;
    }
    // f(first, count, heights) for the runs of columns c of row at (xs[c], y), heights[c - first]
    // as operator() with a colour from none gives it, asked of the node a run at a time.
    template <class F> void ForEachRunInRow(const Columns& columns, int row, double y, F&& f) const
    {
        gePoint2 points[cmCellRun::MaxCells];
        int positions[cmCellRun::MaxCells];
        float heights[cmCellRun::MaxCells];
        uint32_t colours[cmCellRun::MaxCells];
        const int total = static_cast<int>(columns.xs.size());
        for (int first = 0; first < total; first += cmCellRun::MaxCells) {
            const int count = std::min(cmCellRun::MaxCells, total - first);
            std::fill(heights, heights + count, NoHeight);
            if (!columns.plan ||
                !m_gridRuns->GetColumnHeights(*columns.plan, y, first, count, heights, m_ignoreVisibility)) {
                for (int p = 0; p < count; ++p) {
                    points[p] = m_toParent * gePoint2(columns.xs[size_t(first + p)], y);
                    positions[p] = p;
                    colours[p] = NoColour;
                }
                const cmCellRun run{points, positions, count, first, row};
                if (m_gridRuns)
                    m_gridRuns->GetRunHeights(run, heights, m_ignoreVisibility);
                else
                    m_node.GetRunHeights(run, heights, colours, m_ignoreVisibility, false, nullptr, 0);
            }
            f(first, count, static_cast<const float*>(heights));
        }
    }

private:
    const cmObjectNode& m_node;
    geMatrix3 m_toParent;
    bool m_ignoreVisibility;
    std::optional<cmInstanceGridRuns> m_gridRuns;
};

// What a pass over sample rows found: the box of the samples with data and their height range.
struct Found {
    geBox2 box;
    float minimum = NoHeight;
    float maximum = NoHeight;

    // A height with data, its point added to the box apart.
    void AddHeight(float h)
    {
        minimum = minimum == NoHeight || h < minimum ? h : minimum;
        maximum = maximum == NoHeight || h > maximum ? h : maximum;
    }
    void Add(const Found& other)
    {
        box.extend(other.box);
        if (other.minimum != NoHeight)
            minimum = minimum == NoHeight || other.minimum < minimum ? other.minimum : minimum;
        if (other.maximum != NoHeight)
            maximum = maximum == NoHeight || other.maximum > maximum ? other.maximum : maximum;
    }
    bool Any() const { return !box.isUnset(); }

    // AddHeight over the heights of a run in order, those without height passed over, and the
    // first and last positions with data (-1 while none) moved on; the positions count from first.
    void AddRun(const float* heights, int count, int first, int& firstData, int& lastData);
};

void Found::AddRun(const float* heights, int count, int first, int& firstData, int& lastData)
{
    auto one = [&](int k) {
        const float h = heights[k];
        if (h == NoHeight)
            return;
        firstData = firstData < 0 ? first + k : firstData;
        lastData = first + k;
        AddHeight(h);
    };
    int k = 0;
#if defined(__SSE2__)
    // Only a NaN (which stays when it comes first) and the sign of a zero (the first of equal
    // heights stays) show the order the heights are taken in; among other heights the lowest and
    // the highest are the same whatever the order, so four at a time are folded together and
    // joined to the range by AddHeight's rule before any such height, which goes alone.
    const __m128 none = _mm_set1_ps(NoHeight), zero = _mm_setzero_ps();
    const __m128 up = _mm_set1_ps(INFINITY), down = _mm_set1_ps(-INFINITY);
    __m128 low = up, high = down;
    bool folded = false;
    auto join = [&] {
        if (!folded)
            return;
        float lanes[4];
        _mm_storeu_ps(lanes, low);
        const float lowest = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
        _mm_storeu_ps(lanes, high);
        const float highest = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
        minimum = minimum == NoHeight || lowest < minimum ? lowest : minimum;
        maximum = maximum == NoHeight || highest > maximum ? highest : maximum;
        low = up;
        high = down;
        folded = false;
    };
    for (; k + 4 <= count; k += 4) {
        const __m128 h = _mm_loadu_ps(heights + k);
        const __m128 data = _mm_cmpneq_ps(h, none);
        const int dataLanes = _mm_movemask_ps(data);
        if (!dataLanes)
            continue;
        if (_mm_movemask_ps(_mm_and_ps(data, _mm_or_ps(_mm_cmpunord_ps(h, h), _mm_cmpeq_ps(h, zero))))) {
            join();
            for (int j = k; j < k + 4; ++j)
                one(j);
            continue;
        }
        firstData = firstData < 0 ? first + k + __builtin_ctz(static_cast<unsigned>(dataLanes)) : firstData;
        lastData = first + k + 31 - __builtin_clz(static_cast<unsigned>(dataLanes));
        low = _mm_min_ps(low, _mm_or_ps(_mm_and_ps(data, h), _mm_andnot_ps(data, up)));
        high = _mm_max_ps(high, _mm_or_ps(_mm_and_ps(data, h), _mm_andnot_ps(data, down)));
        folded = true;
    }
    join();
#endif
    for (; k < count; ++k)
        one(k);
}

// Samples columns x rows points at (x0 + c * step, y0 + r * stepY), rows in parallel, each row's
// finds kept apart and joined in row order.
Found SampleArea(const Sampler& sample, double x0, double y0, double stepX, double stepY, int columns, int rows)
{
    std::vector<Found> perRow(static_cast<size_t>(std::max(rows, 0)));
    const Sampler::Columns xs = sample.ColumnsOf(columns, [&](int c) { return x0 + c * stepX; });
    // With the x's in order, a row's box is that of its first and last points with data: the
    // extent of the rest lies between them.
    const bool ascending = std::is_sorted(xs.xs.begin(), xs.xs.end());
    ForEachRow(rows, int64_t(columns) * rows, [&](int r) {
        const double y = y0 + r * stepY;
        Found found;
        int firstData = -1, lastData = -1;
        sample.ForEachRunInRow(xs, r, y, [&](int first, int count, const float* heights) {
            if (!ascending) {
                for (int k = 0; k < count; ++k)
                    if (heights[k] != NoHeight)
                        found.box.extend(xs.xs[size_t(first + k)], y);
            }
            found.AddRun(heights, count, first, firstData, lastData);
        });
        if (ascending && firstData >= 0) {
            found.box.extend(xs.xs[size_t(firstData)], y);
            found.box.extend(xs.xs[size_t(lastData)], y);
        }
        perRow[size_t(r)] = found;
    });
    Found all;
    for (const Found& row : perRow)
        all.Add(row);
    return all;
}

bool TooSmall(const geBox2& box)
{
    return box.isUnset() || box.width() < SmallestExtent || box.height() < SmallestExtent;
}

} // namespace

std::unique_ptr<cmMeshModel> cmObjectNode::CreateRelief(double cellSize, int marginCells)
{
    geBox2 box;
    geMatrix3 ancestors;
    if (!(cellSize > 0) || marginCells < 0 || !GetRealWorldBounds(box, ancestors) || TooSmall(box))
        return nullptr;
    SamplingScope scope(*this, m_combineMode);
    const Sampler sample(*this, ancestors, true);

    const int columns = static_cast<int>(box.width() / cellSize + 0.5);
    const int rows = static_cast<int>(box.height() / cellSize + 0.5);
    if (columns <= 0 || rows <= 0)
        return nullptr;
    const double step = box.width() / columns;
    const Found found = SampleArea(sample, box.min.x, box.min.y, step, step, columns, rows);
    if (!found.Any())
        return nullptr;
    geBox2 data = found.box;
    data.extend(data.max.x + step, data.max.y + step);
    if (TooSmall(data))
        return nullptr;

    const int dataColumns = static_cast<int>(data.width() / step + 0.5);
    const int dataRows = static_cast<int>(data.height() / step + 0.5);
    if (dataColumns <= 0 || dataRows <= 0)
        return nullptr;
    const double cellWidth = data.width() / dataColumns;
    const double cellHeight = data.height() / dataRows;
    const double x0 = data.min.x - marginCells * cellWidth;
    const double y0 = data.min.y - marginCells * cellHeight;
    const int gridColumns = dataColumns + 2 * marginCells;
    const int gridRows = dataRows + 2 * marginCells;
    auto grid = std::make_unique<cmMeshModel>(gridColumns, gridRows, gridColumns * cellWidth, gridRows * cellHeight);
    if (grid->IsEmpty())
        return nullptr;
    grid->SetOrigin(static_cast<float>(x0), static_cast<float>(y0), 0.0f);
    cmMeshModel* target = grid.get();
    const Sampler::Columns xs = sample.ColumnsOf(gridColumns, [&](int c) { return x0 + c * cellWidth; });
    ForEachRow(gridRows, grid->GetCellCount(), [&](int r) {
        sample.ForEachRunInRow(xs, r, y0 + r * cellHeight, [&](int first, int count, const float* heights) {
            for (int k = 0; k < count; ++k)
                if (heights[k] != NoHeight)
                    target->utFloatGrid::SetHeight(first + k, r, heights[k]);
        });
    });
    grid->InvalidateMinMax();
    return grid;
}

void cmObjectNode::ComputeHeightRange(const cmMeshModel* reference)
{
    ResetHeightRange();
    geBox2 box;
    geMatrix3 ancestors;
    if (!reference || reference->IsEmpty() || !GetRealWorldBounds(box, ancestors))
        return;
    const double cellWidth = reference->GetCellSizeX();
    const double cellHeight = reference->GetCellSizeY();
    if (!(cellWidth > 0) || !(cellHeight > 0))
        return;
    const geBox2& world = GetWorldBounds();
    auto first = [](double v) { return std::max(static_cast<int>(std::floor(v)) - 1, 0); };
    auto last = [](double v, int count) { return std::min(static_cast<int>(std::floor(v)) + 1, count); };
    const int c0 = first((world.min.x - reference->GetOriginX()) / cellWidth);
    const int c1 = last((world.max.x - reference->GetOriginX()) / cellWidth, reference->GetColumns());
    const int r0 = first((world.min.y - reference->GetOriginY()) / cellHeight);
    const int r1 = last((world.max.y - reference->GetOriginY()) / cellHeight, reference->GetRows());
    if (c1 <= c0 || r1 <= r0)
        return;
    SamplingScope scope(*this, m_combineMode);
    const Sampler sample(*this, ancestors, true);
    const Found found = SampleArea(sample, reference->GetOriginX() + c0 * cellWidth,
                                   reference->GetOriginY() + r0 * cellHeight, cellWidth, cellHeight, c1 - c0, r1 - r0);
    if (found.Any()) {
        m_minZ = found.minimum;
        m_maxZ = found.maximum;
    }
}

std::unique_ptr<KorvaneImage> cmObjectNode::CreateGreyscaleImage(int pixelCount, geBox2& area, int marginCells)
{
    geBox2 box;
    geMatrix3 ancestors;
    if (pixelCount <= 0 || marginCells < 0 || !GetRealWorldBounds(box, ancestors) || TooSmall(box))
        return nullptr;
    SamplingScope scope(*this, m_combineMode);
    const Sampler sample(*this, ancestors, false);

    double k = std::sqrt(pixelCount / (box.height() / box.width()));
    const int columns = static_cast<int>(k + 0.5);
    const int rows = static_cast<int>(box.height() / (box.width() / k) + 0.5);
    if (columns <= 0 || rows <= 0)
        return nullptr;
    const double step = box.width() / columns;
    ResetHeightRange();
    const Found found = SampleArea(sample, box.min.x, box.min.y, step, step, columns, rows);
    if (!found.Any())
        return nullptr;
    m_minZ = found.minimum;
    m_maxZ = found.maximum;
    area = found.box;
    area.extend(area.max.x + step, area.max.y + step);
    if (TooSmall(area))
        return nullptr;

    k = std::sqrt(pixelCount / (area.height() / area.width()));
    const int imageColumns = static_cast<int>(area.width() / (area.width() / k) + 0.5);
    const int imageRows = static_cast<int>(area.height() / (area.width() / k) + 0.5);
    if (imageColumns <= 0 || imageRows <= 0)
        return nullptr;
    const double cellWidth = area.width() / imageColumns;
    const double cellHeight = area.height() / imageRows;
    const int width = imageColumns + 2 * marginCells;
    const int height = imageRows + 2 * marginCells;
    area = geBox2({area.min.x - marginCells * cellWidth, area.min.y - marginCells * cellHeight},
                  {area.max.x + marginCells * cellWidth, area.max.y + marginCells * cellHeight});
    auto image = std::make_unique<KorvaneImage>(width, height, 8);
    if (!image->IsValid())
        return nullptr;
    // Index 0 is the transparent green of no data; the others are greys in steps of 8.
    std::vector<utPaletteEntry> palette(256);
    palette[0] = utColourToPaletteEntry(0x00FF00);
    for (int i = 1; i < 256; ++i) {
        const uint8_t grey = static_cast<uint8_t>(i & 0xF8);
        palette[size_t(i)] = utPaletteEntry{grey, grey, grey, 0};
    }
    image->SetPaletteEntries(palette.data(), 256);

    float greyStep = (found.maximum - found.minimum) / 245;
    int base = 5;
    if (!(greyStep > 0)) {
        greyStep = 1;
        base = 100;
    }
    const float minimum = found.minimum;
    // One byte a pixel, rows of width bytes, and every index within the palette of 256.
    uint8_t* bits = image->GetBits();
    const double x0 = area.min.x, y0 = area.min.y;
    const Sampler::Columns xs = sample.ColumnsOf(width, [&](int c) { return x0 + (c + 0.5) * cellWidth; });
    ForEachRow(height, int64_t(width) * height, [&](int r) {
        uint8_t* row = bits + int64_t(r) * width;
        sample.ForEachRunInRow(xs, r, y0 + (r + 0.5) * cellHeight, [&](int first, int count, const float* heights) {
            GreyIndices(heights, count, minimum, greyStep, base, row + first);
        });
    });
    image->SetTransIndex(0);
    return image;
}

void cmObjectNode::GreyIndices(const float* heights, int count, float minimum, float greyStep, int base,
                               uint8_t* indices)
{
    auto index = [&](float h) {
        return h == NoHeight ? 0 : std::min(255, base + static_cast<int>((h - minimum) / greyStep));
    };
    int k = 0;
#if defined(__SSE2__)
    // Four at a time in the same steps: the quotient truncated as cvttss2si truncates (a NaN or
    // a quotient beyond the int range to INT_MIN), the sum wrapping, the index's low byte kept.
    const __m128 low = _mm_set1_ps(minimum), step = _mm_set1_ps(greyStep), none = _mm_set1_ps(NoHeight);
    const __m128i first = _mm_set1_epi32(base), top = _mm_set1_epi32(255);
    for (; k + 4 <= count; k += 4) {
        const __m128 h = _mm_loadu_ps(heights + k);
        const __m128i sum = _mm_add_epi32(first, _mm_cvttps_epi32(_mm_div_ps(_mm_sub_ps(h, low), step)));
        const __m128i over = _mm_cmpgt_epi32(sum, top);
        const __m128i capped = _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, sum));
        const __m128i bytes = _mm_andnot_si128(_mm_castps_si128(_mm_cmpeq_ps(h, none)), _mm_and_si128(capped, top));
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(packed);
        std::memcpy(indices + k, &four, sizeof four);
    }
#endif
    for (; k < count; ++k)
        indices[k] = static_cast<uint8_t>(index(heights[k]));
}

std::unique_ptr<KorvaneImage> cmObjectNode::CreateShadedImage(int size, int marginPixels, const geBox2* area,
                                                              const cmMeshModel* textureGrid,
                                                              const k3dTextureImage* textureImage)
{
    geBox2 box;
    geMatrix3 ancestors;
    if (!GetRealWorldBounds(box, ancestors))
        return nullptr;
    if (area && !area->isUnset())
        box = *area;
    if (TooSmall(box) || marginPixels < 0)
        return nullptr;
    const int pixels = size - 2 * marginPixels;
    int columns = pixels, rows = pixels;
    if (box.height() <= box.width())
        rows = static_cast<int>(box.height() / box.width() * pixels);
    else
        columns = static_cast<int>(box.width() / box.height() * pixels);
    if (columns <= 0 || rows <= 0)
        return nullptr;
    const double cell = box.width() / columns;
    const int width = columns + 2 * marginPixels;
    const int height = rows + 2 * marginPixels;
    auto image = std::make_unique<KorvaneImage>(width, height, 32);
    cmMeshModel heights(width, height, width * cell, height * cell);
    if (!image->IsValid() || heights.IsEmpty())
        return nullptr;

    const auto* group = dynamic_cast<const cmGroupNode*>(this);
    const bool isRoot = group && group->IsRoot();
    const bool lookUp = textureGrid && textureImage && textureImage->HasPicture() && !textureGrid->IsEmpty() &&
                        (GetColourMode() == 0 || isRoot);
    SamplingScope scope(*this, m_combineMode);
    const Sampler sample(*this, ancestors, false);
    std::vector<uint8_t> anyInRow(static_cast<size_t>(rows), 0);
    KorvaneImage* target = image.get();
    ForEachRow(rows, int64_t(columns) * rows, [&](int r) {
        const double y = box.min.y + r * cell;
        for (int c = 0; c < columns; ++c) {
            const double x = box.min.x + c * cell;
            uint32_t colour = NoColour;
            if (lookUp) {
                int tc = 0, tr = 0;
                double fx = 0, fy = 0;
                textureGrid->GetCellAndFraction(x, y, tc, tr, fx, fy);
                if (textureGrid->PointIsOnModel(tc, tr))
                    colour = textureImage->GetCellColour(tc, tr);
            }
            const float h = sample(x, y, &colour, c, r);
            if (h == NoHeight)
                continue;
            heights.utFloatGrid::SetHeight(c + marginPixels, r + marginPixels, h);
            target->SetPixelColor(c + marginPixels, r + marginPixels, utColourToPaletteEntry(colour));
            anyInRow[r] = 1;
        }
    });
    if (std::find(anyInRow.begin(), anyInRow.end(), 1) == anyInRow.end())
        return nullptr;
    heights.InvalidateMinMax();

    const k3dLighting light(k3dLightParameters{0.55, 0.6, 7, 0.3, 140}, 0x646464, gePoint3(0, 1, 1), gePoint3(0, 0, 1));
    ForEachRow(rows, int64_t(columns) * rows, [&](int r) {
        gePoint3 normal;
        for (int c = marginPixels; c < marginPixels + columns; ++c)
            if (heights.GetNormal(c, r + marginPixels, normal, true))
                target->SetPixelColor(c, r + marginPixels,
                                      utColourToPaletteEntry(light.Shade(
                                          normal, utPaletteEntryToColour(target->GetPixelColor(c, r + marginPixels)))));
    });
    return image;
}

std::unique_ptr<kdContourGroup> cmObjectNode::CreateOutline(double resolution, utProgressBar* progress)
{
    geBox2 box;
    geMatrix3 ancestors;
    if (!(resolution > 0) || !GetRealWorldBounds(box, ancestors))
        return nullptr;
    const int columns = static_cast<int>(box.width() / resolution + 0.5) + 4;
    const int rows = static_cast<int>(box.height() / resolution + 0.5) + 4;
    cmMeshModel grid(columns, rows, columns * resolution, rows * resolution);
    if (grid.IsEmpty())
        return nullptr;
    const double x0 = box.min.x - 2 * resolution;
    const double y0 = box.min.y - 2 * resolution;
    grid.SetOrigin(static_cast<float>(x0), static_cast<float>(y0), 0.0f);
    bool any = false;
    {
        SamplingScope scope(*this, m_combineMode);
        const Sampler sample(*this, ancestors, false);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                uint32_t colour = NoColour;
                const float h = sample(x0 + c * resolution, y0 + r * resolution, &colour, c, r);
                if (h != NoHeight) {
                    grid.SetHeight(c, r, h);
                    any = true;
                }
            }
    }
    return any ? grid.CreateOutline(progress) : nullptr;
}
