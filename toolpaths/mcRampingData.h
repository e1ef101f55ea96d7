#pragma once
// mcRampingData: how a tool enters the material on a slope instead of plunging straight down.
// Kept in a toolpath's parameter list under "_mcrd" keys and in the editing form's profile
// section under "ramping" keys; lengths follow the job's units and are converted when read from a
// store written in the other units. ComputeRamp sizes the ramp of one contour for one depth step.

#include <cstdint>
#include <string_view>

class kdContour;
class utParameterObject;
struct mcMoveWriteCursor;

class mcRampingData {
public:
    enum Type : int32_t { OneWay = 0, Zigzag = 1, Spiral = 2 };
    enum Constraint : int32_t { ByDistance = 0, ByAngle = 1 };

    // Distances of 100 mm, or 4 inches, by the job's units at construction.
    mcRampingData();
    mcRampingData(const mcRampingData& other) = default;
    // Every field but m_newerVersion, which stays with the record it belongs to.
    mcRampingData& operator=(const mcRampingData& other);

    // True when list is not null and holds the int key "_mcrdVersion".
    static bool IsPresent(const utParameterObject* list);

    // Version 1, the units, then the fields in stored order; false for a null target.
    bool Write(utParameterObject* target) const;
    // False, the record unchanged, for a null source or one without "_mcrdVersion". Missing keys
    // are appended with the current values; the two distances are converted when "_mcrdInMM"
    // differs from the job's units.
    bool Read(utParameterObject* source);

    // The form's remembered values under "ramping" keys; nothing for an empty section.
    void WriteToProfile(std::string_view section) const;
    void ReadFromProfile(std::string_view section);

    // Ramping along the whole contour: a spiral, or a one-way ramp by a distance of 0 or less.
    bool IsWholeContourRamp() const;

    struct Ramp {
        double rampLength = 0.0;
        bool zigzag = false;
        int32_t cycles = 0;
        bool onLeadIn = false; // one way along the contour's lead-in
    };
    // The ramp of contour for a pass that descends step; leadTolerance measures lead-in spans (0
    // or less: the contour's own tolerance). An open contour (not closed, or led by a lead-in
    // span) is ramped as a zigzag unless allowOneWayOnOpen. False, with an empty result, when
    // ramping is off, the contour is shorter than 1 mm or the step is below 0.01 mm (in the job's
    // units); the caller then plunges. An angle outside 0 to 89 degrees is set to 45 here.
    bool ComputeRamp(const kdContour& contour, double step, double leadTolerance, bool allowOneWayOnOpen, Ramp& ramp);

    // The zigzag ramp from the cursor, standing above the start of the cut at the previous pass
    // height z0, down to z1: cycles times a forward leg along piece (an open contour starting at
    // the cut's start) and a backward leg back, each descending (z0 - z1) / (2 cycles) over
    // rampLength of travel, never below the piece's own Z. Every move is an mrPlunge; points
    // within the link tolerance of the cursor are skipped. Returns the new offset; buffer may be
    // null (size pass). Nothing is written for fewer than one cycle.
    static int32_t WriteZigzagRamp(const kdContour& piece, double z0, double z1, double rampLength, int32_t cycles,
                                   mcMoveWriteCursor& cursor, uint8_t* buffer, int32_t offset);

    bool m_doRamping = false;
    int32_t m_rampingType = OneWay;
    int32_t m_rampingConstraint = ByDistance;
    double m_rampingDistance;
    double m_rampingAngle = 20.0; // degrees
    double m_rampingAngleMaxDistance;
    bool m_rampOnLeadIn = false;
    bool m_newerVersion = false; // the stored version was newer than this program's

private:
    // The angle made sound in the record, returned as its tangent.
    double ClampedAngleTangent();
};
