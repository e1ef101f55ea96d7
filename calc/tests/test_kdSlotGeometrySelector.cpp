#include "calc/creation/kdSlotGeometrySelector.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"

namespace {

// A straight slot along x from 0 to length with round ends, half-width h, anticlockwise.
std::unique_ptr<kdContour> Stadium(double length, double h, double y = 0.0)
{
    auto c = std::make_unique<kdContour>(0.001);
    c->MoveToXY(0, y - h);
    c->LineToXY(length, y - h);
    c->ArcTo2D({length, y + h}, 1.0);
    c->LineToXY(0, y + h);
    c->ArcTo2D({0, y - h}, 1.0);
    return c;
}

std::unique_ptr<kdContour> Box(double x0, double y0, double x1, double y1)
{
    auto c = std::make_unique<kdContour>(0.001);
    c->MoveToXY(x0, y0);
    c->LineToXY(x1, y0);
    c->LineToXY(x1, y1);
    c->LineToXY(x0, y1);
    c->LineToXY(x0, y0);
    return c;
}

class SlotSelection : public ::testing::Test {
protected:
    static constexpr double w = 3.0;
    bool Select(kdContourGroup& contours)
    {
        m_outlines = std::make_unique<kdContourGroup>(true);
        m_rings.clear();
        m_remaining.reset();
        return m_selector.SelectSlots(contours, *m_outlines, m_rings, m_remaining);
    }

    testsupport::ScopedUnits m_units{true};
    kdSlotGeometrySelector m_selector{w, 0.01 * w};
    std::unique_ptr<kdContourGroup> m_outlines;
    std::vector<kdSlotGeometrySelector::RingPair> m_rings;
    std::unique_ptr<kdContourGroup> m_remaining;
};

TEST_F(SlotSelection, OutlineExactlyTwoHalfWidthsWideIsASlotAndOnePercentWiderIsNot)
{
    kdContourGroup contours;
    contours.AddContour(Stadium(20, w));
    contours.AddContour(Stadium(20, 1.01 * w, 30));
    ASSERT_TRUE(Select(contours));
    EXPECT_EQ(m_outlines->GetCount(), 1);
    ASSERT_EQ(m_remaining->GetCount(), 1);
    EXPECT_NEAR(m_remaining->FirstContour()->GetBounds().min.y, 30 - 1.01 * w, 1e-6);
    EXPECT_TRUE(m_rings.empty());

    std::vector<kdSlotGeometrySelector::ContourGroupPair> pairs;
    m_selector.MakeCentreLines(m_rings, *m_outlines, nullptr, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    ASSERT_FALSE(pairs[0].centreLine->IsEmpty());
    // The centre line runs along y = 0 between the end centres, within the tolerance of the tests.
    geBox2 box;
    pairs[0].centreLine->GetBounds(box);
    EXPECT_NEAR(box.min.y, 0.0, 0.05 * w);
    EXPECT_NEAR(box.max.y, 0.0, 0.05 * w);
    EXPECT_NEAR(box.min.x, 0.0, 0.05 * w);
    EXPECT_NEAR(box.max.x, 20.0, 0.05 * w);
}

TEST_F(SlotSelection, WasherOfWidthTwoHalfWidthsIsARingWithAClosedCentreRing)
{
    kdContourGroup contours;
    contours.AddContour(CreateCircleContour(0, 0, 10, 0.001, 0));
    contours.AddContour(CreateCircleContour(0, 0, 10 - 2 * w, 0.001, 0));
    ASSERT_TRUE(Select(contours));
    ASSERT_EQ(m_rings.size(), 1u);
    EXPECT_TRUE(m_remaining->IsEmpty());
    EXPECT_TRUE(m_outlines->IsEmpty());

    std::vector<kdSlotGeometrySelector::ContourGroupPair> pairs;
    m_selector.MakeCentreLines(m_rings, *m_outlines, nullptr, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].sources->GetCount(), 2);
    ASSERT_EQ(pairs[0].centreLine->GetCount(), 1);
    const kdContour& ring = *pairs[0].centreLine->FirstContour();
    EXPECT_TRUE(ring.IsClosed());
    EXPECT_NEAR(std::hypot(ring.StartPoint().x, ring.StartPoint().y), 10 - w, 1e-3);

    m_rings[0].outer->SetOrderIndex(7);
    m_rings[0].hole->SetOrderIndex(4);
    kdSlotGeometrySelector::AssignCentreLineOrder(pairs);
    EXPECT_EQ(pairs[0].centreLine->FirstContour()->GetOrderIndex(), 4);
}

TEST_F(SlotSelection, RingWithTwoHolesIsNoSlot)
{
    kdContourGroup contours;
    contours.AddContour(Box(0, 0, 40, 20));
    contours.AddContour(Box(3, 3, 17, 17));
    contours.AddContour(Box(23, 3, 37, 17));
    EXPECT_FALSE(Select(contours));
    EXPECT_TRUE(m_rings.empty());
}

TEST_F(SlotSelection, RingCandidateThatOpensIntoTwoPiecesReportsNoSlotAtAll)
{
    kdContourGroup contours;
    // Two lobes joined by a neck narrower than 4w, with a hole in the first lobe.
    auto outer = std::make_unique<kdContour>(0.001);
    outer->MoveToXY(0, 0);
    for (auto [x, y] : std::initializer_list<std::pair<double, double>>{{30, 0},
                                                                        {30, 12},
                                                                        {50, 12},
                                                                        {50, 0},
                                                                        {80, 0},
                                                                        {80, 30},
                                                                        {50, 30},
                                                                        {50, 18},
                                                                        {30, 18},
                                                                        {30, 30},
                                                                        {0, 30},
                                                                        {0, 0}})
        outer->LineToXY(x, y);
    contours.AddContour(std::move(outer));
    contours.AddContour(Box(10, 10, 20, 20));
    contours.AddContour(Stadium(20, w, -20)); // a slot that would count on its own
    EXPECT_FALSE(Select(contours));
}

TEST_F(SlotSelection, EmptySelectionHasNoSlots)
{
    kdContourGroup contours;
    EXPECT_FALSE(Select(contours));
}

} // namespace
