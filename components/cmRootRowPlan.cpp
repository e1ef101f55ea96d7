#include "components/cmRootRowPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "components/cmActiveComponentNode.h"
#include "components/cmCellLanes.h"
#include "components/cmGroupNode.h"
#include "components/cmMeshModel.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;

bool IsIdentityPlacement(const geMatrix3& m)
{
    return m[0].x == 1.0 && m[0].y == 0.0 && m[0].z == 0.0 && m[1].x == 0.0 && m[1].y == 1.0 && m[1].z == 0.0;
}

bool RowMeets(const geBox2& box, double y) { return box.min.y <= y && y <= box.max.y; }

// Per thread, so that a row's scratch is not allocated again for every row.
struct Scratch {
    std::vector<float> heights;
    std::vector<uint32_t> colours;
};
Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

} // namespace

void cmRowColours::Load(int first, int end) const
{
    if (picture)
        for (int c = first; c < end; ++c)
            words[c] = picture->GetPixel(c, row);
}

void cmRowColours::Set(int column, uint32_t colour) const
{
    if (picture)
        picture->SetPixel(column, row, colour);
    else
        words[column] = colour;
}

namespace {

#if defined(__x86_64__)
// SetChosen's pixels four a step into a picture's row (three bytes a pixel, blue first): four that
// all have a colour get the words' bytes shuffled into place, as twelve bytes stored; four without
// are passed over, and the others go a pixel at a time. Nothing of the picture is read, so that a
// step never waits on the stores of the one before.
__attribute__((target("avx2"))) void SetChosenPixelsWide(const uint32_t* chosen, int count, uint8_t* bytes)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m128i none = _mm_set1_epi32(static_cast<int>(cmNoColour));
    auto one = [&](int k) {
        if (chosen[k] == cmNoColour)
            return;
        uint8_t* p = bytes + 3 * size_t(k);
        p[0] = uint8_t(chosen[k] >> 16);
        p[1] = uint8_t(chosen[k] >> 8);
        p[2] = uint8_t(chosen[k]);
    };
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chosen + k));
        const int without = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(words, none)));
        if (without == 0xF)
            continue;
        if (without != 0) {
            for (int j = k; j < k + 4; ++j)
                one(j);
            continue;
        }
        const __m128i pixels = _mm_shuffle_epi8(words, order);
        uint8_t* at = bytes + 3 * size_t(k);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), pixels);
        const uint32_t last = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(pixels, 8)));
        std::memcpy(at + 8, &last, sizeof last);
    }
    for (; k < count; ++k)
        one(k);
}
#endif

} // namespace

void cmRowColours::SetChosen(int first, const uint32_t* chosen, int count) const
{
    if (!picture) {
        uint32_t* row = words + first;
        for (int k = 0; k < count; ++k)
            row[k] = chosen[k] != cmNoColour ? chosen[k] : row[k];
        return;
    }
    uint8_t* bytes = picture->GetBits() + size_t(row) * size_t(picture->GetRowStride()) + 3 * size_t(first);
#if defined(__x86_64__)
    if (cmCellLanes::Wide()) {
        SetChosenPixelsWide(chosen, count, bytes);
        return;
    }
#endif
    for (int k = 0; k < count; ++k)
        if (chosen[k] != cmNoColour)
            picture->SetPixel(first + k, row, chosen[k]);
}

void cmRowColours::Store(int first, int end) const
{
    if (picture)
        for (int c = first; c < end; ++c)
            picture->SetPixel(c, row, words[c]);
}

std::optional<cmRootRowPlan> cmRootRowPlan::For(const cmGroupNode& root, const cmMeshModel& grid, bool includedOnly)
{
    if (!root.IsRoot() || !IsIdentityPlacement(root.GetWorldToLocal()) || root.ShapesHeights() ||
        !(grid.GetCellSizeX() > 0) || !std::isfinite(grid.GetOriginX()) || !std::isfinite(grid.GetCellSizeX()) ||
        !std::isfinite(grid.GetOriginY()) || !std::isfinite(grid.GetCellSizeY()))
        return std::nullopt;
    cmRootRowPlan plan;
    plan.m_root = &root;
    plan.m_includedOnly = includedOnly;
    uint16_t position = 0;
    for (auto at = root.GetHeadPosition(); at; ++position) {
        const cmObjectNode* child = root.GetNext(at);
        if (child->IsMissingMaster() || (includedOnly && !child->IsIncluded()))
            continue;
        plan.m_anyEvaluated = true;
        plan.m_lastEvaluated = position;
        if (!child->IsVisible())
            continue;
        if (!child->StaysInWorldBounds())
            return std::nullopt;
        Reach reach;
        reach.node = child;
        reach.position = position;
        reach.rows = cmInstanceGridRuns::For(*child);
        if (typeid(*child) == typeid(cmActiveComponentNode))
            reach.active = static_cast<const cmActiveComponentNode*>(child);
        plan.m_reach.push_back(std::move(reach));
    }
    return plan;
}

