#include "offset/kdVBitPassPlanner.h"

#include <algorithm>
#include <cmath>

#include "offset/kdVoronoiDiagram.h"
#include "offset/mcToolQueries.h"

namespace {

// The stepover answered when there is no clearance pass.
constexpr double kNoStepover = 99999.99;
// The relative error of a half-width that went through the tool's single-precision depth and back.
constexpr double kSingleRounding = 1e-6;

} // namespace

kdVBitPassPlanner::kdVBitPassPlanner(const kdVoronoiDiagram& diagram, double flatDepth, const mcToolQueries* vbit,
                                     const mcToolQueries* clearTool)
    : m_metric(diagram.IsMetric()), m_hasVBit(vbit != nullptr), m_flatDepth(flatDepth), m_vbit(vbit),
      m_clearTool(clearTool)
{
    if (!vbit)
        return;
    m_maxClearance = diagram.GetMaxClearance();
    double finalDepth = flatDepth;
    if (finalDepth <= 0) {
        // Beyond the tool's radius its profile answers its full depth, no more: where the shapes
        // are wider, the last pass cuts flat at that depth.
        finalDepth = vbit->GetProfileHeight(static_cast<float>(m_maxClearance), m_metric);
        m_vbitTooSmall =
            finalDepth > 0 && vbit->GetProfileRadius(finalDepth, m_metric) < m_maxClearance * (1.0 - kSingleRounding);
    }
    const double stepdown = vbit->GetStepdown(m_metric);
    if (!(finalDepth > 0) || !(stepdown > 0))
        return;
    const double step = std::min(stepdown, finalDepth);
    // A last step of less than 1% of a step is folded into the one before it.
    for (double depth = 0; depth < finalDepth;) {
        depth = finalDepth - (depth + step) < 0.01 * step ? finalDepth : depth + step;
        m_passDepths.push_back(depth);
    }
}

double kdVBitPassPlanner::GetVBitPassDepth(int index) const
{
    return index >= 0 && index < GetVBitPassCount() ? m_passDepths[index] : 0.0;
}

double kdVBitPassPlanner::CarvingRadius(double depth) const
{
    const double radius = m_vbit->GetProfileRadius(depth, m_metric);
    return m_vbit->GetToolKind() == mcToolQueries::KindEndMill ? radius * m_endMillFactor : radius;
}

bool kdVBitPassPlanner::GetVBitPass(int index, double& depth, double& halfWidth, double& stepover, int& extraPasses,
                                    double& clearOffset, double& clearOverlap, bool& isLast) const
{
    if (index < 0 || index >= GetVBitPassCount())
        return false;
    isLast = index == GetVBitPassCount() - 1;
    depth = m_passDepths[index];
    halfWidth = m_vbit->GetProfileRadius(depth, m_metric) + m_depthAllowance;
    stepover = isLast ? m_vbit->GetStepover(m_metric) : m_vbit->GetClearStepover(m_metric);
    const double r = stepover;
    // Passes beside this one that cover the rest of the widest part of the shapes.
    auto passesToWidest = [&](double step) {
        if (m_maxClearance < halfWidth || !(step > 0))
            return 0;
        return static_cast<int>(std::trunc((m_maxClearance - halfWidth) / step)) + 2;
    };
    clearOffset = 0;
    clearOverlap = 0;
    extraPasses = 0;
    if (!m_clearTool) {
        extraPasses = passesToWidest(stepover);
        return true;
    }
    clearOffset = CarvingRadius(m_flatDepth) + m_clearTool->GetFlatRadius(m_metric);
    if (clearOffset >= m_maxClearance) {
        // The clearance tool fits nowhere: the V-bit clears on its own.
        clearOffset = 0;
        extraPasses = passesToWidest(r);
        return true;
    }
    const double vbitStepover = m_vbit->GetStepover(m_metric);
    clearOverlap = clearOffset - m_vbit->GetProfileRadius(m_flatDepth, m_metric) - vbitStepover;
    if (clearOverlap <= 0)
        clearOverlap = vbitStepover;
    if (isLast || !(r > 0))
        return true;
    const double w = m_vbit->GetProfileRadius(m_passDepths.back(), m_metric) - halfWidth;
    if (w > r / 4) {
        int count = static_cast<int>(std::trunc(w / r));
        if (w - r * count > r / 4)
            ++count;
        count = std::max(count, 1);
        extraPasses = count;
        stepover = w / count;
    }
    return true;
}

double kdVBitPassPlanner::ClearStepdown() const
{
    const double stepdown = m_clearTool->GetStepdown(m_metric);
    return stepdown > 0 ? std::min(stepdown, m_flatDepth) : m_flatDepth;
}

int kdVBitPassPlanner::GetClearPassCount() const
{
    if (!m_clearTool || !(m_flatDepth > 0))
        return 0;
    const double a = ClearStepdown();
    int count = static_cast<int>(std::trunc(m_flatDepth / a));
    if (m_flatDepth - count * a > 0.01 * a)
        ++count;
    return std::max(count, 1);
}

double kdVBitPassPlanner::GetClearPassDepth(int index) const
{
    if (!m_clearTool || !(m_flatDepth > 0))
        return 0;
    const double a = ClearStepdown();
    const double depth = a * (index + 1);
    return depth > m_flatDepth - 0.01 * a ? m_flatDepth : depth;
}

bool kdVBitPassPlanner::GetClearPass(int index, double& depth, double& offset, double& stepover) const
{
    if (!m_clearTool || !(m_flatDepth > 0)) {
        depth = 0;
        offset = 0;
        stepover = kNoStepover;
        return false;
    }
    depth = GetClearPassDepth(index);
    const double clearFlat = m_clearTool->GetFlatRadius(m_metric);
    double f;
    if (!m_hasVBit) {
        double radius = m_clearTool->GetProfileRadius(depth, m_metric);
        if (radius > 99999)
            radius = clearFlat;
        f = radius - clearFlat;
    } else if (m_vbit->GetToolKind() == mcToolQueries::KindEndMill) {
        f = CarvingRadius(depth);
    } else {
        f = m_vbit->GetProfileRadius(depth, m_metric);
        if (index < GetClearPassCount() - 1) {
            const double vbitFlat = m_vbit->GetFlatRadius(m_metric);
            const double deepest = m_passDepths.empty() ? m_flatDepth : m_passDepths.back();
            f = std::min(m_vbit->GetClearStepover(m_metric) + f - vbitFlat,
                         m_vbit->GetProfileRadius(deepest, m_metric) - vbitFlat);
        }
    }
    offset = f + clearFlat;
    stepover = m_clearTool->GetStepover(m_metric);
    return true;
}
