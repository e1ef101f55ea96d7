#include "components/cmObjectNode.h"

#include <algorithm>
#include <cmath>

#include "components/cmGroupNode.h"
#include "foundation/ge/geArchive.h"
#include "foundation/params/utParameterList.h"
#include "foundation/text/utMessages.h"

CALVORA_IMPLEMENT_SERIAL(cmObjectNode, SerialObject, 1)

namespace {

constexpr uint32_t PlainInformation = 128; // the message box flags of a plain information box

// The box of the four corners of box mapped by m; unset for an unset box.
geBox2 MapBox(const geMatrix3& m, const geBox2& box)
{
    geBox2 mapped;
    if (box.isUnset())
        return mapped;
    for (const gePoint2& corner : box.corners())
        mapped.extend(m * corner);
    return mapped;
}

// The scope of the tree being read on this thread.
thread_local cmTreeReadScope* t_treeReadScope = nullptr;

} // namespace

cmTreeReadScope::cmTreeReadScope() : m_outer(t_treeReadScope) { t_treeReadScope = this; }

cmTreeReadScope::~cmTreeReadScope() { t_treeReadScope = m_outer; }

std::unique_ptr<cmGroupNode> cmTreeReadScope::TakeGroup() { return std::move(m_group); }

cmObjectNode::cmObjectNode() : luaParameterList(&m_parameters) {}

cmObjectNode::cmObjectNode(cmCombineMode mode, std::string_view name)
    : cmObjectNodeProperties(mode, name), luaParameterList(&m_parameters)
{
}

cmObjectNode::~cmObjectNode() = default;

// -- Reports.

void cmObjectNode::Report(cmNodeReport::Kind kind)
{
    cmNodeReport report{};
    report.kind = kind;
    Report(report);
}

void cmObjectNode::Report(const cmNodeReport& report)
{
    cmNodeReport sent = report;
    sent.id = m_id;
    const cmGroupNode* group = m_parent;
    for (int steps = 0; group && steps <= MaxTreeDepth; ++steps) {
        if (cmNodeReportSink* tree = group->GetTreeSink()) {
            tree->OnNodeReport(sent);
            return;
        }
        group = group->GetParent();
    }
}

cmNodeReportSink* cmObjectNode::GetTree() const
{
    const cmObjectNode* node = this;
    for (int steps = 0; node && steps <= MaxTreeDepth; ++steps) {
        if (const auto* group = dynamic_cast<const cmGroupNode*>(node); group && group->GetTreeSink())
            return group->GetTreeSink();
        node = node->GetParent();
    }
    return nullptr;
}

cmObjectNode* cmObjectNode::GetTopLevelNode()
{
    cmObjectNode* node = this;
    for (int steps = 0; node->GetParent() && steps <= MaxTreeDepth; ++steps) {
        if (!node->GetParent()->GetParent())
            return node;
        node = node->GetParent();
    }
    return nullptr;
}

bool cmObjectNode::IsInsideGroup() const { return m_parent && m_parent->GetParent(); }

void cmObjectNode::SetSelected(bool selected)
{
    if (IsSelected() == selected)
        return;
    m_selected = selected ? 1 : 0;
    cmNodeReport report{};
    report.kind = cmNodeReport::SelectionChanged;
    report.state = selected;
    Report(report);
}

void cmObjectNode::GetHeightRange(float& minimum, float& maximum) const
{
    const float offset = GetZOffset();
    minimum = m_minZ == utFloatGrid::NoValue ? utFloatGrid::NoValue : m_minZ - offset;
    maximum = m_maxZ == utFloatGrid::NoValue ? utFloatGrid::NoValue : m_maxZ - offset;
    if (minimum > 0.0f && maximum > 0.0f)
        minimum = 0.0f;
    if (minimum < 0.0f && maximum < 0.0f)
        maximum = 0.0f;
}

// -- Reporting setters.

void cmObjectNode::SetName(std::string_view name)
{
    cmObjectNodeProperties::SetName(name);
    Report(cmNodeReport::NameChanged);
}

