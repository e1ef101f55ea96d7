/*
 * Decodes an older height file held in memory into a grid. After the header a run-length mask
 * marks the cells that have a height, and 16-bit values then follow for those cells alone, in the
 * same order. Each read checks what is left, and any failure ends in ReadLegacyHeightFile emptying
 * the grid, so callers get a whole relief or none.
 */
#include "components/rlfLegacyHeightFile.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"

namespace {

// The bytes with a read position; every read checks what is left.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t Position() const { return m_at; }
    size_t Left() const { return m_bytes.size() - m_at; }
    bool Seek(size_t position)
    {
        // The end itself is a valid position, but nothing past it, so Left can never wrap below
        // zero.
        if (position > m_bytes.size())
            return false;
        m_at = position;
        return true;
    }
    // The count is compared with what is left before it is added, so the sum cannot overflow.
    bool Skip(size_t count) { return count <= Left() && Seek(m_at + count); }
    std::optional<uint8_t> Byte()
    {
        if (Left() < 1)
            return std::nullopt;
        return m_bytes[m_at++];
    }
    std::optional<uint16_t> BigEndian16()
    {
        if (Left() < 2)
            return std::nullopt;
        // The high byte comes first: 0x01 0x2C is 300.
        const uint16_t value = uint16_t(m_bytes[m_at] << 8 | m_bytes[m_at + 1]);
        m_at += 2;
        return value;
    }
    std::optional<int16_t> LittleEndian16()
    {
        if (Left() < 2)
            return std::nullopt;
        const uint16_t value = uint16_t(m_bytes[m_at] | m_bytes[m_at + 1] << 8);
        m_at += 2;
        return int16_t(value);
    }
    // A length byte and that many characters, read as a decimal number the way the writer's
    // runtime read it: leading spaces skipped, the number's own characters taken, 0 for none.
    std::optional<double> Number()
    {
        const std::optional<uint8_t> length = Byte();
        if (!length || Left() < *length)
            return std::nullopt;
        std::string_view text(reinterpret_cast<const char*>(m_bytes.data() + m_at), *length);
        // The position moves past the whole text however much of it is a number, so the next field
        // is found even after unreadable text.
        m_at += *length;
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '+'))
            text.remove_prefix(1);
        double value = 0;
        // Characters after the number are ignored, so "12.5 x" gives 12.5; an out-of-range or
        // infinite number counts as 0.
        if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc() || !std::isfinite(value))
            value = 0;
        return value;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

bool Read(ByteReader& in, cmMeshModel& grid)
{
    // The preamble ends at the first 0x1A.
    for (;;) {
        const std::optional<uint8_t> b = in.Byte();
        if (!b)
            return false;
        if (*b == 0x1A)
            break;
    }
    if (!in.Skip(4))
        return false;
    const std::optional<uint16_t> columns = in.BigEndian16(), rows = in.BigEndian16();
    if (!columns || !rows || !in.Skip(1))
        return false;
    double numbers[5];
    for (double& n : numbers) {
        const std::optional<double> value = in.Number();
        if (!value)
            return false;
        n = *value;
    }
    const double realWidth = numbers[0], realHeight = numbers[1], divisor = numbers[4];
    // Stored heights are divided by the fifth number, so a zero cannot be accepted.
    if (divisor == 0.0 || !in.Skip(2))
        return false;
    const std::optional<uint16_t> skip = in.BigEndian16();
    if (!skip)
        return false;
    // The origin and Z base are read from the start of a block whose length was just given;
    // reading then resumes at the block's end counted from this mark, whatever the three numbers
    // took up.
    const size_t mark = in.Position();
    const std::optional<double> originX = in.Number(), originY = in.Number(), zBase = in.Number();
    if (!originX || !originY || !zBase)
        return false;
    // A length above 32767 turns negative here and is refused.
    const int16_t k = int16_t(*skip);
    if (k < 0 || !in.Seek(mark) || !in.Skip(size_t(k)))
        return false;
    const int64_t cells = int64_t(*columns) * *rows;
    // The mask takes a byte for every 127 cells at least, and its end a byte more: a count of
    // cells the rest of the file cannot describe is not worth the memory.
    if (cells <= 0 || cells > int64_t(in.Left()) * 127)
        return false;
    // The cells start at 0 so that the mask can mark those with a height by writing 1 into them.
    if (!grid.InitialiseFilled(*columns, *rows, realWidth, realHeight, 0.0f))
        return false;
    grid.SetOrigin(float(*originX), float(*originY), float(*zBase));
    float* heights = grid.GetData();
    const int width = *columns, height = *rows;
    for (int64_t i = 0; i < cells;) {
        const std::optional<uint8_t> b = in.Byte();
        // A zero byte ends the mask, so one that comes before all cells are covered is a failure.
        if (!b || *b == 0)
            return false;
        // The low seven bits are the run's length and the top bit says whether it is marked: 0x85
        // marks 5 cells, 0x05 passes over 5.
        const int64_t count = *b & 0x7F;
        if (*b & 0x80) {
            // Only a marked run writes, so only it must stop at the last cell; an unmarked one
            // that runs past it just ends the loop.
            if (i + count > cells)
                return false;
            for (int64_t j = i; j < i + count; ++j) {
                // The file starts with the grid's last row. In a grid 4 wide and 3 high, cell 5 is
                // column 1 of row 1.
                const int64_t row = height - 1 - j / width, column = j % width;
                heights[column + row * width] = 1.0f;
            }
        }
        i += count;
    }
    const std::optional<uint8_t> end = in.Byte();
    if (!end || *end != 0)
        return false;
    // The values follow the mask's order, last row first, so this walk must match the one above.
    for (int row = height - 1; row >= 0; --row)
        for (int column = 0; column < width; ++column) {
            float& h = heights[column + int64_t(row) * width];
            // Each cell is visited once, so the mark is tested before a real height replaces it,
            // and small or negative heights do no harm.
            if (h <= 0.00001f)
                continue;
            const std::optional<int16_t> value = in.LittleEndian16();
            if (!value)
                return false;
            // A stored -250 with a divisor of 100 becomes -2.5.
            h = float(*value / divisor);
        }
    grid.InvalidateMinMax();
    return true;
}

} // namespace

bool ReadLegacyHeightFile(std::span<const uint8_t> bytes, cmMeshModel& grid)
{
    ByteReader in(bytes);
    if (Read(in, grid))
        return true;
    // A failed read may leave marks or half the heights behind, so the grid is emptied.
    grid.Initialise(0, 0, 0, 0);
    return false;
}

std::unique_ptr<rlfDrawableRelief> ReadLegacyHeightRelief(const std::string& path)
{
    auto relief = std::make_unique<rlfDrawableRelief>(path, 1);
    // The constructor cannot report failure, so an empty grid stands for it.
    if (relief->IsEmpty())
        return nullptr;
    return relief;
}
