// The joint band: every curve of a set fitted inside its own band, trimmed where other curves come
// closer than the tolerance, on sets that make it work: contours that touch or nearly touch, a line
// of letters, and open curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "offset/apx/ApxCurve.h"
#include "offset/apx/ApxInterface.h"
#include "offset/apx/ApxRun.h"
#include "offset/tests/ApxTestSupport.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"

using namespace apxtest;

namespace {

using Curves = std::vector<std::vector<Pt>>;

class ApxJointBand : public ::testing::Test {
protected:
    void SetUp() override
    {
        apxFreeResult();
        m_handler.emplace(&messages);
    }
    void TearDown() override
    {
        apxFreeResult();
        m_handler.reset();
        EXPECT_TRUE(messages.Boxes().empty());
    }
    RecordingMessageHandler messages;

private:
    std::optional<testsupport::ScopedMessageHandler> m_handler;
};

// The polygon through the corners with points at most `step` apart, as a tracer or a polygoniser
// gives them.
std::vector<Pt> Dense(const std::vector<Pt>& corners, double step, bool closed = true)
{
    std::vector<Pt> out;
    const size_t n = corners.size();
    for (size_t i = 0; i < (closed ? n : n - 1); ++i) {
        const Pt a = corners[i], b = corners[(i + 1) % n];
        const int parts = std::max(1, (int)std::ceil(std::hypot(b.x - a.x, b.y - a.y) / step));
        for (int k = 0; k < parts; ++k)
            out.push_back({a.x + (b.x - a.x) * k / parts, a.y + (b.y - a.y) * k / parts});
    }
    if (!closed)
        out.push_back(corners.back());
    return out;
}

std::vector<Pt> Ellipse(double cx, double cy, double rx, double ry, int n, bool clockwise)
{
    std::vector<Pt> out;
    for (int i = 0; i < n; ++i) {
        const double a = (clockwise ? -2 : 2) * M_PI * i / n;
        out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return out;
}

// A line of block letters 6 wide and 10 high, 0.6 apart: outlines anticlockwise, holes clockwise.
Curves Letters(int contours)
{
    const std::vector<std::vector<Pt>> glyphs = {
        {{0, 0}, {2, 0}, {2, 10}, {0, 10}},                                                                 // I
        {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 10}, {0, 10}},                                                 // L
        {{2, 0}, {4, 0}, {4, 8}, {6, 8}, {6, 10}, {0, 10}, {0, 8}, {2, 8}},                                 // T
        {{0, 0}, {6, 0}, {6, 10}, {4, 10}, {4, 2}, {2, 2}, {2, 10}, {0, 10}},                               // U
        {{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 4}, {5, 4}, {5, 6}, {2, 6}, {2, 8}, {6, 8}, {6, 10}, {0, 10}}, // E
    };
    Curves out;
    double x = 0;
    for (int letter = 0; (int)out.size() < contours; ++letter) {
        const int kind = letter % 7;
        if (kind < 5) {
            std::vector<Pt> g = glyphs[kind];
            double width = 0;
            for (Pt& p : g)
                width = std::max(width, p.x), p.x += x;
            out.push_back(Dense(g, 0.25));
            x += width + 0.6;
        } else if (kind == 5) { // O: an outline and its hole
            out.push_back(Ellipse(x + 3, 5, 3, 5, 120, false));
            if ((int)out.size() < contours)
                out.push_back(Ellipse(x + 3, 5, 1.5, 3, 80, true));
            x += 6.6;
        } else { // C: an open ring
            std::vector<Pt> c;
            for (int i = 0; i <= 60; ++i) {
                const double a = M_PI / 4 + 1.5 * M_PI * i / 60;
                c.push_back({x + 3 + 3 * std::cos(a), 5 + 5 * std::sin(a)});
            }
            for (int i = 60; i >= 0; --i) {
                const double a = M_PI / 4 + 1.5 * M_PI * i / 60;
                c.push_back({x + 3 + 1.5 * std::cos(a), 5 + 3 * std::sin(a)});
            }
            out.push_back(c);
            x += 6.6;
        }
    }
    return out;
}

std::vector<Pt> SineWave(double y0, double amplitude, int n)
{
    std::vector<Pt> out;
    for (int i = 0; i < n; ++i) {
        const double x = 12.0 * i / (n - 1);
        out.push_back({x, y0 + amplitude * std::sin(x)});
    }
    return out;
}

struct Box {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    bool Near(const Pt& p, double d) const { return p.x > x0 - d && p.x < x1 + d && p.y > y0 - d && p.y < y1 + d; }
};

// Every sampled point of a curve's fit lies no nearer to another curve than to its own (beyond a
// sliver for the polygonised arcs of the band): the bands were trimmed between the curves.
void ExpectOnOwnSide(const Fit& fit, const Curves& curves, bool closed, double tol, const char* what)
{
    std::vector<Box> boxes(curves.size());
    for (size_t i = 0; i < curves.size(); ++i)
        for (const Pt& p : curves[i])
            boxes[i].x0 = std::min(boxes[i].x0, p.x), boxes[i].y0 = std::min(boxes[i].y0, p.y),
            boxes[i].x1 = std::max(boxes[i].x1, p.x), boxes[i].y1 = std::max(boxes[i].y1, p.y);
    size_t curve = 0;
    double worst = -1e300;
    for (const Call& c : fit.calls) {
        if (c.slot == "EndCurve")
            ++curve;
        if (!IsElement(c) || curve >= curves.size())
            continue;
        for (const Pt& p : Samples(c)) {
            const double own = PolylineDistance(p, curves[curve], closed);
            for (size_t j = 0; j < curves.size(); ++j)
                if (j != curve && boxes[j].Near(p, 2 * tol))
                    worst = std::max(worst, own - PolylineDistance(p, curves[j], closed));
        }
    }
    EXPECT_LE(worst, 0.02 * tol) << what;
}

void ExpectJointFit(const Curves& curves, bool closed, double tol, const char* what)
{
    const Fit fit = RunFit(2, tol, curves, closed, true);
    ExpectInsideBand(fit, curves, closed, tol, what);
    ExpectOnOwnSide(fit, curves, closed, tol, what);
}

bool Inside(const Pt& p, const std::vector<Pt>& poly)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < poly[j].x + (poly[i].x - poly[j].x) * (p.y - poly[j].y) / (poly[i].y - poly[j].y))
            in = !in;
    return in;
}

