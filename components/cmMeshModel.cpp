#include "components/cmMeshModel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "components/cmCellLanes.h"
#include "components/cmGridLoops.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/gePlane.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"

using cmGridLoops::ForEachRow;

namespace {

constexpr float NoValue = utFloatGrid::NoValue;

// Widens [lo, hi] by the heights of a run of cells, leaving out NoValue and NaN; true when the
// run held a NaN. Saving scans every grid of a job this way, so it is written four cells a step;
// the range is exact whatever the order the cells are taken in.
#if defined(__x86_64__)
// ScanCells's lanes in AVX2 over the whole steps of eight cells: lane k takes the cells k, k + 8,
// ..., as the two four-lane registers below do, and the lanes are folded in the same order, so the
// range is theirs to the bit (a -0 against a +0 included). The cells done return.
__attribute__((target("avx2"))) int64_t ScanCellsWide(const float* cells, int64_t count, float& lo, float& hi,
                                                      bool& nan)
{
    const __m256 none = _mm256_set1_ps(NoValue), up = _mm256_set1_ps(lo), down = _mm256_set1_ps(hi);
    __m256 lows = up, highs = down, bad = _mm256_setzero_ps();
    int64_t c = 0;
    for (; c + 8 <= count; c += 8) {
        // A grid just written by another pass is not at hand: asked for ahead, it comes in time.
        _mm_prefetch(reinterpret_cast<const char*>(cells + c + 512), _MM_HINT_T0);
        const __m256 a = _mm256_loadu_ps(cells + c);
        bad = _mm256_or_ps(bad, _mm256_cmp_ps(a, a, _CMP_UNORD_Q));
        const __m256 use = _mm256_cmp_ps(a, none, _CMP_NEQ_UQ);
        lows = _mm256_min_ps(_mm256_or_ps(_mm256_and_ps(use, a), _mm256_andnot_ps(use, up)), lows);
        highs = _mm256_max_ps(_mm256_or_ps(_mm256_and_ps(use, a), _mm256_andnot_ps(use, down)), highs);
    }
    nan = _mm256_movemask_ps(bad) != 0;
    float lanesLo[8], lanesHi[8];
    _mm256_storeu_ps(lanesLo, lows);
    _mm256_storeu_ps(lanesHi, highs);
    for (int k = 0; k < 8; ++k) {
        lo = std::min(lo, lanesLo[k]);
        hi = std::max(hi, lanesHi[k]);
    }
    return c;
}
#endif

bool ScanCells(const float* cells, int64_t count, float& lo, float& hi)
{
    bool nan = false;
    int64_t c = 0;
#if defined(__x86_64__)
    if (count >= 8 && cmCellLanes::Wide())
        c = ScanCellsWide(cells, count, lo, hi, nan);
#endif
#if defined(__SSE2__)
    if (count >= 8 && c == 0) {
        const __m128 none = _mm_set1_ps(NoValue), up = _mm_set1_ps(lo), down = _mm_set1_ps(hi);
        __m128 lo0 = up, lo1 = up, hi0 = down, hi1 = down, bad = _mm_setzero_ps();
        for (; c + 8 <= count; c += 8) {
            _mm_prefetch(reinterpret_cast<const char*>(cells + c + 512), _MM_HINT_T0);
            const __m128 a = _mm_loadu_ps(cells + c), b = _mm_loadu_ps(cells + c + 4);
            bad = _mm_or_ps(bad, _mm_or_ps(_mm_cmpunord_ps(a, a), _mm_cmpunord_ps(b, b)));
            // NoValue cells stand in as the starting bounds; a NaN keeps the bound (minps and
            // maxps give their second operand then).
            const __m128 useA = _mm_cmpneq_ps(a, none), useB = _mm_cmpneq_ps(b, none);
            lo0 = _mm_min_ps(_mm_or_ps(_mm_and_ps(useA, a), _mm_andnot_ps(useA, up)), lo0);
            lo1 = _mm_min_ps(_mm_or_ps(_mm_and_ps(useB, b), _mm_andnot_ps(useB, up)), lo1);
            hi0 = _mm_max_ps(_mm_or_ps(_mm_and_ps(useA, a), _mm_andnot_ps(useA, down)), hi0);
            hi1 = _mm_max_ps(_mm_or_ps(_mm_and_ps(useB, b), _mm_andnot_ps(useB, down)), hi1);
        }
        nan = _mm_movemask_ps(bad) != 0;
        float lows[8], highs[8];
        _mm_storeu_ps(lows, lo0);
        _mm_storeu_ps(lows + 4, lo1);
        _mm_storeu_ps(highs, hi0);
        _mm_storeu_ps(highs + 4, hi1);
        for (int k = 0; k < 8; ++k) {
            lo = std::min(lo, lows[k]);
            hi = std::max(hi, highs[k]);
        }
    }
#endif
    for (; c < count; ++c) {
        const float v = cells[c];
        if (std::isnan(v))
            nan = true;
        else if (v != NoValue) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return nan;
}

// The first and last cells of a run that are not NoValue, for a run holding one at least; eight
// cells a step from each end, the rows of a trimmed component being mostly holes either side.
void DataEnds(const float* cells, int64_t count, int64_t& first, int64_t& last)
{
    first = 0;
    last = count - 1;
#if defined(__SSE2__)
    const __m128 none = _mm_set1_ps(NoValue);
    auto allHoles = [&](int64_t at) {
        const __m128 a = _mm_cmpeq_ps(_mm_loadu_ps(cells + at), none);
        const __m128 b = _mm_cmpeq_ps(_mm_loadu_ps(cells + at + 4), none);
        return _mm_movemask_ps(_mm_and_ps(a, b)) == 0xF;
    };
    while (first + 8 <= count && allHoles(first))
        first += 8;
    while (last - 7 >= 0 && allHoles(last - 7))
        last -= 8;
#endif
    while (cells[first] == NoValue)
        ++first;
    while (cells[last] == NoValue)
        --last;
}

// The longest run sampled with its plain columns found first: the renderers' runs.
constexpr int DenseRunCells = 256;

// The floor rule: v - 0.499999985 to the nearest integer, ties to even. Coordinates beyond the
// int range give its nearest end and NaN gives INT_MIN, both outside every grid.
int FloorIndex(double v)
{
    // Inside the int range, adding and taking off 1.5 x 2^52 rounds to the nearest integer,
    // ties to even, as nearbyint does, without a library call: sampling does this twice a cell.
    const double shifted = v - 0.499999985;
    if (shifted > -2147483648.0 && shifted < 2147483647.0) {
        constexpr double Rounder = 6755399441055744.0;
        return static_cast<int>((shifted + Rounder) - Rounder);
    }
    const double rounded = std::nearbyint(v - 0.499999985);
    if (!(rounded >= static_cast<double>(INT_MIN)))
        return INT_MIN;
    if (rounded > static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(rounded);
}

// (int) of v, truncating toward zero, held inside the int range (NaN gives 0).
int TruncToInt(double v)
{
    if (!(v > static_cast<double>(INT_MIN)))
        return v != v ? 0 : INT_MIN;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

// The edge rule of sampling: a positive height next to a hole falls to 0 within the last 5 per
// cent of the cell; anywhere else a hole makes the result a hole. Each step in single precision.
float EdgeLerp(float a, float b, float t)
{
    if (a == NoValue) {
        if (b == NoValue || !(b > 1e-5f) || !(t > 0.95f))
            return NoValue;
        a = 0.0f;
    } else if (b == NoValue) {
        if (!(a > 1e-5f) || !(t < 0.05f))
            return NoValue;
        b = 0.0f;
    }
    const float difference = b - a;
    const float step = t * difference;
    return a + step;
}

// A height whose differences with another such height are finite: not a hole, not NaN, and
// well inside the float range.
bool PlainHeight(float z) { return z != NoValue && z > -1e38f && z < 1e38f; }

// One cell of CombineReliefs on real-world heights.
float CombineCell(float current, float other, cmCombineMode mode)
{
    if (other == NoValue)
        return mode == cmCombineMode::Replace ? NoValue : current;
    if (current == NoValue) {
        switch (mode) {
        case cmCombineMode::Add:
        case cmCombineMode::MergeHeighest:
        case cmCombineMode::MergeLowest:
        case cmCombineMode::Replace: return other;
        case cmCombineMode::Subtract: return -other;
        default: return current; // Multiply leaves a hole a hole
        }
    }
    switch (mode) {
    case cmCombineMode::Add: return current + other;
    case cmCombineMode::Subtract: return current - other;
    case cmCombineMode::MergeHeighest: return other > current ? other : current;
    case cmCombineMode::MergeLowest: return other < current ? other : current;
    case cmCombineMode::Multiply: return current * other;
    case cmCombineMode::Replace: return other;
    default: return current;
    }
}

// Combines other's real-world heights into the grid's cells by mode; stored(cells, i) gives
// cell i as it stands before (the grid's own, or what a replacing pass would leave).
template <class Stored> void CombineInto(cmMeshModel& grid, const cmMeshModel& other, cmCombineMode mode, Stored stored)
{
    float* cells = grid.GetData();
    const float* others = other.GetData();
    const int columns = grid.GetColumns();
    const float zBase = grid.GetZBase();
    const float otherZBase = other.GetZBase();
    ForEachRow(grid.GetRows(), grid.GetCellCount(), [=](int r) {
        const int64_t start = int64_t(r) * columns;
        for (int64_t i = start; i < start + columns; ++i) {
            const float before = stored(cells, i);
            const float current = before != NoValue ? before + zBase : NoValue;
            const float height = others[i] != NoValue ? others[i] + otherZBase : NoValue;
            const float result = CombineCell(current, height, mode);
            cells[i] = result != NoValue ? result - zBase : NoValue;
        }
    });
}

} // namespace

void cmPackedHeights::Release()
{
    bytes.clear();
    bytes.shrink_to_fit();
    storedSize = 0;
    rawSize = 0;
}

// -- Construction and size.

cmMeshModel::cmMeshModel() : utFloatGrid(0, 0, NoValue) {}

cmMeshModel::cmMeshModel(int columns, int rows, double realWidth, double realHeight) : cmMeshModel()
{
    Initialise(columns, rows, realWidth, realHeight);
}

cmMeshModel::cmMeshModel(const geBox2& box, float cellSize) : cmMeshModel()
{
    if (box.isUnset() || !(cellSize >= 1e-10f))
        return;
    int columns = TruncToInt(box.width() / cellSize + 0.5);
    int rows = TruncToInt(box.height() / cellSize + 0.5);
    double width = box.width();
    double height = box.height();
    if (columns <= 9) {
        columns = 10;
        width = 10.0 * cellSize;
    }
    if (rows <= 9) {
        rows = 10;
        height = 10.0 * cellSize;
    }
    if (Initialise(columns, rows, width, height)) {
        m_originX = static_cast<float>(box.min.x);
        m_originY = static_cast<float>(box.min.y);
    }
}

cmMeshModel::~cmMeshModel() = default;

bool cmMeshModel::AllocateCells(int columns, int rows, bool zeroed)
{
    if (columns > 0 && rows > 0 && (zeroed ? CreateZeroed(columns, rows) : Create(columns, rows)))
        return true;
    utFloatGrid none(0, 0, NoValue);
    SwapCells(none);
    return false;
}

void cmMeshModel::SetFrame(int columns, int rows, double width, double height)
{
    if (width <= 0.0)
        width = columns;
    if (height <= 0.0)
        height = rows;
    m_realWidth = static_cast<float>(width);
    m_realHeight = static_cast<float>(height);
    m_cellSizeX = columns > 0 ? static_cast<float>(width / columns) : 0.0f;
    m_cellSizeY = rows > 0 ? static_cast<float>(height / rows) : 0.0f;
    m_originX = m_originY = m_zBase = 0.0f;
    InvalidateMinMax();
}

bool cmMeshModel::Initialise(int columns, int rows, double width, double height)
{
    if (!InitialiseUnwritten(columns, rows, width, height))
        return false;
    Fill(NoValue);
    return true;
}

bool cmMeshModel::InitialiseUnwritten(int columns, int rows, double width, double height)
{
    SetFrame(columns, rows, width, height);
    return AllocateCells(columns, rows);
}

bool cmMeshModel::InitialiseFilled(int columns, int rows, double width, double height, float value)
{
    // +0 (not -0) is the bits of memory had zeroed.
    const bool zero = std::bit_cast<uint32_t>(value) == 0;
    SetFrame(columns, rows, width, height);
    if (!AllocateCells(columns, rows, zero))
        return false;
    if (!zero)
        Fill(value);
    return true;
}

bool cmMeshModel::InitialiseWithCellsOf(cmMeshModel& donor, int columns, int rows, double width, double height)
{
    if (&donor == this || donor.IsEmpty() || donor.GetColumns() != columns || donor.GetRows() != rows)
        return Initialise(columns, rows, width, height);
    SetFrame(columns, rows, width, height);
    utFloatGrid none(0, 0, NoValue);
    SwapCells(none);
    SwapCells(donor);
    donor.InvalidateMinMax();
    Fill(NoValue);
    return true;
}

std::unique_ptr<cmMeshModel> cmMeshModel::Clone(bool copyHeights) const
{
    std::unique_ptr<cmMeshModel> grid = CreateEmpty(GetColumns(), GetRows(), m_realWidth, m_realHeight);
    if (!grid)
        return nullptr;
    grid->m_cellSizeX = m_cellSizeX;
    grid->m_cellSizeY = m_cellSizeY;
    grid->m_originX = m_originX;
    grid->m_originY = m_originY;
    grid->m_zBase = m_zBase;
    if (copyHeights)
        std::copy_n(GetData(), GetCellCount(), grid->GetData());
    grid->OnModified(false);
    return grid;
}

std::unique_ptr<cmMeshModel> cmMeshModel::CreateEmpty(int columns, int rows, double realWidth, double realHeight) const
{
    auto grid = std::make_unique<cmMeshModel>();
    if (!grid->Initialise(columns, rows, realWidth, realHeight))
        return nullptr;
    return grid;
}

void cmMeshModel::SetRealSize(float width, float height)
{
    m_realWidth = width;
    m_realHeight = height;
    if (GetColumns() > 0)
        m_cellSizeX = width / static_cast<float>(GetColumns());
    if (GetRows() > 0)
        m_cellSizeY = height / static_cast<float>(GetRows());
}

// Writers forget the range before they write: the check's mark goes with it, for one that
// took the cells before the check ran.
void cmMeshModel::InvalidateMinMax()
{
    m_minZ = m_maxZ = NoValue;
    NoteCellsWritten();
}

void cmMeshModel::ForgetRange()
{
    const uint8_t marks = CellMarks();
    InvalidateMinMax();
    PutBackCellMarks(marks);
}

void cmMeshModel::OnModified(bool) {}

bool cmMeshModel::Swap(cmMeshModel* other)
{
    if (!other)
        return false;
    SwapCells(*other);
    std::swap(m_realWidth, other->m_realWidth);
    std::swap(m_realHeight, other->m_realHeight);
    std::swap(m_cellSizeX, other->m_cellSizeX);
    std::swap(m_cellSizeY, other->m_cellSizeY);
    std::swap(m_originX, other->m_originX);
    std::swap(m_originY, other->m_originY);
    std::swap(m_zBase, other->m_zBase);
    std::swap(m_minZ, other->m_minZ);
    std::swap(m_maxZ, other->m_maxZ);
    return true;
}

void cmMeshModel::SetOrigin(float x, float y, float zBase)
{
    m_originX = x;
    m_originY = y;
    m_zBase = zBase;
    OnModified(false);
}

void cmMeshModel::GetBounds(geBox2& box) const
{
    box = geBox2(gePoint2(m_originX, m_originY),
                 gePoint2(static_cast<double>(m_originX) + m_realWidth, static_cast<double>(m_originY) + m_realHeight));
}

void cmMeshModel::GetCellAndFraction(double x, double y, int& column, int& row, double& fractionX,
                                     double& fractionY) const
{
    const double vx = (x - m_originX) / m_cellSizeX;
    const double vy = (y - m_originY) / m_cellSizeY;
    column = FloorIndex(vx);
    row = FloorIndex(vy);
    fractionX = vx - column;
    fractionY = vy - row;
}

bool cmMeshModel::GetCellRange(const geBox2& box, int& firstColumn, int& firstRow, int& lastColumn, int& lastRow) const
{
    if (box.isUnset())
        return false;
    const int c0 = FloorIndex((box.min.x - m_originX) / m_cellSizeX);
    const int r0 = FloorIndex((box.min.y - m_originY) / m_cellSizeY);
    const int c1 = FloorIndex((box.max.x - m_originX) / m_cellSizeX);
    const int r1 = FloorIndex((box.max.y - m_originY) / m_cellSizeY);
    if (c0 >= GetColumns() || r0 >= GetRows() || c1 < 0 || r1 < 0)
        return false;
    firstColumn = std::max(c0, 0);
    firstRow = std::max(r0, 0);
    lastColumn = std::min(c1, GetColumns() - 1);
    lastRow = std::min(r1, GetRows() - 1);
    return true;
}

bool cmMeshModel::ClipCellRect(cmCellRect& rect) const
{
    if (rect.left >= GetColumns() || rect.right < 0 || rect.bottom >= GetRows() || rect.top < 0)
        return false;
    rect.left = std::max(rect.left, 0);
    rect.bottom = std::max(rect.bottom, 0);
    rect.right = std::min(rect.right, GetColumns() - 1);
    rect.top = std::min(rect.top, GetRows() - 1);
    return true;
}

// -- Cells.

bool cmMeshModel::SetLowest(int column, int row, float value)
{
    const float cell = Get(column, row);
    if (cell == NoValue || !(cell > value))
        return false;
    SetHeight(column, row, value);
    return true;
}

void cmMeshModel::Reset(float value)
{
    // The range goes before the cells are written; cells filled with value and unwritten since
    // are left as they are.
    const bool filled = FilledSinceWritten(value);
    InvalidateMinMax();
    if (filled)
        NoteCellsFilled(value);
    else
        Fill(value);
    // Every cell is value: what a check would find is known without a pass (a NaN would be
    // repaired, so that is left to the check).
    if (IsEmpty() || std::isnan(value))
        return;
    if (value == NoValue)
        m_checked = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), false, {}};
    else
        m_checked = {value, value, true, {0, GetRows() - 1, GetColumns() - 1, 0}};
    MarkCellsChecked();
}

void cmMeshModel::MakeValuesTransparent(float value)
{
    InvalidateMinMax();
    ReplaceValue(value, NoValue);
}

void cmMeshModel::ReplaceTransparentValues(float value)
{
    InvalidateMinMax();
    ReplaceValue(NoValue, value);
}

bool cmMeshModel::IsTransparent() const
{
    // Since the check no cell holds a NaN: it found a height exactly when not all are NoValue.
    if (CellsCheckedSinceWritten())
        return !m_checked.found;
    const float* cells = GetData();
    return std::all_of(cells, cells + GetCellCount(), [](float v) { return v == NoValue; });
}

bool cmMeshModel::ColumnIsTransparent(int column, float value) const
{
    if (column < 0 || column >= GetColumns())
        return false;
    for (int r = 0; r < GetRows(); ++r)
        if (Get(column, r) != value)
            return false;
    return true;
}

bool cmMeshModel::RowIsTransparent(int row, float value) const
{
    if (row < 0 || row >= GetRows())
        return false;
    for (int c = 0; c < GetColumns(); ++c)
        if (Get(c, row) != value)
            return false;
    return true;
}

// -- Height range.

bool cmMeshModel::ScanRange(int left, int bottom, int right, int top, float& minimum, float& maximum) const
{
    const float* cells = GetData();
    const int64_t columns = GetColumns();
    const bool parallel = int64_t(right - left + 1) * (top - bottom + 1) >= cmGridLoops::ParallelCells;
    float lo = std::numeric_limits<float>::infinity();
    float hi = -lo;
    // Minimum and maximum are exact whatever the order, so the rows may be shared out.
#pragma omp parallel for schedule(dynamic, 1) num_threads(cmGridLoops::ThreadCount()) if (parallel) reduction(min \
                                                                                                              : lo) \
    reduction(max \
              : hi)
    for (int r = bottom; r <= top; ++r)
        ScanCells(cells + r * columns + left, int64_t(right) - left + 1, lo, hi);
    if (lo > hi)
        return false;
    minimum = lo;
    maximum = hi;
    return true;
}

