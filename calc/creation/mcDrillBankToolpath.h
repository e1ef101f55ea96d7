#pragma once
// mcDrillBankToolpath: the circles among the selected vectors drilled with a multi-spindle head
// (mcDrillBankTemplate). Holes whose diameter a spindle matches are grouped along lines in X or
// Y into head positions where several spindles drill at once; every head position becomes one
// drill-bank group (mrDrillBankBegin, a spindle record per spindle, mrDrillBankEnd) per depth
// pass. Only the simulation walks into these groups, cutting each hole with its spindle's own
// tool; every other walk, the post processors' included, steps over them.
//
// A hole that some spindle's diameter matches but that no head position of its line reaches is
// left for the other line; a hole that neither line reaches is not drilled, and the creation
// function counts it for its caller.
//
// Stored form behind the toolpath's own: int32 version 1, double retract gap, double start
// depth, double pass depth, byte retract-above-model, double tolerance, and the template as an
// object record. Any version but 1 throws "mcDrillBankToolpath::Serialize - wrong version". The
// start and final Z and the hole groups are not stored (the moves are).

#include <cstdint>
#include <memory>
#include <vector>

#include "calc/creation/mcDrillBankTemplate.h"
#include "toolpaths/mcToolpath.h"

class keEntityGroup;
class mcDrillParameterData;

struct mcDrillBankHole {
    double diameter = 0.0;
    double x = 0.0;
    double y = 0.0;
};

// A head position (where the reference spindle stands) and its spindles, a bit per number.
struct mcDrillBankHoleGroup {
    double x = 0.0;
    double y = 0.0;
    uint32_t spindles = 0;
};

class mcDrillBankToolpath : public mcToolpath {
    CALVORA_DECLARE_SERIAL(mcDrillBankToolpath)
public:
    static constexpr int32_t ArchiveVersion = 1;
    // The pass depth without pecking: one pass for any real hole.
    static constexpr double kSinglePass = 9999999.9;

    // For the job file: no template, no moves.
    mcDrillBankToolpath();
    // Keeps a clone of the toolpath tool, the position data and the source vectors, and a clone
    // of the head as its template; the depths and holes are the creation function's to set.
    mcDrillBankToolpath(const mcDrillParameterData& record, const mcTool* tool, const mcToolpathPosData& posData,
                        std::unique_ptr<keEntityGroup> sourceVectors, const mcDrillBankTemplate& head);
    ~mcDrillBankToolpath() override;

    void Serialize(Archive& ar) override;
    // Binds the template to the relief when it is not yet, then the toolpath's simulation; false
    // when the template cannot be bound (no spindle tools, no heights).
    bool Simulate(cmMeshModel* relief, k3dIGraphicsView* view, mcToolpathOutput* output, mcToolpathOutputState* cursor,
                  int flags) override;
    // The template (none for a toolpath read without one).
    mcTool* GetTool() const override;
    // Run markers and end records hand nothing over; rapids and feeds are handed over; a spindle
    // record becomes a spindle move from its start down to its hole bottom with that spindle's
    // tool, for a walk that takes drill-bank groups only; every other record only moves the
    // cursor.
    void OutputMove(mcToolpathOutput* output, mcToolpathOutputState* cursor, const mcMovePoint4& start,
                    const mcMovePoint4& end, bool& goOn, double depth, bool& updatePosition) override;

    // Finds the holes among the contours of the source vectors and groups them into head
    // positions (HoleGroups); answers the number of holes found that no head position drills.
    // Needs the open job.
    int FindHoleGroups();
    // The head positions of the holes along one line (X or Y), in the order they were made.
    std::vector<mcDrillBankHoleGroup> GroupHolesOnLine(const std::vector<mcDrillBankHole>& holes, bool alongX,
                                                       std::vector<bool>* covered = nullptr) const;
    // The moves of every group; only the byte count without a buffer.
    int64_t WriteDrillBankMoves(uint8_t* buffer) const;
    // The passes of one group from the cursor, which ends at the last pass's retract height.
    int64_t WriteDrillBankGroup(mcMoveWriteCursor& cursor, const mcDrillBankHoleGroup& group, uint8_t* buffer,
                                int64_t offset) const;
    // The number of depth passes and the levels they reach.
    std::vector<double> PassLevels() const;

    const mcDrillBankTemplate* GetTemplate() const { return m_template.get(); }
    mcDrillBankTemplate* GetTemplate() { return m_template.get(); }
    const std::vector<mcDrillBankHoleGroup>& GetHoleGroups() const { return m_holeGroups; }
    std::vector<mcDrillBankHoleGroup>& HoleGroups() { return m_holeGroups; }

    double RetractGap = 0.0;
    double StartDepth = 0.0;
    double PassDepth = kSinglePass;
    double StartZ = 0.0;
    bool RetractAboveModel = false;
    double Tolerance = 0.001;
    double FinalZ = 0.0;

private:
    std::unique_ptr<mcDrillBankTemplate> m_template;
    std::vector<mcDrillBankHoleGroup> m_holeGroups;
};

// The drill bank toolpath of the circles in the source vectors, with its preview on the job's
// toolpath preview layer when asked (replacing the previews of the toolpath the record edits);
// none without an open job, without source vectors or when no hole is drilled. unreached, when
// given, receives the number of holes a spindle matches but no head position reaches.
std::unique_ptr<mcDrillBankToolpath>
BuildDrillBankToolpath(const mcDrillParameterData& record, const mcDrillBankTemplate& head,
                       const keEntityGroup* sourceVectors, const mcToolpathPosData& posData, const mcTool* toolpathTool,
                       bool makePreview, int* unreached = nullptr);
