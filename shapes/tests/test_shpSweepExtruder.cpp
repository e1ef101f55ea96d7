#include "shapes/shpSweepExtruder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "components/cmMeshModel.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "geometry/kdContour.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpSweptShapeInterpolator.h"
#include "shapes/tests/ShapeFixtures.h"
#include "shapes/tests/SweepFixtures.h"

using sweeptest::Polyline;
using sweeptest::Semicircle;

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;

// The same half-round section of radius r at both ends of the rail: a profile constant along it.
struct HalfRound {
    explicit HalfRound(double r = 2.0)
        : contour(Semicircle(r)), start(contour.get(), GUID{}, 0, 0.0, true, 0.01),
          end(contour.get(), GUID{}, 0, 1.0, true, 0.01), blend({&start, &end}, 0.1, false, 0.3)
    {
    }
    // The profile at signed distance d from the rail.
    float At(double d) const
    {
        return static_cast<float>(start.GetProfileHeight((start.GetWidth() / 2 - d) / start.GetWidth()));
    }

    std::unique_ptr<kdContour> contour;
    shpCrossSection start, end;
    shpMultipleVectorSweptShapeInterpolator blend;
};

std::unique_ptr<cmMeshModel> Grid(int columns, int rows, double cell) { return shapetest::Model(columns, rows, cell); }

bool Sweep(HalfRound& shape, const kdContour& rail, cmMeshModel& grid, bool square = false,
           const kdContour* modulation = nullptr, bool add = false)
{
    shpSweepExtruder extruder(&shape.blend, square, add, 0.001, grid.GetPixelSize());
    return extruder.Extrude(&rail, modulation, &grid, nullptr);
}

} // namespace

TEST(SweepExtruder, StraightRailCarriesTheProfileWithinHalfTheWidth)
{
    HalfRound shape;
    auto grid = Grid(100, 40, 0.25); // 25 x 10
    // Cells below the swept height are raised, a higher one is kept.
    grid->SetHeight(40, 20, -1.0f);
    grid->SetHeight(41, 20, 100.0f);
    auto rail = Polyline({{2, 5.1}, {22, 5.1}});
    ASSERT_TRUE(Sweep(shape, *rail, *grid));
    int inside = 0;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 100; ++c) {
            const double x = c * 0.25, y = r * 0.25, d = y - 5.1;
            const float h = grid->Get(c, r);
            if (c == 41 && r == 20) {
                EXPECT_EQ(h, 100.0f);
                continue;
            }
            if (x >= 2 && x <= 22 && std::fabs(d) <= 2.0) {
                EXPECT_EQ(h, shape.At(d)) << c << " " << r;
                ++inside;
            } else {
                EXPECT_EQ(h, NoHeight) << c << " " << r;
            }
        }
    EXPECT_EQ(inside, 81 * 16 - 1);
}

