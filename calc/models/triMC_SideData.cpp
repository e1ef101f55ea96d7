#include "calc/models/triMC_SideData.h"

#include <algorithm>

CALVORA_IMPLEMENT_SERIAL(triMC_HintList, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(triMC_SideData, triMC_HintList, 1)
CALVORA_IMPLEMENT_SERIAL(triMC_SideDataArray, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(triMachiningDepths, SerialObject, 1)

namespace {
constexpr int32_t kHintListVersion = 1;
constexpr int32_t kSideDataVersion = 2;
constexpr int32_t kSideArrayVersion = 1;
constexpr int32_t kDepthsVersion = 2;
} // namespace

triMC_HintList::~triMC_HintList() { Clear(); }

bool triMC_HintList::GetHint(int32_t type, double* value) const
{
    const auto it = std::find_if(m_hints.begin(), m_hints.end(), [type](const auto& h) { return h.first == type; });
    if (it == m_hints.end())
        return false;
    if (value)
        *value = it->second;
    return true;
}

void triMC_HintList::SetHint(int32_t type, double value)
{
    const auto it = std::find_if(m_hints.begin(), m_hints.end(), [type](const auto& h) { return h.first == type; });
    if (it != m_hints.end())
        it->second = value;
    else
        m_hints.emplace_back(type, value);
}

bool triMC_HintList::MergeHints(const triMC_HintList& other)
{
    // A copy first: merging a list into itself must not walk a vector that grows.
    const std::vector<std::pair<int32_t, double>> hints = other.m_hints;
    for (const auto& [type, value] : hints)
        SetHint(type, value);
    return true;
}

void triMC_HintList::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kHintListVersion << static_cast<int32_t>(m_hints.size());
        for (const auto& [type, value] : m_hints)
            ar << type << value;
        return;
    }
    int32_t version = 0, count = 0;
    ar >> version;
    CheckVersion(version, 1, kHintListVersion, "triMC_HintList");
    ar >> count;
    // One by one, so a damaged count ends at the archive's end rather than in an allocation.
    for (int32_t i = 0; i < count; ++i) {
        int32_t type = 0;
        double value = 0.0;
        ar >> type >> value;
        if (static_cast<uint32_t>(type) <= static_cast<uint32_t>(kLastHintType))
            m_hints.emplace_back(type, value);
    }
}

triMC_SideData::~triMC_SideData() = default;

void triMC_SideData::Serialize(Archive& ar)
{
    triMC_HintList::Serialize(ar);
    ParametersSerialize(ar);
    if (ar.IsStoring()) {
        ar << kSideDataVersion << m_sideCode << m_a << m_homeA;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kSideDataVersion, "triMC_SideData");
    ar >> m_sideCode >> m_a;
    if (version >= 2)
        ar >> m_homeA;
    else
        m_homeA = m_a;
}

triMC_SideDataArray::~triMC_SideDataArray() { Clear(); }

void triMC_SideDataArray::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kSideArrayVersion << static_cast<int32_t>(m_sides.size());
        for (const auto& side : m_sides)
            ar.WriteObject(side.get());
        return;
    }
    Clear();
    int32_t version = 0, count = 0;
    ar >> version;
    CheckVersion(version, 1, kSideArrayVersion, "triMC_SideDataArray");
    ar >> count;
    for (int32_t i = 0; i < count; ++i) {
        triMC_SideData* side = ar.ReadObjectAs<triMC_SideData>();
        // A back reference names a side data owned already: never take it twice.
        if (side && ar.LastReadWasNew())
            m_sides.emplace_back(side);
    }
}

void triMachiningDepths::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kDepthsVersion << m_value;
        for (double d : m_depths)
            ar << d;
        ar << m_flag;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kDepthsVersion, "triMachiningDepths");
    ar >> m_value;
    for (double& d : m_depths)
        ar >> d;
    if (version >= 2)
        ar >> m_flag;
    else
        m_flag = true;
}