bool cmMeshModel::CheckedRange(float& minimum, float& maximum) const
{
    if (IsEmpty() || !CellsCheckedSinceWritten())
        return false;
    minimum = m_checked.minimum;
    maximum = m_checked.maximum;
    return true;
}

bool cmMeshModel::ScanWholeRange(float& minimum, float& maximum) const
{
    if (IsEmpty())
        return false;
    float lo, hi;
    // Unwritten since the last check, the cells have the range it found (no NaN is left in them).
    if (!CheckedRange(lo, hi) && !ScanRange(0, 0, GetColumns() - 1, GetRows() - 1, lo, hi))
        return false;
    if (lo > hi)
        return false;
    minimum = lo;
    maximum = hi;
    return true;
}

bool cmMeshModel::GetMinMaxZ(float& minimum, float& maximum)
{
    if (m_minZ != NoValue && m_maxZ != NoValue && !std::isnan(m_minZ) && !std::isnan(m_maxZ)) {
        minimum = m_minZ;
        maximum = m_maxZ;
        return true;
    }
    float lo, hi;
    if (!ScanWholeRange(lo, hi)) {
        minimum = maximum = NoValue;
        return false;
    }
    // The reported range always reaches down to the Z base.
    m_minZ = minimum = lo > 0.0f ? 0.0f : lo;
    m_maxZ = maximum = hi;
    return true;
}

