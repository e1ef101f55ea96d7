#pragma once
// A height grid that the 3D view draws: the grid, the material values shown with it, a colour
// image laid over it (not owned) and a highlight value the view uses for the composite. Its 3D
// box is the grid's extent from its Z range; any change of the grid forgets it. A relief takes
// itself out of the program's display list when it is deleted.

#include <cstdint>
#include <string>

#include "components/cmMeshModel.h"
#include "foundation/services/k3dDrawable.h"

class k3dIGraphicsView;
class k3dTextureImage;
class geBox3;

class rlfDrawableRelief : public cmMeshModel, public k3dDrawable {
    CALVORA_DECLARE_SERIAL(rlfDrawableRelief)
public:
    rlfDrawableRelief() = default;
    rlfDrawableRelief(int columns, int rows, double realWidth, double realHeight);
    ~rlfDrawableRelief() override;

    // A new relief around a copy of the grid with margins (lengths) added at its minimum X, maximum
    // X, minimum Y and maximum Y, each rounded to whole cells; negative margins take cells away.
    // The origin moves out by the left and bottom cells, the Z base stays, the new cells hold
    // fillZ less the Z base and the old cells keep their values (no height stays no height).
    // None for an empty grid, a result of 9 cells or fewer in either direction, or no memory.
    static std::unique_ptr<rlfDrawableRelief> CreatePaddedRelief(const cmMeshModel& grid, double left, double right,
                                                                 double bottom, double top, float fillZ);

    // Version 2 is written: the colour, the texture file name, thickness and material top, the
    // grid's archive form, then the lighting flag, the footprint tint and its colour. Versions 0 to
    // 2 are read (version 1 ends after the grid and reads as unlit with a tint of 0.2; version 0
    // keeps the defaults for what follows the grid); a newer one throws
    // "rlfDrawableRelief::Serialize - wrong version". The slab flag, the texture image and the
    // shading records are not stored.
    void Serialize(Archive& ar) override;

    std::unique_ptr<cmMeshModel> Clone(bool copyHeights) const override;
    std::unique_ptr<cmMeshModel> CreateEmpty(int columns, int rows, double realWidth, double realHeight) const override;
    float GetThickness() const override { return m_thickness; }
    float GetSurfaceZ() const override { return m_surfaceZ; }
    void OnModified(bool sizeChanged) override;
    void InvalidateMinMax() override;

    // Stores the material values shown with the relief and forgets the cached Z range.
    void SetMaterial(float surfaceZ, float thickness, bool slab);
    bool IsSlab() const { return m_slab; }
    // The relief's colour image, related to the grid's columns x rows; none removes it.
    void SetTextureImage(k3dTextureImage* image);
    k3dTextureImage* GetTextureImage() const { return m_texture; }
    // The colour of a cell without a texture (0x00RRGGBB) and the file the texture came from.
    int32_t GetReliefColour() const { return m_colour; }
    void SetReliefColour(int32_t colour) { m_colour = colour; }
    const std::string& GetTextureFileName() const { return m_textureFile; }
    void SetTextureFileName(const std::string& file) { m_textureFile = file; }
    // Cells are shaded while lighting is on, else shown in their flat colour.
    bool IsLightingOn() const { return m_lighting; }
    void SetLightingOn(bool on) { m_lighting = on; }
    // Above 0, rays that miss the relief but meet its base inside the grid show a ghost of the
    // grid blended with the tint colour by that amount.
    float GetFootprintTint() const { return m_footprintTint; }
    int32_t GetTintColour() const { return m_tintColour; }
    void SetFootprintTint(float tint, int32_t colour)
    {
        m_footprintTint = tint;
        m_tintColour = colour;
    }
    float GetHighlight() const { return m_highlight; }
    void SetHighlight(float value) { m_highlight = value; }
    // How far the 3D view lets the material show through the relief: 0 opaque.
    float GetTransparency() const { return m_transparency; }
    void SetTransparency(float value) { m_transparency = value; }

    // Both bases have bounds: the grid's 2D extent and the drawable's 3D box.
    using cmMeshModel::GetBounds;
    using k3dDrawable::GetBounds;

    // The 3D view draws reliefs itself; through the drawing interface there is nothing to draw.
    bool Draw(IKorvaneGraphicsView*) override { return false; }
    // The cursor read-out of a picked cell: the grid's Z base and the cell's unit normal.
    bool GetGridReadout(int cellX, int cellY, double& zBase, gePoint3* normal) const override;

    // Asks the view to render the whole scene into its picture buffer, before partial redraws.
    void RenderWhole(k3dIGraphicsView& view) const;
    // Asks the view to render again the part of the picture that a box of the relief covers: its
    // screen rectangle widened by one pixel and clipped to the view; nothing when that is empty.
    void RedrawBox(k3dIGraphicsView& view, const geBox3& box) const;

protected:
    void ComputeBounds() override;

private:
    k3dTextureImage* m_texture = nullptr;
    float m_highlight = 0.0f;
    float m_transparency = 0.0f;
    float m_surfaceZ = 0.0f;
    float m_thickness = 0.0f;
    bool m_slab = false;
    int32_t m_colour = 0x7F7F7F; // grey 127
    std::string m_textureFile;
    bool m_lighting = true;
    float m_footprintTint = 0.0f;
    int32_t m_tintColour = 0xFFFFFF;
};
