// The engraving tool (a cone with a flat tip) and the tapered ball nose (a cone with a ball tip).
#include <algorithm>
#include <cmath>

#include "foundation/text/mcKeyedTexts.h"
#include "geometry/kdBulgePolyline.h"
#include "geometry/kdContour.h"
#include "tools/mcToolKindSupport.h"
#include "tools/mcToolKinds.h"

using namespace tool_kinds;

CALVORA_IMPLEMENT_SERIAL(mcEngravingTool, mcTool, 1)
CALVORA_IMPLEMENT_SERIAL(mcRadiusedEngravingTool, mcTool, 1)

namespace {

float SlopeOfAngle(double angle) { return static_cast<float>(TanDegrees(90.0 - angle / 2.0)); }

// The shoulder at full radius and a shank of six radii above it close both engraving profiles.
bool FinishWithShank(mcTool& tool, kdContour& contour, double r, double h)
{
    contour.LineToXY(r, h);
    contour.LineToXY(r, h + 6.0 * r);
    contour.LineToXY(0.0, h + 6.0 * r);
    std::unique_ptr<kdBulgePolyline> profile = ProfileFromContour(contour);
    if (!profile)
        return false;
    tool.SetProfile(std::move(profile));
    return true;
}

} // namespace

// ---- engraving ------------------------------------------------------------------------------

mcEngravingTool::mcEngravingTool(double angle, double tipDiameter, const mcToolData& data) : mcTool(Engraving, data)
{
    m_angle = angle;
    m_slope = SlopeOfAngle(angle);
    m_tipRadius = static_cast<float>(tipDiameter / 2.0);
    if (!m_data.GetName())
        MakeDefaultName();
    BuildProfile();
}

bool mcEngravingTool::BuildProfile()
{
    const double r = m_data.m_diameter / 2.0;
    const double t = m_tipRadius;
    const double h = TanDegrees((180.0 - m_angle) / 2.0) * (r - t);
    kdContour contour(ContourTolerance(m_data.m_inMM));
    contour.MoveToXY(0.0, 0.0);
    if (t > 0.0)
        contour.LineToXY(t, 0.0);
    return FinishWithShank(*this, contour, r, h);
}

void mcEngravingTool::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_angle << m_tipRadius;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "mcEngravingTool");
    ar >> m_angle >> m_tipRadius;
    m_slope = SlopeOfAngle(m_angle);
    if (!GetHeightCurve() || !GetRadiusCurve())
        BuildProfile();
}

std::string mcEngravingTool::GetSizeText() const
{
    const bool inMM = m_data.m_inMM;
    return mcFormatText(mcLoadStringByKey("IDS_ENGRAVING_NAME"), {AngleText(m_angle), TipText(2.0 * m_tipRadius),
                                                                  DiameterText(2.0 * m_radius, inMM), UnitsWord(inMM)});
}

void mcEngravingTool::MakeDefaultName() { m_data.SetName(GetSizeText()); }

std::unique_ptr<mcTool> mcEngravingTool::Clone(bool metric) const
{
    std::unique_ptr<mcEngravingTool> copy = CloneAs(*this, metric);
    if (copy) {
        copy->m_angle = m_angle;
        copy->m_slope = m_slope;
        copy->m_tipRadius = Converted(m_tipRadius, metric);
    }
    return copy;
}

std::unique_ptr<mcTool> mcEngravingTool::CreateOffsetTool(double allowance, bool metric) const
{
    return OffsetAs(*this, allowance, metric, [](mcEngravingTool& tool, float a) {
        tool.m_tipRadius += static_cast<float>(a * TanDegrees((90.0 - tool.m_angle / 2.0) / 2.0));
        return tool.BuildProfile();
    });
}

float mcEngravingTool::GetHeightAtRadius(float radius, bool metric) const
{
    const float tip = Converted(m_tipRadius, metric);
    return radius < tip ? 0.0f : (radius - tip) * m_slope;
}

float mcEngravingTool::GetRadiusAtHeight(float height, bool metric) const
{
    const float tip = Converted(m_tipRadius, metric);
    return height == 0.0f ? tip : tip + height * static_cast<float>(TanDegrees(m_angle / 2.0));
}

float mcEngravingTool::GetFlatRadius(bool metric) const { return Converted(m_tipRadius, metric); }

float mcEngravingTool::GetFullWidthDepth(bool metric) const
{
    return Converted(static_cast<float>(TanDegrees((180.0 - m_angle) / 2.0) * (m_radius - m_tipRadius)), metric);
}

bool mcEngravingTool::IsSameTool(const SerialObject* other) const
{
    const mcEngravingTool* tool = AsKind<mcEngravingTool>(other);
    if (!tool || !SameBasics(*tool) || tool->GetAngle() != GetAngle())
        return false;
    const bool units = tool->IsMetric();
    return GetFlatRadius(units) == tool->GetFlatRadius(units);
}

