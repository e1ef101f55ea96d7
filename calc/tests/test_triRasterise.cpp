#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "calc/models/triModel.h"
#include "calc/models/triRasterise.h"
#include "components/cmMeshModel.h"
#include "foundation/services/AppProgress.h"

namespace {

constexpr double kPi = std::numbers::pi;

// A model of one mesh holding the triangles as given, every face its own corners.
std::unique_ptr<triModel> ModelOf(const std::vector<std::array<gePoint3, 3>>& triangles)
{
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(triangles.size()), uint32_t(3 * triangles.size()));
    for (size_t f = 0; f < triangles.size(); ++f) {
        mesh->GetFaces()[f] = triFace{{int32_t(3 * f), int32_t(3 * f + 1), int32_t(3 * f + 2)}, {0, 0, 1}};
        for (size_t k = 0; k < 3; ++k) {
            const gePoint3& p = triangles[f][k];
            mesh->GetVertices()[3 * f + k] = {float(p.x), float(p.y), float(p.z)};
        }
    }
    auto model = std::make_unique<triModel>();
    model->AddMesh(std::move(mesh));
    return model;
}

// The point of the cylinder of that radius about the X axis at an angle from its seam (the
// lowest line, z = -radius), turning towards -y first as the unwrapping counts it.
gePoint3 OnCylinderX(double x, double angle, double radius)
{
    return {x, -radius * std::sin(angle), -radius * std::cos(angle)};
}

class CancelAt : public utProgressBar {
public:
    explicit CancelAt(int value) : m_cancelAt(value) {}
    bool SetPercentProgress(int percent) override
    {
        shown.push_back(percent);
        return percent < m_cancelAt;
    }
    bool StepProgress() override { return true; }
    bool IsCancelled() override { return false; }
    void SetText(const std::string&, bool) override {}
    std::vector<int> shown;

private:
    int m_cancelAt;
};

} // namespace

TEST(triRasterise, FlatPairKeepingTheHighestGivesThePlaneAtEveryCoveredCentre)
{
    // Two triangles of the plane z = 1 + 0.25 x - 0.5 y over [0, 8] x [0, 6], drawn into a
    // grid of cell size 0.5 whose origin and base are not zero.
    const auto plane = [](double x, double y) { return 1 + 0.25 * x - 0.5 * y; };
    const auto at = [&](double x, double y) { return gePoint3(x, y, plane(x, y)); };
    auto model = ModelOf({{at(0, 0), at(8, 0), at(8, 6)}, {at(0, 0), at(8, 6), at(0, 6)}});
    cmMeshModel grid(20, 16, 10.0, 8.0);
    grid.SetOrigin(-1.0f, -1.0f, 0.5f);
    triRasteriseContext context;
    context.grid = &grid;
    context.total = model->GetTriangleCount();
    ASSERT_TRUE(model->ForEachTriangle(RasteriseTriangle, &context));
    EXPECT_EQ(context.done, 2);

    int covered = 0;
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetColumns(); ++c) {
            const double x = -1.0 + (c + 0.5) * 0.5, y = -1.0 + (r + 0.5) * 0.5;
            const bool inside = x > 0 && x < 8 && y > 0 && y < 6;
            const float height = grid.Get(c, r);
            if (!inside) {
                EXPECT_EQ(height, utFloatGrid::NoValue) << c << ", " << r;
                continue;
            }
            ++covered;
            EXPECT_NEAR(height + 0.5, plane(x, y), 1e-5) << c << ", " << r;
        }
    EXPECT_EQ(covered, 16 * 12);

    // A lower plane over the same square leaves the higher heights; kept lowest it replaces them.
    const auto low = [](double x, double y) { return gePoint3(x, y, -2.0); };
    auto lower = ModelOf({{low(0, 0), low(8, 0), low(8, 6)}, {low(0, 0), low(8, 6), low(0, 6)}});
    lower->ForEachTriangle(RasteriseTriangle, &context);
    EXPECT_NEAR(grid.Get(6, 6) + 0.5, plane(2.25, 2.25), 1e-5);
    context.keepHighest = false;
    lower->ForEachTriangle(RasteriseTriangle, &context);
    EXPECT_FLOAT_EQ(grid.Get(6, 6), -2.5f);
}