bool Anticlockwise(const std::vector<Pt>& poly)
{
    double area = 0;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        area += poly[j].x * poly[i].y - poly[i].x * poly[j].y;
    return area > 0;
}

} // namespace

TEST_F(ApxJointBand, FitsStayInTheirOwnTrimmedBands)
{
    struct Case {
        const char* name;
        Curves curves;
        bool closed;
        double tol;
    };
    // Nested contours alternate in direction, as a group is oriented before a joint fit, so that
    // the room between two neighbours lies on the same side of both.
    const Case cases[] = {
        {"concentric rings closer than two bands",
         {Circle(0, 0, 10, 300), Ellipse(0, 0, 9.7, 9.7, 300, true)},
         true,
         0.2},
        {"squares 0.01 apart", {Dense(Square(0, 0, 3), 0.1), Dense(Square(3.01, 0, 3), 0.1)}, true, 0.2},
        {"squares touching at a corner", {Dense(Square(0, 0, 3), 0.1), Dense(Square(3, 3, 3), 0.1)}, true, 0.2},
        {"circle nearly touching its square",
         {Dense(Square(0, 0, 3), 0.1), Ellipse(1.5, 1.5, 1.45, 1.45, 200, true)},
         true,
         0.2},
        {"fifty letter contours", Letters(50), true, 0.4},
    };
    for (const Case& c : cases)
        ExpectJointFit(c.curves, c.closed, c.tol, c.name);
}

// An open curve's left and right band edges meet round its ends, so its centre line pinches to
// nothing there: a joint fit of open curves fails, cleanly, and the next run is not troubled.
TEST_F(ApxJointBand, OpenCurvesFailCleanly)
{
    std::vector<Pt> wave = SineWave(0.3, 1, 300);
    std::reverse(wave.begin(), wave.end());
    const Curves sets[] = {
        {SineWave(0, 1, 300)},
        {SineWave(0, 1, 300), wave, SineWave(0.6, 1, 300)},
        {Dense({{0, 0}, {5, 0}}, 0.1, false), Dense({{2.5, 0.05}, {2.5, 4}}, 0.1, false)},
    };
    for (const Curves& curves : sets) {
        const Fit fit = RunFit(2, 0.2, curves, false, true);
        EXPECT_FALSE(fit.ok);
        EXPECT_TRUE(fit.calls.empty());
        EXPECT_EQ(apx::TheApxSession().Set(), nullptr);
        const Curves rings{Circle(0, 0, 10, 200), Ellipse(0, 0, 9.7, 9.7, 200, true)};
        ExpectInsideBand(RunFit(2, 0.2, rings, true, true), rings, true, 0.2, "after an open set");
    }
}

// Each side's band edges lie on that side of their own curve: left of an anticlockwise outline is
// its inside, left of a clockwise hole its outside.
TEST_F(ApxJointBand, BoundariesLieOnTheirOwnSides)
{
    const Curves letters = Letters(12);
    apxSetParameters(2, 0.4, -0.4, true, true, true);
    for (const auto& c : letters)
        Feed(c, true);
    ASSERT_TRUE(apxApproximate());
    const apx::ApxCurveSet* set = apx::TheApxSession().Set();
    const apx::ApxFrame& f = apx::TheApxSession().Frame();
    ASSERT_EQ(set->curves.size(), letters.size());
    for (size_t i = 0; i < letters.size(); ++i) {
        const bool ccw = Anticlockwise(letters[i]);
        for (int side = 0; side < 2; ++side) {
            const apx::ApxBoundary& b = side == 0 ? set->curves[i]->leftBoundary : set->curves[i]->rightBoundary;
            ASSERT_GT(b.Count(), 0) << i;
            int wrong = 0;
            for (int k = 0; k < b.Count(); ++k) {
                const apx::Point m = 0.5 * (b[k].start + b[k].end);
                const Pt p{m.x / f.scale + f.shiftX, m.y / f.scale + f.shiftY};
                if (PolylineDistance(p, letters[i], true) < 1e-6)
                    continue; // a trimming piece may touch the curve where the band pinches
                wrong += Inside(p, letters[i]) != (ccw == (side == 0));
            }
            EXPECT_EQ(wrong, 0) << "contour " << i << (side == 0 ? " left" : " right");
        }
    }
}
