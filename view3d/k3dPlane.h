#pragma once
// An axis-aligned translucent rectangle of the 3D view with an optional grid and outline, such as
// the base plane under a model being oriented. Axis 0 is a plane of constant Y, 1 of constant X,
// 2 of constant Z; fitted to a box it lies at the box's minimum along its normal, or at the
// maximum facing the other way.

#include <cstdint>
#include <vector>

#include "foundation/services/k3dDrawable.h"

class k3dPlane : public k3dDrawable {
    CALVORA_DECLARE_SERIAL(k3dPlane)

public:
    // No more grid lines than this are drawn either way.
    static constexpr int kMaxGridLines = 10000;

    k3dPlane() = default;
    // The plane fitted to the box, without grid or outline.
    k3dPlane(const geBox3& box, int axis, bool atMinimum, uint32_t colour, float opacity);

    // Origin at the box's minimum (moved to its maximum when not at minimum), directions and sizes
    // from the axis; an unset box counts as zero extents.
    void FitToBox(const geBox3& box);

    // Version 2 is written; 0 to 2 are read (before 2 there is no outline-only flag); a newer one
    // throws "k3dPlane::Serialize - wrong version". Outline too is not stored.
    void Serialize(Archive& ar) override;
    // Always true.
    bool Draw(IKorvaneGraphicsView* view) override;

    // The closed outline of five points, in the order that faces the drawn normal.
    std::vector<gePoint3> GetOutline() const;
    // The normal at minimum, its reverse otherwise.
    gePoint3 GetDrawnNormal() const;
    // The grid's counts of cells along the first and the second direction; false (no grid) for a
    // spacing of 0 or less or more than kMaxGridLines lines either way.
    bool GetGridCounts(int& first, int& second) const;

    int GetAxis() const { return m_axis; }
    const gePoint3& GetNormal() const { return m_normal; }
    bool IsAtMinimum() const { return m_atMinimum; }
    void SetAtMinimum(bool atMinimum) { m_atMinimum = atMinimum; }
    uint32_t GetColour() const { return m_colour; }
    float GetOpacity() const { return m_opacity; }
    bool IsOutlineOnly() const { return m_outlineOnly; }
    void SetOutlineOnly(bool on) { m_outlineOnly = on; }
    bool IsOutlineToo() const { return m_outlineToo; }
    void SetOutlineToo(bool on) { m_outlineToo = on; }
    bool HasGrid() const { return m_grid; }
    double GetGridSpacing() const { return m_gridSpacing; }
    void SetGrid(bool on, double spacing, bool exactSize, uint32_t colour)
    {
        m_grid = on;
        m_gridSpacing = spacing;
        m_exactSize = exactSize;
        m_gridColour = colour;
    }
    const gePoint3& GetOrigin() const { return m_origin; }
    const gePoint3& GetFirstDirection() const { return m_firstDirection; }
    double GetFirstSize() const { return m_firstSize; }
    const gePoint3& GetSecondDirection() const { return m_secondDirection; }
    double GetSecondSize() const { return m_secondSize; }

protected:
    void ComputeBounds() override;

private:
    int32_t m_axis = 2;
    gePoint3 m_normal{0, 0, 1};
    bool m_atMinimum = true;
    uint32_t m_colour = 0xC8C8C8; // grey 200
    float m_opacity = 0.5f;
    bool m_outlineOnly = false;
    bool m_outlineToo = false;
    bool m_grid = false;
    double m_gridSpacing = 1.0;
    bool m_exactSize = false;
    uint32_t m_gridColour = 0x646464; // grey 100
    gePoint3 m_origin{0, 0, 0};
    gePoint3 m_firstDirection{1, 0, 0};
    double m_firstSize = 100.0;
    gePoint3 m_secondDirection{0, 1, 0};
    double m_secondSize = 100.0;
};
