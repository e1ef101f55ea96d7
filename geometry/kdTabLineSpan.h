#pragma once
// A line raised over a toolpath tab: a height and the fractions of it (in [0, 1]) by which the
// start and the end are lifted. Splitting keeps the lift continuous by interpolating the ratios.

#include "geometry/kdLineSpan.h"

class kdTabLineSpan : public kdLineSpan {
    CALVORA_DECLARE_SERIAL(kdTabLineSpan)

public:
    kdTabLineSpan(); // unset points, TypeUnset, height 0, ratios 1 and 1 (until read)
    kdTabLineSpan(const gePoint3& start, const gePoint3& end, double height); // TypeTabLine, ratios 1, 1

    // Stored ratios are read as they are, without clamping.
    void Serialize(Archive& ar) override;

    std::unique_ptr<kdSpan> Clone() const override; // keeps height and ratios
    bool Split(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const override;

    double GetHeight() const { return m_height; }
    void SetHeight(double height) { m_height = height; }
    double GetStartRatio() const { return m_startRatio; }
    double GetEndRatio() const { return m_endRatio; }
    // Stores both ratios, each clamped to [0, 1].
    void SetRatios(double startRatio, double endRatio);
    // Sets the z of the start and the end to ratio x height, added to their present z unless
    // absolute is set.
    void ApplyHeights(bool absolute);

private:
    double m_height = 0.0;
    double m_startRatio = 1.0;
    double m_endRatio = 1.0;
};
