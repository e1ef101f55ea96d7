#include "components/cmTextureNode.h"

#include <algorithm>
#include <cmath>

#include "components/cmMeshModel.h"
#include "components/k3dTextureImage.h"
#include "foundation/ge/geArchive.h"
#include "platform/Text.h"

CALVORA_IMPLEMENT_DYNAMIC(ITextureMapper, SerialObject)
CALVORA_IMPLEMENT_DYNAMIC(IBlendMapper, SerialObject)
CALVORA_IMPLEMENT_SERIAL(cmTextureTiler, ITextureMapper, 1)
CALVORA_IMPLEMENT_SERIAL(cmBlendFromCentre, IBlendMapper, 1)
CALVORA_IMPLEMENT_SERIAL(cmTextureNode, cmObjectNode, 1)

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;
// A texture image is related to a grid only below this many cells an axis.
constexpr int MaxTextureCells = 200000;

bool IsSet(const gePoint2& p) { return p.x != DBL_MAX && p.y != DBL_MAX; }

double Distance(const gePoint2& a, const gePoint2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

int PositiveMod(int64_t value, int modulus)
{
    const int64_t r = value % modulus;
    return static_cast<int>(r < 0 ? r + modulus : r);
}

// The owner a mapper names: always the node being read, so a reference to an object already
// met. A new object there would belong to nobody.
cmTextureNode* ReadOwner(Archive& ar, const char* operation)
{
    SerialObject* owner = ar.ReadObject(CALVORA_CLASS(cmTextureNode));
    if (ar.LastReadWasNew()) {
        delete owner;
        throw SerializeError(std::string(operation) + " - the owner node is not in the archive");
    }
    return static_cast<cmTextureNode*>(owner);
}

} // namespace

// -- cmTextureTiler.

cmTextureTiler::cmTextureTiler() = default;

cmTextureTiler::cmTextureTiler(cmTextureNode* node) : m_node(node) {}

cmTextureTiler::~cmTextureTiler() = default;

void cmTextureTiler::SetTileSize(int32_t columns, int32_t rows, float width, float height)
{
    m_tileColumns = columns;
    m_tileRows = rows;
    m_tileWidth = width;
    m_tileHeight = height;
}

void cmTextureTiler::GetTileSize(int32_t& columns, int32_t& rows, float& width, float& height) const
{
    columns = m_tileColumns;
    rows = m_tileRows;
    width = m_tileWidth;
    height = m_tileHeight;
}

void cmTextureTiler::Update()
{
    m_scaleX = m_scaleY = 1.0;
    if (!m_node)
        return;
    gePoint2 local[3], job[3];
    m_node->GetReferencePoints(local, job);
    auto scale = [&](int to) {
        if (!IsSet(local[0]) || !IsSet(local[to]) || !IsSet(job[0]) || !IsSet(job[to]))
            return 1.0;
        const double length = Distance(local[0], local[to]);
        const double jobLength = Distance(job[0], job[to]);
        return length > 0.0 && jobLength > 0.0 ? jobLength / length : 1.0;
    };
    m_scaleX = scale(2);
    m_scaleY = scale(1);
}

void cmTextureTiler::PasteTile(int column, int row, bool mirrorX, bool mirrorY)
{
    const int n = m_tiledColumns, m = m_tiledRows;
    const float zScale = m_node ? m_node->GetZScale() : 1.0f;
    const float zOffset = m_node ? m_node->GetZOffset() : 0.0f;
    const uint32_t colour = m_node ? m_node->GetColour() : cmNoColour;
    for (int i = 0; i < m_tileRows; ++i) {
        const int targetRow = PositiveMod(int64_t(row) + (mirrorY ? m_tileRows - 1 - i : i), m) + m_border;
        for (int j = 0; j < m_tileColumns; ++j) {
            const int targetColumn = PositiveMod(int64_t(column) + (mirrorX ? m_tileColumns - 1 - j : j), n) + m_border;
            const float below = m_tiledGrid->Get(targetColumn, targetRow);
            m_tiledGrid->SetHeight(
                targetColumn, targetRow,
                Combine(below, m_tile->Get(j, i), m_tileCombineMode, zScale, zOffset, colour, nullptr));
        }
    }
}

