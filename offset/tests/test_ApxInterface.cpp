// The flat entry points of the curve approximation: the handler protocol, the refusals, the
// caller's units, and fits that stay in their band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <string>

#include "offset/apx/ApxCheck.h"
#include "offset/apx/ApxInterface.h"
#include "offset/apx/ApxRun.h"
#include "offset/tests/ApxTestSupport.h"
#include "offset/voronoi/VDKernel.h"
#include "offset/voronoi/VDState.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"

using namespace apxtest;

namespace {

class ApxInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        apxFreeResult();
        apxSetParameters(2, 0.1, -0.1, true, true, false);
        m_handler.emplace(&messages);
    }
    void TearDown() override
    {
        apxFreeResult();
        m_handler.reset();
    }
    RecordingMessageHandler messages;

private:
    std::optional<testsupport::ScopedMessageHandler> m_handler;
};

} // namespace

TEST_F(ApxInterface, ReportsEachCurveWithItsCountAndJoinedElementsInCallerUnits)
{
    Feed(Square(1000, 1000, 10), true);
    Feed(Circle(1005, 1030, 4, 200), true);
    RecordingHandler h;
    ASSERT_TRUE(apxApproximateTo(h));
    ExpectWellFormed(h.calls);
    EXPECT_EQ(h.calls.front().v[0], 2);
    for (const Call& c : h.calls)
        if (IsElement(c)) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_GT(c.v[k], 999.8);
                EXPECT_LT(c.v[k], 1034.2);
            }
        }
    // The set is gone: freeing again is harmless and a new curve starts a fresh set.
    apxFreeResult();
    Feed(Square(0, 0, 1), true);
    RecordingHandler next;
    ASSERT_TRUE(apxApproximateTo(next));
    EXPECT_EQ(next.calls.front().v[0], 1);
}

TEST_F(ApxInterface, CurvesDroppedForTooFewPointsLeaveAnEmptyReport)
{
    Feed({{0, 0}}, false);
    Feed({{5, 5}}, false);
    RecordingHandler h;
    ASSERT_TRUE(apxApproximateTo(h));
    ASSERT_EQ(h.calls.size(), 2u);
    EXPECT_EQ(h.calls[0].slot, "BeginOutput");
    EXPECT_EQ(h.calls[0].v[0], 0);
    EXPECT_EQ(h.calls[1].slot, "EndOutput");
}

TEST_F(ApxInterface, PointsBeforeAnyCurveAreIgnored)
{
    apxAddPoint(-500, -500);
    Feed(Square(0, 0, 10), true);
    RecordingHandler h;
    ASSERT_TRUE(apxApproximateTo(h));
    for (const Call& c : h.calls) {
        if (IsElement(c)) {
            EXPECT_GT(c.v[0], -1);
        }
    }
}

// Refused runs call nothing on the handler and keep none of their curves for the next caller.
TEST_F(ApxInterface, RefusedRunsReleaseTheirInput)
{
    struct Case {
        const char* name;
        int type;
        double left, right;
        bool fixed;
    };
    const Case cases[] = {
        {"equal limits", 2, 0.1, 0.1, false},
        {"inverted band", 1, -0.1, 0.1, false},
        {"fixed start, band on the left only", 2, 0.3, 0.1, true},
        {"fixed start, band on the right only", 2, -0.1, -0.3, true},
    };
    for (const Case& c : cases) {
        apxSetParameters(c.type, c.left, c.right, true, true, false);
        apxSetFlags(c.fixed, false);
        Feed(Square(100, 100, 10), true);
        RecordingHandler refused;
        EXPECT_FALSE(apxApproximateTo(refused)) << c.name;
        EXPECT_TRUE(refused.calls.empty()) << c.name;

        apxSetParameters(2, 0.1, -0.1, true, true, false);
        Feed(Square(0, 0, 1), true);
        RecordingHandler next;
        ASSERT_TRUE(apxApproximateTo(next)) << c.name;
        EXPECT_EQ(next.calls.front().v[0], 1) << c.name; // only the new curve
        for (const Call& call : next.calls) {
            if (IsElement(call)) {
                EXPECT_LT(call.v[0], 2) << c.name;
            }
        }
    }
}

TEST_F(ApxInterface, PointsThatAllCoincideAreRefusedCleanly)
{
    Feed({{3, 3}, {3, 3}, {3, 3}}, true);
    Feed({{3, 3}, {3, 3}}, false);
    RecordingHandler h;
    EXPECT_FALSE(apxApproximateTo(h));
    EXPECT_TRUE(h.calls.empty());
    EXPECT_TRUE(messages.Boxes().empty());
    Feed(Square(0, 0, 1), true);
    RecordingHandler next;
    EXPECT_TRUE(apxApproximateTo(next));
}

