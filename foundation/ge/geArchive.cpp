/*
 * Lets one call both read and write a value, the archive's direction choosing which. The matrices
 * reduce to single doubles, so reading and writing share one loop and cannot differ in order; the
 * box keeps two branches because reading rebuilds it by extension.
 */
#include "foundation/ge/geArchive.h"

#include <cfloat>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"

namespace {

template <class Point> void SerializePoint(Archive& ar, Point& p)
{
    if (ar.IsLoading())
        ar >> p;
    else
        ar << p;
}

void SerializeDouble(Archive& ar, double& v)
{
    if (ar.IsLoading())
        ar >> v;
    else
        ar << v;
}

} // namespace

void SerializeGePoint2(Archive& ar, gePoint2& p) { SerializePoint(ar, p); }

void SerializeGePoint3(Archive& ar, gePoint3& p) { SerializePoint(ar, p); }

void SerializeGeBox2(Archive& ar, geBox2& box)
{
    if (!ar.IsLoading()) {
        ar << box.min << box.max;
        return;
    }
    // Both points are read before the reset, so an archive that ends early throws with the box
    // unchanged.
    gePoint2 corners[2];
    ar >> corners[0] >> corners[1];
    box.reset();
    for (const gePoint2& p : corners)
        if (p.x != DBL_MAX && p.y != DBL_MAX)
            box.extend(p);
}

void SerializeGeMatrix3(Archive& ar, geMatrix3& m)
{
    for (int row = 0; row < 3; ++row)
        for (double* v : {&m[row].x, &m[row].y, &m[row].z})
            SerializeDouble(ar, *v);
}

void SerializeGeMatrix4(Archive& ar, geMatrix4& m)
{
    for (int row = 0; row < 4; ++row)
        for (double* v : {&m[row].x, &m[row].y, &m[row].z, &m[row].w})
            SerializeDouble(ar, *v);
}
