// The drill, the form tool (a profile drawn by the user) and the group markers of a database.
#include <cmath>

#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdBulgePolyline.h"
#include "geometry/kdContour.h"
#include "tools/mcToolKindSupport.h"
#include "tools/mcToolKinds.h"

using namespace tool_kinds;

CALVORA_IMPLEMENT_SERIAL(mcDrillTool, mcTool, 1)
CALVORA_IMPLEMENT_SERIAL(mcFormTool, mcTool, 1)
CALVORA_IMPLEMENT_SERIAL(mcToolGroupMarker, mcTool, 1)

namespace {

// The string id of a new group's name.
constexpr unsigned kNewGroupNameId = 788;

} // namespace

// ---- drill ----------------------------------------------------------------------------------

mcDrillTool::mcDrillTool(const mcToolData& data, double pointAngle) : mcTool(Drill, data)
{
    m_data.m_feedRate = m_data.m_plungeRate * kFeedPerPlunge;
    m_pointAngle = (pointAngle < 0.0 || pointAngle > 179.9) ? 0.0 : pointAngle;
    if (!m_data.GetName())
        MakeDefaultName();
    BuildProfile();
}

bool mcDrillTool::BuildProfile()
{
    const double d = m_data.m_diameter;
    const double r = d / 2.0;
    const double h = m_pointAngle > 0.0 ? r / TanDegrees(m_pointAngle / 2.0) : 0.0;
    SetProfile(ProfileFromPoints({{0.0, 0.0}, {r, h}, {r, 10.0 * d}, {0.0, 10.0 * d}}));
    return IsUsable();
}

void mcDrillTool::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_pointAngle;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "mcDrillTool");
    ar >> m_pointAngle;
    m_data.m_feedRate = m_data.m_plungeRate * kFeedPerPlunge;
}

std::string mcDrillTool::GetSizeText() const
{
    const bool inMM = m_data.m_inMM;
    return mcFormatText(mcLoadStringByKey("IDS_DRILL_NAME"), {DiameterText(2.0 * m_radius, inMM), UnitsWord(inMM)});
}

void mcDrillTool::MakeDefaultName() { m_data.SetName(GetSizeText()); }

std::unique_ptr<mcTool> mcDrillTool::Clone(bool metric) const
{
    std::unique_ptr<mcDrillTool> copy = CloneAs(*this, metric);
    if (copy)
        copy->m_pointAngle = m_pointAngle;
    return copy;
}

std::unique_ptr<mcTool> mcDrillTool::CreateOffsetTool(double allowance, bool metric) const
{
    return OffsetAs(*this, allowance, metric, [](mcDrillTool& tool, float) { return tool.BuildProfile(); });
}

bool mcDrillTool::IsSameTool(const SerialObject* other) const
{
    const mcDrillTool* tool = AsKind<mcDrillTool>(other);
    return tool && SameBasics(*tool) && tool->m_pointAngle == m_pointAngle;
}

// ---- form tool ------------------------------------------------------------------------------

mcFormTool::mcFormTool(const kdContour* contour, const mcToolData& data) : mcTool(FormTool, data)
{
    if (contour && !contour->IsClosed())
        SetProfile(kdBulgePolyline::CreateFromContour(contour));
    // Named after the profile's width, so after it is set.
    if (!m_data.GetName())
        MakeDefaultName();
}

mcFormTool::mcFormTool(const kdBulgePolyline* polyline, const mcToolData& data) : mcTool(FormTool, data)
{
    if (polyline)
        SetProfile(*polyline);
    if (!m_data.GetName())
        MakeDefaultName();
}

void mcFormTool::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "mcFormTool");
}

std::string mcFormTool::GetSizeText() const
{
    const bool inMM = m_data.m_inMM;
    return mcFormatText(mcLoadStringByKey("IDS_FORM_TOOL_NAME"), {DiameterText(2.0 * m_radius, inMM), UnitsWord(inMM)});
}

void mcFormTool::MakeDefaultName() { m_data.SetName(GetSizeText()); }

std::unique_ptr<mcTool> mcFormTool::Clone(bool metric) const { return CloneAs(*this, metric); }

bool mcFormTool::IsSameTool(const SerialObject* other) const
{
    const mcFormTool* tool = AsKind<mcFormTool>(other);
    return tool && SameBasics(*tool) && GetProfile() && GetProfile()->IsEqual(tool->GetProfile(), 0.0001);
}

// ---- group markers --------------------------------------------------------------------------

mcToolGroupMarker::mcToolGroupMarker(int32_t kind, const mcToolData& data) : mcTool(kind, data)
{
    std::string name = "ToolGroup - End";
    std::string groupName;
    if (kind == ToolGroupBegin && LookupString(kNewGroupNameId, groupName) && !groupName.empty())
        name = groupName;
    m_data.SetName(name);
}

void mcToolGroupMarker::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_expanded;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "mcToolGroupMarker");
    ar >> m_expanded;
}

std::unique_ptr<mcTool> mcToolGroupMarker::Clone(bool metric) const
{
    std::unique_ptr<mcToolGroupMarker> copy = CloneAs(*this, metric);
    if (copy)
        copy->m_expanded = m_expanded;
    return copy;
}
