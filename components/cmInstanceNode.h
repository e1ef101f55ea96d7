#pragma once
// cmInstanceNode: a placed copy of a master model. It names its master by id in the tree's
// master list and has its own placement and properties; copies of a component thus share one
// grid. The instance's local frame is the master's local frame: the master is evaluated at the
// instance's local point from no height, with its own mode, Z scale and Z offset, and the result
// then combines below the instance by the instance's properties.
//
// Operations that need the master take the one cached by BeginEvaluation, else look it up in the
// tree above the node; with a nil master id, outside a tree or with no such master they do
// nothing (false, empty, none). An instance made in a tree takes one use of its master and
// releases it, purging a master no longer used, when it is deleted there.

#include <memory>

#include "components/cmObjectNode.h"

class cmModelTree;

class cmInstanceNode : public cmObjectNode {
    CALVORA_DECLARE_SERIAL(cmInstanceNode)
public:
    // Nil master (for reading; a read instance takes no use).
    cmInstanceNode();
    // Takes one use of the master when a tree is given and the id is not nil; the properties come
    // from source, else from the master. The instance has its own new id.
    cmInstanceNode(const GUID& masterId, const cmObjectNode* source, cmModelTree* tree);
    ~cmInstanceNode() override;

    // Behind the property block: version 5, the master id, the old XY scale (1.0) and the old
    // texture flag (0). Versions 2 to 5 are read; others throw "cmInstanceNode::Serialize - wrong
    // version".
    void Serialize(Archive& ar) override;
    bool IsMissingMaster() const override { return m_masterId.IsNull(); }
    bool UsesMaster(const GUID& id) const override { return m_masterId == id; }
    // A new instance of the same master in the same tree, with this node's properties.
    std::unique_ptr<cmObjectNode> Clone() const override;
    int64_t GetMemorySize() const override { return 472; }
    // The base's, then the master takes the same mode.
    bool SetColourMode(int32_t mode) override;
    bool CanTakeTexture() const override;
    bool IsTextured() const override;
    bool HasTextureImage() const override;
    bool SetTextureImage(const std::string& file, const std::string& name) override;
    // The master's image goes; this node's mode 2 becomes 0.
    void RemoveTextureImage() override;
    void GetTextureFile(std::string& file) const override;
    void GetTextureName(std::string& name) const override;
    // The master's local bounds as this node's, mapped by this node's placement; unset without a
    // master.
    void ComputeWorldBounds(geBox2& box) override;
    // Caches the master (only with a master id, a parent and a tree); EndEvaluation forgets it.
    void BeginEvaluation() override;
    void EndEvaluation() override;
    cmMeshModel* GetMeshModel() override;
    const cmMeshModel* GetMeshModel() const override;
    float GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility,
                         bool includedOnly, k3dColourSetterMap* owners, int column, int row) const override;
    void GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                            bool includedOnly, k3dColourSetterMap* owners, int depth) const override;

    // The master, cached or looked up; none when it cannot be found.
    cmObjectNode* GetMaster() const;
    const GUID& GetMasterId() const { return m_masterId; }
    // Only the link: no use is taken or released.
    void SetMasterId(const GUID& id) { m_masterId = id; }
    // The tree above the node, none outside one.
    cmModelTree* GetModelTree() const;

protected:
    GUID m_masterId = GUID::Null();
    cmObjectNode* m_cachedMaster = nullptr;
};
