#include "shapes/shpSelectionShaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "shapes/shpCircleIndex.h"
#include "shapes/shpSelectionHooks.h"
#include "shapes/shpShapeParameters.h"
#include "shapes/tests/ShapeFixtures.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

using namespace shapetest;

namespace {

using ScopedSelectionHooks = testsupport::ScopedHooks<shpSelectionHooks, &InstallShapeSelectionHooks>;
constexpr float H = utFloatGrid::NoValue;

shpShapeParameters HalfRound()
{
    shpShapeParameters p;
    p.SetAngle(90);
    return p;
}

struct Grids {
    explicit Grids(const cmMeshModel& m)
        : radii(m.GetColumns(), m.GetRows(), H), distances(m.GetColumns(), m.GetRows(), H),
          ratios(m.GetColumns(), m.GetRows(), H)
    {
    }
    utFloatGrid radii, distances, ratios;
};

bool Shape(kdContourGroupList* list, const shpShapeParameters& p, cmMeshModel& model, Grids& g,
           utProgressBar* progress = nullptr)
{
    shpSelectionShaper shaper;
    shaper.SetRatioGrid(&g.ratios);
    return shaper.CreateShapeFromSelection(list, p, &model, &g.radii, &g.distances, progress);
}

// An index of the given circles (x, y, r) for a cell size.
std::unique_ptr<shpCircleIndex> Index(std::initializer_list<gePoint3> circles, double cell)
{
    auto index = std::make_unique<shpCircleIndex>(2 * cell);
    for (const gePoint3& c : circles)
        index->AddCircle(c);
    EXPECT_TRUE(index->Build(cell, 5000));
    return index;
}

} // namespace

TEST(SelectionShaper, TheHighestCircleWinsAndTheGridsDescribeIt)
{
    // Cell size 1 with the origin at 0: cell (c, r) samples the point (c, r).
    auto model = Model(12, 3, 1, 0, -1);
    model->Fill(shpSelectionShaper::WorkingEmpty);
    Grids g(*model);
    shpShapeParameters angled;
    angled.SetProfile(shpProfileAngled); // height r - d (times tan 45)
    // Cell (4, 0): A gives 5 - 4 = 1, B gives 4 - 1 = 3. Cell (2, 0): A gives 3, C gives
    // 4 - 1 = 3 as well, and the first circle found keeps it.
    auto index = Index({gePoint3(0, 0, 5), gePoint3(5, 0, 4), gePoint3(1, 0, -4)}, 1);
    ASSERT_TRUE(shpSelectionShaper::RenderCircles(*index, angled, *model, &g.radii, &g.distances, &g.ratios, nullptr));
    struct Cell {
        int column;
        double height, radius, distance;
    };
    const double tan45 = std::tan(M_PI / 4);
    for (const Cell& c : {Cell{4, 3, 4, 1}, Cell{2, 3, 5, 2}, Cell{0, 5, 5, 0}, Cell{9, 0, 4, 4}}) {
        EXPECT_FLOAT_EQ(model->Get(c.column, 1), float(c.height * tan45)) << c.column;
        EXPECT_FLOAT_EQ(g.radii.GetHeight(c.column, 1), float(c.radius)) << c.column;
        EXPECT_FLOAT_EQ(g.distances.GetHeight(c.column, 1), float(c.distance)) << c.column;
        EXPECT_FLOAT_EQ(g.ratios.GetHeight(c.column, 1), float(c.distance / c.radius)) << c.column;
    }
    EXPECT_EQ(model->Get(10, 1), shpSelectionShaper::WorkingEmpty); // under no circle
}

TEST(CircleIndex, CloseCirclesMergeIntoTheirMean)
{
    auto index = Index({gePoint3(0, 0, 2), gePoint3(0.2, 0, -4), gePoint3(0.6, 0, 6), gePoint3(5, 5, 1)}, 1);
    const auto& circles = index->GetCircles();
    ASSERT_EQ(circles.size(), 4u);
    EXPECT_DOUBLE_EQ(circles[0].centre.x, 0.1);
    EXPECT_DOUBLE_EQ(circles[0].radius, 3);
    EXPECT_DOUBLE_EQ(circles[0].radiusSquared, 9);
    EXPECT_TRUE(circles[1].centre.isUnset());
    EXPECT_DOUBLE_EQ(circles[2].centre.x, 0.6); // half a cell from the first: kept
    EXPECT_DOUBLE_EQ(circles[2].radius, 6);
}

