/*
 * Converts feed rates between unit codes and keeps one tool's cutting data: copying with a length
 * conversion, the settings walk, validation and the archive record. Lengths follow the m_inMM
 * flag, so Assign is the step that rescales them, while rates travel with their own unit code and
 * change only through ConvertRate. Settings are read and written through one shared row list,
 * WalkParameters. The archive record grows at its end, and Serialize uses the stored version to
 * decide how far to read.
 */
#include "tools/mcToolData.h"

#include <array>
#include <optional>

#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"

CALVORA_IMPLEMENT_SERIAL(mcToolData, SerialObject, 1)

namespace {

// Stored first in every record. A new field needs a higher number here, a write after the last one
// in Serialize and a matching version test at the end of its reading branch.
constexpr int32_t kDataVersion = 5;
constexpr const char* kLockedParameter = "ToolIsLocked";
constexpr int32_t kBoolType = 2; // parameter type of Booleans
// Flags of a plain information message.
constexpr unsigned kInfoMessage = 128;

// Indexed directly by rate code, so the order has to follow mcRateUnits from 0 to 5.
constexpr std::string_view kRateKeys[] = {"IDS_MM_SEC",     "IDS_MM_MIN",     "IDS_M_MIN",
                                          "IDS_INCHES_SEC", "IDS_INCHES_MIN", "IDS_FEET_MIN"};

bool IsRateCode(int32_t code) { return code >= RateMMPerSec && code <= RateFeetPerMin; }

// RateMMPerSec lands in the default branch because it needs no change. Example: 60 inches/min
// gives 60 * 25.4 / 60 = 25.4 mm/sec.
double ToMMPerSec(double v, int32_t code)
{
    switch (code) {
    case RateMMPerMin: return v / 60.0;
    case RateMPerMin: return v * 1000.0 / 60.0;
    case RateInchesPerSec: return v * kMillimetresPerInch;
    case RateInchesPerMin: return v * kMillimetresPerInch / 60.0;
    case RateFeetPerMin: return v * kMillimetresPerInch * 12.0 / 60.0;
    default: return v;
    }
}

// The inverse of ToMMPerSec, case by case. Example: 25.4 mm/sec to feet/min is 1 inch/sec, divided
// by 12 and times 60, which is 5.
double FromMMPerSec(double v, int32_t code)
{
    switch (code) {
    case RateMMPerMin: return v * 60.0;
    case RateMPerMin: return v / 1000.0 * 60.0;
    case RateInchesPerSec: return v * kInchesPerMillimetre;
    case RateInchesPerMin: return v * kInchesPerMillimetre * 60.0;
    case RateFeetPerMin: return v * kInchesPerMillimetre / 12.0 * 60.0;
    default: return v;
    }
}

} // namespace

std::string GetRateUnitsText(int32_t rateUnits)
{
    if (!IsRateCode(rateUnits))
        return "?";
    // Looked up once: a language table loaded later does not change a text already shown.
    static std::array<std::optional<std::string>, 6> texts;
    std::optional<std::string>& text = texts[static_cast<size_t>(rateUnits)];
    // The optional tells a code not yet looked up from one whose text came back empty, so an empty
    // text is not fetched again.
    if (!text)
        text = mcLoadStringByKey(kRateKeys[rateUnits]);
    return *text;
}

double ConvertRate(double value, int32_t from, int32_t to)
{
    // Equal codes skip the trip through mm/sec and its rounding. An unknown code must stop here,
    // because both helpers would otherwise treat it as mm/sec in their default branch.
    if (from == to || !IsRateCode(from) || !IsRateCode(to))
        return value;
    return FromMMPerSec(ToMMPerSec(value, from), to);
}

// ---------------------------------------------------------------------------------------------

mcToolData::mcToolData(const mcToolData& other) : SerialObject(), utParameterObject() { Assign(other, other.m_inMM); }

mcToolData& mcToolData::operator=(const mcToolData& other)
{
    if (this != &other)
        Assign(other, other.m_inMM);
    return *this;
}

mcToolData::~mcToolData() = default;

void mcToolData::Assign(const mcToolData& other, bool metric)
{
    if (this == &other) {
        // Assigning a tool to itself matters only when the units change. The copy keeps the old
        // units and is a different object, so the inner call takes the normal path below and never
        // copies the parameter list onto itself.
        if (metric != m_inMM) {
            mcToolData copy(other);
            Assign(copy, metric);
        }
        return;
    }
    m_name = other.m_name;
    m_inMM = other.m_inMM;
    m_diameter = other.m_diameter;
    m_stepdown = other.m_stepdown;
    m_stepover = other.m_stepover;
    m_clearStepover = other.m_clearStepover;
    m_feedRate = other.m_feedRate;
    m_plungeRate = other.m_plungeRate;
    m_rateUnits = other.m_rateUnits;
    m_spindleSpeed = other.m_spindleSpeed;
    m_toolNumber = other.m_toolNumber;
    // Tested against other's flag, since the lengths just copied are still in other's units.
    // Example: a 0.25 inch diameter taken as metric becomes 6.35, while a feed rate of 100
    // inches/min stays 100 with its code.
    if (metric != other.m_inMM) {
        const double factor = metric ? kMillimetresPerInch : kInchesPerMillimetre;
        m_diameter *= factor;
        m_stepdown *= factor;
        m_stepover *= factor;
        m_clearStepover *= factor;
    }
    m_inMM = metric;
    m_notes = other.m_notes;
    m_groupPath = other.m_groupPath;
    GetParameters().Copy(&other.GetParameters());
}

bool mcToolData::IsLocked() const
{
    // GetBool is reached only when Find has returned a Boolean parameter of this name; otherwise
    // the answer is false. The cast is there because GetBool is called on a non-const list.
    const utParameter* locked = GetParameters().Find(kLockedParameter, kBoolType);
    return locked && const_cast<utParameterList&>(GetParameters()).GetBool(kLockedParameter, false, false);
}

