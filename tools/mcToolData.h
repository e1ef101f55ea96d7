#pragma once
// mcToolData: the cutting data of one tool: units, diameter, stepdown and stepovers, feed and
// plunge rates in their own rate units, spindle speed, tool number, name, notes and the group
// path of the database groups around it, with a named-parameter list for further values (the
// lock flag). Lengths are in millimetres when m_inMM is set, else inches; rates are never
// converted with the units flag, they carry their rate units.
//
// The name is the system code page's text (UTF-8 here) and may be missing; notes and group path
// are texts that are always present (empty by default).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/params/utParameterObject.h"
#include "platform/Archive.h"

// Rate units codes of feed and plunge rates.
enum mcRateUnits : int32_t {
    RateMMPerSec = 0,
    RateMMPerMin = 1,
    RateMPerMin = 2,
    RateInchesPerSec = 3,
    RateInchesPerMin = 4,
    RateFeetPerMin = 5,
};

// The text of a rate units code ("mm/sec" ... "feet/min"), looked up once per code; "?" for any
// other code.
std::string GetRateUnitsText(int32_t rateUnits);
// The value converted between rate units through mm/sec; unchanged when the codes are equal or
// either lies outside 0..5.
double ConvertRate(double value, int32_t from, int32_t to);

class mcToolData : public SerialObject, public utParameterObject {
    CALVORA_DECLARE_SERIAL(mcToolData)
public:
    // Every number 0, inches, no name, empty texts and parameters.
    mcToolData() = default;
    // Assign (other, other's units).
    mcToolData(const mcToolData& other);
    mcToolData& operator=(const mcToolData& other);
    ~mcToolData() override;

    // Takes every value of other; lengths (diameter, stepdown, stepover, clearance stepover) are
    // converted when metric differs from other's units, and the units flag becomes metric. Rates
    // are copied as they are. The parameter list is replaced by clones of other's.
    void Assign(const mcToolData& other, bool metric);

    const std::optional<std::string>& GetName() const { return m_name; }
    // A copy of the text; none removes the name.
    void SetName(std::optional<std::string> name) { m_name = std::move(name); }
    // The "ToolIsLocked" parameter, false when absent.
    bool IsLocked() const;
    void SetLocked(bool locked);

    // The text of m_rateUnits (see GetRateUnitsText).
    std::string GetRateUnitsText() const { return ::GetRateUnitsText(m_rateUnits); }

    // The record's numbers in the program's settings under section (keys "ToolInMM", "ToolDia",
    // ...). Reading keeps the current value of every key that is missing; a missing
    // "ClearStepover" takes the stepover just read.
    void WriteParameters(std::string_view section) const;
    void ReadParameters(std::string_view section);

    // Checks the values, one line per problem in a fixed order (diameter, stepdown, stepover or
    // clearance stepover, feed, plunge, spindle). The lines are appended to *errorText when given;
    // with showMessage set a failure is also shown under the "Tool data is invalid" heading.
    // True when nothing failed. skipDiameterAndStepdown leaves those two unchecked.
    virtual bool Validate(bool showMessage, bool checkStepover, bool checkClearStepover, std::string* errorText,
                          bool skipDiameterAndStepdown) const;

    // Version 5. Reading a newer version throws "mcToolData::Serialize - wrong version"; a name
    // record that is negative, longer than kMaxNameBytes or not terminated by a zero throws
    // "mcToolData::Serialize - bad name". Fields newer than an older record keep their values;
    // an older record's clearance stepover is its stepover.
    void Serialize(Archive& ar) override;

    // Longest stored name accepted, terminator included; no editor makes one near it.
    static constexpr int32_t kMaxNameBytes = 64 * 1024;

    bool m_inMM = false;
    double m_diameter = 0.0;
    double m_stepdown = 0.0;
    double m_stepover = 0.0;
    double m_clearStepover = 0.0; // not positive: the stepover is used
    double m_feedRate = 0.0;
    double m_plungeRate = 0.0;
    int32_t m_rateUnits = RateMMPerSec;
    int32_t m_spindleSpeed = 0;
    int32_t m_toolNumber = 0;
    std::string m_notes;
    std::string m_groupPath; // outermost group first, joined by " | "

private:
    // The remembered parameters, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkParameters(Self& self, Walk& walk);
    std::optional<std::string> m_name;
};
