#pragma once
// Decides how far a run of spans may be replaced by one straight line from the run's start.
// StartRun begins a run with its first span; AcceptSpan answers, span by span, whether the run
// may grow to that span's end. Once a span is refused, the run is over until the next StartRun.

#include "foundation/ge/gePoint.h"

class kdSpan;

class kdContourTolerancer {
public:
    virtual ~kdContourTolerancer() {}
    virtual void StartRun(const kdSpan* span) = 0;
    virtual bool AcceptSpan(const kdSpan* span) = 0;
};

// Keeps every accepted end within the tolerance (3D) of the chord from the run's start. The
// admissible deviation is a cone that widens linearly from the start and narrows with every
// accepted point, so no span of the run is looked at twice. Arcs never join or start a run, a
// turn of more than about 42 degrees or a step backwards ends it.
class kdConicalTolerancer : public kdContourTolerancer {
public:
    explicit kdConicalTolerancer(double tolerance);

    void StartRun(const kdSpan* span) override;
    bool AcceptSpan(const kdSpan* span) override;

private:
    bool ConeTest(const gePoint3& p);

    double m_toleranceSquared;
    gePoint3 m_runStart;
    gePoint3 m_lastPoint;
    double m_cone = 0.0;
    bool m_active = false;
};
