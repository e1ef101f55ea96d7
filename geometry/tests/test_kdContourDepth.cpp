#include <gtest/gtest.h>

#include <cmath>

#include "foundation/services/mcToolProfile.h"
#include "foundation/tests/geExpect.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdLineSpan.h"
#include "geometry/tests/ShapeFixtures.h"
#include "testsupport/TestEnvironment.h"

namespace {

// A tool of one of three shapes, in millimetres (inches answer the same sizes / 25.4), whose
// profile ends at twice its radius: beyond that it answers its height of 30.
class FakeTool : public mcToolProfile {
public:
    enum Shape {
        EndMill,  // flat out to its radius, then a flank of depth factor 2
        BallNose, // round
        VBit,     // depth factor 2
    };
    FakeTool(Shape shape, double radius) : m_shape(shape), m_radius(radius) {}

    float GetProfileHeight(float radius, bool metric) const override
    {
        const double scale = metric ? 1.0 : 1.0 / 25.4;
        const double r = radius / scale;
        double depth = 30.0;
        if (r <= 2 * m_radius) {
            if (m_shape == VBit)
                depth = r * 2.0;
            else if (m_shape == EndMill)
                depth = r <= m_radius ? 0.0 : (r - m_radius) * 2.0;
            else if (r <= m_radius)
                depth = m_radius - std::sqrt(m_radius * m_radius - r * r);
        }
        return static_cast<float>(depth * scale);
    }
    double GetFlatRadius(bool metric) const override
    {
        return m_shape == EndMill ? m_radius * (metric ? 1.0 : 1.0 / 25.4) : 0.0;
    }

private:
    Shape m_shape;
    double m_radius;
};

double BallDepth(double r, double radius) { return radius - std::sqrt(radius * radius - r * r); }

} // namespace

TEST(kdContourDepth, SignedToolDepth)
{
    const FakeTool vbit(FakeTool::VBit, 5);
    EXPECT_EQ(kdContour::SignedToolDepth(1.5, vbit, true), 3.0);
    EXPECT_EQ(kdContour::SignedToolDepth(-1.5, vbit, true), -3.0);
    EXPECT_NEAR(kdContour::SignedToolDepth(-0.05, vbit, false), -0.1, 1e-6) << "units pass through to the tool";
    EXPECT_EQ(kdContour::SignedToolDepth(-11, vbit, true), -30.0) << "beyond the profile: the tool's height";
    const FakeTool mill(FakeTool::EndMill, 3);
    EXPECT_EQ(kdContour::SignedToolDepth(-2, mill, true), 0.0);
}

TEST(kdContourDepth, BallNoseLinesAreSubdividedVBitLinesAreNot)
{
    auto centreLine = shapes::Polyline({{0, 0, 0}, {10, 0, -2}}, false, 0.001);

    const FakeTool vbit(FakeTool::VBit, 5);
    auto straight = centreLine->CreateToolDepthPath(&vbit, true);
    ASSERT_TRUE(straight);
    ASSERT_EQ(straight->GetSpanCount(), 1) << "the depth is linear in the clearance";
    EXPECT_TRUE(Near(straight->EndPoint(), gePoint3(10, 0, -4)));

    const FakeTool ball(FakeTool::BallNose, 3);
    auto curved = centreLine->CreateToolDepthPath(&ball, true);
    ASSERT_TRUE(curved);
    EXPECT_GT(curved->GetSpanCount(), 1);
    EXPECT_LE(curved->GetSpanCount(), 16);
    // Every vertex carries the depth of the clearance at its place along the line.
    for (const kdSpan* s : curved->GetSpanList()) {
        const double clearance = -2.0 * s->GetEnd().x / 10.0;
        EXPECT_NEAR(s->GetEnd().z, -BallDepth(-clearance, 3), 1e-6) << s->GetEnd().x;
    }
    EXPECT_TRUE(Near(curved->EndPoint(), gePoint3(10, 0, -BallDepth(2, 3)), 1e-6));

    EXPECT_FALSE(centreLine->CreateToolDepthPath(nullptr, true));
    EXPECT_FALSE(kdContour().CreateToolDepthPath(&ball, true));
}

