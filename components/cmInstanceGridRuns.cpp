#include "components/cmInstanceGridRuns.h"

#include <typeinfo>

#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"

std::optional<cmInstanceGridRuns> cmInstanceGridRuns::For(const cmObjectNode& node)
{
    if (typeid(node) != typeid(cmInstanceNode))
        return std::nullopt;
    const auto& instance = static_cast<const cmInstanceNode&>(node);
    if (instance.ShapesHeights())
        return std::nullopt;
    // In the bracket the master looked up is the one the instance cached for its evaluation.
    const cmObjectNode* master = instance.GetMaster();
    if (!master || typeid(*master) != typeid(cmModelNode))
        return std::nullopt;
    const cmMeshModel* grid = static_cast<const cmModelNode*>(master)->GetMeshModel();
    if (!grid)
        return std::nullopt;
    cmInstanceGridRuns runs;
    runs.m_grid = grid;
    runs.m_visible = instance.IsVisible();
    runs.m_worldBounds = instance.GetWorldBounds();
    runs.m_worldToLocal = instance.GetWorldToLocal();
    runs.m_masterBounds = master->GetLocalBounds();
    runs.m_masterMode = master->GetCombineMode();
    runs.m_masterZScale = master->GetZScale();
    runs.m_masterZOffset = master->GetStoredZOffset();
    runs.m_mode = instance.GetCombineMode();
    runs.m_zScale = instance.GetZScale();
    runs.m_zOffset = instance.GetStoredZOffset();
    runs.m_xyScale = instance.GetXYScale();
    return runs;
}

void cmInstanceGridRuns::GetRunHeights(const cmCellRun& run, float* heights, bool ignoreVisibility) const
{
    if (!ignoreVisibility && !m_visible)
        return;
    gePoint2 local[cmCellRun::MaxCells];
    int inside[cmCellRun::MaxCells];
    int count = 0;
    for (int k = 0; k < run.count; ++k) {
        const int p = run.positions[k];
        if (!m_worldBounds.isInsideOrOn(run.points[p], 0.0))
            continue;
        local[p] = m_worldToLocal * run.points[p];
        if (m_masterBounds.isInsideOrOn(local[p], 0.0))
            inside[count++] = p;
    }
    if (count == 0)
        return;
    float values[cmCellRun::MaxCells];
    m_grid->GetInterpolated(local, inside, count, values);
    const float z = m_zOffset * m_xyScale;
    for (int k = 0; k < count; ++k) {
        const int p = inside[k];
        // The master's height from no height, then the instance's from the height below.
        const float master =
            Combine(cmCombineNoHeight, values[p], m_masterMode, m_masterZScale, m_masterZOffset, cmNoColour, nullptr);
        if (master == cmCombineNoHeight)
            continue;
        heights[p] = Combine(heights[p], master * m_xyScale, m_mode, m_zScale, z, cmNoColour, nullptr);
    }
}
