#pragma once
// The job's material sheets: every sheet has the material's size; sheet 0 sits to the right of the
// material and the others in rows above it, so that the sheets not being edited show as grey
// placeholders beside the material. Placements are translations computed by the layout and kept
// in the stored form; reading never re-lays the sheets out.
//
// Reading refuses a wrong version ("kcCadSheet::Serialize - wrong version", "kcCadSheetManager::
// Serialize - wrong version"), a negative sheet count and a shared sheet record; a stored sheet
// index outside the sheets read is clamped into their range.

#include <cstdint>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class kcCadSheet : public SerialObject {
    CALVORA_DECLARE_SERIAL(kcCadSheet)

public:
    explicit kcCadSheet(int32_t index = 0);

    // Places the sheet for a material at origin of width x height among count sheets, with a gap
    // of gapFactor times the larger side (0.05 when gapFactor is not above 0). A size not above 0
    // becomes 1 x 1; a count of 0, or one the index does not fit, is taken as 1.
    void Layout(const gePoint2& origin, double width, double height, double gapFactor, int32_t count);
    void Serialize(Archive& ar) override;

    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    const geMatrix3& GetPlacement() const { return m_placement; }
    const gePoint2& GetLabelPosition() const { return m_labelPosition; }
    double GetSpacing() const { return m_spacing; }

private:
    int32_t m_index = 0;
    geMatrix3 m_placement = geMatrix3::identity();
    gePoint2 m_labelPosition;
    double m_spacing = 0.0;
};

class kcCadSheetManager : public SerialObject {
    CALVORA_DECLARE_SERIAL(kcCadSheetManager)

public:
    // Made by class name for reading: origin (0, 0), no sheets. The layer manager makes its own
    // with MakeDefault.
    kcCadSheetManager();
    ~kcCadSheetManager() override;
    kcCadSheetManager(const kcCadSheetManager&) = delete;
    kcCadSheetManager& operator=(const kcCadSheetManager&) = delete;

    // The layer manager's sheets before any layout: origin unset, 10 x 10, one sheet.
    static kcCadSheetManager* MakeDefault();

    // Replaces the origin when both its coordinates are set, the width and height when above 0,
    // and always the gap factor; then lays every sheet out. Answers true.
    bool SetLayout(const gePoint2& origin, double width, double height, double gapFactor);
    // False for 0 (nothing changes); otherwise n new sheets 0 to n - 1, laid out.
    bool SetSheetCount(int32_t count);
    // None when the index is not below the count.
    kcCadSheet* GetSheet(int32_t index) const;
    int32_t GetSheetCount() const { return static_cast<int32_t>(m_sheets.size()); }
    // The placed rectangle of a sheet: its placement applied to the material's corners.
    geBox2 GetSheetBox(const kcCadSheet& sheet) const;
    // The union of every sheet's placed rectangle; unset without sheets.
    void GetExtents(geBox2& box) const;
    // The first sheet, from 0 with includeFirst or from 1 without, whose placed rectangle holds the
    // point strictly inside; -1 for none and for an unset point.
    int32_t FindSheetAt(const gePoint2& point, bool includeFirst) const;
    void Serialize(Archive& ar) override;

    const gePoint2& GetOrigin() const { return m_origin; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    double GetGapFactor() const { return m_gapFactor; }
    const geMatrix3& GetBaseMatrix() const { return m_baseMatrix; }

private:
    void DeleteSheets();

    gePoint2 m_origin{0.0, 0.0};
    double m_width = 10.0;
    double m_height = 10.0;
    double m_gapFactor = 0.0;
    geMatrix3 m_baseMatrix = geMatrix3::identity();
    std::vector<kcCadSheet*> m_sheets; // owned, in index order
};