TEST(SweepExtruder, RoundCornerContinuesTheRailParameterAroundTheJoint)
{
    // A left quarter turn at (12, 2); the height is multiplied by t (a ramp modulation), so the
    // heights read back the rail parameter.
    HalfRound shape;
    auto rail = Polyline({{2, 2}, {12, 2}, {12, 12}});
    auto ramp = Polyline({{0, 0}, {1, 1}});
    auto grid = Grid(10, 10, 1.0);
    shpSweepExtruder extruder(&shape.blend, false, false, 0.001, 0.01);
    ASSERT_TRUE(extruder.Extrude(rail.get(), ramp.get(), grid.get(), nullptr)); // sets the rail length
    utCurveInterpolator t(ramp.get(), 0.002, false);

    const kdSpan* first = rail->GetSpan(0);
    const kdSpan* second = rail->GetSpan(1);
    double distance = 0.0;
    shpSweepSegment a, b;
    ASSERT_TRUE(extruder.MakeSegment(first, nullptr, second, distance, 20.0, a));
    ASSERT_TRUE(extruder.MakeSegment(second, first, nullptr, distance, 20.0, b));
    EXPECT_EQ(distance, 20.0);
    EXPECT_EQ(a.GetCornerKind(), 1); // left turn at its end
    EXPECT_EQ(b.GetCornerKind(), 3); // left turn at its start

    // Round the outside (right) of the joint at radius 1.5: the first segment's end arc up to the
    // bisector, then the second one's start arc; each path is 10 straight and 1.5 pi / 4 of arc.
    const double r = 1.5, path = 10 + r * M_PI / 4;
    for (int degrees = -90; degrees <= 0; degrees += 5) {
        const double alpha = degrees * M_PI / 180;
        const gePoint2 h(12 + r * std::cos(alpha), 2 + r * std::sin(alpha));
        const double expected = degrees <= -45 ? 0.5 * (10 + r * std::acos(-std::sin(alpha))) / path
                                               : 0.5 + 0.5 * r * (alpha + M_PI / 4) / path;
        const shpSweepSegment& owner = degrees <= -45 ? a : b;
        const shpSweepSegment& other = degrees <= -45 ? b : a;
        float height = 0;
        ASSERT_TRUE(owner.CellHeight(h, 0.01, &t, height)) << degrees;
        EXPECT_NEAR(height / shape.At(-r), t.GetValue(expected), 2e-5) << degrees;
        // Away from the bisector the other segment leaves the point alone.
        if (std::abs(degrees + 45) > 5) {
            EXPECT_FALSE(other.CellHeight(h, 0.01, &t, height)) << degrees;
        }
    }
    // Inside the turn the sides meet at the mitre: each point belongs to one segment.
    float height = 0;
    EXPECT_FALSE(a.CellHeight({11.2, 3.5}, 0.01, &t, height));
    EXPECT_TRUE(b.CellHeight({11.2, 3.5}, 0.01, &t, height));
    EXPECT_TRUE(a.CellHeight({10.5, 3.2}, 0.01, &t, height));
    EXPECT_FALSE(b.CellHeight({10.5, 3.2}, 0.01, &t, height));
}

TEST(SweepExtruder, SquareCornersFillTheOuterCornerRoundOnesDoNot)
{
    HalfRound shape;
    auto rail = Polyline({{2, 2.5}, {12, 2.5}, {12, 12}});
    struct Cell {
        int c, r;
        bool round, square;
    };
    // (13.5, 1) lies 2.12 from the joint; (13, 1.5) 1.41; (10.5, 4) on the inner mitre; (14.5, 0)
    // beyond the square corner.
    const Cell cells[] = {{27, 2, false, true}, {26, 3, true, true}, {21, 8, true, true}, {29, 0, false, false}};
    for (bool square : {false, true}) {
        auto grid = Grid(40, 40, 0.5);
        ASSERT_TRUE(Sweep(shape, *rail, *grid, square));
        for (const Cell& c : cells)
            EXPECT_EQ(grid->Get(c.c, c.r) != NoHeight, square ? c.square : c.round)
                << square << " " << c.c << " " << c.r;
        // The straight parts are the same either way.
        EXPECT_EQ(grid->Get(10, 5), shape.At(0));
        EXPECT_EQ(grid->Get(10, 2), shape.At(-1.5));
    }
}