TEST(CircleIndex, BucketsHoldEveryCircleThatCoversTheirPoints)
{
    // A small set shares one bucket; a large one is spread over a grid of them.
    EXPECT_EQ(Index({gePoint3(0, 0, 0.2), gePoint3(0.1, 5, 0.2)}, 1)->GetColumns(), 0);
    EXPECT_EQ(Index({gePoint3(0, 0, 3)}, 1)->GetColumns() > 1, true);
    EXPECT_EQ(Index({gePoint3(0, 0, 3)}, 1)->GetRows() > 1, true);

    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(0, 200), size(0.5, 20);
    auto index = std::make_unique<shpCircleIndex>(2.0);
    for (int i = 0; i < 3000; ++i)
        index->AddCircle(gePoint3(at(random), at(random) / 2, size(random)));
    ASSERT_TRUE(index->Build(1, 5000));
    EXPECT_GT(index->GetColumns() * index->GetRows(), 2500);
    for (int i = 0; i < 3000; ++i) {
        const double x = at(random) * 1.1 - 10, y = at(random) * 0.6 - 10;
        const shpCircleBucket& bucket = index->Lookup(x, y);
        std::set<const shpCircleData*> listed(bucket.circles.begin(), bucket.circles.end());
        for (const shpCircleData& c : index->GetCircles()) {
            if (c.centre.isUnset())
                continue;
            const double dx = x - c.centre.x, dy = y - c.centre.y;
            if (dx * dx + dy * dy <= c.radiusSquared) {
                ASSERT_TRUE(listed.count(&c)) << x << " " << y;
            }
        }
        for (size_t k = 1; k < bucket.circles.size(); ++k)
            ASSERT_LT(bucket.circles[k - 1], bucket.circles[k]); // in array order
    }
}

TEST(CircleIndex, CentreLinesAreSampledAtTheSpacing)
{
    kdContour line(0, 0.001);
    line.MoveToXY(0, 0);
    line.LineTo(gePoint3(10, 0, -1)); // z: the clearance, its sign ignored
    line.LineTo(gePoint3(11, 0, -3));
    shpCircleIndex index(2);
    ASSERT_TRUE(index.AddCentreLine(line));
    const auto& c = index.GetCircles();
    // Five gaps of 2 along the first span, interpolating the clearance from 0 to 1, then the
    // end of the short second span.
    ASSERT_EQ(c.size(), 7u);
    for (int i = 0; i <= 5; ++i) {
        EXPECT_DOUBLE_EQ(c[i].centre.x, 2.0 * i);
        EXPECT_NEAR(c[i].radius, 0.2 * i, 1e-12);
    }
    EXPECT_DOUBLE_EQ(c[6].centre.x, 11);
    EXPECT_DOUBLE_EQ(c[6].radius, 3);

    shpCircleIndex none(0);
    EXPECT_TRUE(none.IsInvalid());
    EXPECT_FALSE(none.Build(1, 5000));
}

TEST(SelectionShaper, ARectangleRisesAsAHalfRoundAcrossItsWidth)
{
    testsupport::ScopedUnits units(true);
    auto model = Model(60, 30, 0.5, -5, -2.5); // the rectangle (0, 0)-(20, 10) with a margin
    Grids g(*model);
    auto list = List(Group(Rectangle(0, 0, 20, 10)));
    const shpShapeParameters p = HalfRound();
    ASSERT_TRUE(Shape(list.get(), p, *model, g));
    for (int r = 0; r < model->GetRows(); ++r)
        for (int c = 0; c < model->GetColumns(); ++c) {
            const gePoint2 at = model->CellToWorld(c, r);
            const float h = model->Get(c, r);
            const bool inside = at.x > 0.01 && at.x < 19.99 && at.y > 0.01 && at.y < 9.99;
            if (!inside && (at.x < -0.01 || at.x > 20.01 || at.y < -0.01 || at.y > 10.01)) {
                EXPECT_EQ(h, H) << c << " " << r;
                EXPECT_EQ(g.radii.GetHeight(c, r), H);
                continue;
            }
            if (!inside)
                continue;
            ASSERT_NE(h, H) << c << " " << r;
            // Each height is that of the circle the grids name.
            EXPECT_FLOAT_EQ(h, float(p.ProfileHeight(g.distances.GetHeight(c, r), g.radii.GetHeight(c, r))));
            EXPECT_FLOAT_EQ(g.ratios.GetHeight(c, r), g.distances.GetHeight(c, r) / g.radii.GetHeight(c, r));
            if (at.x >= 5 && at.x <= 15) { // beside the straight part of the centre line
                const double dy = at.y - 5;
                EXPECT_LE(h, std::sqrt(25 - dy * dy) + 1e-4) << c << " " << r;
                EXPECT_GE(h, std::sqrt(25 - dy * dy - 0.25) - 1e-4) << c << " " << r; // circles 2 cells apart
                EXPECT_NEAR(g.radii.GetHeight(c, r), 5, 1e-3);
            }
        }
}