TEST(triRasterise, ProgressRisesOverItsRangeAndACancelStopsTheWalk)
{
    std::vector<std::array<gePoint3, 3>> triangles(10, {gePoint3(0, 0, 0), gePoint3(1, 0, 0), gePoint3(0, 1, 0)});
    auto model = ModelOf(triangles);
    cmMeshModel grid(4, 4, 2.0, 2.0);
    CancelAt progress(1000);
    triRasteriseContext context;
    context.grid = &grid;
    context.total = 10;
    context.progress = &progress;
    context.progressBase = 40;
    context.progressRange = 50;
    ASSERT_TRUE(model->ForEachTriangle(RasteriseTriangle, &context));
    EXPECT_EQ(progress.shown, (std::vector<int>{45, 50, 55, 60, 65, 70, 75, 80, 85, 90}));

    CancelAt stopping(55);
    triRasteriseContext cancelled = context;
    cancelled.progress = &stopping;
    cancelled.done = 0;
    cancelled.lastProgress = -1;
    EXPECT_FALSE(model->ForEachTriangle(RasteriseTriangle, &cancelled));
    EXPECT_EQ(cancelled.done, 3);
}

TEST(triRasterise, UnwrappingMeasuresArcsFromTheSeamBelowTheAxis)
{
    struct Case {
        bool axisIsX;
        gePoint3 corners[3];
        gePoint3 expected[3];
    };
    const double r = 10;
    const Case cases[] = {
        // X axis: the seam at z = -r, a quarter turn at y = -r, half a turn at the top.
        {true, {{1, 0, -r}, {2, -r, 0}, {3, 0, r}}, {{1, 0, r}, {2, r * kPi / 2, r}, {3, r * kPi, r}}},
        // Corners just behind the seam follow the first one backwards, below 0.
        {true,
         {OnCylinderX(0, 0.1, r), OnCylinderX(0, 2 * kPi - 0.1, r), OnCylinderX(5, 0.1, r)},
         {{0, r * 0.1, r}, {0, -r * 0.1, r}, {5, r * 0.1, r}}},
        // Y axis: the seam at z = -r too, a quarter turn at x = +r, the radius from x and z.
        {false, {{0, 1, -5}, {5, 2, 0}, {0, 3, 5}}, {{0, 1, 5}, {r * kPi / 2, 2, 5}, {r * kPi, 3, 5}}},
        // A corner on the axis puts every arc length at 0.
        {true, {{0, 0, 0}, {1, -r, 0}, {2, 0, r}}, {{0, 0, 0}, {1, 0, r}, {2, 0, r}}},
    };
    for (const Case& c : cases) {
        gePoint3 out[3];
        UnwrapTriangle(c.corners, r, c.axisIsX, out);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[k].x, c.expected[k].x, 1e-9) << k;
            EXPECT_NEAR(out[k].y, c.expected[k].y, 1e-9) << k;
            EXPECT_NEAR(out[k].z, c.expected[k].z, 1e-9) << k;
        }
    }
}

TEST(triRasterise, TheWorstSaggingEdgeIsSplitTheEarlierOnATie)
{
    const double r = 10;
    // Edge 0 spans 10 degrees, edge 1 spans 60, edge 2 runs along the axis (no sag).
    const gePoint3 a = OnCylinderX(0, 0.0, r), b = OnCylinderX(0, 10 * kPi / 180, r),
                   c = OnCylinderX(0, 70 * kPi / 180, r);
    double sag = 0;
    const gePoint3 spread[3] = {a, b, c};
    EXPECT_EQ(WorstSagEdge(spread, true, sag), 2); // the 70-degree chord from c back to a
    EXPECT_NEAR(sag, r - r * std::cos(35 * kPi / 180), 1e-9);
    // Two equal chords: the earlier one is taken.
    const gePoint3 d = OnCylinderX(0, 0.0, r), e = OnCylinderX(0, 0.5, r), f = OnCylinderX(4, 0.0, r);
    const gePoint3 tied[3] = {d, e, OnCylinderX(4, 0.5, r)};
    EXPECT_EQ(WorstSagEdge(tied, true, sag), 0);
    const gePoint3 along[3] = {d, f, e};
    EXPECT_EQ(WorstSagEdge(along, true, sag), 1);
}

