#pragma once
// Master models and instances for the component tree tests: flat grids at cell size 1 from the
// origin, masters added to a tree, and instances of them placed at the root.

#include <memory>
#include <vector>

#include "components/cmInstanceNode.h"
#include "components/cmModelNode.h"
#include "components/cmModelTree.h"
#include "components/tests/GridFixtures.h"

namespace modeltest {

// A master of columns x rows cells all at height, in the tree's master list; its id.
inline GUID AddMaster(cmModelTree& tree, float height, int columns = 10, int rows = 10,
                      cmCombineMode mode = cmCombineMode::MergeHeighest)
{
    auto master = std::make_unique<cmModelNode>(
        gridtest::MakeGrid(columns, rows, std::vector<float>(size_t(columns) * rows, height)), mode, "master");
    const GUID id = master->GetId();
    tree.AddMasterModel(std::move(master));
    return id;
}

// A new instance of the master (taking its use), added at the root's tail with its bounds.
inline cmInstanceNode* AddInstance(cmModelTree& tree, const GUID& masterId, const GUID& parentId = GUID::Null())
{
    auto instance = std::make_unique<cmInstanceNode>(masterId, nullptr, &tree);
    cmInstanceNode* raw = instance.get();
    if (!tree.AddNode(std::move(instance), true, parentId))
        return nullptr;
    raw->UpdateWorldBounds();
    return raw;
}

// The root's height at a point from no height.
inline float TreeHeightAt(cmModelTree& tree, const gePoint2& point, uint32_t* colour = nullptr)
{
    cmGroupNode& root = tree.GetRoot();
    root.UpdateWorldBounds();
    root.BeginEvaluation();
    const float height = root.GetHeight(point, utFloatGrid::NoValue, colour, false, false, nullptr, 0, 0);
    root.EndEvaluation();
    return height;
}

// A placement of an instance, named for the messages.
struct NamedPlacement {
    const char* what;
    geMatrix3 placement;
};

// Placements that keep x and y apart, for a master width wide: in place, moved by fractions of a
// cell, moved by across (to take it over the origin), scaled, squeezed and mirrored.
inline std::vector<NamedPlacement> AxisPlacements(double width, const gePoint2& across)
{
    return {
        {"in place", geMatrix3::identity()},
        {"moved by fractions", geMatrix3::translation({0.37, -0.61})},
        {"moved across the origin", geMatrix3::translation(across)},
        {"scaled", geMatrix3::scaling({1.7, 1.7})},
        {"squeezed", geMatrix3::scaling({0.6, 1.3})},
        {"mirrored", geMatrix3::translation({width, 0.0}) * geMatrix3::scaling({-1.0, 1.0})},
    };
}

} // namespace modeltest
