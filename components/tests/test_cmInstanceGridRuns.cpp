// A plain instance's runs read straight off its master's grid against the tree's run evaluation
// of the same instance: every height must agree bit for bit, and other nodes take the tree's way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "components/cmCellLanes.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceGridRuns.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/ModelFixtures.h"
#include "foundation/ge/geMatrix3.h"

namespace {

constexpr float N = utFloatGrid::NoValue;

// A 30 x 20 master of cell size 1 with holes, and the values that test the edge rules beside
// them: -0, heights either side of 1e-5 and negative heights.
GUID AddEdgeCaseMaster(cmModelTree& tree, cmCombineMode mode, float zScale, float zOffset)
{
    std::unique_ptr<cmMeshModel> grid = gridtest::MakeRandomGrid(30, 20, 47);
    const struct {
        int c, r;
        float h;
    } cells[] = {{0, 0, -0.0f}, {1, 0, N}, {4, 4, 2e-5f}, {5, 4, N}, {8, 9, 5e-6f}, {8, 10, N}, {29, 19, -2.0f}};
    for (const auto& cell : cells)
        grid->SetHeight(cell.c, cell.r, cell.h);
    auto master = std::make_unique<cmModelNode>(std::move(grid), mode, "edges");
    master->SetZScale(zScale);
    master->SetZOffset(zOffset);
    const GUID id = master->GetId();
    tree.AddMasterModel(std::move(master));
    return id;
}

struct Case {
    const char* what;
    geMatrix3 placement;
    cmCombineMode mode;
    float zScale, zOffset;
    bool visible;
};

// Rows of 300 points over [-3, 33) x [-2, 22) and a little beyond, on and between the master's
// sample rows, and a run that lists every third position only.
void ExpectSameAsTree(const cmInstanceNode& instance, const cmInstanceGridRuns& runs, const char* what)
{
    constexpr int Count = 256;
    std::vector<double> rows;
    for (double y = -2.5; y < 23; y += 0.37)
        rows.push_back(y);
    rows.push_back(3.0);
    rows.push_back(19.0);
    int differing = 0;
    for (const double y : rows)
        for (const float below : {N, 1.5f})
            for (const bool ignoreVisibility : {false, true})
                for (const int every : {1, 3}) {
                    gePoint2 points[Count];
                    std::vector<int> positions;
                    for (int p = 0; p < Count; ++p) {
                        points[p] = gePoint2(-3.0 + p * (37.0 / Count), y);
                        if (p % every == 0)
                            positions.push_back(p);
                    }
                    float tree[Count], direct[Count];
                    std::fill(tree, tree + Count, below);
                    std::fill(direct, direct + Count, below);
                    const cmCellRun run{points, positions.data(), int(positions.size()), 0, 0};
                    instance.GetRunHeights(run, tree, nullptr, ignoreVisibility, false, nullptr, 0);
                    runs.GetRunHeights(run, direct, ignoreVisibility);
                    for (int p = 0; p < Count; ++p)
                        if (std::memcmp(&tree[p], &direct[p], sizeof(float)) != 0 && differing++ < 3)
                            ADD_FAILURE() << what << ": (" << points[p].x << ", " << y << ") " << direct[p]
                                          << " against " << tree[p];
                }
    EXPECT_EQ(differing, 0) << what;
}

} // namespace

