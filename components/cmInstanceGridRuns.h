#pragma once
// The heights of a plain instance read straight off its master's grid, a run at a time, for the
// samplers that take a component on its own (its preview picture, its relief, its height range).
// The tree evaluates such a run through three calls a run (the node, the instance, the master),
// each with its own pass over the run; here the same steps, in the same arithmetic, are one pass
// before the grid and one after: the node's world bounds and placement, the master's local
// bounds, the grid's interpolation, the master's combine into no height, the instance's XY scale
// and its combine. So a run gives node.GetRunHeights's heights bit for bit.

#include <optional>
#include <vector>

#include "components/cmCombineMode.h"
#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"

class cmInstanceGridRuns {
public:
    // For an instance (of that class itself) whose heights are not shaped by tilt or fade, over a
    // grid master (a model node of that class itself, with a grid); none for any other node.
    // Taken inside the node's evaluation bracket, whose master it reads, and good until it ends.
    static std::optional<cmInstanceGridRuns> For(const cmObjectNode& node);

    // heights[p] for the run's listed positions as node.GetRunHeights(run, heights, nullptr,
    // ignoreVisibility, false, nullptr, 0) gives them; other entries are left alone.
    void GetRunHeights(const cmCellRun& run, float* heights, bool ignoreVisibility) const;

    // Rows of points toParent * (xs[c], y), c below count, that share their x's and differ in y:
    // when toParent and the instance's placement keep x and y apart (no turn, no shear), how
    // each column meets the bounds in x and where it falls in the master's grid, found once for
    // all the rows.
    class Columns {
        friend class cmInstanceGridRuns;
        geMatrix3 m_toParent;
        cmLocatedColumns m_located;
        std::vector<uint8_t> m_inside; // within the world and master bounds in x
        int m_stretchFrom = -1;        // the columns inside when they are one stretch, else -1
        int m_stretchTo = -1;
    };
    // None when a map mixes x and y, a column's point is not finite, or the zero a y term adds
    // could change a column's point (a sum coming to zero takes the sign of its terms).
    std::optional<Columns> PlanColumns(const double* xs, int count, const geMatrix3& toParent) const;
    // GetRunHeights for the points of columns first to first + count - 1 at y, every one listed
    // (heights[k] for column first + k): true; false with nothing touched when the plan cannot
    // be sure of the row's points, for the caller to take the general way.
    bool GetColumnHeights(const Columns& columns, double y, int first, int count, float* heights,
                          bool ignoreVisibility) const;

    // The cells from first up to end of one row of grid whose points, CellToWorld's, are in the
    // instance's parent frame, after outer when given (which must map a point to itself as values:
    // the root's identity placement). When the instance's placement only translates and takes
    // those points exactly onto its master's sample points, heights[c - first] (and, when given,
    // colours[c - first]) become what node.GetRunHeights with the same points, ignoreVisibility,
    // includedOnly false, no owners, gives them, bit for bit, the levels' work done once for the
    // row; true. Otherwise false with nothing touched, for the caller to take the general way.
    bool RenderRowCells(const cmMeshModel& grid, int row, int first, int end, const geMatrix3* outer, float* heights,
                        uint32_t* colours, bool ignoreVisibility) const;

private:
    cmInstanceGridRuns() = default;
    // The master's and the instance's combines of values[p] into heights[p] for the count
    // positions p listed.
    void CombineListed(const float* values, const int* positions, int count, float* heights) const;
    // The master's and the instance's combines over count sampled values of a row.
    void CombineRow(const float* values, int count, cmCombineMode masterMode, cmCombineMode mode, float* heights,
                    uint32_t* colours) const;
    // CombineRow with the modes' choice made (constants for the modes of the list).
    template <bool WithColours, class MasterMode, class Mode>
    void CombineCells(const float* __restrict values, int count, MasterMode masterMode, Mode mode,
                      float* __restrict heights, uint32_t* __restrict colours) const;

    const cmObjectNodeProperties* m_instance = nullptr;
    const cmMeshModel* m_grid = nullptr;
    bool m_masterTextured = false;
    uint32_t m_masterColour = 0;
    bool m_visible = false;
    geBox2 m_worldBounds;
    geMatrix3 m_worldToLocal;
    geBox2 m_masterBounds;
    cmCombineMode m_masterMode = cmCombineMode::Add;
    float m_masterZScale = 1.0f;
    float m_masterZOffset = 0.0f;
    cmCombineMode m_mode = cmCombineMode::Add;
    float m_zScale = 1.0f;
    float m_zOffset = 0.0f;
    float m_xyScale = 1.0f;
};
