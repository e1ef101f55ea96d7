#include "toolpaths/mcPocketParameterData.h"

#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcRecordFields.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {
constexpr int k2dToleranceKind = 1;

// Behind the shared keys: the pocket's own rows, then the engraving rows and the simulation
// colour, which keep the shared record's display values.
using R = mcPocketParameterData;
constexpr mcRecordField<R> kPocketFields[] = {
    {"PocketMode", &R::m_pocketMode, 6},
    {"DoRaster", &R::m_doRaster, 2},
    {"RasterAngle", &R::m_rasterAngle, 2},
    {"Do2ndRaster", &R::m_do2ndRaster, 2},
    // Over the shared record's profile type, under the same key.
    {"ProfileType", &R::m_pocketProfileType, 2},
    {"RasterAllowance", &R::m_rasterAllowance, 2, mcLength},
    {"DoRamping", &R::m_doRamping, 2},
    {"RampDistance", &R::m_rampDistance, 2, mcLength},
    {"ProjectToolpath", &R::m_projectToolpath, 4},
    {"UseSelectionOrder", &R::m_useSelectionOrder, 9},
    {"UseAreaClearTool", &R::m_useAreaClearTool, 5},
    // Read last, by Read itself: their defaults are the first colour's.
    {"2ndSimColourMode", &R::m_secondSimColourMode, 8, mcLater},
    {"2ndSimColour", &R::m_secondSimColour, 8, mcLater},
};
constexpr mcRecordField<R> kColourFields[] = {
    {"SimColourMode", &R::m_displayInt3, 7},
    {"SimColour", &R::m_displayColour, 7},
};
constexpr auto kFields =
    mcJoinFields(std::to_array(kPocketFields), mcEngravingFields<R>(3), std::to_array(kColourFields));
constexpr mcRecordTable<R> kTable{"_pkpd", R::kVersion, kFields};
} // namespace

mcPocketParameterData::mcPocketParameterData() : m_rampDistance(IsMetric() ? 25.0 : 1.0)
{
    m_tolerance = mcToolpathSettings::GetDefaultTolerance(IsMetric(), k2dToleranceKind);
}

bool mcPocketParameterData::IsPresent(utParameterObject* list) { return kTable.IsPresent(list); }

bool mcPocketParameterData::Write(utParameterObject* target) const { return kTable.WriteKind(*this, target); }

bool mcPocketParameterData::Read(utParameterObject* source)
{
    const std::optional<int32_t> version = kTable.ReadKind(*this, source);
    if (!version)
        return false;
    if (*version >= 2)
        m_profileType = m_pocketProfileType;
    // A list from before the second colour gives it the first colour's settings; a second colour
    // the record has already is kept.
    if (m_secondSimColourMode == 0 && *version >= 8) {
        m_secondSimColourMode = m_displayInt3;
        m_secondSimColour = static_cast<int32_t>(m_displayColour);
        mcRecordKeys keys(source, kTable.prefix, *version);
        kTable.ReadFields(*this, keys, mcFieldPass::Later);
    }
    return true;
}