TEST(cmInstanceGridRuns, PlainInstancesGiveTheTreesHeightsBitForBit)
{
    const Case cases[] = {
        {"in place", geMatrix3::identity(), cmCombineMode::Add, 1.0f, 0.0f, true},
        {"moved", geMatrix3::translation({2.25, -1.5}), cmCombineMode::MergeHeighest, 1.0f, 0.0f, true},
        {"turned", geMatrix3::rotation(33.0, {10, 5}), cmCombineMode::Subtract, 1.0f, 0.0f, true},
        {"scaled", geMatrix3::scaling({1.7, 1.7}), cmCombineMode::MergeLowest, 0.5f, 0.25f, true},
        {"squeezed", geMatrix3::scaling({0.6, 1.3}), cmCombineMode::Replace, 2.0f, -1.0f, true},
        {"multiplied", geMatrix3::identity(), cmCombineMode::Multiply, 1.0f, 0.5f, true},
        {"hidden", geMatrix3::translation({0.5, 0.5}), cmCombineMode::Add, 1.0f, 0.0f, false},
    };
    for (const Case& c : cases)
        for (const cmCombineMode masterMode : {cmCombineMode::MergeHeighest, cmCombineMode::Subtract}) {
            cmModelTree tree;
            const GUID master = AddEdgeCaseMaster(tree, masterMode, 1.25f, 0.125f);
            cmInstanceNode* instance = modeltest::AddInstance(tree, master);
            ASSERT_NE(instance, nullptr);
            instance->SetTransform(c.placement, true);
            instance->SetCombineMode(c.mode);
            instance->SetZScale(c.zScale);
            instance->SetZOffset(c.zOffset);
            instance->SetVisible(c.visible);
            tree.GetRoot().UpdateWorldBounds();
            instance->BeginEvaluation();
            const std::optional<cmInstanceGridRuns> runs = cmInstanceGridRuns::For(*instance);
            ASSERT_TRUE(runs.has_value()) << c.what;
            ExpectSameAsTree(*instance, *runs, c.what);
            instance->EndEvaluation();
        }
}

TEST(cmInstanceGridRuns, OtherNodesTakeTheTreesWay)
{
    cmModelTree tree;
    const GUID master = AddEdgeCaseMaster(tree, cmCombineMode::MergeHeighest, 1.0f, 0.0f);
    cmInstanceNode* tilted = modeltest::AddInstance(tree, master);
    ASSERT_NE(tilted, nullptr);
    tilted->SetUseTilt(true);
    ASSERT_TRUE(tilted->SetTiltData({0, 0}, {10, 0}, 10.0));
    tree.GetRoot().UpdateWorldBounds();
    tilted->BeginEvaluation();
    EXPECT_FALSE(cmInstanceGridRuns::For(*tilted).has_value()) << "tilt shapes the heights";
    tilted->EndEvaluation();
    EXPECT_FALSE(cmInstanceGridRuns::For(*tree.GetMaster(master)).has_value()) << "a master is not an instance";
    EXPECT_FALSE(cmInstanceGridRuns::For(tree.GetRoot()).has_value()) << "a group";
}