bool cmMeshModel::GetMinMaxZ(float& minimum, float& maximum, const cmCellRect& rect) const
{
    if (IsEmpty() || rect.left < 0 || rect.right >= GetColumns() || rect.bottom < 0 || rect.top >= GetRows() ||
        rect.right < rect.left || rect.top < rect.bottom)
        return false;
    float lo, hi;
    if (!ScanRange(rect.left, rect.bottom, rect.right, rect.top, lo, hi))
        return false;
    minimum = lo > 0.0f ? 0.0f : lo;
    maximum = hi;
    return true;
}

bool cmMeshModel::GetTrueMinMaxZ(float& minimum, float& maximum) const
{
    float lo, hi;
    if (!ScanWholeRange(lo, hi))
        return false;
    minimum = lo > 0.0f ? 0.0f : lo;
    maximum = hi;
    return true;
}

bool cmMeshModel::GetTrueMinMaxZ(float& minimum, float& maximum, const cmCellRect& rect) const
{
    return cmMeshModel::GetMinMaxZ(minimum, maximum, rect);
}

bool cmMeshModel::CheckValid()
{
    cmCellRect data;
    bool found = false;
    return CheckValid(data, found);
}

bool cmMeshModel::CheckValid(cmCellRect& data, bool& found)
{
    if (CellsCheckedSinceWritten()) {
        // The pass would repair nothing and find what the last one found.
        InvalidateMinMax();
        found = m_checked.found;
        if (found)
            data = m_checked.data;
        if (m_checked.minimum <= m_checked.maximum) {
            m_minZ = m_checked.minimum;
            m_maxZ = m_checked.maximum;
        }
        MarkCellsChecked();
        return true;
    }
    InvalidateMinMax();
    float* cells = GetData();
    const int64_t columns = GetColumns();
    const int rows = GetRows();
    float lo = std::numeric_limits<float>::infinity();
    float hi = -lo;
    bool repaired = false;
    int64_t left = INT64_MAX, right = -1;
    int bottom = INT_MAX, top = -1;
#pragma omp parallel for schedule(dynamic, 1) \
    num_threads(cmGridLoops::ThreadCount()) if (GetCellCount() >= cmGridLoops::ParallelCells) \
        reduction(min \
                  : lo, left, bottom) reduction(max \
                                                : hi, right, top) reduction(|| \
                                                                            : repaired)
    for (int r = 0; r < rows; ++r) {
        float* row = cells + r * columns;
        float rowLo = std::numeric_limits<float>::infinity();
        float rowHi = -rowLo;
        // Rare: only then are the cells written.
        if (ScanCells(row, columns, rowLo, rowHi)) {
            for (int64_t c = 0; c < columns; ++c)
                if (std::isnan(row[c]))
                    row[c] = NoValue;
            repaired = true;
        }
        if (rowLo > rowHi)
            continue; // no cell of the row has height
        lo = std::min(lo, rowLo);
        hi = std::max(hi, rowHi);
        // The row's ends are found from each side, so a full row costs two steps.
        int64_t first = 0, last = 0;
        DataEnds(row, columns, first, last);
        left = std::min(left, first);
        right = std::max(right, last);
        bottom = std::min(bottom, r);
        top = std::max(top, r);
    }
    found = right >= 0;
    if (found)
        data = {static_cast<int32_t>(left), top, static_cast<int32_t>(right), bottom};
    if (repaired)
        InvalidateMinMax();
    else if (lo <= hi) {
        m_minZ = lo;
        m_maxZ = hi;
    }
    // Repaired cells hold no NaN any more: a pass over them now would find the same and repair nothing.
    m_checked = {lo, hi, found, found ? data : cmCellRect{}};
    MarkCellsChecked();
    return !repaired;
}

void cmMeshModel::CheckRow(int row, RowCheck& check) const
{
    const int columns = GetColumns();
    const float* cells = GetData() + int64_t(row) * columns;
    float rowLo = std::numeric_limits<float>::infinity();
    float rowHi = -rowLo;
    if (ScanCells(cells, columns, rowLo, rowHi))
        check.nan = true;
    if (check.nan || rowLo > rowHi)
        return;
    check.lo = std::min(check.lo, rowLo);
    check.hi = std::max(check.hi, rowHi);
    int64_t from = 0, to = 0;
    DataEnds(cells, columns, from, to);
    check.first = std::min(check.first, static_cast<int>(from));
    check.last = std::max(check.last, static_cast<int>(to));
    check.firstRow = std::min(check.firstRow, row);
    check.lastRow = std::max(check.lastRow, row);
}

void cmMeshModel::NoteCheckedRows(const RowCheck& check)
{
    if (IsEmpty() || check.nan)
        return;
    m_minZ = m_maxZ = NoValue;
    const bool found = check.firstRow <= check.lastRow;
    m_checked = {check.lo, check.hi, found,
                 found ? cmCellRect{check.first, check.lastRow, check.last, check.firstRow} : cmCellRect{}};
    MarkCellsChecked();
}

void cmMeshModel::CheckRows(int firstRow, int endRow, RowCheck& check) const
{
    const int first = std::max(firstRow, 0), end = std::min(endRow, GetRows());
    if (IsEmpty() || first >= end)
        return;
    float lo = check.lo, hi = check.hi;
    int left = check.first, right = check.last, bottom = check.firstRow, top = check.lastRow;
    bool nan = check.nan;
    const bool parallel = int64_t(end - first) * GetColumns() >= cmGridLoops::ParallelCells;
#pragma omp parallel for schedule(dynamic, 1) num_threads(cmGridLoops::ThreadCount()) if (parallel) \
    reduction(min \
              : lo, left, bottom) reduction(max \
                                            : hi, right, top) reduction(|| \
                                                                        : nan)
    for (int r = first; r < end; ++r) {
        RowCheck row;
        CheckRow(r, row);
        nan = nan || row.nan;
        lo = std::min(lo, row.lo);
        hi = std::max(hi, row.hi);
        left = std::min(left, row.first);
        right = std::max(right, row.last);
        bottom = std::min(bottom, row.firstRow);
        top = std::max(top, row.lastRow);
    }
    check = {lo, hi, left, right, bottom, top, nan};
}

bool cmMeshModel::GetCheckedRows(int& firstRow, int& endRow) const
{
    if (IsEmpty() || !CellsCheckedSinceWritten())
        return false;
    firstRow = m_checked.found ? m_checked.data.bottom : 0;
    endRow = m_checked.found ? m_checked.data.top + 1 : 0;
    return true;
}

// -- Arithmetic and combination.

