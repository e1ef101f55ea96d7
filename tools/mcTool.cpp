// mcTool: construction, copying, the archive record, the profile curves and the wireframes.
#include "tools/mcTool.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/ge/geUnits.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdBulgePolyline.h"
#include "tools/mcSampledCurve.h"
#include "tools/mcToolShape.h"

CALVORA_IMPLEMENT_SERIAL(mcTool, SerialObject, 1)

namespace {

constexpr int32_t kToolVersion = 2;

// Polygonising tolerance of arcs in a profile, and the curves' sample step, by the tool's units.
double ArcTolerance(bool inMM) { return inMM ? 0.001 : 0.0000393700787; }
double SampleStep(bool inMM) { return inMM ? 0.01 : 0.0004; }

bool HasArcVertices(const kdBulgePolyline& polyline)
{
    for (int i = 0; i < polyline.GetSegmentCount(); ++i)
        if (polyline.Vertex(i).GetKind() == kdBulgeVertex::KindArc)
            return true;
    return false;
}

// Profiles wider or taller than this many sample steps (10 m in millimetres) are refused: no
// cutting tool comes near it, and the samplers would spend gigabytes on one from a damaged file.
constexpr double kMaxProfileSteps = 1e6;

// Whether the curves can be sampled from the profile: every point its segments are drawn through
// is a number (the samplers turn positions into indices) and the whole profile, arcs and Bezier
// hulls included, lies within kMaxProfileSteps of the axis and the tip.
bool IsSampleable(const kdBulgePolyline& polyline, double step)
{
    const double limit = kMaxProfileSteps * step;
    double reach = 0.0;
    auto extend = [&reach](const gePoint2& p, double margin) {
        reach = std::max({reach, std::fabs(p.x) + margin, std::fabs(p.y) + margin});
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(margin);
    };
    const int n = polyline.GetSegmentCount();
    for (int i = 0; i <= n; ++i) {
        const kdBulgeVertex& vertex = polyline.Vertex(i);
        if (!extend(vertex.GetPosition(), 0.0))
            return false;
        if (i == n)
            break;
        if (vertex.GetKind() == kdBulgeVertex::KindArc) {
            // The arc stays on the circle through its ends, within a diameter of either end.
            const double b = std::fabs(vertex.GetBulge());
            const gePoint2 a = vertex.GetPosition(), e = vertex.Next().GetPosition();
            const double chord = std::hypot(e.x - a.x, e.y - a.y);
            const double radius = b > 0.0 ? chord * (1.0 + b * b) / (4.0 * b) : 0.0;
            if (!extend(a, 2.0 * radius))
                return false;
        } else if (vertex.GetKind() == kdBulgeVertex::KindBezier) {
            if (!extend(vertex.GetBezierControlPoint(0), 0.0) || !extend(vertex.GetBezierControlPoint(1), 0.0))
                return false;
        }
    }
    return reach <= limit;
}

// The callers' radius and height guards keep p inside the curve.
float CurveAt(const utCurveInterpolator& curve, float p) { return mcSampledCurve::Of(curve).At(p); }

float LargestSample(const utCurveInterpolator& curve)
{
    float minimum = 0.0f, maximum = 0.0f;
    curve.GetRange(minimum, maximum);
    return maximum;
}

// Curves stored by older programs are used only when they have samples that reach as far as
// the stored radius and height, which is what every read of them assumes.
bool CurveCovers(const utCurveInterpolator* curve, float extent)
{
    return curve && curve->GetCount() > 0 && curve->GetSpacing() > 0.0f && std::isfinite(extent) && extent >= 0.0f &&
           extent <= curve->GetLength() * 1.001f + curve->GetSpacing();
}

// Reads a curve reference; only a new object is owned (a back reference belongs to its first
// reader).
std::unique_ptr<utCurveInterpolator> ReadCurve(Archive& ar)
{
    utCurveInterpolator* curve = ar.ReadObjectAs<utCurveInterpolator>();
    if (!ar.LastReadWasNew())
        return nullptr;
    return std::unique_ptr<utCurveInterpolator>(curve);
}

// The profile block, read in pieces so that a damaged size ends at the end of the stream
// instead of in one huge allocation.
std::vector<uint8_t> ReadBlock(Archive& ar, size_t size)
{
    constexpr size_t kPiece = 64 * 1024;
    std::vector<uint8_t> block;
    while (block.size() < size) {
        const size_t piece = std::min(kPiece, size - block.size());
        const size_t at = block.size();
        try {
            block.resize(at + piece);
        } catch (const std::bad_alloc&) {
            ThrowOutOfMemory("mcTool::Serialize");
        }
        ar.Read(block.data() + at, piece);
    }
    return block;
}

// The profile record a read last sampled its curves from, with the curves it made. The toolpaths
// of a job mostly share a few tools, and sampling the profile is the bulk of reading one. The
// curves depend only on the record's vertices and header and on the tool's units; the record's
// own GUID, fresh in every tool made, is left out of the comparison.
constexpr size_t kProfileGuidAt = 8, kProfileGuidEnd = 24; // after the record's size and flags
struct SampledProfile {
    std::vector<uint8_t> record;
    bool inMM = false;
    std::shared_ptr<const utCurveInterpolator> heightCurve, radiusCurve;
    float radius = 0.0f, height = 0.0f;
};
bool SameBesidesGuid(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    return a.size() == b.size() && a.size() >= kProfileGuidEnd &&
           std::equal(a.begin(), a.begin() + kProfileGuidAt, b.begin()) &&
           std::equal(a.begin() + kProfileGuidEnd, a.end(), b.begin() + kProfileGuidEnd);
}
thread_local SampledProfile t_lastSampled;

} // namespace

