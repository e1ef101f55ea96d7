#pragma once
// What the V-bit pass planner asks of a cutting tool, beyond the profile depth and flat radius
// that tool-depth paths use. The tool classes implement it; the planner holds tools through this
// interface only. Every query takes the units flag (true for millimetres) and answers in those
// units.

#include "foundation/services/mcToolProfile.h"

class mcToolQueries : public mcToolProfile {
public:
    // The tool kinds the planner tells apart.
    enum Kind : int { KindBallNose = 0, KindEndMill = 1, KindVBit = 3 };

    virtual int GetToolKind() const = 0;
    // The half-width of the cutting profile at a depth above the tip; the tool's radius above the
    // profile's height.
    virtual double GetProfileRadius(double depth, bool metric) const = 0;
    // The cutting data: pass depth, stepover, and the clearance stepover (the stepover when the
    // tool has none of its own).
    virtual double GetStepdown(bool metric) const = 0;
    virtual double GetStepover(bool metric) const = 0;
    virtual double GetClearStepover(bool metric) const = 0;
};
