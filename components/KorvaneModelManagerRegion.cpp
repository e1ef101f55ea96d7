// The composite update after components were added: a top-level component changes only the cells
// inside its bounds, so only the blocks of cells those reach render again. Elsewhere a cell keeps its height
// and colour; only its owner, a place among the top-level components, moves with the places of
// the components inserted before it.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmGridLoops.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"

using cmGridLoops::ForEachRow;

namespace {

constexpr uint16_t MarkBits = 0xC000; // bits 14 and 15 of an owner cell
// The owner tables take a cell's owner as the selection's marks take it.
static_assert(uint16_t(~MarkBits) == k3dColourSetterMap::OwnerMask);

// The cells of the blocks as blocks apart from each other: the rows are cut wherever a block
// starts or ends, and within each cut the blocks' columns merged; cuts with the same columns join.
template <class Block> std::vector<Block> Apart(std::vector<Block> blocks)
{
    std::vector<int> cuts;
    for (const Block& block : blocks) {
        cuts.push_back(block.firstRow);
        cuts.push_back(block.endRow);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Block> apart;
    size_t previous = 0; // where the blocks of the previous cut start in apart
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int first = cuts[k], end = cuts[k + 1];
        std::vector<std::pair<int, int>> spans;
        for (const Block& block : blocks)
            if (block.firstRow <= first && block.endRow >= end)
                spans.emplace_back(block.firstColumn, block.endColumn);
        std::sort(spans.begin(), spans.end());
        std::vector<std::pair<int, int>> merged;
        for (const auto& span : spans) {
            if (!merged.empty() && span.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, span.second);
            else
                merged.push_back(span);
        }
        // The previous cut ends where this one starts and has the same columns: it grows.
        const size_t before = apart.size() - previous;
        bool same = before == merged.size() && before > 0 && apart.back().endRow == first;
        for (size_t i = 0; same && i < merged.size(); ++i)
            same =
                apart[previous + i].firstColumn == merged[i].first && apart[previous + i].endColumn == merged[i].second;
        if (same) {
            for (size_t i = previous; i < apart.size(); ++i)
                apart[i].endRow = end;
            continue;
        }
        previous = apart.size();
        for (const auto& [left, right] : merged)
            apart.push_back(Block{first, end, left, right});
    }
    return apart;
}

// The cells from left up to right of a row of count cells, the first and past the last that hold
// a height; an empty range when none does. Eight cells a step from each end: the rows of a shape
// are mostly without height, most of them wholly.
void HeightEnds(const float* row, int count, int& left, int& right)
{
    left = 0;
    right = count;
#if defined(__SSE2__)
    const __m128 none = _mm_set1_ps(utFloatGrid::NoValue);
    const auto allNone = [&](int at) {
        const __m128 a = _mm_cmpeq_ps(_mm_loadu_ps(row + at), none);
        const __m128 b = _mm_cmpeq_ps(_mm_loadu_ps(row + at + 4), none);
        return _mm_movemask_ps(_mm_and_ps(a, b)) == 0xF;
    };
    while (left + 8 <= count && allNone(left))
        left += 8;
#endif
    while (left < count && row[left] == utFloatGrid::NoValue)
        ++left;
#if defined(__SSE2__)
    while (right - 8 >= left && allNone(right - 8))
        right -= 8;
#endif
    while (right > left && row[right - 1] == utFloatGrid::NoValue)
        --right;
}

// A row's heights from left up to right as a whole update leaves them after the render: a NaN
// becomes no height (true when one did), and with multiplied every height is multiplied by z.
bool RepairAndMultiply(float* row, int left, int right, bool multiplied, float z)
{
    bool repaired = false;
    int c = left;
#if defined(__SSE2__)
    // Without a NaN and without multiplying there is nothing to write: four cells a step tell.
    if (!multiplied)
        for (; c + 4 <= right; c += 4) {
            const __m128 v = _mm_loadu_ps(row + c);
            if (_mm_movemask_ps(_mm_cmpunord_ps(v, v)) != 0)
                break;
        }
#endif
    for (; c < right; ++c) {
        if (std::isnan(row[c])) {
            row[c] = utFloatGrid::NoValue;
            repaired = true;
        } else if (multiplied && row[c] != utFloatGrid::NoValue) {
            row[c] *= z;
        }
    }
    return repaired;
}

// A top-level component's cells as a block, its place, and whether it was added.
template <class Block> struct Reach {
    Block cells;
    size_t place;
    bool added;
};

// The cells from first up to end whose centres can lie from low to high, a cell spare each side;
// false when the range is empty or not a number.
bool CellSpan(double low, double high, double origin, double cell, int cells, int& first, int& end)
{
    const double from = std::floor((low - origin) / cell) - 1.0;
    const double to = std::ceil((high - origin) / cell) + 2.0;
    if (!(from < to))
        return false;
    first = int(std::clamp(from, 0.0, double(cells)));
    end = int(std::clamp(to, 0.0, double(cells)));
    return true;
}

template <class Block> bool Meets(const Block& a, const Block& b)
{
    return a.firstRow < b.endRow && b.firstRow < a.endRow && a.firstColumn < b.endColumn && b.firstColumn < a.endColumn;
}

// Each block whose earliest added component comes after every kept one reaching it continues
// from that place: its cells hold the kept components' fold, which the added ones carry on.
// Any other renders whole. (Cutting a block where kept and added ones alternate would give
// pieces too small to gain by.)
template <class Block> void MarkContinuing(std::vector<Block>& blocks, const std::vector<Reach<Block>>& reaches)
{
    for (Block& block : blocks) {
        size_t firstAdded = SIZE_MAX, lastKept = 0;
        bool kept = false;
        for (const Reach<Block>& reach : reaches) {
            if (!Meets(reach.cells, block))
                continue;
            if (reach.added) {
                firstAdded = std::min(firstAdded, reach.place);
            } else {
                lastKept = std::max(lastKept, reach.place);
                kept = true;
            }
        }
        block.fromChild = firstAdded != SIZE_MAX && (!kept || lastKept < firstAdded) ? firstAdded : 0;
    }
}

// A row's column spans of some blocks, left to right.
using ColumnSpans = std::vector<std::pair<int, int>>;

template <class Block> std::vector<ColumnSpans> SpansByRow(const std::vector<Block>& blocks, int rows)
{
    std::vector<ColumnSpans> spans(static_cast<size_t>(rows));
    for (const Block& block : blocks)
        for (int r = block.firstRow; r < block.endRow; ++r)
            spans[r].emplace_back(block.firstColumn, block.endColumn);
    for (auto& row : spans)
        std::sort(row.begin(), row.end());
    return spans;
}

// The cells of the kept components whose owner cells may change: those that move, or all of them
// with recolour.
template <class Block> std::vector<Block> ChangingOwners(const std::vector<Block>& keptCells,
                                                         const std::vector<uint16_t>& renumbering, bool recolour)
{
    std::vector<Block> changing;
    for (size_t i = 0; i < renumbering.size(); ++i) {
        const Block& block = keptCells[i];
        if ((recolour || renumbering[i] != i) && block.firstRow < block.endRow && block.firstColumn < block.endColumn)
            changing.push_back(block);
    }
    return changing;
}

// The next value of an owner cell outside the blocks and inside them, tabled by its mark bits
// and place. Owners past those renumbered and those the selection marks keep their place and take
// the mark a cell of no selected component takes: without the highlight none, else the one it has.
class OwnerTables {
public:
    template <class Marks> OwnerTables(const std::vector<uint16_t>& renumbering, const Marks& marks, bool recolour)
        : m_named(std::max(renumbering.size(), marks.selected.size())),
          m_keptBits(recolour && !marks.highlight ? k3dColourSetterMap::OwnerMask : uint16_t(0xFFFF)),
          m_outsideOf(4 * m_named), m_insideOf(4 * m_named)
    {
        for (size_t high = 0; high < 4; ++high) {
            for (size_t index = 0; index < m_named; ++index) {
                const uint16_t value = uint16_t(high << MarkShift | index);
                uint16_t cell = value;
                if (index < renumbering.size())
                    cell = uint16_t((cell & MarkBits) | renumbering[index]);
                m_outsideOf[high * m_named + index] = recolour ? marks.Mark(cell) : cell;
                m_insideOf[high * m_named + index] = recolour ? marks.Mark(value) : value;
            }
        }
    }
    uint16_t Outside(uint16_t value) const { return Next(m_outsideOf, value); }
    uint16_t Inside(uint16_t value) const { return Next(m_insideOf, value); }

private:
    static constexpr int MarkShift = 14;
    static_assert(k3dColourSetterMap::OwnerMask + 1 == 1 << MarkShift);

