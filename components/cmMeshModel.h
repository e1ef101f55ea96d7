#pragma once
// The float height grid behind every relief: columns x rows heights relative to a Z base, laid
// over a real-world rectangle. Cell (c, r) is stored at c + r * columns, rows along +Y, and
// stands at (origin X + c * cell size X, origin Y + r * cell size Y); the grid covers the
// half-open box from the origin to origin + (real width, real height), the strip after the last
// sample taking that sample's value. A cell holding exactly 9999999 (NoValue) has no height.
//
// Wherever a real-world coordinate becomes a cell index, the index is v - 0.499999985 rounded to
// the nearest integer (ties to even), v = (coordinate - origin) / cell size: floor(v), except
// within 1.5e-8 below an integer, where it is that integer.
//
// The minimum and maximum Z are cached (9999999 while unknown); every write of a cell forgets
// them first. Whole-grid changes end with OnModified (true when the number of cells changed),
// which a displayed relief overrides to refresh. Operations given bad arguments (another grid of
// another size, a range outside the grid, a null grid) answer false or none and change nothing;
// a grid whose heights cannot be allocated stays empty. A grid belongs to one thread at a time,
// except that several threads may read it together (Get, GetInterpolated, GetBounds,
// GetTrueMinMaxZ) and RenderTriangle may draw into it from several threads at once.
//
// The stored forms (write data, archive, tagged stream, the older 16-bit block) are in
// cmMeshModelStorage.cpp; whole-grid loops over large grids run their rows in parallel, with the
// results of the serial order.

#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "components/cmCombineMode.h"
#include "components/cmRunLattice.h"
#include "foundation/files/LzmaCodec.h"
#include "foundation/ge/gePoint.h"
#include "foundation/imaging/utFloatGrid.h"

class Archive;
class geBox2;
class imgIndexedImage;
class kdContourGroup;
class tfStreamIO;
class utByteMap;
class utProgressBar;

// A rectangle of cells, all inclusive; top >= bottom since rows grow with Y.
struct cmCellRect {
    int32_t left = 0;   // first column
    int32_t top = 0;    // last row
    int32_t right = 0;  // last column
    int32_t bottom = 0; // first row
};

// Where the points of a row of x's fall among a grid's columns, as its sampling locates them,
// for rows sampled at the same x's one after another: column k's cells c0[k] and c1[k] (0 for a
// point off the grid, whose on[k] is then 0) and its fraction tx[k].
struct cmLocatedColumns {
    std::vector<int32_t> c0, c1, on;
    std::vector<float> tx;
};

// The grid's write data on its way to or from a stored form, compressed or not.
struct cmPackedHeights {
    uint32_t storedSize = 0;    // bytes held
    std::vector<uint8_t> bytes; // the stored bytes
    bool compressed = false;
    uint32_t rawSize = 0; // size of the write data
    uint8_t props[5] = {0, 0, 0, 0, 0};

    // Frees the bytes and zeroes both sizes.
    void Release();
};

class cmMeshModel : public utFloatGrid {
public:
    // An empty grid: no heights, sizes, origin and Z base 0, range unknown.
    cmMeshModel();
    // Initialise with these.
    cmMeshModel(int columns, int rows, double realWidth, double realHeight);
    // Over a box at a cell size: (int)(extent / cell size + 0.5) cells an axis, 10 cells of the
    // cell size when that is 9 or less; origin at the box's minimum. Empty for an unset box or a
    // cell size below 1e-10.
    cmMeshModel(const geBox2& box, float cellSize);
    ~cmMeshModel() override;

    // -- Virtual operations, in the order a displayed relief overrides them.