TEST(SweepExtruder, ClosedRailHasNoSeam)
{
    HalfRound shape;
    auto closed = Polyline({{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3}});
    auto open = Polyline({{3, 3}, {13, 3}, {13, 13}, {3, 13}, {3, 3.0001}});
    auto closedGrid = Grid(32, 32, 0.5), openGrid = Grid(32, 32, 0.5);
    ASSERT_TRUE(closed->IsClosed());
    ASSERT_TRUE(Sweep(shape, *closed, *closedGrid));
    ASSERT_TRUE(Sweep(shape, *open, *openGrid));
    // Every corner of the closed square is rounded alike: (2, 2) lies 1.41 outside each corner.
    const float corner = closedGrid->Get(4, 4);
    EXPECT_NE(corner, NoHeight);
    EXPECT_EQ(closedGrid->Get(28, 4), corner);
    EXPECT_EQ(closedGrid->Get(28, 28), corner);
    EXPECT_EQ(closedGrid->Get(4, 28), corner);
    EXPECT_EQ(openGrid->Get(4, 4), NoHeight);
    // The whole ring is symmetric under a quarter turn about its centre.
    for (int r = 1; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
            ASSERT_EQ(closedGrid->Get(c, r), closedGrid->Get(32 - r, c)) << c << " " << r;
}

TEST(SweepExtruder, ZeroLengthSpansAreSkippedWithoutMovingTheParameter)
{
    HalfRound shape;
    auto ramp = Polyline({{0, 0}, {1, 1}});
    auto plain = Polyline({{2, 5}, {8, 5}, {14, 5}});
    auto repeated = std::make_unique<kdContour>(0, 0.001);
    repeated->MoveToXY(2, 5);
    repeated->LineToXY(8, 5);
    repeated->AddLine2D({8, 5}, {8, 5});
    repeated->LineToXY(14, 5);
    auto a = Grid(64, 40, 0.25), b = Grid(64, 40, 0.25);
    ASSERT_TRUE(Sweep(shape, *plain, *a, false, ramp.get()));
    ASSERT_TRUE(Sweep(shape, *repeated, *b, false, ramp.get()));
    EXPECT_TRUE(shapetest::SameCells(*a, *b));
    EXPECT_NE(a->Get(20, 20), NoHeight);
}

TEST(SweepExtruder, ModulationAddsOrMultiplies)
{
    HalfRound shape;
    auto rail = Polyline({{2, 5}, {14, 5}});
    auto zero = Polyline({{0, 0}, {1, 0}});
    auto half = Polyline({{0, 0.5}, {1, 0.5}});
    auto plain = Grid(64, 40, 0.25), added = Grid(64, 40, 0.25), multiplied = Grid(64, 40, 0.25),
         lifted = Grid(64, 40, 0.25), scaled = Grid(64, 40, 0.25);
    ASSERT_TRUE(Sweep(shape, *rail, *plain));
    ASSERT_TRUE(Sweep(shape, *rail, *added, false, zero.get(), true));
    ASSERT_TRUE(Sweep(shape, *rail, *multiplied, false, zero.get(), false));
    ASSERT_TRUE(Sweep(shape, *rail, *lifted, false, half.get(), true));
    ASSERT_TRUE(Sweep(shape, *rail, *scaled, false, half.get(), false));
    EXPECT_TRUE(shapetest::SameCells(*plain, *added));
    const float top = static_cast<float>(shape.blend.GetMaxHeight());
    int cells = 0;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 64; ++c) {
            const float h = plain->Get(c, r);
            if (h == NoHeight) {
                EXPECT_EQ(multiplied->Get(c, r), NoHeight);
                continue;
            }
            ++cells;
            EXPECT_EQ(multiplied->Get(c, r), 0.0f);
            EXPECT_FLOAT_EQ(lifted->Get(c, r), h + 0.5f * top);
            EXPECT_FLOAT_EQ(scaled->Get(c, r), 0.5f * h);
        }
    EXPECT_GT(cells, 500);
}

TEST(SweepExtruder, CrossingRailsKeepTheHigherHeight)
{
    HalfRound high(2.0), low(1.0);
    auto across = Polyline({{1, 5}, {9, 5}});
    auto up = Polyline({{5, 1}, {5, 9}});
    auto grid = Grid(40, 40, 0.25);
    ASSERT_TRUE(Sweep(low, *across, *grid));
    ASSERT_TRUE(Sweep(high, *up, *grid));
    EXPECT_EQ(grid->Get(20, 20), high.At(0));                        // the crossing
    EXPECT_EQ(grid->Get(16, 20), std::max(high.At(1.0), low.At(0))); // x = 4 on the low rail
    EXPECT_EQ(grid->Get(8, 20), low.At(0));                          // the low rail alone
    EXPECT_EQ(grid->Get(20, 8), high.At(0));                         // the high rail alone
}