void cmObjectNode::SetId(const GUID& id)
{
    cmNodeReport report{};
    report.kind = cmNodeReport::IdChanged;
    report.oldId = m_id;
    cmObjectNodeProperties::SetId(id);
    Report(report);
}

void cmObjectNode::SetCombineMode(cmCombineMode mode)
{
    cmObjectNodeProperties::SetCombineMode(mode);
    Report(cmNodeReport::Changed);
}

void cmObjectNode::SetZOffset(float value)
{
    cmObjectNodeProperties::SetZOffset(value);
    ResetHeightRange();
}

void cmObjectNode::SetVisible(bool visible)
{
    const bool changed = IsVisible() != visible;
    cmObjectNodeProperties::SetVisible(visible);
    if (!changed)
        return;
    cmNodeReport report{};
    report.kind = cmNodeReport::VisibilityChanged;
    report.state = visible;
    Report(report);
}

void cmObjectNode::SetUseTilt(bool use)
{
    cmObjectNodeProperties::SetUseTilt(use);
    Report(cmNodeReport::Changed);
}

void cmObjectNode::SetUseFade(bool use)
{
    cmObjectNodeProperties::SetUseFade(use);
    Report(cmNodeReport::Changed);
}

bool cmObjectNode::SetTiltData(const gePoint2& point1, const gePoint2& point2, double angle)
{
    if (!cmObjectNodeProperties::SetTiltData(point1, point2, angle))
        return false;
    Report(cmNodeReport::Changed);
    return true;
}

bool cmObjectNode::SetFadeData(const gePoint2& point1, const gePoint2& point2, double amount)
{
    if (!cmObjectNodeProperties::SetFadeData(point1, point2, amount))
        return false;
    Report(cmNodeReport::Changed);
    return true;
}

void cmObjectNode::SetZScale(float scale)
{
    if (scale != 0.0f)
        m_zScale = scale;
    ResetHeightRange();
}

void cmObjectNode::SetParent(cmGroupNode* parent)
{
    m_parent = parent;
    m_parentId = parent ? parent->GetId() : GUID::Null();
}

bool cmObjectNode::SetColourMode(int32_t mode)
{
    switch (mode) {
    case 0:
    case 1: m_colourMode = mode; return true;
    case 2:
    case 3:
        if (mode == 2 ? HasTextureImage() : IsKindOf(CALVORA_CLASS(cmGroupNode))) {
            m_colourMode = mode;
            return true;
        }
        m_colourMode = 0;
        return false;
    default: return false;
    }
}

void cmObjectNode::CopyFrom(const cmObjectNode* source)
{
    if (!source || source == this)
        return;
    m_colour = source->m_colour;
    SetZScale(source->m_zScale);
    cmObjectNodeProperties::SetZOffset(source->GetZOffset());
    ResetHeightRange();
    // The placement as the plain property update: copying reports nothing.
    m_localToWorld = source->m_localToWorld;
    m_worldToLocal = m_localToWorld.inverse();
    UpdateXYScale();
    SetColourMode(source->m_colourMode);
    m_useTilt = source->m_useTilt;
    m_tiltPoint1 = source->m_tiltPoint1;
    m_tiltPoint2 = source->m_tiltPoint2;
    m_tiltAngle = source->m_tiltAngle;
    if (source->m_tiltPlane)
        m_tiltPlane = std::make_unique<gePlane>(*source->m_tiltPlane);
    m_useFade = source->m_useFade;
    m_fadePoint1 = source->m_fadePoint1;
    m_fadePoint2 = source->m_fadePoint2;
    m_fadeAmount = source->m_fadeAmount;
    if (source->m_fadePlane)
        m_fadePlane = std::make_unique<gePlane>(*source->m_fadePlane);
    m_combineMode = source->m_combineMode;
    m_name = source->m_name;
}

// -- Placement.