    // A grid of this class, size, real size, origin and Z base, with this grid's heights or with
    // none; the cached range is not copied. None when memory runs out.
    virtual std::unique_ptr<cmMeshModel> Clone(bool copyHeights) const;
    // A grid of this class with every cell without height; none when memory runs out.
    virtual std::unique_ptr<cmMeshModel> CreateEmpty(int columns, int rows, double realWidth, double realHeight) const;
    // Stores the real size and recomputes the cell sizes from it.
    virtual void SetRealSize(float width, float height);
    // The cached range, or the range of the cells with height (NaN skipped; the last check's
    // while the cells keep its mark) with the minimum reported as 0 when above 0, which is then
    // cached. False, both 9999999, for no height.
    virtual bool GetMinMaxZ(float& minimum, float& maximum);
    // The range over a rectangle, minimum reported as 0 when above 0, nothing cached. False,
    // outputs untouched, for a rectangle not wholly inside the grid or without height.
    virtual bool GetMinMaxZ(float& minimum, float& maximum, const cmCellRect& rect) const;
    // The range of the cells with height, minimum reported as 0 when above 0, cache untouched
    // (the last check's range while the cells keep its mark). False, outputs untouched, for no
    // height.
    virtual bool GetTrueMinMaxZ(float& minimum, float& maximum) const;
    virtual bool GetTrueMinMaxZ(float& minimum, float& maximum, const cmCellRect& rect) const;
    virtual void InvalidateMinMax();
    // InvalidateMinMax for a caller that wrote no cell: the cached range goes, a check's record of
    // the cells and the mark of a fill stay.
    void ForgetRange();
    virtual float GetThickness() const { return 0.0f; }
    virtual float GetSurfaceZ() const { return 0.0f; }
    virtual void OnModified(bool sizeChanged);
    // Exchanges heights, size, real size, cell sizes, origin, Z base and cached range; false only
    // for a null other.
    virtual bool Swap(cmMeshModel* other);

    // -- Construction and size.

    // A width of 0 or less is taken as the column count, a height likewise (cell size 1). Origin
    // and Z base 0, every cell without height. False, no heights, when a count is not positive
    // or memory runs out.
    bool Initialise(int columns, int rows, double width, double height);
    // Initialise with the cells left undefined, for a maker that writes every one of them first.
    bool InitialiseUnwritten(int columns, int rows, double width, double height);
    // Initialise with every cell value instead.
    bool InitialiseFilled(int columns, int rows, double width, double height, float value);
    // For a maker that wrote every cell with a height (neither NoValue nor NaN), the lowest and
    // highest of them: cached as CheckValid leaves them, so that no pass over the cells is needed.
    void NoteWrittenRange(float minimum, float maximum)
    {
        m_minZ = minimum;
        m_maxZ = maximum;
    }
    // As Initialise, over the cells of donor when it has columns x rows of them, which it is then
    // left without (0 x 0): a grid about to be made anew and filled whole need not be had afresh.
    bool InitialiseWithCellsOf(cmMeshModel& donor, int columns, int rows, double width, double height);
    void SetOrigin(float x, float y, float zBase);
    void GetBounds(geBox2& box) const;
    bool SameSize(const cmMeshModel& other) const
    {
        return GetColumns() == other.GetColumns() && GetRows() == other.GetRows();
    }
    float GetPixelSize() const { return (m_cellSizeX + m_cellSizeY) / 2; }
    // 4 bytes a cell and 52 for the fields, as undo records count it.
    int64_t GetMemorySize() const { return 4 * static_cast<int64_t>(GetColumns()) * GetRows() + 52; }
    bool PointIsOnModel(int column, int row) const
    {
        return column >= 0 && column < GetColumns() && row >= 0 && row < GetRows();
    }
    // Floor-rule indices of (x, y) and the fractions (v - index); no range check (far coordinates
    // give the nearest representable index).
    void GetCellAndFraction(double x, double y, int& column, int& row, double& fractionX, double& fractionY) const;
    // Floor-rule indices of the box's corners, clamped into the grid; false for an unset box or
    // one wholly beyond the grid.
    bool GetCellRange(const geBox2& box, int& firstColumn, int& firstRow, int& lastColumn, int& lastRow) const;
    // False when the rectangle misses the grid; else clamps it into the grid.
    bool ClipCellRect(cmCellRect& rect) const;

    float GetRealWidth() const { return m_realWidth; }
    float GetRealHeight() const { return m_realHeight; }
    float GetCellSizeX() const { return m_cellSizeX; }
    float GetCellSizeY() const { return m_cellSizeY; }
    float GetOriginX() const { return m_originX; }
    float GetOriginY() const { return m_originY; }
    float GetZBase() const { return m_zBase; }
    // The real-world position at which cell (c, r) is sampled.
    gePoint2 CellToWorld(int column, int row) const
    {
        return {static_cast<double>(m_originX) + column * static_cast<double>(m_cellSizeX),
                static_cast<double>(m_originY) + row * static_cast<double>(m_cellSizeY)};
    }