void cmRootRowPlan::RenderUnreached(float* cells, int first, int end, const cmRowColours& colours,
                                    uint16_t* owners) const
{
    // What the root gives over no child: the height so far (scaled) with an owner map, else none;
    // a colour of its own in colour mode 1; no owner, except that a NaN differs from itself after
    // every child evaluated.
    const float scale = m_root->GetXYScale();
    if (owners) {
        for (int c = first; c < end; ++c) {
            const float h = cells[c];
            if (h != NoHeight)
                cells[c] = h * scale;
            owners[c] = std::isnan(h) && m_anyEvaluated ? m_lastEvaluated & k3dColourSetterMap::OwnerMask
                                                        : k3dColourSetterMap::NoOwner;
        }
    } else {
        std::fill(cells + first, cells + end, NoHeight);
    }
    if (colours.words && m_root->GetColourMode() == 1 && m_root->GetColour() != cmNoColour)
        for (int c = first; c < end; ++c)
            colours.Set(c, m_root->GetColour());
}

namespace {

// RenderAlone's last pass: from the heights before (span) and the child's (results), the owners
// when asked for and the root's scaling of every height but none.
struct AloneFinish {
    float scale;
    bool later;
    uint16_t last, own, none;
};

template <bool WithOwners>
[[gnu::always_inline]] inline void FinishAloneOf(const AloneFinish& f, const float* __restrict results, int n,
                                                 float* __restrict span, uint16_t* __restrict ownerRow)
{
    // Without a branch a cell, so that several cells go at a time; the constants are copied out
    // for the loop, which would otherwise read them again after every owner written.
    const float scale = f.scale;
    const bool later = f.later;
    const uint16_t last = f.last, own = f.own, none = f.none;
    for (int k = 0; k < n; ++k) {
        const float result = results[k], before = span[k];
        if constexpr (WithOwners) {
            // The last child whose height differs from the one before it (a NaN from itself).
            const bool nan = result != result;
            ownerRow[k] = nan & later ? last : result != before ? own : none;
        }
        const float scaled = result * scale;
        span[k] = result != NoHeight ? scaled : result;
    }
}

// The same loop built for AVX2: the same arithmetic a cell, eight cells a step.
template <bool WithOwners>
__attribute__((target("avx2"))) void FinishAloneWide(const AloneFinish& f, const float* __restrict results, int n,
                                                     float* __restrict span, uint16_t* __restrict ownerRow)
{
    FinishAloneOf<WithOwners>(f, results, n, span, ownerRow);
}

template <bool WithOwners>
void FinishAlone(const AloneFinish& f, const float* results, int n, float* span, uint16_t* ownerRow)
{
    if (cmCellLanes::Wide())
        FinishAloneWide<WithOwners>(f, results, n, span, ownerRow);
    else
        FinishAloneOf<WithOwners>(f, results, n, span, ownerRow);
}

} // namespace

