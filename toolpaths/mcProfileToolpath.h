#pragma once
// mcProfileToolpath: cuts along offset vectors (profiles, inlays, slots and flutes). Each contour
// is cut through the pass depths, entered by a plunge or by a zigzag, one-way or spiral ramp,
// lifted over holding tabs, with arcs written as arcs and, on request, every second pass of an
// open contour run backwards. The moves are built once, in the constructor (a size pass, then a
// write pass into a buffer of exactly that size), and are never rebuilt on load.
//
// Stored form (behind mcToolpath's): int32 version 2, the profile data's record, (2) Tolerance as
// a double. A version outside 1 to 2 throws "mcProfileToolpath::Serialize - wrong version";
// version 1 reads with Tolerance 0.

#include <memory>
#include <string>
#include <vector>

#include "toolpaths/mcToolpath.h"

class kdContourGroup;
class keEntityGroup;
class mcLeadData;
class mcRampingData;
class mcToolpathDepths;

// The profile toolpath's own settings and its pass depths.
//
// Record: int32 version 2, int32 ProfileType, int32 CutDirection, double Reserved, int32 count,
// count doubles (PassDepths), (2) one byte Oriented. A version outside 1 to 2 throws
// "mcProfileToolpathData::Serialize - wrong version", a negative count
// "mcProfileToolpathData::Serialize - bad count"; version 1 leaves Oriented true.
class mcProfileToolpathData {
public:
    static constexpr int32_t ArchiveVersion = 2;

    mcProfileToolpathData() = default;
    virtual ~mcProfileToolpathData() = default;
    mcProfileToolpathData(const mcProfileToolpathData&) = default;
    mcProfileToolpathData& operator=(const mcProfileToolpathData&) = default;

    // Every field but Name.
    void CopyFrom(const mcProfileToolpathData& other);
    // The start depth and, for every pass, its depth plus the start depth.
    void SetPassDepths(const mcToolpathDepths& depths);
    // Whether the paths must be reversed to cut in the asked direction.
    bool NeedsReverse() const;
    // Reading replaces the pass depths.
    virtual void Serialize(Archive& ar);

    std::string m_name;               // not stored, not used by the calculation
    int32_t m_profileType = 0;        // 0 outside, 1 inside, 2 on the vector
    int32_t m_cutDirection = 0;       // 0 or 1, from the profile record
    double m_reserved = 0.0;          // stored, never used
    double m_startDepth = 0.0;        // not stored
    std::vector<double> m_passDepths; // absolute (pass depth plus start depth), shallowest first
    bool m_oriented = true;           // the paths come oriented from the offsetting
};

// How the moves of a profile toolpath are built beside its data and records; the two pointers,
// when given, receive what the build tells.
struct mcProfileCutOptions {
    // Polygonises the passes, decides which arcs are flat and measures ramps on leads.
    double tolerance = 0.0;
    bool movableStart = false;                          // each closed contour may start where the previous one ended
    bool fluting = false;                               // only one-way ramps are cut
    bool alternateOpenPasses = false;                   // every second pass of an open contour runs backwards
    bool* leadsShortened = nullptr;                     // whether some leads were shortened or dropped
    std::unique_ptr<kdContourGroup>* preview = nullptr; // a copy of the paths cut, leads included, or none
};

class mcProfileToolpath : public mcToolpath {
    CALVORA_DECLARE_SERIAL(mcProfileToolpath)
public:
    static constexpr int32_t ArchiveVersion = 2;

    // Default profile data, Tolerance 0, no moves (for the job file).
    mcProfileToolpath();
    // Builds the moves from the paths (left as they are: the toolpath works on a copy) as the
    // options ask; the tolerance is kept as the toolpath's own.
    mcProfileToolpath(const std::string& name, std::unique_ptr<mcTool> tool, const mcProfileToolpathData& data,
                      const mcRampingData& ramping, const mcLeadData& leads, const mcToolpathPosData& posData,
                      const kdContourGroup* paths, std::unique_ptr<keEntityGroup> sourceVectors,
                      const mcProfileCutOptions& options);
    ~mcProfileToolpath() override;

    void Serialize(Archive& ar) override;

    const mcProfileToolpathData& GetProfileData() const { return m_profileData; }
    double GetTolerance() const { return m_tolerance; }

private:
    class Builder;

    mcProfileToolpathData m_profileData;
    double m_tolerance = 0.0;
};