    // The columns c from first up to end whose CellToWorld x lies within [low, high], as the range
    // [from, to) (empty, from == to, when none); for a cell size X above 0, where x rises with c.
    void ColumnsWithin(double low, double high, int first, int end, int& from, int& to) const;
    // The same for the cells of a row that lie within a box: false, with an empty range, where
    // none does (the row's y outside the box included).
    bool RowCellsWithin(const geBox2& box, int row, int first, int end, int& from, int& to) const;

    // -- Cells: the caller keeps column and row inside the grid (PointIsOnModel).

    float Get(int column, int row) const { return GetHeight(column, row); }
    void SetHeight(int column, int row, float value)
    {
        InvalidateMinMax();
        utFloatGrid::SetHeight(column, row, value);
    }
    // Lowers a cell with height to value when it is above it; true when it did.
    bool SetLowest(int column, int row, float value);
    void Reset(float value);
    void MakeValuesTransparent(float value);
    void ReplaceTransparentValues(float value);
    // Every cell without height (true for a grid without rows).
    bool IsTransparent() const;
    // Every cell of the column (row) equals value; false outside the grid.
    bool ColumnIsTransparent(int column, float value) const;
    bool RowIsTransparent(int row, float value) const;

    // -- Height range, arithmetic and combination.

    // Replaces NaN cells by 9999999 and caches the true range of the rest (not clamped to 0).
    // False, with the range forgotten, when anything was repaired. Over cells nothing has written
    // since the last check (see utFloatGrid), the answer of that pass is given again without one.
    bool CheckValid();
    // CheckValid, finding in the same pass the smallest rectangle holding every cell left with
    // height; found false, data untouched, when no cell has height.
    bool CheckValid(cmCellRect& data, bool& found);
    // What the check's pass found over rows so far.
    struct RowCheck {
        float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
        int first = INT_MAX, last = -1;       // the columns of the data rectangle
        int firstRow = INT_MAX, lastRow = -1; // its rows
        bool nan = false;
    };
    // For a writer that goes over the rows once, in order, and has each at hand after writing
    // it: the check's pass over the row.
    void CheckRow(int row, RowCheck& check) const;
    // What CheckRow over every row found: unless a NaN was among the cells, the next check gives
    // it without a pass. The cached range is forgotten.
    void NoteCheckedRows(const RowCheck& check);
    // CheckRow over the rows from firstRow up to endRow, shared among the processors.
    void CheckRows(int firstRow, int endRow, RowCheck& check) const;
    // The rows the last check found height in, firstRow up to endRow (both 0 for none), while
    // nothing has written the cells since: a writer of some rows then needs CheckRows over those
    // and these alone for the record NoteCheckedRows keeps. False once the cells were written.
    bool GetCheckedRows(int& firstRow, int& endRow) const;
    // Each on the cells with height.
    void Add(float value);
    void Subtract(float value) { Add(-value); }
    void Multiply(float value);
    // Raises (lowers) cells with height to value; cells without height take value unless
    // keepTransparent. With relative, value is a real-world Z and the Z base is taken off first.
    void MergeHeighest(float value, bool relative, bool keepTransparent);
    void MergeLowest(float value, bool relative, bool keepTransparent);
    // Cells with height below threshold take value; true when any changed.
    bool ReplaceBelow(float threshold, float value);
    // Combines other's real-world heights into this grid's by mode, cell by cell, in single
    // precision; false for a null other or one of another size.
    bool CombineReliefs(const cmMeshModel* other, cmCombineMode mode);
    // This grid's heights replaced by base's and other's combined into them by mode, in one pass
    // over the cells: the cells come out as CombineReliefs(base, Replace) then
    // CombineReliefs(other, mode) leave them, each step rounded alike. False, nothing changed,
    // unless both are given and of this grid's size.
    bool CombineReliefs(const cmMeshModel* base, const cmMeshModel* other, cmCombineMode mode);
    // a at t <= 0, b at t >= 1 (real-world heights), between them a blend of the stored values;
    // false unless all three grids have heights of one size.
    bool BlendBetweenReliefs(const cmMeshModel* a, const cmMeshModel* b, float t);
    // Sizes, origin, Z base, cached range and heights by 25.4 or by 0.03937008.
    void ConvertUnits(bool toMillimetres);

    // -- Reshaping.

