// Tolerance-band parts: construction per vertex, folding, shrinking, and the overlap resolution.
#include "offset/apx/ApxCheck.h"
#include "offset/apx/ApxVertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

using namespace apx;

namespace {

// A vertex ring behind a sentinel, classified as the run classifies it.
struct Ring {
    std::deque<ApxVertex> store;
    ApxVertex sentinel;

    Ring(const std::vector<Point>& pts, bool closed)
    {
        sentinel.kind = closed ? ApxVertex::ClosedSentinel : ApxVertex::OpenSentinel;
        ApxVertex* prev = &sentinel;
        for (const Point& p : pts) {
            ApxVertex& v = store.emplace_back();
            v.x = p.x;
            v.y = p.y;
            v.prev = prev;
            prev->next = &v;
            prev = &v;
        }
        prev->next = &sentinel;
        sentinel.prev = prev;
        const size_t n = store.size();
        for (size_t i = 0; i < n; ++i) {
            ApxVertex& v = store[i];
            const bool end = !closed && (i == 0 || i + 1 == n);
            const Point in = unit(v.point() - store[(i + n - 1) % n].point());
            const Point out = unit(store[(i + 1) % n].point() - v.point());
            const Point t = unit(i == 0 && !closed ? out : (i + 1 == n && !closed ? in : in + out));
            v.tx = t.x;
            v.ty = t.y;
            const double c = cross(in, out);
            v.cornerClass =
                end ? CornerStraight
                    : (std::fabs(c) < 0.03490658503988659 ? CornerStraight : (c > 0 ? CornerLeft : CornerRight));
        }
    }
    TPartCurve curve(double left, double right, double mean = 1) const
    {
        return {const_cast<ApxVertex*>(&sentinel), sentinel.kind == ApxVertex::ClosedSentinel, left, right, mean};
    }
};

std::vector<Point> square(double size, bool ccw, Point at = {0, 0})
{
    std::vector<Point> p{at, at + Point{size, 0}, at + Point{size, size}, at + Point{0, size}};
    if (!ccw)
        std::swap(p[1], p[3]);
    return p;
}

} // namespace

TEST(ApxTParts, WhichPartsEachVertexGets)
{
    struct Case {
        bool ccw;
        double left, right;
        int corner; // kind at every corner (0 none)
        bool leftStrip, rightStrip;
    };
    const Case cases[] = {
        {true, 0.1, -0.1, TPart::Disc, true, true},    // convex, both sides: discs outside (right)
        {false, 0.1, -0.1, TPart::Disc, true, true},   // clockwise: right turns, discs on the left
        {true, 0.1, 0.0, 0, true, false},              // right limit 0: no right strips, no disc inside
        {false, 0.2, 0.05, TPart::Ring, true, false},  // one-sided on the left: rings at right turns
        {true, 0.2, 0.05, 0, true, false},             // ... none at left turns
        {true, -0.05, -0.2, TPart::Ring, false, true}, // one-sided on the right, left turns
    };
    for (const Case& c : cases) {
        Ring ring(square(1, c.ccw), true);
        ASSERT_TRUE(buildTParts(ring.curve(c.left, c.right)));
        for (const ApxVertex& v : ring.store) {
            EXPECT_EQ(v.corner ? v.corner->kind() : 0, c.corner);
            EXPECT_EQ(v.leftStrip != nullptr, c.leftStrip);
            EXPECT_EQ(v.rightStrip != nullptr, c.rightStrip);
        }
        if (c.corner == TPart::Disc) {
            const auto& d = static_cast<const TDisc&>(*ring.store[0].corner);
            EXPECT_NEAR(distance(d.a(), d.centre()), 0.1, 1e-12);
            EXPECT_EQ(d.rightSide(), c.ccw);
        }
    }
    // A straight vertex gets no corner part; an open curve's last vertex gets nothing.
    Ring open({{0, 0}, {1, 0}, {2, 0}, {2, 1}}, false);
    ASSERT_TRUE(buildTParts(open.curve(0.1, -0.1)));
    EXPECT_EQ(open.store[1].corner, nullptr);
    EXPECT_NE(open.store[2].corner, nullptr);
    EXPECT_EQ(open.store[3].leftStrip, nullptr);
    EXPECT_EQ(open.store[3].rightStrip, nullptr);

    EXPECT_THROW(buildTParts(open.curve(-0.1, 0.1)), ApxCheckFailed);
    bool thrown = false;
    try {
        buildTParts(open.curve(0.1, 0.1));
    } catch (const ApxCheckFailed& e) {
        thrown = true;
        EXPECT_STREQ(e.expression(), "m_dr < m_dl");
    }
    EXPECT_TRUE(thrown);
}