bool cmTextureTiler::BuildTiledGrid()
{
    m_tiledGrid.reset();
    m_failed = true;
    m_tile = m_node ? m_node->GetTile() : nullptr;
    if (!m_tile || m_tile->GetColumns() <= 0 || m_tile->GetRows() <= 0)
        return false;
    SetTileSize(m_tile->GetColumns(), m_tile->GetRows(), m_tile->GetRealWidth(), m_tile->GetRealHeight());
    const double a = m_tile->GetCellSizeX(), b = m_tile->GetCellSizeY();
    if (!(a > 0.0) || !(b > 0.0))
        return false;
    // Offsets and overlaps beyond any sensible pattern would overflow the cell arithmetic.
    const double limit = 1e9;
    if (!(std::fabs(m_brickOffset / a) < limit && std::fabs(m_overlapX / a) < limit &&
          std::fabs(m_overlapY / b) < limit))
        return false;
    const int64_t shift = static_cast<int64_t>(m_brickOffset / a);
    const int64_t dx = static_cast<int64_t>(m_overlapX / a);
    const int64_t dy = static_cast<int64_t>(m_overlapY / b);
    const int64_t n = 2 * int64_t(m_tileColumns) - 2 * dx;
    const int64_t m = 2 * int64_t(m_tileRows) - 2 * dy;
    const int64_t columns = n + 2 * int64_t(m_border), rows = m + 2 * int64_t(m_border);
    // Wide gaps between tiles (negative overlaps) could ask for any size; a period beyond 64M
    // cells is no texture anyone draws.
    if (n <= 0 || m <= 0 || columns > INT32_MAX || rows > INT32_MAX || columns * rows > int64_t(1) << 26)
        return false;
    auto grid = std::make_unique<cmMeshModel>();
    if (!grid->Initialise(int(columns), int(rows), a * double(columns), b * double(rows)) || grid->GetColumns() <= 0)
        return false;
    grid->Reset(NoHeight);
    m_tiledGrid = std::move(grid);
    m_tiledColumns = int(n);
    m_tiledRows = int(m);

    const int step = int(m_tileColumns - dx);
    for (int pass = 0; pass < 2; ++pass) {
        bool mirrored = false;
        for (int position = 0; position < n; position += step) {
            if (m_mirrorAlternate)
                mirrored = !mirrored;
            if (pass == 0)
                PasteTile(position, 0, mirrored, false);
            else
                PasteTile(PositiveMod(shift + position, int(n)), int(m_tileRows - dy), mirrored, m_mirrorY);
        }
    }

    // The border repeats the pattern's far side, columns first, then rows over the full width,
    // which fills the corners too.
    const int width = int(columns), height = int(rows);
    for (int r = m_border; r < m_border + m_tiledRows; ++r)
        for (int c = 0; c < width; ++c)
            if (c < m_border || c >= m_border + m_tiledColumns)
                m_tiledGrid->SetHeight(c, r, m_tiledGrid->Get(PositiveMod(c - m_border, m_tiledColumns) + m_border, r));
    for (int r = 0; r < height; ++r)
        if (r < m_border || r >= m_border + m_tiledRows)
            for (int c = 0; c < width; ++c)
                m_tiledGrid->SetHeight(c, r, m_tiledGrid->Get(c, PositiveMod(r - m_border, m_tiledRows) + m_border));
    m_tiledWidth = a * n;
    m_tiledHeight = b * m;
    m_failed = false;
    return true;
}

float cmTextureTiler::GetHeight(const gePoint2& point, float current) const
{
    if (!m_tiledGrid || !m_node || !(m_scale > 0.0))
        return NoHeight;
    const geBox2& box = m_node->GetLocalBounds();
    if (box.isUnset())
        return NoHeight;
    const double periodX = m_tiledWidth * m_scale / m_scaleX;
    const double periodY = m_tiledHeight * m_scale / m_scaleY;
    double u = std::fmod(point.x - box.min.x, periodX);
    double v = std::fmod(point.y - box.min.y, periodY);
    if (u < 0.0)
        u += periodX;
    if (v < 0.0)
        v += periodY;
    const float h = m_tiledGrid->GetInterpolated(u * m_scaleX / m_scale + m_border * m_tiledGrid->GetCellSizeX(),
                                                 v * m_scaleY / m_scale + m_border * m_tiledGrid->GetCellSizeY());
    return Combine(current, h, m_node->GetCombineMode(), 1.0f, 0.0f, m_node->GetColour(), nullptr);
}