    void FlipX();
    void FlipY();
    // Columns become rows about the centre of the real extent; false when memory runs out.
    bool TransposeXY();
    bool RotateClockwise90();
    bool RotateCounterClockwise90();
    // The range of cells that differ from value by more than 1e-6, grown by margin and clamped
    // (the whole grid when none differs); true when that is less than the whole grid.
    bool FindDataExtents(float value, int& firstColumn, int& firstRow, int& lastColumn, int& lastRow, int& width,
                         int& height, int margin) const;
    // Keeps only the inclusive range (0 <= first <= last < count on both axes).
    bool Crop(int firstColumn, int firstRow, int lastColumn, int lastRow);
    // A new grid holding a copy of the inclusive range, at least two columns and two rows.
    std::unique_ptr<cmMeshModel> CreateSectionCopy(int firstColumn, int firstRow, int lastColumn, int lastRow) const;
    // CreateSectionCopy's section of a grid that is going away, made of this grid's own cells
    // (cropped in place, or all of them with their cached range when the range is the whole grid)
    // rather than fresh memory; this grid is left holding one cell. The section is otherwise the
    // copy's, bit for bit.
    std::unique_ptr<cmMeshModel> TakeSection(int firstColumn, int firstRow, int lastColumn, int lastRow);
    // The heights between bottom and top, measured from bottom; none unless top > bottom and the
    // slab meets the grid's range.
    std::unique_ptr<cmMeshModel> CreateSlice(float bottom, float top, bool transparentBelow);
    // Adds the plane through centre that rises sin(angle) per unit towards direction (angle in
    // degrees, clamped to 80 either way) to the cells with height.
    bool TiltRelief(const gePoint3& centre, const gePoint2& direction, double angle);
    // Draws a 3D triangle (real-world corners) into the cells whose centres it covers, keeping
    // the higher or the lower height. Safe to call from several threads on one grid.
    bool RenderTriangle(const gePoint3& p0, const gePoint3& p1, const gePoint3& p2, bool keepHighest);

    // -- Sampling.

    // The height at (x, y): the mean of the two bilinear orders (X first, Y first) in single
    // precision; next to a cell without height it is 9999999, except that a positive height
    // falls to 0 over the last 5 per cent towards the hole. 9999999 outside the grid.
    float GetInterpolated(double x, double y) const;
    // GetInterpolated at the listed positions of a run: values[p] from points[p] for each p of
    // positions (count of them); other entries are left alone. A lattice the points keep to lets
    // a run that meets this grid's sample points exactly read the cells without locating each.
    void GetInterpolated(const gePoint2* points, const int* positions, int count, float* values,
                         const cmRunLattice* lattice = nullptr) const;
    // The run form when every listed point has the same y (bit for bit): the row located once,
    // each point as GetInterpolated gives it. False, values untouched, when the y differ.
    bool GetInterpolatedAlongRow(const gePoint2* points, const int* positions, int count, float* values) const;
    // Where the points of a lattice run of count points fall exactly on sample points of one row
    // of this grid: that row, and the column of position 0 (each further position one column on,
    // possibly off the grid). False when that is not certain.
    bool LatticeSamplePoints(const cmRunLattice& lattice, int count, int& row, int64_t& firstColumn) const;
    // GetInterpolated at count points lying exactly on the sample points of row (inside the grid)
    // from firstColumn on: values[k] for column firstColumn + k, NoValue off the grid. Where the
    // cells around need the full arithmetic, k is listed in full (count entries at most) and the
    // caller takes values[k] from GetInterpolated at the exact point; the number listed returns.
    int SampleCellsOfRow(int row, int64_t firstColumn, int count, float* values, int* full) const;
    // The columns of points at xs[k] for k below count, located as GetInterpolated locates them.
    void LocateColumns(const double* xs, int count, cmLocatedColumns& out) const;
    // GetInterpolated at the points (x, y) of located columns first to first + count - 1, the x
    // as located, into values[0 .. count - 1]: the row located once, each point bit for bit.
    void GetInterpolatedAtColumns(double y, const cmLocatedColumns& columns, int first, int count, float* values) const;

    // -- Analysis and clean-up (cmMeshModelAnalysis.cpp). New grids and contour groups belong to
    // the caller; a failure or a cancel through the progress answers none or false and leaves the
    // grid as it was. Progress is set once a row.

