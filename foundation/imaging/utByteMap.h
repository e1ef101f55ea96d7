#pragma once
// A raster of bytes, row by row (cell (x, y) at x + y * width), with a 4-connected flood fill.
// When the block cannot be allocated (or a size is not positive) the map holds no data, reports
// a width and height of 0, and every operation on it does nothing or answers false.

#include <cstdint>
#include <memory>

class utByteMap {
public:
    // A zero-filled block; width and height are recorded only when the block was allocated.
    utByteMap(int width, int height);
    utByteMap(const utByteMap&) = delete;
    utByteMap& operator=(const utByteMap&) = delete;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool HasData() const { return m_data != nullptr; }
    uint8_t* GetData() { return m_data.get(); }
    const uint8_t* GetData() const { return m_data.get(); }
    // The cell at (x, y); the caller keeps the coordinates inside the map.
    uint8_t& At(int x, int y) { return m_data[size_t(y) * size_t(m_width) + size_t(x)]; }
    uint8_t At(int x, int y) const { return m_data[size_t(y) * size_t(m_width) + size_t(x)]; }

    void Clear();
    // Sets the 4-connected region of cells holding the value at (x, y) to value. Nothing happens
    // when the region already holds value or (x, y) lies outside the map. Works on a stack of its
    // own, so a region of any shape fills without deep recursion.
    void FloodFill(int x, int y, uint8_t value);
    // Both maps have data of equal width and height.
    bool SameSize(const utByteMap& other) const;
    // Copies all bytes; false when either has no data, other is this map, or the sizes differ.
    bool CopyFrom(const utByteMap& other);
    // A map of the same size, zero-filled or with the bytes copied; null when this map has no
    // data or memory is short.
    std::unique_ptr<utByteMap> Clone(bool copyContents) const;

private:
    size_t CellCount() const { return size_t(m_width) * size_t(m_height); }

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<uint8_t[]> m_data;
};
