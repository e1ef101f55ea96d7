#pragma once
// The owner map beside a composite relief: one 16-bit cell a grid cell (column + row x width),
// holding in bits 0-13 the position of the top-level component that set the cell's height
// (0x3FFF for none) and in bit 15 the mark of a selected component.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/System.h"

class k3dColourSetterMap {
public:
    static constexpr uint16_t NoOwner = 0x3FFF;
    static constexpr uint16_t OwnerMask = 0x3FFF;
    static constexpr uint16_t SelectedMark = 0x8000;

    k3dColourSetterMap(int width, int height)
        : m_width(width > 0 && height > 0 ? width : 0), m_height(m_width ? height : 0),
          m_count(static_cast<size_t>(m_width) * m_height),
          // A composite's map is written whole right away: in huge pages that first write faults
          // far fewer pages.
          m_cells(m_count ? static_cast<uint16_t*>(System::AllocateLargeTable(m_count * sizeof(uint16_t))) : nullptr)
    {
        if (!m_cells) {
            m_width = m_height = 0;
            m_count = 0;
            return;
        }
        Reset();
    }
    virtual ~k3dColourSetterMap() = default;

    int GetWidth() const { return m_width; }
    bool HasCells() const { return m_cells != nullptr; }
    // Every cell back to no owner.
    void Reset() { std::fill_n(m_cells.get(), m_count, NoOwner); }
    // The cells of a row; the caller keeps row inside the map.
    uint16_t* Row(int row) { return m_cells.get() + static_cast<size_t>(row) * m_width; }
    int GetHeight() const { return m_height; }
    // The caller keeps column and row inside the map.
    uint16_t Get(int column, int row) const { return m_cells.get()[column + static_cast<size_t>(row) * m_width]; }
    void Set(int column, int row, uint16_t value)
    {
        m_cells.get()[column + static_cast<size_t>(row) * m_width] = value;
    }

private:
    int m_width;
    int m_height;
    size_t m_count;
    struct FreeCells {
        void operator()(uint16_t* cells) const { System::FreeLargeTable(cells); }
    };
    std::unique_ptr<uint16_t, FreeCells> m_cells;
};
