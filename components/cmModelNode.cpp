#include "components/cmModelNode.h"

#include "components/cmMeshModel.h"
#include "components/k3dTextureImage.h"
#include "platform/Text.h"

CALVORA_IMPLEMENT_SERIAL(cmModelNode, cmObjectNode, 1)

namespace {

constexpr uint32_t GridModelType = 1; // the only kind of master model: a height grid

} // namespace

cmModelNode::cmModelNode() : cmObjectNode(cmCombineMode::MergeHeighest, {}) {}

cmModelNode::cmModelNode(std::unique_ptr<cmMeshModel>&& grid, cmCombineMode mode, std::string_view name)
    : cmObjectNode(mode, name), m_grid(std::move(grid))
{
    if (!m_grid)
        SetEmptyFlag(true);
}

cmModelNode::~cmModelNode() = default;

std::unique_ptr<cmModelNode> cmModelNode::CloneModel() const
{
    std::unique_ptr<cmMeshModel> grid;
    if (m_grid) {
        grid = m_grid->Clone(true);
        if (!grid)
            return nullptr;
    }
    return std::make_unique<cmModelNode>(std::move(grid), m_combineMode, m_name);
}

int64_t cmModelNode::GetMemorySize() const
{
    int64_t size = 464;
    if (m_grid)
        size += m_grid->GetMemorySize();
    if (m_texture)
        size += 3 * int64_t(m_texture->GetWidth()) * m_texture->GetHeight();
    return size;
}

// -- Texture.

bool cmModelNode::IsTextured() const { return m_textured && m_texture; }

bool cmModelNode::HasTextureImage() const { return m_texture != nullptr; }

bool cmModelNode::SetTextureImage(const std::string& file, const std::string& name)
{
    if (m_texture && EqualsNoCase(m_texture->GetFileName(), file))
        return true;
    RemoveTextureImage();
    auto image = std::make_unique<k3dTextureImage>(file, name);
    if (!image->HasPicture())
        return false;
    if (m_grid)
        image->SetGridSize(m_grid->GetColumns(), m_grid->GetRows());
    m_texture = std::move(image);
    m_textured = 1;
    return true;
}

void cmModelNode::RemoveTextureImage()
{
    m_texture.reset();
    if (m_colourMode == 2)
        m_colourMode = 0;
}

void cmModelNode::GetTextureFile(std::string& file) const
{
    file = m_texture ? m_texture->GetFileName() : std::string();
}

void cmModelNode::GetTextureName(std::string& name) const
{
    name = m_texture ? m_texture->GetDisplayName() : std::string();
}

// -- Bounds and heights.

void cmModelNode::ComputeWorldBounds(geBox2& box)
{
    box.reset();
    if (!m_grid)
        return;
    m_grid->GetBounds(m_localBounds);
    m_worldBounds = m_localBounds;
    m_worldBounds.transform(m_localToWorld);
    box = m_worldBounds;
}

float cmModelNode::GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility, bool,
                                  k3dColourSetterMap*, int, int) const
{
    if (!ignoreVisibility && !IsVisible())
        return height;
    if (!m_grid || !m_localBounds.isInsideOrOn(point, 0.0))
        return height;
    const float value = m_grid->GetInterpolated(point.x, point.y);
    uint32_t own = m_colour;
    if (IsTextured()) {
        int column, row;
        double fx, fy;
        m_grid->GetCellAndFraction(point.x, point.y, column, row, fx, fy);
        own = m_texture->GetCellColour(column, row);
    }
    return Combine(height, value, m_combineMode, m_zScale, m_zOffset, own, colour);
}

void cmModelNode::GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                                     bool, k3dColourSetterMap*, int) const
{
    if (!ignoreVisibility && !IsVisible())
        return;
    if (!m_grid)
        return;
    int inside[cmCellRun::MaxCells];
    const int* listed = inside;
    int count = 0;
    if (run.LatticeInside(m_localBounds)) {
        listed = run.positions;
        count = run.count;
    } else {
        for (int k = 0; k < run.count; ++k)
            if (m_localBounds.isInsideOrOn(run.points[run.positions[k]], 0.0))
                inside[count++] = run.positions[k];
    }
    float values[cmCellRun::MaxCells];
    m_grid->GetInterpolated(run.points, listed, count, values, run.lattice);
    const bool textured = IsTextured();
    for (int k = 0; k < count; ++k) {
        const int p = listed[k];
        uint32_t own = m_colour;
        if (textured) {
            int column, row;
            double fx, fy;
            m_grid->GetCellAndFraction(run.points[p].x, run.points[p].y, column, row, fx, fy);
            own = m_texture->GetCellColour(column, row);
        }
        heights[p] =
            Combine(heights[p], values[p], m_combineMode, m_zScale, m_zOffset, own, colours ? &colours[p] : nullptr);
    }
}

// -- The archive form.

void cmModelNode::Serialize(Archive& ar)
{
    cmObjectNode::Serialize(ar);
    if (ar.IsStoring()) {
        if (!m_grid)
            throw SerializeError("cmModelNode::Serialize - no height grid");
        ar << int32_t(2) << uint8_t(1) << GridModelType;
        m_grid->Serialize(ar);
        ar.WriteObject(m_texture.get());
        ar << m_textured;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 2, "cmModelNode");
    uint8_t reserved = 0;
    uint32_t type = 0;
    ar >> reserved >> type;
    if (type != GridModelType)
        throw SerializeError("cmModelNode::Serialize - wrong model type");
    auto grid = std::make_unique<cmMeshModel>();
    grid->Serialize(ar);
    m_grid = std::move(grid);
    m_texture.reset();
    if (version >= 2) {
        SerialObject* image = ar.ReadObject(CALVORA_CLASS(k3dTextureImage));
        if (ar.LastReadWasNew())
            m_texture.reset(static_cast<k3dTextureImage*>(image));
        ar >> m_textured;
    }
}