    uint16_t Next(const std::vector<uint16_t>& table, uint16_t value) const
    {
        const size_t index = value & k3dColourSetterMap::OwnerMask;
        return index < m_named ? table[size_t(value >> MarkShift) * m_named + index] : uint16_t(value & m_keptBits);
    }

    size_t m_named;
    uint16_t m_keptBits;
    std::vector<uint16_t> m_outsideOf, m_insideOf;
};

} // namespace

void KorvaneModelManager::NoteRendered()
{
    m_rendered.valid = true;
    m_rendered.order.clear();
    const cmGroupNode& root = GetRoot();
    cmGroupNode::Position at = root.GetHeadPosition();
    while (const cmObjectNode* child = root.GetNext(at))
        m_rendered.order.push_back(child->GetId());
    m_rendered.zMultiplier = m_zMultiplier;
    m_rendered.defaultColour = m_defaultColour;
    if (m_overlayCellsNow) {
        m_rendered.overlayCells = *m_overlayCellsNow;
        m_rendered.overlayKnown = true;
    } else {
        m_rendered.overlayKnown = OverlayCells(m_rendered.overlayCells);
    }
}

bool KorvaneModelManager::OverlayCells(std::vector<CellBlock>& cells) const
{
    cells.clear();
    const cmMeshModel* overlay = m_previewOverlay;
    const cmActiveComponentNode* active = GetActiveComponentNode();
    if (!overlay || overlay->IsEmpty() || m_previewOverlayMode < 0 || !active)
        return true;
    // The overlay lies in the job's frame, as the edit base does: so do the composite's cells only
    // while neither the root nor the active component is moved (their scales act on heights alone).
    const cmGroupNode& root = GetRoot();
    if (!m_compositeRelief || active->GetParent() != &root || !root.GetWorldToLocal().isIdentity(0.0) ||
        !active->GetWorldToLocal().isIdentity(0.0))
        return false;
    const rlfDrawableRelief& composite = *m_compositeRelief;
    const double originX = composite.GetOriginX(), cellX = composite.GetCellSizeX();
    const double originY = composite.GetOriginY(), cellY = composite.GetCellSizeY();
    const double overlayX = overlay->GetOriginX(), overlayCellX = overlay->GetCellSizeX();
    const double overlayY = overlay->GetOriginY(), overlayCellY = overlay->GetCellSizeY();
    if (!(cellX > 0.0) || !(cellY > 0.0) || !(overlayCellX > 0.0) || !(overlayCellY > 0.0))
        return false;
    const int columns = overlay->GetColumns(), rows = overlay->GetRows();
    const float* data = overlay->GetData();
    // A band of overlay rows that hold height, with the columns they reach; its cells widened by
    // an overlay cell each side for the interpolation between cells.
    const auto add = [&](int firstRow, int endRow, int left, int right) {
        CellBlock block{};
        if (CellSpan(overlayY + (firstRow - 1) * overlayCellY, overlayY + (endRow + 1) * overlayCellY, originY, cellY,
                     composite.GetRows(), block.firstRow, block.endRow) &&
            CellSpan(overlayX + (left - 1) * overlayCellX, overlayX + (right + 1) * overlayCellX, originX, cellX,
                     composite.GetColumns(), block.firstColumn, block.endColumn) &&
            block.firstRow < block.endRow && block.firstColumn < block.endColumn)
            cells.push_back(block);
    };
    int bandFirst = -1, bandLeft = columns, bandRight = 0;
    for (int r = 0; r < rows; ++r) {
        int left = 0, right = 0;
        HeightEnds(data + int64_t(r) * columns, columns, left, right);
        if (left < right) {
            if (bandFirst < 0)
                bandFirst = r;
            bandLeft = std::min(bandLeft, left);
            bandRight = std::max(bandRight, right);
        } else if (bandFirst >= 0) {
            add(bandFirst, r, bandLeft, bandRight);
            bandFirst = -1, bandLeft = columns, bandRight = 0;
        }
    }
    if (bandFirst >= 0)
        add(bandFirst, rows, bandLeft, bandRight);
    cells = Apart(std::move(cells));
    return true;
}