TEST(kdContourDepth, FlatBottomCutsLevelNearZeroClearance)
{
    const FakeTool mill(FakeTool::EndMill, 2);
    struct Case {
        gePoint3 from, to;
        int spans;
        gePoint3 flatEnd; // where the level part ends
    } cases[] = {
        {{0, 0, 0}, {8, 0, -1}, 1, {8, 0, 0}}, // all within the flat radius: one level line
        {{0, 0, 0}, {8, 0, -4}, 2, {4, 0, 0}}, // level for half the way, then the depth
        {{0, 0, -4}, {8, 0, 0}, 2, {4, 0, 0}}, // the same from the other end
        {{0, 0, -1}, {8, 0, 0}, 1, {8, 0, 0}}, // a start within the flat radius
    };
    for (const Case& c : cases) {
        auto line = shapes::Polyline({c.from, c.to});
        auto path = line->CreateToolDepthPath(&mill, true);
        ASSERT_TRUE(path);
        ASSERT_EQ(path->GetSpanCount(), c.spans) << c.from.z << " " << c.to.z;
        const kdSpan* level = c.from.z == 0 || c.spans == 1 ? path->FirstSpan() : path->LastSpan();
        if (c.from.z == 0 || c.spans == 1)
            EXPECT_TRUE(Near(level->GetEnd(), c.flatEnd)) << c.to.z;
        else
            EXPECT_TRUE(Near(level->GetStart(), c.flatEnd)) << c.from.z;
        EXPECT_EQ(level->GetStart().z, 0.0);
        EXPECT_EQ(level->GetEnd().z, 0.0);
    }
}

TEST(kdContourDepth, ArcsPointsAndClosedPaths)
{
    const FakeTool vbit(FakeTool::VBit, 5);
    kdContour closed(0.001);
    closed.MoveTo({0, 0, -1});
    closed.LineTo({10, 0, -1});
    closed.ArcTo({10, 10, -1}, 1.0);
    closed.LineTo({0, 0, -1});
    auto path = closed.CreateToolDepthPath(&vbit, true);
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->IsClosed());
    ASSERT_EQ(path->GetSpanCount(), 3);
    EXPECT_TRUE(path->GetSpan(1)->IsArc());
    EXPECT_EQ(static_cast<const kdArcSpan*>(path->GetSpan(1))->GetBulge(), 1.0);
    for (const kdSpan* s : path->GetSpanList())
        EXPECT_EQ(s->GetEnd().z, -2.0);

    kdContour point(0.001);
    point.MoveTo({3, 4, -0.5});
    auto moved = point.CreateToolDepthPath(&vbit, true);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->IsPoint());
    EXPECT_TRUE(Near(moved->StartPoint(), gePoint3(3, 4, -1)));
}

TEST(kdContourDepth, ClampedCopyMergesTheFloor)
{
    auto dip = shapes::Polyline({{0, 0, 0}, {1, 0, -3}, {3, 0, -3}, {5, 0, -3}, {6, 0, 0}});
    auto clamped = dip->CreateClampedZCopy(-1, 0.01);
    ASSERT_TRUE(clamped);
    double lowest = 0, highest = 0;
    ASSERT_TRUE(clamped->GetZRange(lowest, highest));
    EXPECT_EQ(lowest, -1.0);
    // The two spans lying on the floor run straight: they become one.
    ASSERT_EQ(clamped->GetSpanCount(), 3);
    EXPECT_TRUE(Near(clamped->GetSpan(1)->GetStart(), gePoint3(1, 0, -1)));
    EXPECT_TRUE(Near(clamped->GetSpan(1)->GetEnd(), gePoint3(5, 0, -1)));
    EXPECT_EQ(dip->GetSpanCount(), 4) << "the original is untouched";

    // Without a tolerance nothing is merged; a bend on the floor is kept.
    EXPECT_EQ(dip->CreateClampedZCopy(-1, 0.0)->GetSpanCount(), 4);
    auto bent = shapes::Polyline({{0, 0, 0}, {1, 0, -3}, {3, 2, -3}, {5, 0, -3}, {6, 0, 0}});
    EXPECT_EQ(bent->CreateClampedZCopy(-1, 0.01)->GetSpanCount(), 4);
    // A bend exactly the tolerance off the chord is not within it.
    auto edge = shapes::Polyline({{0, 0, 0}, {1, 0, -3}, {3, 0.5, -3}, {5, 0, -3}, {6, 0, 0}});
    EXPECT_EQ(edge->CreateClampedZCopy(-1, 0.5)->GetSpanCount(), 4);
    EXPECT_EQ(edge->CreateClampedZCopy(-1, 0.5000001)->GetSpanCount(), 3);
    // Above the floor already: an unchanged copy.
    EXPECT_EQ(dip->CreateClampedZCopy(-5, 0.01)->GetSpanCount(), 4);
}

TEST(kdContourDepth, ALineWithAnArcCodeIsNoArc)
{
    // The arc code on a line span gives it no bulge to read: the path is refused, not made from
    // memory beyond the span.
    const FakeTool vbit(FakeTool::VBit, 5);
    kdContour contour(0.001);
    ASSERT_TRUE(
        contour.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(0, 0, -1), gePoint3(10, 0, -1), kdSpan::TypeArc)));
    EXPECT_FALSE(contour.CreateToolDepthPath(&vbit, true));
}
