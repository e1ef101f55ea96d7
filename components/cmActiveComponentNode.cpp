#include "components/cmActiveComponentNode.h"

#include <atomic>
#include <type_traits>
#include <vector>

#include "components/cmCellLanes.h"
#include "components/cmCombineMode.h"
#include "components/cmGridLoops.h"
#include "components/cmInstanceGridRuns.h"
#include "components/cmMeshModel.h"
#include "components/cmModelTree.h"
#include "components/cmRunLattice.h"
#include "foundation/imaging/utMD5.h"

CALVORA_IMPLEMENT_DYNAMIC(cmActiveComponentNode, cmObjectNode)

namespace {

std::atomic<int> g_liveActiveNodes{0};

} // namespace

cmActiveComponentNode::cmActiveComponentNode(std::unique_ptr<cmObjectNode>&& component, cmModelTree* tree,
                                             bool takeDigest)
    : m_tree(tree), m_judgedByCaller(!takeDigest)
{
    m_id = cmActiveComponentId();
    ++g_liveActiveNodes;
    if (!component)
        return;
    m_inner = std::move(component);
    m_componentMode = m_inner->GetCombineMode();
    const float zOffset = m_inner->GetZOffset();
    CopyFrom(m_inner.get());
    if (m_combineMode == cmCombineMode::Subtract)
        m_combineMode = cmCombineMode::Add;
    m_zScale = 1.0f;

    // The edit base lies in job coordinates, so the tilt and fade points move there and the
    // placement goes.
    gePoint2 tilt1, tilt2, fade1, fade2;
    double angle = 0.0, amount = 0.0;
    GetTiltData(tilt1, tilt2, &angle);
    GetFadeData(fade1, fade2, &amount);
    ResetPlacement();
    UpdateXYScale();
    cmObjectNodeProperties::SetZOffset(zOffset);
    m_tiltPoint1 = tilt1;
    m_tiltPoint2 = tilt2;
    m_fadePoint1 = fade1;
    m_fadePoint2 = fade2;
    if (m_useTilt)
        cmObjectNodeProperties::SetTiltData(tilt1, tilt2, angle);
    if (m_useFade)
        cmObjectNodeProperties::SetFadeData(fade1, fade2, amount);

    cmMeshModel* base = EditBase();
    if (!base)
        return;
    base->Reset(utFloatGrid::NoValue);
    if (!m_inner->IsMissingMaster())
        RenderNodeInto(m_inner.get(), base, nullptr);
    if (!m_judgedByCaller)
        m_digest = utMD5().DigestOfGrid(*base);
    base->GetBounds(m_worldBounds);
}

cmActiveComponentNode::~cmActiveComponentNode() { --g_liveActiveNodes; }

int cmActiveComponentNode::GetLiveCount() { return g_liveActiveNodes.load(); }

void cmActiveComponentNode::Serialize(Archive&)
{
    throw SerializeError("cmActiveComponentNode::Serialize - should not be serialized!");
}

cmModelTree* cmActiveComponentNode::OwningTree() const { return dynamic_cast<cmModelTree*>(GetTree()); }

cmMeshModel* cmActiveComponentNode::EditBase() const
{
    if (m_tree)
        return m_tree->GetEditBaseRelief();
    cmModelTree* tree = OwningTree();
    return tree && GetParent() == &tree->GetRoot() ? tree->GetEditBaseRelief() : nullptr;
}

bool cmActiveComponentNode::IsModified() const
{
    if (m_modified)
        return true;
    if (m_judgedByCaller)
        return false;
    cmModelTree* tree = OwningTree();
    if (!tree)
        tree = m_tree;
    cmMeshModel* base = tree ? tree->GetEditBaseRelief() : nullptr;
    return base && utMD5().DigestOfGrid(*base) != m_digest;
}

void cmActiveComponentNode::ComputeWorldBounds(geBox2& box)
{
    box.reset();
    cmModelTree* tree = OwningTree();
    if (!tree || GetParent() != &tree->GetRoot())
        return;
    if (cmMeshModel* base = tree->GetEditBaseRelief())
        base->GetBounds(box);
}

void cmActiveComponentNode::BeginEvaluation()
{
    m_editModel = nullptr;
    m_overlay = nullptr;
    m_overlayMode = cmCombineMode::Add;
    cmModelTree* tree = OwningTree();
    if (!tree)
        return;
    m_editModel = tree->GetEditBaseRelief();
    m_overlayMode = static_cast<cmCombineMode>(tree->GetPreviewOverlayMode());
    m_overlay = tree->GetPreviewOverlay();
    if (m_overlay && (!m_editModel || !m_overlay->SameSize(*m_editModel)))
        m_overlay = nullptr;
}

void cmActiveComponentNode::EndEvaluation()
{
    m_editModel = nullptr;
    m_overlay = nullptr;
}

