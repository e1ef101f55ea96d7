#pragma once
// Shapes, a scripted progress window and a tool of known profile for the offset tests.

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/services/AppProgress.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourTree.h"
#include "offset/mcToolQueries.h"

namespace offsettest {

inline std::unique_ptr<kdContour> Polygon(const std::vector<gePoint2>& points, bool closed = true,
                                          double tolerance = 0.001)
{
    auto c = std::make_unique<kdContour>(0, tolerance);
    c->MoveTo2D(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        c->LineTo2D(points[i]);
    if (closed)
        c->LineTo2D(points.front());
    return c;
}

inline std::unique_ptr<kdContour> Rect(double x0, double y0, double x1, double y1, bool anticlockwise = true,
                                       double tolerance = 0.001)
{
    if (anticlockwise)
        return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, tolerance);
    return Polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, true, tolerance);
}

inline std::unique_ptr<kdContourGroup> GroupOf(std::vector<std::unique_ptr<kdContour>> contours)
{
    auto group = std::make_unique<kdContourGroup>(true);
    for (auto& c : contours)
        group->AddContour(std::move(c));
    return group;
}

// A regular polygon of n corners (anticlockwise for a positive radius).
inline std::unique_ptr<kdContour> RegularPolygon(double cx, double cy, double radius, int n)
{
    std::vector<gePoint2> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        points.push_back({cx + std::fabs(radius) * std::cos(a), cy + radius * std::sin(a)});
    }
    return Polygon(points);
}

// A progress window that answers cancel once asked `allowed` times.
class CancellingWindow : public utProgressWindow {
public:
    explicit CancellingWindow(int allowed) : m_allowed(allowed) {}
    bool SetPercentProgress(int) override { return !IsCancelled(); }
    bool StepProgress() override { return !IsCancelled(); }
    bool IsCancelled() override { return m_asked++ >= m_allowed; }
    void SetText(const std::string&, bool) override {}
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int, bool) override {}
    void Step() override {}
    void PumpMessages() override {}

private:
    int m_allowed;
    int m_asked = 0;
};

inline utProgressWindowHooks CancellingWindows(int allowed)
{
    return {[allowed](const std::string&, bool, bool, int) -> std::unique_ptr<utProgressWindow> {
        return std::make_unique<CancellingWindow>(allowed);
    }};
}

// A tool of straight flanks: half-width = depth / depthFactor above a flat bottom.
struct FakeTool : mcToolQueries {
    int kind = KindVBit;
    double depthFactor = 1; // depth per unit of half-width beyond the flat
    double flatRadius = 0;
    double stepdown = 1, stepover = 0.5, clearStepover = 0.5;
    float GetProfileHeight(float radius, bool) const override
    {
        return static_cast<float>(std::max(0.0, (radius - flatRadius) * depthFactor));
    }
    double GetFlatRadius(bool) const override { return flatRadius; }
    int GetToolKind() const override { return kind; }
    double GetProfileRadius(double depth, bool) const override { return flatRadius + depth / depthFactor; }
    double GetStepdown(bool) const override { return stepdown; }
    double GetStepover(bool) const override { return stepover; }
    double GetClearStepover(bool) const override { return clearStepover; }
};

// Signed areas summed over the contours oriented by nesting: the area of the region; perimeter
// gets the length of all contours.
inline double RegionArea(kdContourGroup& group, double& perimeter)
{
    kdContourTree tree(&group, true, true, 0.001, nullptr);
    double area = 0;
    perimeter = 0;
    for (const kdContour* c : group.GetContourList()) {
        area += c->GetSignedArea();
        perimeter += c->GetPolylineLength();
    }
    return area;
}

} // namespace offsettest