void cmMeshModel::Add(float value)
{
    InvalidateMinMax();
    float* cells = GetData();
    const int columns = GetColumns();
    ForEachRow(GetRows(), GetCellCount(), [=](int r) {
        float* row = cells + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c)
            if (row[c] != NoValue)
                row[c] += value;
    });
}

void cmMeshModel::MultiplyCells(float value)
{
    float* cells = GetData();
    const int columns = GetColumns();
    ForEachRow(GetRows(), GetCellCount(), [=](int r) {
        float* row = cells + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c)
            if (row[c] != NoValue)
                row[c] *= value;
    });
}

void cmMeshModel::Multiply(float value)
{
    InvalidateMinMax();
    MultiplyCells(value);
}

template <class Beyond> void cmMeshModel::MergeLevel(float value, bool relative, bool keepTransparent, Beyond beyond)
{
    if (relative)
        value -= m_zBase;
    InvalidateMinMax();
    float* cells = GetData();
    const int columns = GetColumns();
    ForEachRow(GetRows(), GetCellCount(), [=](int r) {
        float* row = cells + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c) {
            if (row[c] == NoValue) {
                if (!keepTransparent)
                    row[c] = value;
            } else if (beyond(row[c], value)) {
                row[c] = value;
            }
        }
    });
}

void cmMeshModel::MergeHeighest(float value, bool relative, bool keepTransparent)
{
    MergeLevel(value, relative, keepTransparent, [](float cell, float level) { return cell < level; });
}

void cmMeshModel::MergeLowest(float value, bool relative, bool keepTransparent)
{
    MergeLevel(value, relative, keepTransparent, [](float cell, float level) { return cell > level; });
}

bool cmMeshModel::ReplaceBelow(float threshold, float value)
{
    InvalidateMinMax();
    float* cells = GetData();
    const int64_t columns = GetColumns();
    const int rows = GetRows();
    bool changed = false;
#pragma omp parallel for schedule(dynamic, 1) \
    num_threads(cmGridLoops::ThreadCount()) if (GetCellCount() >= cmGridLoops::ParallelCells) reduction(|| \
                                                                                                        : changed)
    for (int r = 0; r < rows; ++r) {
        float* row = cells + r * columns;
        for (int64_t c = 0; c < columns; ++c) {
            if (row[c] != NoValue && row[c] < threshold) {
                row[c] = value;
                changed = true;
            }
        }
    }
    return changed;
}

bool cmMeshModel::CombineReliefs(const cmMeshModel* other, cmCombineMode mode)
{
    if (!other || !SameSize(*other))
        return false;
    InvalidateMinMax();
    CombineInto(*this, *other, mode, [](const float* cells, int64_t i) { return cells[i]; });
    InvalidateMinMax();
    OnModified(false);
    return true;
}

bool cmMeshModel::CombineReliefs(const cmMeshModel* base, const cmMeshModel* other, cmCombineMode mode)
{
    if (!base || !other || !SameSize(*base) || !SameSize(*other))
        return false;
    InvalidateMinMax();
    // The base's cell stored as this grid's, as the replacing pass would leave it.
    const float* bases = base->GetData();
    const float baseZBase = base->m_zBase;
    const float zBase = m_zBase;
    CombineInto(*this, *other, mode, [=](const float*, int64_t i) {
        return bases[i] != NoValue ? (bases[i] + baseZBase) - zBase : NoValue;
    });
    InvalidateMinMax();
    OnModified(false);
    return true;
}

bool cmMeshModel::BlendBetweenReliefs(const cmMeshModel* a, const cmMeshModel* b, float t)
{
    if (!a || !b || a->IsEmpty() || b->IsEmpty() || IsEmpty() || !SameSize(*a) || !SameSize(*b))
        return false;
    InvalidateMinMax();
    float* cells = GetData();
    const int columns = GetColumns();
    if (t <= 0.0f || t >= 1.0f) {
        const cmMeshModel* from = t <= 0.0f ? a : b;
        const float* source = from->GetData();
        const float fromZBase = from->m_zBase;
        const float zBase = m_zBase;
        ForEachRow(GetRows(), GetCellCount(), [=](int r) {
            const int64_t start = int64_t(r) * columns;
            for (int64_t i = start; i < start + columns; ++i)
                cells[i] = source[i] == NoValue ? NoValue : source[i] + fromZBase - zBase;
        });
        InvalidateMinMax();
        OnModified(false);
        return true;
    }
    const float* as = a->GetData();
    const float* bs = b->GetData();
    ForEachRow(GetRows(), GetCellCount(), [=](int r) {
        const int64_t start = int64_t(r) * columns;
        for (int64_t i = start; i < start + columns; ++i) {
            const float va = as[i];
            const float vb = bs[i];
            if (va != NoValue) {
                cells[i] = vb == NoValue ? (1.0f - t) * va : va + t * (vb - va);
            } else if (vb == NoValue) {
                cells[i] = NoValue;
            } else {
                const float scaled = t * vb;
                cells[i] = std::fabs(scaled) < 1e-5f ? NoValue : scaled;
            }
        }
    });
    InvalidateMinMax();
    return true;
}

void cmMeshModel::ConvertUnits(bool toMillimetres)
{
    const float factor = toMillimetres ? kMillimetresPerInchFloat : kInchesPerMillimetreFloat;
    m_realWidth *= factor;
    m_realHeight *= factor;
    m_cellSizeX *= factor;
    m_cellSizeY *= factor;
    m_originX *= factor;
    m_originY *= factor;
    m_zBase *= factor;
    // Scaling keeps the order of the heights, so a known range scales with them exactly.
    if (m_minZ != NoValue && m_maxZ != NoValue) {
        m_minZ *= factor;
        m_maxZ *= factor;
    }
    MultiplyCells(factor);
    OnModified(false);
}

// -- Reshaping.

void cmMeshModel::FlipX()
{
    InvalidateMinMax();
    float* cells = GetData();
    const int columns = GetColumns();
    ForEachRow(GetRows(), GetCellCount(), [=](int r) {
        float* row = cells + int64_t(r) * columns;
        std::reverse(row, row + columns);
    });
}

void cmMeshModel::FlipY()
{
    InvalidateMinMax();
    float* cells = GetData();
    const int columns = GetColumns();
    const int rows = GetRows();
    ForEachRow(rows / 2, GetCellCount() / 2, [=](int r) {
        float* low = cells + int64_t(r) * columns;
        float* high = cells + int64_t(rows - 1 - r) * columns;
        std::swap_ranges(low, low + columns, high);
    });
}

bool cmMeshModel::TransposeXY()
{
    cmMeshModel turned;
    if (IsEmpty() || !turned.Initialise(GetRows(), GetColumns(), m_realHeight, m_realWidth))
        return false;
    const float* cells = GetData();
    float* target = turned.GetData();
    const int columns = GetColumns();
    const int rows = GetRows();
    // Row c of the turned grid is column c of this one.
    ForEachRow(columns, GetCellCount(), [=](int c) {
        float* row = target + int64_t(c) * rows;
        for (int r = 0; r < rows; ++r)
            row[r] = cells[c + int64_t(r) * columns];
    });
    const float centreX = m_originX + m_realWidth / 2;
    const float centreY = m_originY + m_realHeight / 2;
    const float zBase = m_zBase;
    const bool swapped = Swap(&turned);
    m_originX = centreX - m_realWidth / 2;
    m_originY = centreY - m_realHeight / 2;
    m_zBase = zBase;
    OnModified(true);
    return swapped;
}

bool cmMeshModel::RotateClockwise90()
{
    if (!TransposeXY())
        return false;
    FlipY();
    return true;
}

bool cmMeshModel::RotateCounterClockwise90()
{
    if (!TransposeXY())
        return false;
    FlipX();
    return true;
}

bool cmMeshModel::FindDataExtents(float value, int& firstColumn, int& firstRow, int& lastColumn, int& lastRow,
                                  int& width, int& height, int margin) const
{
    const int columns = GetColumns();
    const int rows = GetRows();
    if (IsEmpty()) {
        firstColumn = firstRow = lastColumn = lastRow = width = height = 0;
        return false;
    }
    const float* cells = GetData();
    int lowColumn = INT_MAX, lowRow = INT_MAX, highColumn = INT_MIN, highRow = INT_MIN;
#pragma omp parallel for schedule(dynamic, 1) \
    num_threads(cmGridLoops::ThreadCount()) if (GetCellCount() >= cmGridLoops::ParallelCells) \
        reduction(min \
                  : lowColumn, lowRow) reduction(max \
                                                 : highColumn, highRow)
    for (int r = 0; r < rows; ++r) {
        const float* row = cells + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c) {
            if (std::fabs(row[c] - value) > 1e-6f) {
                lowColumn = std::min(lowColumn, c);
                highColumn = std::max(highColumn, c);
                lowRow = std::min(lowRow, r);
                highRow = std::max(highRow, r);
            }
        }
    }
    const bool found = highColumn >= 0;
    auto clampIndex = [](int64_t v, int count) { return static_cast<int>(std::clamp<int64_t>(v, 0, count - 1)); };
    firstColumn = clampIndex(int64_t(found ? lowColumn : 0) - margin, columns);
    lastColumn = clampIndex(int64_t(found ? highColumn : columns - 1) + margin, columns);
    firstRow = clampIndex(int64_t(found ? lowRow : 0) - margin, rows);
    lastRow = clampIndex(int64_t(found ? highRow : rows - 1) + margin, rows);
    width = std::max(lastColumn - firstColumn + 1, 0);
    height = std::max(lastRow - firstRow + 1, 0);
    return !(firstColumn <= 0 && firstRow <= 0 && lastColumn >= columns - 1 && lastRow >= rows - 1);
}

