#pragma once
// utCurveInterpolator: a 2D profile turned into a function sampled at a fixed spacing along its
// abscissa, read at any relative position by linear interpolation. Tools keep their profile
// height and radius in two; shapes and sweeps use them for profiles and ease curves. It holds its
// length (the abscissa's extent from 0), the spacing (length / count), the count and count + 3
// float samples, the three extra ones repeating the last so that a read at the very end stays
// inside. A profile that cannot be sampled leaves the default object: count 0, no samples. A
// sample no edge has reached holds utFloatGrid::NoValue, the grids' height of none.
//
// The constructors from a contour, a bulge polyline and ratios, and Sample, need vector geometry
// and are built with it (geometry/CurveInterpolatorSampling.cpp); the sampling arithmetic itself
// is SamplePolygons here.

#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "foundation/imaging/utFloatGrid.h"
#include "platform/Archive.h"

class kdBulgePolyline;
class kdContour;

class utCurveInterpolator : public SerialObject {
    CALVORA_DECLARE_SERIAL(utCurveInterpolator)
public:
    utCurveInterpolator() = default;
    // The contour polygonised at its own tolerance, moved along x to start at x = 0, sampled with
    // the abscissa along x.
    utCurveInterpolator(const kdContour* contour, double step, bool takeMinimum);
    utCurveInterpolator(const kdBulgePolyline* polyline, bool alongY, double step, bool takeMinimum);
    // An ease curve from (0, 0) to (1, 1): straight when both ratios are 0 or less, else a cubic
    // with control points (ratio1, 0) and (1 - ratio2, 1) (ratios above 1 count as 1; one that is
    // not positive gives (0.3, 0.3) or (0.7, 0.7)); the lower value is kept.
    utCurveInterpolator(double ratio1, double ratio2, double step);

    // Resets, then samples the polyline polygonised at step / 4 (bounds) and at step (edges).
    void Sample(const kdBulgePolyline* polyline, bool alongY, double step, bool takeMinimum);
    // Resets, then samples a profile given as its bounds points and its polygon: u is x (or y
    // along y) and v the other coordinate. Along y the lowest y must lie within 1e-14 of 0.
    void SamplePolygons(const std::vector<gePoint2>& boundsPoints, const std::vector<gePoint2>& polygon, bool alongY,
                        double step, bool takeMinimum);

    // The value at relative position t (outside [0, 1] counts as 1), in float arithmetic; 0 for
    // an object without samples.
    float GetValue(double t) const;
    // The sample nearest to abscissa x, without interpolation: index trunc(x / spacing + 0.5),
    // kept within the samples; NoValue when x < 0 or x > length (so also for no samples).
    float GetNearestSample(float x) const;
    // The smallest and largest of the count samples; untouched when there are none.
    void GetRange(float& minimum, float& maximum) const;
    // Multiplies length, spacing and every sample.
    void Scale(double factor);
    // None when memory is short.
    std::unique_ptr<utCurveInterpolator> Clone() const;

    float GetLength() const { return m_length; }
    float GetSpacing() const { return m_spacing; }
    int GetCount() const { return m_count; }
    // count + 3 samples; null when there are none.
    const float* GetSamples() const { return m_samples.empty() ? nullptr : m_samples.data(); }

    // Version 1: length and spacing as floats, count, the count samples as floats. Reading another
    // version throws "utCurveInterpolator::Serialize - wrong version"; a sample array that cannot
    // be had throws "utCurveInterpolator::Serialize - out of memory".
    void Serialize(Archive& ar) override;

private:
    void Reset();
    void SampleContour(const kdContour* contour, double step, bool takeMinimum);
    // Allocates count + 3 samples, all unset; false (object reset) when memory is short.
    bool Allocate(int count);
    void WriteCell(int cell, float value, bool takeMinimum);

    float m_length = 0.0f;
    float m_spacing = 0.0f;
    int m_count = 0;
    std::vector<float> m_samples;
};

// Reads an object record of this class (or null); the caller owns a new object.
Archive& operator>>(Archive& ar, utCurveInterpolator*& interpolator);