void cmObjectNode::SetTransform(const geMatrix3& m, bool notify)
{
    m_localToWorld = m;
    m_worldToLocal = m.inverse();
    const float oldScale = m_xyScale;
    UpdateXYScale();
    m_tiltAngle *= oldScale == 0.0f ? 1.0 : static_cast<double>(m_xyScale / oldScale);
    // The planes follow the node: the same node-local points, handed over in the parent's frame.
    if (m_tiltPlane) {
        gePoint2 a, b;
        GetTiltData(a, b, nullptr);
        SetTiltData(a, b, m_tiltAngle);
    }
    if (m_fadePlane) {
        gePoint2 a, b;
        GetFadeData(a, b, nullptr);
        SetFadeData(a, b, m_fadeAmount);
    }
    if (!notify)
        return;
    cmObjectNode* top = this;
    for (int steps = 0; top->GetParent(); ++steps) {
        if (steps >= MaxTreeDepth) {
            ShowMessage("ObjectNode::SetTransform - Internal Tree Error", PlainInformation);
            return;
        }
        top = top->GetParent();
    }
    top->UpdateWorldBounds();
}

void cmObjectNode::Transform(const geMatrix3& m, bool notify)
{
    SetTransform(m * m_localToWorld, notify);
    if (!m_parent)
        return;
    cmNodeReport report{};
    report.kind = cmNodeReport::Transformed;
    report.matrix = m;
    Report(report);
}

void cmObjectNode::UpdateWorldBounds()
{
    m_worldBounds.reset();
    ComputeWorldBounds(m_worldBounds);
}

bool cmObjectNode::GetRealWorldBounds(geBox2& box, geMatrix3& ancestors) const
{
    box.reset();
    if (m_localBounds.isUnset() || m_worldBounds.isUnset())
        return false;
    ancestors = geMatrix3::identity();
    int steps = 0;
    for (const cmGroupNode* group = m_parent; group; group = group->GetParent()) {
        if (++steps > MaxTreeDepth) {
            ShowMessage("ObjectNode::GetRealWorldBounds - Internal Tree Error", PlainInformation);
            return false;
        }
        // Parent first: each further ancestor maps the frame it holds the chain in.
        ancestors = group->GetLocalToWorld() * ancestors;
    }
    box = MapBox(ancestors * m_localToWorld, m_localBounds);
    return true;
}

// -- Evaluation.

float cmObjectNode::GetHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility,
                              bool includedOnly, k3dColourSetterMap* owners, int column, int row) const
{
    if (!ignoreVisibility && !IsVisible())
        return height;
    if (includedOnly && !IsIncluded() && m_parent)
        return height;
    if (!m_worldBounds.isInsideOrOn(point, 0.0))
        return height;
    return GetLocalHeight(m_worldToLocal * point, height, colour, ignoreVisibility, includedOnly, owners, column, row);
}

float cmObjectNode::GetLocalHeight(const gePoint2&, float height, uint32_t*, bool, bool, k3dColourSetterMap*, int,
                                   int) const
{
    return height;
}

// -- The archive form.