TEST(ApxTParts, StripsFoldShrinkAndClip)
{
    // A short segment between two left turns: the left strip's mitres cross above it.
    Ring u({{0, 1}, {0, 0}, {0.01, 0}, {0.01, 1}}, false);
    ASSERT_TRUE(buildTParts(u.curve(0.1, -0.1)));
    TTrapez& t = *u.store[1].leftStrip;
    ASSERT_TRUE(t.isTriangle());
    EXPECT_NEAR(t.apex().x, 0.005, 1e-12); // where the lines (0,0)-(0.1,0.1) and (0.01,0)-(-0.09,0.1) meet
    EXPECT_NEAR(t.apex().y, 0.005, 1e-12);
    EXPECT_TRUE(t.contains({0.005, 0.002}));
    EXPECT_FALSE(t.contains({0.005, 0.008}));

    // The neighbours' strips are clipped at the apex.
    repairCollapsedStrips(u.curve(0.1, -0.1));
    EXPECT_TRUE(u.store[0].leftStrip->clipped());
    EXPECT_NEAR(distance(u.store[0].leftStrip->farEnd(), t.apex()), 0, 1e-12);
    EXPECT_NEAR(distance(u.store[2].leftStrip->farStart(), t.apex()), 0, 1e-12);

    // A triangle shrinks to a trapezoid at 0.8 of the way to its apex.
    const Point apex = t.apex();
    EXPECT_TRUE(t.shrink());
    EXPECT_FALSE(t.isTriangle());
    EXPECT_NEAR(distance(t.farStart(), t.baseStart() + (apex - t.baseStart()) * 0.8), 0, 1e-15);
    EXPECT_NEAR(distance(t.farEnd(), t.baseEnd() + (apex - t.baseEnd()) * 0.8), 0, 1e-15);

    // A one-sided strip whose mitres cross below its inner limit cannot be formed.
    Ring deep({{0, 1}, {0, 0}, {0.01, 0}, {0.01, 1}}, false);
    EXPECT_FALSE(buildTParts(deep.curve(0.2, 0.1)));
}

TEST(ApxTParts, SectorsShrinkClipAndContain)
{
    Ring sq(square(1, false), true); // right turns
    ASSERT_TRUE(buildTParts(sq.curve(0.2, -0.1)));
    auto& disc = static_cast<TDisc&>(*sq.store[0].corner);
    const Point v = disc.centre();
    EXPECT_TRUE(disc.contains(v + unit(disc.a() + disc.b() - v * 2) * 0.1));
    EXPECT_FALSE(disc.contains(v + unit(disc.a() + disc.b() - v * 2) * 0.3));
    EXPECT_NEAR(disc.extent2(2, 0), 0.04, 1e-15);
    disc.clipTo(v + Point{0.1, 0}, 0);
    EXPECT_NEAR(disc.extent2(2, 0), 0.01, 1e-15);
    EXPECT_TRUE(disc.shrink());
    EXPECT_NEAR(disc.extent2(2, 0), 0.0064, 1e-15);

    Ring one(square(1, false), true);
    ASSERT_TRUE(buildTParts(one.curve(0.2, 0.1)));
    auto& ring = static_cast<TRing&>(*one.store[0].corner);
    EXPECT_NEAR(ring.innerRadius(), 0.1, 1e-12);
    EXPECT_NEAR(ring.outerRadius(), 0.2, 1e-12);
    int shrinks = 1;
    while (ring.shrink())
        ++shrinks;
    EXPECT_EQ(shrinks, 4); // 0.2 * 0.8^k stays above 0.1 for k = 1, 2, 3
}

