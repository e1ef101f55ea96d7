// The V-bit and the diamond drag, a V-bit that scribes a line.
#include <algorithm>
#include <cmath>

#include "foundation/text/mcKeyedTexts.h"
#include "geometry/kdBulgePolyline.h"
#include "tools/mcToolKindSupport.h"
#include "tools/mcToolKinds.h"

using namespace tool_kinds;

// Models a cone-pointed cutter by its angle: the angle gives a slope, the rise per unit of radius,
// which answers height and radius queries directly, while a profile with a shank above the cone is
// built from the same angle. The slope is not part of the stored record, so construction, loading
// and cloning each have to set it together with the angle. The second class reuses this geometry
// and adds a line width, and its record continues after that of its base.
CALVORA_IMPLEMENT_SERIAL(mcVBitTool, mcTool, 1)
CALVORA_IMPLEMENT_SERIAL(mcDiamondDragTool, mcVBitTool, 1)

namespace {

// Tangent of the flank's rise from the horizontal: an angle of 90 gives tan 45 = 1, an angle of 60
// gives tan 60, about 1.73.
float SlopeOfAngle(double angle) { return static_cast<float>(TanDegrees(90.0 - angle / 2.0)); }

} // namespace

mcVBitTool::mcVBitTool(double angle, const mcToolData& data) : mcTool(VBit, data)
{
    m_angle = angle;
    m_slope = SlopeOfAngle(angle);
    // The default name contains the angle, so m_angle must be set before this.
    if (!m_data.GetName())
        MakeDefaultName();
    BuildProfile();
}

bool mcVBitTool::BuildProfile()
{
    const double d = m_data.m_diameter;
    const double r = d / 2.0;
    // Height of the cone at full radius. For a 10 mm, 90 degree bit, r = 5 and hf = 5.
    const double hf = TanDegrees((180.0 - m_angle) / 2.0) * r;
    // Shank width, capped at the diameter so that it is never wider than the cone. In the 10 mm
    // example s = 6, so the outline steps in from radius 5 to 3 at height 8 and ends at height 26.
    const double s = std::min(m_data.m_inMM ? 6.0 : 0.25, d);
    std::unique_ptr<kdBulgePolyline> profile = ProfileFromPoints(
        {{0.0, 0.0}, {r, hf}, {r, hf + s / 2.0}, {s / 2.0, hf + s / 2.0}, {s / 2.0, hf + 3.5 * s}, {0.0, hf + 3.5 * s}});
    if (!profile)
        return false;
    SetProfile(std::move(profile));
    return true;
}

void mcVBitTool::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_angle;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "mcVBitTool");
    ar >> m_angle;
    // Derived again from the angle, since the record does not hold it.
    m_slope = SlopeOfAngle(m_angle);
    // Curves that came with the base record are kept; the profile is rebuilt if either is missing.
    if (!GetHeightCurve() || !GetRadiusCurve())
        BuildProfile();
}

std::string mcVBitTool::GetSizeText() const
{
    const bool inMM = m_data.m_inMM;
    return mcFormatText(mcLoadStringByKey("IDS_VBIT_NAME"),
                        {AngleText(m_angle), DiameterText(2.0 * m_radius, inMM), UnitsWord(inMM)});
}

void mcVBitTool::MakeDefaultName() { m_data.SetName(mcVBitTool::GetSizeText()); }

std::unique_ptr<mcTool> mcVBitTool::Clone(bool metric) const
{
    std::unique_ptr<mcVBitTool> copy = CloneAs(*this, metric);
    if (copy) {
        // Angle and slope have no length unit, so they are copied unchanged whichever units the
        // clone is for.
        copy->m_angle = m_angle;
        copy->m_slope = m_slope;
    }
    return copy;
}

// A straight line from the tip, not cut off at the tool's radius.
float mcVBitTool::GetHeightAtRadius(float radius, bool) const { return m_slope * radius; }

float mcVBitTool::GetRadiusAtHeight(float height, bool) const { return height / m_slope; }

float mcVBitTool::GetFullWidthDepth(bool metric) const
{
    return Converted(static_cast<float>(TanDegrees((180.0 - m_angle) / 2.0) * m_radius), metric);
}

bool mcVBitTool::IsSameTool(const SerialObject* other) const
{
    const mcVBitTool* tool = AsKind<mcVBitTool>(other);
    return tool && SameBasics(*tool) && tool->GetAngle() == GetAngle();
}

float mcVBitTool::GetNthPassDepth(int n, double firstDepth) const
{
    // The area of a V's cross-section grows with the square of its depth, whatever the angle, so
    // passes that each remove as much as the first lie at first depth x sqrt(n + 1).
    if (n <= 0)
        return static_cast<float>(firstDepth);
    // With a first depth of 2, n = 1 gives 2.83 and n = 3 gives 4.
    return static_cast<float>(firstDepth * std::sqrt(static_cast<double>(n) + 1.0));
}

int mcVBitTool::GetPassCount(double firstDepth, double totalDepth) const
{
    // Gives the zero-based index of the first pass that reaches the total depth: 0 if the first
    // pass is enough, 6 for a first depth of 2 and a total of 5 (4.90 at n = 5, 5.29 at n = 6). A
    // first depth of zero gets nowhere, and kMaxPasses ends the search.
    for (int n = 0; n < kMaxPasses; ++n)
        if (GetNthPassDepth(n, firstDepth) >= totalDepth)
            return n;
    return kMaxPasses;
}

// ---- diamond drag ---------------------------------------------------------------------------

mcDiamondDragTool::mcDiamondDragTool(double lineWidth, double angle, const mcToolData& data) : mcVBitTool(angle, data)
{
    m_lineWidth = lineWidth;
    // The base constructor has set the kind to VBit, so it is replaced afterwards.
    m_kind = DiamondDrag;
    m_data.m_stepdown = GetProfileHeight(static_cast<float>(m_data.m_diameter / 2.0), m_data.m_inMM) * 0.99;
}

void mcDiamondDragTool::Serialize(Archive& ar)
{
    mcVBitTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(2) << m_lineWidth;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 2, "mcDiamondDragTool");
    // Version 1 has no line width; the member then keeps the value it had.
    if (version >= 2)
        ar >> m_lineWidth;
}

std::string mcDiamondDragTool::GetSizeText() const
{
    const bool inMM = m_data.m_inMM;
    return mcFormatText(mcLoadStringByKey("IDS_DIAMOND_DRAG_NAME_NEW"),
                        {AngleText(m_angle), DiameterText(m_lineWidth, inMM), UnitsWord(inMM)});
}

std::unique_ptr<mcTool> mcDiamondDragTool::Clone(bool metric) const
{
    std::unique_ptr<mcDiamondDragTool> copy = CloneAs(*this, metric);
    if (copy) {
        copy->m_angle = m_angle;
        copy->m_slope = m_slope;
        // A length, unlike the angle and slope, so it is scaled to the clone's units.
        copy->m_lineWidth = m_lineWidth * tool_kinds::UnitsFactor(m_data.m_inMM, metric);
    }
    return copy;
}

bool mcDiamondDragTool::IsSameTool(const SerialObject* other) const
{
    const mcDiamondDragTool* tool = AsKind<mcDiamondDragTool>(other);
    return tool && SameBasics(*tool) && tool->GetAngle() == GetAngle();
}