void cmObjectNode::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(12) << m_id << m_empty << static_cast<int32_t>(m_combineMode);
        SerializeGeMatrix3(ar, m_localToWorld);
        SerializeGeMatrix3(ar, m_worldToLocal);
        ar.WriteObject(m_parent);
        SerializeGeBox2(ar, m_localBounds);
        SerializeGeBox2(ar, m_worldBounds);
        ar << m_zScale << m_zOffset;
        ar.WriteObject(m_parameters.get());
        ar << m_colour << m_colour << m_xyScale;
        ar << m_useTilt << m_tiltAngle << m_tiltPoint1 << m_tiltPoint2;
        ar << m_useFade << m_fadeAmount << m_fadePoint1 << m_fadePoint2;
        ar << m_name << m_visible << m_colourMode << m_previewId << m_minZ << m_maxZ << m_reserved;
        return;
    }

    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 12, "cmObjectNode");
    int32_t mode = 0;
    ar >> m_id >> m_empty >> mode;
    m_combineMode = static_cast<cmCombineMode>(mode);
    SerializeGeMatrix3(ar, m_localToWorld);
    SerializeGeMatrix3(ar, m_worldToLocal);
    SerialObject* parent = ar.ReadObject(CALVORA_CLASS(cmGroupNode));
    if (ar.LastReadWasNew()) {
        cmTreeReadScope* scope = t_treeReadScope;
        if (scope && !scope->m_group) {
            // The root's copy has no parent of its own; a link read for it could name a group
            // that a refused read deletes before this one goes.
            scope->m_group.reset(static_cast<cmGroupNode*>(parent));
            scope->m_group->SetParent(nullptr);
        } else {
            // Trees are written from the root, so a parent is always met before its children. A
            // node stored on its own with its parent still attached brings that parent along,
            // which then does not hold the node: nothing could own it.
            delete parent;
            throw SerializeError("cmObjectNode::Serialize - the parent group is not in the archive");
        }
    }
    SetParent(static_cast<cmGroupNode*>(parent));
    SerializeGeBox2(ar, m_localBounds);
    SerializeGeBox2(ar, m_worldBounds);
    ar >> m_zScale >> m_zOffset;
    SerialObject* list = ar.ReadObject(CALVORA_CLASS(utParameterList));
    m_parameters.reset(ar.LastReadWasNew() ? static_cast<utParameterList*>(list) : nullptr);
    if (version >= 2)
        ar >> m_colour;
    if (version >= 3) {
        uint32_t again;
        ar >> again;
    }
    if (version >= 4)
        ar >> m_xyScale;
    if (version >= 5) {
        ar >> m_useTilt >> m_tiltAngle >> m_tiltPoint1 >> m_tiltPoint2;
        ar >> m_useFade >> m_fadeAmount >> m_fadePoint1 >> m_fadePoint2;
        m_tiltPlane.reset();
        m_fadePlane.reset();
        if (m_useTilt && !m_tiltPoint1.isUnset() && !m_tiltPoint2.isUnset() && m_tiltAngle != 0.0) {
            gePoint2 a, b;
            GetTiltData(a, b, nullptr);
            double angle = m_tiltAngle;
            if (version < 9) {
                // Older angles gave the rise per local unit; the present ones per world unit.
                const double sine = std::sin(angle * geDegToRad) / DirectionScale(a, b);
                angle = std::asin(std::clamp(sine, -1.0, 1.0)) / geDegToRad;
            }
            cmObjectNodeProperties::SetTiltData(a, b, angle);
        }
        if (m_useFade && !m_fadePoint1.isUnset() && !m_fadePoint2.isUnset() && m_fadeAmount != 0.0) {
            gePoint2 a, b;
            GetFadeData(a, b, nullptr);
            cmObjectNodeProperties::SetFadeData(a, b, m_fadeAmount);
        }
    }
    if (version >= 6)
        ar >> m_name;
    else
        m_name = m_id.ToString(GUID::TextForm::PlainLower); // the default name of the stored id
    if (version >= 7)
        ar >> m_visible;
    if (version >= 8) {
        ar >> m_colourMode;
    } else if (m_colour == cmNoColour) {
        m_colourMode = 0;
        m_colour = 0x7F7F7F;
    } else {
        m_colourMode = 1;
    }
    if (version >= 10) {
        ar >> m_previewId;
    } else if (m_parameters && m_parameters->Exists("ASSOCIATED_PREVIEW", utParameter::Guid)) {
        m_previewId = m_parameters->GetGuid("ASSOCIATED_PREVIEW", GUID::Null(), false);
        m_parameters->Remove("ASSOCIATED_PREVIEW", utParameter::Guid);
        if (m_parameters->IsEmpty())
            m_parameters.reset();
    }
    if (version >= 11)
        ar >> m_minZ >> m_maxZ;
    if (version >= 12)
        ar >> m_reserved;
}