// ---- tapered ball nose ----------------------------------------------------------------------

mcRadiusedEngravingTool::mcRadiusedEngravingTool(double angle, double tipRadius, const mcToolData& data)
    : mcTool(RadiusedEngraving, data)
{
    // Angles beyond a straight line were entered as the full cone twice over.
    if (angle > 179.9)
        angle /= 2.0;
    if (angle > 179.9)
        angle = 90.0;
    m_angle = angle;
    m_slope = SlopeOfAngle(angle);
    m_tipRadius = static_cast<float>(std::min(tipRadius, data.m_diameter / 2.0));
    if (!m_data.GetName())
        MakeDefaultName();
    BuildProfile();
}

bool mcRadiusedEngravingTool::BuildProfile()
{
    const double r = m_data.m_diameter / 2.0;
    const double rt = m_tipRadius;
    kdContour contour(ContourTolerance(m_data.m_inMM));
    contour.MoveToXY(0.0, 0.0);
    if (rt > 0.0) {
        const double theta = m_angle / 2.0 * gePi / 180.0;
        const double rtTan = rt * std::tan(theta);
        m_tangentHeight = static_cast<float>(rt * (1.0 - std::sin(theta)));
        m_tangentRadius = static_cast<float>(std::sqrt(rt * rt + rtTan * rtTan) - std::sin(theta) * rtTan);
        m_tangentRadiusSquared = m_tangentRadius * m_tangentRadius;
        // The arc of the tip circle from its lowest point to the tangent point turns by
        // 90 degrees less half the angle.
        const double sweep = gePi / 2.0 - theta;
        contour.ArcTo(gePoint3(m_tangentRadius, m_tangentHeight, 0.0), std::tan(sweep / 4.0));
    }
    const double h = (r - m_tangentRadius) * m_slope + m_tangentHeight;
    return FinishWithShank(*this, contour, r, h);
}

void mcRadiusedEngravingTool::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_angle << m_tipRadius << m_slope << m_tangentRadius << m_tangentHeight;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "mcRadiusedEngravingTool");
    ar >> m_angle >> m_tipRadius >> m_slope >> m_tangentRadius >> m_tangentHeight;
    m_tangentRadiusSquared = m_tangentRadius * m_tangentRadius;
    if (!GetHeightCurve() || !GetRadiusCurve())
        BuildProfile();
}

std::string mcRadiusedEngravingTool::GetSizeText() const
{
    const bool inMM = m_data.m_inMM;
    return mcFormatText(
        mcLoadStringByKey("IDS_CONICAL_ENGRAVING_NAME"),
        {AngleText(m_angle), TipText(m_tipRadius), DiameterText(2.0 * m_radius, inMM), UnitsWord(inMM)});
}

void mcRadiusedEngravingTool::MakeDefaultName()
{
    const bool inMM = m_data.m_inMM;
    m_data.SetName(mcFormatText(
        mcLoadStringByKey("IDS_CONICAL_ENGRAVING_NAME"),
        {AngleText(m_angle), TipText(2.0 * m_tipRadius), DiameterText(2.0 * m_radius, inMM), UnitsWord(inMM)}));
}

std::unique_ptr<mcTool> mcRadiusedEngravingTool::Clone(bool metric) const
{
    std::unique_ptr<mcRadiusedEngravingTool> copy = CloneAs(*this, metric);
    if (copy) {
        copy->m_angle = m_angle;
        copy->m_slope = m_slope;
        copy->m_tipRadius = Converted(m_tipRadius, metric);
        copy->m_tangentRadius = Converted(m_tangentRadius, metric);
        copy->m_tangentHeight = Converted(m_tangentHeight, metric);
        copy->m_tangentRadiusSquared = copy->m_tangentRadius * copy->m_tangentRadius;
    }
    return copy;
}

std::unique_ptr<mcTool> mcRadiusedEngravingTool::CreateOffsetTool(double allowance, bool metric) const
{
    return OffsetAs(*this, allowance, metric, [](mcRadiusedEngravingTool& tool, float a) {
        tool.m_tipRadius += a;
        return tool.BuildProfile();
    });
}

float mcRadiusedEngravingTool::GetFlatRadius(bool metric) const { return Converted(m_tipRadius, metric); }

float mcRadiusedEngravingTool::GetTipRadius(bool metric) const { return Converted(m_tipRadius, metric); }

float mcRadiusedEngravingTool::GetFullWidthDepth(bool metric) const
{
    return Converted((m_radius - m_tangentRadius) * m_slope + m_tangentHeight, metric);
}

bool mcRadiusedEngravingTool::IsSameTool(const SerialObject* other) const
{
    const mcRadiusedEngravingTool* tool = AsKind<mcRadiusedEngravingTool>(other);
    return tool && SameBasics(*tool) && tool->GetAngle() == GetAngle() && tool->m_tipRadius == m_tipRadius;
}