bool KorvaneModelManager::PlanAddedCells(const std::vector<GUID>& added, std::vector<CellBlock>& blocks,
                                         std::vector<uint16_t>& renumbering, std::vector<CellBlock>& keptCells,
                                         const std::vector<CellBlock>* changed) const
{
    blocks.clear();
    renumbering.clear();
    keptCells.clear();
    // The composite, its textures and its owners as the last render left them, one pixel a cell,
    // with a plain material colour the same as then.
    if (!m_rendered.valid || !m_compositeRelief || !m_materialTexture || !m_textureFileName.empty() ||
        m_rendered.zMultiplier != m_zMultiplier || m_rendered.defaultColour != m_defaultColour)
        return false;
    const rlfDrawableRelief& composite = *m_compositeRelief;
    const int columns = composite.GetColumns(), rows = composite.GetRows();
    for (const k3dTextureImage* texture : {m_displayTexture.get(), RenderTexture()})
        if (!texture || texture->GetWidth() != columns || texture->GetHeight() != rows ||
            texture->GetPixelsPerCell() != 1.0)
            return false;
    if (!m_colourOwnerMap || m_colourOwnerMap->GetWidth() != columns || m_colourOwnerMap->GetHeight() != rows)
        return false;

    // The tree now must be the rendered one with the added components put in among its top level.
    std::vector<GUID> addedIds(added);
    std::sort(addedIds.begin(), addedIds.end());
    addedIds.erase(std::unique(addedIds.begin(), addedIds.end()), addedIds.end());
    // The components' bounds tell which cells they reach only when the root is placed nowhere.
    const cmGroupNode& root = GetRoot();
    if (root.GetCount() >= k3dColourSetterMap::NoOwner || !root.GetWorldToLocal().isIdentity(0.0))
        return false;
    // The top-level components in order, each told added or kept once.
    struct Child {
        const cmObjectNode* node;
        bool added;
    };
    std::vector<Child> children;
    size_t kept = 0;
    cmGroupNode::Position at = root.GetHeadPosition();
    while (const cmObjectNode* child = root.GetNext(at)) {
        const bool isAdded = std::binary_search(addedIds.begin(), addedIds.end(), child->GetId());
        if (!isAdded) {
            if (kept >= m_rendered.order.size() || m_rendered.order[kept] != child->GetId())
                return false;
            renumbering.push_back(uint16_t(children.size()));
            ++kept;
        }
        children.push_back({child, isAdded});
    }
    if (kept != m_rendered.order.size() || children.size() - kept != addedIds.size())
        return false;

    // The cells whose centres can lie inside an added component's bounds, a cell spare each side.
    const double originX = composite.GetOriginX(), cellX = composite.GetCellSizeX();
    const double originY = composite.GetOriginY(), cellY = composite.GetCellSizeY();
    if (!(cellX > 0.0) || !(cellY > 0.0))
        return false;
    // A component's cells; none for one that renders nothing, false when its bounds give no cells.
    const auto cellsOf = [&](const cmObjectNode& node, CellBlock& block) {
        const geBox2& box = node.GetWorldBounds();
        block = CellBlock{0, 0, 0, 0};
        if (box.isUnset())
            return true;
        return CellSpan(box.min.y, box.max.y, originY, cellY, rows, block.firstRow, block.endRow) &&
               CellSpan(box.min.x, box.max.x, originX, cellX, columns, block.firstColumn, block.endColumn);
    };
    for (const Child& child : children) {
        if (!child.added)
            continue;
        CellBlock block{};
        if (!cellsOf(*child.node, block))
            return false;
        if (block.firstRow < block.endRow && block.firstColumn < block.endColumn)
            blocks.push_back(block);
    }
    if (changed)
        blocks.insert(blocks.end(), changed->begin(), changed->end());
    blocks = Apart(std::move(blocks));
    int64_t blockCells = 0;
    for (const CellBlock& block : blocks)
        blockCells += int64_t(block.endRow - block.firstRow) * (block.endColumn - block.firstColumn);
    // Past half the grid the full render costs about the same.
    if (blockCells * 2 > int64_t(columns) * rows)
        return false;

    // A cell's owner is a component that changed its height, so one within the component's reach,
    // unless a NaN came out there: each component evaluated after it then owned the cell in turn.
    if (!m_rendered.repairedNaN) {
        for (const Child& child : children) {
            if (child.added)
                continue;
            CellBlock cells{};
            if (!child.node->StaysInWorldBounds() || !cellsOf(*child.node, cells)) {
                keptCells.clear();
                break;
            }
            keptCells.push_back(cells);
        }
    }

    // A render continues from the cells only while each holds exactly what the components made of
    // it: no Z multiplier, no NaN put right, the root's fold taken as it is (no scale, tilt or fade
    // after it), and every component from the first added one leaving the cells beyond its bounds
    // alone, so that its bounds tell which cells it may change.
    // Changed cells render whole: what a component before them made of them is gone.
    if (m_rendered.repairedNaN || MultipliesHeights() || root.GetXYScale() != 1.0f || root.ShapesHeights() ||
        (changed && !changed->empty()))
        return true;
    std::vector<Reach<CellBlock>> reaches;
    bool started = false; // past the first added component: before it, a kept one's work is in the cells
    for (size_t place = 0; place < children.size(); ++place) {
        const Child& child = children[place];
        started = started || child.added;
        if (!started)
            continue;
        CellBlock cells{};
        if (!child.node->StaysInWorldBounds() || !cellsOf(*child.node, cells))
            return true;
        if (cells.firstRow < cells.endRow && cells.firstColumn < cells.endColumn)
            reaches.push_back({cells, place, child.added});
    }
    MarkContinuing(blocks, reaches);
    return true;
}

