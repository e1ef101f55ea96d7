#pragma once
// A width by height grid of float heights, row by row: cell (c, r) is element c + r * width.
// A cell without a value holds 9999999. A grid whose cells could not be had stays empty
// (IsEmpty), and every operation on an empty grid, or between grids of different sizes, does
// nothing and answers false. Every way of writing the cells (the writable GetData, SetHeight,
// Fill, ReplaceValue, copies and exchanges of cells) takes away the mark a sub-class may set after
// a pass over them (MarkCellsChecked), so that the pass need not be repeated over unwritten cells,
// and the mark of a fill: filling cells again with the value they were filled with, unwritten
// since, takes no pass.

#include "foundation/ge/geUnits.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

class utFloatGrid {
public:
    static constexpr float NoValue = kNoHeight; // the grid's name for the no-height value
    // Cells live in memory of std::malloc's, so that a block decoded elsewhere can become a grid's
    // cells without a copy (AdoptCells).
    struct FreeCells {
        void operator()(float* cells) const { std::free(cells); }
    };
    using Cells = std::unique_ptr<float, FreeCells>;

    // A width x height grid with every cell set to value; no cells unless both are positive. The
    // size passed in is kept either way.
    utFloatGrid(int width, int height, float value);
    // A grid of other's size with copies of its cells, or with every cell NoValue without
    // copyCells; 0 x 0 without cells when other is null or empty.
    utFloatGrid(const utFloatGrid* other, bool copyCells);
    utFloatGrid(const utFloatGrid&) = delete;
    utFloatGrid& operator=(const utFloatGrid&) = delete;
    virtual ~utFloatGrid();

    // For a grid without cells: sets the size and allocates uninitialised cells. False, with
    // nothing changed, for a size of 0 or less; false, with the new size and no cells, for 2^30
    // cells or more and when memory is short.
    bool Create(int width, int height);
    // Create with every cell +0, for which fresh memory is had already zeroed: a large grid's
    // pages are then first touched by whatever reads or writes them.
    bool CreateZeroed(int width, int height);
    bool IsEmpty() const { return !m_cells; }

    int GetColumns() const { return m_width; }
    int GetRows() const { return m_height; }
    bool IsInside(int c, int r) const { return c >= 0 && c < m_width && r >= 0 && r < m_height; }
    // The cell at column c, row r; the caller keeps to IsInside on a grid with cells.
    float GetHeight(int c, int r) const { return m_cells.get()[c + static_cast<int64_t>(r) * m_width]; }
    void SetHeight(int c, int r, float value)
    {
        NoteCellsWritten();
        m_cells.get()[c + static_cast<int64_t>(r) * m_width] = value;
    }
    // The cells, to write: the grid counts them written from here on.
    float* GetData()
    {
        NoteCellsWritten();
        return m_cells.get();
    }
    const float* GetData() const { return m_cells.get(); }
    int64_t GetCellCount() const { return m_cells ? static_cast<int64_t>(m_width) * m_height : 0; }

    // Copies every cell of source into this grid; false when either is empty or the sizes differ.
    bool CopyFrom(const utFloatGrid* source);
    // Copies every cell into destination (a height-grid model), which first forgets its cached
    // height range; false when either is empty or the sizes differ.
    bool CopyTo(utFloatGrid* destination) const;
    void Fill(float value);
    // Every cell exactly equal to oldValue becomes newValue.
    void ReplaceValue(float oldValue, float newValue);

protected:
    // Sub-classes that cache anything derived from the cells forget it here (the height-grid
    // model's height range). The base keeps nothing.
    virtual void ResetHeightRange() {}
    // Exchanges the cells and the size with other; sub-classes build a new layout in a temporary
    // grid and take it over this way instead of copying back.
    void SwapCells(utFloatGrid& other);
    // Takes cells, width x height of them at least, in place of its own, which are freed; the
    // caller has checked the size (both positive, below 2^30 cells).
    void AdoptCells(Cells cells, int width, int height);
    // Keeps only the width x height cells from (firstColumn, firstRow) on, moved to the front of
    // the same block, which then shrinks to them: a grid going away hands over its data without
    // fresh memory. The caller has checked that the range lies inside the grid.
    void CropCellsInPlace(int firstColumn, int firstRow, int width, int height);
    // The mark of a pass over the cells, held until anything may write them.
    void MarkCellsChecked()
    {
        m_marks.store(m_marks.load(std::memory_order_relaxed) | CheckedMark, std::memory_order_relaxed);
    }
    bool CellsCheckedSinceWritten() const { return m_marks.load(std::memory_order_relaxed) & CheckedMark; }
    // Every cell holds value, bit for bit, as a fill left them: nothing has written them since.
    bool FilledSinceWritten(float value) const
    {
        return (m_marks.load(std::memory_order_relaxed) & FilledMark) && SameBits(m_filledWith, value);
    }
    // For a caller that knows every cell holds value (a fill of its own, unwritten since).
    void NoteCellsFilled(float value)
    {
        m_filledWith = value;
        m_marks.store(m_marks.load(std::memory_order_relaxed) | FilledMark, std::memory_order_relaxed);
    }
    // The marks as they stand, for a caller that writes no cell to put back after forgetting
    // what it caches.
    uint8_t CellMarks() const { return m_marks.load(std::memory_order_relaxed); }
    void PutBackCellMarks(uint8_t marks) { m_marks.store(marks, std::memory_order_relaxed); }
    // Takes the marks away; only read and written when set, since threads drawing into one grid
    // together all ask for its cells.
    void NoteCellsWritten()
    {
        if (m_marks.load(std::memory_order_relaxed))
            m_marks.store(0, std::memory_order_relaxed);
    }

private:
    static constexpr uint8_t CheckedMark = 1, FilledMark = 2;

    static bool SameBits(float a, float b);
    bool SameSize(const utFloatGrid& other) const;
    bool Make(int width, int height, bool zeroed);

    Cells m_cells;
    int m_width = 0;
    int m_height = 0;
    std::atomic<uint8_t> m_marks{0};
    float m_filledWith = 0.0f; // while FilledMark stands
};

// A height that is the grids' no-data value exactly (scripts call it IsTransparent).
inline bool IsNoDataValue(double x) { return x == static_cast<double>(utFloatGrid::NoValue); }
