#pragma once
// Private to components/: how the root's render into a grid takes each row. Most cells of a
// composite lie beyond every component, where the root gives what it gives over nothing; a
// span that one plain instance of a grid master (or the component being edited) alone reaches,
// on the master's own sample points (the edit base's), reads the master's row straight; only the
// rest goes a run at a time through the tree.
// Each way gives the cells, colours and owners RenderGridRow gives, bit for bit.

#include <climits>
#include <optional>
#include <vector>

#include "components/cmInstanceGridRuns.h"

class cmActiveComponentNode;
class cmGroupNode;
class cmMeshModel;
class k3dColourSetterMap;
class k3dTextureImage;

// The colours of one row as the nodes take them, one word a column; for a picture, a copy of its
// row that only the spans asked for are read into and written back from.
struct cmRowColours {
    uint32_t* words = nullptr;
    k3dTextureImage* picture = nullptr;
    int row = 0;

    void Load(int first, int end) const;
    void Store(int first, int end) const;
    // One column's colour set, in the picture itself for a picture (its copy is left as it was).
    void Set(int column, uint32_t colour) const;
    // Set(first + k, chosen[k]) for k below count where chosen[k] is not cmNoColour.
    void SetChosen(int first, const uint32_t* chosen, int count) const;
};

class cmRootRowPlan {
public:
    // For a root (of a tree) placed nowhere (identity placement), not shaping its heights, over a
    // grid whose cells step up in X, whose visible children each stay in their world bounds;
    // none otherwise. Taken inside the root's evaluation bracket, and good until it ends.
    static std::optional<cmRootRowPlan> For(const cmGroupNode& root, const cmMeshModel& grid, bool includedOnly);

    // The row's cells from firstColumn up to endColumn as root.RenderGridRow(grid, row, colours,
    // includedOnly, owners, firstColumn, endColumn) leaves them, with colours.words (when given)
    // loaded before and stored after, as far as they are read or written; colours the root sets
    // without reading them may go to the picture straight.
    void RenderRow(cmMeshModel& grid, int row, const cmRowColours& colours, k3dColourSetterMap* owners,
                   int firstColumn = 0, int endColumn = INT_MAX) const;

private:
    // A child that may change cells: evaluated (not skipped) and visible.
    struct Reach {
        const cmObjectNode* node = nullptr;
        uint16_t position = 0;
        std::optional<cmInstanceGridRuns> rows;
        const cmActiveComponentNode* active = nullptr; // the component being edited, read straight
    };
    // Cells of the row from first up to end that no child reaches.
    void RenderUnreached(float* cells, int first, int end, const cmRowColours& colours, uint16_t* owners) const;
    // Cells that only child alone reaches, straight off its master (or the edit base); false,
    // nothing touched, when its cells do not land on the master's.
    bool RenderAlone(const cmMeshModel& grid, float* cells, int row, int first, int end, const Reach& child,
                     const cmRowColours& colours, uint16_t* owners) const;

    const cmGroupNode* m_root = nullptr;
    bool m_includedOnly = false;
    std::vector<Reach> m_reach;
    // The position of the last child evaluated: a NaN height is "changed" by every child.
    bool m_anyEvaluated = false;
    uint16_t m_lastEvaluated = 0;
};
