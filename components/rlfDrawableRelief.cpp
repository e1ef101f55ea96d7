/*
 * Keeps the material, texture and 3D box of a relief in step with its height grid. Changes of the
 * grid, material or plate drop the cached box, and ComputeBounds builds it again from the cells'
 * range, the material block or the plate, noting on the way the lowest height and whether the
 * plate shows. A local edit may instead put back a widened box and spare that pass. The texture is
 * a plain pointer with an ownership flag, so its replacement and release go through DropTexture.
 */
#include "components/rlfDrawableRelief.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "components/k3dTextureImage.h"
#include "components/rlfAmbientShadow.h"
#include "components/rlfLegacyHeightFile.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dIGraphicsView.h"

CALVORA_IMPLEMENT_SERIAL(rlfDrawableRelief, k3dDrawable, 1)

namespace {

// The whole file, or false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

// Every constructor makes the render parameters, because GetRenderParameters dereferences them
// without a test.
rlfDrawableRelief::rlfDrawableRelief() : m_renderParameters(std::make_unique<k3dRenderParameters>()) {}

rlfDrawableRelief::rlfDrawableRelief(int columns, int rows, double realWidth, double realHeight)
    : cmMeshModel(columns, rows, realWidth, realHeight), m_renderParameters(std::make_unique<k3dRenderParameters>())
{
}

rlfDrawableRelief::rlfDrawableRelief(const std::string& path, int kind)
    : m_renderParameters(std::make_unique<k3dRenderParameters>())
{
    std::vector<uint8_t> bytes;
    // A failed parse has already emptied the grid and a file that cannot be opened never touched
    // it, so whatever gets past this line leaves an empty relief, which ReadLegacyHeightRelief
    // takes as failure.
    if (kind == 1 && ReadFileBytes(path, bytes) && ReadLegacyHeightFile(bytes, *this))
        return;
    ClearTexture();
}

// The drawable base takes the relief out of its list, with a redraw.
rlfDrawableRelief::~rlfDrawableRelief() { DropTexture(); }

void rlfDrawableRelief::Serialize(Archive& ar)
{
    constexpr uint32_t Version = 2;
    if (ar.IsStoring()) {
        ar << Version << m_colour << m_textureFile << m_thickness << m_surfaceZ;
        cmMeshModel::Serialize(ar);
        // The tint is held as a float but stored as a double; the reading side must take a double
        // too, or what follows it is misread.
        ar << uint8_t(m_lighting ? 1 : 0) << double(m_footprintTint) << m_tintColour;
        return;
    }
    uint32_t version = 0;
    ar >> version;
    if (version > Version)
        throw SerializeError("rlfDrawableRelief::Serialize - wrong version");
    // The values before the grid wait in locals, so an exception while they or the grid are read
    // leaves the relief's own colour, file name and material unchanged.
    int32_t colour = 0;
    std::string textureFile;
    float thickness = 0.0f, top = 0.0f;
    ar >> colour >> textureFile >> thickness >> top;
    cmMeshModel::Serialize(ar);
    m_colour = colour;
    m_textureFile = std::move(textureFile);
    // The slab flag is not in the archive, so the relief's present one is passed through.
    SetMaterial(top, thickness, m_slab);
    if (version == 1) {
        m_lighting = false;
        m_footprintTint = 0.2f;
    } else if (version == 2) {
        uint8_t lighting = 0;
        double tint = 0.0;
        int32_t tintColour = 0;
        ar >> lighting >> tint >> tintColour;
        m_lighting = lighting != 0;
        m_footprintTint = static_cast<float>(tint);
        m_tintColour = tintColour;
    }
}

// Adds the material to whatever the base clone made; a null result, or a grid of another class,
// goes back as it is.
std::unique_ptr<cmMeshModel> rlfDrawableRelief::Clone(bool copyHeights) const
{
    std::unique_ptr<cmMeshModel> grid = cmMeshModel::Clone(copyHeights);
    if (auto* relief = dynamic_cast<rlfDrawableRelief*>(grid.get()))
        relief->SetMaterial(m_surfaceZ, m_thickness, m_slab);
    return grid;
}

std::unique_ptr<cmMeshModel> rlfDrawableRelief::CreateEmpty(int columns, int rows, double realWidth,
                                                            double realHeight) const
{
    auto grid = std::make_unique<rlfDrawableRelief>();
    if (!grid->Initialise(columns, rows, realWidth, realHeight))
        return nullptr;
    return grid;
}

std::unique_ptr<rlfDrawableRelief> rlfDrawableRelief::CreatePaddedRelief(const cmMeshModel& grid, double left,
                                                                         double right, double bottom, double top,
                                                                         float fillZ)
{
    const double cellX = grid.GetCellSizeX();
    const double cellY = grid.GetCellSizeY();
    if (grid.IsEmpty() || !(cellX > 0.0) || !(cellY > 0.0))
        return nullptr;
    // Margins round to the nearest cell, halves away from zero: 2.6 at cell size 1 gives 3 cells.
    // The counts are 64-bit so that the sums below can be checked against the int range before
    // they are narrowed.
    const auto cells = [](double margin, double cell) { return static_cast<int64_t>(std::llround(margin / cell)); };
    const int64_t l = cells(left, cellX), r = cells(right, cellX);
    const int64_t b = cells(bottom, cellY), t = cells(top, cellY);
    const int64_t columns = grid.GetColumns() + l + r;
    const int64_t rows = grid.GetRows() + b + t;
    if (columns <= 9 || rows <= 9 || columns > INT32_MAX || rows > INT32_MAX)
        return nullptr;
    auto padded = std::make_unique<rlfDrawableRelief>();
    if (!padded->Initialise(static_cast<int>(columns), static_cast<int>(rows), static_cast<double>(columns) * cellX,
                            static_cast<double>(rows) * cellY))
        return nullptr;
    // The origin moves by whole cells, not by the margin asked for, so the old cells keep their
    // world places: 3 cells of 0.5 on the left take an origin of 0 to -1.5.
    padded->SetOrigin(static_cast<float>(grid.GetOriginX() - static_cast<double>(l) * cellX),
                      static_cast<float>(grid.GetOriginY() - static_cast<double>(b) * cellY), grid.GetZBase());
    padded->Reset(fillZ - grid.GetZBase());
    // The old cells at their shifted places, those cut off by negative margins left out.
    const int64_t firstColumn = std::max<int64_t>(0, -l);
    // The source range in old columns. For 100 columns with margins of -10 and -5 the result has
    // 85, and old columns 10 to 94 land at 0 to 84.
    const int64_t lastColumn = std::min<int64_t>(grid.GetColumns(), columns - l);
    const int64_t firstRow = std::max<int64_t>(0, -b);
    const int64_t lastRow = std::min<int64_t>(grid.GetRows(), rows - b);
    const float* from = grid.GetData();
    float* to = padded->GetData();
    // The column test matters when a large negative margin cuts off the whole old grid: the range
    // is then reversed and must not reach std::copy.
    for (int64_t row = firstRow; row < lastRow && firstColumn < lastColumn; ++row)
        std::copy(from + row * grid.GetColumns() + firstColumn, from + row * grid.GetColumns() + lastColumn,
                  to + (row + b) * columns + firstColumn + l);
    // The cells were written through the raw pointer, so the grid has to be told that its range
    // and contents changed.
    padded->InvalidateMinMax();
    padded->OnModified(true);
    return padded;
}

void rlfDrawableRelief::OnModified(bool sizeChanged)
{
    cmMeshModel::OnModified(sizeChanged);
    InvalidateBounds();
}

void rlfDrawableRelief::SetRealSize(float width, float height)
{
    cmMeshModel::SetRealSize(width, height);
    InvalidateBounds();
}

// The box takes its Z from the cells' range, so forgetting one without the other would leave a
// stale box.
void rlfDrawableRelief::InvalidateMinMax()
{
    cmMeshModel::InvalidateMinMax();
    InvalidateBounds();
}

// The surface Z is relative to the grid's Z base, which ComputeBounds adds to it.
void rlfDrawableRelief::SetMaterial(float surfaceZ, float thickness, bool slab)
{
    m_surfaceZ = surfaceZ;
    m_thickness = thickness;
    m_slab = slab;
    // The bounds depend on the material, the cells not: what is known of them stays.
    ForgetRange();
}

// With no image held the flag goes back to owned; SetTextureFile relies on the pair to recognise a
// lent image. The file name is left alone, which is what sets this apart from ClearTexture.
void rlfDrawableRelief::DropTexture()
{
    if (m_ownsTexture)
        delete m_texture;
    m_texture = nullptr;
    m_ownsTexture = true;
}

void rlfDrawableRelief::SetTextureImage(k3dTextureImage* image)
{
    // The image already held only has its grid size refreshed and keeps its ownership; dropping it
    // first would delete an owned image that is about to be used again.
    if (image == m_texture) {
        if (m_texture)
            m_texture->SetGridSize(GetColumns(), GetRows());
        return;
    }
    DropTexture();
    if (!image)
        return;
    m_texture = image;
    m_ownsTexture = false;
    m_texture->SetGridSize(GetColumns(), GetRows());
}

bool rlfDrawableRelief::SetTextureFile(const std::string& path)
{
    // A lent image wins over any path, even an empty one, and the file name stays as it was.
    if (m_texture && !m_ownsTexture)
        return true;
    if (path.empty()) {
        ClearTexture();
        return true;
    }
    if (!m_texture) {
        auto loaded = std::make_unique<k3dTextureImage>(path, "Default");
        // Tested before anything is stored, so a first load that fails leaves the relief without
        // an image and with its former file name.
        if (!loaded->HasPicture())
            return false;
        loaded->SetGridSize(GetColumns(), GetRows());
        m_texture = loaded.release();
        m_ownsTexture = true;
        m_textureFile = path;
        return true;
    }
    const bool loaded = m_texture->LoadIfChanged(path);
    m_textureFile = path;
    return loaded;
}

void rlfDrawableRelief::ClearTexture()
{
    DropTexture();
    m_textureFile.clear();
}

bool rlfDrawableRelief::GetSlabZRange(float& lowest, float& highest) const
{
    if (!GetTrueMinMaxZ(lowest, highest))
        return false;
    // Relative to the Z base and whatever the slab flag: heights from -3 to 2 with surface Z 0 and
    // thickness 10 give -10 to 2.
    if (m_thickness > 0.0f) {
        highest = std::max(highest, m_surfaceZ);
        lowest = std::min(lowest, m_surfaceZ - m_thickness);
    }
    return true;
}

void rlfDrawableRelief::ExtendZRange(double z)
{
    geBox3 box = k3dDrawable::GetBounds();
    if (box.isUnset())
        return;
    // The box only grows here: after the lowest cell is raised its bottom stays where it was until
    // the bounds are computed afresh.
    box.min.z = std::min(box.min.z, z);
    box.max.z = std::max(box.max.z, z);
    SetCachedBounds(box);
}

void rlfDrawableRelief::KeepBoundsAfterLocalEdit(const geBox3& before, double lowestZ, double highestZ)
{
    if (before.isUnset() || !std::isfinite(lowestZ) || !std::isfinite(highestZ))
        return;
    geBox3 box = before;
    box.min.z = std::min(box.min.z, lowestZ - 0.00001);
    box.max.z = std::max(box.max.z, highestZ + 0.00001);
    // The lowest height is kept relative to the Z base, so the world Z is converted before the
    // comparison.
    m_lowestHeight = std::min(m_lowestHeight, float(lowestZ - GetZBase()));
    SetCachedBounds(box);
}

void rlfDrawableRelief::ComputeBounds()
{
    geBox2 extent;
    GetBounds(extent);
    if (IsEmpty() || extent.isUnset())
        return;
    float lowest = 0, highest = 0;
    const bool heights = GetTrueMinMaxZ(lowest, highest);
    if (!heights)
        lowest = highest = 0;
    // The plate stands in only while no cell has height; the first height written brings back the
    // box of cells and material once the bounds are recomputed.
    m_plateShown = m_plate && !heights;
    if (m_plateShown) {
        m_lowestHeight = float(m_plateBottom - GetZBase());
        SetCachedBounds(geBox3(gePoint3(extent.min.x, extent.min.y, m_plateBottom - 0.00001),
                               gePoint3(extent.max.x, extent.max.y, m_plateTop + 0.00001)));
        return;
    }
    m_lowestHeight = lowest;
    double bottom = GetZBase() + lowest, top = GetZBase() + highest;
    if (m_thickness > 0.0f) {
        const double materialTop = GetZBase() + m_surfaceZ;
        top = std::max(top, materialTop);
        // A slab ends exactly at the material's bottom, even when cells lie deeper; otherwise the
        // deeper of the two counts. With Z base 0, material top 0, thickness 10 and cells down to
        // -12, the bottom is -10 for a slab and -12 without.
        bottom = m_slab ? materialTop - m_thickness : std::min(bottom, materialTop - m_thickness);
    }
    // The small margin on both sides gives even a flat relief a box with some depth.
    SetCachedBounds(geBox3(gePoint3(extent.min.x, extent.min.y, bottom - 0.00001),
                           gePoint3(extent.max.x, extent.max.y, top + 0.00001)));
}

void rlfDrawableRelief::SetMaterialPlate(double bottomZ, double topZ)
{
    // Setting the same plate again keeps the cached box.
    if (m_plate && m_plateBottom == bottomZ && m_plateTop == topZ)
        return;
    m_plate = true;
    // The two heights may come in either order.
    m_plateBottom = std::min(bottomZ, topZ);
    m_plateTop = std::max(bottomZ, topZ);
    InvalidateBounds();
}

void rlfDrawableRelief::ClearMaterialPlate()
{
    if (!m_plate)
        return;
    m_plate = false;
    InvalidateBounds();
}

bool rlfDrawableRelief::IsPlateShown()
{
    // Asked for its side effect: the flag is set by ComputeBounds and may be out of date until the
    // bounds are known.
    k3dDrawable::GetBounds();
    return m_plateShown;
}

// The shadow is a snapshot of the heights and strength at this moment; switching it off and on
// again brings it up to date.
bool rlfDrawableRelief::ToggleAmbientShadow()
{
    if (m_ambientShadow)
        m_ambientShadow.reset();
    else
        m_ambientShadow = std::make_unique<rlfAmbientShadow>(*this);
    return m_ambientShadow != nullptr;
}

bool rlfDrawableRelief::GetGridReadout(int cellX, int cellY, double& zBase, gePoint3* normal) const
{
    zBase = GetZBase();
    // A cell without a normal yields a default point, and the read-out still succeeds.
    if (normal && !GetNormal(cellX, cellY, *normal, true))
        *normal = gePoint3();
    return true;
}

void rlfDrawableRelief::RenderWhole(k3dIGraphicsView& view) const { view.RenderWhole(); }

void rlfDrawableRelief::RedrawBox(k3dIGraphicsView& view, const geBox3& box) const
{
    if (box.isUnset())
        return;
    utPixelRect projected;
    view.ProjectBox(box, projected, false);
    // The pixel is added before clipping, so the rectangle never leaves the view; a box wholly
    // outside comes out empty and asks for nothing.
    const utPixelRect rect = WidenAndClip(projected, view.GetWidth(), view.GetHeight());
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    view.RedrawRect(rect);
}