void mcToolData::SetLocked(bool locked) { SetBool(kLockedParameter, locked); }

// The tool's remembered parameters under a form's section, in the order they are written.
template <class Self, class Walk> void mcToolData::WalkParameters(Self& self, Walk& walk)
{
    // Saving passes a const tool and loading a mutable one, so both directions share these keys.
    // Renaming a key here makes values saved under the old name count as missing.
    walk.Bool("ToolInMM", self.m_inMM);
    walk.Double("ToolDia", self.m_diameter);
    walk.Double("Stepdown", self.m_stepdown);
    // Must stay ahead of ClearStepover, whose fallback is read from m_stepover at that call. In
    // the other order a missing key would take the stepover held before the load.
    walk.Double("Stepover", self.m_stepover);
    // Settings written before the clearance stepover existed clear with the stepover.
    walk.Double("ClearStepover", self.m_clearStepover, self.m_stepover);
    walk.Double("FeedRate", self.m_feedRate);
    walk.Double("PlungeRate", self.m_plungeRate);
    walk.Int("RateUnits", self.m_rateUnits);
    walk.Int("SpindleSpeed", self.m_spindleSpeed);
    walk.Int("ToolNumber", self.m_toolNumber);
}

void mcToolData::WriteParameters(std::string_view section) const
{
    utSettingsSave walk(section);
    WalkParameters(*this, walk);
}

void mcToolData::ReadParameters(std::string_view section)
{
    utSettingsLoad walk(section);
    WalkParameters(*this, walk);
}

bool mcToolData::Validate(bool showMessage, bool checkStepover, bool checkClearStepover, std::string* errorText,
                          bool skipDiameterAndStepdown) const
{
    std::string lines;
    if (!skipDiameterAndStepdown) {
        if (m_diameter <= 0.0)
            lines += mcLoadStringByKey("IDS_INVALID_TOOL_DIA");
        if (m_stepdown <= 0.0)
            lines += mcLoadStringByKey("IDS_INVALID_TOOL_DEPTH");
    }
    if (checkStepover) {
        // A stepover equal to the diameter passes: with diameter 6, 6.0 is accepted and 6.1 is
        // not. The clearance stepover is looked at only after the stepover passed, so the pair
        // adds one line at most. The diameter is the limit even when its own check is skipped.
        if (m_stepover <= 0.0 || m_stepover > m_diameter)
            lines += mcLoadStringByKey("IDS_INVALID_TOOL_STEPOVER_99");
        else if (checkClearStepover && (m_clearStepover <= 0.0 || m_clearStepover > m_diameter))
            lines += mcLoadStringByKey("IDS_INVALID_TOOL_CLEARANCE_STEPOVER_99");
    }
    if (m_feedRate <= 0.0)
        lines += mcLoadStringByKey("IDS_INVALID_TOOL_FEED_RATE");
    if (m_plungeRate <= 0.0)
        lines += mcLoadStringByKey("IDS_INVALID_TOOL_PLUNGE_RATE");
    // Zero is accepted here, unlike the rates above, which must be positive.
    if (m_spindleSpeed < 0)
        lines += mcLoadStringByKey("IDS_INVALID_TOOL_SPINDLE");

    if (errorText)
        *errorText += lines;
    if (lines.empty())
        return true;
    if (showMessage)
        ShowMessage(mcLoadStringByKey("IDS_INVALID_TOOL") + lines, kInfoMessage);
    return false;
}

void mcToolData::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kDataVersion << m_inMM << m_diameter << m_stepdown << m_stepover << m_feedRate << m_plungeRate
           << m_rateUnits << m_spindleSpeed << m_toolNumber;
        // The length counts the terminator, which keeps a missing name (0) apart from an empty one
        // (1). "Abc" is stored as 4 bytes.
        if (m_name) {
            ar << static_cast<int32_t>(m_name->size() + 1);
            ar.Write(m_name->c_str(), m_name->size() + 1);
        } else {
            ar << int32_t(0);
        }
        // From here on the fields stand in the order in which versions 2 to 5 added them; the
        // reading branch depends on that order.
        ar << m_clearStepover;
        ParametersSerialize(ar);
        ar << m_notes << m_groupPath;
        return;
    }

    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 0, kDataVersion, "mcToolData");
    ar >> m_inMM >> m_diameter >> m_stepdown >> m_stepover >> m_feedRate >> m_plungeRate >> m_rateUnits >>
        m_spindleSpeed >> m_toolNumber;
    int32_t nameBytes = 0;
    ar >> nameBytes;
    // A name comes from outside: its length is bounded and its last byte must end it.
    if (nameBytes < 0 || nameBytes > kMaxNameBytes)
        throw SerializeError("mcToolData::Serialize - bad name");
    if (nameBytes > 0) {
        std::string bytes(static_cast<size_t>(nameBytes), '\0');
        ar.Read(bytes.data(), bytes.size());
        if (bytes.back() != '\0')
            throw SerializeError("mcToolData::Serialize - bad name");
        // Cuts at the first zero, so the five bytes "AB", zero, "C", zero give "AB". The check
        // above guarantees that find succeeds.
        bytes.resize(bytes.find('\0'));
        m_name = std::move(bytes);
    }
    // Set before the version test, so records of version 0 and 1 end up with their stepover and
    // later ones overwrite it.
    m_clearStepover = m_stepover;
    if (version >= 2)
        ar >> m_clearStepover;
    if (version >= 3)
        ParametersSerialize(ar);
    if (version >= 4)
        ar >> m_notes;
    if (version >= 5)
        ar >> m_groupPath;
}
