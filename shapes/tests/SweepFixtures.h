#pragma once
// Rails and sections for the sweep tests, built in code.

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "foundation/ge/gePoint.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"

namespace sweeptest {

// An open (or, when the last point repeats the first, closed) polyline through the points.
inline std::unique_ptr<kdContour> Polyline(std::initializer_list<gePoint2> points, double tolerance = 0.001)
{
    auto c = std::make_unique<kdContour>(0, tolerance);
    bool first = true;
    for (const gePoint2& p : points) {
        if (first)
            c->MoveToXY(p.x, p.y);
        else
            c->LineToXY(p.x, p.y);
        first = false;
    }
    return c;
}

// A half circle of radius r from (0, 0) over the top to (2r, 0), as n lines.
inline std::unique_ptr<kdContour> Semicircle(double r, int n = 64)
{
    auto c = std::make_unique<kdContour>(0, 0.0001);
    c->MoveToXY(0, 0);
    for (int i = 1; i <= n; ++i) {
        const double a = M_PI - M_PI * i / n;
        c->LineToXY(r + r * std::cos(a), r * std::sin(a));
    }
    return c;
}

// The height of that half circle at x.
inline double SemicircleHeight(double r, double x)
{
    const double d = x - r;
    return d * d >= r * r ? 0.0 : std::sqrt(r * r - d * d);
}

// Progress that counts its steps and answers cancelled from the given step on.
class SteppingProgress : public utProgressBar {
public:
    explicit SteppingProgress(int cancelAt) : m_cancelAt(cancelAt) {}
    bool SetPercentProgress(int) override { return true; }
    bool StepProgress() override { return ++steps < m_cancelAt; }
    bool IsCancelled() override { return steps >= m_cancelAt; }
    void SetText(const std::string&, bool) override {}
    int steps = 0;

private:
    int m_cancelAt;
};

} // namespace sweeptest
