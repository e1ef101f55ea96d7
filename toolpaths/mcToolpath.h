#pragma once
// mcToolpath: one calculated toolpath: its identity and calculation group, name, cutting tool,
// position data, the vectors it was made from, its move buffer (mcMoveBuffer.h), its named
// parameters and its display settings. Every toolpath kind derives from it; the toolpath manager
// owns the toolpaths, the views draw them and the outputs walk them.
//
// The move buffer, when there is one, begins with mrStart at the start point and ends with an end
// record. Every change of the buffer invalidates the cached bounds and move lengths. The colour
// word holds the RGB colour (red in the low byte) in its low 24 bits and the manager's slot number
// in its top byte; 0x20100 stands for no colour.
//
// Stored form, version 5: int32 version, id, name, the tool (object record), the position data,
// a byte that says whether source vectors (object record) follow, int32 buffer length and the
// buffer's bytes, (2+) the contour flag byte, (3+) the parameter list and the group id, (4+) a
// byte visible flag, (5) int32 use-simulation-colour and uint32 colour word. A newer version throws
// "mcToolpath::Serialize - wrong version"; a buffer that cannot be allocated "mcToolpath::Serialize
// - out of memory"; a buffer whose records do not lie wholly inside it or never reach an end
// record "mcToolpath::Serialize - bad move buffer".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "foundation/params/utParameterObject.h"
#include "foundation/services/k3dDrawable.h"
#include "foundation/services/mcIToolpath.h"
#include "platform/Guid.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpathOutput.h"
#include "toolpaths/mcToolpathPosData.h"

class cmMeshModel;
class geMatrix3;
class k3dIGraphicsView;
class keEntityGroup;
class mcTool;

// The move-length cache: lengths in the toolpath's units, dwell in seconds.
struct mcMoveLengths {
    int32_t valid = 0;
    double feed = 0.0;
    double plunge = 0.0;
    double retract = 0.0;
    double rapid = 0.0;
    double dwell = 0.0;
    double lowestZ = 0.0;
};

// Makes the simulation output of a toolpath for a relief and the view that shows it; none when it
// cannot. The simulation installs it; until then Simulate without a given output answers false.
using mcSimulationOutputFactory = std::function<std::unique_ptr<mcToolpathOutput>(
    class mcToolpath& toolpath, cmMeshModel* relief, k3dIGraphicsView* view)>;
// Replaces the installed factory and returns the old one.
mcSimulationOutputFactory InstallSimulationOutputFactory(mcSimulationOutputFactory factory);
// The installed factory (empty until the simulation installs one).
const mcSimulationOutputFactory& GetSimulationOutputFactory();

class mcToolpath : public k3dDrawable, public utParameterObject, public mcIToolpath, public mcToolpathWalkSource {
    CALVORA_DECLARE_SERIAL(mcToolpath)
public:
    static constexpr int32_t ArchiveVersion = 5;
    static constexpr uint32_t kNoColour = 0x20100;
    // Flags of Simulate: enable the toolpath toolbox window before the walk.
    static constexpr int kSimulateEnableToolbox = 1;

    // Empty name, no tool, default position data, a new id, nil group id, no source vectors, no
    // moves, moves shown, runs not shown, time unknown, no simulation colour.
    mcToolpath();
    // As the default, taking the tool and the source vectors and copying the position data.
    mcToolpath(const std::string& name, std::unique_ptr<mcTool> tool, const mcToolpathPosData& posData,
               std::unique_ptr<keEntityGroup> sourceVectors);
    mcToolpath(const mcToolpath&) = delete;
    mcToolpath& operator=(const mcToolpath&) = delete;
    ~mcToolpath() override;

    void Serialize(Archive& ar) override;

    // -- The virtual operations, in slot order.

