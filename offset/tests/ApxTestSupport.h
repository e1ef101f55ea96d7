/*
 * RunFit drives one approximation through the apx functions and keeps the report as a flat list of
 * Calls in a Fit; ExpectInsideBand then checks the order of that list and measures sampled points
 * against the input polylines. Each Call stores its arguments as doubles in the order the slot
 * received them, so Samples and ExpectWellFormed read them by index and must change together with
 * RecordingHandler. The apx functions are called without an object, so parameters, points, result
 * and release have to follow one another in RunFit's order.
 */
#pragma once
// Shared by the curve approximation tests: a handler that records what it is told, sampling of the
// reported elements, the distance of a point to a polyline, simple shapes, and fits checked for
// a well-formed report that stays inside the band.

#include <gtest/gtest.h>

#include <algorithm>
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
    // Integers such as counts and turns are widened to double. For every element v[0] and v[1] are
    // the start point; the end point is v[2] and v[3], except for a cubic, where it is v[6] and
    // v[7].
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
    // A segment of zero length takes t = 0, which avoids the division and measures to a.
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    // Clamping makes points beyond an end measure to that end: for a = (0,0), b = (10,0), p =
    // (13,4), t goes from 1.3 to 1 and the distance is 5.
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

inline double PolylineDistance(const Pt& p, const std::vector<Pt>& poly, bool closed)
{
    double best = 1e300;
    const size_t n = poly.size();
    // With 4 points this visits 3 segments when open and 4 when closed, the last wrapping to
    // poly[0]. Comparing i + 1 avoids unsigned underflow for an empty polyline, which returns
    // 1e300.
    for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i)
        best = std::min(best, SegmentDistance(p, poly[i], poly[(i + 1) % n]));
    return best;
}