mcToolProjectionState::mcToolProjectionState() = default;
mcToolProjectionState::~mcToolProjectionState() = default;

// ---------------------------------------------------------------------------------------------

mcTool::mcTool() : m_id(GUID::Create()), m_projection(std::make_unique<mcToolProjectionState>()) {}

mcTool::mcTool(int32_t kind, const mcToolData& data) : mcTool()
{
    m_data.Assign(data, data.m_inMM);
    m_kind = kind;
    m_radius = static_cast<float>(data.m_diameter / 2.0);
    m_height = 0.0f;
}

mcTool::~mcTool() = default;

float mcTool::UnitsFactor(bool metric) const
{
    if (metric == m_data.m_inMM)
        return 1.0f;
    return metric ? kMillimetresPerInchFloat : kInchesPerMillimetreFloat;
}

float mcTool::GetRadius(bool metric) const { return Converted(m_radius, metric); }

bool mcTool::CopyFrom(const mcTool& tool, bool metric)
{
    if (&tool == this)
        return metric == m_data.m_inMM;
    m_id = tool.m_id;
    m_kind = tool.m_kind;
    m_radius = tool.Converted(tool.m_radius, metric);
    m_height = tool.Converted(tool.m_height, metric);
    m_data.Assign(tool.m_data, metric);
    m_projection = std::make_unique<mcToolProjectionState>();
    m_heightCurve.reset();
    m_radiusCurve.reset();
    m_profile.reset();
    if (m_kind == ToolGroupBegin || m_kind == ToolGroupEnd)
        return true;
    if (!tool.m_heightCurve || !tool.m_radiusCurve)
        return false;
    const bool converted = metric != tool.m_data.m_inMM;
    const double factor = metric ? kMillimetresPerInch : kInchesPerMillimetre;
    if (converted) {
        std::unique_ptr<utCurveInterpolator> heightCurve = tool.m_heightCurve->Clone();
        std::unique_ptr<utCurveInterpolator> radiusCurve = tool.m_radiusCurve->Clone();
        if (heightCurve && radiusCurve) {
            heightCurve->Scale(factor);
            radiusCurve->Scale(factor);
        }
        m_heightCurve = std::move(heightCurve);
        m_radiusCurve = std::move(radiusCurve);
    } else {
        // The curves never change once made: a copy in the same units shares them.
        m_heightCurve = tool.m_heightCurve;
        m_radiusCurve = tool.m_radiusCurve;
    }
    if (tool.m_profile) {
        m_profile = tool.m_profile->Clone();
        if (m_profile && converted)
            m_profile->Scale(factor);
    }
    if (!m_heightCurve || !m_radiusCurve || (tool.m_profile && !m_profile))
        return false;
    BuildWireframes();
    return true;
}

// ---- the archive record ---------------------------------------------------------------------