namespace {

// Makes the check known by this text fail for the scope's life.
struct ScopedFailingCheck {
    explicit ScopedFailingCheck(const char* text) { apx::g_failingCheck = text; }
    ~ScopedFailingCheck() { apx::g_failingCheck = nullptr; }
};

} // namespace

// A broken invariant inside a run is reported, not fatal: the run fails, its set is released,
// the shared kernel is left clean, and the next run works.
TEST_F(ApxInterface, FailedInternalCheckIsReportedAndTheNextRunWorks)
{
    struct Case {
        const char* check;
        bool joint;
    };
    const Case cases[] = {
        {"m_dr < m_dl", false},
        {"InEdgesList(m_edge)", true},
        {"InSegsList(m_idx)", true},
        {"InNodesList(n.getIdx())", true},
        {"(edges[m_edge].n1 == n.m_node) || (edges[m_edge].n2 == n.m_node)", true},
        {"VSite(offelem->site, SEG).getCurveID() > 0", true},
        {"s.getCurveID() - 1 > -1", true},
        {"!m_anodes->empty()", true},
        {"((Vertex)*ait).distance2(*nextA) > 1.0e-16 - EPS", true},
    };
    const vd::VDState& kernel = vd::StateOf(VoronoiKernel());
    for (const Case& c : cases) {
        messages.Clear();
        apxSetParameters(2, 0.2, -0.2, true, true, c.joint);
        {
            ScopedFailingCheck failing(c.check);
            Feed(Circle(0, 0, 10, 120), true);
            Feed(Circle(0, 0, 10.5, 120), true);
            RecordingHandler h;
            EXPECT_FALSE(apxApproximateTo(h)) << c.check;
            EXPECT_TRUE(h.calls.empty()) << c.check;
            ASSERT_EQ(messages.Boxes().size(), 1u) << c.check;
            EXPECT_EQ(messages.Boxes()[0].text, "Internal Error - 0x39DF");
            EXPECT_EQ(apx::TheApxSession().Set(), nullptr) << c.check;
        }
        // The kernel is shared with the offsetting code: it gets its normalisation back and
        // holds no diagram of the failed run.
        EXPECT_EQ(kernel.normalise, 1) << c.check;
        EXPECT_EQ(kernel.nodeCount, 0) << c.check;

        Feed(Square(0, 0, 1), true);
        RecordingHandler next;
        ASSERT_TRUE(apxApproximateTo(next)) << c.check;
        ExpectWellFormed(next.calls);
        EXPECT_EQ(next.calls.front().v[0], 1) << c.check; // only the new curve
        EXPECT_EQ(messages.Boxes().size(), 1u) << c.check;
    }
}

TEST_F(ApxInterface, TwoArcBiarcsCountTwice)
{
    // Noise-free circle: the biarc fit reports arcs; every two-arc biarc adds one to the count,
    // which the well-formedness check compares with the calls.
    Feed(Circle(0, 0, 10, 400), true);
    RecordingHandler h;
    ASSERT_TRUE(apxApproximateTo(h));
    ExpectWellFormed(h.calls);
    int arcs = 0;
    for (const Call& c : h.calls)
        arcs += c.slot == "AddArc";
    EXPECT_GT(arcs, 0);
}

// ------------------------------------------------------------------------- property tests

namespace {

std::vector<Pt> Sine(int n, double amplitude, double noise, std::mt19937& rng)
{
    std::uniform_real_distribution<double> jitter(-noise, noise);
    std::vector<Pt> out;
    for (int i = 0; i < n; ++i) {
        const double x = 20.0 * i / n;
        out.push_back({x + jitter(rng), amplitude * std::sin(x) + jitter(rng)});
    }
    return out;
}

// The outline of a traced bitmap: unit steps along a staircase.
std::vector<Pt> Staircase(int steps, std::mt19937& rng)
{
    std::uniform_int_distribution<int> run(1, 4);
    std::vector<Pt> out{{0, 0}};
    double x = 0, y = 0;
    for (int i = 0; i < steps; ++i) {
        x += run(rng);
        out.push_back({x, y});
        y += run(rng);
        out.push_back({x, y});
    }
    out.push_back({0, y});
    return out;
}

} // namespace