float cmActiveComponentNode::GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool, bool,
                                            k3dColourSetterMap*, int, int) const
{
    if (!m_editModel)
        return height;
    float value = m_editModel->GetInterpolated(point.x, point.y);
    if (m_overlay)
        value = Combine(value, m_overlay->GetInterpolated(point.x, point.y), m_overlayMode, 1.0f, 0.0f, cmNoColour,
                        nullptr);
    if (value == utFloatGrid::NoValue)
        return height;
    float z = GetZOffset();
    ApplyTiltAndFade(point, value, z);
    return Combine(height, value, m_combineMode, m_zScale, z, ChooseColour(cmNoColour, colour), colour);
}

void cmActiveComponentNode::GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool, bool,
                                               k3dColourSetterMap*, int) const
{
    if (!m_editModel)
        return;
    float values[cmCellRun::MaxCells];
    float overlay[cmCellRun::MaxCells];
    m_editModel->GetInterpolated(run.points, run.positions, run.count, values, run.lattice);
    if (m_overlay)
        m_overlay->GetInterpolated(run.points, run.positions, run.count, overlay, run.lattice);
    const bool shaped = ShapesHeights();
    for (int k = 0; k < run.count; ++k) {
        const int p = run.positions[k];
        float value = values[p];
        if (m_overlay)
            value = Combine(value, overlay[p], m_overlayMode, 1.0f, 0.0f, cmNoColour, nullptr);
        if (value == utFloatGrid::NoValue)
            continue;
        float z = GetZOffset();
        if (shaped)
            ApplyTiltAndFade(run.points[p], value, z);
        uint32_t* colour = colours ? &colours[p] : nullptr;
        heights[p] = Combine(heights[p], value, m_combineMode, m_zScale, z, ChooseColour(cmNoColour, colour), colour);
    }
}

namespace {

bool IsIdentity(const geMatrix3& m)
{
    return m[0].x == 1.0 && m[0].y == 0.0 && m[0].z == 0.0 && m[1].x == 0.0 && m[1].y == 1.0 && m[1].z == 0.0;
}

// The samples of grid at the count lattice points of a row, as GetInterpolated gives them at
// point(k): false, values untouched, when the points do not land on the grid's sample points.
template <class Point> bool SampleLatticeRow(const cmMeshModel& grid, const cmRunLattice& lattice, int count,
                                             const Point& point, float* values, std::vector<int>& full)
{
    int row = 0;
    int64_t column = 0;
    if (!grid.LatticeSamplePoints(lattice, count, row, column))
        return false;
    if (full.size() < size_t(count))
        full.resize(size_t(count));
    const int listed = grid.SampleCellsOfRow(row, column, count, values, full.data());
    for (int i = 0; i < listed; ++i) {
        const gePoint2 at = point(full[i]);
        values[full[i]] = grid.GetInterpolated(at.x, at.y);
    }
    return true;
}

// GetLocalRunHeights's combines of a row's samples, the modes' choice made once. Only a colour
// of the node's own (colour mode 1) changes a colour: in mode 0 the colour so far is chosen and
// stays, in the others none is.
struct ActiveCombine {
    float zScale, z;
    uint32_t ownColour;
};

// Without a branch a cell, so that several cells go at a time; each height is Combine's. Every
// step of both choices is taken in every cell: that steps of the choice not taken could raise a
// floating point flag (no flag is tested, none traps) must not keep the loop a cell at a time.
template <bool WithOverlay, bool WithColours, class OverlayMode, class Mode>
[[gnu::always_inline, gnu::optimize("no-trapping-math")]] inline void
CombineActiveCellsOf(const ActiveCombine& k, const float* __restrict base, const float* __restrict overlay, int count,
                     OverlayMode overlayMode, Mode mode, float* __restrict heights, uint32_t* __restrict colours)
{
    // The constants copied out for the loop, which would otherwise read them again after every
    // colour written.
    const float zScale = k.zScale, z = k.z;
    const uint32_t own = k.ownColour;
    for (int i = 0; i < count; ++i) {
        bool sets = false;
        float value = base[i];
        if constexpr (WithOverlay)
            value = CombineSelect(value, overlay[i], overlayMode, 1.0f, 0.0f, sets);
        // A value of no height leaves the height below, and its colour, as they are.
        const float below = heights[i];
        heights[i] = CombineSelect(below, value, mode, zScale, z, sets);
        if constexpr (WithColours)
            colours[i] = sets ? own : colours[i];
    }
}

// The same loop built for AVX2: the same arithmetic a cell, eight cells a step.
template <bool WithOverlay, bool WithColours, class OverlayMode, class Mode>
__attribute__((target("avx2"), optimize("no-trapping-math"))) void
CombineActiveCellsWide(const ActiveCombine& k, const float* __restrict base, const float* __restrict overlay, int count,
                       OverlayMode overlayMode, Mode mode, float* __restrict heights, uint32_t* __restrict colours)
{
    CombineActiveCellsOf<WithOverlay, WithColours>(k, base, overlay, count, overlayMode, mode, heights, colours);
}

template <bool WithOverlay, bool WithColours, class OverlayMode, class Mode>
void CombineActiveCells(const ActiveCombine& k, const float* base, const float* overlay, int count,
                        OverlayMode overlayMode, Mode mode, float* heights, uint32_t* colours)
{
    if (cmCellLanes::Wide())
        CombineActiveCellsWide<WithOverlay, WithColours>(k, base, overlay, count, overlayMode, mode, heights, colours);
    else
        CombineActiveCellsOf<WithOverlay, WithColours>(k, base, overlay, count, overlayMode, mode, heights, colours);
}

} // namespace