bool cmMeshModel::Crop(int firstColumn, int firstRow, int lastColumn, int lastRow)
{
    if (firstColumn < 0 || firstColumn > lastColumn || lastColumn >= GetColumns() || firstRow < 0 ||
        firstRow > lastRow || lastRow >= GetRows())
        return false;
    const int n = lastColumn - firstColumn + 1;
    const int m = lastRow - firstRow + 1;
    cmMeshModel kept;
    if (!kept.Initialise(n, m, m_cellSizeX * static_cast<float>(n), m_cellSizeY * static_cast<float>(m)))
        return false;
    const float* cells = GetData();
    float* target = kept.GetData();
    const int columns = GetColumns();
    ForEachRow(m, int64_t(n) * m, [=](int r) {
        std::copy_n(cells + firstColumn + int64_t(firstRow + r) * columns, n, target + int64_t(r) * n);
    });
    kept.m_originX = static_cast<float>(firstColumn) * m_cellSizeX + m_originX;
    kept.m_originY = static_cast<float>(firstRow) * m_cellSizeY + m_originY;
    kept.m_zBase = m_zBase;
    const bool swapped = Swap(&kept);
    OnModified(true);
    return swapped;
}

std::unique_ptr<cmMeshModel> cmMeshModel::CreateSectionCopy(int firstColumn, int firstRow, int lastColumn,
                                                            int lastRow) const
{
    if (firstColumn < 0 || firstColumn >= lastColumn || lastColumn >= GetColumns() || firstRow < 0 ||
        firstRow >= lastRow || lastRow >= GetRows())
        return nullptr;
    const int n = lastColumn - firstColumn + 1;
    const int m = lastRow - firstRow + 1;
    // A grid of this class, given its cells unwritten: every one of them is copied below.
    std::unique_ptr<cmMeshModel> section = CreateEmpty(1, 1, 1.0, 1.0);
    if (!section ||
        !section->InitialiseUnwritten(n, m, static_cast<float>(n) * m_cellSizeX, static_cast<float>(m) * m_cellSizeY))
        return nullptr;
    const float* cells = GetData();
    float* target = section->GetData();
    const int columns = GetColumns();
    for (int r = 0; r < m; ++r)
        std::copy_n(cells + firstColumn + int64_t(firstRow + r) * columns, n, target + int64_t(r) * n);
    section->SetOrigin(m_originX + static_cast<float>(firstColumn) * m_cellSizeX,
                       m_originY + static_cast<float>(firstRow) * m_cellSizeY, m_zBase);
    return section;
}

std::unique_ptr<cmMeshModel> cmMeshModel::TakeSection(int firstColumn, int firstRow, int lastColumn, int lastRow)
{
    const int columns = GetColumns(), rows = GetRows();
    if (firstColumn < 0 || firstColumn >= lastColumn || lastColumn >= columns || firstRow < 0 || firstRow >= lastRow ||
        lastRow >= rows)
        return nullptr;
    // A fresh grid of this class, as CreateSectionCopy's is, then given these heights.
    std::unique_ptr<cmMeshModel> section = CreateEmpty(1, 1, 1.0, 1.0);
    if (!section)
        return nullptr;
    const int n = lastColumn - firstColumn + 1, m = lastRow - firstRow + 1;
    const bool whole = n == columns && m == rows;
    const float width = static_cast<float>(n) * m_cellSizeX, height = static_cast<float>(m) * m_cellSizeY;
    const float x = m_originX + static_cast<float>(firstColumn) * m_cellSizeX;
    const float y = m_originY + static_cast<float>(firstRow) * m_cellSizeY;
    const float zBase = m_zBase;
    section->Swap(this);
    if (!whole) {
        section->CropCellsInPlace(firstColumn, firstRow, n, m);
        // Cells left out may have held the range's ends.
        section->InvalidateMinMax();
    }
    // The sizes a new grid of that real size takes (Initialise's), not this grid's own.
    section->m_realWidth = width;
    section->m_realHeight = height;
    section->m_cellSizeX = static_cast<float>(double(width) / n);
    section->m_cellSizeY = static_cast<float>(double(height) / m);
    section->SetOrigin(x, y, zBase);
    return section;
}

std::unique_ptr<cmMeshModel> cmMeshModel::CreateSlice(float bottom, float top, bool transparentBelow)
{
    float minimum, maximum;
    if (!(top > bottom) || !GetMinMaxZ(minimum, maximum) || !(bottom < maximum) || !(top > minimum))
        return nullptr;
    std::unique_ptr<cmMeshModel> slice = Clone(true);
    if (!slice)
        return nullptr;
    float* cells = slice->GetData();
    const int columns = GetColumns();
    const float below = transparentBelow ? NoValue : 0.0f;
    ForEachRow(GetRows(), GetCellCount(), [=](int r) {
        float* row = cells + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c) {
            if (row[c] == NoValue)
                continue;
            const float v = std::min(row[c], top) - bottom;
            row[c] = v < 0.0f ? below : v;
        }
    });
    slice->OnModified(false);
    slice->InvalidateMinMax();
    return slice;
}

bool cmMeshModel::TiltRelief(const gePoint3& centre, const gePoint2& direction, double angle)
{
    if (IsEmpty() || centre.isUnset() || direction.isUnset())
        return false;
    const double dx = direction.x - centre.x;
    const double dy = direction.y - centre.y;
    if (dx * dx + dy * dy < 1e-10 || angle == 0.0)
        return false;
    const double rise = std::sin(std::clamp(angle, -80.0, 80.0) * geDegToRad);
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / length;
    const double uy = dy / length;
    InvalidateMinMax();
    float* cells = GetData();
    const int columns = GetColumns();
    const double originX = m_originX, originY = m_originY, sizeX = m_cellSizeX, sizeY = m_cellSizeY;
    ForEachRow(GetRows(), GetCellCount(), [=](int r) {
        float* row = cells + int64_t(r) * columns;
        const double py = originY + r * sizeY - centre.y;
        for (int c = 0; c < columns; ++c) {
            if (row[c] == NoValue)
                continue;
            const double px = originX + c * sizeX - centre.x;
            row[c] = static_cast<float>(row[c] + (centre.z + rise * (px * ux + py * uy)));
        }
    });
    OnModified(false);
    return true;
}

bool cmMeshModel::RenderTriangle(const gePoint3& p0, const gePoint3& p1, const gePoint3& p2, bool keepHighest)
{
    if (IsEmpty())
        return true;
    const gePoint3 shift(m_originX, m_originY, m_zBase);
    const gePoint3 a = p0 - shift, b = p1 - shift, c = p2 - shift;
    const double sizeX = m_cellSizeX, sizeY = m_cellSizeY;
    const int firstColumn = std::max(TruncToInt(std::min({a.x, b.x, c.x}) / sizeX) - 1, 0);
    const int lastColumn = std::min(TruncToInt(std::max({a.x, b.x, c.x}) / sizeX) + 1, GetColumns() - 1);
    const int firstRow = std::max(TruncToInt(std::min({a.y, b.y, c.y}) / sizeY) - 1, 0);
    const int lastRow = std::min(TruncToInt(std::max({a.y, b.y, c.y}) / sizeY) + 1, GetRows() - 1);

    gePlane plane(a, b, c);
    if (!plane.isValid()) {
        const gePoint3 n = gePoint3::cross(b - a, c - a);
        if (n.lengthSquared() <= 1e-99)
            return true; // degenerate: nothing to draw
        plane = gePlane(-n / n.length(), a);
    }
    const double lowZ = std::min({a.z, b.z, c.z});
    const double highZ = std::max({a.z, b.z, c.z});
    const double tolerance = 0.005 * (sizeX + sizeY);
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (std::fabs(area) < 1e-10 || lastRow < firstRow || lastColumn < firstColumn)
        return true; // no cell centre lies inside a triangle seen edge-on

    // A cell centre is inside when every weight is positive, allowing weights within the
    // tolerance of 0 to count as 0: on an edge (one 0) or at a corner (two 0).
    auto inside = [&](double px, double py) {
        const double w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
        const double w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
        const double w2 = 1.0 - w0 - w1;
        int zeros = 0, positives = 0;
        for (double w : {w0, w1, w2}) {
            if (std::fabs(w) < tolerance)
                ++zeros;
            else if (w > 0.0)
                ++positives;
        }
        return positives == 3 || (zeros == 1 && positives == 2) || zeros >= 2;
    };

    float* cells = GetData();
    const int columns = GetColumns();
    bool invalidated = false;
    for (int r = firstRow; r <= lastRow; ++r) {
        const double py = (r + 0.5) * sizeY;
        for (int col = firstColumn; col <= lastColumn; ++col) {
            const double px = (col + 0.5) * sizeX;
            if (!inside(px, py))
                continue;
            gePoint3 hit;
            if (!plane.intersectRay(geRay{gePoint3(px, py, 0.0), gePoint3(0.0, 0.0, 1.0)}, hit, true))
                continue;
            const float z = static_cast<float>(std::clamp(hit.z, lowZ, highZ));
            if (!invalidated) {
                InvalidateMinMax();
                invalidated = true;
            }
            // Other threads may draw other triangles into the same cell: the update is a
            // compare-and-swap, so that a higher (lower) height written meanwhile is never lost.
            std::atomic_ref<float> cell(cells[col + int64_t(r) * columns]);
            float current = cell.load(std::memory_order_relaxed);
            while (current == NoValue || (keepHighest ? z > current : z < current)) {
                if (cell.compare_exchange_weak(current, z, std::memory_order_relaxed))
                    break;
            }
        }
    }
    return true;
}

