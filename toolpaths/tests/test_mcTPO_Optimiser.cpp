/*
 * Checks the ordering of cutting runs at three levels: loose segments handed to the optimiser,
 * whole move buffers rewritten inside a toolpath, and contour groups sorted for machining. Inputs
 * are scattered on purpose, ordered under a numbered strategy, and judged on two counts: every
 * segment is still there once, and the travel has dropped against strategy 10, which keeps the
 * given order. Buffers are read back record by record through Moves, which stops before the end
 * record, so EndRecord fetches that one. Lin-Kernighan, strategy 8, draws on a process-wide seed,
 * so tests that compare its results hold a FixedSeed.
 */
#include "toolpaths/mcTPO_Optimiser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/tests/ContourFixtures.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcChainedLinKernighan.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/tests/HandMadeMoves.h"

namespace {

using testmoves::HandMadeMoves;
using testmoves::P3;

// Start and end at the home point; each run: a rapid to its first point, run start, feeds
// through its points, run end; then a rapid home.
HandMadeMoves WithRuns(const std::vector<std::vector<P3>>& runs, P3 home = {0, 0, 20})
{
    HandMadeMoves m;
    m.Point(mrStart, home);
    // Holds the place where the tool stands, so that each rapid leaves from the end of the run
    // before it and the last one goes home from the final run.
    P3 at = home;
    for (const std::vector<P3>& run : runs) {
        // A run must have at least one point, since its first and last are read without a check.
        m.Line(mrRapid, at, run.front());
        m.Point(mrRunStart, run.front());
        // Begins at 1 because a feed joins a point to its predecessor. A run of a single point
        // therefore yields no feed, just a start and an end marker at the same place.
        for (size_t k = 1; k < run.size(); ++k)
            m.Line(mrFeed, run[k - 1], run[k]);
        m.Point(mrRunEnd, run.back());
        at = run.back();
    }
    m.Line(mrRapid, at, home);
    m.Point(mrEnd, home);
    return m;
}

// A record cut down to what the tests compare: its type and two points. The angle, the size and
// the extra fields of arc headers are dropped.
struct Move {
    int32_t type;
    P3 s, e;
};

// Lists the records by following NextMoveRecord with default abilities until it returns null. A
// null buffer gives an empty list.
std::vector<Move> Moves(const uint8_t* buffer)
{
    std::vector<Move> moves;
    const uint8_t* r = buffer;
    for (; r; r = NextMoveRecord(r, mcMoveAbilities{})) {
        const mcMovePoint4 s = GetRecordStart(r), e = GetRecordEnd(r);
        moves.push_back({GetRecordType(r), {s.x, s.y, s.z}, {e.x, e.y, e.z}});
    }
    return moves;
}

// The end record, the last 32 bytes: the walk never visits it.
Move EndRecord(const uint8_t* buffer, int32_t length)
{
    // Length counts bytes, so the buffer must hold at least these 32; the type and point are then
    // read as from any other record head.
    const uint8_t* end = buffer + length - 32;
    const mcMovePoint4 p = GetRecordStart(end);
    return {GetRecordType(end), {p.x, p.y, p.z}, {p.x, p.y, p.z}};
}

// Compares exactly, with no tolerance: a coordinate that is carried over or copied from a
// neighbour must arrive with its value unchanged. Not-a-number would never match.
bool Same(P3 a, P3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The travel of a toolpath's rapids.
double RapidLength(const uint8_t* buffer)
{
    // Only plain rapids count. The feeds inside a run are the same length in whatever order the
    // runs come, so they would merely blur the comparison.
    double sum = 0;
    for (const Move& m : Moves(buffer))
        if (m.type == mrRapid)
            sum += std::hypot(m.e.x - m.s.x, m.e.y - m.s.y, m.e.z - m.s.z);
    return sum;
}

// Zero-length segments at the points.
struct PointSegments {
    // Owns the segments, while the list below holds plain pointers to them in the same order. Each
    // lives in its own heap block, so the pointers stay good when the vectors grow or the struct
    // is returned by value.
    std::vector<std::unique_ptr<mcTPO_Segment>> owned;
    std::vector<mcTPO_Segment*> segments;
    // With a width or height the segment runs from (x, y) to the opposite corner of that box; left
    // at 0, both ends fall on one point.
    void Add(float x, float y, float w = 0, float h = 0)
    {
        auto s = std::make_unique<mcTPO_Segment>();
        s->start = mcTPO_Point(x, y, 0, 0);
        s->end = mcTPO_Point(x + w, y + h, 0, 0);
        s->bounds.extend(x, y);
        s->bounds.extend(x + w, y + h);
        // The pointer has to be taken before the next line moves the owner away and leaves s
        // empty.
        segments.push_back(s.get());
        owned.push_back(std::move(s));
    }
};

// True when the order holds every segment exactly once.
bool IsPermutation(const std::vector<mcTPO_Segment*>& order, const std::vector<mcTPO_Segment*>& segments)
{
    // Both tests are needed because a set drops repeats. For segments {a, b}, the order {a, a, b}
    // has an equal set but the wrong size, and {a, a} has the right size but a different set.
    return order.size() == segments.size() && std::set<mcTPO_Segment*>(order.begin(), order.end()) ==
                                                  std::set<mcTPO_Segment*>(segments.begin(), segments.end());
}

// Fixes the Lin-Kernighan seed for a scope and hands the earlier state back at its end, also when
// an assertion leaves the test early. Nested scopes unwind in reverse order, so each restores what
// it found.
class FixedSeed {
public:
    explicit FixedSeed(uint32_t seed) : m_old(mcTPO_LinKernighan::FixSeed(seed)) {}
    ~FixedSeed() { mcTPO_LinKernighan::FixSeed(m_old); }

private:
    // What FixSeed returned on entry; an empty value is kept and passed back just like a number.
    std::optional<uint32_t> m_old;
};

// Builds k x k points a fixed spacing apart and shuffles them with a seeded generator, so the list
// order is a poor tour while a good one is known. For k = 12 and spacing 10 that is 144 points
// from 0 to 110 on both axes.
PointSegments ShuffledLattice(int k, double spacing, uint32_t seed)
{
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            points.emplace_back(static_cast<float>(i * spacing), static_cast<float>(j * spacing));
    std::mt19937 random(seed);
    std::shuffle(points.begin(), points.end(), random);
    PointSegments s;
    for (const auto& [x, y] : points)
        s.Add(x, y);
    return s;
}

} // namespace

// The cases bracket two tolerances. A coordinate may differ by 0.00009 but not by 0.0002; the
// fourth value, a, is looser and may differ by 0.0009 but not by 0.002.
TEST(mcTPO_Point, CoincideWithinTheirTolerances)
{
    struct Case {
        mcTPO_Point a, b;
        bool same;
    };
    const Case cases[] = {
        {{1, 2, 3, 0}, {1, 2, 3, 0}, true},         {{1, 2, 3, 0}, {1.00009f, 2, 3, 0}, true},
        {{1, 2, 3, 0}, {1, 2, 3.0002f, 0}, false},  {{1, 2, 3, 10}, {1, 2, 3, 10.0009f}, true},
        {{1, 2, 3, 10}, {1, 2, 3, 10.002f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.Coincides(c.b), c.same) << c.b.x << " " << c.b.z << " " << c.b.a;
    // A default point counts as unset, and the mark for that sits in its a member.
    EXPECT_TRUE(mcTPO_Point().IsUnset());
    EXPECT_EQ(mcTPO_Point().a, mcTPO_Point::Unset);
}

// Checks the cell counts derived from the overall box and the typical segment size, including too
// few segments, segments without size and the upper limit.
TEST(mcTPO_Optimiser, GridSizeFollowsTheTrimmedMeanSegmentSize)
{
    struct Case {
        const char* what;
        std::vector<std::array<float, 4>> segments; // x, y, width, height
        int columns, rows;
    };
    std::vector<std::array<float, 4>> outliers;
    // Eight equal segments, 2 wide and 1 high, set the typical size; the two added below stretch
    // the box to 90 x 50 without altering the trimmed means.
    for (int k = 0; k < 8; ++k)
        outliers.push_back({k * 10.0f, 0, 2, 1});
    outliers.push_back({0, 49, 90, 1}); // the widest and the narrowest are trimmed away
    outliers.push_back({90, 10, 0, 1});
    std::vector<std::array<float, 4>> tiny;
    // Ten specks spread over 9000 along X. Dividing by 1.5 x 0.01 would ask for about 600000
    // columns, so the limit of 200 takes hold; the rows come to trunc(0.01 / 0.015 + 0.5) = 1.
    for (int k = 0; k < 10; ++k)
        tiny.push_back({k * 1000.0f, 0, 0.01f, 0.01f});
    // Three segments are expected to give one cell, although their box is 105 x 105 and the sizes
    // alone would suggest 14 columns. Points have a mean size of zero, which cannot be divided by,
    // and get 20 x 20.
    const Case cases[] = {
        {"three runs", {{0, 0, 5, 5}, {100, 0, 5, 5}, {0, 100, 5, 5}}, 1, 1},
        {"points", {{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 10, 0, 0}, {10, 10, 0, 0}}, 20, 20},
        // box 90 x 50 over trimmed means 2 and 1: trunc(90 / 3 + 0.5) and trunc(50 / 1.5 + 0.5)
        {"trimmed", outliers, 30, 33},
        {"limited", tiny, 200, 1},
    };
    for (const Case& c : cases) {
        PointSegments s;
        for (const auto& [x, y, w, h] : c.segments)
            s.Add(x, y, w, h);
        mcTPO_Optimiser optimiser;
        // ComputeGridSize takes no segments and measures those the optimiser holds, so a strategy
        // has to run first. Keeping the order is the one that needs no grid itself.
        ASSERT_TRUE(optimiser.RunStrategy(s.segments, kdSequencingOptions::KeepOrder, mcTPO_Point(0, 0, 0, 0)));
        int columns = 0, rows = 0;
        ASSERT_TRUE(optimiser.ComputeGridSize(columns, rows)) << c.what;
        EXPECT_EQ(columns, c.columns) << c.what;
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

// Runs each strategy alone to learn its cost, then checks that Optimise, given several, ends with
// the cheapest of them.
TEST(mcTPO_Optimiser, StrategiesGiveValidOrdersAndTheCheapestIsKept)
{
    // Costs recorded in the first loop are compared with later runs, so strategy 8 must give the
    // same tour each time.
    FixedSeed seed(7);
    PointSegments s = ShuffledLattice(12, 10.0, 3);
    const mcTPO_Point start(0, 0, 0, 0);
    std::map<int32_t, double> cost;
    for (int32_t strategy : {0, 2, 6, 8, 10}) {
        mcTPO_Optimiser optimiser;
        ASSERT_TRUE(optimiser.RunStrategy(s.segments, strategy, start)) << strategy;
        auto order = optimiser.CreateSegmentArray();
        ASSERT_TRUE(order);
        EXPECT_TRUE(IsPermutation(*order, s.segments)) << strategy;
        cost[strategy] = optimiser.GetCost(start);
        // The optimiser's own cost must agree with one worked out independently from the order it
        // hands over.
        EXPECT_NEAR(cost[strategy], mcTPO_OrderCost(*order, start), 1e-9);
    }
    // The shuffled order is far from any strategy's; Lin-Kernighan finds the lattice tour.
    for (int32_t strategy : {0, 2, 6, 8})
        EXPECT_LT(cost[strategy], cost[10] / 2) << strategy;
    // On a lattice with an even side a closed tour can go from point to point in steps of one
    // spacing, 144 of them. The start lies on the corner (0, 0), so reaching and leaving the tour
    // adds nothing.
    EXPECT_NEAR(cost[8], 144 * 10.0, 1e-6);

    // The options are tried in turn and the cheapest stays in place.
    for (const kdSequencingOptions& options :
         {kdSequencingOptions{}, kdSequencingOptions{8, 0}, kdSequencingOptions{0, 8}, kdSequencingOptions{10, 2}}) {
        mcTPO_Optimiser optimiser;
        ASSERT_TRUE(optimiser.Optimise(s.segments, options, mcTPO_StartPoint{start, nullptr}));
        // Larger than any cost here, so the first candidate replaces it.
        double best = 9.999e102;
        // With no options given the candidates are 0, 2 and 6; Lin-Kernighan takes part only when
        // it is asked for.
        for (int32_t value : options.GetCount() ? options.GetOptions() : std::vector<int32_t>{0, 2, 6})
            best = std::min(best, cost[value]);
        // Within a few units in the last place, so the order left in the optimiser must be the
        // winner's and not that of the option tried last.
        EXPECT_DOUBLE_EQ(optimiser.GetCost(start), best);
        auto order = optimiser.CreateSegmentArray();
        ASSERT_TRUE(order);
        EXPECT_TRUE(IsPermutation(*order, s.segments));
    }

    // A value outside the strategies fails, whatever comes before it.
    mcTPO_Optimiser optimiser;
    // Strategy 0 would succeed by itself, yet the 5 behind it makes the whole call fail.
    EXPECT_FALSE(optimiser.Optimise(s.segments, kdSequencingOptions{0, 5}, mcTPO_StartPoint{start, nullptr}));
    EXPECT_FALSE(optimiser.RunStrategy(s.segments, 1, start));
    // No segments: nothing to order, and no order to take.
    EXPECT_TRUE(optimiser.RunStrategy({}, 8, start));
    auto none = optimiser.CreateSegmentArray();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

// Covers the solver's small cases first, then its repeatability and its gain on a larger random
// set.
TEST(mcTPO_Optimiser, LinKernighanWithFewNodesKeepsTheOrderAndRepeatsWithOneSeed)
{
    PointSegments two;
    // The farther point comes first, so an order sorted by distance would be noticed.
    two.Add(50, 0);
    two.Add(10, 0);
    mcTPO_LinKernighan small;
    for (mcTPO_Segment* s : two.segments)
        ASSERT_TRUE(small.AddSegment(s));
    // A null segment is refused and must not leave a node behind, which the order read below
    // confirms.
    EXPECT_FALSE(small.AddSegment(nullptr));
    ASSERT_TRUE(small.Solve(mcTPO_Point(0, 0, 0, 0)));
    std::vector<mcTPO_Segment*> order;
    ASSERT_TRUE(small.GetOrder(order));
    EXPECT_EQ(order, two.segments);
    // 50 out, 40 back to the second point and 10 home make 100. Visiting them the other way round
    // costs the same 100, so with two nodes there is nothing to gain by reordering.
    EXPECT_DOUBLE_EQ(small.GetCost(mcTPO_Point(0, 0, 0, 0)), 100.0);
    // Without a Solve there is no order to give, and the first start of an empty solver reads as
    // 0.
    EXPECT_FALSE(mcTPO_LinKernighan().GetOrder(order));
    EXPECT_EQ(mcTPO_LinKernighan().GetFirstStart().x, 0.0f);

    // Random points: with one seed two runs cost the same, and beat the nearest-neighbour grid.
    std::mt19937 random(11);
    PointSegments many;
    // Some of the 400 points may coincide. That does no harm, as the permutation check tells
    // segments apart by pointer and not by place.
    for (int k = 0; k < 400; ++k)
        many.Add(static_cast<float>(random() % 1000), static_cast<float>(random() % 1000));
    const mcTPO_Point start(500, 500, 0, 0);
    double costs[2];
    for (double& c : costs) {
        // Made inside the loop, so that each pass begins from seed 99 and not from wherever the
        // pass before left off.
        FixedSeed seed(99);
        mcTPO_Optimiser optimiser;
        ASSERT_TRUE(optimiser.RunStrategy(many.segments, 8, start));
        auto o = optimiser.CreateSegmentArray();
        ASSERT_TRUE(o);
        EXPECT_TRUE(IsPermutation(*o, many.segments));
        c = optimiser.GetCost(start);
    }
    // Exact equality is intended: the same seed and input must lead through the same arithmetic to
    // the same tour.
    EXPECT_EQ(costs[0], costs[1]);
    mcTPO_Optimiser grid;
    ASSERT_TRUE(grid.RunStrategy(many.segments, 6, start));
    EXPECT_LT(costs[0], grid.GetCost(start) * 0.95);
}

// Tests the solver below the optimiser on bare coordinates: which neighbours it is offered,
// degenerate layouts, and values it must refuse.
TEST(mcChainedLinKernighan, QuadrantCandidatesAndToursOfAwkwardPoints)
{
    // Every point has its two nearest per quadrant: on a 3 x 3 lattice the centre reaches all
    // eight others (two per quadrant, the axis neighbours counted in one quadrant each).
    std::vector<double> xs, ys;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            xs.push_back(i);
            ys.push_back(j);
        }
    const auto edges = mcQuadrantNeighbourEdges(xs, ys, 2);
    int centre = 0;
    // The centre (1, 1) has index 1 x 3 + 1 = 4. Counting 8 also shows that its edges are listed
    // once each, since pairs in both directions would make 16.
    for (const auto& [a, b] : edges)
        centre += a == 4 || b == 4;
    EXPECT_EQ(centre, 8);

    // Coincident and collinear points still give a tour through each once.
    struct Case {
        const char* what;
        std::vector<double> xs, ys;
    };
    // Twelve copies of one point leave no distance to choose by, and points on one line leave
    // whole quadrants empty; neither may cost a node its place in the tour.
    const Case cases[] = {
        {"coincident", std::vector<double>(12, 5.0), std::vector<double>(12, 5.0)},
        {"collinear", {0, 9, 3, 7, 1, 8, 2, 6, 4, 5, 10, 11}, std::vector<double>(12, 0.0)},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> tour;
        ASSERT_TRUE(mcChainedLinKernighan().Solve(c.xs, c.ys, mcQuadrantNeighbourEdges(c.xs, c.ys, 2), 5, 1, tour))
            << c.what;
        ASSERT_EQ(tour.size(), c.xs.size()) << c.what;
        EXPECT_EQ(std::set<int32_t>(tour.begin(), tour.end()).size(), c.xs.size()) << c.what;
        // Compared as a string, because comparing two character pointers would test addresses and
        // not text.
        if (std::string(c.what) == "collinear") {
            // The positions are 0 to 11, so the shortest closed tour goes out and back along the
            // line: 2 x 11 = 22.
            EXPECT_EQ(mcChainedLinKernighan::TourLength(c.xs, c.ys, tour), 22);
        }
    }
    std::vector<int32_t> tour;
    EXPECT_FALSE(mcChainedLinKernighan().Solve({}, {}, {}, 0, 1, tour));
    const std::vector<double> bad = {0, 1, std::nan(""), 3}, huge = {0, 1, 1e300, 3}, zeros(4, 0.0);
    // The edges come from the valid zeros, so the refusal must come from Solve looking at the
    // coordinates and not from a missing edge list.
    EXPECT_FALSE(mcChainedLinKernighan().Solve(bad, zeros, mcQuadrantNeighbourEdges(zeros, zeros, 2), 0, 1, tour));
    EXPECT_FALSE(mcChainedLinKernighan().Solve(huge, zeros, mcQuadrantNeighbourEdges(zeros, zeros, 2), 0, 1, tour));
    EXPECT_TRUE(mcQuadrantNeighbourEdges(bad, zeros, 2).empty());
    // Distances are whole numbers: the square root of 2, about 1.41, becomes 1.
    EXPECT_EQ(mcLKDistance(0, 0, 1, 1), 1);
    EXPECT_EQ(mcLKDistance(0, 0, 1.5, 2), 3); // 2.5 rounds up
}

TEST(mcTPO_Optimiser, PointsFromADamagedBufferAreOrderedOrRefusedSafely)
{
    // The largest float and not-a-number, as a damaged stored buffer may hold.
    PointSegments s;
    // The span from -3.4e38 to 3.4e38 overflows a float, and not-a-number compares false with
    // everything, so box sizes, cell numbers and sorting all meet their worst input here.
    for (float x : {0.0f, 10.0f, 3.4e38f, std::nanf(""), 20.0f, -3.4e38f})
        s.Add(x, 5);
    const mcTPO_Point start(0, 0, 0, 0);
    for (int32_t strategy : {0, 2, 6}) {
        mcTPO_Optimiser optimiser;
        ASSERT_TRUE(optimiser.RunStrategy(s.segments, strategy, start)) << strategy;
        auto order = optimiser.CreateSegmentArray();
        ASSERT_TRUE(order);
        EXPECT_TRUE(IsPermutation(*order, s.segments)) << strategy;
    }
    mcTPO_Optimiser optimiser;
    // The grid and keep-order strategies must still return each segment, whereas Lin-Kernighan is
    // expected to decline such coordinates.
    EXPECT_FALSE(optimiser.RunStrategy(s.segments, kdSequencingOptions::LinKernighan, start));
}

TEST(mcTPO_Optimiser, KeepOrderRewritesOnlyTheLinks)
{
    // Two runs joined by two rapids, an end record away from home.
    HandMadeMoves m;
    m.Point(mrStart, {0, 0, 20});
    m.Line(mrRapid, {0, 0, 20}, {10, 0, -3});
    m.Point(mrRunStart, {10, 0, -3});
    m.Line(mrFeed, {10, 0, -3}, {20, 0, -3});
    m.Point(mrRunEnd, {20, 0, -3});
    // This rapid and the next go up and then across. The expected list has one direct rapid in
    // their place, from the end of the first run to the start of the second.
    m.Line(mrRapid, {20, 0, -3}, {20, 0, 20});
    m.Line(mrRapid, {20, 0, 20}, {30, 0, -3});
    m.Point(mrRunStart, {30, 0, -3});
    m.Line(mrFeed, {30, 0, -3}, {40, 0, -3});
    m.Point(mrRunEnd, {40, 0, -3});
    // Starts at height 20 although the cut before it ended at -3; the rewritten record must leave
    // from the cut.
    m.Line(mrRapid, {40, 0, 20}, {40, 0, 20});
    m.Line(mrRapid, {40, 0, 20}, {0, 0, 20});
    // Deliberately off the home point, to show that the end record is rewritten to (0, 0, 20),
    // where the buffer starts.
    m.Point(mrEnd, {5, 5, 5});
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());
    mcSequencingData sequencing;
    // Option 10 keeps the runs in order, so whatever changes in the buffer is due to the linking
    // alone.
    sequencing.SetOption(10, true);
    mcTPO_Optimiser optimiser(&toolpath, sequencing);
    ASSERT_TRUE(optimiser.OptimiseToolpath(&toolpath));
    ASSERT_TRUE(IsValidMoveBuffer(toolpath.GetMoves(), toolpath.GetMovesLength()));
    const std::vector<Move> expected = {
        {mrStart, {0, 0, 20}, {0, 0, 20}},
        {mrRapid, {0, 0, 20}, {10, 0, -3}},
        {mrRunStart, {10, 0, -3}, {10, 0, -3}},
        {mrFeed, {10, 0, -3}, {20, 0, -3}},
        {mrRunEnd, {20, 0, -3}, {20, 0, -3}},
        {mrRapid, {20, 0, -3}, {30, 0, -3}},
        {mrRunStart, {30, 0, -3}, {30, 0, -3}},
        {mrFeed, {30, 0, -3}, {40, 0, -3}},
        {mrRunEnd, {40, 0, -3}, {40, 0, -3}},
        {mrRapid, {40, 0, -3}, {40, 0, 20}},
        // The rapid after it leaves from where the one before ended, not from the cut.
        {mrRapid, {40, 0, 20}, {0, 0, 20}},
    };
    const std::vector<Move> got = Moves(toolpath.GetMoves());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].type, expected[k].type) << k;
        EXPECT_TRUE(Same(got[k].s, expected[k].s) && Same(got[k].e, expected[k].e)) << k;
    }
    const Move end = EndRecord(toolpath.GetMoves(), toolpath.GetMovesLength());
    EXPECT_EQ(end.type, mrEnd);
    EXPECT_TRUE(Same(end.s, {0, 0, 20}));
    // The optimiser gives its segments up once it has written them.
    EXPECT_FALSE(optimiser.OptimiseToolpath(&toolpath));
}

// Checks on 60 scattered runs that reordering shortens the rapids and leaves the contents of each
// run as they were.
TEST(mcTPO_Optimiser, ReorderedRunsKeepTheirBytesAndTravelLess)
{
    FixedSeed seed(5);
    std::vector<std::vector<P3>> runs;
    std::mt19937 random(4);
    for (int k = 0; k < 60; ++k) {
        const float x = static_cast<float>(random() % 500), y = static_cast<float>(random() % 500);
        // Each run is an L of two 5 mm feeds, so it ends away from its start and the links depend
        // on both points.
        runs.push_back({{x, y, -2}, {x + 5, y, -2}, {x + 5, y + 5, -2}});
    }
    const HandMadeMoves m = WithRuns(runs);
    for (int32_t strategy : {0, 2, 6, 8}) {
        mcToolpath toolpath;
        // A fresh toolpath each time, so every strategy begins from the same scattered order.
        toolpath.SetMoves(m.Take(), m.Length());
        const double before = RapidLength(toolpath.GetMoves());
        mcSequencingData sequencing;
        sequencing.SetOption(strategy, true);
        mcTPO_Optimiser optimiser(&toolpath, sequencing);
        ASSERT_TRUE(optimiser.OptimiseToolpath(&toolpath)) << strategy;
        ASSERT_TRUE(IsValidMoveBuffer(toolpath.GetMoves(), toolpath.GetMovesLength()));
        // Sparse runs leave the serpentine grids little to gain; the nearest-cell grid and the
        // tour take out most of the travel.
        EXPECT_LT(RapidLength(toolpath.GetMoves()), strategy < 6 ? before : before / 3) << strategy;
        // Every run is there once, feeds and all.
        std::multiset<std::vector<float>> old, now;
        // Flattens each run, from start marker to end marker, into a list of types and X and Y
        // values. The multiset ignores the order of the runs but still counts repeats, so a lost
        // or doubled run shows.
        auto runsOf = [](const uint8_t* buffer, std::multiset<std::vector<float>>& out) {
            std::vector<float> run;
            for (const Move& mv : Moves(buffer)) {
                // Clearing here drops the rapids gathered since the last run; those are expected
                // to change.
                if (mv.type == mrRunStart)
                    run.clear();
                run.insert(run.end(), {static_cast<float>(mv.type), mv.s.x, mv.s.y, mv.e.x, mv.e.y});
                if (mv.type == mrRunEnd)
                    out.insert(run);
            }
        };
        runsOf(m.Bytes().data(), old);
        runsOf(toolpath.GetMoves(), now);
        EXPECT_EQ(old, now) << strategy;
    }
}

// Each buffer has a reason to be refused, and a refusal must leave its bytes untouched. Only
// differing cutting heights are reported to the user.
TEST(mcTPO_Optimiser, BuffersItCannotOrderStayAsTheyAre)
{
    auto& messages = testsupport::Messages();
    struct Case {
        const char* what;
        HandMadeMoves moves;
        bool message;
    };
    std::vector<Case> cases;
    // The runs differ in height by just 0.01, which already counts as different.
    cases.push_back({"heights", WithRuns({{{0, 0, -3}, {5, 0, -3}}, {{20, 0, -3.01f}, {25, 0, -3.01f}}}), true});
    {
        HandMadeMoves open;
        open.Point(mrStart, {0, 0, 20});
        open.Point(mrRunStart, {0, 0, -1});
        open.Line(mrFeed, {0, 0, -1}, {1, 0, -1});
        open.Point(mrEnd, {0, 0, 20});
        cases.push_back({"open run", open, false});
        HandMadeMoves twice;
        twice.Point(mrStart, {0, 0, 20});
        twice.Point(mrRunStart, {0, 0, -1});
        twice.Point(mrRunStart, {0, 0, -1});
        twice.Point(mrRunEnd, {0, 0, -1});
        twice.Point(mrEnd, {0, 0, 20});
        cases.push_back({"run start inside a run", twice, false});
        HandMadeMoves rotary;
        rotary.Point(mrStart, {0, 0, 20});
        rotary.Rotary(mrRotaryRunStart, {0, 0, -1}, {0, 0, -1}, 0, 0);
        rotary.Rotary(mrRotaryRunEnd, {0, 0, -1}, {0, 0, -1}, 0, 0);
        rotary.Point(mrEnd, {0, 0, 20});
        cases.push_back({"rotary markers only", rotary, false});
    }
    for (const Case& c : cases) {
        // The message record is shared by the cases, so it is emptied first and the count below
        // belongs to this one.
        messages.Clear();
        mcToolpath toolpath;
        toolpath.SetMoves(c.moves.Take(), c.moves.Length());
        mcTPO_Optimiser optimiser(&toolpath, mcSequencingData());
        EXPECT_FALSE(optimiser.OptimiseToolpath(&toolpath)) << c.what;
        ASSERT_EQ(toolpath.GetMovesLength(), c.moves.Length()) << c.what;
        EXPECT_EQ(std::memcmp(toolpath.GetMoves(), c.moves.Bytes().data(), c.moves.Bytes().size()), 0) << c.what;
        ASSERT_EQ(messages.Boxes().size(), c.message ? 1u : 0u) << c.what;
        if (c.message) {
            EXPECT_EQ(messages.Boxes()[0].text,
                      "Internal Error: Attempt to optimize toolpath segments with different z values\n\n"
                      "Optimisation pass ignored\n\nPlease report this problem to Korvane");
        }
    }

    // A strategy outside the list fails and leaves the moves.
    const HandMadeMoves m = WithRuns({{{50, 0, -1}}, {{0, 0, -1}}, {{25, 0, -1}}});
    // Three runs of one point each are a valid input, so the failure below is due to the strategy
    // alone.
    mcToolpath toolpath;
    toolpath.SetMoves(m.Take(), m.Length());
    mcSequencingData sequencing;
    // The parser takes the number 7 without complaint; it is refused only when the optimiser comes
    // to run it.
    ASSERT_TRUE(sequencing.ParseOptionText("V1|1|7|"));
    mcTPO_Optimiser optimiser(&toolpath, sequencing);
    EXPECT_FALSE(optimiser.OptimiseToolpath(&toolpath));
    EXPECT_EQ(std::memcmp(toolpath.GetMoves(), m.Bytes().data(), m.Bytes().size()), 0);
    // Without a toolpath both construction and the call must cope, and the result is a plain
    // failure.
    EXPECT_FALSE(mcTPO_Optimiser(nullptr, sequencing).OptimiseToolpath(nullptr));
}

TEST(mcTPO_Optimiser, ContourGroupsAreOrderedThroughTheInstalledOptimiser)
{
    FixedSeed seed(3);
    // A shuffled 8 x 8 grid of 4 mm squares 20 mm apart.
    std::vector<std::pair<double, double>> corners;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            corners.emplace_back(i * 20.0, j * 20.0);
    std::mt19937 random(8);
    std::shuffle(corners.begin(), corners.end(), random);
    // Adds up the travel from the start through the contours in list order and back to the start,
    // measured from each contour's end to the next one's start.
    auto travel = [](const kdContourGroup& group, const gePoint3& start) {
        double sum = 0;
        gePoint3 at = start;
        for (const kdContour* c : group.GetContourList()) {
            sum += std::hypot(c->StartPoint().x - at.x, c->StartPoint().y - at.y);
            at = c->EndPoint();
        }
        return sum + std::hypot(start.x - at.x, start.y - at.y);
    };
    std::map<int32_t, double> cost;
    for (int32_t option : {8, 10}) {
        // One group per option, filled from the same shuffled list, so the option is all that
        // differs.
        kdContourGroup group(true);
        for (const auto& [x, y] : corners)
            group.AddContour(contourtest::Polyline({{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}, {x, y}}));
        ASSERT_TRUE(group.SortForMachining(kdSequencingOptions{option}, gePoint3(0, 0, 0)));
        // Sorting must neither drop nor repeat a contour.
        EXPECT_EQ(group.GetCount(), 64);
        cost[option] = travel(group, gePoint3(0, 0, 0));
    }
    // The kept order jumps about the grid, while a best closed tour between the corners takes 64
    // steps of 20 mm, 1280 in all. Asking for half leaves ample room for a tour that is merely
    // good.
    EXPECT_LT(cost[8], cost[10] / 2);
}
