// A greyscale picture's levels raised into a relief, from levels held in memory or as a picture
// file hands them out; both go through one builder, so they give the same cells.
#include "document/kcdGreyRelief.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "components/cmGridLoops.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/imgGreyPicture.h"

namespace {

// The highest grey stands this fraction of the mean side above the lowest.
constexpr double kReliefHeightRatio = 0.02;
// Corner heights this close count as one background level.
constexpr float kBackgroundTolerance = 0.00001f;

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

// The levels go into the grid's cells as they come, as floats (exact for 16-bit levels), the
// picture's top row the grid's last, with their range kept; Finish then scales the cells in place.
// So a picture's levels are never held beside the grid.
class GreyReliefBuilder final : public imgGreyRowSink {
public:
    explicit GreyReliefBuilder(std::function<double(const imgGreyPicture&)> resolution)
        : m_resolution(std::move(resolution))
    {
    }

    bool Begin(const imgGreyPicture& header) override
    {
        m_began = true;
        m_header.columns = header.columns;
        m_header.rows = header.rows;
        m_header.xDensity = header.xDensity;
        m_header.unit = header.unit;
        const int columns = header.columns, rows = header.rows;
        const double resolution = m_resolution(header);
        m_grid = std::make_unique<rlfDrawableRelief>(columns, rows, columns / resolution, rows / resolution);
        return !m_grid->IsEmpty();
    }

    void Rows(int first, int count, const uint16_t* levels) override
    {
        const int columns = m_grid->GetColumns(), rows = m_grid->GetRows();
        float* cells = m_grid->GetData();
        std::vector<uint16_t> rowLow(size_t(count), UINT16_MAX), rowHigh(size_t(count), 0);
        cmGridLoops::ForEachRow(count, int64_t(count) * columns, [&](int i) {
            const uint16_t* level = levels + int64_t(i) * columns;
            float* cell = cells + int64_t(rows - 1 - (first + i)) * columns;
            uint16_t low = UINT16_MAX, high = 0;
            for (int c = 0; c < columns; ++c) {
                low = std::min(low, level[c]);
                high = std::max(high, level[c]);
                cell[c] = static_cast<float>(level[c]);
            }
            rowLow[size_t(i)] = low;
            rowHigh[size_t(i)] = high;
        });
        if (count > 0) {
            m_lowest = std::min(m_lowest, *std::min_element(rowLow.begin(), rowLow.end()));
            m_highest = std::max(m_highest, *std::max_element(rowHigh.begin(), rowHigh.end()));
        }
    }

    // The cells scaled by 1 / (highest - lowest) of the grid's mean side x 0.02.
    kcdGreyRelief Finish(bool clearBackground, std::unique_ptr<rlfDrawableRelief>& relief)
    {
        if (!m_grid || m_grid->IsEmpty())
            return kcdGreyRelief::NoGrid;
        if (m_highest <= m_lowest)
            return kcdGreyRelief::OneGrey;
        rlfDrawableRelief& grid = *m_grid;
        const double lowest = m_lowest;
        const double scale =
            (grid.GetRealWidth() + grid.GetRealHeight()) / 2 * kReliefHeightRatio / double(m_highest - m_lowest);
        const int columns = grid.GetColumns();
        float* cells = grid.GetData();
        cmGridLoops::ForEachRow(grid.GetRows(), grid.GetCellCount(), [&](int r) {
            float* cell = cells + int64_t(r) * columns;
            for (int c = 0; c < columns; ++c)
                cell[c] = static_cast<float>((double(cell[c]) - lowest) * scale);
        });
        grid.InvalidateMinMax();
        if (clearBackground)
            ClearBackground(grid);
        relief = std::move(m_grid);
        return kcdGreyRelief::Made;
    }

    bool Began() const { return m_began; }
    const imgGreyPicture& Header() const { return m_header; }

private:
    std::function<double(const imgGreyPicture&)> m_resolution;
    bool m_began = false;
    imgGreyPicture m_header;
    std::unique_ptr<rlfDrawableRelief> m_grid;
    uint16_t m_lowest = UINT16_MAX, m_highest = 0;
};

} // namespace

kcdGreyRelief MakeGreyRelief(const imgGreyPicture& picture, double resolution, bool clearBackground,
                             std::unique_ptr<rlfDrawableRelief>& relief)
{
    GreyReliefBuilder builder([resolution](const imgGreyPicture&) { return resolution; });
    if (!builder.Begin(picture))
        return kcdGreyRelief::NoGrid;
    builder.Rows(0, picture.rows, picture.levels.data());
    return builder.Finish(clearBackground, relief);
}

kcdGreyRelief ReadGreyRelief(const std::string& path, const std::function<double(const imgGreyPicture&)>& resolution,
                             bool clearBackground, std::unique_ptr<rlfDrawableRelief>& relief, imgGreyPicture& header,
                             std::string& error)
{
    error.clear();
    GreyReliefBuilder builder(resolution);
    const bool read = ReadGreyPictureRows(path, builder, error);
    // A refused file, or one whose pixels could not be handed out, is not read; a grid that
    // could not be had stops the read without an error of the file's.
    if (!builder.Began() || (!read && !error.empty()))
        return kcdGreyRelief::NotRead;
    header = builder.Header();
    return read ? builder.Finish(clearBackground, relief) : kcdGreyRelief::NoGrid;
}