    // The surface normal at an interior cell with height: the cross product of the X and Y
    // tangents over the two neighbours, a neighbour without height taken as the cached minimum
    // when that is known, else as the centre with the run one cell shorter. False on the border
    // or at a cell without height.
    bool GetNormal(int column, int row, gePoint3& normal, bool normalise) const;
    // A grid of this size holding the Z of the unit normal where there is one.
    std::unique_ptr<cmMeshModel> CreateSlopeMap(utProgressBar* progress) const;
    // Cell area times the stored value, summed over the cells with height.
    double GetVolume() const;
    // The surface traced by the top of a ball of the radius rolled over the relief (kernel of the
    // mean cell size on both axes): each cell the highest ball height over the cells with height
    // within reach, none where none is. A radius of 0 or less gives an exact copy.
    std::unique_ptr<cmMeshModel> CreateBallOffset(double radius, utProgressBar* progress) const;
    // As the ball offset, with the ball's centre free to move up to widening sideways of every
    // cell: each cell the highest of the heights within widening plus the radius, falling off as
    // the ball's beyond it, out to radius + widening. Cell sizes and distances in double
    // precision, X and Y each their own. Both 0 gives an exact copy; a negative one, or a grid
    // without cell size, none.
    std::unique_ptr<cmMeshModel> CreateWidenedBallOffset(double radius, double widening, utProgressBar* progress) const;
    // Of the cells with height above level, those in regions that touch the border are given up;
    // when more than 9 raised cells remain, every other cell takes value (true). Else nothing.
    bool KeepEnclosedRegions(float level, float value);
    // The cells without height or within tolerance of level that connect to the border take
    // value; flat ground enclosed by the relief stays.
    bool RemoveBackground(float level, float value, float tolerance);
    // Removes the raised region under the point (and everything at or below level) by setting it
    // to value, when more than 9 raised cells stay. With useEnclosed, a picked region that touches
    // the border is left to KeepEnclosedRegions instead. False for a point off every raised cell.
    bool RemoveRegionAt(float level, float value, const gePoint2& point, bool useEnclosed);
    // The outline of the cells with height, in real-world coordinates; none when no cell has one.
    std::unique_ptr<kdContourGroup> CreateOutline(utProgressBar* progress) const;
    // The outline of where the interpolated relief reaches z (real-world Z), traced at half a cell.
    std::unique_ptr<kdContourGroup> CreateOutlineAbove(float z, utProgressBar* progress) const;
    // Traces the regions of palette index 1, keeping boundaries that enclose at least
    // minimumArea square pixels, and maps image point (x, y) to (origin X + x * cell size X /
    // scale, origin Y + y * cell size Y / scale). None for no image, a scale of 0 or less,
    // nothing found, or a cancel.
    std::unique_ptr<kdContourGroup> TraceOutline(const imgIndexedImage* image, double scale, double minimumArea,
                                                 utProgressBar* progress) const;
    // The smallest boundary area, in square pixels, the component outlines keep.
    static constexpr double ComponentOutlineMinimumArea = 2.0;

    // -- Stored forms (cmMeshModelStorage.cpp).

