#pragma once
// The program's nesting kit: true-shape nesting on the no-fit polygons of the parts' own outlines
// (NfpNester.h). Every contour of a part is asked for when parts may go inside the holes of
// others; rotations are the multiples of each part's step below 360, mirror images are tried for
// the parts that allow them, and the distance between parts is the tool's diameter plus the
// clearance (half of it from the sheet's edge, inside the border gap). The sheet is a rectangle
// with its lower left corner at the origin, or the outline the program sends, placements then in
// the outline's own coordinates; it is filled from its start corner along its fill direction and
// used as often as the parts need. Parts without area, outlines that cross themselves and parts
// that fit no sheet are reported as part errors; the others are nested.

#include "view2d/nest/NestKitBase.h"

class ShapeNestKit : public NestKitBase {
public:
    // The program's kit.
    static ShapeNestKit& Program();

    // The search over part orders after the first, largest-first pass: at most this many passes,
    // none started after this many seconds from the run's start.
    void SetSearch(int improvingPasses, double seconds);

protected:
    int RunNesting() override;
    bool WantsHoles() const override { return PartInPart(); }

private:
    int m_improvingPasses = 20;
    double m_searchSeconds = 2.0;
};
