#include "shapes/shpZModCurveBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

namespace {

std::unique_ptr<kdContour> Through(const std::vector<gePoint2>& points, bool closed)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    c->MoveToXY(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        c->LineToXY(points[i].x, points[i].y);
    if (closed)
        c->LineToXY(points[0].x, points[0].y);
    else
        c->SetForcedOpen(true);
    return c;
}

// A group that owns the vectors and hands back the order they were added in.
struct Vectors {
    kdContourGroup group{true};
    std::vector<const kdContour*> list;
    const kdContour* Add(const std::vector<gePoint2>& points, bool closed = false)
    {
        auto c = Through(points, closed);
        list.push_back(c.get());
        group.AddContour(std::move(c));
        return list.back();
    }
};

struct Piece {
    bool bezier;
    gePoint2 start, end, c1, c2;
};

std::vector<Piece> Pieces(const kdContour& curve)
{
    std::vector<Piece> pieces;
    for (const kdSpan* span : curve.GetSpanList()) {
        const auto* bezier = dynamic_cast<const kdBezierSpan*>(span);
        Piece p{bezier != nullptr,
                gePoint2(span->GetStart().x, span->GetStart().y),
                gePoint2(span->GetEnd().x, span->GetEnd().y),
                {},
                {}};
        if (bezier) {
            p.c1 = bezier->GetControlPoint(0);
            p.c2 = bezier->GetControlPoint(1);
        }
        pieces.push_back(p);
    }
    return pieces;
}

::testing::AssertionResult Near(const gePoint2& a, const gePoint2& b)
{
    if (std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

// The curve's shape every curve must have: up from (0, 0), joined spans, down to (length, 0).
void ExpectProfile(const kdContour& curve, double length)
{
    const std::vector<Piece> pieces = Pieces(curve);
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_TRUE(Near(pieces.front().start, {0, 0}));
    EXPECT_FALSE(pieces.front().bezier);
    EXPECT_EQ(pieces.front().end.x, 0.0);
    EXPECT_TRUE(Near(pieces.back().end, {length, 0}));
    EXPECT_FALSE(pieces.back().bezier);
    for (size_t i = 1; i < pieces.size(); ++i) {
        EXPECT_TRUE(Near(pieces[i].start, pieces[i - 1].end)) << "span " << i;
        EXPECT_GE(pieces[i].end.x, pieces[i].start.x) << "span " << i;
    }
}

std::vector<int> Marks(const shpZMCB_Data& data)
{
    std::vector<int> marks;
    for (int i = 0; i < data.GetIntersectionCount(); ++i)
        if (data.GetIntersection(i).kind != shpZMCB_Intersection::KindDiscarded)
            marks.push_back(data.GetIntersection(i).mark);
    return marks;
}

TEST(shpZModCurveBuilder, TwoCrossingLinesPassOverAndUnderWithEasedCurves)
{
    Vectors v;
    const kdContour* across = v.Add({{0, 0}, {10, 0}});
    const kdContour* up = v.Add({{4, -6}, {4, 6}});
    shpZModCurveBuilder builder(&v.group, 0.001, true);
    ASSERT_EQ(builder.GetCount(), 2);
    EXPECT_EQ(Marks(builder.GetData(0)), std::vector<int>{2});
    EXPECT_EQ(Marks(builder.GetData(1)), std::vector<int>{1});

    struct Expected {
        const kdContour* vector;
        double at, factor, length;
    };
    for (const Expected& e : {Expected{across, 4, 1.3, 10}, Expected{up, 6, 0.7, 12}}) {
        SCOPED_TRACE(e.factor);
        const kdContour* curve = builder.GetZCurve(e.vector);
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(builder.GetZCurve(e.vector), curve); // built once
        ExpectProfile(*curve, e.length);
        const std::vector<Piece> p = Pieces(*curve);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_TRUE(Near(p[0].end, {0, 1.0}));
        // Horizontal tangents at both ends of each ease, the controls at 0.3 of its run.
        ASSERT_TRUE(p[1].bezier);
        EXPECT_TRUE(Near(p[1].end, {e.at, e.factor}));
        EXPECT_TRUE(Near(p[1].c1, {0.3 * e.at, 1.0}));
        EXPECT_TRUE(Near(p[1].c2, {0.7 * e.at, e.factor}));
        ASSERT_TRUE(p[2].bezier);
        const double run = e.length - e.at;
        EXPECT_TRUE(Near(p[2].end, {e.length, 1.0}));
        EXPECT_TRUE(Near(p[2].c1, {e.at + 0.3 * run, e.factor}));
        EXPECT_TRUE(Near(p[2].c2, {e.length - 0.3 * run, 1.0}));
    }
    // Asked by identity: an equal contour is not the one held.
    auto copy = Through({{0, 0}, {10, 0}}, false);
    EXPECT_EQ(builder.GetZCurve(copy.get()), nullptr);
    EXPECT_EQ(builder.GetZCurve(nullptr), nullptr);
}

TEST(shpZModCurveBuilder, AVectorCrossingThreeOthersIsOverUnderOver)
{
    Vectors v;
    v.Add({{0, 0}, {20, 0}});
    // Given right to left, so that the marks follow the first vector and not the list.
    v.Add({{15, -3}, {15, 3}});
    v.Add({{5, -3}, {5, 3}});
    v.Add({{10, -3}, {10, 3}});
    shpZModCurveBuilder builder(&v.group, 0.001, true);
    EXPECT_EQ(Marks(builder.GetData(0)), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(Marks(builder.GetData(1)), std::vector<int>{1}); // at x 15
    EXPECT_EQ(Marks(builder.GetData(2)), std::vector<int>{1}); // at x 5
    EXPECT_EQ(Marks(builder.GetData(3)), std::vector<int>{2}); // at x 10
    const std::vector<Piece> p = Pieces(*builder.GetData(0).GetZCurve());
    ASSERT_EQ(p.size(), 6u);
    EXPECT_TRUE(Near(p[1].end, {5, 1.3}));
    EXPECT_TRUE(Near(p[2].end, {10, 0.7}));
    EXPECT_TRUE(Near(p[3].end, {15, 1.3}));
}

TEST(shpZModCurveBuilder, ACrossingOnAVertexIsKeptOnce)
{
    Vectors v;
    v.Add({{0, 0}, {5, 0}, {10, 3}});
    v.Add({{5, -5}, {5, 5}});
    shpZModCurveBuilder builder(&v.group, 0.001, false);
    ASSERT_TRUE(builder.BuildIntersections(nullptr));
    const shpZMCB_Data& bent = builder.GetData(0);
    ASSERT_EQ(bent.GetIntersectionCount(), 2); // met on both segments at the vertex
    int discarded = 0;
    for (int i = 0; i < 2; ++i)
        discarded += bent.GetIntersection(i).kind == shpZMCB_Intersection::KindDiscarded;
    EXPECT_EQ(discarded, 1);
    EXPECT_EQ(Marks(bent), std::vector<int>{2});
    EXPECT_EQ(Marks(builder.GetData(1)), std::vector<int>{1});
    // The curve eases to the crossing once.
    EXPECT_EQ(Pieces(*builder.GetData(0).GetZCurve()).size(), 4u);
}

TEST(shpZModCurveBuilder, AFigureEightWeavesUnderItselfAndSmoothsItsSeam)
{
    Vectors v;
    const kdContour* eight = v.Add({{0, 0}, {2, 2}, {2, 0}, {0, 2}}, true);
    shpZModCurveBuilder builder(&v.group, 0.001, true);
    EXPECT_EQ(Marks(builder.GetData(0)), (std::vector<int>{2, 1}));
    const kdContour* curve = builder.GetZCurve(eight);
    ASSERT_NE(curve, nullptr);
    const double length = 2 * std::sqrt(8.0) + 4;
    ExpectProfile(*curve, length);
    const std::vector<Piece> p = Pieces(*curve);
    ASSERT_EQ(p.size(), 5u);
    // The seam is one ease from the last crossing (under) round to the first (over): the curve
    // starts and ends at the same value between them, not at 1.
    const double seam = p[0].end.y;
    EXPECT_EQ(p[4].start.y, seam);
    EXPECT_GT(seam, 0.7);
    EXPECT_LT(seam, 1.3);
    EXPECT_GT(std::abs(seam - 1.0), 0.01);
    const double first = std::sqrt(2.0), last = std::sqrt(8.0) + 2 + std::sqrt(2.0);
    EXPECT_TRUE(Near(p[1].end, {first, 1.3}));
    EXPECT_TRUE(Near(p[2].start, {first, 1.3}));
    EXPECT_TRUE(Near(p[2].end, {last, 0.7}));
    EXPECT_TRUE(Near(p[3].start, {last, 0.7}));
    // Both halves keep horizontal tangents at the crossings.
    EXPECT_NEAR(p[1].c2.y, 1.3, 1e-12);
    EXPECT_NEAR(p[3].c1.y, 0.7, 1e-12);
    // The seam's ease is split near its share of the runs: the piece ending the curve spans the
    // last run, the one starting it the first.
    EXPECT_NEAR(p[1].end.x - p[1].start.x, first, 1e-12);
}

TEST(shpZModCurveBuilder, OpenEnds)
{
    struct Case {
        std::string what;
        std::vector<gePoint2> woven;
        shpWeaveSettings settings;
        double start, end;
    };
    const std::vector<Case> cases = {
        // Starts on the crossing, so starts at its factor, and eases back to 1.
        {"first crossing at the start", {{4, 0}, {10, 0}}, {}, 1.3, 1.0},
        {"ends not at unit", {{0, 0}, {10, 0}}, {0.7, 1.3, 0.3, false}, 0.5, 0.5},
        {"other factors", {{0, 0}, {10, 0}}, {0.5, 2.0, 0.3, true}, 1.0, 1.0},
        // Ends on the crossing: the curve starts at that value too.
        {"last crossing at the end", {{0, 0}, {4, 0}}, {}, 1.3, 1.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Vectors v;
        const kdContour* woven = v.Add(c.woven);
        v.Add({{4, -6}, {4, 6}});
        shpZModCurveBuilder builder(&v.group, 0.001, true, &c.settings);
        const kdContour* curve = builder.GetZCurve(woven);
        ASSERT_NE(curve, nullptr);
        const std::vector<Piece> p = Pieces(*curve);
        ExpectProfile(*curve, c.woven[1].x - c.woven[0].x);
        EXPECT_DOUBLE_EQ(p.front().end.y, c.start);
        EXPECT_DOUBLE_EQ(p.back().start.y, c.end);
        double top = 0.0;
        for (const Piece& piece : p)
            top = std::max(top, piece.end.y);
        EXPECT_DOUBLE_EQ(top, std::max(c.settings.overFactor, std::max(c.start, c.end)));
    }
}

TEST(shpZModCurveBuilder, NothingToWeaveGivesAnEmptyBuilder)
{
    Vectors points;
    auto point = std::make_unique<kdContour>(0, 0.001);
    point->MoveToXY(3, 3);
    points.group.AddContour(std::move(point));
    points.group.AddContour(std::make_unique<kdContour>(0, 0.001));
    Vectors lines;
    lines.Add({{0, 0}, {10, 0}});
    lines.Add({{5, -5}, {5, 5}});
    kdContourGroup empty(true);

    struct Case {
        std::string what;
        const kdContourGroup* group;
        double tolerance;
    };
    for (const Case& c : {Case{"a point and an empty contour", &points.group, 0.001}, Case{"no group", nullptr, 0.001},
                          Case{"an empty group", &empty, 0.001}, Case{"no tolerance", &lines.group, 0.0},
                          Case{"a negative tolerance", &lines.group, -1.0}}) {
        SCOPED_TRACE(c.what);
        shpZModCurveBuilder builder(c.group, c.tolerance, true);
        EXPECT_TRUE(builder.IsEmpty());
        EXPECT_FALSE(builder.BuildIntersections(nullptr));
    }
}

TEST(shpZModCurveBuilder, DegenerateVectorsGiveFlatCurvesWithoutFailing)
{
    // A vector lying along another, one that doubles back on itself, and one with a zero-length
    // span: no crossing to weave, and every curve stays a finite profile.
    Vectors v;
    const kdContour* base = v.Add({{0, 0}, {10, 0}});
    v.Add({{2, 0}, {8, 0}});
    v.Add({{0, 5}, {6, 5}, {3, 5}});
    v.Add({{0, 8}, {4, 8}, {4, 8}, {9, 8}});
    shpZModCurveBuilder builder(&v.group, 0.001, true);
    ASSERT_EQ(builder.GetCount(), 4);
    for (int i = 0; i < builder.GetCount(); ++i) {
        SCOPED_TRACE(i);
        shpZMCB_Data& data = builder.GetData(i);
        const kdContour* curve = data.GetZCurve();
        ASSERT_NE(curve, nullptr);
        for (const Piece& p : Pieces(*curve)) {
            EXPECT_TRUE(std::isfinite(p.end.x) && std::isfinite(p.end.y));
            EXPECT_TRUE(p.end.y == 0.0 || p.end.y == 1.0) << p.end.y;
        }
    }
    EXPECT_EQ(Pieces(*builder.GetZCurve(base)).size(), 3u);
}

} // namespace