// -- Sampling.

namespace {

// Interpolate's value in the cell from column c0 of the rows row0 and row1 at fractions tx, ty;
// c1 is the next column (c0 again at the last).
inline float InterpolateInCell(const float* row0, const float* row1, int c0, int c1, float tx, float ty)
{
    const float z00 = row0[c0], z10 = row0[c1], z01 = row1[c0], z11 = row1[c1];
    // On a sample point among four ordinary heights both orders come to z00 exactly: each step
    // adds 0 x a finite difference (z00 = -0 would become +0, so it takes the full path).
    if (tx == 0.0f && ty == 0.0f && PlainHeight(z00) && PlainHeight(z10) && PlainHeight(z01) && PlainHeight(z11) &&
        !(z00 == 0.0f && std::signbit(z00)))
        return z00;
    const float xFirst = EdgeLerp(EdgeLerp(z00, z10, tx), EdgeLerp(z01, z11, tx), ty);
    const float yFirst = EdgeLerp(EdgeLerp(z00, z01, ty), EdgeLerp(z10, z11, ty), tx);
    if (xFirst == NoValue)
        return yFirst;
    if (yFirst == NoValue)
        return xFirst;
    return static_cast<float>((static_cast<double>(xFirst) + yFirst) / 2.0);
}

// Four floats (and four comparison masks, four doubles) as one value of the compiler's vector
// extension: each operation is the scalar one lane by lane, rounded alike, whatever the width
// and the instructions that carry it.
typedef float Floats4 __attribute__((vector_size(16)));
typedef int32_t Masks4 __attribute__((vector_size(16)));
typedef double Doubles4 __attribute__((vector_size(32)));
typedef float Floats8 __attribute__((vector_size(32)));
typedef int32_t Masks8 __attribute__((vector_size(32)));
typedef double Doubles8 __attribute__((vector_size(64)));

// The lane functions are inlined into each caller, so a wide vector never crosses a call (the
// warning comes at the end of the file, where the templates are instantiated).
#pragma GCC diagnostic ignored "-Wpsabi"

// EdgeLerp lane by lane: the holes taken as 0 for the arithmetic, which is then EdgeLerp's, and
// the hole rule chosen after.
template <class F> [[gnu::always_inline]] inline F EdgeLerpLanes(F a, F b, F t)
{
    const F zero = {};
    const F none = zero + NoValue;
    const auto aHole = a == none, bHole = b == none;
    const F from = aHole ? zero : a, to = bHole ? zero : b;
    const F difference = to - from;
    const F step = t * difference;
    const F value = from + step;
    const auto aLow = ~(a > 1e-5f), bLow = ~(b > 1e-5f), early = ~(t < 0.05f), late = ~(t > 0.95f);
    const auto hole = (aHole & (bHole | bLow | late)) | (~aHole & bHole & (aLow | early));
    return hole ? none : value;
}

// InterpolateInCell lane by lane at X fractions fx and Y fractions fy, NoValue where on is 0.
// Its shortcut on a sample point is not taken: there, among four plain heights, every step adds
// 0 times a finite difference to z00, which is z00 again (a -0 aside, which the shortcut leaves
// to this arithmetic too).
template <class F, class D, class M>
[[gnu::always_inline]] inline F InterpolateLanes(F z00, F z10, F z01, F z11, F fx, F fy, M on)
{
    const F none = F{} + NoValue;
    const F xFirst = EdgeLerpLanes(EdgeLerpLanes(z00, z10, fx), EdgeLerpLanes(z01, z11, fx), fy);
    const F yFirst = EdgeLerpLanes(EdgeLerpLanes(z00, z01, fy), EdgeLerpLanes(z10, z11, fy), fx);
    const D sum = __builtin_convertvector(xFirst, D) + __builtin_convertvector(yFirst, D);
    const F mean = __builtin_convertvector(sum / 2.0, F);
    const F value = xFirst == none ? yFirst : yFirst == none ? xFirst : mean;
    return on != 0 ? value : none;
}

// Whether any lane of a comparison's mask is set.
template <class M> [[gnu::always_inline]] inline bool AnyLane(M mask)
{
    uint64_t words[sizeof(M) / sizeof(uint64_t)];
    std::memcpy(words, &mask, sizeof mask);
    uint64_t any = 0;
    for (const uint64_t word : words)
        any |= word;
    return any != 0;
}

// InterpolateLanes, taking EdgeLerp's arithmetic alone where it can: when no corner and no
// first lerp of any lane is a hole, the hole rule chooses the arithmetic everywhere.
template <class F, class D, class M>
[[gnu::always_inline]] inline F InterpolateLanesQuickly(F z00, F z10, F z01, F z11, F fx, F fy, M on)
{
    const F none = F{} + NoValue;
    const F x0 = z00 + fx * (z10 - z00), x1 = z01 + fx * (z11 - z01);
    const F y0 = z00 + fy * (z01 - z00), y1 = z10 + fy * (z11 - z10);
    if (AnyLane((z00 == none) | (z10 == none) | (z01 == none) | (z11 == none) | (x0 == none) | (x1 == none) |
                (y0 == none) | (y1 == none)))
        return InterpolateLanes<F, D>(z00, z10, z01, z11, fx, fy, on);
    const F xFirst = x0 + fy * (x1 - x0);
    const F yFirst = y0 + fx * (y1 - y0);
    const D sum = __builtin_convertvector(xFirst, D) + __builtin_convertvector(yFirst, D);
    const F mean = __builtin_convertvector(sum / 2.0, F);
    const F value = xFirst == none ? yFirst : yFirst == none ? xFirst : mean;
    return on != 0 ? value : none;
}

template <class V> [[gnu::always_inline]] inline V LoadLanes(const void* from)
{
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

// InterpolateLanesQuickly at the X fractions and on-grid flags that start at tx and on, for a
// caller of another target: clang refuses wide vectors passed or returned by value across
// targets, so they pass by reference here.
template <class F, class D, class M>
[[gnu::always_inline]] inline void InterpolateLanesInto(F& result, const F& z00, const F& z10, const F& z01,
                                                        const F& z11, const float* tx, const F& fy, const int32_t* on)
{
    result = InterpolateLanesQuickly<F, D>(z00, z10, z01, z11, LoadLanes<F>(tx), fy, LoadLanes<M>(on));
}

// The four heights around each of a piece of points of one row, their X fractions, and whether
// each point lies on the grid; lanes past the piece's points hold zeros.
struct CellCorners {
    static constexpr int Size = 64;
    float z00[Size], z10[Size], z01[Size], z11[Size], tx[Size];
    int32_t on[Size];
};

// InterpolateInCell for each of n points at the row's Y fraction ty (NoValue off the grid), four
// at a time.
void InterpolateCorners(const CellCorners& in, int n, float ty, float* out)
{
    const Floats4 fy = Floats4{} + ty;
    for (int i = 0; i < n; i += 4) {
        const Floats4 result = InterpolateLanes<Floats4, Doubles4>(
            LoadLanes<Floats4>(in.z00 + i), LoadLanes<Floats4>(in.z10 + i), LoadLanes<Floats4>(in.z01 + i),
            LoadLanes<Floats4>(in.z11 + i), LoadLanes<Floats4>(in.tx + i), fy, LoadLanes<Masks4>(in.on + i));
        std::memcpy(out + i, &result, sizeof result);
    }
}

// InterpolateInCell at n located columns [i0, i0 + n) of rows row0 and row1 at the Y fraction ty,
// the lanes of F at a time; a last part piece is padded with lanes off the grid.
template <class F, class D, class M>
[[gnu::always_inline]] inline void InterpolateColumnLanes(const float* row0, const float* row1, float ty,
                                                          const cmLocatedColumns& at, int i0, int n, float* out)
{
    constexpr int W = sizeof(F) / sizeof(float);
    const int32_t* c0 = at.c0.data() + i0;
    const int32_t* c1 = at.c1.data() + i0;
    const int32_t* on = at.on.data() + i0;
    const float* tx = at.tx.data() + i0;
    const F fy = F{} + ty;
    auto piece = [&](int i, int lanes, float* to) {
        F z00 = {}, z10 = {}, z01 = {}, z11 = {}, fx = {};
        M onLanes = {};
        for (int l = 0; l < lanes; ++l) {
            z00[l] = row0[c0[i + l]];
            z10[l] = row0[c1[i + l]];
            z01[l] = row1[c0[i + l]];
            z11[l] = row1[c1[i + l]];
            fx[l] = tx[i + l];
            onLanes[l] = on[i + l];
        }
        const F result = InterpolateLanesQuickly<F, D>(z00, z10, z01, z11, fx, fy, onLanes);
        std::memcpy(to, &result, sizeof(float) * size_t(lanes));
    };
    int i = 0;
    for (; i + W <= n; i += W)
        piece(i, W, out + i);
    if (i < n)
        piece(i, n - i, out + i);
}

void InterpolateColumnsSse2(const float* row0, const float* row1, float ty, const cmLocatedColumns& at, int i0, int n,
                            float* out)
{
    InterpolateColumnLanes<Floats4, Doubles4, Masks4>(row0, row1, ty, at, i0, n, out);
}

#if defined(__x86_64__)
// The two heights at c and c + 1 of row for each of eight columns: first the ones at c, second
// those at c + 1, from one 8-byte load a column parted by shuffles. (A lambda would not take the
// function's target, so these are functions of their own.)
__attribute__((target("avx2"), always_inline)) inline __m128 TwoPairs(const float* row, int32_t a, int32_t b)
{
    // Copied as bytes: a float row gives no 8-byte alignment, which a double or __m64 pointer
    // would claim.
    double low, high;
    std::memcpy(&low, row + a, sizeof low);
    std::memcpy(&high, row + b, sizeof high);
    return _mm_castpd_ps(_mm_set_pd(high, low));
}

__attribute__((target("avx2"), always_inline)) inline void EightPairs(const float* row, const int32_t* c, __m256& first,
                                                                      __m256& second)
{
    const __m256 front =
        _mm256_insertf128_ps(_mm256_castps128_ps256(TwoPairs(row, c[0], c[1])), TwoPairs(row, c[4], c[5]), 1);
    const __m256 back =
        _mm256_insertf128_ps(_mm256_castps128_ps256(TwoPairs(row, c[2], c[3])), TwoPairs(row, c[6], c[7]), 1);
    first = _mm256_shuffle_ps(front, back, _MM_SHUFFLE(2, 0, 2, 0));
    second = _mm256_shuffle_ps(front, back, _MM_SHUFFLE(3, 1, 3, 1));
}

// The same lanes eight at a time where the processor has AVX2 (no FMA: every step is rounded as
// the others round it). Where each of eight points has its right neighbour beside it (c1 is
// c0 + 1), a row's two heights come in one load.
__attribute__((target("avx2"))) void InterpolateColumnsAvx2(const float* row0, const float* row1, float ty,
                                                            const cmLocatedColumns& at, int i0, int n, float* out)
{
    const int32_t* c0 = at.c0.data() + i0;
    const int32_t* c1 = at.c1.data() + i0;
    const __m256i one = _mm256_set1_epi32(1);
    const Floats8 fy = Floats8{} + ty;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c0 + i));
        const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c1 + i));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_sub_epi32(right, left), one)) != -1)
            break;
        __m256 z00, z10, z01, z11;
        EightPairs(row0, c0 + i, z00, z10);
        EightPairs(row1, c0 + i, z01, z11);
        Floats8 result;
        InterpolateLanesInto<Floats8, Doubles8, Masks8>(result, Floats8(z00), Floats8(z10), Floats8(z01), Floats8(z11),
                                                        at.tx.data() + i0 + i, fy, at.on.data() + i0 + i);
        std::memcpy(out + i, &result, sizeof result);
    }
    InterpolateColumnLanes<Floats8, Doubles8, Masks8>(row0, row1, ty, at, i0 + i, n - i, out + i);
}
#endif

} // namespace

