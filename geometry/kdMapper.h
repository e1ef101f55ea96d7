#pragma once
// A mapping of the unit square onto a region, through which vectors and components are
// distorted: their points are first expressed as (u, v) of their own bounds, then mapped.

#include "foundation/ge/gePoint.h"

class kdEnvelopeDistorter;

class kdMapper {
public:
    virtual ~kdMapper() = default;
    // x and y of p taken as (u, v) and mapped; z is kept.
    virtual gePoint3 MapPoint(const gePoint3& p) const = 0;
    virtual gePoint2 MapUV(double u, double v) const = 0;
    virtual bool IsEnvelope() const { return false; }
    virtual kdEnvelopeDistorter* GetEnvelopeDistorter() { return nullptr; }
};