void KorvaneModelManager::RenderAddedCells(const std::vector<CellBlock>& blocks,
                                           const std::vector<uint16_t>& renumbering,
                                           const std::vector<CellBlock>& keptCells, bool multiplied, bool recolour)
{
    rlfDrawableRelief& composite = *m_compositeRelief;
    // Rows beyond the blocks keep what the last check found in them, and those beyond the rows it
    // found height in hold none: only the rest are checked again after the render.
    int checkedFirst = 0, checkedEnd = 0;
    const bool checked = composite.GetCheckedRows(checkedFirst, checkedEnd);
    composite.InvalidateMinMax();
    RenderBlocks(blocks, renumbering, multiplied);
    composite.InvalidateMinMax();
    if (checked) {
        const int rows = composite.GetRows();
        int first = checkedFirst < checkedEnd ? checkedFirst : rows;
        int end = checkedFirst < checkedEnd ? checkedEnd : 0;
        for (const CellBlock& block : blocks) {
            first = std::min(first, block.firstRow);
            end = std::max(end, block.endRow);
        }
        cmMeshModel::RowCheck check;
        composite.CheckRows(first, end, check);
        composite.NoteCheckedRows(check);
    }

    // An owner cell's next value depends on its value alone: outside the blocks its component's
    // new place, then (with recolour) its mark; inside them, rendered at the new places, its mark.
    bool moved = false;
    for (size_t i = 0; i < renumbering.size(); ++i)
        moved = moved || renumbering[i] != i;
    if (moved || recolour)
        MoveOwners(blocks, renumbering, keptCells, recolour);
}