    bool Draw(IKorvaneGraphicsView* view) override;
    // The moves in the move colours; carry, when set, is where the previous toolpath ended (see
    // mcDrawToolpathMoves).
    bool DrawMoves(IKorvaneGraphicsView* view, gePoint3* carry);
    // The cutting runs in the view's run style.
    bool DrawRuns(IKorvaneGraphicsView* view);
    // The drawing's reusable point list.
    std::vector<gePoint3>& DrawingScratch() { return m_scratch; }
    // Nothing here; the contour-group kind selects its source vectors in the open job.
    virtual void SelectSourceVectors();
    // X and Y of every move through the matrix (Z and A unchanged), arc headers and drill-bank
    // groups included; bounds and lengths invalidated.
    virtual void Transform(const geMatrix3& m);
    // Shifts cutting heights by the depth offset, moves safe heights to the new position data's
    // and takes the new home and position data (see the .cpp for the record rules).
    virtual void ApplyPositionData(const mcToolpathPosData& posData, double depthOffset);
    // Walks the toolpath into the simulation output (made by the installed factory when none is
    // given); false without tool or moves, when no output can be had or the walk fails.
    virtual bool Simulate(cmMeshModel* relief, k3dIGraphicsView* view, mcToolpathOutput* output,
                          mcToolpathOutputState* cursor, int flags);
    // Fills the cache (which the caller zeroed) from a plain walk that also counts drill-bank
    // groups; rotary records of a rotary toolpath are measured wrapped.
    virtual void ComputeMoveLengths(mcMoveLengths& lengths);
    virtual bool IsEmpty() const { return m_moves == nullptr; }
    virtual bool HasMoves() const { return m_moves != nullptr; }
    virtual const uint8_t* GetMoves() const { return m_moves.get(); }
    // Stores the point; with moves, rewrites mrStart at it and the following rapid as a rapid from
    // it to its old end. False when the buffer does not begin with mrStart and a rapid.
    virtual bool SetStartPoint(float x, float y, float z);
    // End X, Y, Z, A of the last move of a plain walk; all unset (largest float) without moves.
    virtual void GetEndPoint(float point[4]) const;
    // Start of the first feed, arc or plunge (A 0); unset when there is none.
    virtual void GetFirstCutPoint(float point[4]) const;
    // Takes the buffer (frees the old one); bounds and lengths invalidated.
    virtual void SetMoves(std::unique_ptr<uint8_t[]> moves, int32_t length);
    virtual mcTool* GetTool() const { return m_tool.get(); }
    // Walks the buffer into the output; false when the output stopped the walk or the cursor
    // failed. The first-toolpath flag is the caller's and unused here.
    virtual bool Output(mcToolpathOutput* output, bool firstToolpath, mcToolpathOutputState* cursor);
    // 2D box of the feeds, arcs, reserved records and plunges of a plain walk.
    virtual geBox2 Get2DExtent() const;
    // X, Y and Z of every move times the factor, in single precision; nothing for 0 or less.
    virtual void Scale(double factor);
    // Every Z below z becomes z.
    virtual void LimitDepth(double z);
    // OutputMove, the cursor's current record as zero, one or two output moves, is the walk
    // source's (mcToolpathOutput.h); kinds replace it there.

    // -- mcToolpathWalkSource.

    const uint8_t* GetWalkMoves() const override { return m_moves.get(); }
    bool IsRotaryWalk() const override;
    const mcToolpathPosData& GetWalkPosData() const override { return m_posData; }
    bool SetOutputInfo(mcToolpathInfo& info) const override;

    // -- mcIToolpath.

    // In the program's display list and flagged visible.
    bool IsVisible() const override;
    void Transform2D(const geMatrix3& m) override { Transform(m); }

    // -- Identity, name, tool and vectors.

    const GUID& GetId() const { return m_id; }
    void SetId(const GUID& id) { m_id = id; }
    const GUID& GetGroupId() const { return m_groupId; }
    void SetGroupId(const GUID& id) { m_groupId = id; }
    bool HasGroupId() const { return !m_groupId.IsNull(); }
    bool IsInGroup(const GUID& id) const { return !id.IsNull() && id == m_groupId; }
    const std::string& GetName() const { return m_name; }
    // An empty name is ignored.
    void SetName(const std::string& name);
    keEntityGroup* GetEntityGroup() const { return m_sourceVectors.get(); }
    void SetEntityGroup(std::unique_ptr<keEntityGroup> group);
    // A copy of the tool in its own units in place of the current one; false for none or when the
    // copy fails (the current tool then stays).
    bool SetToolCopy(const mcTool* tool);
    // Copies what the flags ask of the other toolpath: a clone of its source vectors (or none),
    // its parameters (merged, or in place of these) and its id and group id. False when none of
    // vectors, parameters and ids was asked for.
    bool CopySettingsFrom(const mcToolpath& other, bool sourceVectors, bool parameters, bool merge, bool ids);

    const mcToolpathPosData& GetPosData() const { return m_posData; }
    bool IsInMM() const { return m_posData.IsInMM(); }
    void GetStartPoint(float point[3]) const;
    int32_t GetMovesLength() const { return m_movesLength; }

    // Set on a toolpath made straight from its vectors' closed contours (drilling); a projection
    // onto the relief gives a toolpath without it. Stored with the toolpath; not copied by
    // CopySettingsFrom.
    bool GetContourFlag() const { return m_contourFlag; }
    void SetContourFlag(bool set) { m_contourFlag = set; }

