// The ball nose, the end mill and the end mill with a corner radius.
#include <algorithm>

#include "foundation/text/mcKeyedTexts.h"
#include "geometry/kdBulgePolyline.h"
#include "geometry/kdContour.h"
#include "tools/mcToolKindSupport.h"
#include "tools/mcToolKinds.h"

using namespace tool_kinds;

CALVORA_IMPLEMENT_SERIAL(mcBallNoseTool, mcTool, 1)
CALVORA_IMPLEMENT_SERIAL(mcEndMillTool, mcTool, 1)
CALVORA_IMPLEMENT_SERIAL(mcRadiusedEndMillTool, mcTool, 1)

namespace {

// Kinds whose record after the base is their version alone.
void SerializeVersionOnly(Archive& ar, const char* className)
{
    // The version is written even without further fields, and reading must consume it to stay in
    // step with the archive.
    if (ar.IsStoring()) {
        ar << int32_t(1);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, className);
}

} // namespace

// ---- ball nose ------------------------------------------------------------------------------

mcBallNoseTool::mcBallNoseTool(const mcToolData& data) : mcTool(BallNose, data)
{
    // A name given in the data is kept. The default one is built from m_radius before the profile
    // exists, so the base constructor must already have set the radius.
    if (!m_data.GetName())
        MakeDefaultName();
    BuildProfile();
}

bool mcBallNoseTool::BuildProfile()
{
    // The outline is half a cross-section, with x as the distance from the axis and y as the
    // height above the tip. A diameter of 6 gives an arc from (0, 0) to (3, 3), a side up to (3,
    // 30) and a top back to the axis at (0, 30).
    const double r = m_data.m_diameter / 2.0;
    kdContour contour(ContourTolerance(m_data.m_inMM));
    contour.MoveToXY(0.0, 0.0);
    contour.ArcTo(gePoint3(r, r, 0.0), kQuarterBulge);
    contour.LineToXY(r, 10.0 * r);
    contour.LineToXY(0.0, 10.0 * r);
    SetProfile(ProfileFromContour(contour));
    return IsUsable();
}

void mcBallNoseTool::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    SerializeVersionOnly(ar, "mcBallNoseTool");
}

std::string mcBallNoseTool::GetSizeText() const
{
    const bool inMM = m_data.m_inMM;
    // Inches stand apart from the number; millimetres follow it directly.
    std::string units = inMM ? std::string() : std::string(1, ' ');
    units.append(UnitsWord(inMM));
    return mcFormatText(mcLoadStringByKey("IDS_BALL_NOSE_NAME"), {DiameterText(2.0 * m_radius, inMM), units});
}

void mcBallNoseTool::MakeDefaultName() { m_data.SetName(GetSizeText()); }

std::unique_ptr<mcTool> mcBallNoseTool::Clone(bool metric) const { return CloneAs(*this, metric); }

std::unique_ptr<mcTool> mcBallNoseTool::CreateOffsetTool(double allowance, bool metric) const
{
    // The callback ignores the allowance it is given, because this profile depends on the diameter
    // alone.
    return OffsetAs(*this, allowance, metric, [](mcBallNoseTool& tool, float) { return tool.BuildProfile(); });
}

bool mcBallNoseTool::IsSameTool(const SerialObject* other) const
{
    // An object that is not a ball nose gives null here and so compares as different.
    const mcBallNoseTool* tool = AsKind<mcBallNoseTool>(other);
    return tool && SameBasics(*tool);
}

// ---- end mill -------------------------------------------------------------------------------

mcEndMillTool::mcEndMillTool(const mcToolData& data, double fluteLength, bool) : mcTool(EndMill, data)
{
    if (!m_data.GetName())
        MakeDefaultName();
    BuildProfile(fluteLength);
}

bool mcEndMillTool::BuildProfile(double fluteLength)
{
    const double d = m_data.m_diameter;
    const double r = d / 2.0;
    // Zero asks for the default flute, 25 mm or 1 inch by the tool's units; another value is used
    // as given.
    const double flute = fluteLength != 0.0 ? fluteLength : (m_data.m_inMM ? 25.0 : 1.0);
    // The flute's end is an extra point on the straight side, so it marks a height without
    // changing the shape. A 6 mm cutter with the default flute gives (0, 0), (3, 0), (3, 25), (3,
    // 48), (0, 48).
    SetProfile(ProfileFromPoints({{0.0, 0.0}, {r, 0.0}, {r, flute}, {r, 8.0 * d}, {0.0, 8.0 * d}}));
    return IsUsable();
}

void mcEndMillTool::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    SerializeVersionOnly(ar, "mcEndMillTool");
}

std::string mcEndMillTool::GetSizeText() const
{
    const bool inMM = m_data.m_inMM;
    return mcFormatText(mcLoadStringByKey("IDS_END_MILL_NAME"), {DiameterText(2.0 * m_radius, inMM), UnitsWord(inMM)});
}

void mcEndMillTool::MakeDefaultName() { m_data.SetName(GetSizeText()); }

// The bottom is flat right out to the side, so the flat radius is the full radius.
float mcEndMillTool::GetFlatRadius(bool metric) const { return GetRadius(metric); }

