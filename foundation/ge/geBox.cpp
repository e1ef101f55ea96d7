/*
 * Re-bounds a box's mapped corners, so a rotated box usually grows to stay aligned with the axes.
 */
#include "foundation/ge/geBox.h"

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"

void geBox2::transform(const geMatrix3& m)
{
    if (isUnset())
        return;
    // Copied out before reset clears the box.
    auto c = corners();
    reset();
    for (const gePoint2& p : c)
        extend(m.project(p));
}

void geBox3::transform(const geMatrix4& m)
{
    if (isUnset())
        return;
    auto c = corners();
    reset();
    for (const gePoint3& p : c)
        extend(m * p);
}
