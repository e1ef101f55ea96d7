#pragma once
// Shared by the curve approximation tests: a handler that records what it is told, sampling of the
// reported elements, and the distance of a point to a polyline.

#include <cmath>
#include <string>
#include <vector>

#include "offset/apx/ApxInterface.h"

namespace apxtest {

struct Pt {
    double x, y;
};

struct Call {
    std::string slot;
    std::vector<double> v;
};

class RecordingHandler : public apx::OutputHandler {
public:
    std::vector<Call> calls;
    void BeginOutput(int n) override { calls.push_back({"BeginOutput", {double(n)}}); }
    void BeginCurve(int n, double x, double y) override { calls.push_back({"BeginCurve", {double(n), x, y}}); }
    void AddLine(double x1, double y1, double x2, double y2) override
    {
        calls.push_back({"AddLine", {x1, y1, x2, y2}});
    }
    void AddArc(double x1, double y1, double x2, double y2, double cx, double cy, int turn) override
    {
        calls.push_back({"AddArc", {x1, y1, x2, y2, cx, cy, double(turn)}});
    }
    void AddEllipticArc(double x1, double y1, double x2, double y2, double cx, double cy, int turn, double ax,
                        double ay, double l1, double l2) override
    {
        calls.push_back({"AddEllipticArc", {x1, y1, x2, y2, cx, cy, double(turn), ax, ay, l1, l2}});
    }
    void AddCubic(double x1, double y1, double c1x, double c1y, double c2x, double c2y, double x2, double y2) override
    {
        calls.push_back({"AddCubic", {x1, y1, c1x, c1y, c2x, c2y, x2, y2}});
    }
    void EndCurve() override { calls.push_back({"EndCurve", {}}); }
    void EndOutput() override { calls.push_back({"EndOutput", {}}); }
};

inline bool IsElement(const Call& c) { return c.slot.rfind("Add", 0) == 0; }

inline double SegmentDistance(const Pt& p, const Pt& a, const Pt& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

inline double PolylineDistance(const Pt& p, const std::vector<Pt>& poly, bool closed)
{
    double best = 1e300;
    const size_t n = poly.size();
    for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i)
        best = std::min(best, SegmentDistance(p, poly[i], poly[(i + 1) % n]));
    return best;
}

// Points along a reported element, 32 per element.
inline std::vector<Pt> Samples(const Call& c)
{
    std::vector<Pt> out;
    const auto& v = c.v;
    for (int i = 0; i <= 32; ++i) {
        const double t = i / 32.0;
        if (c.slot == "AddLine") {
            out.push_back({v[0] + t * (v[2] - v[0]), v[1] + t * (v[3] - v[1])});
        } else if (c.slot == "AddArc") {
            const double r = std::hypot(v[0] - v[4], v[1] - v[5]);
            const double a0 = std::atan2(v[1] - v[5], v[0] - v[4]), a1 = std::atan2(v[3] - v[5], v[2] - v[4]);
            double sweep = a1 - a0;
            if (v[6] == 1)
                while (sweep < 0)
                    sweep += 2 * M_PI;
            else
                while (sweep > 0)
                    sweep -= 2 * M_PI;
            out.push_back({v[4] + r * std::cos(a0 + t * sweep), v[5] + r * std::sin(a0 + t * sweep)});
        } else if (c.slot == "AddCubic") {
            const double s = 1 - t;
            const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
            out.push_back(
                {b0 * v[0] + b1 * v[2] + b2 * v[4] + b3 * v[6], b0 * v[1] + b1 * v[3] + b2 * v[5] + b3 * v[7]});
        }
    }
    return out;
}

inline void Feed(const std::vector<Pt>& points, bool closed)
{
    apxBeginCurve(closed);
    for (const Pt& p : points)
        apxAddPoint(p.x, p.y);
}

} // namespace apxtest
