#pragma once
// One tile of a tiled job and the output filter that cuts a toolpath's moves down to it.
//
// mcDicedBorders: the margins of a tiling (outer margins and the overlaps across inner cuts), or
// the extensions of one panel; each value counts only while its flag is set. Lengths in job units.
//
// mcDicedPanel sits between a toolpath's move walk and a real output (post processor, simulation,
// preview). Of the moves it receives it forwards those that fall on its extended box, clipped to
// it, with a retract to the safe height where the tool leaves the tile and a rapid above and a
// plunge where it comes back; while the shift is on (saving, previews and simulations moved to the
// origin) forwarded X and Y are moved so that the tile's lower-left corner lies at 0, 0. In
// count-only mode it forwards nothing and counts what it would send, so that callers learn
// whether a toolpath cuts the tile at all. Arcs are never taken: the walk hands them over as feeds.
//
// Stored forms. Borders: int32 version 2, the six doubles, the six flags as a byte each; version
// 1 has no flags; a version above 2 (compared unsigned) throws "mcDicedBorders::Serialize - wrong
// version". Panel: int32 version 1, name, box, borders, offset, extended box; another version
// throws "mcDicedPanel::Serialize - wrong version". The filter's state is never stored.

#include <cstdint>
#include <string>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"
#include "toolpaths/mcToolpathOutput.h"

class mcDicedBorders : public SerialObject {
    CALVORA_DECLARE_SERIAL(mcDicedBorders)
public:
    static constexpr int32_t ArchiveVersion = 2;

    mcDicedBorders() = default; // all values 0, all flags clear
    mcDicedBorders(const mcDicedBorders&) = default;
    mcDicedBorders& operator=(const mcDicedBorders&) = default;
    // Every flag set.
    mcDicedBorders(double left, double right, double top, double bottom, double columnOverlap, double rowOverlap);
    bool operator==(const mcDicedBorders& other) const;

    void Serialize(Archive& ar) override;

    double Left = 0, Right = 0, Top = 0, Bottom = 0, ColumnOverlap = 0, RowOverlap = 0;
    bool UseLeft = false, UseRight = false, UseTop = false, UseBottom = false, UseColumnOverlap = false,
         UseRowOverlap = false;
};

class mcDicedPanel : public mcToolpathOutput {
    CALVORA_DECLARE_SERIAL(mcDicedPanel)
public:
    static constexpr int32_t ArchiveVersion = 1;
    // What SetOutput is told the filter serves; the callers' codes.
    enum Mode {
        Detached = -1,
        PreviewInPlace = 0,
        PreviewMoved = 1,
        SimulationInPlace = 2,
        SimulationMoved = 3,
        Saving = 4
    };

    mcDicedPanel(); // for the job file
    // Offset and extended box follow from the box and the borders (a null borders: none).
    mcDicedPanel(const std::string& name, const geBox2& box, const mcDicedBorders* borders);

    void Serialize(Archive& ar) override;

    // Stores the mode and the inner output (not owned); modes 0 and 2 switch the shift off,
    // -1, 1, 3 and 4 on, higher modes leave it.
    void SetOutput(int mode, mcToolpathOutput* output);
    // Stores the flag and zeroes the counters.
    void SetCountOnly(bool countOnly);
    // In count-only mode: some feed or plunge fell on the tile.
    bool HasCuts() const { return m_feeds > 0 || m_plunges > 0; }

    // -- mcToolpathOutput.

    // Never arcs; otherwise the inner output's answer (false without one).
    bool Supports(int32_t feature) override;
    bool Begin(mcToolpathInfo* info, mcToolpath* toolpath, utParameterList* parameters) override;
    int StartToolpath(mcToolpathInfo* info) override;
    // Filters the move onto the tile; false when the inner output refused a move, for kinds the
    // filter cannot place, and without an inner output.
    bool Move(const mcOutputMove& move, bool firstRapid, const mcTool* tool) override;
    bool End() override;

    const std::string& GetName() const { return Name; }
    const geBox2& GetBox() const { return Box; }
    const geBox2& GetExtendedBox() const { return ExtendedBox; }
    const mcDicedBorders& GetBorders() const { return Borders; }
    const gePoint2& GetOffset() const { return Offset; }
    int GetOutputMode() const { return OutputMode; }
    bool GetShiftMoves() const { return ShiftMoves; }
    int GetEmittedCount() const { return m_emitted; }
    int GetFeedCount() const { return m_feeds; }
    int GetPlungeCount() const { return m_plunges; }
    int GetRetractCount() const { return m_retracts; }
    int GetRapidCount() const { return m_rapids; }

    std::string Name;
    geBox2 Box;
    mcDicedBorders Borders;
    gePoint2 Offset{0, 0};
    geBox2 ExtendedBox;

private:
    enum Clip { Reset = 0, Retracted = 1, Inside = 2, Outside = 3 };
    struct Crossing {
        bool enters = false, leaves = false;
        gePoint3 entry, exit;
    };

    void ResetClipping();
    bool IsInside(const mcOutputMove& m) const;
    bool BesideTheBox(const mcOutputMove& a, const mcOutputMove& b) const;
    bool ClipSegment(const mcOutputMove& a, const mcOutputMove& b, Crossing& c) const;
    bool FirstMove(const mcOutputMove& move);
    bool RetractFrom(const mcOutputMove& m);
    bool EnterAt(const gePoint3& t);
    bool PassInside(const mcOutputMove& move);
    bool Cross(const mcOutputMove& move, const Crossing& c);
    bool Send(const mcOutputMove& move);
    double SafeZ() const { return m_info.m_posData.GetSafeZ(); }

    int OutputMode = Detached;
    mcToolpathOutput* m_inner = nullptr;
    int m_emitted = 0;
    mcOutputMove LastMove;
    mcOutputMove PendingMove;
    int ClipState = Reset;
    mcToolpathInfo m_info;
    bool ShiftMoves = true;
    bool CountOnly = false;
    int m_feeds = 0, m_plunges = 0, m_retracts = 0, m_rapids = 0;
};