// Points along a reported element, 32 per element.
inline std::vector<Pt> Samples(const Call& c)
{
    std::vector<Pt> out;
    const auto& v = c.v;
    // Both ends are included, so t runs from 0 to exactly 1 in 33 points; a slot that is not an
    // element yields none.
    for (int i = 0; i <= 32; ++i) {
        const double t = i / 32.0;
        if (c.slot == "AddLine") {
            out.push_back({v[0] + t * (v[2] - v[0]), v[1] + t * (v[3] - v[1])});
        } else if (c.slot == "AddArc") {
            const double r = std::hypot(v[0] - v[4], v[1] - v[5]);
            const double a0 = std::atan2(v[1] - v[5], v[0] - v[4]), a1 = std::atan2(v[3] - v[5], v[2] - v[4]);
            double sweep = a1 - a0;
            // Turn 1 sweeps anticlockwise, anything else clockwise. From 170 to -170 degrees the
            // raw difference is -340, which turn 1 brings to +20 and the other direction leaves as
            // it is.
            if (v[6] == 1)
                while (sweep < 0)
                    sweep += 2 * M_PI;
            else
                while (sweep > 0)
                    sweep -= 2 * M_PI;
            out.push_back({v[4] + r * std::cos(a0 + t * sweep), v[5] + r * std::sin(a0 + t * sweep)});
        } else if (c.slot == "AddEllipticArc") {
            // Parameter angles in the frame of the first axis, swept in the arc's direction.
            const double ax = v[7], ay = v[8], a = v[9] / 2, b = v[10] / 2;
            // Dividing by the half axes maps the ellipse to a circle, so this is the parameter
            // angle and not the polar one: with a = 2 and b = 1, the point (1.414, 0.707) gives 45
            // degrees, not 26.6.
            auto angle = [&](double x, double y) {
                const double dx = x - v[4], dy = y - v[5];
                return std::atan2((ax * dy - ay * dx) / b, (ax * dx + ay * dy) / a);
            };
            const double a0 = angle(v[0], v[1]);
            double sweep = angle(v[2], v[3]) - a0;
            if (v[6] == 1)
                while (sweep < 0)
                    sweep += 2 * M_PI;
            else
                while (sweep > 0)
                    sweep -= 2 * M_PI;
            const double ct = a * std::cos(a0 + t * sweep), st = b * std::sin(a0 + t * sweep);
            // Rotates back from the axis frame, which keeps the size only if (ax, ay) has unit
            // length.
            out.push_back({v[4] + ax * ct - ay * st, v[5] + ay * ct + ax * st});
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

// Runs anticlockwise and does not repeat the first point; closing is left to the closed flag given
// to Feed.
inline std::vector<Pt> Circle(double cx, double cy, double r, int n, double phase = 0)
{
    std::vector<Pt> out;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2 * M_PI * i / n;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

inline std::vector<Pt> Square(double x0, double y0, double side)
{
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// Checks the slot order of a whole report and that every curve's count matches its calls.
inline void ExpectWellFormed(const std::vector<Call>& calls)
{
    // A fatal assertion returns from this function only, so the caller carries on; here it
    // protects front() and back().
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front().slot, "BeginOutput");
    EXPECT_EQ(calls.back().slot, "EndOutput");
    int curves = 0;
    // The bound leaves out the final EndOutput, and i moves from one BeginCurve to the next.
    for (size_t i = 1; i + 1 < calls.size();) {
        ASSERT_EQ(calls[i].slot, "BeginCurve") << i;
        ++curves;
        const int count = (int)calls[i].v[0];
        size_t j = i + 1;
        while (j < calls.size() && IsElement(calls[j]))
            ++j;
        EXPECT_EQ((int)(j - i - 1), count);
        if (count > 0) {
            EXPECT_DOUBLE_EQ(calls[i + 1].v[0], calls[i].v[1]);
            EXPECT_DOUBLE_EQ(calls[i + 1].v[1], calls[i].v[2]);
        }
        // Consecutive elements join.
        for (size_t k = i + 2; k < j; ++k) {
            const auto& a = calls[k - 1].v;
            const size_t endX = calls[k - 1].slot == "AddCubic" ? 6 : 2;
            EXPECT_NEAR(a[endX], calls[k].v[0], 1e-9);
            EXPECT_NEAR(a[endX + 1], calls[k].v[1], 1e-9);
        }
        // Guards the read of calls[j] when the report breaks off after an element.
        ASSERT_LT(j, calls.size());
        EXPECT_EQ(calls[j].slot, "EndCurve");
        i = j + 1;
    }
    EXPECT_EQ(curves, (int)calls.front().v[0]);
}

struct Fit {
    std::vector<Call> calls;
    bool ok = false;
};

inline Fit RunFit(int type, double tol, const std::vector<std::vector<Pt>>& curves, bool closed, bool joint = false)
{
    apxSetParameters(type, tol, -tol, true, true, joint);
    for (const auto& c : curves)
        Feed(c, closed);
    RecordingHandler h;
    Fit fit;
    fit.ok = apxApproximateTo(h);
    // The copy holds plain values, so the Fit stays usable after the result is freed.
    fit.calls = h.calls;
    apxFreeResult();
    return fit;
}

// Every sampled point of every element lies within the tolerance of its own input curve.
inline void ExpectInsideBand(const Fit& fit, const std::vector<std::vector<Pt>>& curves, bool closed, double tol,
                             const char* what)
{
    ASSERT_TRUE(fit.ok) << what;
    ExpectWellFormed(fit.calls);
    size_t curve = 0;
    double worst = 0;
    for (const Call& c : fit.calls) {
        // Elements are matched to inputs by counting EndCurve calls, so curves must be reported in
        // the order they were fed.
        if (c.slot == "EndCurve")
            ++curve;
        if (!IsElement(c) || curve >= curves.size())
            continue;
        for (const Pt& p : Samples(c))
            worst = std::max(worst, PolylineDistance(p, curves[curve], closed));
    }
    // The factor leaves room for rounding: a tolerance of 0.01 accepts up to 0.010001.
    EXPECT_LE(worst, tol * 1.0001) << what;
}

} // namespace apxtest
