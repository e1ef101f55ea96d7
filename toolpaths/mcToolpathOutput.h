#pragma once
// The one way moves leave a toolpath. A consumer (post processor, simulation, preview drawer,
// projection, tile filter) implements mcToolpathOutput and says by feature code what it takes;
// the walk (mcWalkToolpath) steps through the toolpath's move buffer with a cursor
// (mcToolpathOutputState) and hands the consumer one mcOutputMove at a time, taking arcs whole
// or as their feeds, stepping over drill-bank groups unless the cursor takes them, and refusing
// a rotary toolpath to an output without rotary support before any move.
//
// The walk sees its toolpath through mcToolpathWalkSource, which the toolpath implements; the
// toolpath's Output and Simulate call mcWalkToolpath.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Archive.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"

class mcIToolpathProgressMonitor;
class mcTool;
class mcToolpath;
class mcToolpathOutput;
class mcToolpathOutputState;
class utParameterList;

// What an output is asked whether it supports.
enum mcOutputFeature : int32_t {
    ofToolChange = 0,
    ofArcs = 1,
    ofReserved2 = 2,
    ofReserved3 = 3,
    ofPrintDirect = 4,
    ofRotary = 5,
    ofWrapX = 6,
    ofWrapY = 7,
    ofRotaryIndex = 8,
    ofDirectOutput = 9,
    ofRapidPlungeToStartZ = 10,
    ofTapeSplitting = 11,
    ofRunExeAfter = 12,
};

// The kind of one move handed to an output.
enum mcOutputMoveKind : int32_t {
    omRapid = 0,
    omFeed = 1,
    omArcClockwise = 2,
    omArcAntiClockwise = 3,
    omPlunge = 4,
    omRetract = 5,
    omDrillBankSpindle = 11,
    omDwell = 12,
};

// What an output learns of each toolpath at Begin and StartToolpath. Lengths are in the job's
// units; the tool data in the tool's.
class mcToolpathInfo {
public:
    mcToolpathInfo();
    mcToolpathInfo(const mcToolpathInfo& other) { CopyFrom(other); }
    mcToolpathInfo& operator=(const mcToolpathInfo& other)
    {
        CopyFrom(other);
        return *this;
    }

    // Fills the block from a toolpath (its SetOutputInfo); false for none or a toolpath without a
    // tool.
    bool SetFromToolpath(const class mcToolpathWalkSource* toolpath);
    // The part of SetFromToolpath a toolpath calls: name, notes, position data and the tool's
    // cutting data, with the job's units, material box and block. False, nothing changed, for
    // no tool.
    bool SetFrom(std::string_view name, std::string_view notes, const mcToolpathPosData& pos, const mcTool* tool);
    // The output file being written (narrow form of the path).
    void SetFileName(const std::string& path) { m_fileName = path; }
    // Each text the other has, and everything else.
    void CopyFrom(const mcToolpathInfo& other);

    int32_t m_size;
    std::optional<std::string> m_fileName;
    std::optional<std::string> m_toolpathName;
    std::optional<std::string> m_notes;
    bool m_jobInMM = true;
    mcToolpathPosData m_posData;
    mcToolData m_toolData;
    double m_materialMin[3] = {0, 0, 0};
    double m_materialMax[3] = {0, 0, 0};
    // Set by the save form before a run through a wrapping post processor, else 0.
    double m_wrapDiameter = 0.0;
    double m_wrapZOffset = 0.0;
    mcMaterialBlock m_materialBlock;
};

// One move: its kind and end point, with the fields its kind uses.
struct mcOutputMove {
    int32_t kind = omRapid;
    double x = 0, y = 0, z = 0, a = 0; // the end (A 0 unless the toolpath is rotary)
    double factor = 1.0;               // always 1; no output reads it
    double dwell = 0;                  // seconds of a dwell
    double x2 = 0, y2 = 0, z2 = 0;     // the start of a drill-bank spindle move
    double arcStartX = 0, arcStartY = 0;
    double arcMidX = 0, arcMidY = 0;
    double arcCentreX = 0, arcCentreY = 0;
    double arcRadius = 0;
    double arcSweep = 0; // degrees
};

