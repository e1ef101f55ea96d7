/*
 * Holds a job's material block as a box in job coordinates plus two codes telling where the job
 * origin lies on it. The box is the single source of size: width, height, thickness and the origin
 * point are derived from it, while the codes choose how positions and depths are shifted. Setters
 * rebuild the box from a size, an origin point and the codes; profile and archive reading rebuild
 * it from two corners. Changes of the units end in PublishUnits, which passes them on only for a
 * block that was told to publish.
 */
#include "tools/mcMaterialBlock.h"

#include <cfloat>

#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"

CALVORA_IMPLEMENT_SERIAL(mcMaterialBlock, SerialObject, 1)

namespace {
// Written on storing and used as the upper bound on reading, so a new field needs a higher number
// here and its own version test in Serialize.
constexpr int32_t kVersion = 5;

// The origin codes, also asked for alone: an older profile without them holds flags instead.
constexpr const char* kZOriginKey = "ZOrigin";
constexpr const char* kXYOriginKey = "XYOrigin";
} // namespace

mcMaterialBlock::mcMaterialBlock(const mcMaterialBlock& other)
    : SerialObject(other), mcMaterialBlockInfo(other), m_inMM(other.m_inMM), m_box(other.m_box),
      m_xyOrigin(other.m_xyOrigin), m_zOrigin(other.m_zOrigin)
{
}

// m_publishesUnits is left out on purpose: the target keeps its own role, so assigning a plain
// block to the publishing one updates the program's units.
mcMaterialBlock& mcMaterialBlock::operator=(const mcMaterialBlock& other)
{
    m_inMM = other.m_inMM;
    m_box = other.m_box;
    m_xyOrigin = other.m_xyOrigin;
    m_zOrigin = other.m_zOrigin;
    PublishUnits();
    return *this;
}

void mcMaterialBlock::PublishUnits() const
{
    if (m_publishesUnits)
        SetMetric(m_inMM);
}

// Coordinates are compared exactly and without unit conversion, so a 25.4 mm block differs from a
// 1 inch one. Whether a block publishes its units plays no part.
bool mcMaterialBlock::operator==(const mcMaterialBlock& other) const
{
    return m_inMM == other.m_inMM && m_zOrigin == other.m_zOrigin && m_box.min == other.m_box.min &&
           m_box.max == other.m_box.max && m_xyOrigin == other.m_xyOrigin;
}

void mcMaterialBlock::ZExtent(int zOrigin, double thickness, double unknownHigh, double& low, double& high)
{
    switch (zOrigin) {
    case ZSurface:
        low = -thickness;
        high = 0.0;
        break;
    case ZMiddle:
        low = -thickness / 2.0;
        high = thickness / 2.0;
        break;
    case ZBottom:
        low = 0.0;
        high = thickness;
        break;
    default:
        low = 0.0;
        high = unknownHigh;
        break;
    }
}

gePoint2 mcMaterialBlock::GetXYOriginPoint() const
{
    if (m_box.isUnset())
        return gePoint2(DBL_MAX, DBL_MAX);
    // The origin point is not stored but worked out from the box: a 100 x 50 block with its
    // minimum corner at (-50, -25) and a centre origin gives (0, 0).
    return OriginFromMinCorner(GetWidth(), GetHeight(), gePoint2(m_box.min.x, m_box.min.y));
}

double mcMaterialBlock::GetZOriginDepth() const
{
    switch (m_zOrigin) {
    case ZMiddle: return Thickness() / 2.0;
    case ZBottom: return Thickness();
    default: return 0.0;
    }
}

double mcMaterialBlock::ZFromSurface(double z) const
{
    // With a thickness of 10, a level of -2 stays -2 for a surface origin, becomes 3 for the
    // middle and 8 for the bottom.
    switch (m_zOrigin) {
    case ZSurface: return z;
    case ZMiddle: return z + Thickness() / 2.0;
    case ZBottom: return z + Thickness();
    default: return 0.0;
    }
}

