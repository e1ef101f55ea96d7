#pragma once
// cmTextureNode: a component that lays a repeated height texture over its local box. A small
// height grid (the tile) is repeated as bricks by the texture mapper (cmTextureTiler), optionally
// faded toward the box's edge by the blend mapper (cmBlendFromCentre), limited to the set cells
// of a mask, and combined with the heights below like any other component.
//
// The mappers belong to the node and point back to it; they are stored with it, naming it by a
// reference to the node being written, so a mapper is never stored on its own.

#include <cfloat>
#include <memory>

#include "components/cmObjectNode.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/utMonoBitmap.h"

class cmMeshModel;
class cmTextureNode;
class k3dTextureImage;

// Turns a point of the node's local frame into a texture height.
class ITextureMapper : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(ITextureMapper)
public:
    // A query kept for its slot; nothing uses it.
    virtual bool IsReserved() const { return false; }
    // The node's reference points or pattern changed.
    virtual void Update() = 0;
    virtual int32_t GetTypeId() const = 0;
    // The texture height at the point combined over current; 9999999 where there is none.
    virtual float GetHeight(const gePoint2& point, float current) const = 0;
};

// The fade weight of a point of the node's local frame.
class IBlendMapper : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(IBlendMapper)
public:
    virtual void Update() = 0;
    virtual cmTextureNode* GetOwner() const = 0;
    // Stores the node and updates.
    virtual void SetOwner(cmTextureNode* node) = 0;
    virtual int32_t GetTypeId() const = 0;
    virtual float GetWeight(const gePoint2& point) const = 0;
};

// Repeats the tile as bricks: one period of the pattern is two rows of tiles, the second shifted
// by the brick offset, neighbours overlapping by the overlaps, built once into the tiled grid with
// a wrap-around border so that interpolation across the period's edges sees the next period.
class cmTextureTiler : public ITextureMapper {
    CALVORA_DECLARE_SERIAL(cmTextureTiler)
public:
    static constexpr int32_t TypeId = 1;

    cmTextureTiler();
    explicit cmTextureTiler(cmTextureNode* node);
    ~cmTextureTiler() override;

    // Version 1 behind the type id: the owner node as a reference, the mirror flags, brick
    // offset, second shift, overlaps and scale. Reading then takes the node's tile and builds
    // the pattern. Another type id throws "cmTextureTiler::Serialize - unknown mapper type".
    void Serialize(Archive& ar) override;
    // Scale X and Y from the node's reference points: job length over local length of the
    // first-to-third and first-to-second axes (1 where an axis is unset or has no length).
    void Update() override;
    int32_t GetTypeId() const override { return TypeId; }
    float GetHeight(const gePoint2& point, float current) const override;
    void SetTileSize(int32_t columns, int32_t rows, float width, float height);
    void GetTileSize(int32_t& columns, int32_t& rows, float& width, float& height) const;

    // Takes the node's tile and builds the pattern; false (failed, no pattern) without a tile or
    // when the overlaps leave no cells.
    bool BuildTiledGrid();

    void SetMirror(bool alternate, bool y)
    {
        m_mirrorAlternate = alternate;
        m_mirrorY = y;
    }
    void SetBrickOffset(double offset) { m_brickOffset = offset; }
    void SetOverlap(double x, double y)
    {
        m_overlapX = x;
        m_overlapY = y;
    }
    void SetScale(double scale) { m_scale = scale; }
    void SetTileCombineMode(cmCombineMode mode) { m_tileCombineMode = mode; }

    cmTextureNode* GetNode() const { return m_node; }
    const cmMeshModel* GetTiledGrid() const { return m_tiledGrid.get(); }
    bool HasFailed() const { return m_failed; }
    int32_t GetBorder() const { return m_border; }
    int32_t GetTiledColumns() const { return m_tiledColumns; }
    int32_t GetTiledRows() const { return m_tiledRows; }
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    bool GetMirrorAlternate() const { return m_mirrorAlternate; }
    bool GetMirrorY() const { return m_mirrorY; }
    double GetBrickOffset() const { return m_brickOffset; }
    double GetSecondShift() const { return m_secondShift; }
    double GetOverlapX() const { return m_overlapX; }
    double GetOverlapY() const { return m_overlapY; }
    double GetScale() const { return m_scale; }

private:
    void PasteTile(int column, int row, bool mirrorX, bool mirrorY);

    cmTextureNode* m_node = nullptr;
    const cmMeshModel* m_tile = nullptr;
    std::unique_ptr<cmMeshModel> m_tiledGrid;
    bool m_failed = false;
    bool m_mirrorAlternate = false;
    bool m_mirrorY = false;
    cmCombineMode m_tileCombineMode = cmCombineMode::MergeHeighest;
    int32_t m_tileColumns = 0;
    int32_t m_tileRows = 0;
    int32_t m_tiledColumns = 0;
    int32_t m_tiledRows = 0;
    double m_tiledWidth = 0.0;
    double m_tiledHeight = 0.0;
    float m_tileWidth = 0.0f;
    float m_tileHeight = 0.0f;
    double m_scale = 1.0;
    double m_brickOffset = 0.0;
    double m_secondShift = 0.0; // kept for the files that carry it
    double m_overlapX = 0.0;
    double m_overlapY = 0.0;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    int32_t m_border = 7;
};