void mcTool::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kToolVersion << m_kind << m_radius << m_height;
        m_data.Serialize(ar);
        ar.WriteObject(nullptr);
        ar.WriteObject(nullptr);
        if (m_profile) {
            ar << static_cast<int32_t>(m_profile->GetRecordSize());
            ar.Write(m_profile->Bytes(), m_profile->GetRecordSize());
        } else {
            ar << int32_t(0);
        }
        ar << m_id;
        ar.WriteObject(nullptr);
        return;
    }

    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 0, kToolVersion, "mcTool");
    ar >> m_kind >> m_radius >> m_height;
    m_data.Serialize(ar);
    std::unique_ptr<utCurveInterpolator> heightCurve = ReadCurve(ar);
    std::unique_ptr<utCurveInterpolator> radiusCurve = ReadCurve(ar);

    int32_t profileSize = 0;
    ar >> profileSize;
    m_profile.reset();
    m_heightCurve.reset();
    m_radiusCurve.reset();
    for (mcToolWireframe& wireframe : m_projection->wireframes)
        wireframe.points.clear();
    if (profileSize < 0)
        throw SerializeError("mcTool::Serialize - bad profile");
    if (profileSize > 0) {
        const std::vector<uint8_t> block = ReadBlock(ar, static_cast<size_t>(profileSize));
        // The block is copied into memory as it stands, so it must be the record it claims to be.
        std::unique_ptr<kdBulgePolyline> profile = kdBulgePolyline::CreateFromBytes(block.data(), block.size());
        if (!profile)
            throw SerializeError("mcTool::Serialize - bad profile");
        if (CurveCovers(heightCurve.get(), m_radius) && CurveCovers(radiusCurve.get(), m_height) &&
            IsSampleable(*profile, SampleStep(m_data.m_inMM))) {
            m_heightCurve = std::move(heightCurve);
            m_radiusCurve = std::move(radiusCurve);
            m_profile = std::move(profile);
            BuildWireframes();
        } else if (!TakeSampledProfile(block, profile)) {
            SetProfile(std::move(profile));
            KeepSampledProfile(block);
        }
    }
    if (version < 2)
        return;
    ar >> m_id;
    std::unique_ptr<utParameterList> reserved(ar.ReadObjectAs<utParameterList>());
    if (!ar.LastReadWasNew())
        reserved.release();
}

bool mcTool::TakeSampledProfile(const std::vector<uint8_t>& record, std::unique_ptr<kdBulgePolyline>& profile)
{
    const SampledProfile& last = t_lastSampled;
    if (!last.heightCurve || !last.radiusCurve || last.inMM != m_data.m_inMM || !SameBesidesGuid(last.record, record))
        return false;
    // As SetProfile: arcs polygonised into a record of its own; the curves, which no tool
    // changes, are those sampled before.
    std::unique_ptr<kdBulgePolyline> kept =
        HasArcVertices(*profile) ? profile->Flatten(true, ArcTolerance(m_data.m_inMM)) : std::move(profile);
    if (!kept)
        return false;
    m_profile = std::move(kept);
    m_heightCurve = last.heightCurve;
    m_radiusCurve = last.radiusCurve;
    m_radius = last.radius;
    m_height = last.height;
    BuildWireframes();
    return true;
}

void mcTool::KeepSampledProfile(const std::vector<uint8_t>& record) const
{
    SampledProfile& last = t_lastSampled;
    last.heightCurve.reset();
    last.radiusCurve.reset();
    if (!m_profile || !m_heightCurve || !m_radiusCurve)
        return; // a profile SetProfile refused is tried again, as it always was
    try {
        last.record = record;
    } catch (const std::bad_alloc&) {
        return;
    }
    last.inMM = m_data.m_inMM;
    last.radius = m_radius;
    last.height = m_height;
    last.heightCurve = m_heightCurve;
    last.radiusCurve = m_radiusCurve;
}

// ---- the virtual operations' base answers ---------------------------------------------------

std::string mcTool::GetSizeText() const { return {}; }

void mcTool::NewId() { m_id = GUID::Create(); }

std::unique_ptr<mcTool> mcTool::Clone(bool) const { return nullptr; }

std::unique_ptr<mcTool> mcTool::CreateOffsetTool(double, bool) const { return nullptr; }

float mcTool::GetHeightAtRadius(float radius, bool metric) const
{
    const float height = GetProfileHeight(radius, metric);
    return height == utFloatGrid::NoValue ? Converted(m_height, metric) : height;
}

float mcTool::GetRadiusAtHeight(float height, bool metric) const
{
    const float radius = GetProfileRadius(height, metric);
    return radius == utFloatGrid::NoValue ? Converted(m_radius, metric) : radius;
}

float mcTool::GetFlatRadius(bool) const { return 0.0f; }

float mcTool::GetTipRadius(bool) const { return 0.0f; }

void mcTool::MakeDefaultName() {}

void mcTool::SetName(const std::optional<std::string>& name)
{
    if (name && !name->empty())
        m_data.SetName(*name);
}

void mcTool::SetNotes(const std::string& notes) { m_data.m_notes = notes; }

void mcTool::SetGroupPath(const std::string& path) { m_data.m_groupPath = path; }

bool mcTool::HasFlatBottom() const { return false; }

float mcTool::GetFullWidthDepth(bool) const { return 0.0f; }