double mcMaterialBlock::DepthToZ(double depth) const
{
    // With a thickness of 10, a depth of 3 gives -3 from the surface, 2 from the middle and 7 from
    // the bottom.
    switch (m_zOrigin) {
    case ZMiddle: return Thickness() / 2.0 - depth;
    case ZBottom: return Thickness() - depth;
    default: return -depth;
    }
}

gePoint2 mcMaterialBlock::MinCornerFromOrigin(double w, double h, const gePoint2& p) const
{
    // For a 100 x 50 block whose upper right corner is the origin at (0, 0), the minimum corner is
    // (-100, -50). OriginFromMinCorner must mirror each case, or a block would shift when its
    // origin is read and set again.
    switch (m_xyOrigin) {
    case XYLowerRight: return {p.x - w, p.y};
    case XYUpperRight: return {p.x - w, p.y - h};
    case XYUpperLeft: return {p.x, p.y - h};
    case XYCentre: return {p.x - w / 2.0, p.y - h / 2.0};
    default: return p;
    }
}

gePoint2 mcMaterialBlock::OriginFromMinCorner(double w, double h, const gePoint2& c) const
{
    switch (m_xyOrigin) {
    case XYLowerRight: return {c.x + w, c.y};
    case XYUpperRight: return {c.x + w, c.y + h};
    case XYUpperLeft: return {c.x, c.y + h};
    case XYCentre: return {c.x + w / 2.0, c.y + h / 2.0};
    default: return c;
    }
}

bool mcMaterialBlock::SetBlock(bool inMM, double w, double h, double thickness, int xyOrigin, const gePoint2& origin,
                               int zOrigin)
{
    // Tested before any member is assigned, so a refused size leaves the block and the published
    // units as they were.
    if (w <= 0.0 || h <= 0.0 || thickness <= 0.0)
        return false;
    m_inMM = inMM;
    PublishUnits();
    m_zOrigin = zOrigin;
    double low = 0.0, high = 0.0;
    ZExtent(zOrigin, thickness, thickness, low, high);
    m_xyOrigin = xyOrigin;
    const gePoint2 corner = MinCornerFromOrigin(w, h, origin);
    // extend only grows a box, so without the reset the new block would be merged with the old
    // one.
    m_box.reset();
    m_box.extend(corner.x, corner.y, low);
    m_box.extend(corner.x + w, corner.y + h, high);
    return true;
}

bool mcMaterialBlock::SetXYOrigin(int xyOrigin, const gePoint2& origin)
{
    if (m_box.isUnset())
        return false;
    // The sizes are passed by value and so are read from the old box before SetBlock resets it.
    return SetBlock(m_inMM, GetWidth(), GetHeight(), Thickness(), xyOrigin, origin, m_zOrigin);
}

bool mcMaterialBlock::SetThickness(double thickness)
{
    if (thickness <= 0.0 || m_box.isUnset())
        return false;
    // Only the Z limits are overwritten; the X and Y extent stays.
    ZExtent(m_zOrigin, thickness, 0.0, m_box.min.z, m_box.max.z);
    return true;
}

void mcMaterialBlock::SetZOrigin(int zOrigin)
{
    if (zOrigin == m_zOrigin)
        return;
    m_zOrigin = zOrigin;
    // Thickness comes from the box and not from the code, so it still holds the old size here. A
    // 10 thick block at [-10, 0] moves to [0, 10] when the origin goes from surface to bottom. For
    // an unset box only the code changes.
    SetThickness(Thickness());
}