void cmTextureTiler::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << TypeId << int32_t(1);
        ar.WriteObject(m_node);
        ar << uint8_t(m_mirrorAlternate) << uint8_t(m_mirrorY) << m_brickOffset << m_secondShift << m_overlapX
           << m_overlapY << m_scale;
        return;
    }
    int32_t type = 0, version = 0;
    ar >> type;
    if (type != TypeId)
        throw SerializeError("cmTextureTiler::Serialize - unknown mapper type");
    ar >> version;
    CheckVersion(version, 1, 1, "cmTextureTiler");
    m_node = ReadOwner(ar, "cmTextureTiler::Serialize");
    uint8_t alternate = 0, mirrorY = 0;
    ar >> alternate >> mirrorY >> m_brickOffset >> m_secondShift >> m_overlapX >> m_overlapY >> m_scale;
    m_mirrorAlternate = alternate != 0;
    m_mirrorY = mirrorY != 0;
    Update();
    BuildTiledGrid();
}

// -- cmBlendFromCentre.

cmBlendFromCentre::cmBlendFromCentre() = default;

cmBlendFromCentre::~cmBlendFromCentre() = default;

void cmBlendFromCentre::SetOwner(cmTextureNode* node)
{
    m_owner = node;
    Update();
}

void cmBlendFromCentre::Update()
{
    m_bounds.reset();
    if (m_owner)
        m_owner->ComputeWorldBounds(m_bounds);
    if (m_bounds.isUnset()) {
        m_halfWidth = m_halfHeight = 0.0f;
        m_centreX = m_centreY = DBL_MAX;
        return;
    }
    m_centreX = (m_bounds.min.x + m_bounds.max.x) / 2;
    m_centreY = (m_bounds.min.y + m_bounds.max.y) / 2;
    m_halfWidth = static_cast<float>(m_bounds.width() / 2);
    m_halfHeight = static_cast<float>(m_bounds.height() / 2);
}

float cmBlendFromCentre::GetWeight(const gePoint2& point) const
{
    if (!(m_halfWidth > 0.0f) || !(m_halfHeight > 0.0f))
        return 0.0f;
    const double d =
        std::max(std::fabs(point.x - m_centreX) / m_halfWidth, std::fabs(point.y - m_centreY) / m_halfHeight);
    return static_cast<float>(1.0 - d * d);
}

void cmBlendFromCentre::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << TypeId << int32_t(1);
        ar.WriteObject(m_owner);
        return;
    }
    int32_t type = 0, version = 0;
    ar >> type;
    if (type != TypeId)
        throw SerializeError("cmBlendFromCentre::Serialize - unknown blend type");
    ar >> version;
    CheckVersion(version, 1, 1, "cmBlendFromCentre");
    SetOwner(ReadOwner(ar, "cmBlendFromCentre::Serialize"));
}

// -- cmTextureNode.

cmTextureNode::cmTextureNode() : cmObjectNode(cmCombineMode::MergeHeighest, {}) {}

cmTextureNode::cmTextureNode(std::unique_ptr<cmMeshModel>&& tile, const geBox2& localBox, cmCombineMode mode,
                             std::string_view name)
    : cmObjectNode(mode, name), m_tile(std::move(tile))
{
    m_localBounds = localBox;
    m_worldBounds = localBox;
}

cmTextureNode::~cmTextureNode() = default;

int64_t cmTextureNode::GetMemorySize() const
{
    int64_t size = cmObjectNode::GetMemorySize();
    if (m_tile)
        size += m_tile->GetMemorySize();
    if (m_texture)
        size += 3 * int64_t(m_texture->GetWidth()) * m_texture->GetHeight();
    return size;
}

void cmTextureNode::SetReferencePoints(const gePoint2& first, const gePoint2& second, const gePoint2& third)
{
    m_localPoints[0] = first;
    m_localPoints[1] = second;
    m_localPoints[2] = third;
    for (int i = 0; i < 3; ++i)
        m_jobPoints[i] = IsSet(m_localPoints[i]) ? m_localToWorld * m_localPoints[i] : m_localPoints[i];
    if (m_mapper)
        m_mapper->Update();
}

void cmTextureNode::GetReferencePoints(gePoint2 local[3], gePoint2 job[3]) const
{
    for (int i = 0; i < 3; ++i) {
        local[i] = m_localPoints[i];
        job[i] = m_jobPoints[i];
    }
}