bool cmActiveComponentNode::RenderRowCells(const cmMeshModel& grid, int row, int first, int end, const geMatrix3* outer,
                                           float* heights, uint32_t* colours, bool ignoreVisibility) const
{
    if (!m_editModel || ShapesHeights() || !IsIdentity(m_worldToLocal) || !(grid.GetCellSizeX() > 0))
        return false;
    if (outer && !IsIdentity(*outer))
        return false;
    if (first >= end || (!ignoreVisibility && !IsVisible()))
        return true;
    int w0 = 0, w1 = 0;
    if (!grid.RowCellsWithin(m_worldBounds, row, first, end, w0, w1))
        return true;
    const double y = grid.CellToWorld(first, row).y;
    // The points as the node receives them, through both placements as the tree maps them.
    auto point = [&](int k) {
        const gePoint2 cell = grid.CellToWorld(w0 + k, row);
        return m_worldToLocal * (outer ? *outer * cell : cell);
    };
    const int n = w1 - w0;
    cmRunLattice cells, local;
    if (!cmRunLattice::OfCells(grid.GetOriginX(), grid.GetCellSizeX(), w0, n, y, cells) ||
        !cells.Translated(m_worldToLocal[0].z, point(0).y, n, local) || local.step <= 0)
        return false;
    // Scratch of the thread, kept from row to row.
    thread_local std::vector<float> base, overlay;
    thread_local std::vector<int> full;
    if (base.size() < size_t(n)) {
        base.resize(size_t(n));
        overlay.resize(size_t(n));
    }
    if (!SampleLatticeRow(*m_editModel, local, n, point, base.data(), full) ||
        (m_overlay && !SampleLatticeRow(*m_overlay, local, n, point, overlay.data(), full)))
        return false;
    const ActiveCombine k{m_zScale, GetZOffset(), m_colour};
    float* cellHeights = heights + (w0 - first);
    uint32_t* cellColours = colours && m_colourMode == 1 && m_colour != cmNoColour ? colours + (w0 - first) : nullptr;
    WithCombineMode(m_overlayMode, [&](auto overlayMode) {
        WithCombineMode(m_combineMode, [&](auto mode) {
            const auto run = [&](auto withOverlay, auto withColours) {
                CombineActiveCells<decltype(withOverlay)::value, decltype(withColours)::value>(
                    k, base.data(), overlay.data(), n, overlayMode, mode, cellHeights, cellColours);
            };
            if (m_overlay && cellColours)
                run(std::true_type{}, std::true_type{});
            else if (m_overlay)
                run(std::true_type{}, std::false_type{});
            else if (cellColours)
                run(std::false_type{}, std::true_type{});
            else
                run(std::false_type{}, std::false_type{});
        });
    });
    return true;
}

bool cmActiveComponentNode::RenderNodeInto(cmObjectNode* node, cmMeshModel* grid, utProgressBar* progress)
{
    if (!node || !grid || node->IsMissingMaster() || grid->IsEmpty())
        return false;
    geBox2 bounds;
    grid->GetBounds(bounds);
    if (bounds.isUnset())
        return false;
    node->SetUseTilt(false);
    node->SetUseFade(false);
    node->SetZOffset(0.0f);
    if (progress)
        progress->SetPercentProgress(0);
    node->BeginEvaluation();
    const int rows = grid->GetRows();
    const int columns = grid->GetColumns();
    // A plain instance whose cells land on its master's reads the master's rows straight.
    const std::optional<cmInstanceGridRuns> plain = cmInstanceGridRuns::For(*node);
    std::atomic<int> done{0};
    // Rows take about the same time, so an even split serves. Each row writes only its own cells
    // (past the cached range, forgotten once below), and only the first thread reports, the
    // progress object being no thread's own.
#pragma omp parallel for schedule(static) num_threads(cmGridLoops::ThreadCount())
    for (int r = 0; r < rows; ++r) {
        float* cells = grid->GetData() + int64_t(r) * columns;
        if (!plain || !plain->RenderRowCells(*grid, r, 0, columns, nullptr, cells, nullptr, false))
            node->RenderGridRow(*grid, r, nullptr, false, nullptr);
        const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
        if (progress && cmGridLoops::IsReportingThread())
            progress->SetPercentProgress(static_cast<int>(int64_t(finished) * 100 / rows));
    }
    grid->InvalidateMinMax();
    node->EndEvaluation();
    node->SetUseTilt(GetUseTilt());
    node->SetUseFade(GetUseFade());
    node->SetZOffset(GetZOffset());
    return true;
}