// The block's remembered parameters under a form's section, in the order they are written. A
// block read back is the box of the two corners; a missing corner is the default block of the
// units read.
template <class Self, class Walk> void mcMaterialBlock::WalkParameters(Self& self, Walk& walk)
{
    // The units must come first, because the defaults of the maximum corner below depend on them.
    walk.Bool("InMM", self.m_inMM);
    walk.Int(kZOriginKey, self.m_zOrigin);
    walk.Int(kXYOriginKey, self.m_xyOrigin);
    // Local copies let the same walk serve a const block when saving, and let loading rebuild the
    // box from complete corners.
    gePoint3 low = self.m_box.min, high = self.m_box.max;
    walk.Double("MinX", low.x, 0.0);
    walk.Double("MinY", low.y, 0.0);
    walk.Double("MinZ", low.z, 0.0);
    walk.Double("MaxX", high.x, self.m_inMM ? 250.0 : 10.0);
    walk.Double("MaxY", high.y, self.m_inMM ? 250.0 : 10.0);
    walk.Double("MaxZ", high.z, self.m_inMM ? 10.0 : 0.5);
    if constexpr (Walk::kLoading) {
        self.m_box.reset();
        self.m_box.extend(low.x, low.y, low.z);
        self.m_box.extend(high.x, high.y, high.z);
    }
}

void mcMaterialBlock::WriteParameters(std::string_view section) const
{
    if (m_box.isUnset())
        return;
    utSettingsSave walk(section);
    WalkParameters(*this, walk);
}

void mcMaterialBlock::ReadParameters(std::string_view section)
{
    // Older settings held the origins as flags; they count only where the codes are missing.
    const bool zFlag = !ProfileHasInt(section, kZOriginKey) && ProfileHasInt(section, "ZOriginOnSurface");
    const bool xyFlag = !ProfileHasInt(section, kXYOriginKey) && ProfileHasInt(section, "XYOriginInBlc");
    utSettingsLoad walk(section);
    WalkParameters(*this, walk);
    // The old flags knew two places each: a clear Z flag means the bottom and a clear XY flag the
    // centre. They are applied after the walk so that they override what it left in the codes.
    if (zFlag)
        m_zOrigin = ProfileGetBool(section, "ZOriginOnSurface", true) ? ZSurface : ZBottom;
    if (xyFlag)
        m_xyOrigin = ProfileGetBool(section, "XYOriginInBlc", true) ? XYLowerLeft : XYCentre;
    // The walk writes m_inMM directly, so the units are published here, once the block is
    // complete.
    PublishUnits();
}

void mcMaterialBlock::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The surface flag keeps its place in the record although the full Z code follows; a
        // middle origin is stored as a clear flag.
        ar << kVersion << m_inMM << (m_zOrigin == ZSurface);
        ar << m_box.min.x << m_box.min.y << m_box.min.z << m_box.max.x << m_box.max.y << m_box.max.z;
        ar << int32_t(m_xyOrigin) << int32_t(m_zOrigin);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kVersion, "mcMaterialBlock");
    bool inMM = false, onSurface = false;
    gePoint3 a, b;
    ar >> inMM >> onSurface >> a.x >> a.y >> a.z >> b.x >> b.y >> b.z;
    // A version 1 record has no XY origin, so the block keeps the one it had.
    int32_t xyOrigin = m_xyOrigin;
    int32_t zOrigin = onSurface ? ZSurface : ZBottom;
    // Versions 2 and 3 hold a lower-left flag, version 4 a full XY code, and version 5 adds the Z
    // code, which replaces the one guessed from the surface flag. Each version must consume
    // exactly its own fields, or whatever follows in the archive is misread.
    if (version == 2 || version == 3) {
        bool lowerLeft = false;
        ar >> lowerLeft;
        xyOrigin = lowerLeft ? XYLowerLeft : XYCentre;
    }
    if (version >= 4)
        ar >> xyOrigin;
    if (version >= 5)
        ar >> zOrigin;
    // Rebuilt by extension, so a reader always gets a well-ordered box.
    m_inMM = inMM;
    m_box.reset();
    m_box.extend(a);
    m_box.extend(b);
    m_xyOrigin = xyOrigin;
    m_zOrigin = zOrigin;
    PublishUnits();
}

Archive& operator>>(Archive& ar, mcMaterialBlock*& block)
{
    block = ar.ReadObjectAs<mcMaterialBlock>();
    return ar;
}