inline float cmMeshModel::Interpolate(double x, double y) const
{
    const double fx = (x - m_originX) / m_cellSizeX;
    const double fy = (y - m_originY) / m_cellSizeY;
    const int c0 = FloorIndex(fx);
    const int r0 = FloorIndex(fy);
    if (c0 < 0 || c0 >= GetColumns() || r0 < 0 || r0 >= GetRows())
        return NoValue;
    const float tx = static_cast<float>(fx - c0);
    const float ty = static_cast<float>(fy - r0);
    const int c1 = c0 + 1 < GetColumns() ? c0 + 1 : c0;
    const int r1 = r0 + 1 < GetRows() ? r0 + 1 : r0;
    const int64_t columns = GetColumns();
    return InterpolateInCell(GetData() + r0 * columns, GetData() + r1 * columns, c0, c1, tx, ty);
}

float cmMeshModel::GetInterpolated(double x, double y) const { return Interpolate(x, y); }

bool cmMeshModel::RowCellsWithin(const geBox2& box, int row, int first, int end, int& from, int& to) const
{
    from = to = first;
    const double y = CellToWorld(first, row).y;
    if (!(box.min.y <= y && y <= box.max.y))
        return false;
    ColumnsWithin(box.min.x, box.max.x, first, end, from, to);
    return from != to;
}

void cmMeshModel::ColumnsWithin(double low, double high, int first, int end, int& from, int& to) const
{
    if (!(low <= high)) {
        from = to = first; // an unset box, or NaN: no x lies within
        return;
    }
    const double origin = m_originX, size = m_cellSizeX;
    auto x = [&](int c) { return origin + c * size; };
    // The first column from which x passes the test, found near the estimate and then stepped to
    // exactly, x being monotone in the column.
    auto firstPassing = [&](double estimate, auto&& passes) {
        int c = first;
        if (estimate > first)
            c = estimate < end ? static_cast<int>(estimate) : end;
        while (c > first && passes(x(c - 1)))
            --c;
        while (c < end && !passes(x(c)))
            ++c;
        return c;
    };
    from = firstPassing((low - origin) / size, [&](double v) { return v >= low; });
    to = std::max(from, firstPassing((high - origin) / size + 1, [&](double v) { return v > high; }));
}

bool cmMeshModel::GetInterpolatedAlongRow(const gePoint2* points, const int* positions, int count, float* values) const
{
    if (count <= 0)
        return true;
    const double y = points[positions[0]].y;
    for (int k = 1; k < count; ++k)
        if (std::memcmp(&points[positions[k]].y, &y, sizeof y) != 0)
            return false;
    // Interpolate's steps, those of the row once.
    const double fy = (y - m_originY) / m_cellSizeY;
    const int r0 = FloorIndex(fy);
    if (r0 < 0 || r0 >= GetRows()) {
        for (int k = 0; k < count; ++k)
            values[positions[k]] = NoValue;
        return true;
    }
    const float ty = static_cast<float>(fy - r0);
    const int r1 = r0 + 1 < GetRows() ? r0 + 1 : r0;
    const int columns = GetColumns();
    const float* row0 = GetData() + int64_t(r0) * columns;
    const float* row1 = GetData() + int64_t(r1) * columns;
    // A piece at a time: the cells and fractions of its points gathered, then the arithmetic over
    // all of them together.
    constexpr int Piece = 64;
    CellCorners corners;
    for (int start = 0; start < count; start += Piece) {
        const int n = std::min(Piece, count - start);
        for (int i = 0; i < n; ++i) {
            const double fx = (points[positions[start + i]].x - m_originX) / m_cellSizeX;
            const int c0 = FloorIndex(fx);
            const bool on = c0 >= 0 && c0 < columns;
            const int c = on ? c0 : 0;
            const int c1 = c + 1 < columns ? c + 1 : c;
            corners.on[i] = on;
            corners.tx[i] = static_cast<float>(fx - c0);
            corners.z00[i] = row0[c];
            corners.z10[i] = row0[c1];
            corners.z01[i] = row1[c];
            corners.z11[i] = row1[c1];
        }
        for (int i = n; i < (n + 3) / 4 * 4; ++i) {
            corners.on[i] = 0;
            corners.tx[i] = corners.z00[i] = corners.z10[i] = corners.z01[i] = corners.z11[i] = 0.0f;
        }
        float sampled[Piece];
        InterpolateCorners(corners, n, ty, sampled);
        for (int i = 0; i < n; ++i)
            values[positions[start + i]] = sampled[i];
    }
    return true;
}

void cmMeshModel::LocateColumns(const double* xs, int count, cmLocatedColumns& out) const
{
    const size_t n = size_t(std::max(count, 0));
    out.c0.resize(n);
    out.c1.resize(n);
    out.on.resize(n);
    out.tx.resize(n);
    // Interpolate's steps in x.
    const int columns = GetColumns();
    for (size_t k = 0; k < n; ++k) {
        const double fx = (xs[k] - m_originX) / m_cellSizeX;
        const int c0 = FloorIndex(fx);
        const bool on = c0 >= 0 && c0 < columns;
        const int c = on ? c0 : 0;
        out.c0[k] = c;
        out.c1[k] = c + 1 < columns ? c + 1 : c;
        out.on[k] = on;
        out.tx[k] = static_cast<float>(fx - c0);
    }
}

void cmMeshModel::GetInterpolatedAtColumns(double y, const cmLocatedColumns& columns, int first, int count,
                                           float* values) const
{
    if (count <= 0)
        return;
    // Interpolate's steps in y, once for the row.
    const double fy = (y - m_originY) / m_cellSizeY;
    const int r0 = FloorIndex(fy);
    if (r0 < 0 || r0 >= GetRows()) {
        std::fill(values, values + count, NoValue);
        return;
    }
    const float ty = static_cast<float>(fy - r0);
    const int r1 = r0 + 1 < GetRows() ? r0 + 1 : r0;
    const float* row0 = GetData() + int64_t(r0) * GetColumns();
    const float* row1 = GetData() + int64_t(r1) * GetColumns();
#if defined(__x86_64__)
    if (cmCellLanes::Wide()) {
        InterpolateColumnsAvx2(row0, row1, ty, columns, first, count, values);
        return;
    }
#endif
    InterpolateColumnsSse2(row0, row1, ty, columns, first, count, values);
}

bool cmMeshModel::LatticeSamplePoints(const cmRunLattice& lattice, int count, int& row, int64_t& firstColumn) const
{
    // Every point has the lattice's y, so one row serves, located as Interpolate does.
    const double fy = (lattice.y - m_originY) / m_cellSizeY;
    const int r0 = FloorIndex(fy);
    if (r0 < 0 || r0 >= GetRows() || static_cast<float>(fy - r0) != 0.0f)
        return false;
    if (!lattice.OnCells(m_originX, m_cellSizeX, count, firstColumn))
        return false;
    row = r0;
    return true;
}