    bool GetShowMoves() const { return m_showMoves; }
    void SetShowMoves(bool show) { m_showMoves = show; }
    bool GetShowRuns() const { return m_showRuns; }
    void SetShowRuns(bool show) { m_showRuns = show; }

    // -- Colour and slot.

    bool GetUseSimulationColour() const { return m_useSimulationColour != 0; }
    void SetUseSimulationColour(bool use) { m_useSimulationColour = use ? 1 : 0; }
    uint32_t GetSimulationColour() const { return m_colour & 0x00FFFFFFu; }
    // Replaces the colour, keeping the slot byte.
    void SetSimulationColour(uint32_t rgb) { m_colour = (m_colour & 0xFF000000u) | (rgb & 0x00FFFFFFu); }
    uint32_t GetColourWord() const { return m_colour; }
    int GetSlotNumber() const { return static_cast<int>(m_colour >> 24); }
    void SetSlotNumber(int n) { m_colour = (m_colour & 0x00FFFFFFu) | (static_cast<uint32_t>(n & 0xFF) << 24); }

    // -- Parameters the object itself keeps.

    // "ToolpathNotes": empty when absent.
    std::string GetNotes();
    void SetNotes(const std::string& notes);
    // "_ActiveSheetWhenCalculated", stored only for n of 0 or more.
    void SetActiveSheet(int n);
    bool HasActiveSheet() const;
    int GetActiveSheet();
    void RemoveActiveSheet();
    // "IsRotaryToolpath": the moves carry A values and are measured wrapped.
    bool IsRotaryToolpath() const;

    // -- Lengths and time.

    // The cached lengths, computed on first use.
    const mcMoveLengths& GetMoveLengths();
    // The cached estimate in seconds, computed with the toolpath settings when asked or unknown;
    // -1 without a tool.
    int GetMachiningTime(bool recompute);
    // The estimate in whole seconds for these rapid settings; -1 without a tool.
    int MachiningTime(double rapidRate, int rapidUnits, double scaleFactor);
    // Seconds to travel the length (in the toolpath's units) at the rate, read by the rate units
    // (mcRateUnits; other codes count as millimetres per second); a rate of 0 or less counts as 0.0001.
    double RateTime(double length, double rate, int rateUnits) const;

    // -- Edits of the whole buffer.

    // Merges all cutting runs into one: rapids right behind a run end become feeds, and only the
    // first run start and the last run end stay. False, nothing changed, without a run start or a
    // run end, or when the last run end has size 0.
    bool JoinRuns();

    // -- Cursor writers (the size pass passes no buffer); each returns the new offset.

    // A retract from the cursor straight up to the safe height, unless it is there already.
    int32_t WriteRetractToSafeZ(mcMoveWriteCursor& cursor, uint8_t* buffer, int32_t offset) const
    {
        return ::WriteRetractToSafeZ(m_posData, cursor, buffer, offset);
    }
    // The moves from the cursor to the start of the next cut.
    int32_t WriteLinkMoves(mcMoveWriteCursor& cursor, const mcMovePoint4& target, uint8_t* buffer, int32_t offset) const
    {
        return ::WriteLinkMoves(m_posData, cursor, target, buffer, offset);
    }

protected:
    void ComputeBounds() override;
    // Bounds and lengths are stale after any change of the moves.
    void MovesChanged();
    std::vector<gePoint3>& ScratchPoints() { return m_scratch; }

private:
    // The editable bytes of the buffer, or none.
    uint8_t* MutableMoves() { return m_moves.get(); }

    GUID m_id = GUID::Null();
    GUID m_groupId = GUID::Null();
    std::string m_name;
    std::unique_ptr<mcTool> m_tool;
    mcToolpathPosData m_posData;
    float m_startPoint[3] = {0.0f, 0.0f, 0.0f};
    mcMoveLengths m_lengths;
    bool m_showMoves = true;
    bool m_showRuns = false;
    std::unique_ptr<keEntityGroup> m_sourceVectors;
    int32_t m_movesLength = 0;
    std::unique_ptr<uint8_t[]> m_moves;
    std::vector<gePoint3> m_scratch;
    int32_t m_machiningTime = -1;
    int32_t m_useSimulationColour = 0;
    bool m_contourFlag = false;
    uint32_t m_colour = kNoColour;
};

// Reads a stored toolpath object (class tag and record); the caller owns it. An object of another
// class throws ArchiveError(BadClass).
Archive& operator>>(Archive& ar, mcToolpath*& toolpath);

// The job Z of a depth below the material surface, rounded to float.
float ZAtDepth(double depth);
