#pragma once
// mcDrillingToolpath: holes drilled at a list of points. For each point the tool travels above it
// at the safe height, drills down to the hole's bottom (the point's Z) in one plunge or in equal
// pecks, retracting fully to the retract height or partly by the retract gap between pecks,
// dwells at the bottom of every plunge when asked, and retracts to the safe height. A point whose
// bottom is the safe height is visited but not drilled.
//
// The moves are built once, in the constructor; reading a stored toolpath takes its stored move
// buffer and never rebuilds it.
//
// Stored form, version 2, behind the toolpath's own: int32 version, then the top height, the peck
// depth and (2+) the retract height as doubles. The retract gap, the dwell time and the
// full-retract flag are not stored and read as 0 and false. A version above 2 throws
// "mcDrillingToolpath::Serialize - wrong version".

#include <memory>
#include <string>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "toolpaths/mcToolpath.h"

class keEntityGroup;
class mcTool;

class mcDrillingToolpath : public mcToolpath {
    CALVORA_DECLARE_SERIAL(mcDrillingToolpath)
public:
    static constexpr int32_t ArchiveVersion = 2;
    // The peck depth the drilling form passes when pecking is off: one peck for any real hole.
    static constexpr double kSinglePeck = 99999.9;

    // For the job file: the stored values 0, no moves.
    mcDrillingToolpath();
    // Keeps a clone of the tool (none when tool is null) and the source vectors, lowers the
    // retract height to the position data's safe height when it lies above it and builds the
    // moves. A peck depth of 0 or less drills each hole in one plunge; a dwell time above 0 dwells
    // at every plunge's bottom. Without memory for the moves, or when the pecks would not fit in
    // one buffer, the toolpath has none.
    mcDrillingToolpath(const std::string& name, const mcTool* tool, const std::vector<gePoint3>& points,
                       const mcToolpathPosData& posData, double topZ, double peckDepth, double retractZ,
                       double retractGap, bool fullRetract, double dwellTime,
                       std::unique_ptr<keEntityGroup> sourceVectors);
    ~mcDrillingToolpath() override;

    void Serialize(Archive& ar) override;

    double GetTopZ() const { return m_topZ; }
    double GetPeckDepth() const { return m_peckDepth; }
    double GetRetractZ() const { return m_retractZ; }
    double GetRetractGap() const { return m_retractGap; }
    double GetDwellTime() const { return m_dwellTime; }
    bool GetFullRetract() const { return m_fullRetract; }

    // The number of equal pecks that drill a hole `depth` deep at the peck depth: the depth over
    // the peck rounded, at least 1, and one more when the rest exceeds a hundredth of a peck;
    // kMaxPecks at most (no move buffer holds more).
    static int PeckCount(double depth, double peckDepth);
    static constexpr int kMaxPecks = 1 << 24;

private:
    bool FitsOneBuffer(const std::vector<gePoint3>& points) const;
    // One pass over the points: sizes only without a buffer, else writes; returns the length.
    int32_t WriteMoves(const std::vector<gePoint3>& points, uint8_t* buffer) const;
    int32_t WritePecks(const gePoint3& hole, mcMoveWriteCursor& cursor, uint8_t* buffer, int32_t offset) const;

    double m_topZ = 0.0;
    double m_peckDepth = 0.0;
    double m_retractZ = 0.0;
    double m_retractGap = 0.0;
    double m_dwellTime = 0.0;
    bool m_fullRetract = false;
};
