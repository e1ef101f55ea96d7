/*
 * Renders small hand-made models into height grids and checks the grids' size, heights and
 * position. Each model goes through the flat or the wrapped rendering, and the tests then read the
 * grid directly or through a summary of its filled cells. A refused model or option gives a null
 * result, whereas a relief with nothing to show is a real grid whose cells are all empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "components/cmMeshModel.h"
#include "forms/modelling/ModelRelief.h"
#include "forms/modelling/tests/ModelFixtures.h"

using namespace ModelRelief;
using modelfixtures::Box;
using modelfixtures::ModelOf;

namespace {

// The limits start inverted so that the first height replaces both. With no filled cell they stay
// infinite, so an empty grid has to be recognised by its count and not by its heights.
struct Range {
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    int64_t filled = 0;
    bool nan = false;
};

Range RangeOf(const cmMeshModel& grid)
{
    Range r;
    for (int row = 0; row < grid.GetRows(); ++row)
        for (int c = 0; c < grid.GetColumns(); ++c) {
            const float v = grid.Get(c, row);
            // NaN has to be sorted out first: it compares unequal to everything, so it would pass
            // the test for NoValue and be counted as a height.
            if (std::isnan(v))
                r.nan = true;
            else if (v != cmMeshModel::NoValue) {
                r.lo = std::min(r.lo, v);
                r.hi = std::max(r.hi, v);
                ++r.filled;
            }
        }
    return r;
}

} // namespace

TEST(ModelRelief, LayoutFollowsTheAspectOnTheBudgetAndRefusesAZeroExtent)
{
    struct Case {
        double w, h;
        int budget;
        int columns, rows;
    };
    // The columns are about sqrt(budget * w / h): sqrt(1000000 * 2) = 1414.2 gives 1414, and
    // sqrt(1000000 / 2) = 707.1 gives 707 rows. For the last case the formula would ask for over
    // three million columns, so the budget caps them and the rows stop at 1.
    const Case cases[] = {
        {100, 50, 1000000, 1414, 707},
        {50, 100, 1000000, 707, 1414},
        {10, 10, 100, 223, 223}, // never under 50,000 cells
        {1e7, 1, 1000000, 1000000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        int columns = 0, rows = 0;
        ASSERT_TRUE(FlatLayout(c.w, c.h, c.budget, columns, rows));
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(rows, c.rows);
    }
    int columns = 0, rows = 0;
    // With a zero, NaN or infinite side there is no usable aspect ratio, so the layout reports
    // failure.
    EXPECT_FALSE(FlatLayout(0, 10, 1000000, columns, rows));
    EXPECT_FALSE(FlatLayout(10, 0, 1000000, columns, rows));
    EXPECT_FALSE(FlatLayout(std::nan(""), 10, 1000000, columns, rows));
    EXPECT_FALSE(FlatLayout(10, std::numeric_limits<double>::infinity(), 1000000, columns, rows));
}

TEST(ModelRelief, FlatReliefIsTheTopSurfaceCroppedWithItsMargin)
{
    // The box reaches from -2 to 3, so lowest and highest filled cell must both be 3; any other
    // value would mean that a side or the bottom showed through.
    auto model = Box({0, 0, -2}, {100, 50, 3});
    FlatOptions options;
    auto relief = MakeFlat(*model, options, nullptr);
    ASSERT_NE(relief, nullptr);
    // 1414 x 707 cells plus two each side; the crop keeps the data and its margin of two.
    EXPECT_EQ(relief->GetColumns(), 1418);
    EXPECT_EQ(relief->GetRows(), 711);
    const Range r = RangeOf(*relief);
    EXPECT_FALSE(r.nan);
    EXPECT_FLOAT_EQ(r.hi, 3.0f);
    EXPECT_FLOAT_EQ(r.lo, 3.0f);
    // A cell is 100 / 1414 = 0.0707 wide, so the margin of two cells puts the origin at about
    // -0.141 and leaves the model itself at 0.
    EXPECT_NEAR(relief->GetOriginX(), -2 * 100.0 / 1414, 1e-4);
}

TEST(ModelRelief, BelowZeroIsKeptOnlyWhenNotCut)
{
    // The top face lies below zero.
    auto model = Box({0, 0, -5}, {10, 10, -1});
    FlatOptions keep;
    keep.cellBudget = 50000;
    keep.cutBelowZero = false;
    auto kept = MakeFlat(*model, keep, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_FLOAT_EQ(RangeOf(*kept).hi, -1.0f);

    // Copying the options leaves the cut as the only difference between the two renderings.
    FlatOptions cut = keep;
    cut.cutBelowZero = true;
    auto empty = MakeFlat(*model, cut, nullptr);
    // The caller still gets a relief when everything was cut away, so a non-null result does not
    // mean that there are heights in it.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(RangeOf(*empty).filled, 0);
}

TEST(ModelRelief, UnitsAndCentreMoveTheFinishedRelief)
{
    // In inches the box is 1 x 1 x 0.1.
    auto model = Box({0, 0, 0}, {25.4, 25.4, 2.54});
    FlatOptions options;
    options.cellBudget = 50000;
    options.convertUnits = true;
    options.toMillimetres = false;
    options.centre = true;
    options.material = geBox2({10, 20}, {14, 30});
    auto relief = MakeFlat(*model, options, nullptr);
    ASSERT_NE(relief, nullptr);
    EXPECT_NEAR(RangeOf(*relief).hi, 0.1, 1e-6);
    geBox2 placed;
    relief->GetBounds(placed);
    // The material's centre is ((10 + 14) / 2, (20 + 30) / 2) = (12, 25) and is not converted.
    // Centring before the conversion would leave the relief near 12 / 25.4 = 0.47.
    EXPECT_NEAR((placed.min.x + placed.max.x) / 2, 12, 1e-5);
    EXPECT_NEAR((placed.min.y + placed.max.y) / 2, 25, 1e-5);
    // A square on 50,000 cells gets 223 columns, and the margin adds two cells on each side, so
    // the width is 1 + 4 / 223 = 1.018.
    EXPECT_NEAR(placed.width(), 1.0 + 4 * 1.0 / 223, 1e-4);
}

TEST(ModelRelief, BadModelsAreRefusedOrRenderWithoutNaN)
{
    // A flat plate and a single triangle render; a zero X or Y extent, NaN or nothing at all
    // give no relief.
    auto plate = Box({0, 0, 1}, {10, 5, 1});
    auto triangle = ModelOf({{gePoint3(0, 0, 0), gePoint3(8, 0, 1), gePoint3(0, 4, 2)}});
    // Coordinates of 1e30 fit a float, but the product of two of them does not, and the resulting
    // infinity can turn into NaN in later steps.
    auto huge = ModelOf({{gePoint3(-1e30, 0, 0), gePoint3(1e30, 0, 1), gePoint3(0, 1e30, 2)}});
    for (triModel* model : {plate.get(), triangle.get(), huge.get()}) {
        FlatOptions options;
        options.cellBudget = 50000;
        auto relief = MakeFlat(*model, options, nullptr);
        ASSERT_NE(relief, nullptr);
        const Range r = RangeOf(*relief);
        EXPECT_FALSE(r.nan);
        EXPECT_GT(relief->GetColumns(), 0);
        EXPECT_GT(relief->GetRows(), 0);
    }
    // The wall stands in the plane x = 0, so seen from above it covers no area.
    auto wall = ModelOf({{gePoint3(0, 0, 0), gePoint3(0, 5, 0), gePoint3(0, 5, 5)}});
    auto notANumber = ModelOf({{gePoint3(0, 0, 0), gePoint3(std::nan(""), 5, 0), gePoint3(1, 5, 5)}});
    triModel nothing;
    for (triModel* model : {wall.get(), notANumber.get(), &nothing}) {
        EXPECT_EQ(MakeFlat(*model, FlatOptions(), nullptr), nullptr);
        EXPECT_EQ(MakeWrapped(*model, WrappedOptions(), nullptr), nullptr);
    }
}

TEST(ModelRelief, WrappedReliefSpansTheArcAndSitsOnTheMaterial)
{
    // A plate 20 long at the cylinder's top (z = radius), along X.
    const double radius = 5;
    auto plate = Box({0, -1, radius - 0.01}, {20, 1, radius});
    WrappedOptions options;
    options.alongX = true;
    options.radius = radius;
    options.cellSize = 0.5;
    // 40 columns of 0.5 span the plate's length of 20, and 63 rows of 0.5 make 31.5, close to the
    // circumference of 31.416.
    options.compositeColumns = 40;
    options.compositeRows = 63;
    options.material = geBox2({-10, -15.7}, {30, 15.7});
    options.centre = true;
    auto relief = MakeWrapped(*plate, options, nullptr);
    ASSERT_NE(relief, nullptr);
    EXPECT_EQ(relief->GetColumns(), 40);
    EXPECT_EQ(relief->GetRows(), 63);
    // The height is the exact circumference, not the 31.5 that rows times cell size would give.
    EXPECT_NEAR(relief->GetRealHeight(), 2 * std::numbers::pi * radius, 1e-4);
    // The material's centre lies at (-10 + 30) / 2 = 10, and half the relief's width of 20 is
    // taken off it.
    EXPECT_NEAR(relief->GetOriginX(), 10 - 10, 1e-5);
    EXPECT_NEAR(relief->GetOriginY(), -15.7, 1e-5);
    const Range r = RangeOf(*relief);
    EXPECT_FALSE(r.nan);
    EXPECT_GT(r.filled, 0);
    // The plate's edges lie off the top line, a little further from the axis.
    EXPECT_GT(r.hi, radius - 0.02);
    // The farthest points are the top edges at y = 1 and z = 5, at a distance of sqrt(26) = 5.099
    // from the axis.
    EXPECT_LE(r.hi, std::sqrt(radius * radius + 1) + 1e-4);

    WrappedOptions noCylinder = options;
    noCylinder.radius = 0;
    EXPECT_EQ(MakeWrapped(*plate, noCylinder, nullptr), nullptr);
}
