/*
 * Derives the counts and lengths a fluting toolpath is built from, as plain functions of their
 * arguments with no shared state. FluteSampleCount combines the spacing and the upper limit of its
 * two neighbours; the others stand alone. Comparisons are negated where NaN must land in the
 * fallback and not reach a cast to int.
 */
#include "calc/creation/FlutingToolpathRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolpaths/mcFlutingParameterData.h"

double FluteTolerance(bool inchJob) { return inchJob ? 0.00004 : 0.001; }

int FlutePassCount(double cutDepth, double stepdown)
{
    const double depth = std::fabs(cutDepth);
    if (!(stepdown > 0.0) || !std::isfinite(depth) || !std::isfinite(stepdown))
        return 1;
    // Kept within int; such a count is refused by what builds the passes long before.
    const double whole = std::min(std::floor(depth / stepdown), double(std::numeric_limits<int>::max() - 1));
    int n = static_cast<int>(whole);
    // Depth 10 with stepdown 3 has 3 whole steps and a rest of 1, above 0.15, so 4 passes; depth
    // 9.1 leaves 0.1 and stays at 3.
    if (depth - whole * stepdown > 0.05 * stepdown)
        ++n;
    return std::max(n, 1);
}

double FluteSampleSpacing(double tolerance) { return 10.0 * tolerance; }

int FluteMostSamples(bool singleStraightSpan) { return singleStraightSpan ? 50 : 1000; }

int FluteSampleCount(double distance, double tolerance, bool singleStraightSpan)
{
    const int most = FluteMostSamples(singleStraightSpan);
    const double spacing = FluteSampleSpacing(tolerance);
    if (!(spacing > 0.0))
        return most;
    const double count = std::fabs(distance) / spacing;
    if (!(count >= 10.0)) // NaN too
        return 10;
    if (count >= most)
        return most;
    return static_cast<int>(count);
}

double FluteRampLength(const mcFlutingParameterData& record, double length)
{
    if (record.m_fluteType == 0)
        return length;
    double ramp = record.m_useRampRatio ? length * record.m_rampRatio : record.m_rampLength;
    // Length 100 at ratio 0.6 gives 60, so 30 for each end here.
    if (record.m_useRampRatio && record.m_fluteType == 2)
        ramp *= 0.5;
    return std::min(ramp, length);
}

bool FluteRampRatioValid(const mcFlutingParameterData& record)
{
    if (record.m_fluteType == 0 || !record.m_useRampRatio)
        return true;
    return record.m_rampRatio > 0.0 && record.m_rampRatio <= 1.0;
}

std::optional<int> StepFluteRatio(int percent, int delta)
{
    const long long next = static_cast<long long>(percent) + (delta <= 0 ? 1 : -1);
    if (next < 1 || next > 100)
        return std::nullopt;
    return static_cast<int>(next);
}