std::unique_ptr<mcTool> mcEndMillTool::Clone(bool metric) const { return CloneAs(*this, metric); }

std::unique_ptr<mcTool> mcEndMillTool::CreateOffsetTool(double allowance, bool metric) const
{
    // Passing 0.0 gives the offset tool the default flute for its units.
    return OffsetAs(*this, allowance, metric, [](mcEndMillTool& tool, float) { return tool.BuildProfile(0.0); });
}

bool mcEndMillTool::IsSameTool(const SerialObject* other) const
{
    const mcEndMillTool* tool = AsKind<mcEndMillTool>(other);
    return tool && SameBasics(*tool);
}

// ---- radiused end mill ----------------------------------------------------------------------

mcRadiusedEndMillTool::mcRadiusedEndMillTool(double cornerRadius, const mcToolData& data)
    : mcTool(RadiusedEndMill, data)
{
    // The corner cannot exceed the cutter's radius: with a diameter of 6, a corner of 5 is held to
    // 3, which leaves no flat at the bottom. This has to come before the name and the profile,
    // since both use the corner.
    m_cornerRadius = static_cast<float>(std::min(cornerRadius, data.m_diameter / 2.0));
    if (!m_data.GetName())
        MakeDefaultName();
    BuildProfile();
}

bool mcRadiusedEndMillTool::BuildProfile()
{
    const double r = m_data.m_diameter / 2.0;
    const double c = m_cornerRadius;
    kdContour contour(ContourTolerance(m_data.m_inMM));
    contour.MoveToXY(0.0, 0.0);
    // A diameter of 6 with a corner of 1 runs flat to (2, 0), curves to (3, 1) and rises to 31,
    // ten radii above the corner. A corner of zero or less is drawn sharp.
    if (c > 0.0) {
        contour.LineToXY(r - c, 0.0);
        contour.ArcTo(gePoint3(r, c, 0.0), kQuarterBulge);
    } else {
        contour.LineToXY(r, 0.0);
    }
    const double top = std::max(c, 0.0) + 10.0 * r;
    contour.LineToXY(r, top);
    contour.LineToXY(0.0, top);
    std::unique_ptr<kdBulgePolyline> profile = ProfileFromContour(contour);
    // When the contour yields no profile, the tool keeps the one it had.
    if (!profile)
        return false;
    SetProfile(std::move(profile));
    return true;
}

void mcRadiusedEndMillTool::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_cornerRadius;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "mcRadiusedEndMillTool");
    ar >> m_cornerRadius;
    // The profile is rebuilt only if a curve is missing after the base record is read. The corner
    // must be read first, because BuildProfile shapes the tip from it.
    if (!GetHeightCurve() || !GetRadiusCurve())
        BuildProfile();
}

std::string mcRadiusedEndMillTool::GetSizeText() const
{
    const bool inMM = m_data.m_inMM;
    return mcFormatText(mcLoadStringByKey("IDS_RADIUSED_END_MILL_NAME"),
                        {TipText(m_cornerRadius), DiameterText(2.0 * m_radius, inMM), UnitsWord(inMM)});
}

void mcRadiusedEndMillTool::MakeDefaultName()
{
    // The name gives the corner as the width of the rounded tip; the size text its radius.
    const bool inMM = m_data.m_inMM;
    m_data.SetName(mcFormatText(mcLoadStringByKey("IDS_RADIUSED_END_MILL_NAME"),
                                {TipText(2.0 * m_cornerRadius), DiameterText(2.0 * m_radius, inMM), UnitsWord(inMM)}));
}

float mcRadiusedEndMillTool::GetTipRadius(bool metric) const { return Converted(m_cornerRadius, metric); }

std::unique_ptr<mcTool> mcRadiusedEndMillTool::Clone(bool metric) const
{
    std::unique_ptr<mcRadiusedEndMillTool> copy = CloneAs(*this, metric);
    // The corner belongs to this class, so it is converted here. Taking it from this tool and not
    // from the copy ensures it is scaled just once.
    if (copy)
        copy->m_cornerRadius = Converted(m_cornerRadius, metric);
    return copy;
}

std::unique_ptr<mcTool> mcRadiusedEndMillTool::CreateOffsetTool(double allowance, bool metric) const
{
    return OffsetAs(*this, allowance, metric, [](mcRadiusedEndMillTool& tool, float a) {
        // The corner changes by the allowance before the profile is rebuilt from it: 1 with an
        // allowance of 0.5 becomes 1.5. A negative allowance larger than the corner takes it below
        // zero, and BuildProfile then draws a sharp edge.
        tool.m_cornerRadius += a;
        return tool.BuildProfile();
    });
}

bool mcRadiusedEndMillTool::IsSameTool(const SerialObject* other) const
{
    const mcRadiusedEndMillTool* tool = AsKind<mcRadiusedEndMillTool>(other);
    // The corner is compared exactly and in each tool's own units, after the basics have matched.
    return tool && SameBasics(*tool) && tool->m_cornerRadius == m_cornerRadius;
}