double mcTool::GetAngle() const { return 0.0; }

int mcTool::GetToolType() const { return m_kind; }

std::optional<std::string> mcTool::GetName() const { return m_data.GetName(); }

float mcTool::GetStepdown(bool metric) const { return Converted(static_cast<float>(m_data.m_stepdown), metric); }

float mcTool::GetClearStepover(bool metric) const
{
    const double value = m_data.m_clearStepover > 0.0 ? m_data.m_clearStepover : m_data.m_stepover;
    return Converted(static_cast<float>(value), metric);
}

bool mcTool::IsSameTool(const SerialObject*) const { return false; }

bool mcTool::SameStepping(const mcTool* other) const
{
    if (!other || !IsUsable() || !other->IsUsable() || m_data.m_inMM != other->m_data.m_inMM)
        return false;
    return std::fabs(m_data.m_stepover - other->m_data.m_stepover) <= 0.001 &&
           std::fabs(m_data.m_stepdown - other->m_data.m_stepdown) <= 0.001;
}

bool mcTool::SameRates(const mcTool* other) const
{
    if (!other || !IsUsable() || !other->IsUsable() || m_data.m_rateUnits != other->m_data.m_rateUnits)
        return false;
    return std::fabs(m_data.m_feedRate - other->m_data.m_feedRate) <= 0.001 &&
           std::fabs(m_data.m_plungeRate - other->m_data.m_plungeRate) <= 0.001 &&
           std::abs(m_data.m_spindleSpeed - other->m_data.m_spindleSpeed) <= 0;
}

int mcTool::GetPassCount(double firstDepth, double totalDepth) const
{
    if (firstDepth <= 0.0)
        return 1;
    return static_cast<int>(totalDepth / firstDepth);
}

float mcTool::GetNthPassDepth(int n, double firstDepth) const { return static_cast<float>((n + 1) * firstDepth); }

bool mcTool::IsDrillBank() const { return false; }

bool mcTool::ReservedQuery() const { return false; }

bool mcTool::SameBasics(const mcTool& other) const
{
    return m_data.m_diameter == other.m_data.m_diameter && m_data.m_inMM == other.m_data.m_inMM &&
           m_data.m_toolNumber == other.m_data.m_toolNumber;
}

// ---- profile and curves ---------------------------------------------------------------------

bool mcTool::SetProfile(const kdBulgePolyline& polyline)
{
    std::unique_ptr<kdBulgePolyline> copy = polyline.Clone();
    return copy && SetProfile(std::move(copy));
}

bool mcTool::SetProfile(std::unique_ptr<kdBulgePolyline> polyline)
{
    m_heightCurve.reset();
    m_radiusCurve.reset();
    m_profile.reset();
    for (mcToolWireframe& wireframe : m_projection->wireframes)
        wireframe.points.clear();
    const bool inMM = m_data.m_inMM;
    if (!polyline || !IsSampleable(*polyline, SampleStep(inMM)))
        return false;
    if (HasArcVertices(*polyline)) {
        polyline = polyline->Flatten(true, ArcTolerance(inMM));
        if (!polyline)
            return false;
    }
    // The cutting surface is the lowest height at each radius; the envelope the largest radius at
    // each height.
    auto heightCurve = std::make_unique<utCurveInterpolator>(polyline.get(), false, SampleStep(inMM), true);
    if (heightCurve->GetCount() <= 0)
        return false;
    auto radiusCurve = std::make_unique<utCurveInterpolator>(polyline.get(), true, SampleStep(inMM), false);
    if (radiusCurve->GetCount() <= 0)
        return false;
    m_heightCurve = std::move(heightCurve);
    m_radiusCurve = std::move(radiusCurve);
    m_profile = std::move(polyline);
    m_radius = LargestSample(*m_radiusCurve);
    m_height = LargestSample(*m_heightCurve);
    BuildWireframes();
    return true;
}

// A tool read without a usable profile has no curves: it answers no value, never a null curve.
float mcTool::HeightCurveAt(float radius) const
{
    return m_heightCurve ? CurveAt(*m_heightCurve, radius) : utFloatGrid::NoValue;
}

float mcTool::RadiusCurveAt(float height) const
{
    return m_radiusCurve ? CurveAt(*m_radiusCurve, height) : utFloatGrid::NoValue;
}

float mcTool::GetProfileHeight(float radius, bool metric) const
{
    const float r = radius / UnitsFactor(metric);
    if (r > m_radius)
        return utFloatGrid::NoValue;
    return Converted(HeightCurveAt(r), metric);
}

