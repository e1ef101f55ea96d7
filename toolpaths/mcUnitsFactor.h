#pragma once
// The factor that brings a length stored in one unit system into the job's: 1 when they agree,
// else kMillimetresPerInch (inches into millimetres) or kInchesPerMillimetre (millimetres into inches).

#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"

inline double mcStoredUnitsFactor(bool storedInMM)
{
    if (storedInMM == IsMetric())
        return 1.0;
    return storedInMM ? kInchesPerMillimetre : kMillimetresPerInch;
}
