// A plain instance's runs read straight off its master's grid against the tree's run evaluation
// of the same instance: every height must agree bit for bit, and other nodes take the tree's way.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "components/cmGroupNode.h"
#include "components/cmInstanceGridRuns.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/ModelFixtures.h"
#include "foundation/ge/geMatrix3.h"

namespace {

constexpr float N = cmObjectNodeProperties::NoHeight;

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
    // The n points as one row against each point alone.
    auto expectAsAlone = [&](const cmMeshModel& on, int n) {
        float row[Count];
        ASSERT_TRUE(on.GetInterpolatedAlongRow(points, positions, n, row));
        for (int p = 0; p < n; ++p) {
            const float alone = on.GetInterpolated(points[p].x, points[p].y);
            EXPECT_EQ(std::memcmp(&row[p], &alone, sizeof(float)), 0)
                << "(" << points[p].x << ", " << points[p].y << ") " << row[p] << " against " << alone;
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
