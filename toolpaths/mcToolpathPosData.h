#pragma once
// mcToolpathPosData: where the tool travels between cuts and where it starts and ends. The two
// gaps are heights above the material surface (the safe height for rapid moves, the start height
// where a plunge changes from rapid to feed); the home point is in job coordinates and home A in
// degrees. Lengths are in the record's own units (InMM); a record is constructed in the job's
// units and converted to them whenever it is read.
//
// Heights in the job's Z frame go through the job's material block (its Z origin); without a
// block the surface is Z 0.

#include <string_view>

#include "platform/Archive.h"

class mcToolpathPosData : public SerialObject {
    CALVORA_DECLARE_SERIAL(mcToolpathPosData)
public:
    // Millimetre job: gaps 6, home (0, 0, 20); inch job: gaps 0.2, home (0, 0, 0.8); home A 0.
    mcToolpathPosData();
    mcToolpathPosData(const mcToolpathPosData&) = default;
    mcToolpathPosData& operator=(const mcToolpathPosData&) = default;

    bool IsInMM() const { return m_inMM; }
    double GetSafeZGap() const { return m_safeZGap; }
    double GetStartZGap() const { return m_startZGap; }
    float GetHomeX() const { return m_homeX; }
    float GetHomeY() const { return m_homeY; }
    float GetHomeZ() const { return m_homeZ; }
    float GetHomeA() const { return m_homeA; }
    void SetHome(float x, float y, float z, float a = 0.0f);

    // The safe height in the job's Z frame.
    double GetSafeZ() const;
    // The start height in the job's Z frame for a cut at depth (below the surface): the start
    // gap above that depth, so 0 gives the start gap above the surface.
    double GetStartZ(double depth) const;

    // Converts gaps and home X, Y, Z when the units change, by 25.4 or 0.03937007874 rounded to
    // float first (home A stays).
    void SetUnits(bool inMM);
    // The absolute value; the start gap is cut to the safe gap when larger.
    void SetSafeZGap(double value);
    // The absolute value, cut to the safe gap when larger.
    void SetStartZGap(double value);
    // A safe gap of 0 or less becomes 5 (millimetres) or 0.2 (inches) and the start gap is cut to
    // it; otherwise a home Z below the safe height is raised to it.
    void Validate();
    // Same units, gaps and home point within tolerance, home A within 0.001.
    bool Equals(const mcToolpathPosData& other, double tolerance) const;

    // "InMM", "SafeZGap", "StartZGap", "HomeX", "HomeY", "HomeZ", "HomeA" of a profile section.
    void WriteSettings(std::string_view section) const;
    // Reads the same keys (the current values as defaults), then converts to the job's units.
    void ReadSettings(std::string_view section);

    // The program-wide default record, made with the constructor's defaults on first use.
    static mcToolpathPosData* GetDefaultInstance();
    // Copies the default, converted to the job's units first, into target.
    static void GetDefault(mcToolpathPosData& target);
    static void FreeDefault();
    // The default record re-reads its settings from the profile section "Material", where the
    // position form keeps them (a new job prepared by the start page starts from them).
    static void ReadProgramDefaults();

    // Version 2. Reading converts to the job's units; a newer version throws
    // "mcToolpathPosData::Serialize - wrong version".
    void Serialize(Archive& ar) override;

private:
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    bool m_inMM = true;
    double m_safeZGap = 6.0;
    double m_startZGap = 6.0;
    float m_homeX = 0.0f;
    float m_homeY = 0.0f;
    float m_homeZ = 20.0f;
    float m_homeA = 0.0f;
};