TEST(triRasterise, WrappedTrianglesAreSplitWhileTheySagBeyondTheToleranceUpToTheDepth)
{
    const double r = 10;
    // A facet over a quarter turn: its middle sags r (1 - cos 45) = 2.9 below the cylinder.
    auto model = ModelOf({{OnCylinderX(0, 0.2, r), OnCylinderX(0, 0.2 + kPi / 2, r), OnCylinderX(6, 0.2, r)}});
    struct Case {
        int maxDepth;
        double tolerance;
        int64_t drawn;
    };
    // Without a tolerance every half sags on: 2^depth pieces. A tolerance just above the sag (the
    // corners are floats) keeps the facet whole. At 2.9 the first split leaves one half with the facet's other 90-degree edge, split
    // once more; at 0.5 the quarter turn ends in nine pieces.
    const double wholeSag = r * (1 - std::cos(kPi / 4));
    const Case cases[] = {{0, 0.0, 1}, {3, 0.0, 8}, {8, 0.0, 256}, {8, wholeSag + 1e-5, 1},
                          {8, 2.9, 3}, {8, 0.5, 9}, {1, 0.5, 2}};
    for (const Case& c : cases) {
        cmMeshModel grid(60, 80, 12.0, 2 * kPi * r);
        grid.SetOrigin(-3.0f, float(-kPi * r), 0.0f);
        triWrappedRasteriseContext context;
        context.grid = &grid;
        context.radius = r;
        context.maxDepth = c.maxDepth;
        context.toleranceSquared = c.tolerance * c.tolerance;
        context.total = 1;
        ASSERT_TRUE(model->ForEachTriangle(RasteriseWrappedTriangle, &context));
        EXPECT_EQ(context.drawn, c.drawn) << c.maxDepth << " " << c.tolerance;
        EXPECT_EQ(context.done, 1);
        EXPECT_EQ(context.depth, 0);
        // Split finely, the middle of the quarter turn lies on the flat facet, well inside r.
        if (c.drawn == 256) {
            const int column = int((3.0 + 0.25) / grid.GetCellSizeX()); // x near 0.25
            const int row = int(((0.2 + kPi / 4) * r + kPi * r) / grid.GetCellSizeY());
            EXPECT_LT(grid.Get(column, row), r - 0.5);
        }
    }
}

TEST(triRasterise, ATriangleAcrossTheSeamIsDrawnOnBothSides)
{
    const double r = 5, size = 2 * kPi * r;
    cmMeshModel grid(10, 100, 10.0, size);
    grid.SetOrigin(0.0f, float(-size / 2), 0.0f); // the arc runs from -S/2 to S/2
    triWrappedRasteriseContext context;
    context.grid = &grid;
    context.radius = r;
    context.toleranceSquared = 1e6; // no splitting
    // Half a turn up, at the grid's seam: from just before it to just past it.
    auto across = ModelOf({{OnCylinderX(1, kPi - 0.3, r), OnCylinderX(1, kPi + 0.3, r), OnCylinderX(9, kPi - 0.3, r)}});
    ASSERT_TRUE(across->ForEachTriangle(RasteriseWrappedTriangle, &context));
    EXPECT_EQ(context.drawn, 2);
    const auto rowHasHeight = [&](int row) {
        for (int c = 0; c < grid.GetColumns(); ++c)
            if (grid.Get(c, row) != utFloatGrid::NoValue)
                return true;
        return false;
    };
    EXPECT_TRUE(rowHasHeight(0));
    EXPECT_TRUE(rowHasHeight(99));
    EXPECT_FALSE(rowHasHeight(50));

    // One well inside the arc is drawn once.
    context.drawn = 0;
    auto inside = ModelOf({{OnCylinderX(1, 0.1, r), OnCylinderX(1, 0.5, r), OnCylinderX(9, 0.1, r)}});
    ASSERT_TRUE(inside->ForEachTriangle(RasteriseWrappedTriangle, &context));
    EXPECT_EQ(context.drawn, 1);
}

TEST(triRasterise, SquareFacesAndCoincidentCornersAreSkipped)
{
    const double r = 5;
    const std::vector<std::array<gePoint3, 3>> skipped = {
        // All corners at one X: square to the X axis.
        {OnCylinderX(2, 0.1, r), OnCylinderX(2 + 5e-9, 0.9, r), gePoint3(2, 0, -1)},
        // Two corners within 1e-8 of each other.
        {OnCylinderX(1, 0.1, r), OnCylinderX(4, 0.5, r), OnCylinderX(1, 0.1, r) + gePoint3(5e-9, 0, 5e-9)},
    };
    for (const auto& triangle : skipped) {
        cmMeshModel grid(10, 40, 10.0, 2 * kPi * r);
        triWrappedRasteriseContext context;
        context.grid = &grid;
        context.radius = r;
        context.total = 1;
        auto model = ModelOf({triangle});
        EXPECT_TRUE(model->ForEachTriangle(RasteriseWrappedTriangle, &context));
        EXPECT_EQ(context.drawn, 0);
        EXPECT_EQ(context.done, 0);
        float low = 0, high = 0;
        EXPECT_FALSE(grid.GetTrueMinMaxZ(low, high));
    }
    // Square to the Y axis is only skipped when Y is the axis.
    cmMeshModel grid(10, 40, 10.0, 2 * kPi * r);
    triWrappedRasteriseContext context;
    context.grid = &grid;
    context.radius = r;
    context.axisIsX = false;
    auto model = ModelOf({{gePoint3(0, 3, -r), gePoint3(r, 3, 0), gePoint3(0, 3 + 1e-9, r)}});
    EXPECT_TRUE(model->ForEachTriangle(RasteriseWrappedTriangle, &context));
    EXPECT_EQ(context.drawn, 0);
    context.axisIsX = true;
    EXPECT_TRUE(model->ForEachTriangle(RasteriseWrappedTriangle, &context));
    EXPECT_GT(context.drawn, 0);
}
