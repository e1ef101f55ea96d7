#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcLeadData.h"

namespace {

std::unique_ptr<kdContour> Rectangle(double x0, double y0, double x1, double y1)
{
    auto c = std::make_unique<kdContour>(0.001);
    c->MoveToXY(x0, y0);
    c->LineToXY(x1, y0);
    c->LineToXY(x1, y1);
    c->LineToXY(x0, y1);
    c->LineToXY(x0, y0);
    return c;
}

class LeadGeometry : public ::testing::Test {
protected:
    LeadGeometry()
    {
        m_leads.m_doLeadIn = true;
        m_leads.m_leadType = 0;
        m_leads.m_leadLength = 5.0;
        m_leads.m_linearAngle = 90.0;
        m_leads.m_overcutDistance = 0.0;
        m_paths.AddContour(Rectangle(0, 0, 50, 50)); // anticlockwise, starting at the origin
    }
    // The one path with its leads.
    std::unique_ptr<kdContourGroup> Apply(bool side = false)
    {
        std::unique_ptr<kdContourGroup> out = m_leads.ApplyLeads(m_paths, side, m_shortened);
        EXPECT_NE(out, nullptr);
        return out;
    }

    testsupport::ScopedUnits m_units{true};
    mcLeadData m_leads;
    kdContourGroup m_paths;
    bool m_shortened = true;
};

void ExpectPoint(const gePoint3& p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

TEST_F(LeadGeometry, StraightLeadsStandAtTheAngleOnTheSideAwayFromTheMaterial)
{
    struct Case {
        double angle;
        bool leadOut;
        double inX, inY;   // far end of the lead-in
        double outX, outY; // far end of the lead-out
    };
    // The path runs along +x from the origin and arrives there along -y; the material is inside.
    const Case cases[] = {
        {90.0, true, 0.0, -5.0, -5.0, 0.0},
        {0.0, true, -5.0, 0.0, 0.0, -5.0},
        {45.0, false, -5.0 / std::numbers::sqrt2, -5.0 / std::numbers::sqrt2, 0, 0},
        {120.0, false, 0.0, -5.0, 0, 0}, // outside [0, 90): at right angles
    };
    for (const Case& c : cases) {
        m_leads.m_linearAngle = c.angle;
        m_leads.m_doLeadOut = c.leadOut;
        std::unique_ptr<kdContourGroup> out = Apply();
        ASSERT_NE(out, nullptr);
        const kdContour& led = *out->FirstContour();
        EXPECT_FALSE(m_shortened);
        ASSERT_EQ(led.GetSpanCount(), c.leadOut ? 6 : 5) << c.angle;
        const kdSpan* in = led.FirstSpan();
        EXPECT_EQ(in->GetType(), kdSpan::TypeLeadInLine);
        ExpectPoint(in->GetStart(), c.inX, c.inY);
        ExpectPoint(in->GetEnd(), 0, 0);
        EXPECT_NEAR(in->GetLength(0.001), 5.0, 1e-9);
        if (c.leadOut) {
            const kdSpan* lastSpan = led.LastSpan();
            EXPECT_EQ(lastSpan->GetType(), kdSpan::TypeLeadOutLine);
            ExpectPoint(lastSpan->GetStart(), 0, 0);
            ExpectPoint(lastSpan->GetEnd(), c.outX, c.outY);
        }
    }
}

TEST_F(LeadGeometry, ArcLeadIsTangentAndAtMostAQuarterCircle)
{
    m_leads.m_leadType = 1;
    m_leads.m_circularRadius = 10.0;
    m_leads.m_leadLength = 1000.0; // far beyond a quarter of the circumference
    std::unique_ptr<kdContourGroup> out = Apply();
    const kdSpan* in = out->FirstContour()->FirstSpan();
    ASSERT_EQ(in->GetType(), kdSpan::TypeLeadInArc);
    const auto& arc = static_cast<const kdArcSpan&>(*in);
    double radius = 0;
    EXPECT_NEAR(arc.GetSweep(&radius), std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(radius, 10.0, 1e-9);
    ExpectPoint(arc.GetStart(), -10, -10);
    ExpectPoint(arc.GetEnd(), 0, 0);
    const gePoint2 tangent = arc.GetEndTangent(true);
    EXPECT_NEAR(tangent.x, 1.0, 1e-9);
    EXPECT_NEAR(tangent.y, 0.0, 1e-9);
    EXPECT_FALSE(m_shortened);

    m_leads.m_leadLength = 2.0 * std::numbers::pi * 10.0 / 8.0; // an eighth
    out = Apply();
    EXPECT_NEAR(static_cast<const kdArcSpan&>(*out->FirstContour()->FirstSpan()).GetSweep(), std::numbers::pi / 4,
                1e-9);
}

TEST_F(LeadGeometry, LeadCrossingANeighbourIsCutJustBeforeTheCrossing)
{
    m_leads.m_leadLength = 10.0;
    m_paths.AddContour(Rectangle(-5, -20, 5, -6)); // the lead would enter it at 6 of its 10 mm
    std::unique_ptr<kdContourGroup> out = Apply();
    EXPECT_TRUE(m_shortened);
    const kdSpan* in = out->FirstContour()->FirstSpan();
    ASSERT_EQ(in->GetType(), kdSpan::TypeLeadInLine);
    // The sample at 6/9 is the first inside; the cut falls at 5/10 of the lead.
    ExpectPoint(in->GetStart(), 0, -5);
    ExpectPoint(in->GetEnd(), 0, 0);
}

TEST_F(LeadGeometry, LeadIntoTheMaterialIsDropped)
{
    std::unique_ptr<kdContourGroup> out = Apply(true); // mirrored into the square
    EXPECT_TRUE(m_shortened);
    EXPECT_EQ(out->FirstContour()->GetSpanCount(), 4);
    EXPECT_EQ(out->FirstContour()->FirstSpan()->GetType(), kdSpan::TypeLine);
}

TEST_F(LeadGeometry, LeadOutWithoutLeadInAddsNothing)
{
    m_leads.m_doLeadIn = false;
    m_leads.m_doLeadOut = true;
    m_leads.m_overcutDistance = 20.0;
    std::unique_ptr<kdContourGroup> out = Apply();
    EXPECT_EQ(out->FirstContour()->GetSpanCount(), 4);
    EXPECT_TRUE(out->FirstContour()->IsClosed());
}

TEST_F(LeadGeometry, OvercutRepeatsTheStartOfThePathAndAtMostThePathOnce)
{
    m_leads.m_leadLength = 0.0; // no lead, only the overcut
    struct Case {
        double distance;
        int spans;
        double endX, endY;
    };
    const Case cases[] = {
        {75.0, 6, 50, 25},
        {50.005, 5, 50, 0}, // a remainder below ten tolerances after a whole span is left off
        {500.0, 8, 0, 0},   // longer than the path: the whole path once more
    };
    for (const Case& c : cases) {
        m_leads.m_overcutDistance = c.distance;
        std::unique_ptr<kdContourGroup> out = Apply();
        EXPECT_EQ(out->FirstContour()->GetSpanCount(), c.spans) << c.distance;
        ExpectPoint(out->FirstContour()->EndPoint(), c.endX, c.endY);
    }
}

TEST_F(LeadGeometry, OpenPathsAndEmptyGroups)
{
    kdContourGroup open;
    auto line = std::make_unique<kdContour>(0.001);
    line->MoveToXY(0, 0);
    line->LineToXY(10, 0);
    open.AddContour(std::move(line));
    bool shortened = true;
    std::unique_ptr<kdContourGroup> out = m_leads.ApplyLeads(open, false, shortened);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->FirstContour()->GetSpanCount(), 1);
    EXPECT_FALSE(shortened);
    EXPECT_EQ(m_leads.ApplyLeads(kdContourGroup(), false, shortened), nullptr);
}

} // namespace

namespace {

TEST(LeadGeometryArcs, InsideArcLeadWiderThanTheArcItLeavesIsDropped)
{
    testsupport::ScopedUnits units{true};
    kdContourGroup circle;
    circle.AddContour(CreateCircleContour(0, 0, 20, 0.001, 0)); // anticlockwise from the top
    mcLeadData leads;
    leads.m_doLeadIn = true;
    leads.m_leadType = 1;
    leads.m_leadLength = 3.0;
    for (double radius : {50.0, 5.0}) {
        leads.m_circularRadius = radius;
        bool shortened = false;
        std::unique_ptr<kdContourGroup> out = leads.ApplyLeads(circle, true, shortened);
        ASSERT_NE(out, nullptr);
        const bool kept = out->FirstContour()->FirstSpan()->GetType() == kdSpan::TypeLeadInArc;
        EXPECT_EQ(kept, radius < 20.0) << radius;
        EXPECT_EQ(shortened, radius > 20.0) << radius;
    }
}

} // namespace
