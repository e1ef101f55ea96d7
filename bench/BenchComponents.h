#pragma once
// The component benchmarks' shared setup: a tree holding one plain instance of a master.

#include <memory>

#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "components/cmModelTree.h"

namespace bench_components {

// heights as a master of tree, with an instance of it in place at the root's tail; the instance
// returns, the tree's bounds brought up to date.
inline cmInstanceNode* AddPlainInstance(cmModelTree& tree, std::unique_ptr<cmMeshModel> heights)
{
    auto master = std::make_unique<cmModelNode>(std::move(heights), cmCombineMode::Add, "master");
    const GUID masterId = master->GetId();
    tree.AddMasterModel(std::move(master));
    auto instance = std::make_unique<cmInstanceNode>(masterId, nullptr, &tree);
    cmInstanceNode* node = instance.get();
    tree.AddNode(std::move(instance), true, GUID::Null());
    tree.UpdateBounds();
    return node;
}

} // namespace bench_components