TEST_F(ApxInterface, FittedElementsStayInsideTheBand)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    for (int type : {1, 2, 4}) {
        for (int trial = 0; trial < 3; ++trial) {
            std::vector<Pt> noisy = Circle(trial * 50.0, 0, 5 + trial, 300, 0.1 * trial);
            for (Pt& p : noisy)
                p.x += jitter(rng), p.y += jitter(rng);
            const std::vector<std::vector<Pt>> circle{noisy};
            ExpectInsideBand(RunFit(type, 0.1, circle, true), circle, true, 0.1, "noisy circle");

            const std::vector<std::vector<Pt>> sine{Sine(400, 3, trial * 0.01, rng)};
            ExpectInsideBand(RunFit(type, 0.05, sine, false), sine, false, 0.05, "sine");

            const std::vector<std::vector<Pt>> stairs{Staircase(30, rng)};
            ExpectInsideBand(RunFit(type, 0.5, stairs, true), stairs, true, 0.5, "staircase");
        }
    }
}

namespace {

// A circle of n points whose radii are scaled by 1 + noise u / r, u uniform in [-1, 1].
std::vector<Pt> NoisyCircle(double r, double noise, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<Pt> out = Circle(0, 0, r, 500);
    for (Pt& p : out) {
        const double scale = 1 + noise * u(rng) / r;
        p.x *= scale, p.y *= scale;
    }
    return out;
}

// A sine of amplitude 3 over 20 units whose heights are moved by noise u.
std::vector<Pt> NoisySine(double noise, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<Pt> out = Sine(400, 3, 0, rng);
    for (Pt& p : out)
        p.y += noise * u(rng);
    return out;
}

} // namespace

TEST_F(ApxInterface, CurvedElementsLeaveNoInputPointOutsideTheBand)
{
    // Input points near the centre of a curved element's turn once passed unmeasured: eight of
    // these twelve fits kept input points up to 1.5 times the band from the elliptic arcs,
    // cubics or bi-ellipses.
    // Both ways hold: the elements lie in the band of the input and the input in the band
    // around the elements.
    const struct {
        const char* what;
        std::vector<Pt> points;
        bool closed;
        double tolerance;
    } cases[] = {
        {"circle r 20, band 0.2", NoisyCircle(20, 0.95 * 0.2, 1), true, 0.2},
        {"circle r 20, band 0.2, other noise", NoisyCircle(20, 0.95 * 0.2, 2), true, 0.2},
        {"circle r 5, band 0.1", NoisyCircle(5, 0.95 * 0.1, 1), true, 0.1},
        {"sine, band 0.1", NoisySine(0.95 * 0.1, 5), false, 0.1},
    };
    for (int type : {3, 4, 5}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", type " + std::to_string(type));
            const std::vector<std::vector<Pt>> input{c.points};
            const Fit fit = RunFit(type, c.tolerance, input, c.closed);
            ExpectInsideBand(fit, input, c.closed, c.tolerance, c.what);
            std::vector<Pt> curve;
            for (const Call& call : fit.calls)
                if (IsElement(call))
                    for (const Pt& p : Samples(call))
                        curve.push_back(p);
            ASSERT_FALSE(curve.empty());
            double worst = 0;
            for (const Pt& p : c.points)
                worst = std::max(worst, PolylineDistance(p, curve, false));
            // The polyline through 33 points of each element lies this much inside it at most.
            EXPECT_LE(worst, c.tolerance + 1e-3);
        }
    }
}

TEST_F(ApxInterface, FittingIsDeterministic)
{
    std::mt19937 rng(11);
    const std::vector<std::vector<Pt>> input{Staircase(40, rng), Circle(100, 0, 10, 500)};
    const Fit a = RunFit(2, 0.3, input, true), b = RunFit(2, 0.3, input, true);
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.calls.size(), b.calls.size());
    for (size_t i = 0; i < a.calls.size(); ++i) {
        EXPECT_EQ(a.calls[i].slot, b.calls[i].slot);
        EXPECT_EQ(a.calls[i].v, b.calls[i].v);
    }
}

TEST_F(ApxInterface, JointBandKeepsNeighbouringCurvesInTheirBands)
{
    // Two concentric circles 0.5 apart with a band of 0.2: each fit stays in its own band.
    const std::vector<std::vector<Pt>> rings{Circle(0, 0, 10, 300), Circle(0, 0, 10.5, 300)};
    ExpectInsideBand(RunFit(2, 0.2, rings, true, true), rings, true, 0.2, "joint band");
}
