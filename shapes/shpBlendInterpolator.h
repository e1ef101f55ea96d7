#pragma once
// The ease curves that blend two neighbouring cross sections of a sweep: one easing at both
// ends, one easing out of the earlier section only, one easing into the later one only, all
// sampled at 0.001 from one blend factor. Valid only when all three curves could be sampled.

#include <memory>

class utCurveInterpolator;

class shpBlendInterpolator {
public:
    explicit shpBlendInterpolator(double blendFactor);
    virtual ~shpBlendInterpolator();

    bool IsValid() const { return m_both != nullptr; }
    // The blend at v in [0, 1] (outside counts as 1) for the ease-out flag of the earlier section
    // and the ease-in flag of the later; v itself when neither eases.
    double GetValue(double v, bool easeOut, bool easeIn) const;

private:
    std::unique_ptr<utCurveInterpolator> m_both;
    std::unique_ptr<utCurveInterpolator> m_outOnly;
    std::unique_ptr<utCurveInterpolator> m_inOnly;
};