float mcTool::GetProfileRadius(float height, bool metric) const
{
    const float z = height / UnitsFactor(metric);
    if (z > m_height)
        return utFloatGrid::NoValue;
    return Converted(RadiusCurveAt(z), metric);
}

float mcTool::ProfileView::GetProfileHeight(float radius, bool metric) const
{
    // The V-bits' slope formula runs on past the bit's edge, but the cone ends there: a wider
    // half-width gets the cone's full depth, as the other kinds answer their height.
    const bool cone = m_tool->m_kind == VBit || m_tool->m_kind == DiamondDrag;
    return m_tool->GetHeightAtRadius(cone ? std::min(radius, m_tool->GetRadius(metric)) : radius, metric);
}

double mcTool::ProfileView::GetFlatRadius(bool metric) const { return m_tool->GetFlatRadius(metric); }

double mcTool::ProfileView::GetProfileRadius(double depth, bool metric) const
{
    return m_tool->GetRadiusAtHeight(static_cast<float>(depth), metric);
}

double mcTool::GetStepover(bool metric) const { return Converted(static_cast<float>(m_data.m_stepover), metric); }

// ---- wireframes -----------------------------------------------------------------------------

bool mcTool::BuildWireframes()
{
    if (!m_profile)
        return false;
    std::vector<gePoint2> points;
    // The finer tolerance goes with millimetres, as the tools have always drawn themselves.
    if (!m_profile->GetPoints(points, m_data.m_inMM ? 0.0000393700787 : 0.001))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!BuildWireframe(i, points))
            return false;
    return true;
}

namespace {

// The sines and cosines a wireframe turns its outline through: the four spokes of each start
// angle, and the 21 points of a rim circle. Made once, by the same sums as each build would.
struct WireframeTurns {
    double spokes[3][4][2];
    double rim[21][2];
    WireframeTurns()
    {
        constexpr double pi = std::numbers::pi;
        constexpr double kStartAngles[3] = {0.0, 30.0, 60.0}; // used as radians
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 4; ++k) {
                const double a = kStartAngles[i] + k * pi / 4.0;
                spokes[i][k][0] = std::sin(a);
                spokes[i][k][1] = std::cos(a);
            }
        for (int k = 0; k <= 20; ++k) {
            const double v = k * pi / 10.0;
            rim[k][0] = std::sin(v);
            rim[k][1] = std::cos(v);
        }
    }
};
const WireframeTurns& Turns()
{
    static const WireframeTurns turns;
    return turns;
}

} // namespace

bool mcTool::BuildWireframe(int index, const std::vector<gePoint2>& points)
{
    mcToolWireframe& wireframe = m_projection->wireframes[index];
    std::vector<gePoint3>& out = wireframe.points;
    out.clear();
    const WireframeTurns& turns = Turns();
    size_t size = 8 * points.size() + 1;
    for (const gePoint2& p : points)
        if (p.x > 0.001)
            size += p.x > 0.999 * m_radius ? 24 : 1;
    out.reserve(size);
    for (int k = 0; k < 4; ++k) {
        const double s = turns.spokes[index][k][0], c = turns.spokes[index][k][1];
        for (const gePoint2& p : points)
            out.emplace_back(p.x * s, p.x * c, p.y);
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            out.emplace_back(-it->x * s, -it->x * c, it->y);
    }
    out.emplace_back(0.0, 0.0, 0.0);
    for (const gePoint2& p : points) {
        if (!(p.x > 0.001))
            continue;
        out.emplace_back(0.0, 0.0, p.y);
        if (p.x > 0.999 * m_radius) {
            out.emplace_back(0.0, p.x, p.y);
            for (const auto& [s, c] : turns.rim)
                out.emplace_back(p.x * s, p.x * c, p.y);
            out.emplace_back(0.0, 0.0, p.y);
        }
    }
    wireframe.inMM = m_data.m_inMM;
    return true;
}

const std::vector<gePoint3>& mcTool::GetWireframe(bool metric, bool advance)
{
    int i = m_projection->wireframeCounter++;
    i = advance ? i % 3 : 0;
    mcToolWireframe& wireframe = m_projection->wireframes[i];
    if (wireframe.inMM != metric) {
        const double factor = wireframe.inMM ? kInchesPerMillimetre : kMillimetresPerInch;
        for (gePoint3& p : wireframe.points)
            p = gePoint3(p.x * factor, p.y * factor, p.z * factor);
        wireframe.inMM = metric;
    }
    return wireframe.points;
}

void mcTool::GrowBy(float allowance)
{
    m_radius += allowance;
    m_height += allowance;
    m_data.m_diameter = static_cast<double>(static_cast<float>(m_data.m_diameter) + 2.0f * allowance);
}