TEST(SweepExtruder, ThreadsGiveTheSerialHeights)
{
    HalfRound shape(4.0);
    auto rail = Polyline({{1, 1}, {19, 1.3}, {18.7, 19}, {4, 12}});
    auto ramp = Polyline({{0, 0.2}, {0.5, 1}, {1, 0.6}});
    std::unique_ptr<cmMeshModel> grids[2];
    for (int i = 0; i < 2; ++i) {
        grids[i] = Grid(400, 400, 0.05);
        shapetest::OnThreads(i == 0 ? 1 : 4, [&] { ASSERT_TRUE(Sweep(shape, *rail, *grids[i], i == 1, ramp.get())); });
    }
    auto serialSquare = Grid(400, 400, 0.05);
    auto parallelRound = Grid(400, 400, 0.05);
    shapetest::OnThreads(1, [&] { ASSERT_TRUE(Sweep(shape, *rail, *serialSquare, true, ramp.get())); });
    shapetest::OnThreads(4, [&] { ASSERT_TRUE(Sweep(shape, *rail, *parallelRound, false, ramp.get())); });
    EXPECT_TRUE(shapetest::SameCells(*grids[0], *parallelRound));
    EXPECT_TRUE(shapetest::SameCells(*grids[1], *serialSquare));
}

TEST(SweepExtruder, DegenerateInputGivesNoCellsAndNoNaN)
{
    HalfRound shape;
    auto peak = Polyline({{0, 0}, {1, 1}, {2, 0}});
    shpCrossSection lone(peak.get(), GUID{}, 0, 0.0, true, 0.01);
    shpMultipleVectorSweptShapeInterpolator invalid({&lone}, 0.1, false, 0.3);
    auto rail = Polyline({{2, 5}, {14, 5}});
    auto point = std::make_unique<kdContour>(0, 0.001);
    point->MoveToXY(3, 3);
    auto empty = std::make_unique<kdContour>(0, 0.001);
    auto grid = Grid(64, 40, 0.25);
    shpSweepExtruder bad(&invalid, false, false, 0.001, 0.25);
    EXPECT_FALSE(bad.Extrude(rail.get(), nullptr, grid.get(), nullptr));
    shpSweepExtruder good(&shape.blend, false, false, 0.001, 0.25);
    EXPECT_FALSE(good.Extrude(nullptr, nullptr, grid.get(), nullptr));
    EXPECT_FALSE(good.Extrude(point.get(), nullptr, grid.get(), nullptr));
    EXPECT_FALSE(good.Extrude(empty.get(), nullptr, grid.get(), nullptr));
    EXPECT_FALSE(good.Extrude(rail.get(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(grid->IsTransparent());

    // Rails with nothing to sweep along, shorter than a cell, doubling back, and a modulation
    // that cannot be sampled: cells stay finite.
    auto nothing = std::make_unique<kdContour>(0, 0.001);
    nothing->MoveToXY(5, 5);
    nothing->AddLine2D({5, 5}, {5, 5});
    auto tiny = Polyline({{5, 5}, {5.01, 5}});
    auto back = Polyline({{2, 5}, {10, 5}, {4, 5}});
    auto flat = Polyline({{0, 0}, {0, 1}});
    for (const kdContour* r : {nothing.get(), tiny.get(), back.get()}) {
        auto g = Grid(64, 40, 0.25);
        good.Extrude(r, flat.get(), g.get(), nullptr);
        for (int64_t i = 0; i < g->GetCellCount(); ++i)
            ASSERT_TRUE(std::isfinite(g->GetData()[i]));
    }
}

TEST(SweepExtruder, ProgressStepsOnceASegmentAndACancelStops)
{
    HalfRound shape;
    auto rail = Polyline({{2, 2}, {8, 2}, {8, 8}, {2, 8}});
    shpSweepExtruder extruder(&shape.blend, false, false, 0.001, 0.25);
    auto whole = Grid(48, 48, 0.25), cut = Grid(48, 48, 0.25);
    sweeptest::SteppingProgress counting(1000), cancelling(1);
    EXPECT_TRUE(extruder.Extrude(rail.get(), nullptr, whole.get(), &counting));
    EXPECT_EQ(counting.steps, 3);
    EXPECT_FALSE(extruder.Extrude(rail.get(), nullptr, cut.get(), &cancelling));
    EXPECT_EQ(cancelling.steps, 1);
    // The first segment stays drawn, the last was never started.
    EXPECT_EQ(cut->Get(20, 8), whole->Get(20, 8));
    EXPECT_EQ(cut->Get(20, 32), NoHeight);
    EXPECT_NE(whole->Get(20, 32), NoHeight);
}