// 1 at the centre of the owner's world box falling to 0 on its edge, by the larger of the two
// relative distances, squared.
class cmBlendFromCentre : public IBlendMapper {
    CALVORA_DECLARE_SERIAL(cmBlendFromCentre)
public:
    static constexpr int32_t TypeId = 1;

    cmBlendFromCentre();
    ~cmBlendFromCentre() override;

    // Version 1 behind the type id: the owner node as a reference. Another type id throws
    // "cmBlendFromCentre::Serialize - unknown blend type".
    void Serialize(Archive& ar) override;
    void Update() override;
    cmTextureNode* GetOwner() const override { return m_owner; }
    void SetOwner(cmTextureNode* node) override;
    int32_t GetTypeId() const override { return TypeId; }
    // 0 while the box has no extent.
    float GetWeight(const gePoint2& point) const override;

private:
    cmTextureNode* m_owner = nullptr;
    geBox2 m_bounds;
    float m_halfWidth = 0.0f;
    float m_halfHeight = 0.0f;
    double m_centreX = DBL_MAX;
    double m_centreY = DBL_MAX;
};

class cmTextureNode : public cmObjectNode {
    CALVORA_DECLARE_SERIAL(cmTextureNode)
public:
    // No tile (for reading).
    cmTextureNode();
    // Takes the tile; the texture covers localBox of the node's own frame.
    cmTextureNode(std::unique_ptr<cmMeshModel>&& tile, const geBox2& localBox, cmCombineMode mode,
                  std::string_view name);
    ~cmTextureNode() override;

    // Behind the property block: version 1, the reference points, the tile, the mapper's type id
    // and the mapper, the blend flag (with the blend's type id and the blend), the mask as one
    // 32-bit value a cell and the mask transform. An unknown mapper or blend type throws
    // "cmTextureNode::Serialize - unknown mapper type" ("... unknown blend type"), so a damaged
    // node ends the read instead of leaving the stream inside its record. A node without a tile
    // has no record: "cmTextureNode::Serialize - no tile".
    void Serialize(Archive& ar) override;
    bool SetColourMode(int32_t mode) override;
    bool CanTakeTexture() const override { return true; }
    bool IsTextured() const override { return m_textured && m_texture; }
    bool HasTextureImage() const override { return m_texture != nullptr; }
    // Loads the picture and relates it to the tile's cells over the world box when that grid
    // has 1 to 199,999 cells an axis; true without change when it already shows that file.
    bool SetTextureImage(const std::string& file, const std::string& name) override;
    void RemoveTextureImage() override;
    void GetTextureFile(std::string& file) const override;
    void GetTextureName(std::string& name) const override;
    // The world box from the local box's corners, the job partners of the reference points, and
    // the mapper updated.
    void ComputeWorldBounds(geBox2& box) override;
    int64_t GetMemorySize() const override;
    float GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility,
                         bool includedOnly, k3dColourSetterMap* owners, int column, int row) const override;

    // The three local reference points; their job partners follow the placement.
    void SetReferencePoints(const gePoint2& first, const gePoint2& second, const gePoint2& third);
    void GetReferencePoints(gePoint2 local[3], gePoint2 job[3]) const;
    void SetMapper(std::unique_ptr<ITextureMapper>&& mapper);
    void SetBlend(std::unique_ptr<IBlendMapper>&& blend);
    void SetBlendOn(bool on) { m_blendOn = on; }
    // The mask and the transform from the local frame to its cell coordinates; an empty mask
    // removes it.
    void SetMask(const utMonoBitmap& mask, const geMatrix3& transform);

    const cmMeshModel* GetTile() const { return m_tile.get(); }
    ITextureMapper* GetMapper() const { return m_mapper.get(); }
    IBlendMapper* GetBlend() const { return m_blend.get(); }
    bool IsBlendOn() const { return m_blendOn; }
    const utMonoBitmap* GetMask() const { return m_mask.get(); }
    const geMatrix3& GetMaskTransform() const { return m_maskTransform; }
    const k3dTextureImage* GetTextureImage() const { return m_texture.get(); }

private:
    void ReadMask(Archive& ar);

    std::unique_ptr<cmMeshModel> m_tile;
    std::unique_ptr<ITextureMapper> m_mapper;
    gePoint2 m_localPoints[3] = {{DBL_MAX, DBL_MAX}, {DBL_MAX, DBL_MAX}, {DBL_MAX, DBL_MAX}};
    gePoint2 m_jobPoints[3] = {{DBL_MAX, DBL_MAX}, {DBL_MAX, DBL_MAX}, {DBL_MAX, DBL_MAX}};
    std::unique_ptr<k3dTextureImage> m_texture;
    bool m_textured = false;
    bool m_blendOn = false;
    std::unique_ptr<IBlendMapper> m_blend;
    std::unique_ptr<utMonoBitmap> m_mask;
    geMatrix3 m_maskTransform = geMatrix3::identity();
};