TEST(cmInstanceGridRuns, ARowOfPointsSamplesAsEachPointAlone)
{
    // Signed zeros, holes, heights either side of 1e-5, huge heights, NaN and infinity, on a grid
    // off the origin; rows on, between and beyond the sample rows, the last one among them.
    const float values[] = {1.0f, -0.0f, 0.0f, N, 5e-6f, 2e-5f, -3.5f, 2e38f, -2e38f, NAN, INFINITY, -INFINITY, 0.5f};
    auto grid = gridtest::MakeGrid(13, 9);
    grid->SetOrigin(-3.0f, 2.0f, 0.0f);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 13; ++c)
            grid->SetHeight(c, r, values[(c * 7 + r * 3) % 13]);
    constexpr int Count = 200;
    gePoint2 points[Count];
    int positions[Count];
    // The n points as one row, and as located columns from the first and from the third on,
    // against each point alone.
    auto expectAsAlone = [&](const cmMeshModel& on, int n) {
        float row[Count];
        ASSERT_TRUE(on.GetInterpolatedAlongRow(points, positions, n, row));
        double xs[Count];
        for (int p = 0; p < n; ++p)
            xs[p] = points[p].x;
        cmLocatedColumns located;
        on.LocateColumns(xs, n, located);
        float atColumns[Count], fromThird[Count];
        on.GetInterpolatedAtColumns(points[0].y, located, 0, n, atColumns);
        on.GetInterpolatedAtColumns(points[0].y, located, 3, n - 3, fromThird + 3);
        for (int p = 0; p < n; ++p) {
            const float alone = on.GetInterpolated(points[p].x, points[p].y);
            EXPECT_EQ(std::memcmp(&row[p], &alone, sizeof(float)), 0)
                << "(" << points[p].x << ", " << points[p].y << ") " << row[p] << " against " << alone;
            EXPECT_EQ(std::memcmp(&atColumns[p], &alone, sizeof(float)), 0)
                << "(" << points[p].x << ", " << points[p].y << ") " << atColumns[p] << " against " << alone;
            if (p >= 3) {
                EXPECT_EQ(std::memcmp(&fromThird[p], &alone, sizeof(float)), 0)
                    << "(" << points[p].x << ", " << points[p].y << ") " << fromThird[p] << " against " << alone;
            }
        }
    };
    for (double y : {1.0, 2.0, 2.3, 5.0, 6.999, 10.0, 10.4, 11.5}) {
        for (int p = 0; p < Count; ++p) {
            points[p] = gePoint2(-4.0 + p * 0.085, y);
            positions[p] = p;
        }
        expectAsAlone(*grid, Count);
    }
    // The edge rule's bounds: fractions at and past 0.05 and 0.95, beside heights of 1e-5 and
    // holes.
    auto edges = gridtest::MakeGrid(6, 4);
    const float edgeValues[] = {1e-5f, N, 2e-5f, N, N, 1e-5f, 0.5f, -0.0f};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            edges->SetHeight(c, r, edgeValues[(c + 3 * r) % 8]);
    for (const double fy : {0.0, 0.03, 0.05, 0.95, 0.97, 0.5}) {
        int n = 0;
        for (int c = 0; c < 5; ++c)
            for (const double fx : {0.0, 0.03, 0.05, 0.95, 0.97, 0.3}) {
                points[n] = gePoint2(c + fx, 1 + fy);
                positions[n] = n;
                ++n;
            }
        expectAsAlone(*edges, n);
    }
    // On a sample point of -0 among negative heights every step adds a -0: the value is -0.
    auto signs = gridtest::MakeGrid(6, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            signs->SetHeight(c, r, (c + r) % 2 ? -1.0f : -0.0f);
    for (const double y : {0.0, 1.0, 1.5, 3.0}) {
        for (int p = 0; p < 12; ++p) {
            points[p] = gePoint2(p * 0.5, y);
            positions[p] = p;
        }
        expectAsAlone(*signs, 12);
    }
    // Columns past the int range, NaN and infinities among ordinary points (a piece's rounding
    // then taken point by point), ties of the floor rule and -0, listed out of order.
    const double odd[] = {NAN, INFINITY, -INFINITY, 1e300, -1e12, 3e9, -3e9, -0.0, 0.499999985, 1.499999985, -2.5};
    for (const int n : {70, Count}) {
        for (int p = 0; p < n; ++p) {
            const double x = p % 5 == 3 ? odd[(p / 5) % std::size(odd)] : -4.0 + p * 0.0625;
            points[p] = gePoint2(x - 3.0, 4.0);
            positions[p] = n - 1 - p;
        }
        expectAsAlone(*grid, n);
        for (int p = 0; p < n; ++p)
            points[p].x = -4.0 + p * 0.0625 - (p % 2 ? 3.0 : 2.5); // every point in range
        expectAsAlone(*grid, n);
    }
    points[Count - 1].y = 5.0000001;
    float untouched[Count];
    std::fill(untouched, untouched + Count, 7.0f);
    EXPECT_FALSE(grid->GetInterpolatedAlongRow(points, positions, Count, untouched)) << "the points' y differ";
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(cmInstanceGridRuns, ColumnPlansGiveTheTreesHeightsBitForBit)
{
    // A master at the origin whose cells cycle through holes, NaN, infinities, extremes, signed
    // zeros and heights either side of 1e-5, so that the edge rules and the zero signs of the
    // maps' cross terms are met; rows of points that share their x's, some through x = 0 and y = 0.
    const float awkward[] = {1.0f, -0.0f, 0.0f, N, 5e-6f, 2e-5f, -3.5f, 2e38f, -2e38f, NAN, INFINITY, -INFINITY, 0.5f};
    auto grid = gridtest::MakeRandomGrid(30, 20, 11);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 30; ++c)
            if ((c * 5 + r * 3) % 4 == 0)
                grid->SetHeight(c, r, awkward[(c * 7 + r * 3) % std::size(awkward)]);
    // Negative zeros in the first two columns, negative heights above them: where a point's x
    // comes to a zero on such a row, the sign of that zero could show in the height.
    for (int r = 0; r < 19; r += 3)
        for (int c = 0; c < 2; ++c) {
            grid->SetHeight(c, r, -0.0f);
            grid->SetHeight(c, r + 1, -3.5f);
        }
    auto negativeZeros = [](geMatrix3 m) {
        m[0].y = m[1].x = -0.0;
        m[0].z = m[0].z == 0.0 ? -0.0 : m[0].z;
        m[1].z = m[1].z == 0.0 ? -0.0 : m[1].z;
        return m;
    };
    std::vector<modeltest::NamedPlacement> placements = modeltest::AxisPlacements(31.0, {-2.0, -3.0});
    placements.push_back({"in place, its zeros negative", negativeZeros(geMatrix3::identity())});
    const struct {
        const char* what;
        geMatrix3 toParent;
    } parents[] = {
        {"identity", geMatrix3::identity()},
        {"moved", geMatrix3::translation({0.5, -0.25})},
        {"scaled", geMatrix3::scaling({2.0, 0.5})},
        {"negative zeros", negativeZeros(geMatrix3::identity())},
        {"mirrored, its zeros negative", negativeZeros(geMatrix3::scaling({-1.0, 1.0}))},
    };
    const struct {
        double x0, step;
        int stride; // column c at position c x stride (modulo the count): out of order
    } columnSets[] = {{-3.5, 37.0 / 300, 1}, {-5.0, 0.25, 1}, {0.0, 0.1, 1},
                      {0.0, -0.1, 1},        {0.3, 1.0, 1},   {-4.0, 0.125, 37}};
    std::vector<double> ys = {-0.0, 0.0, 3.0, 19.0, 19.5, 20.0};
    for (double y = -3.25; y < 24; y += 0.37)
        ys.push_back(y);
    constexpr int Count = 300;
    for (const auto& placed : placements)
        for (const auto& parent : parents)
            for (const cmCombineMode mode : {cmCombineMode::Add, cmCombineMode::MergeLowest}) {
                cmModelTree tree;
                auto master = std::make_unique<cmModelNode>(grid->Clone(true), cmCombineMode::MergeHeighest, "m");
                master->SetZScale(1.25f);
                master->SetZOffset(0.125f);
                const GUID masterId = master->GetId();
                tree.AddMasterModel(std::move(master));
                cmInstanceNode* instance = modeltest::AddInstance(tree, masterId);
                ASSERT_NE(instance, nullptr);
                instance->SetTransform(placed.placement, true);
                instance->SetCombineMode(mode);
                tree.GetRoot().UpdateWorldBounds();
                instance->BeginEvaluation();
                const std::optional<cmInstanceGridRuns> runs = cmInstanceGridRuns::For(*instance);
                ASSERT_TRUE(runs.has_value());
                int differing = 0, served = 0;
                for (const auto& set : columnSets) {
                    double xs[Count];
                    for (int c = 0; c < Count; ++c)
                        xs[c] = set.x0 + (c * set.stride % Count) * set.step;
                    const auto plan = runs->PlanColumns(xs, Count, parent.toParent);
                    ASSERT_TRUE(plan.has_value()) << placed.what << ", " << parent.what;
                    for (const double y : ys)
                        for (const float below : {N, 1.5f}) {
                            gePoint2 points[Count];
                            int positions[Count];
                            float general[Count], fast[Count], part[Count];
                            for (int c = 0; c < Count; ++c) {
                                points[c] = parent.toParent * gePoint2(xs[c], y);
                                positions[c] = c;
                                general[c] = fast[c] = part[c] = below;
                            }
                            // The tree's run is at most MaxCells long; the plan's is any stretch.
                            for (int first = 0; first < Count; first += cmCellRun::MaxCells) {
                                const int n = std::min(cmCellRun::MaxCells, Count - first);
                                const cmCellRun run{points + first, positions, n, first, 0};
                                instance->GetRunHeights(run, general + first, nullptr, false, false, nullptr, 0);
                            }
                            // Every column, and columns 37 to 236 alone (the rest left as they were),
                            // through the baseline build of the row loop and the wider one.
                            for (const bool wide : {true, false}) {
                                cmCellLanes::AllowWide(wide);
                                std::fill(fast, fast + Count, below);
                                std::fill(part, part + Count, below);
                                const bool whole = runs->GetColumnHeights(*plan, y, 0, Count, fast, false);
                                const bool piece = whole && runs->GetColumnHeights(*plan, y, 37, 200, part + 37, false);
                                cmCellLanes::AllowWide(true);
                                if (!whole)
                                    continue;
                                ASSERT_TRUE(piece);
                                ++served;
                                for (int c = 0; c < Count; ++c) {
                                    const float alone = c >= 37 && c < 237 ? general[c] : below;
                                    if ((std::memcmp(&general[c], &fast[c], sizeof(float)) != 0 ||
                                         std::memcmp(&alone, &part[c], sizeof(float)) != 0) &&
                                        differing++ < 3)
                                        ADD_FAILURE()
                                            << placed.what << ", " << parent.what << (wide ? "" : ", baseline") << ": ("
                                            << xs[c] << ", " << y << ") " << fast[c] << " and " << part[c]
                                            << " against " << general[c];
                                }
                            }
                        }
                }
                EXPECT_EQ(differing, 0) << placed.what << ", " << parent.what;
                EXPECT_GT(served, 0) << placed.what << ", " << parent.what;
                instance->EndEvaluation();
            }
}

