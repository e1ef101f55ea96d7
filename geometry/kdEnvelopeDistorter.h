#pragma once
// Maps the unit square onto the area enclosed by an envelope contour whose boundary four corner
// spans divide into sides: (u, v) goes to the bilinearly blended patch of the four sampled side
// curves (bottom and top along u, left and right along v). Building fails quietly and leaves no
// envelope; a distorter without an envelope maps nothing useful, so users test HasEnvelope
// first. The archive reader throws "kdEnvelopeDistorter::Serialize - wrong version" and
// "kdEnvelopeDistorter::Serialize - failed to create edge curves".

#include <array>
#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "geometry/kdMapper.h"
#include "platform/Archive.h"

class geMatrix3;
class kdContour;

// One side of an envelope sampled at n equal intervals of its length: n + 2 points, the last
// repeating the one before it.
class kdEnvelopeEdgeCurve {
public:
    // Samples the spans first to last of the envelope (reversed when asked), their curves
    // flattened at the envelope's tolerance. None for a missing, empty or point envelope, an
    // index range outside the envelope, or a side shorter than 1e-8 of more than one span.
    static std::unique_ptr<kdEnvelopeEdgeCurve> Create(const kdContour* envelope, int first, int last, bool reversed,
                                                       int steps);

    // The point at t, clamped to [0, 1], interpolated between the samples.
    gePoint2 GetPointAt(double t) const;

    int GetStepCount() const { return m_steps; }
    double GetIntervalLength() const { return m_interval; }
    const std::vector<gePoint2>& GetPoints() const { return m_points; }
    // Same step count and exactly the same interval length, points within 1e-9.
    bool Equals(const kdEnvelopeEdgeCurve& other) const;

private:
    int m_steps = 0;
    double m_interval = 0.0;
    std::vector<gePoint2> m_points;
};

class kdEnvelopeDistorter : public SerialObject, public kdMapper {
    CALVORA_DECLARE_SERIAL(kdEnvelopeDistorter)

public:
    enum Side { Bottom, Right, Top, Left };
    static constexpr int DefaultSteps = 100;

    kdEnvelopeDistorter(); // no envelope, corners 0, 1, 2, 3, 100 steps
    // Steps outside 1 to 100 become 100; then SetEnvelope.
    kdEnvelopeDistorter(const kdContour* envelope, const std::array<int, 4>& corners, int steps);
    // The rectangle of the box, as four lines from its min corner anticlockwise, with corners
    // 0 to 3; no envelope for an unset box or one both narrower and lower than 1e-8.
    kdEnvelopeDistorter(const geBox2& box, int steps);
    ~kdEnvelopeDistorter() override;
    kdEnvelopeDistorter(const kdEnvelopeDistorter&) = delete;
    kdEnvelopeDistorter& operator=(const kdEnvelopeDistorter&) = delete;

    // Version 1, the envelope as an object record, the four corner indices, the step count.
    void Serialize(Archive& ar) override;

    // Takes a copy of the envelope and the corner span indices and builds the sides. False, with
    // no envelope left, for a missing envelope or when a side cannot be built.
    bool SetEnvelope(const kdContour* envelope, const std::array<int, 4>& corners);
    bool CopyFrom(const kdEnvelopeDistorter& other);
    // None when the copy ends without an envelope.
    std::unique_ptr<kdEnvelopeDistorter> Clone() const;

    bool HasEnvelope() const { return m_envelope != nullptr; }
    const kdContour* GetEnvelope(std::array<int, 4>* corners = nullptr) const;
    geBox2 GetEnvelopeBounds() const; // unset without an envelope
    int GetStepCount() const { return m_steps; }
    const gePoint2& GetCornerPoint(int k) const { return m_cornerPoints[k]; }
    const kdEnvelopeEdgeCurve* GetSide(Side side) const { return m_sides[side].get(); }

    // False only when both have an envelope and sides, the same span count and corner indices,
    // corner points within 1e-9 and equal side curves.
    bool DiffersFrom(const kdEnvelopeDistorter* other) const;

    // Transforms the envelope and rebuilds the sides; the envelope is dropped when they cannot
    // be rebuilt. False without an envelope or when the transform or the rebuild fails.
    virtual bool Transform2D(const geMatrix3& m);

    gePoint3 MapPoint(const gePoint3& p) const override;
    gePoint2 MapUV(double u, double v) const override;
    bool IsEnvelope() const override { return true; }
    kdEnvelopeDistorter* GetEnvelopeDistorter() override { return this; }

private:
    void UpdateCornerPoints();
    bool BuildSides();
    void DropEnvelope();

    std::unique_ptr<kdContour> m_envelope;
    std::array<int, 4> m_corners{0, 1, 2, 3};
    int m_steps = DefaultSteps;
    std::array<gePoint2, 4> m_cornerPoints;
    std::array<std::unique_ptr<kdEnvelopeEdgeCurve>, 4> m_sides;
};