void KorvaneModelManager::RenderBlocks(const std::vector<CellBlock>& blocks, const std::vector<uint16_t>& renumbering,
                                       bool multiplied)
{
    rlfDrawableRelief& composite = *m_compositeRelief;
    k3dColourSetterMap& owners = *m_colourOwnerMap;
    const int columns = composite.GetColumns();
    float* heights = composite.GetData();
    // Each block as a full update does the whole grid: cleared, tiled, rendered, repaired, scaled.
    // One that continues the fold keeps its cells and colours, its owners at their new places.
    m_materialTexture->Fill(m_defaultColour);
    std::atomic<bool> repaired{false};
    for (const CellBlock& block : blocks) {
        const int left = block.firstColumn, right = block.endColumn;
        const int64_t blockCells = int64_t(right - left) * (block.endRow - block.firstRow);
        if (block.fromChild > 0) {
            for (int r = block.firstRow; r < block.endRow; ++r)
                for (uint16_t* cell = owners.Row(r) + left; cell != owners.Row(r) + right; ++cell) {
                    const uint16_t index = *cell & k3dColourSetterMap::OwnerMask;
                    *cell = index < renumbering.size() ? renumbering[index] : index;
                }
        } else {
            for (int r = block.firstRow; r < block.endRow; ++r) {
                std::fill(heights + int64_t(r) * columns + left, heights + int64_t(r) * columns + right,
                          utFloatGrid::NoValue);
                std::fill(owners.Row(r) + left, owners.Row(r) + right, k3dColourSetterMap::NoOwner);
            }
            // The display picture takes the base's pixels after, here or by the selection's pass.
            m_materialTexture->TileInto(*m_baseTexture, block.firstRow, block.endRow, left, right);
        }
        RenderRowBand(&composite, *m_baseTexture, &owners, block.firstRow, block.endRow, left, right, block.fromChild);
        ForEachRow(block.endRow - block.firstRow, blockCells, [&](int band) {
            float* row = heights + int64_t(block.firstRow + band) * columns;
            if (RepairAndMultiply(row, left, right, multiplied, m_zMultiplier))
                repaired.store(true, std::memory_order_relaxed);
        });
    }
    m_rendered.repairedNaN = m_rendered.repairedNaN || repaired.load();
}