TEST(SelectionShaper, ARingLeavesItsHoleEmptyAndAHigherModelCellStays)
{
    testsupport::ScopedUnits units(true);
    auto model = Model(50, 50, 0.5, -12.5, -12.5);
    model->SetHeight(40, 26, 50); // inside the ring at (7.5, 0.5): higher than the shape
    Grids g(*model);
    auto list = List(Group(Circle(0, 0, 10), Circle(0, 0, 5, 96, true)));
    ASSERT_TRUE(Shape(list.get(), HalfRound(), *model, g));
    EXPECT_EQ(model->Get(25, 25), H); // the centre, in the hole
    EXPECT_EQ(model->Get(40, 26), 50);
    EXPECT_EQ(g.radii.GetHeight(40, 26), H);
    EXPECT_EQ(model->Get(49, 25), H); // (12, 0), outside
    // Half way across the ring the clearance is 2.5: a half round of that height.
    const int c = 25 + 15; // x = 7.5
    EXPECT_NEAR(model->Get(c, 25), 2.5, 0.05);
    EXPECT_NEAR(g.radii.GetHeight(c, 25), 2.5, 0.05);
}

TEST(SelectionShaper, MissingGridsOrListFail)
{
    auto model = Model(10, 10, 1);
    Grids g(*model);
    auto list = List(Group(Rectangle(1, 1, 8, 8)));
    shpSelectionShaper shaper;
    testsupport::Messages().Clear();
    EXPECT_FALSE(shaper.CreateShapeFromSelection(list.get(), HalfRound(), model.get(), nullptr, &g.distances, nullptr));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, "No caches passed to CreateShapeFromSelection!");
    EXPECT_FALSE(shaper.CreateShapeFromSelection(nullptr, HalfRound(), model.get(), &g.radii, &g.distances, nullptr));
}

TEST(SelectionShaper, ACancelFinishesTheLoopThenClearsEverything)
{
    testsupport::ScopedUnits units(true);
    auto model = Model(100, 100, 0.25);
    model->SetHeight(0, 0, 3); // even heights that were there go
    Grids g(*model);
    auto list = List(Group(Rectangle(1, 1, 24, 24)));
    RecordingProgress progress(30);
    EXPECT_FALSE(Shape(list.get(), HalfRound(), *model, g, &progress));
    EXPECT_EQ(progress.last, 100); // the rows after the cancel still ran and reported
    const utFloatGrid* grids[] = {model.get(), &g.radii, &g.distances, &g.ratios};
    for (const utFloatGrid* grid : grids)
        for (int64_t i = 0; i < grid->GetCellCount(); ++i)
            ASSERT_EQ(grid->GetData()[i], H);
}