namespace {

// Interpolate's value at a sample point whose four cells are z00 and its neighbours, when
// plainAround says all four are plain: z00 (a -0 aside, which takes the full path), a hole at z00
// stays a hole in both orders; otherwise none is known and full is set.
inline float OnSamplePoint(float z00, bool plainAround, bool& full)
{
    full = false;
    if (plainAround && !(z00 == 0.0f && std::signbit(z00)))
        return z00;
    if (z00 == NoValue)
        return NoValue;
    full = true;
    return z00;
}

} // namespace

bool cmMeshModel::SampleLatticeRun(const gePoint2* points, const int* positions, int count, const cmRunLattice& lattice,
                                   float* values) const
{
    int r0 = 0;
    int64_t c0 = 0;
    if (!LatticeSamplePoints(lattice, positions[count - 1] + 1, r0, c0))
        return false;
    const int64_t columns = GetColumns();
    const float* row0 = GetData() + int64_t(r0) * columns;
    const float* row1 = r0 + 1 < GetRows() ? row0 + columns : row0;
    auto sampled = [&](int p, float z00, bool plainAround) {
        bool full = false;
        const float value = OnSamplePoint(z00, plainAround, full);
        return full ? Interpolate(points[p].x, points[p].y) : value;
    };
    const int span = positions[count - 1] + 1;
    if (span == count && span <= DenseRunCells && c0 >= 0 && c0 + span < columns) {
        // Every position listed and each with a neighbour to its right: whether a column's two
        // heights are plain is found once for the two cells that share it.
        bool plain[DenseRunCells + 1];
        for (int j = 0; j <= span; ++j)
            plain[j] = PlainHeight(row0[c0 + j]) & PlainHeight(row1[c0 + j]);
        for (int p = 0; p < span; ++p)
            values[p] = sampled(p, row0[c0 + p], plain[p] & plain[p + 1]);
        return true;
    }
    for (int k = 0; k < count; ++k) {
        const int p = positions[k];
        const int64_t c = c0 + p;
        if (c < 0 || c >= columns) {
            values[p] = NoValue;
            continue;
        }
        const int64_t c1 = c + 1 < columns ? c + 1 : c;
        values[p] = sampled(
            p, row0[c], PlainHeight(row0[c]) && PlainHeight(row0[c1]) && PlainHeight(row1[c]) && PlainHeight(row1[c1]));
    }
    return true;
}

namespace {

#if defined(__x86_64__)
// PlainHeight's test in lanes: not NoValue and strictly within +-1e38 (a NaN is neither).
__attribute__((target("avx2"), always_inline)) inline __m256 PlainLanes(__m256 a)
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    return _mm256_and_ps(_mm256_cmp_ps(a, _mm256_set1_ps(NoValue), _CMP_NEQ_UQ),
                         _mm256_cmp_ps(_mm256_and_ps(a, magnitude), _mm256_set1_ps(1e38f), _CMP_LT_OQ));
}

// SampleCellsOfRow's flags eight cells a step, each cell with its right neighbour inside the run:
// values[j] = top[j], and j + listedFrom listed in full where the four cells around are not all
// plain or top[j] is -0 (a hole aside). The cells done return.
__attribute__((target("avx2"))) int ListOddCellsWide(const float* top, const float* bottom, int n, float* values,
                                                     int listedFrom, int* full, int& listed)
{
    const __m256 none = _mm256_set1_ps(NoValue);
    const __m256i negativeZero = _mm256_set1_epi32(static_cast<int>(0x80000000u));
    int j = 0;
    for (; j + 9 <= n; j += 8) {
        // The row below is the one read first here (the row itself was the row below for the
        // row before): asked for ahead, it is at hand in time.
        _mm_prefetch(reinterpret_cast<const char*>(bottom + j + 512), _MM_HINT_T0);
        const __m256 a = _mm256_loadu_ps(top + j), b = _mm256_loadu_ps(bottom + j);
        const __m256 aNext = _mm256_loadu_ps(top + j + 1), bNext = _mm256_loadu_ps(bottom + j + 1);
        _mm256_storeu_ps(values + j, a);
        const __m256 isNegativeZero = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castps_si256(a), negativeZero));
        const __m256 easy =
            _mm256_andnot_ps(isNegativeZero, _mm256_and_ps(_mm256_and_ps(PlainLanes(a), PlainLanes(b)),
                                                           _mm256_and_ps(PlainLanes(aNext), PlainLanes(bNext))));
        int mask = _mm256_movemask_ps(_mm256_andnot_ps(easy, _mm256_cmp_ps(a, none, _CMP_NEQ_UQ)));
        while (mask) {
            full[listed++] = listedFrom + j + __builtin_ctz(static_cast<unsigned>(mask));
            mask &= mask - 1;
        }
    }
    return j;
}
#endif

} // namespace

int cmMeshModel::SampleCellsOfRow(int row, int64_t firstColumn, int count, float* values, int* full) const
{
    const int64_t columns = GetColumns();
    const float* row0 = GetData() + int64_t(row) * columns;
    const float* row1 = row + 1 < GetRows() ? row0 + columns : row0;
    // The positions on the grid, [from, to); off it there is no height.
    const int from = static_cast<int>(std::clamp<int64_t>(-firstColumn, 0, count));
    const int to = static_cast<int>(std::clamp<int64_t>(columns - firstColumn, from, count));
    std::fill(values, values + from, NoValue);
    std::fill(values + to, values + count, NoValue);
    if (from == to)
        return 0;
    // On a sample point Interpolate gives z00 among four plain heights (a -0 aside), and a hole at
    // z00 stays a hole: z00 either way, copied as the flags are found. The other cells are listed
    // for the full arithmetic.
    const int n = to - from;
    const float* top = row0 + firstColumn + from;
    const float* bottom = row1 + firstColumn + from;
    float* cells = values + from;
    // PlainHeight without its early outs, which would keep the loops a cell at a time.
    auto plainBoth = [](float a, float b) {
        return uint8_t((a != NoValue) & (a > -1e38f) & (a < 1e38f) & (b != NoValue) & (b > -1e38f) & (b < 1e38f));
    };
    // Whether cell j needs the full arithmetic: a height beside a column not plain, or -0.
    // The last column is its own neighbour.
    auto plainAt = [&](int j) {
        return j < n || firstColumn + to < columns ? plainBoth(top[j], bottom[j])
                                                   : plainBoth(top[n - 1], bottom[n - 1]);
    };
    auto odd = [&](int j) {
        uint32_t bits;
        std::memcpy(&bits, &top[j], sizeof bits);
        return ((plainAt(j) & plainAt(j + 1) & (bits != 0x80000000u)) ^ 1) & uint8_t(top[j] != NoValue);
    };
    int listed = 0;
    int j = 0;
#if defined(__x86_64__)
    if (cmCellLanes::Wide())
        j = ListOddCellsWide(top, bottom, n, cells, from, full, listed);
#endif
#if defined(__SSE2__)
    // Four cells a step, each with its right neighbour inside the run: the same flags as lanes.
    const __m128 none = _mm_set1_ps(NoValue), low = _mm_set1_ps(-1e38f), high = _mm_set1_ps(1e38f);
    const __m128i negativeZero = _mm_set1_epi32(static_cast<int>(0x80000000u));
    auto plain4 = [&](__m128 a, __m128 b) {
        const __m128 aPlain =
            _mm_and_ps(_mm_cmpneq_ps(a, none), _mm_and_ps(_mm_cmpgt_ps(a, low), _mm_cmplt_ps(a, high)));
        const __m128 bPlain =
            _mm_and_ps(_mm_cmpneq_ps(b, none), _mm_and_ps(_mm_cmpgt_ps(b, low), _mm_cmplt_ps(b, high)));
        return _mm_and_ps(aPlain, bPlain);
    };
    for (; j + 5 <= n; j += 4) {
        _mm_prefetch(reinterpret_cast<const char*>(bottom + j + 512), _MM_HINT_T0);
        const __m128 a = _mm_loadu_ps(top + j), b = _mm_loadu_ps(bottom + j);
        const __m128 aNext = _mm_loadu_ps(top + j + 1), bNext = _mm_loadu_ps(bottom + j + 1);
        _mm_storeu_ps(cells + j, a);
        const __m128 notNegativeZero =
            _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_cmpeq_epi32(_mm_castps_si128(a), negativeZero), _mm_setzero_si128()));
        const __m128 easy = _mm_and_ps(_mm_and_ps(plain4(a, b), plain4(aNext, bNext)), notNegativeZero);
        int mask = _mm_movemask_ps(_mm_andnot_ps(easy, _mm_cmpneq_ps(a, none)));
        while (mask) {
            full[listed++] = from + j + __builtin_ctz(static_cast<unsigned>(mask));
            mask &= mask - 1;
        }
    }
#endif
    for (; j < n; ++j) {
        cells[j] = top[j];
        if (odd(j))
            full[listed++] = from + j;
    }
    return listed;
}

void cmMeshModel::GetInterpolated(const gePoint2* points, const int* positions, int count, float* values,
                                  const cmRunLattice* lattice) const
{
    if (count > 0 && lattice && SampleLatticeRun(points, positions, count, *lattice, values))
        return;
    if (count > 0 && GetInterpolatedAlongRow(points, positions, count, values))
        return;
    for (int k = 0; k < count; ++k) {
        const int p = positions[k];
        values[p] = Interpolate(points[p].x, points[p].y);
    }
}