TEST(ApxTParts, OverlapTestsBetweenParts)
{
    // Lone vertices (no neighbours) at chosen places.
    ApxVertex a, b, c;
    a.x = 0;
    b.x = 0.15;
    c.x = 5;
    const Point nIn{0, 1}, nOut{-1, 0};
    TDisc d1(&a, nIn, nOut, 0.1), d2(&b, nIn, nOut, 0.1), far(&c, nIn, nOut, 0.1);
    EXPECT_TRUE(partsOverlap(d1, d2));
    EXPECT_FALSE(partsOverlap(d1, far));
    TRing r(&b, nIn, nOut, 0.2, 0.05);
    EXPECT_FALSE(partsOverlap(d1, r)); // a disc and a ring never overlap

    // Two discs around one place cannot be separated: the resolution gives up after 150 shrinks.
    TDisc same1(&a, nIn, nOut, 0.1);
    ApxVertex a2;
    TDisc same2(&a2, nIn, nOut, 0.12);
    TPartBox p(&same1, 1), q(&same2, 1);
    EXPECT_FALSE(resolvePartPair(p, q));
    EXPECT_TRUE(p.dirty && q.dirty);
    EXPECT_LT(same1.extent2(2, 0) + same2.extent2(2, 0), 0.0144 * std::pow(0.64, 70));

    // Parts of neighbouring vertices are left alone.
    Ring sq(square(1, true), true);
    ASSERT_TRUE(buildTParts(sq.curve(0.6, -0.6)));
    TPartBox s0(sq.store[0].leftStrip.get(), 1), s1(sq.store[1].leftStrip.get(), 1);
    EXPECT_TRUE(partsOverlap(*s0.part, *s1.part));
    EXPECT_TRUE(resolvePartPair(s0, s1));
    EXPECT_FALSE(s0.dirty || s1.dirty);
}

TEST(ApxTParts, ResolutionSeparatesNearbyCurves)
{
    // Two concentric squares 0.1 apart with bands of 0.08 either side: their bands overlap.
    Ring outer(square(1, true, {0, 0}), true), inner(square(0.8, true, {0.1, 0.1}), true);
    const TPartCurve curves[] = {outer.curve(0.08, -0.08, 1), inner.curve(0.08, -0.08, 0.8)};
    for (const TPartCurve& c : curves)
        ASSERT_TRUE(buildTParts(c));
    auto crossPairs = [&] {
        int overlapping = 0;
        for (const ApxVertex& v : outer.store)
            for (const ApxVertex& w : inner.store)
                if (v.leftStrip && w.rightStrip && partsOverlap(*v.leftStrip, *w.rightStrip))
                    ++overlapping;
        return overlapping;
    };
    EXPECT_GT(crossPairs(), 0);
    ASSERT_TRUE(resolveTPartOverlaps(curves));
    EXPECT_EQ(crossPairs(), 0);
    // The inner edges of the outer square's strips were pulled in below the full 0.08.
    EXPECT_LT(outer.store[0].leftStrip->extent2(2, 0), 0.08 * 0.08);
}

TEST(ApxTParts, GridSize)
{
    EXPECT_EQ(tpartDensityFactor(2500), 0.008);
    EXPECT_EQ(tpartDensityFactor(9999), 0.0015);
    EXPECT_EQ(tpartDensityFactor(2500000), 0.0004);
    struct Case {
        double w, h;
        double a, b; // aspect factors after the clamp
    };
    const Case cases[] = {{1, 0.0025, 10, 0.1}, {0.0025, 1, 0.1, 10}, {1, 0.25, 2, 0.5}};
    for (const Case& c : cases) {
        const long long n = 2500;
        const double m = 0.008 * (c.w + c.h) / (0.01 + 0.001);
        const TPartGridSize g = tpartGridSize(n, 0.01, 0.001, c.w, c.h);
        EXPECT_EQ(g.columns, std::max(1, static_cast<int>(c.a * m * 50)));
        EXPECT_EQ(g.rows, std::max(1, static_cast<int>(c.b * m * 50)));
    }
    const TPartGridSize none = tpartGridSize(10, 0, 0, 1, 1);
    EXPECT_EQ(none.columns * none.rows, 1);
}
