#pragma once
// A contour group shown in the 3D view as flat polylines at one height, in one colour. The
// drawable owns its group and is stored with the data that owns the drawable.

#include <cstdint>
#include <memory>

#include "foundation/services/k3dDrawable.h"

class kdContourGroup;

class kdDrawableContourGroup : public k3dDrawable {
    CALVORA_DECLARE_SERIAL(kdDrawableContourGroup)

public:
    // As reading an archive makes it: no group, tolerance 0.
    kdDrawableContourGroup();
    // Takes the group; tolerance 0.03 mm, height 0, colour 0.
    explicit kdDrawableContourGroup(std::unique_ptr<kdContourGroup>&& group);
    ~kdDrawableContourGroup() override;

    // Archive form, version 1: the group as a class-tagged object (or none), the tolerance, the
    // height and the colour. Other versions throw "kdDrawableContourGroup::Serialize - wrong
    // version"; a group stored twice throws too, since the drawable owns its group.
    void Serialize(Archive& ar) override;

    // Every contour polygonised at the tolerance (millimetres, converted in inch jobs) and drawn
    // at the height in the colour. True with nothing drawn without a group; false without a view.
    bool Draw(IKorvaneGraphicsView* view) override;

    const kdContourGroup* GetGroup() const { return m_group.get(); }
    double GetTolerance() const { return m_tolerance; }
    void SetTolerance(double tolerance) { m_tolerance = tolerance; }
    double GetHeight() const { return m_height; }
    void SetHeight(double z);
    int32_t GetColour() const { return m_colour; }
    void SetColour(int32_t colour) { m_colour = colour; }

protected:
    // The group's 2D bounds as a flat box just below the height; nothing for unset bounds.
    void ComputeBounds() override;

private:
    std::unique_ptr<kdContourGroup> m_group;
    double m_tolerance = 0.0;
    double m_height = 0.0;
    int32_t m_colour = 0;
};