    // Writes the write data (64-byte header, then the heights) into destination when given;
    // returns its size either way, 64 + 4 x cells.
    uint64_t GetWriteData(uint8_t* destination) const;
    // Reads write data of format 2 or the older tiled format 1. A grid that has heights keeps its
    // size: data of another size is refused. On failure nothing changes and, when error is
    // given, it says why.
    bool FromWriteData(const uint8_t* bytes, uint64_t length, std::string* error = nullptr);
    // As FromWriteData, the header apart from the bytes after it, which a grid without heights
    // takes as its cells without a copy (cells is then left empty); otherwise they are copied.
    bool FromWriteData(const uint8_t* header, LzmaBlock& cells, std::string* error = nullptr);
    // Packs the write data, LZMA-compressed, or raw after a warning box when compression fails;
    // false only when the write data cannot be buffered.
    bool WriteToArchive(cmPackedHeights& pack) const;
    // The encoder WriteToArchive packs with, LzmaCompressPieces unless replaced (benchmarks time
    // it apart); returns the one before. A null compressor puts LzmaCompressPieces back.
    static LzmaPiecesCompressor SetCompressor(LzmaPiecesCompressor compressor);
    // The decoder InitialiseFromWriteData unpacks with, LzmaUncompressAfterHead unless replaced;
    // returns the one before. A null decoder puts LzmaUncompressAfterHead back.
    static LzmaHeadDecompressor SetDecompressor(LzmaHeadDecompressor decompressor);
    // Unpacks and reads; on failure false with the reason in error.
    bool InitialiseFromWriteData(const cmPackedHeights& pack, std::string& error);
    // Storing: CheckValid, then the archive form. Loading: ReadFromArchive. Failures throw
    // SerializeError with the text; a short archive throws the archive's end-of-file error.
    void Serialize(Archive& ar);
    void ReadFromArchive(Archive& ar);
    // The tagged-stream form: its size, and writing and reading it with the tagged format's codes
    // (0 success, 2 memory, 3 no stream, 4 payload version, 9 write, 10 read).
    static uint32_t GetStreamSize(const cmPackedHeights& pack) { return pack.storedSize + 16; }
    int WriteToStream(const cmPackedHeights& pack, tfStreamIO* stream) const;
    int ReadFromStream(tfStreamIO* stream);
    // Fills this grid, already sized, from an older zlib-packed block of 16-bit heights.
    bool ReadPackedHeights16(const uint8_t* bytes, size_t length);

protected:
    void ResetHeightRange() override { InvalidateMinMax(); }

private:
    // GetInterpolated's body, inlined into both of its forms.
    float Interpolate(double x, double y) const;
    // The run form when the lattice puts the listed points exactly on sample points of one row:
    // each cell as Interpolate gives it. False, with values undefined, otherwise.
    bool SampleLatticeRun(const gePoint2* points, const int* positions, int count, const cmRunLattice& lattice,
                          float* values) const;
    // Allocates columns x rows cells (contents undefined); on failure the grid is left 0 x 0
    // without cells, so that a grid has cells exactly when it has columns and rows.
    bool AllocateCells(int columns, int rows, bool zeroed = false);
    // Initialise's real size, cell sizes, zero origin and Z base, range unknown; no cells touched.
    void SetFrame(int columns, int rows, double width, double height);
    // The 64-byte header of the write data.
    void WriteDataHeader(uint8_t* destination) const;
    // The encoder's packing of the write data into packed, of which packedSize bytes are then
    // its output; its result (0 success), or 2 when the buffer cannot be had.
    int Pack(std::unique_ptr<uint8_t[]>& packed, size_t& packedSize, uint8_t* props) const;
    // WriteToArchive's form after the encoder failed with result: the raw write data, after the
    // warning box; false when it cannot be buffered.
    bool PackRaw(cmPackedHeights& pack, int result) const;
    // The checks of the write data's header that need no more than it and the data's length.
    bool CheckWriteDataHeader(const uint8_t* header, uint64_t length, std::string* error) const;
    // The real size, cell sizes, origin, Z base and cached range the header holds.
    void ReadWriteDataFields(const uint8_t* header);
    // The range of the cells of a rectangle other than 9999999 and NaN; false for none.
    bool ScanRange(int left, int bottom, int right, int top, float& minimum, float& maximum) const;
    // The range the last check found (lowest above highest for no height), while the cells keep
    // its mark; false otherwise.
    bool CheckedRange(float& minimum, float& maximum) const;
    // ScanRange over every cell, taken from the check's mark where it stands.
    bool ScanWholeRange(float& minimum, float& maximum) const;
    void MultiplyCells(float value);
    // Every cell whose mask byte is mark takes value.
    void SetMarked(const utByteMap& mask, uint8_t mark, float value);
    // Cells with height for which beyond(cell, value) holds take value; holes take it too unless
    // keepTransparent.
    template <class Beyond> void MergeLevel(float value, bool relative, bool keepTransparent, Beyond beyond);

    float m_realWidth = 0.0f;
    float m_realHeight = 0.0f;
    float m_cellSizeX = 0.0f;
    float m_cellSizeY = 0.0f;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    float m_zBase = 0.0f;
    float m_minZ = NoValue;
    float m_maxZ = NoValue;
    // What the last CheckValid found, which stands while the cells keep its mark.
    struct CheckedCells {
        float minimum = NoValue, maximum = NoValue; // minimum > maximum: no cell has height
        bool found = false;
        cmCellRect data;
    } m_checked;
};