void cmTextureNode::SetMapper(std::unique_ptr<ITextureMapper>&& mapper)
{
    m_mapper = std::move(mapper);
    if (m_mapper)
        m_mapper->Update();
}

void cmTextureNode::SetBlend(std::unique_ptr<IBlendMapper>&& blend)
{
    m_blend = std::move(blend);
    if (m_blend)
        m_blend->SetOwner(this);
}

void cmTextureNode::SetMask(const utMonoBitmap& mask, const geMatrix3& transform)
{
    m_maskTransform = transform;
    if (mask.width <= 0 || mask.height <= 0)
        m_mask.reset();
    else
        m_mask = std::make_unique<utMonoBitmap>(mask);
}

bool cmTextureNode::SetColourMode(int32_t mode)
{
    cmObjectNode::SetColourMode(mode);
    return m_colourMode == mode;
}

bool cmTextureNode::SetTextureImage(const std::string& file, const std::string& name)
{
    if (m_textured && m_texture && EqualsNoCase(m_texture->GetFileName(), file))
        return true;
    RemoveTextureImage();
    auto image = std::make_unique<k3dTextureImage>(file, name);
    if (!image->HasPicture())
        return false;
    if (m_tile && m_tile->GetCellSizeX() > 0.0f && m_tile->GetCellSizeY() > 0.0f) {
        const double columns = m_worldBounds.width() / m_tile->GetCellSizeX();
        const double rows = m_worldBounds.height() / m_tile->GetCellSizeY();
        if (columns >= 1 && columns < MaxTextureCells && rows >= 1 && rows < MaxTextureCells)
            image->SetGridSize(int(columns), int(rows));
    }
    m_texture = std::move(image);
    m_textured = true;
    return true;
}

void cmTextureNode::RemoveTextureImage()
{
    m_texture.reset();
    m_textured = false;
    if (m_colourMode == 2)
        m_colourMode = 0;
}

void cmTextureNode::GetTextureFile(std::string& file) const
{
    file = m_texture ? m_texture->GetFileName() : std::string();
}

void cmTextureNode::GetTextureName(std::string& name) const
{
    name = m_texture ? m_texture->GetDisplayName() : std::string();
}

void cmTextureNode::ComputeWorldBounds(geBox2& box)
{
    box.reset();
    if (!m_localBounds.isUnset()) {
        const gePoint2 corners[4] = {m_localBounds.min,
                                     {m_localBounds.max.x, m_localBounds.min.y},
                                     m_localBounds.max,
                                     {m_localBounds.min.x, m_localBounds.max.y}};
        for (const gePoint2& corner : corners)
            box.extend(m_localToWorld * corner);
    }
    m_worldBounds = box;
    for (int i = 0; i < 3; ++i)
        m_jobPoints[i] = IsSet(m_localPoints[i]) ? m_localToWorld * m_localPoints[i] : m_localPoints[i];
    if (m_mapper)
        m_mapper->Update();
}

float cmTextureNode::GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool, bool,
                                    k3dColourSetterMap*, int, int) const
{
    if (m_localBounds.isUnset() || !m_localBounds.isInsideOrOn(point, 0.0))
        return height;
    if (m_mask) {
        const gePoint2 cell = m_maskTransform * point;
        // Points left of or below the mask's first cell centre truncate toward zero, into cell 0.
        const double cx = cell.x - 0.5, cy = cell.y - 0.5;
        if (!(cx > -1.0 && cy > -1.0 && cx < m_mask->width && cy < m_mask->height))
            return height;
        if (!m_mask->IsSet(int(cx), int(cy)))
            return height;
    }
    if (!m_mapper)
        return height;
    float t = m_mapper->GetHeight(point, height);
    if (t == NoHeight)
        return height;
    if (m_blendOn && m_blend)
        t *= m_blend->GetWeight(point);
    uint32_t own = m_colour;
    if (m_colourMode == 0 && colour)
        own = *colour;
    if (IsTextured() && m_tile && m_tile->GetCellSizeX() > 0.0f && m_tile->GetCellSizeY() > 0.0f) {
        const double cx = (point.x - m_localBounds.min.x) / m_tile->GetCellSizeX();
        const double cy = (point.y - m_localBounds.min.y) / m_tile->GetCellSizeY();
        if (cx < INT32_MAX && cy < INT32_MAX)
            own = m_texture->GetCellColour(int(cx), int(cy));
    }
    return Combine(height, t, m_combineMode, m_zScale, GetZOffset(), own, colour);
}

