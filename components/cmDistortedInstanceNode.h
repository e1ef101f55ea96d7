#pragma once
// cmDistortedInstanceNode: an instance seen through an envelope distortion. The master is
// rendered once through the envelope into a grid of the node's own, in the parent's frame, and
// that grid is sampled; it is rebuilt whenever the envelope or the placement changes. Without a
// distorter the node is invalid and groups refuse it.

#include <memory>

#include "components/cmInstanceNode.h"

class cmMeshModel;
class kdEnvelopeDistorter;

class cmDistortedInstanceNode : public cmInstanceNode {
    CALVORA_DECLARE_SERIAL(cmDistortedInstanceNode)
public:
    static constexpr double DefaultCellSize = 0.1;
    // Cells of margin around a source's bounds when its rectangular envelope is made.
    static constexpr int MarginCells = 2;

    // Nil master, no distorter, cell size 0.1 (for reading).
    cmDistortedInstanceNode();
    ~cmDistortedInstanceNode() override;

    // A distorted instance of source's master (taking one use), properties copied from source,
    // with a rectangular envelope of 100 steps on source's bounds widened by two cells, and its
    // grid rendered. None for no source; a node without a distorter (invalid) when the cell size
    // is not above 0, the source is outside a tree, or the envelope cannot be made.
    static std::unique_ptr<cmDistortedInstanceNode> CreateFrom(const cmInstanceNode* instance, double cellSize);
    // Set-up from a clipart record: false when distorter is none, the cell size is not above 0
    // or the node already has a distorter; the grid is not rebuilt.
    bool SetupFromRecord(const cmObjectNode* source, const GUID& masterId,
                         std::unique_ptr<kdEnvelopeDistorter>&& distorter, double cellSize,
                         const geMatrix3& masterToUnit);
    void GetDistortionData(double& cellSize, geMatrix3& masterToUnit) const;
    // Takes the envelope of distorter, rebuilds the grid and the bounds and reports a placement
    // change; true without change when the envelope is the same. False for none or an invalid
    // node.
    bool SetEnvelope(const kdEnvelopeDistorter* distorter);
    const kdEnvelopeDistorter* GetDistorter() const { return m_distorter.get(); }
    const cmMeshModel* GetDistortedGrid() const { return m_grid.get(); }
    double GetCellSize() const { return m_cellSize; }
    // Renders the master through the envelope into a new grid; false, no grid, when it cannot.
    bool RebuildGrid();

    // Widens box by cells cells of cellSize on every side, rounding its size to whole cells;
    // nothing for an unset box, cells not above 0 or a cell size not above 0.
    static void AddMargin(geBox2& box, int cells, double cellSize);

    // Behind the instance's form: version 1, the distorter as an object record, the cell size,
    // the master-to-unit transform, a grid-present byte and the grid. Throws
    // "cmDistortedInstanceNode::Serialize - wrong version".
    void Serialize(Archive& ar) override;
    bool IsInvalid() const override { return !m_distorter; }
    // Samples the distorted grid; a hidden node contributes nothing even when visibility is
    // ignored. The XY scale is not applied: the grid carries the distortion's scale.
    // Cell by cell: the node samples its own distorted grid at parent points.
    void GetRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                       bool includedOnly, k3dColourSetterMap* owners, int) const override
    {
        GetRunHeightsCellByCell(run, heights, colours, ignoreVisibility, includedOnly, owners);
    }
    float GetHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility, bool includedOnly,
                    k3dColourSetterMap* owners, int column, int row) const override;
    // Its grid may reach past the envelope's bounds.
    bool StaysInWorldBounds() const override { return false; }
    // Moves the envelope too, then rebuilds the grid.
    void Transform(const geMatrix3& m, bool notify) override;
    // A copy with the master's properties (not this node's), the distorter, cell size, grid and
    // transform; none for an invalid node.
    std::unique_ptr<cmObjectNode> Clone() const override;
    bool CanTakeTexture() const override { return false; }
    // The envelope's bounds.
    void ComputeWorldBounds(geBox2& box) override;
    bool GetRealWorldBounds(geBox2& box, geMatrix3& ancestors) const override;

private:
    std::unique_ptr<kdEnvelopeDistorter> m_distorter;
    double m_cellSize = DefaultCellSize;
    std::unique_ptr<cmMeshModel> m_grid;
    geMatrix3 m_masterToUnit = geMatrix3::identity();
};
