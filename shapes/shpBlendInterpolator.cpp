/*
 * Builds three ease curves from one blend factor up front; each query picks the curve for its pair
 * of flags, or hands v back when neither end eases or sampling failed.
 */
#include "shapes/shpBlendInterpolator.h"

#include "foundation/ge/utCurveInterpolator.h"

namespace {
constexpr double kEaseStep = 0.001;
}

shpBlendInterpolator::shpBlendInterpolator(double blendFactor)
    : m_both(std::make_unique<utCurveInterpolator>(blendFactor, blendFactor, kEaseStep)),
      m_outOnly(std::make_unique<utCurveInterpolator>(blendFactor, 0.0, kEaseStep)),
      m_inOnly(std::make_unique<utCurveInterpolator>(0.0, blendFactor, kEaseStep))
{
    // The curves stand or fall together, so IsValid can test m_both alone.
    if (m_both->GetCount() <= 0 || m_outOnly->GetCount() <= 0 || m_inOnly->GetCount() <= 0) {
        m_both.reset();
        m_outOnly.reset();
        m_inOnly.reset();
    }
}

shpBlendInterpolator::~shpBlendInterpolator() = default;

double shpBlendInterpolator::GetValue(double v, bool easeOut, bool easeIn) const
{
    if (easeOut && easeIn)
        return m_both ? m_both->GetValue(v) : v;
    if (easeOut)
        return m_outOnly ? m_outOnly->GetValue(v) : v;
    if (easeIn)
        return m_inOnly ? m_inOnly->GetValue(v) : v;
    return v;
}
