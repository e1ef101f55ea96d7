#pragma once
// The curve a text block lays its lines along: a copy of a contour with its polyline and the
// length of every polyline segment, and the cursor that walks it by distance.
//
// The polyline is the contour polygonised at ten times the contour's tolerance; a segment
// shorter than 1e-16 counts as 1e-10 long. A curve is usable when it holds a contour.
//
// Archive form (version 1): version, the contour as an object or none; reading rebuilds the
// polyline. Another version throws "txtBaseCurve::Serialize - wrong version".

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class geMatrix3;
class kdContour;

class txtBaseCurve : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtBaseCurve)
public:
    static constexpr int32_t ArchiveVersion = 1;

    txtBaseCurve();
    // A straight line from a to b (contour id -1, tolerance 0.001).
    txtBaseCurve(const gePoint2& a, const gePoint2& b);
    // A copy of the contour; unusable for none or an empty contour.
    explicit txtBaseCurve(const kdContour* contour);
    ~txtBaseCurve() override;
    txtBaseCurve(const txtBaseCurve&) = delete;
    txtBaseCurve& operator=(const txtBaseCurve&) = delete;

    void Serialize(Archive& ar) override;

    bool IsUsable() const { return m_contour != nullptr; }
    const kdContour* GetContour() const { return m_contour.get(); }
    // False without a contour, for an empty one or a polyline of fewer than two points.
    bool BuildPolyline();
    void ComputeLengths();
    // The contour and the polyline mapped by m; the lengths recomputed.
    void Transform(const geMatrix3& m);
    // A new curve from the same contour.
    std::unique_ptr<txtBaseCurve> Clone() const;

    const std::vector<gePoint2>& GetPoints() const { return m_points; }
    const std::vector<double>& GetSegmentLengths() const { return m_lengths; }
    int GetSegmentCount() const { return static_cast<int>(m_lengths.size()); }
    double GetTotalLength() const { return m_total; }
    bool IsClosed() const;
    // The last polyline point (unset without points), and the point half way along.
    gePoint2 GetEndPoint() const;
    gePoint2 GetMidPoint() const;

private:
    std::unique_ptr<kdContour> m_contour;
    std::vector<gePoint2> m_points;
    std::vector<double> m_lengths;
    double m_total = 0.0;
};

// A position on a base curve by distance from its start, with a sideways offset along the normal
// (the unit normal on the left of the direction of travel). The curve is not owned.
class txtCurveCursor {
public:
    txtCurveCursor() = default;

    // Stores the curve and the offset and restarts at distance 0 in the mode.
    void Init(const txtBaseCurve* curve, double normalOffset, int32_t startMode);
    // Mode 0 on the start, 1 on the end, 2 on the middle; then advances by x without wrapping.
    // False, without moving, for another mode.
    bool Restart(double x, int32_t mode);
    // Moves by x along the curve (backwards for negative x). Without wrap the cursor stops at an
    // end and answers false; with wrap a move past an end goes on from the start by x reduced
    // modulo the length.
    bool Advance(double x, bool wrap);
    void Rewind();
    void MoveToEnd();

    // The point at the cursor, moved by the normal offset along the normal.
    gePoint2 GetPoint() const;
    // The unit normal of the current segment; (0, 1) for a degenerate one.
    gePoint2 GetNormal() const;
    gePoint2 GetSegmentNormal(int index) const;
    // The normal averaged with the neighbouring segment's near a segment's ends (within 0.0254 mm
    // jobs, 0.001 inch jobs, or the last or first hundredth of the segment); cached until moved.
    gePoint2 GetSmoothNormal();

    double GetDistance() const { return m_distance; }
    int32_t GetSegment() const { return m_segment; }
    double GetWithin() const { return m_within; }
    double GetNormalOffset() const { return m_normalOffset; }

private:
    const txtBaseCurve* m_curve = nullptr;
    double m_normalOffset = 0.0;
    double m_distance = 0.0;
    int32_t m_segment = 0;
    double m_within = 0.0;
    gePoint2 m_normal; // unset: not cached
};