TEST(SelectionShaper, TheActiveSelectionNeedsAJobAndAComponent)
{
    testsupport::ScopedUnits units(true);
    auto model = Model(40, 40, 0.5);
    Grids g(*model);
    RecordingProgress progress;
    shpSelectionShaper shaper;
    const shpShapeParameters p = HalfRound();
    bool asked = false;
    double tolerance = 0;
    shpSelectionHooks hooks;
    hooks.hasDocument = [] { return true; };
    hooks.activeComponent = [](GUID&) { return false; };
    hooks.selection = [&](double t) {
        asked = true;
        tolerance = t;
        return List(Group(Rectangle(2, 2, 18, 18)));
    };
    {
        ScopedSelectionHooks none; // no job at all
        EXPECT_FALSE(shaper.CreateShapeFromActiveSelection(p, model.get(), &g.radii, &g.distances, &progress));
    }
    ScopedSelectionHooks scope(hooks);
    testsupport::Messages().Clear();
    EXPECT_FALSE(shaper.CreateShapeFromActiveSelection(p, model.get(), &g.radii, &g.distances, nullptr));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_FALSE(shaper.CreateShapeFromActiveSelection(p, model.get(), &g.radii, &g.distances, &progress));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, LoadStringId(841));
    EXPECT_FALSE(LoadStringId(841).empty());
    EXPECT_FALSE(asked);
    EXPECT_EQ(model->Get(20, 20), H);

    hooks.activeComponent = [](GUID& id) {
        id = GUID::Create();
        return true;
    };
    ScopedSelectionHooks withComponent(hooks);
    ASSERT_TRUE(shaper.CreateShapeFromActiveSelection(p, model.get(), &g.radii, &g.distances, &progress));
    EXPECT_TRUE(asked);
    EXPECT_DOUBLE_EQ(tolerance, 0.01);
    EXPECT_NEAR(model->Get(20, 20), 8, 0.05); // the square's centre: clearance 8
}

TEST(SelectionShaper, ThreadsGiveTheSerialGrids)
{
    testsupport::ScopedUnits units(true);
    const auto run = [](int threads, std::unique_ptr<cmMeshModel>& model, std::unique_ptr<Grids>& g) {
        model = Model(400, 300, 0.1);
        g = std::make_unique<Grids>(*model);
        auto list = List(Group(Circle(20, 15, 12), Circle(22, 15, 4, 64, true)), Group(Rectangle(2, 2, 38, 8)));
        OnThreads(threads, [&] { ASSERT_TRUE(Shape(list.get(), HalfRound(), *model, *g)); });
    };
    std::unique_ptr<cmMeshModel> one, many;
    std::unique_ptr<Grids> g1, gn;
    run(1, one, g1);
    run(4, many, gn);
    EXPECT_TRUE(SameCells(*one, *many));
    EXPECT_TRUE(SameCells(g1->radii, gn->radii));
    EXPECT_TRUE(SameCells(g1->distances, gn->distances));
    EXPECT_TRUE(SameCells(g1->ratios, gn->ratios));
    EXPECT_NE(one->Get(100, 150), H);
    EXPECT_EQ(one->Get(200, 150), H); // in the hole
}

TEST(SelectionShaper, TheBucketSearchFindsWhatASearchOfEveryCircleFinds)
{
    std::mt19937 random(12);
    std::uniform_real_distribution<double> at(-5, 65), size(0.2, 15);
    auto index = std::make_unique<shpCircleIndex>(1.0);
    for (int i = 0; i < 1500; ++i)
        index->AddCircle(gePoint3(at(random), at(random) * 0.7, size(random)));
    ASSERT_TRUE(index->Build(0.5, 5000));
    auto model = Model(120, 90, 0.5, 0, 0);
    model->Fill(shpSelectionShaper::WorkingEmpty);
    Grids g(*model);
    const shpShapeParameters p = HalfRound();
    ASSERT_TRUE(shpSelectionShaper::RenderCircles(*index, p, *model, &g.radii, &g.distances, &g.ratios, nullptr));
    for (int r = 0; r < model->GetRows(); ++r)
        for (int c = 0; c < model->GetColumns(); ++c) {
            const gePoint2 x = model->CellToWorld(c, r);
            double best = -1e300, radius = H;
            for (const shpCircleData& circle : index->GetCircles()) {
                if (circle.centre.isUnset())
                    continue;
                const double dx = x.x - circle.centre.x, dy = x.y - circle.centre.y;
                if (dx * dx + dy * dy > circle.radiusSquared)
                    continue;
                const double h = p.ProfileHeight(std::sqrt(dx * dx + dy * dy), circle.radius);
                if (h > best) {
                    best = h;
                    radius = circle.radius;
                }
            }
            if (best == -1e300) {
                ASSERT_EQ(model->Get(c, r), shpSelectionShaper::WorkingEmpty) << c << " " << r;
                continue;
            }
            ASSERT_EQ(model->Get(c, r), float(best)) << c << " " << r;
            ASSERT_EQ(g.radii.GetHeight(c, r), float(radius)) << c << " " << r;
        }
}
