#pragma once
// mcCompositeToolpath: a toolpath made of an ordered list of child toolpaths (any kind, composites
// included), machined one after the other with one tool. It has no moves of its own: every
// operation on moves is answered by the children in order. The creation functions fill it, may
// reorder it, and hand it to the toolpath manager as one toolpath.
//
// Stored form, behind the toolpath's own: int32 version 1 (any other is refused with
// "mcCompositeToolpath::Serialize - wrong version"), int32 count, then each child as an object
// record in list order.

#include <memory>
#include <vector>

#include "toolpaths/mcToolpath.h"

class mcSequencingData;
struct mcTPO_Point;

class mcCompositeToolpath : public mcToolpath {
    CALVORA_DECLARE_SERIAL(mcCompositeToolpath)
public:
    static constexpr int32_t ArchiveVersion = 1;

    mcCompositeToolpath();
    mcCompositeToolpath(const std::string& name, std::unique_ptr<mcTool> tool, const mcToolpathPosData& posData,
                        std::unique_ptr<keEntityGroup> sourceVectors);
    // Deletes the children, last first.
    ~mcCompositeToolpath() override;

    void Serialize(Archive& ar) override;

    // Draws the moves of each child in order (nested composites' children too), each starting where
    // the one before it left the current tile when tiling is on (the first from the composite's
    // start point), then their runs; a child that fails stops the drawing with false.
    bool Draw(IKorvaneGraphicsView* view) override;
    void Transform(const geMatrix3& m) override;
    void ApplyPositionData(const mcToolpathPosData& posData, double depthOffset) override;
    // Simulates the children in order into one simulation output (made by the installed factory
    // when none is given). A cursor walking up to the next rapid or one move stops after the
    // child it walked, and the next call goes on with the next child.
    bool Simulate(cmMeshModel* relief, k3dIGraphicsView* view, mcToolpathOutput* output, mcToolpathOutputState* cursor,
                  int flags) override;
    void ComputeMoveLengths(mcMoveLengths& lengths) override;
    // A composite is never empty as a toolpath; HasChildren tells whether it holds any.
    bool IsEmpty() const override { return false; }
    bool HasMoves() const override;
    const uint8_t* GetMoves() const override { return nullptr; }
    // Its own start point, then the first child's; true.
    bool SetStartPoint(float x, float y, float z) override;
    void GetEndPoint(float point[4]) const override;
    void GetFirstCutPoint(float point[4]) const override;
    bool Output(mcToolpathOutput* output, bool firstToolpath, mcToolpathOutputState* cursor) override;
    geBox2 Get2DExtent() const override;
    void Scale(double factor) override;
    void LimitDepth(double z) override;

    // Unsets its own cached bounds and each child's.
    void InvalidateBounds();

    // Appends the child (owned); a child after the first starts where the last one ends. True.
    bool AddToolpath(std::unique_ptr<mcToolpath> child);
    bool HasChildren() const { return !m_children.empty(); }
    int GetCount() const { return static_cast<int>(m_children.size()); }
    mcToolpath* GetChild(int index) const { return m_children[static_cast<size_t>(index)].get(); }

    // Reorders the children with the order optimiser from the composite's start point and links
    // them end to start. With recurse, nested composites are reordered too (from the composite's
    // end point) and, with runs, every other child has its own runs reordered. False only when a
    // nested composite fails; a failing optimiser leaves the order and still answers true.
    bool OptimiseOrder(const mcSequencingData& sequencing, const mcTPO_Point& point, bool recurse, bool runs);
    // Moves the children of every child composite into its place, in order, and deletes the
    // emptied child. Children moved up are not flattened further.
    void Flatten();

protected:
    void ComputeBounds() override;

private:
    bool DrawChildMoves(IKorvaneGraphicsView* view, gePoint3& carry);
    bool DrawChildRuns(IKorvaneGraphicsView* view);
    bool OutputAtLevel(mcToolpathOutput* output, bool firstToolpath, mcToolpathOutputState* cursor, int level);
    bool SimulateAtLevel(cmMeshModel* relief, k3dIGraphicsView* view, mcToolpathOutput* output,
                         mcToolpathOutputState* cursor, int flags, int level);
    // Sets each child's start at the end of the one before, from the composite's start point.
    void LinkChildren();
    void ChildrenChanged();

    std::vector<std::unique_ptr<mcToolpath>> m_children;
};
