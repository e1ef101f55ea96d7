#pragma once
// The records a run of the curve approximation works on: the set of input curves, and per curve
// its ring of input vertices (with their tolerance parts), its band boundaries, its key nodes and
// its result. Internal to offset/apx; callers use ApxInterface.h. Coordinates are in the run's
// unit frame (the input scaled into the unit square).

#include <memory>
#include <vector>

#include "offset/apx/ApxBoundary.h"
#include "offset/apx/ApxElements.h"
#include "offset/apx/ApxVertex.h"

namespace apx {

// A turn within 2 degrees (the sine of the turn) counts as straight or as a reversal.
inline constexpr double kStraightSine = 0.03490658503988659;

using ApxElemList = std::vector<std::unique_ptr<ApxElem>>;

class ApxCurve {
public:
    explicit ApxCurve(bool closed);
    ~ApxCurve();
    ApxCurve(const ApxCurve&) = delete;
    ApxCurve& operator=(const ApxCurve&) = delete;

    ApxVertex* AppendVertex(double x, double y);
    // Unlinks and frees v.
    void RemoveVertex(ApxVertex* v);
    ApxVertex* First() const { return m_sentinel->next != m_sentinel.get() ? m_sentinel->next : nullptr; }
    ApxVertex* Last() const { return m_sentinel->prev != m_sentinel.get() ? m_sentinel->prev : nullptr; }
    ApxVertex* Sentinel() const { return m_sentinel.get(); }
    int VertexCount() const { return m_vertexCount; }
    bool IsClosed() const { return m_closed; }
    void SetClosed(bool closed);
    // Vertices in order (a snapshot; removing vertices invalidates it).
    std::vector<ApxVertex*> Vertices() const;

    double leftTolerance = 0, rightTolerance = 0;
    ApxBoundary leftBoundary, rightBoundary;
    std::vector<ApxNode> nodes;
    bool hasNodes = false; // joint band: false when the band's centre line did not close
    std::unique_ptr<ApxElemList> result;
    bool marked = false;
    double meanSegmentLength = 0;
    int elementType = 2;
    bool fixedStart = false, fixedEnd = false, jointBand = false;
    double bandEpsilon = 0;
    Point leftLimitPoint, rightLimitPoint;

    // Joint band: the curve's last segment in the input diagram, and the band-diagram edge between
    // its left and right boundaries with the side flag of that edge's left site.
    int lastInputSegment = -1;
    int bandEdge = -1;
    unsigned char bandEdgeSide = 0;

private:
    std::unique_ptr<ApxVertex> m_sentinel;
    int m_vertexCount = 0;
    bool m_closed = false;
};

struct ApxCurveSet {
    std::vector<std::unique_ptr<ApxCurve>> curves;
    double leftTolerance = 0, rightTolerance = 0;
    int elementType = 2;
    bool twoWayCheck = true;
    int mode = 2; // 0 greedy, 1 doubling, 2 doubling with bisection
    bool nodeSmoothing = true;
    bool smoothJoins = true;
    int shapeVariants = 5;
    bool jointBand = false;
    // Joint band: the connector pieces and the corner walk of the band (always on in the program).
    bool bandConnectors = true;

    ApxCurve& NewCurve(bool closed)
    {
        curves.push_back(std::make_unique<ApxCurve>(closed));
        return *curves.back();
    }
};

} // namespace apx