bool cmRootRowPlan::RenderAlone(const cmMeshModel& grid, float* cells, int row, int first, int end, const Reach& child,
                                const cmRowColours& colours, uint16_t* owners) const
{
    Scratch& scratch = ThreadScratch();
    const size_t count = static_cast<size_t>(end - first);
    const int32_t colourMode = m_root->GetColourMode();
    const uint32_t ownColour = m_root->GetColour();
    // ChooseColour's rule: in colour mode 0 the colour so far stays (it is written back as it
    // was), and in mode 1 the root's own is taken: the child's colours are needed only otherwise.
    const bool childColours = colours.words && colourMode != 0 && colourMode != 1;
    scratch.heights.resize(count);
    if (childColours)
        scratch.colours.assign(count, cmNoColour);
    // The child takes the height so far with an owner map, else none, and no colour.
    if (owners)
        std::copy(cells + first, cells + end, scratch.heights.begin());
    else
        std::fill(scratch.heights.begin(), scratch.heights.end(), NoHeight);
    const geMatrix3& placement = m_root->GetWorldToLocal();
    uint32_t* childWords = childColours ? scratch.colours.data() : nullptr;
    const bool rendered = child.rows ? child.rows->RenderRowCells(grid, row, first, end, &placement,
                                                                  scratch.heights.data(), childWords, false)
                                     : child.active->RenderRowCells(grid, row, first, end, &placement,
                                                                    scratch.heights.data(), childWords, false);
    if (!rendered)
        return false;
    if (childColours)
        colours.SetChosen(first, scratch.colours.data(), end - first);
    else if (colours.words && colourMode == 1 && ownColour != cmNoColour)
        for (int c = first; c < end; ++c)
            colours.Set(c, ownColour);
    const AloneFinish finish{m_root->GetXYScale(), m_anyEvaluated && m_lastEvaluated > child.position,
                             uint16_t(m_lastEvaluated & k3dColourSetterMap::OwnerMask),
                             uint16_t(child.position & k3dColourSetterMap::OwnerMask),
                             uint16_t(k3dColourSetterMap::NoOwner & k3dColourSetterMap::OwnerMask)};
    if (owners)
        FinishAlone<true>(finish, scratch.heights.data(), end - first, cells + first, owners + first);
    else
        FinishAlone<false>(finish, scratch.heights.data(), end - first, cells + first, nullptr);
    return true;
}

void cmRootRowPlan::RenderRow(cmMeshModel& grid, int row, const cmRowColours& colours, k3dColourSetterMap* owners,
                              int firstColumn, int endColumn) const
{
    const geBox2& rootBounds = m_root->GetWorldBounds();
    const double y = grid.CellToWorld(0, row).y;
    if (!RowMeets(rootBounds, y))
        return;
    const int firstCell = std::clamp(firstColumn, 0, grid.GetColumns());
    const int endCell = std::clamp(endColumn, firstCell, grid.GetColumns());
    int a = 0, b = 0;
    grid.ColumnsWithin(rootBounds.min.x, rootBounds.max.x, firstCell, endCell, a, b);
    if (a == b)
        return;
    // The columns each child reaches in this row.
    struct Span {
        int from, to;
        const Reach* reach;
    };
    std::vector<Span> spans;
    std::vector<int> edges{a, b};
    for (const Reach& reach : m_reach) {
        const geBox2& box = reach.node->GetWorldBounds();
        if (!RowMeets(box, y))
            continue;
        int from = 0, to = 0;
        grid.ColumnsWithin(box.min.x, box.max.x, a, b, from, to);
        if (from == to)
            continue;
        spans.push_back({from, to, &reach});
        edges.push_back(from);
        edges.push_back(to);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    float* cells = grid.GetData() + int64_t(row) * grid.GetColumns();
    uint16_t* ownerRow = owners ? owners->Row(row) : nullptr;
    // Pieces between edges: none reached, one child alone, or through the tree; neighbouring
    // pieces that go through the tree go together.
    int treeFrom = -1;
    auto flushTree = [&](int to) {
        if (treeFrom < 0)
            return;
        colours.Load(treeFrom, to);
        m_root->RenderGridRow(grid, row, colours.words, m_includedOnly, owners, treeFrom, to);
        colours.Store(treeFrom, to);
        treeFrom = -1;
    };
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int from = edges[e], to = edges[e + 1];
        const Reach* alone = nullptr;
        int reaching = 0;
        for (const Span& span : spans)
            if (span.from <= from && to <= span.to) {
                alone = span.reach;
                ++reaching;
            }
        if (reaching == 0) {
            flushTree(from);
            RenderUnreached(cells, from, to, colours, ownerRow);
            continue;
        }
        if (reaching == 1 && (alone->rows || alone->active)) {
            flushTree(from);
            if (RenderAlone(grid, cells, row, from, to, *alone, colours, ownerRow))
                continue;
        }
        if (treeFrom < 0)
            treeFrom = from;
    }
    flushTree(edges.back());
}
