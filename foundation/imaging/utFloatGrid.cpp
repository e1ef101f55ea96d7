#include "foundation/imaging/utFloatGrid.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/System.h"

namespace {

// Grids of this many cells or more are refused: the byte count would leave 32-bit range.
constexpr int64_t CellLimit = int64_t(1) << 30;

utFloatGrid::Cells Allocate(int width, int height, bool zeroed = false)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    int64_t count = static_cast<int64_t>(width) * height;
    if (count >= CellLimit)
        return nullptr;
    const size_t bytes = static_cast<size_t>(count) * sizeof(float);
    utFloatGrid::Cells cells(static_cast<float*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes)));
    // A large grid is written whole soon after: in huge pages its first writes cost far less.
    System::AdviseHugePages(cells.get(), bytes);
    return cells;
}

} // namespace

utFloatGrid::utFloatGrid(int width, int height, float value)
    : m_cells(Allocate(width, height)), m_width(width), m_height(height)
{
    Fill(value);
}

utFloatGrid::utFloatGrid(const utFloatGrid* other, bool copyCells)
{
    if (!other || other->IsEmpty())
        return;
    m_cells = Allocate(other->m_width, other->m_height);
    if (!m_cells)
        return;
    m_width = other->m_width;
    m_height = other->m_height;
    if (copyCells)
        std::copy_n(other->m_cells.get(), GetCellCount(), m_cells.get());
    else
        Fill(NoValue);
}

utFloatGrid::~utFloatGrid() = default;

bool utFloatGrid::Create(int width, int height) { return Make(width, height, false); }

bool utFloatGrid::CreateZeroed(int width, int height) { return Make(width, height, true); }

bool utFloatGrid::Make(int width, int height, bool zeroed)
{
    if (width <= 0 || height <= 0)
        return false;
    m_width = width;
    m_height = height;
    NoteCellsWritten();
    // A failed allocation leaves the grid empty at its new size.
    m_cells = Allocate(width, height, zeroed);
    return !IsEmpty();
}

bool utFloatGrid::SameSize(const utFloatGrid& other) const
{
    return !IsEmpty() && !other.IsEmpty() && m_width == other.m_width && m_height == other.m_height;
}

bool utFloatGrid::CopyFrom(const utFloatGrid* source)
{
    if (!source || !SameSize(*source))
        return false;
    NoteCellsWritten();
    std::copy_n(source->m_cells.get(), GetCellCount(), m_cells.get());
    return true;
}

bool utFloatGrid::CopyTo(utFloatGrid* destination) const
{
    if (!destination || !SameSize(*destination))
        return false;
    destination->ResetHeightRange();
    destination->NoteCellsWritten();
    std::copy_n(m_cells.get(), GetCellCount(), destination->m_cells.get());
    return true;
}

void utFloatGrid::SwapCells(utFloatGrid& other)
{
    NoteCellsWritten();
    other.NoteCellsWritten();
    std::swap(m_cells, other.m_cells);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
}

void utFloatGrid::AdoptCells(Cells cells, int width, int height)
{
    NoteCellsWritten();
    m_cells = std::move(cells);
    m_width = width;
    m_height = height;
}

void utFloatGrid::CropCellsInPlace(int firstColumn, int firstRow, int width, int height)
{
    NoteCellsWritten();
    float* cells = m_cells.get();
    // Each row lands at or before where it was read, and after every row written before it, so
    // rows moved in order read nothing already overwritten.
    for (int r = 0; r < height; ++r) {
        const float* from = cells + firstColumn + static_cast<int64_t>(firstRow + r) * m_width;
        float* to = cells + static_cast<int64_t>(r) * width;
        if (from != to)
            std::memmove(to, from, static_cast<size_t>(width) * sizeof(float));
    }
    m_width = width;
    m_height = height;
    // The block shrinks where it lies; should it not, the larger one serves as well.
    if (void* shrunk = std::realloc(cells, static_cast<size_t>(width) * height * sizeof(float))) {
        (void)m_cells.release();
        m_cells.reset(static_cast<float*>(shrunk));
    }
}

bool utFloatGrid::SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

void utFloatGrid::Fill(float value)
{
    // The cells a fill left unwritten hold value still: only the other marks go.
    const bool filled = FilledSinceWritten(value);
    NoteCellsWritten();
    if (!filled)
        std::fill_n(m_cells.get(), GetCellCount(), value);
    if (!IsEmpty())
        NoteCellsFilled(value);
}

void utFloatGrid::ReplaceValue(float oldValue, float newValue)
{
    NoteCellsWritten();
    std::replace(m_cells.get(), m_cells.get() + GetCellCount(), oldValue, newValue);
}
