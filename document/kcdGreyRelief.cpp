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

// The levels go into the grid's cells as they come, the picture's top row the grid's last. A
// reader that tells the range first gets each level's height written at once; otherwise the
// cells take the levels as floats (exact for 16-bit levels) with their range kept, and Finish
// scales them in place. Either way a picture's levels are never held beside the grid, and both
// give a level the height (level - lowest) x scale computed in doubles.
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
        // Every row is written as it comes (or filled at the end when a reader stopped short), so
        // the cells need no filling first.
        m_grid = std::make_unique<rlfDrawableRelief>();
        m_grid->InitialiseUnwritten(columns, rows, columns / resolution, rows / resolution);
        return !m_grid->IsEmpty();
    }

    void Range(uint16_t lowest, uint16_t highest) override
    {
        m_rangeKnown = true;
        m_lowest = lowest;
        m_highest = highest;
    }

    void Rows(int first, int count, const uint16_t* levels) override
    {
        m_rowsGiven = std::max(m_rowsGiven, first + count);
        if (m_rangeKnown) {
            if (m_highest > m_lowest) {
                const double lowest = m_lowest, scale = Scale();
                WriteRows(first, count, [&](int64_t i) { return Height(levels[i], lowest, scale); });
            }
            return;
        }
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

    void IndexedRows(int first, int count, int columns, const uint8_t* indices, const uint16_t* table) override
    {
        if (!m_rangeKnown) {
            imgGreyRowSink::IndexedRows(first, count, columns, indices, table);
            return;
        }
        m_rowsGiven = std::max(m_rowsGiven, first + count);
        if (m_highest <= m_lowest)
            return;
        // The height of each of the 256 levels once, by the same expression as a cell's.
        float heights[256];
        const double lowest = m_lowest, scale = Scale();
        for (int i = 0; i < 256; ++i)
            heights[i] = Height(table[i], lowest, scale);
        WriteRows(first, count, [&](int64_t i) { return heights[indices[i]]; });
    }

    // The cells scaled by 1 / (highest - lowest) of the grid's mean side x 0.02.
    kcdGreyRelief Finish(bool clearBackground, std::unique_ptr<rlfDrawableRelief>& relief, bool* written = nullptr)
    {
        if (written)
            *written = false;
        if (!m_grid || m_grid->IsEmpty())
            return kcdGreyRelief::NoGrid;
        if (m_highest <= m_lowest)
            return kcdGreyRelief::OneGrey;
        rlfDrawableRelief& grid = *m_grid;
        // The picture's rows from the first not given are the grid's lowest rows.
        if (m_rowsGiven < grid.GetRows())
            std::fill_n(grid.GetData(), int64_t(grid.GetRows() - m_rowsGiven) * grid.GetColumns(),
                        utFloatGrid::NoValue);
        if (!m_rangeKnown) {
            const double lowest = m_lowest, scale = Scale();
            const int columns = grid.GetColumns();
            float* cells = grid.GetData();
            cmGridLoops::ForEachRow(grid.GetRows(), grid.GetCellCount(), [&](int r) {
                float* cell = cells + int64_t(r) * columns;
                for (int c = 0; c < columns; ++c)
                    cell[c] = static_cast<float>((double(cell[c]) - lowest) * scale);
            });
        }
        grid.InvalidateMinMax();
        if (clearBackground)
            ClearBackground(grid);
        else if (m_rangeKnown && m_rowsGiven >= grid.GetRows())
            NoteWrittenRange(grid, written);
        relief = std::move(m_grid);
        return kcdGreyRelief::Made;
    }

    bool Began() const { return m_began; }
    const imgGreyPicture& Header() const { return m_header; }

private:
    // Heights for each level above the lowest: the highest stands kReliefHeightRatio of the mean
    // side above the lowest.
    double Scale() const
    {
        return (m_grid->GetRealWidth() + m_grid->GetRealHeight()) / 2 * kReliefHeightRatio /
               double(m_highest - m_lowest);
    }
    // Every cell was written with the height of a level of the picture, the lowest and highest
    // among them: the heights rise with the level, so theirs are the range. When the highest
    // stays below no height (and the scale is finite, so that none is NaN), no cell lacks one.
    void NoteWrittenRange(rlfDrawableRelief& grid, bool* written) const
    {
        const double lowest = m_lowest, scale = Scale();
        if (!written || !std::isfinite(scale) || !(scale >= 0))
            return;
        const float minimum = Height(m_lowest, lowest, scale), maximum = Height(m_highest, lowest, scale);
        if (!(maximum < utFloatGrid::NoValue))
            return;
        grid.NoteWrittenRange(minimum, maximum);
        *written = true;
    }
    static float Height(uint16_t level, double lowest, double scale)
    {
        return static_cast<float>((double(static_cast<float>(level)) - lowest) * scale);
    }
    // Rows first.. of the picture into the grid, upside down, cell i of the band from height(i).
    // On one thread: a band is written faster than other threads are woken for it.
    template <class HeightOf> void WriteRows(int first, int count, const HeightOf& height)
    {
        const int64_t columns = m_grid->GetColumns();
        const int rows = m_grid->GetRows();
        float* cells = m_grid->GetData();
        for (int i = 0; i < count; ++i) {
            float* cell = cells + (rows - 1 - (first + i)) * columns;
            const int64_t from = i * columns;
            for (int64_t c = 0; c < columns; ++c)
                cell[c] = height(from + c);
        }
    }

    std::function<double(const imgGreyPicture&)> m_resolution;
    bool m_rangeKnown = false;
    bool m_began = false;
    int m_rowsGiven = 0;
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
                             std::string& error, bool* written)
{
    if (written)
        *written = false;
    error.clear();
    GreyReliefBuilder builder(resolution);
    const bool read = ReadGreyPictureRows(path, builder, error);
    // A refused file, or one whose pixels could not be handed out, is not read; a grid that
    // could not be had stops the read without an error of the file's.
    if (!builder.Began() || (!read && !error.empty()))
        return kcdGreyRelief::NotRead;
    header = builder.Header();
    return read ? builder.Finish(clearBackground, relief, written) : kcdGreyRelief::NoGrid;
}