void KorvaneModelManager::MoveOwners(const std::vector<CellBlock>& blocks, const std::vector<uint16_t>& renumbering,
                                     const std::vector<CellBlock>& keptCells, bool recolour)
{
    k3dColourSetterMap& owners = *m_colourOwnerMap;
    const int columns = m_compositeRelief->GetColumns(), rows = m_compositeRelief->GetRows();
    const int64_t cells = int64_t(columns) * rows;
    const SelectionMarks marks = recolour ? GetSelectionMarks() : SelectionMarks();
    const OwnerTables next(renumbering, marks, recolour);
    // Marks that stand as the last pass left them change no cell outside the blocks: only those
    // of the components that move need a visit there.
    const bool marksStand = recolour && m_rendered.marked && m_rendered.marks == marks;
    // Inside the blocks the render wrote each owner without a mark, at its new place.
    const bool insideStays = !recolour || !marks.highlight;
    const std::vector<ColumnSpans> spans = SpansByRow(blocks, rows);
    const k3dTextureImage& base = *m_baseTexture;
    k3dTextureImage& display = *m_displayTexture;
    const auto paint = [&](int c, int r, uint16_t cell) {
        const uint32_t colour = base.GetPixel(c, r);
        display.SetPixel(c, r, cell & k3dColourSetterMap::SelectedMark ? TintColour(colour) : colour);
    };
    constexpr uint64_t EmptyFour = k3dColourSetterMap::NoOwner * 0x0001000100010001ull;
    const bool emptyStays = next.Outside(k3dColourSetterMap::NoOwner) == k3dColourSetterMap::NoOwner;
    // Outside the blocks a cell changes only when a kept component that moves or may change its
    // mark owns it: only those components' cells are visited, when each one's are known.
    const std::vector<ColumnSpans> owned =
        emptyStays && keptCells.size() == renumbering.size()
            ? SpansByRow(Apart(ChangingOwners(keptCells, renumbering, recolour && !marksStand)), rows)
            : std::vector<ColumnSpans>(size_t(rows), ColumnSpans(1, {0, columns}));
    // The cells visited, for whether to share the rows out.
    int64_t visited = 0;
    for (const std::vector<ColumnSpans>* row : {&spans, &owned})
        for (const ColumnSpans& columnSpans : *row)
            for (const auto& [left, right] : columnSpans)
                visited += right - left;
    ForEachRow(rows, std::min(visited, cells), [&](int r) {
        uint16_t* row = owners.Row(r);
        // Outside the blocks the display picture changes only where the mark does.
        const auto keepSpan = [&](int from, int to) {
            for (int c = from; c < to; ++c) {
                // Most of the material is no component's: four such cells at a time go by as they are.
                if (emptyStays)
                    for (uint64_t four = 0; c + 4 <= to; c += 4) {
                        std::memcpy(&four, row + c, sizeof four);
                        if (four != EmptyFour)
                            break;
                    }
                if (c >= to)
                    break;
                const uint16_t was = row[c];
                row[c] = next.Outside(was);
                if (recolour && ((row[c] ^ was) & k3dColourSetterMap::SelectedMark))
                    paint(c, r, row[c]);
            }
        };
        const auto keep = [&](int from, int to) {
            for (const auto& [left, right] : owned[r])
                keepSpan(std::max(left, from), std::min(right, to));
        };
        int c = 0;
        for (const auto& [left, right] : spans[r]) {
            keep(c, left);
            // The render left the cells without marks: without a highlight they get none.
            if (!insideStays)
                for (int k = left; k < right; ++k)
                    row[k] = next.Inside(row[k]);
            // Inside the blocks the display pixels are the base ones, tinted by the marks.
            if (recolour) {
                const size_t offset = size_t(r) * size_t(base.GetRowStride()) + 3 * size_t(left);
                std::memcpy(display.GetBits() + offset, base.GetBits() + offset, 3 * size_t(right - left));
                if (marks.highlight)
                    TintSelectedCells(row + left, right - left, base.GetBits() + offset, display.GetBits() + offset,
                                      SelectionTint);
            }
            c = right;
        }
        keep(c, columns);
    });
    if (recolour) {
        m_rendered.marks = marks;
        m_rendered.marked = true;
    }
}