class mcToolpathOutput : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(mcToolpathOutput)
public:
    ~mcToolpathOutput() override = default;
    void Serialize(Archive&) override {}
    virtual bool Supports(int32_t /*feature*/) { return false; }
    // True to go on.
    virtual bool Begin(mcToolpathInfo* info, mcToolpath* toolpath, utParameterList* parameters) = 0;
    // Callers do not use the result.
    virtual int StartToolpath(mcToolpathInfo* info) = 0;
    // False stops the walk. tool is the spindle's tool of a drill-bank move, else none.
    virtual bool Move(const mcOutputMove& move, bool firstRapid, const mcTool* tool) = 0;
    // False when the run failed.
    virtual bool End() = 0;
    // The program a post processor hands its file to; none here.
    virtual const char* GetDirectOutput() const { return nullptr; }
    // The progress the run reports to (a simulation's window), which work done before the moves
    // (a drill bank's projection) reports to as well; none here.
    virtual mcIToolpathProgressMonitor* GetProgressMonitor() const { return nullptr; }

    // A rate in the current tool data's rate units as the output's units per minute (millimetres
    // for a millimetre output, else inches); as given while no information block is current.
    double ConvertRate(double rate) const;

    const mcToolpathInfo* m_info = nullptr; // the current block, not owned
    bool m_outputInMM = true;
};

// The toolpath as the walk sees it. mcToolpath implements it; OutputMove is the toolpath's
// virtual record-to-move step, which kinds may replace (drill banks hand over spindle moves).
class mcToolpathWalkSource {
public:
    virtual ~mcToolpathWalkSource() = default;
    // The move buffer (null without moves). The walk trusts it: a stored buffer passed
    // IsValidMoveBuffer when it was read.
    virtual const uint8_t* GetWalkMoves() const = 0;
    // The "IsRotaryToolpath" parameter: the moves carry A values.
    virtual bool IsRotaryWalk() const = 0;
    virtual const mcToolpathPosData& GetWalkPosData() const = 0;
    // The information block's fill (mcToolpathInfo::SetFrom with the toolpath's name, notes,
    // position data and tool); false without a tool.
    virtual bool SetOutputInfo(mcToolpathInfo& info) const = 0;
    // Turns the cursor's current record into zero, one or two Move calls. start and end are the
    // record's points with A; goOn receives Move's result; depth is a height below the surface
    // for the start height (0 from the walk); updatePosition is cleared for records that do not
    // count as a move (run markers, end records).
    virtual void OutputMove(mcToolpathOutput* output, mcToolpathOutputState* cursor, const mcMovePoint4& start,
                            const mcMovePoint4& end, bool& goOn, double depth, bool& updatePosition);
};

// The walk's cursor: where a walk stands, what its output takes and what it has handed over.
// A cursor lives for one walk, or across calls when a step mode keeps it.
class mcToolpathOutputState {
public:
    enum Status { NotBegun = 0, Finished = 1, Paused = 2, Stopped = 3 };
    enum Mode { WholeToolpath = 0, UpToNextRapid = 1, OneMove = 2 };

    // With both a toolpath and an output: copies the information block or, without one, fills its
    // own from the toolpath (no tool: failed); stands on the first record; asks the output about
    // arcs, rotary moves, rapid plunges to the start height and tape splitting, in that order; a
    // rotary toolpath into an output without rotary support fails. Without either: failed.
    mcToolpathOutputState(mcToolpathWalkSource* toolpath, mcToolpathOutput* output, const mcToolpathInfo* info);
    mcToolpathOutputState(const mcToolpathOutputState&) = delete;
    mcToolpathOutputState& operator=(const mcToolpathOutputState&) = delete;

    mcMoveAbilities GetAbilities() const { return {m_takesArcs, m_takesReserved5, m_takesDrillBank}; }

    int32_t m_status = NotBegun;
    int32_t m_mode = WholeToolpath;
    const uint8_t* m_current = nullptr; // the next record to hand over; none when ended
    bool m_firstRapid = true;
    mcOutputMove m_move;
    bool m_takesArcs = false;
    bool m_takesReserved5 = false; // no output takes them
    bool m_takesRotary = false;
    bool m_rapidPlungeToStartZ = false;
    bool m_tapeSplitting = false;
    bool m_takesDrillBank = false; // set by the simulation
    bool m_rotaryToolpath = false;
    mcMovePoint4 m_last;                 // the end of the last move that counted
    const uint8_t* m_previous = nullptr; // the record handed over last
    int32_t m_movesWalked = 0;
    mcToolpathInfo m_info;
    mcToolpathWalkSource* m_toolpath = nullptr; // not owned
    mcToolpathOutput* m_output = nullptr;       // not owned
    int32_t m_arcFeedsLeft = 0;
    bool m_failed = false;
    // A composite toolpath's walk: the next child at each nesting level, -1 before the first.
    static constexpr int kChildLevels = 10;
    int32_t m_childPosition[kChildLevels] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Walks the toolpath into the output from the cursor's current record: the whole toolpath, up to
// the next rapid after a cut, or one move, by the cursor's mode. Without a cursor one is made for
// the walk. False when the cursor failed (before any Move) or the output refused a move (the
// cursor then stays on the refused record with status Stopped); a paused cursor walks on when
// called again.
bool mcWalkToolpath(mcToolpathWalkSource& toolpath, mcToolpathOutput* output, mcToolpathOutputState* cursor);
