#pragma once
// A height grid that the 3D view draws: the grid, the material values shown with it, a colour
// image laid over it (loaded and owned, or lent by the owner) and a highlight value the view uses
// for the composite. Its 3D box is the grid's extent from its Z range, widened for the material
// slab; any change of the grid forgets it. A relief leaves its display list when it is deleted.
//
// The relief is not drawn with OpenGL: it ray-casts each pixel of the view in software into the
// view's pixel image and depth grid (rlfReliefRender.cpp), shading the cell a ray meets with a
// Blinn-Phong light, the material block under it as a slab, and cut cells in the inlay colour
// while the simulation asks for it. The same cast answers which point lies under a pixel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/cmMeshModel.h"
#include "components/k3dLighting.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dDrawable.h"

class k3dIGraphicsView;
class k3dTextureImage;
class geBox3;
class rlfAmbientShadow;

class rlfDrawableRelief : public cmMeshModel, public k3dDrawable {
    CALVORA_DECLARE_SERIAL(rlfDrawableRelief)
public:
    rlfDrawableRelief();
    rlfDrawableRelief(int columns, int rows, double realWidth, double realHeight);
    // The relief of a file: kind 1 is the older height file (rlfLegacyHeightFile.h). A file that
    // cannot be read, or another kind, leaves the grid empty and no texture.
    rlfDrawableRelief(const std::string& path, int kind);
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
    // The 3D box follows the real size.
    void SetRealSize(float width, float height) override;

    // Stores the material values shown with the relief and forgets the cached Z range.
    void SetMaterial(float surfaceZ, float thickness, bool slab);
    bool IsSlab() const { return m_slab; }
    // Lends the relief a colour image (dropping, and deleting when owned, the one it had), related
    // to the grid's columns x rows; none only drops. The owner keeps the image.
    void SetTextureImage(k3dTextureImage* image);
    k3dTextureImage* GetTextureImage() const { return m_texture; }
    bool OwnsTexture() const { return m_ownsTexture; }
    // The picture of a file over the grid, loaded and owned (display name "Default"): a lent image
    // stays (true); an empty path clears (true); an owned image loads the file unless it holds it
    // (compared without case). False when the file cannot be read.
    bool SetTextureFile(const std::string& path);
    // Deletes an owned image, forgets a lent one and the file name.
    void ClearTexture();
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
    // Exempts the relief from the inlay colouring of cut cells.
    bool IsNoInlay() const { return m_noInlay; }
    void SetNoInlay(bool noInlay) { m_noInlay = noInlay; }
    // The shading of the surface and of cut material in the inlay colour.
    const k3dLightParameters& GetSurfaceLighting() const { return m_surfaceLighting; }
    const k3dLightParameters& GetMaterialLighting() const { return m_materialLighting; }
    // The view's snapshot the last render took.
    k3dRenderParameters& GetRenderParameters() { return *m_renderParameters; }
    // Widens the known 3D box and cached Z range to a world Z, while sculpting raises or lowers
    // cells.
    void ExtendZRange(double z);
    // After an edit that wrote cells only inside a part of the grid (a brush stroke, which makes
    // the grid forget its range): the bounds known before it, widened to the world Z range now
    // in that part, in place of a pass over every cell on the next pick or render. Nothing when
    // no bounds were known.
    void KeepBoundsAfterLocalEdit(const geBox3& before, double lowestZ, double highestZ);
    // The Z range of the cells with height (relative to the Z base), widened for the slab when
    // there is a material thickness; false without height.
    bool GetSlabZRange(float& lowest, float& highest) const;
    // The material block, from world Z bottom to top, that the relief shows while it holds no
    // height at all (an empty job's composite): drawn and picked as cells at the top over the
    // whole grid, in the cells' colours, its sides down to the bottom. The cells and their Z
    // range stay without height.
    void SetMaterialPlate(double bottomZ, double topZ);
    void ClearMaterialPlate();
    bool HasMaterialPlate() const { return m_plate; }
    // True while the plate is what the relief shows (known with the bounds).
    bool IsPlateShown();

    // Computes the ambient shadow when there is none, else drops it; true when one is held after.
    bool ToggleAmbientShadow();
    const rlfAmbientShadow* GetAmbientShadow() const { return m_ambientShadow.get(); }

    // How far the 3D view lets the material show through the relief: 0 opaque.
    float GetTransparency() const { return m_transparency; }
    void SetTransparency(float value) { m_transparency = value; }

    // Both bases have bounds: the grid's 2D extent and the drawable's 3D box.
    using cmMeshModel::GetBounds;
    using k3dDrawable::GetBounds;

    // A relief is the surface the 3D view draws first and asks when picking.
    bool IsSurface() const override { return true; }
    // Renders into the 3D view (the view's k3dIGraphicsView) while it shows surfaces; true.
    bool Draw(IKorvaneGraphicsView* view) override;
    // The relief point and cell under the window pixel: the cast meets the surface (approximate
    // false) or, only when approximate is given, the base plane inside the grid (approximate true).
    bool Pick(k3dIGraphicsView* view, int x, int y, gePoint3& point, int& cellX, int& cellY,
              bool* approximate) override;

    // -- The software render. Rows y count from the top of the view; columns x0 up to x1
    // excluded, rows y0 up to y1 included, clamped to the pixel image.

    // The box's screen rectangle widened by a pixel each side and clamped, rendered serially for
    // the view and shown; false when the box projects outside the view.
    virtual bool UpdateScreenRect(const geBox3& box, k3dIGraphicsView& view, utPixelRect& rect);
    // The whole view rendered on all processors and shown.
    virtual bool Render(k3dIGraphicsView& view);
    // The whole view again from the last snapshot, which needs a pixel image, a depth grid and a
    // camera; false otherwise.
    virtual bool RenderAll();
    // The region from the last snapshot; false, with nothing drawn, without its pixel image and
    // depth grid.
    virtual bool RenderRegion(int x0, int y0, int x1, int y1, bool parallel);
    // A fresh snapshot of the view, then RenderRegion.
    virtual bool RenderRegionForView(int x0, int y0, int x1, int y1, k3dIGraphicsView& view, bool parallel);
    // A fresh snapshot of the view, then row y0 + k rendered serially from column starts[k] up to
    // ends[k] excluded (nothing where the end is not past the start); while the view navigates
    // (every second pixel) the rectangle round the rows. False as RenderRegion.
    bool RenderRowsForView(int y0, const std::vector<int>& starts, const std::vector<int>& ends,
                           k3dIGraphicsView& view);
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
    struct Cast;
    void DropTexture();
    // RenderRegion, the columns of row y0 + k from starts[k] up to ends[k] when they are given.
    bool RenderRows(int x0, int y0, int x1, int y1, const int* starts, const int* ends, int threads);

    k3dTextureImage* m_texture = nullptr;
    bool m_ownsTexture = true;
    std::unique_ptr<rlfAmbientShadow> m_ambientShadow;
    bool m_noInlay = false;
    float m_lowestHeight = 0.0f; // the grid's, as the bounds found it
    bool m_plate = false;
    bool m_plateShown = false; // as the bounds found it
    double m_plateBottom = 0.0, m_plateTop = 0.0;
    std::unique_ptr<k3dRenderParameters> m_renderParameters;
    k3dLightParameters m_surfaceLighting{0.55, 0.6, 7, 0.4, 140};
    k3dLightParameters m_materialLighting{0.7, 0.8, 7, 0.3, 140};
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
