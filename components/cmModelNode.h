#pragma once
// cmModelNode: a master model. It owns the height grid (and optionally a texture image) that
// instances share; it lives in the tree's master list, never among the children. Its heights
// are the grid's, combined by its own mode, Z scale and Z offset; its XY scale, tilt, fade and
// placement play no part in how instances see it.

#include <memory>

#include "components/cmObjectNode.h"

class cmMeshModel;
class k3dTextureImage;

class cmModelNode : public cmObjectNode {
    CALVORA_DECLARE_SERIAL(cmModelNode)
public:
    // No grid (for reading).
    cmModelNode();
    // Takes the grid; without one the node's empty flag is set.
    cmModelNode(std::unique_ptr<cmMeshModel>&& grid, cmCombineMode mode, std::string_view name);
    ~cmModelNode() override;

    // Behind the property block: version 2, a reserved byte, model type 1, the grid, the texture
    // image as an object record and the textured flag. Throws "cmModelNode::Serialize - wrong
    // version" and "cmModelNode::Serialize - wrong model type".
    void Serialize(Archive& ar) override;
    int64_t GetMemorySize() const override;
    bool CanTakeTexture() const override { return true; }
    bool IsTextured() const override;
    bool HasTextureImage() const override;
    // Loads the picture of the file and fits it to the grid; true without change when the image
    // already shows that file (compared without case); false, no image, when it cannot be read.
    bool SetTextureImage(const std::string& file, const std::string& name) override;
    // Deletes the image; colour mode 2 falls back to 0. The textured flag stays.
    void RemoveTextureImage() override;
    void GetTextureFile(std::string& file) const override;
    void GetTextureName(std::string& name) const override;
    // Local bounds := the grid's real-world bounds, world bounds their mapped corners; box unset
    // and stored bounds left alone without a grid.
    void ComputeWorldBounds(geBox2& box) override;
    cmMeshModel* GetMeshModel() override { return m_grid.get(); }
    const cmMeshModel* GetMeshModel() const override { return m_grid.get(); }
    float GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility,
                         bool includedOnly, k3dColourSetterMap* owners, int column, int row) const override;
    void GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                            bool includedOnly, k3dColourSetterMap* owners, int depth) const override;

    // A new model node (new id) with a copy of the grid and its heights, the same mode and name
    // and no texture; none when the copy cannot be made.
    std::unique_ptr<cmModelNode> CloneModel() const;
    const k3dTextureImage* GetTextureImage() const { return m_texture.get(); }

private:
    std::unique_ptr<cmMeshModel> m_grid;
    std::unique_ptr<k3dTextureImage> m_texture;
    uint8_t m_textured = 0;
};