TEST(cmInstanceGridRuns, ColumnPlansOnlyWhereTheMapsKeepXAndYApart)
{
    cmModelTree tree;
    const GUID master = AddEdgeCaseMaster(tree, cmCombineMode::MergeHeighest, 1.0f, 0.0f);
    cmInstanceNode* instance = modeltest::AddInstance(tree, master);
    ASSERT_NE(instance, nullptr);
    const double xs[] = {0.5, 1.5, 2.5};
    for (const bool turnInstance : {false, true}) {
        instance->SetTransform(turnInstance ? geMatrix3::rotation(33.0, {10, 5}) : geMatrix3::identity(), true);
        tree.GetRoot().UpdateWorldBounds();
        instance->BeginEvaluation();
        const std::optional<cmInstanceGridRuns> runs = cmInstanceGridRuns::For(*instance);
        ASSERT_TRUE(runs.has_value());
        EXPECT_EQ(runs->PlanColumns(xs, 3, geMatrix3::identity()).has_value(), !turnInstance);
        EXPECT_FALSE(runs->PlanColumns(xs, 3, geMatrix3::rotation(90.0, {0, 0})).has_value());
        const double far[] = {0.5, INFINITY, 2.5};
        EXPECT_FALSE(runs->PlanColumns(far, 3, geMatrix3::identity()).has_value());
        instance->EndEvaluation();
    }
}