// -- The archive form.

void cmTextureNode::Serialize(Archive& ar)
{
    if (ar.IsStoring() && !m_tile)
        throw SerializeError("cmTextureNode::Serialize - no tile");
    cmObjectNode::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1);
        for (int i = 0; i < 3; ++i)
            ar << m_localPoints[i] << m_jobPoints[i];
        m_tile->Serialize(ar);
        ar << (m_mapper ? m_mapper->GetTypeId() : cmTextureTiler::TypeId);
        ar.WriteObject(m_mapper.get());
        ar << uint8_t(m_blendOn);
        if (m_blendOn) {
            ar << (m_blend ? m_blend->GetTypeId() : cmBlendFromCentre::TypeId);
            ar.WriteObject(m_blend.get());
        }
        const uint32_t width = m_mask ? uint32_t(m_mask->width) : 0;
        const uint32_t height = m_mask ? uint32_t(m_mask->height) : 0;
        ar << width << height;
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t c = 0; c < width; ++c)
                ar << uint32_t(m_mask->IsSet(int(c), int(r)) ? 1 : 0);
        SerializeGeMatrix3(ar, m_maskTransform);
        return;
    }
    int32_t version = 0;
    ar >> version; // only version 1 was written; it is read whatever it says
    for (int i = 0; i < 3; ++i)
        ar >> m_localPoints[i] >> m_jobPoints[i];
    auto tile = std::make_unique<cmMeshModel>();
    tile->Serialize(ar);
    m_tile = std::move(tile);
    int32_t mapperType = 0;
    ar >> mapperType;
    if (mapperType != cmTextureTiler::TypeId)
        throw SerializeError("cmTextureNode::Serialize - unknown mapper type");
    SerialObject* mapper = ar.ReadObject(CALVORA_CLASS(ITextureMapper));
    if (mapper && !ar.LastReadWasNew())
        throw SerializeError("cmTextureNode::Serialize - the mapper belongs to another node");
    m_mapper.reset(static_cast<ITextureMapper*>(mapper));
    if (m_mapper && (!m_mapper->IsKindOf(CALVORA_CLASS(cmTextureTiler)) ||
                     static_cast<cmTextureTiler*>(m_mapper.get())->GetNode() != this))
        throw SerializeError("cmTextureNode::Serialize - the mapper belongs to another node");
    uint8_t blendOn = 0;
    ar >> blendOn;
    m_blendOn = blendOn != 0;
    if (m_blendOn) {
        int32_t blendType = 0;
        ar >> blendType;
        if (blendType != cmBlendFromCentre::TypeId)
            throw SerializeError("cmTextureNode::Serialize - unknown blend type");
        SerialObject* blend = ar.ReadObject(CALVORA_CLASS(IBlendMapper));
        if (blend && !ar.LastReadWasNew())
            throw SerializeError("cmTextureNode::Serialize - the blend belongs to another node");
        m_blend.reset(static_cast<IBlendMapper*>(blend));
        if (m_blend && m_blend->GetOwner() != this)
            throw SerializeError("cmTextureNode::Serialize - the blend belongs to another node");
    }
    ReadMask(ar);
    SerializeGeMatrix3(ar, m_maskTransform);
}

void cmTextureNode::ReadMask(Archive& ar)
{
    uint32_t width = 0, height = 0;
    ar >> width >> height;
    m_mask.reset();
    if (width > uint32_t(INT32_MAX - 15) || height > uint32_t(INT32_MAX))
        throw SerializeError("cmTextureNode::Serialize - bad mask size");
    if (width == 0 || height == 0)
        return;
    // The bits grow with the values read, so a damaged size ends at the end of the archive
    // rather than in one huge allocation.
    auto mask = std::make_unique<utMonoBitmap>();
    mask->width = int32_t(width);
    mask->height = int32_t(height);
    mask->widthBytes = int32_t((width + 15) / 16 * 2);
    for (uint32_t r = 0; r < height; ++r) {
        const size_t rowStart = mask->bits.size();
        for (uint32_t c = 0; c < width; ++c) {
            uint32_t value = 0;
            ar >> value;
            if (c % 8 == 0)
                mask->bits.push_back(0);
            if (value)
                mask->bits.back() |= uint8_t(0x80 >> (c % 8));
        }
        mask->bits.resize(rowStart + size_t(mask->widthBytes), 0);
    }
    m_mask = std::move(mask);
}
