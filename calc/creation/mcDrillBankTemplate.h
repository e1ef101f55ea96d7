#pragma once
// A drill bank: a boring head with one row of vertical spindles along X and one along Y that
// share a corner spindle, each spindle carrying a drill of its own diameter. mcDrillBankData is
// the head's geometry; mcDrillBankTemplate is the head as a tool of kind 13 in the tool
// database, which builds one end mill per spindle for the simulation.
//
// Spindle geometry: spindles of the X row lie along +X by their row index, those of the Y row
// along -Y, both measured from the corner spindle (CornerIndexX, CornerIndexY) at Pitch spacing;
// the whole head is shifted so that the reference spindle sits at the head's position.
//
// Stored form of the head data (other programs write and read it, so it has no count of its
// own): int32 version 1, int32 SpindlesX, int32 SpindlesY, double Pitch, double Length2, int32
// CornerIndexX, int32 CornerIndexY, int32 ReferenceSpindle, double DiameterTolerance, byte Flag1,
// double Stepdown, byte Flag2, then SpindlesX + SpindlesY - 1 spindle records (none when that is
// below 1) of int32 Number, double Diameter, int32 IndexX, int32 IndexY, byte InRowX, byte
// InRowY, int32 OutputValue. The reader refuses a version above 1 ("mcDrillBankData::Serialize -
// wrong version") and row counts outside 0 to 16 ("mcDrillBankData::Serialize - bad count")
// before it reads a spindle; the writer refuses a list of any other length than the row counts
// give ("mcDrillBankData::Serialize - bad list") before it writes anything, since such a list
// would not read back.
//
// The template's stored form is the mcTool record (version 2) followed by the head data. Spindle
// tools are not stored: they are rebuilt when the template is read, so a template read from a
// file or copied through the archive can be simulated at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"
#include "tools/mcTool.h"

struct mcDrillBankSpindle {
    int32_t Number = 0; // 0 to 31, equal to the record's position in the list
    int32_t IndexX = 0; // position within the X row (when InRowX)
    int32_t IndexY = 0; // position within the Y row (when InRowY)
    int32_t OutputValue = 0;
    bool InRowX = false;
    bool InRowY = false; // the corner spindle has both
    double Diameter = 0.0;
};

class mcDrillBankData : public SerialObject {
    CALVORA_DECLARE_SERIAL(mcDrillBankData)
public:
    static constexpr int32_t ArchiveVersion = 1;
    static constexpr int32_t kMaxRowSpindles = 16;

    mcDrillBankData() = default;
    mcDrillBankData(const mcDrillBankData&) = default;
    mcDrillBankData& operator=(const mcDrillBankData&) = default;
    ~mcDrillBankData() override;

    void Serialize(Archive& ar) override;

    // SpindlesX + SpindlesY - 1, or 0 when that is below 1.
    int32_t GetRecordCount() const;

    int32_t SpindlesX = 0;
    int32_t SpindlesY = 0;
    double Pitch = 0.0;
    double Length2 = 0.0; // stored and copied only
    int32_t CornerIndexX = 0;
    int32_t CornerIndexY = 0;
    int32_t ReferenceSpindle = 0;
    double DiameterTolerance = 0.0;
    std::vector<mcDrillBankSpindle> Spindles;
    bool Flag1 = false;    // stored and copied only
    double Stepdown = 0.0; // peck depth, in the template's units
    bool Flag2 = false;    // stored and copied only
};

// Where a spindle sits in its rows: its index in the X row when it belongs to it (the corner
// spindle counts as X), else in the Y row; found is false for a number no record holds.
struct mcDrillBankSpindleRow {
    bool found = false;
    bool inX = false;
    int32_t index = -1;
};

class mcDrillBankTemplate : public mcTool {
    CALVORA_DECLARE_SERIAL(mcDrillBankTemplate)
public:
    // Kind 13, empty head data and no spindle tools.
    mcDrillBankTemplate();
    // Kind 13 with a copy of the data (its diameter then set to 0) and of the head; no spindle
    // tools yet.
    mcDrillBankTemplate(const mcDrillBankData& head, const mcToolData& data);
    ~mcDrillBankTemplate() override;

    void Serialize(Archive& ar) override;

    // A copy of the head, the cutting data and the id (in the template's own units, whatever is
    // asked) with clones of every spindle tool.
    std::unique_ptr<mcTool> Clone(bool metric) const override;
    // 6, a drill, so that the rest of the program treats the head as one; the kind stays 13.
    int GetToolType() const override;
    // The head's stepdown in single precision, converted by 25.4 when the units differ.
    float GetStepdown(bool metric) const override;
    // False without spindle tools or when the grid holds no height; each spindle tool is bound
    // to the grid as well.
    bool PrepareForProjection(cmMeshModel* grid, mcIToolpathProgressMonitor* monitor, bool metric,
                              float outsideValue) override;
    // The template's own binding, then each spindle tool's; the first that fails answers false.
    bool ReleaseProjectionData() override;
    bool IsDrillBank() const override { return true; }

    const mcDrillBankData& GetHead() const { return m_head; }
    int32_t GetReferenceSpindle() const { return m_head.ReferenceSpindle; }
    const std::vector<mcDrillBankSpindle>& GetSpindles() const { return m_head.Spindles; }
    // The record at the list position; the caller keeps the position inside the list.
    double GetSpindleDiameter(int position) const { return m_head.Spindles[size_t(position)].Diameter; }
    int32_t GetSpindleOutputValue(int position) const { return m_head.Spindles[size_t(position)].OutputValue; }

    // The last record with the number decides; the X row wins for the corner spindle.
    mcDrillBankSpindleRow FindSpindle(int32_t number) const;
    // The spindle's offset from the head's position (the reference spindle's). A reference that
    // no record holds counts as the corner spindle, and so does a spindle no record holds.
    double GetSpindleOffsetX(int32_t number) const;
    double GetSpindleOffsetY(int32_t number) const;
    // The spindle's position for a head position and its diameter (the record at the position
    // equal to the number; 0 outside the list).
    gePoint2 GetSpindlePosition(int32_t number, const gePoint2& head, double& diameter) const;

    // A spindle of the X row, of the Y row, or of either, whose diameter differs from d by less
    // than DiameterTolerance.
    bool HasRowXDiameter(double d) const;
    bool HasRowYDiameter(double d) const;
    bool HasDiameter(double d) const;

    // At most 16 spindles in each row and one spindle tool for each of SpindlesX + SpindlesY - 1.
    bool IsValid() const;
    // One end mill per spindle record, in list order, with the template's cutting data at the
    // spindle's diameter; a stepdown, stepover or clearance stepover the template leaves at 0
    // becomes 0.3 x that spindle's diameter. False when a tool cannot be made.
    bool BuildSpindleTools();
    // The spindle tool at the list position, or none.
    mcTool* GetSpindleTool(int position) const;
    size_t GetSpindleToolCount() const { return m_spindleTools.size(); }
    bool IsPrepared() const { return m_prepared; }

private:
    std::vector<std::unique_ptr<mcTool>> m_spindleTools;
    mcDrillBankData m_head;
    bool m_prepared = false;
    // The grid's range in job heights while prepared.
    float m_gridLow = 0.0f;
    float m_gridHigh = 0.0f;
};
