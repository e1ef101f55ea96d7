#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "tools/mcIToolpathProgressMonitor.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"
#include "tools/mcToolShape.h"

namespace {

constexpr float N = 9999999.0f;
const double kPi = std::acos(-1.0);

// A square grid of n x n cells of size 1 from the origin, every cell at height.
std::unique_ptr<cmMeshModel> FlatGrid(int n, float height)
{
    auto grid = std::make_unique<cmMeshModel>(n, n, double(n), double(n));
    grid->Reset(height);
    return grid;
}

mcToolData Millimetres(double diameter)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    return data;
}

// Answers every cut report with false, as a monitor does while its redraw is throttled: the
// tool must go on cutting regardless.
struct RecordingMonitor : mcIToolpathProgressMonitor {
    bool OnPoint(const gePoint3&, float radius) override
    {
        at.push_back(radius);
        return false;
    }
    bool OnSegment(const gePoint3&, const gePoint3&, float radius) override
    {
        along.push_back(radius);
        return false;
    }
    void Flush() override { ++finished; }
    bool SetProgress(double) override { return true; }
    double GetProgress() const override { return 0.0; }
    void EraseTool() override {}
    void DrawTool(const gePoint3&) override {}
    bool IsLive() const override { return true; }
    void SetRefreshInterval(int) override {}
    std::vector<float> at, along;
    int finished = 0;
};

// The height above the tip of each profile at distance d from the axis, worked
// out from the tool's shape alone.
double BallHeight(double r, double d) { return r - std::sqrt(std::max(0.0, r * r - d * d)); }
double ConeSlope(double angle) { return std::tan((90.0 - angle / 2.0) * kPi / 180.0); }

using Profile = std::function<double(double)>;

struct Kind {
    const char* name;
    std::function<std::unique_ptr<mcTool>()> make;
    Profile height;
};

// Each kind 10 mm wide; the engraving tool has a 2 mm flat, the tapered ball
// nose a 1.5 mm ball.
std::vector<Kind> Kinds()
{
    const double taper = 30.0, ball = 1.5;
    const double theta = taper / 2.0 * kPi / 180.0;
    const double tangentRadius = ball * std::cos(theta), tangentHeight = ball * (1.0 - std::sin(theta));
    return {
        {"ball nose", [] { return std::make_unique<mcBallNoseTool>(Millimetres(10)); },
         [](double d) { return BallHeight(5, d); }},
        {"end mill", [] { return std::make_unique<mcEndMillTool>(Millimetres(10)); }, [](double) { return 0.0; }},
        {"V-bit 90", [] { return std::make_unique<mcVBitTool>(90.0, Millimetres(10)); }, [](double d) { return d; }},
        {"V-bit 60", [] { return std::make_unique<mcVBitTool>(60.0, Millimetres(10)); },
         [](double d) { return d * ConeSlope(60); }},
        {"engraving", [] { return std::make_unique<mcEngravingTool>(90.0, 2.0, Millimetres(10)); },
         [](double d) { return d > 1 ? d - 1 : 0.0; }},
        {"tapered ball nose", [=] { return std::make_unique<mcRadiusedEngravingTool>(taper, ball, Millimetres(10)); },
         [=](double d) {
             return d <= tangentRadius ? BallHeight(ball, d) : (d - tangentRadius) * ConeSlope(taper) + tangentHeight;
         }},
        // No closed form: the sampled height curve of the quarter circle.
        {"radiused end mill", [] { return std::make_unique<mcRadiusedEndMillTool>(2.0, Millimetres(10)); },
         [](double d) { return d <= 3 ? 0.0 : BallHeight(2, d - 3); }},
    };
}

// The widest distance at which the profile stays within the depth, up to the
// tool's radius.
double RadiusAtDepth(const Profile& height, double depth, double radius)
{
    if (height(radius) <= depth)
        return radius;
    double inside = 0, outside = radius;
    for (int i = 0; i < 60; ++i) {
        const double mid = (inside + outside) / 2;
        (height(mid) <= depth ? inside : outside) = mid;
    }
    return inside;
}

// Every cell of the grid against the tool's stamp at the tip below a flat top.
void ExpectStamp(const cmMeshModel& grid, const gePoint3& tip, double radius, double top, const Profile& height,
                 double tolerance)
{
    int wrong = 0;
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetColumns(); ++c) {
            const double d = std::hypot(c - tip.x, r - tip.y);
            const double expected = d <= radius ? std::min(top, tip.z + height(d)) : top;
            if (std::fabs(grid.Get(c, r) - expected) > tolerance && ++wrong <= 5)
                ADD_FAILURE() << "cell (" << c << ", " << r << ") d " << d << ": " << grid.Get(c, r) << " not "
                              << expected;
        }
}

} // namespace

TEST(ToolOnGrid, ClipCellSquare)
{
    const auto grid = FlatGrid(10, 0); // columns and rows 0 to 9
    struct Case {
        int column, row, n;
        bool inside;
        mcCellRange columns, rows;
    } const cases[] = {
        {5, 5, 2, true, {3, 7}, {3, 7}},  {0, 9, 3, true, {0, 3}, {6, 9}},
        {-3, 4, 3, true, {0, 0}, {1, 7}}, {-4, 4, 3, false, {}, {}},
        {12, 4, 3, true, {9, 9}, {1, 7}}, {13, 4, 3, false, {}, {}},
        {4, 13, 3, false, {}, {}},        {4, -4, 3, false, {}, {}},
        {5, 5, 0, true, {5, 5}, {5, 5}},  {-1000000000, 5, 2000000000, true, {0, 9}, {0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + ", " + std::to_string(c.row) + ", " + std::to_string(c.n));
        mcCellRange columns, rows;
        ASSERT_EQ(mcTool::ClipCellSquare(c.column, c.row, c.n, grid.get(), columns, rows), c.inside);
        if (!c.inside)
            continue;
        EXPECT_EQ(columns.first, c.columns.first);
        EXPECT_EQ(columns.last, c.columns.last);
        EXPECT_EQ(rows.first, c.rows.first);
        EXPECT_EQ(rows.last, c.rows.last);
    }
}

TEST(ToolOnGrid, PreparingBindsTheToolToTheGrid)
{
    mcBallNoseTool wide(Millimetres(20));
    auto flat = FlatGrid(50, 0);
    ASSERT_TRUE(wide.PrepareForProjection(flat.get(), nullptr, true, -1.0f));
    const mcToolProjectionState& state = wide.GetProjectionState();
    EXPECT_EQ(state.grid, flat.get());
    EXPECT_EQ(state.cellSize, 1.0f);
    EXPECT_EQ(state.sweepThreshold, 25.0f);
    EXPECT_EQ(state.outsideValue, -1.0f);
    EXPECT_EQ(state.shape, nullptr);
    // A flat grid (no height range) leaves the full radius.
    EXPECT_EQ(state.radiusInCells, 10);
    EXPECT_EQ(state.radiusSquared, 100.0);

    // Over a relief 1 high only the ball's lowest part can touch: the radius at
    // height 1.
    flat->SetHeight(7, 7, 1);
    ASSERT_TRUE(wide.PrepareForProjection(flat.get(), nullptr, true, 0.0f));
    EXPECT_EQ(state.radiusInCells, 4);
    EXPECT_NEAR(state.radiusSquared, 19.0, 0.05); // from the sampled radius curve

    // A tool narrower than 8 cells rests through the ring sampler.
    mcBallNoseTool narrow(Millimetres(2));
    ASSERT_TRUE(narrow.PrepareForProjection(flat.get(), nullptr, true, 0.0f));
    EXPECT_NE(narrow.GetProjectionState().shape, nullptr);

    auto empty = FlatGrid(10, N);
    EXPECT_FALSE(wide.PrepareForProjection(empty.get(), nullptr, true, 0.0f));
}

namespace {

// A relief drawn with a material slab under it, as the displayed simulation
// relief is.
class SlabGrid : public cmMeshModel {
public:
    using cmMeshModel::cmMeshModel;
    float GetThickness() const override { return 12.0f; }
    float GetSurfaceZ() const override { return 2.0f; }
};

} // namespace

TEST(ToolOnGrid, TheMaterialSurfaceWidensTheReach)
{
    SlabGrid grid(40, 40, 40.0, 40.0);
    grid.Reset(0.0f);
    grid.SetHeight(3, 3, 0.5f);
    mcBallNoseTool ball(Millimetres(20));
    ASSERT_TRUE(ball.PrepareForProjection(&grid, nullptr, true, 0.0f));
    // The range reaches from 0 up to the surface at 2: the ball's radius at
    // height 2 is 6.
    EXPECT_EQ(ball.GetProjectionState().radiusInCells, 6);
    EXPECT_NEAR(ball.GetProjectionState().radiusSquared, 36.0, 0.02);
}

TEST(ToolOnGrid, ReleaseUnbindsAndTellsTheMonitorOnce)
{
    RecordingMonitor monitor;
    mcBallNoseTool tool(Millimetres(2));
    auto grid = FlatGrid(20, 1);
    ASSERT_TRUE(tool.PrepareForProjection(grid.get(), &monitor, true, 0.0f));
    // A copy starts unbound.
    const std::unique_ptr<mcTool> copy = tool.Clone(true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetProjectionState().grid, nullptr);
    EXPECT_EQ(copy->GetProjectionState().shape, nullptr);

    EXPECT_TRUE(tool.ReleaseProjectionData());
    EXPECT_TRUE(tool.ReleaseProjectionData());
    EXPECT_EQ(monitor.finished, 1);
    EXPECT_EQ(tool.GetProjectionState().grid, nullptr);
    EXPECT_EQ(tool.GetProjectionState().shape, nullptr);
    EXPECT_EQ(tool.GetProjectionState().monitor, nullptr);
}

TEST(ToolOnGrid, ContactHeightOverASpike)
{
    // Flat at 0 with one cell 3 high at (50, 50); each tool lowered at a distance
    // from the spike rests where its profile meets the spike's top, or on the
    // flat beyond its reach.
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<mcTool> tool = kind.make();
        auto grid = FlatGrid(101, 0);
        grid->SetHeight(50, 50, 3);
        ASSERT_TRUE(tool->PrepareForProjection(grid.get(), nullptr, true, 0.0f));
        const double reach = std::sqrt(tool->GetProjectionState().radiusSquared);
        for (double dx : {0.0, 1.0, 2.0, 3.0, 4.0, 6.0}) {
            for (double dy : {0.0, 1.0}) {
                const double d = std::hypot(dx, dy);
                const double expected = d <= reach ? std::max(0.0, 3.0 - kind.height(d)) : 0.0;
                EXPECT_NEAR(tool->GetContactHeight({50 + dx, 50 + dy}, false, grid.get()), expected, 2e-3)
                    << "at " << dx << ", " << dy;
            }
        }
    }
}

TEST(ToolOnGrid, ContactHeightAtAndBeyondTheEdges)
{
    mcBallNoseTool ball(Millimetres(10));
    auto grid = FlatGrid(101, 10);
    grid->SetHeight(60, 60, N);
    ASSERT_TRUE(ball.PrepareForProjection(grid.get(), nullptr, true, -5.0f));

    EXPECT_EQ(ball.GetContactHeight({-2, 50}, false, grid.get()), N);
    // Outside with permission: the outside value, raised by the cells within
    // reach.
    EXPECT_NEAR(ball.GetContactHeight({-2, 50}, true, grid.get()), 10 - BallHeight(5, 2), 1e-4);
    EXPECT_EQ(ball.GetContactHeight({-50, 50}, true, grid.get()), -5.0f);
    // Over a cell without data.
    EXPECT_EQ(ball.GetContactHeight({60, 60}, false, grid.get()), N);
    EXPECT_NEAR(ball.GetContactHeight({60, 60}, true, grid.get()), 10 - BallHeight(5, 1), 1e-4);
    EXPECT_EQ(ball.GetContactHeight({30.5, 30.25}, false, grid.get()), 10.0f);
}

TEST(ToolOnGrid, NarrowToolsRestThroughTheRingSampler)
{
    mcBallNoseTool narrow(Millimetres(2));
    auto grid = FlatGrid(30, 0);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 30; ++c)
            grid->SetHeight(c, r, float(std::sin(c * 0.7) + std::cos(r * 1.3)));
    ASSERT_TRUE(narrow.PrepareForProjection(grid.get(), nullptr, true, 0.0f));
    const mcToolShape* shape = narrow.GetProjectionState().shape.get();
    ASSERT_NE(shape, nullptr);
    for (const gePoint2& p : {gePoint2(10.3, 12.7), gePoint2(15, 15), gePoint2(3.9, 20.1)}) {
        const float start = grid->GetInterpolated(p.x, p.y);
        EXPECT_EQ(narrow.GetContactHeight(p, false, grid.get()), shape->GetContactHeight(p, start, *grid));
        EXPECT_GE(narrow.GetContactHeight(p, false, grid.get()), start);
    }
}

TEST(ToolOnGrid, TheFourPointProbe)
{
    // An end mill's probes at its radius rest the tool on whatever lies north,
    // east, south or west at that distance.
    mcEndMillTool mill(Millimetres(10));
    struct Case {
        int column, row;
    } const raised[] = {{20, 25}, {25, 20}, {20, 15}, {15, 20}};
    for (const Case& c : raised) {
        SCOPED_TRACE(std::to_string(c.column) + ", " + std::to_string(c.row));
        auto grid = FlatGrid(41, 1);
        grid->SetHeight(c.column, c.row, 4);
        EXPECT_NEAR(mill.ProbeContactHeight({20, 20}, false, grid.get()), 4.0, 1e-6);
        // Half a cell off in x and y, the probe that reaches the raised cell reads
        // a quarter of it.
        EXPECT_NEAR(mill.ProbeContactHeight({20.5, 20.5}, false, grid.get()), 1.75, 1e-6);
    }
    auto holes = FlatGrid(41, N);
    holes->SetHeight(25, 20, 4);
    EXPECT_EQ(mill.ProbeContactHeight({20, 20}, false, holes.get()), N);
    EXPECT_NEAR(mill.ProbeContactHeight({20, 20}, true, holes.get()), 4.0, 1e-6);
}

TEST(ToolOnGrid, CutAtPointStampsEachKindsProfile)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<mcTool> tool = kind.make();
        auto grid = FlatGrid(41, 10);
        RecordingMonitor monitor;
        ASSERT_TRUE(tool->PrepareForProjection(grid.get(), &monitor, true, 0.0f));
        const gePoint3 tip(20.25, 19.5, 7.5);
        const float radius = tool->CutAtPoint(tip, 10, true, grid.get());
        // The radius cut is the profile's at the depth of cut, never more than the
        // tool's.
        EXPECT_NEAR(radius, RadiusAtDepth(kind.height, 2.5, 5.0), 3e-3);
        ExpectStamp(*grid, tip, radius, 10, kind.height, 5e-3);
        EXPECT_EQ(monitor.at, std::vector<float>{radius});
    }
}

TEST(ToolOnGrid, CutAtPointAtAndAboveTheTop)
{
    RecordingMonitor monitor;
    mcBallNoseTool ball(Millimetres(10));
    auto grid = FlatGrid(21, 10);
    ASSERT_TRUE(ball.PrepareForProjection(grid.get(), &monitor, true, 0.0f));
    EXPECT_EQ(ball.CutAtPoint({10, 10, 10.5}, 10, true, grid.get()), 0.0f);
    // At the top the ball cuts with its tip's own radius, next to none, and lowers nothing.
    EXPECT_LT(ball.CutAtPoint({10, 10, 10}, 10, true, grid.get()), 0.1f);
    EXPECT_TRUE(monitor.at.empty());

    // An end mill's tip is its full width; at the top it lowers nothing either.
    mcEndMillTool mill(Millimetres(10));
    ASSERT_TRUE(mill.PrepareForProjection(grid.get(), &monitor, true, 0.0f));
    EXPECT_EQ(mill.CutAtPoint({10, 10, 10}, 10, true, grid.get()), 5.0f);
    EXPECT_TRUE(monitor.at.empty());
    ExpectStamp(
        *grid, {10, 10, 10}, 0, 10, [](double) { return 0.0; }, 0);
}

TEST(ToolOnGrid, CuttingKeepsHolesAndTheGridsEdgesAndForgetsTheRange)
{
    mcEndMillTool mill(Millimetres(10));
    auto grid = FlatGrid(21, 10);
    grid->SetHeight(1, 1, N);
    grid->SetHeight(2, 2, 12);
    float low = 0, high = 0;
    ASSERT_TRUE(grid->GetMinMaxZ(low, high));
    ASSERT_EQ(high, 12.0f);
    ASSERT_TRUE(mill.PrepareForProjection(grid.get(), nullptr, true, 0.0f));
    // Half off the grid's corner.
    EXPECT_EQ(mill.CutAtPoint({0, 0, 6}, 10, true, grid.get()), 5.0f);
    EXPECT_EQ(grid->Get(1, 1), N);
    EXPECT_EQ(grid->Get(0, 0), 6.0f);
    EXPECT_EQ(grid->Get(3, 4), 6.0f);
    EXPECT_EQ(grid->Get(4, 4), 10.0f);
    EXPECT_EQ(grid->Get(2, 2), 6.0f);
    // The cached range went with the cut.
    ASSERT_TRUE(grid->GetMinMaxZ(low, high));
    EXPECT_EQ(high, 10.0f);

    // Wholly outside: the radius is answered and nothing is touched.
    auto before = grid->Clone(true);
    EXPECT_EQ(mill.CutAtPoint({-30, 10, 0}, 10, true, grid.get()), 5.0f);
    for (int i = 0; i < 21 * 21; ++i)
        ASSERT_EQ(grid->GetData()[i], before->GetData()[i]);
}

TEST(ToolOnGrid, WhichMovesAreSweptAndWhichStepped)
{
    struct Case {
        const char* name;
        bool endMill;
        gePoint3 from, to;
        bool cutStart;
        size_t stamps; // points cut
        size_t bands;  // swept bands
    } const cases[] = {
        {"end mill, long and level", true, {10, 20, 7}, {30, 20, 7}, true, 21, 0},
        {"ball, long and level", false, {10, 20, 7}, {30, 20, 7}, true, 2, 1},
        {"ball, long and level, no start", false, {10, 20, 7}, {30, 20, 7}, false, 1, 1},
        {"ball, shorter than 5 cells", false, {10, 20, 7}, {14.5, 20, 7}, true, 6, 0},
        {"ball, long but sloping", false, {10, 20, 7}, {30, 20, 6.99}, false, 20, 0},
        {"ball, 1.2 cells: one step", false, {10, 20, 7}, {11.2, 20, 7}, true, 2, 0},
        {"end mill, 1.2 cells, no start", true, {10, 20, 7}, {11.2, 20, 7}, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<mcTool> tool;
        if (c.endMill)
            tool = std::make_unique<mcEndMillTool>(Millimetres(4));
        else
            tool = std::make_unique<mcBallNoseTool>(Millimetres(4));
        auto grid = FlatGrid(41, 10);
        RecordingMonitor monitor;
        ASSERT_TRUE(tool->PrepareForProjection(grid.get(), &monitor, true, 0.0f));
        tool->CutAlong(c.from, c.to, c.cutStart, 10, true, grid.get());
        EXPECT_EQ(monitor.at.size(), c.stamps);
        EXPECT_EQ(monitor.along.size(), c.bands);
    }
}

TEST(ToolOnGrid, ASweptMoveCutsTheTrenchOfTheTool)
{
    // A diagonal level move of a ball nose: every cell ends at the ball's depth
    // at its distance from the move (the ends rounded by the stamps there).
    mcBallNoseTool ball(Millimetres(8));
    auto grid = FlatGrid(61, 10);
    RecordingMonitor monitor;
    ASSERT_TRUE(ball.PrepareForProjection(grid.get(), &monitor, true, 0.0f));
    const gePoint3 from(10.3, 12.1, 7), to(48.6, 40.2, 7);
    ball.CutAlong(from, to, true, 10, true, grid.get());
    ASSERT_EQ(monitor.along.size(), 1u);
    const double width = monitor.along[0];
    EXPECT_NEAR(width, std::sqrt(16.0 - 1.0), 2e-3);
    int wrong = 0;
    for (int r = 0; r < 61; ++r)
        for (int c = 0; c < 61; ++c) {
            const double ux = to.x - from.x, uy = to.y - from.y;
            const double t = std::clamp(((c - from.x) * ux + (r - from.y) * uy) / (ux * ux + uy * uy), 0.0, 1.0);
            const double d = std::hypot(c - (from.x + t * ux), r - (from.y + t * uy));
            const double expected = d <= width ? std::min(10.0, 7 + BallHeight(4, d)) : 10.0;
            if (std::fabs(grid->Get(c, r) - expected) > 5e-3 && ++wrong <= 5)
                ADD_FAILURE() << "cell (" << c << ", " << r << "): " << grid->Get(c, r) << " not " << expected;
        }
}

TEST(ToolOnGrid, AStepLongerThanACellRoundsToWholeSteps)
{
    // 3.4 cells: three steps, each stamp lowering the cell under it to the tip.
    mcEndMillTool mill(Millimetres(0.2));
    auto grid = FlatGrid(20, 10);
    ASSERT_TRUE(mill.PrepareForProjection(grid.get(), nullptr, true, 0.0f));
    mill.CutAlong({5, 5, 6}, {8.4, 5, 3}, true, 10, true, grid.get());
    // Stamps at x 5, 6.1333, 7.2667 and 8.4 with z 6, 5, 4 and 3; each 0.1 wide
    // hits the cell only when it stands on it.
    EXPECT_EQ(grid->Get(5, 5), 6.0f);
    EXPECT_EQ(grid->Get(6, 5), 10.0f);
    EXPECT_EQ(grid->Get(7, 5), 10.0f);
    EXPECT_EQ(grid->Get(8, 5), 10.0f);

    auto grid2 = FlatGrid(20, 10);
    ASSERT_TRUE(mill.PrepareForProjection(grid2.get(), nullptr, true, 0.0f));
    mill.CutAlong({5, 5, 6}, {8, 5, 3}, false, 10, true, grid2.get());
    EXPECT_EQ(grid2->Get(5, 5), 10.0f); // no start stamp
    EXPECT_EQ(grid2->Get(6, 5), 5.0f);
    EXPECT_EQ(grid2->Get(7, 5), 4.0f);
    EXPECT_EQ(grid2->Get(8, 5), 3.0f);
}

namespace {

// Rough heights with holes on cells of an awkward size away from the origin, so that cell
// distances round as on real grids; and the same heights on unit cells from the origin, where
// cells lie exactly at a whole radius.
std::vector<std::unique_ptr<cmMeshModel>> RoughReliefs()
{
    std::vector<std::unique_ptr<cmMeshModel>> grids;
    grids.push_back(std::make_unique<cmMeshModel>(geBox2(gePoint2(-3.3, 7.1), gePoint2(11.5, 21.9)), 0.37f));
    grids.push_back(FlatGrid(41, 0));
    for (auto& grid : grids)
        for (int r = 0; r < grid->GetRows(); ++r)
            for (int c = 0; c < grid->GetColumns(); ++c) {
                const bool hole = (c * 7 + r * 3) % 23 == 0;
                grid->SetHeight(c, r, hole ? N : float(2 * std::sin(c * 0.9) * std::cos(r * 0.4) + 0.05 * (c % 7)));
            }
    return grids;
}

// A point of the grid at fractions of its extent.
gePoint2 At(const cmMeshModel& grid, double fx, double fy)
{
    return {grid.GetOriginX() + fx * grid.GetColumns() * grid.GetCellSizeX(),
            grid.GetOriginY() + fy * grid.GetRows() * grid.GetCellSizeY()};
}

} // namespace

TEST(ToolOnGrid, ASquareOfCellsAnswersAsItsCellsOneByOne)
{
    // The loops pass over cells that cannot change the contact or the cut. Each cell's own
    // answer, asked alone (a contact starting from none, a cut into a cell set far above),
    // cannot be passed over, so the square must answer exactly as its cells one by one.
    const double fractions[][2] = {{0.5, 0.5}, {0.31, 0.77}, {0.02, 0.6}, {0.97, 0.99}, {-0.05, 0.4}};
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<mcTool> tool = kind.make();
        for (const auto& grid : RoughReliefs()) {
            const double cell = grid->GetCellSizeX();
            for (const auto& f : fractions) {
                const gePoint2 p = At(*grid, f[0], f[1]);
                SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
                int column = 0, row = 0;
                double fx = 0, fy = 0;
                grid->GetCellAndFraction(p.x, p.y, column, row, fx, fy);
                mcCellRange columns, rows;
                ASSERT_TRUE(mcTool::ClipCellSquare(column, row, int(5 / cell) + 1, grid.get(), columns, rows));
                for (double radiusSquared : {25.0, 3.1 * 3.1, 9.0 * cell * cell}) {
                    for (float start : {N, 0.25f}) {
                        float expected = start;
                        for (int r = rows.first; r <= rows.last; ++r)
                            for (int c = columns.first; c <= columns.last; ++c) {
                                const float one =
                                    tool->GetCellContactHeight(p, N, {c, c}, {r, r}, radiusSquared, grid.get());
                                if (one != N)
                                    expected = expected == N ? one : std::max(expected, one);
                            }
                        EXPECT_EQ(tool->GetCellContactHeight(p, start, columns, rows, radiusSquared, grid.get()),
                                  expected)
                            << "radius squared " << radiusSquared << ", start " << start;
                    }
                    for (float z : {-1.0f, 0.5f}) {
                        // A cell set far above takes the stamp's own height at that cell.
                        const gePoint3 tip(p.x, p.y, z);
                        constexpr float kHigh = 1e6f;
                        std::unique_ptr<cmMeshModel> whole = grid->Clone(true), oneByOne = grid->Clone(true);
                        bool changed = false;
                        for (int r = rows.first; r <= rows.last; ++r)
                            for (int c = columns.first; c <= columns.last; ++c) {
                                const float before = grid->Get(c, r);
                                oneByOne->SetHeight(c, r, kHigh);
                                tool->CutGrid(tip, {c, c}, {r, r}, radiusSquared, oneByOne.get());
                                const float stamp = oneByOne->Get(c, r);
                                const bool lower = stamp != kHigh && before != N && stamp < before;
                                oneByOne->SetHeight(c, r, lower ? stamp : before);
                                changed |= lower;
                            }
                        EXPECT_EQ(tool->CutGrid(tip, columns, rows, radiusSquared, whole.get()), changed);
                        int wrong = 0;
                        for (int r = 0; r < grid->GetRows(); ++r)
                            for (int c = 0; c < grid->GetColumns(); ++c)
                                if (whole->Get(c, r) != oneByOne->Get(c, r) && ++wrong <= 3)
                                    ADD_FAILURE()
                                        << "cut at z " << z << ", radius squared " << radiusSquared << ": cell (" << c
                                        << ", " << r << ") " << whole->Get(c, r) << " not " << oneByOne->Get(c, r);
                    }
                }
            }
        }
    }
}

TEST(ToolOnGrid, ContactHeightsOfManyPointsAreThoseOfEachPoint)
{
    mcBallNoseTool ball(Millimetres(4));
    auto grid = std::move(RoughReliefs()[0]);
    ASSERT_TRUE(ball.PrepareForProjection(grid.get(), nullptr, true, -2.0f));
    std::vector<gePoint2> points;
    for (int j = -2; j < 60; ++j)
        for (int i = -2; i < 60; ++i)
            points.push_back(At(*grid, i / 57.0, j / 57.0));
    for (bool outside : {false, true}) {
        std::vector<float> heights(points.size(), 0.0f);
        ball.GetContactHeights(points, outside, grid.get(), heights);
        for (size_t k = 0; k < points.size(); ++k)
            ASSERT_EQ(heights[k], ball.GetContactHeight(points[k], outside, grid.get())) << "point " << k;
    }
}

// The contact of wide tools over random grids, bit for bit against the plain loop: every cell of
// the square in the loop's order (the point's row, the rows below it, then those above, each
// from its first column), each cell's own answer counted when it beats the contact so far.
TEST(ToolOnGrid, WideToolsRestExactlyAsThePlainLoopOverRandomGrids)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<float> height(-3.0f, 3.0f), unit(0.0f, 1.0f);
    std::vector<std::unique_ptr<mcTool>> tools;
    tools.push_back(std::make_unique<mcBallNoseTool>(Millimetres(6)));
    tools.push_back(std::make_unique<mcBallNoseTool>(Millimetres(12)));
    tools.push_back(std::make_unique<mcEndMillTool>(Millimetres(6)));
    tools.push_back(std::make_unique<mcVBitTool>(90.0, Millimetres(8)));
    for (int g = 0; g < 3; ++g) {
        const float cell = g == 0 ? 0.1f : g == 1 ? 0.137f : 0.25f;
        const gePoint2 origin(-7.3 * g, 11.9 * g);
        auto grid = std::make_unique<cmMeshModel>(geBox2(origin, origin + gePoint2(16.0, 14.0)), cell);
        // Smooth, rough, then stepped and full of holes.
        for (int r = 0; r < grid->GetRows(); ++r)
            for (int c = 0; c < grid->GetColumns(); ++c) {
                const float smooth = 2.0f * std::sin(c * cell * 0.4f) * std::cos(r * cell * 0.3f);
                const float z = g == 0 ? smooth : g == 1 ? smooth + 0.3f * height(random) : std::round(height(random));
                grid->SetHeight(c, r, g == 2 && unit(random) < 0.2f ? N : z);
            }
        for (const auto& tool : tools) {
            SCOPED_TRACE(std::to_string(g) + " " + std::to_string(tool->GetRadius(true)));
            const double radius = tool->GetRadius(true);
            for (int k = 0; k < 12; ++k) {
                const gePoint2 p = At(*grid, unit(random) * 1.1 - 0.05, unit(random) * 1.1 - 0.05);
                int column = 0, row = 0;
                double fx = 0, fy = 0;
                grid->GetCellAndFraction(p.x, p.y, column, row, fx, fy);
                mcCellRange columns, rows;
                if (!mcTool::ClipCellSquare(column, row, int(radius / cell) + 1, grid.get(), columns, rows))
                    continue;
                const double radiusSquared = radius * radius;
                for (float start : {N, -1.0f}) {
                    float expected = start == N ? -99999.0f : start;
                    auto visit = [&](int r) {
                        for (int c = columns.first; c <= columns.last; ++c) {
                            const float one =
                                tool->GetCellContactHeight(p, N, {c, c}, {r, r}, radiusSquared, grid.get());
                            if (one != N && one > expected)
                                expected = one;
                        }
                    };
                    const int middle = std::clamp(int(std::round((p.y - grid->GetOriginY()) / grid->GetCellSizeY())),
                                                  rows.first, rows.last);
                    for (int r = middle; r >= rows.first; --r)
                        visit(r);
                    for (int r = middle + 1; r <= rows.last; ++r)
                        visit(r);
                    if (expected == -99999.0f)
                        expected = N;
                    const float square = tool->GetCellContactHeight(p, start, columns, rows, radiusSquared, grid.get());
                    EXPECT_EQ(std::bit_cast<uint32_t>(square), std::bit_cast<uint32_t>(expected))
                        << square << " not " << expected << " at " << p.x << ", " << p.y;
                }
            }
        }
    }
}

TEST(ToolShape, SixtyOneSamplesTheTipThenFiveInterleavedRings)
{
    const mcBallNoseTool ball(Millimetres(12.0));
    const mcToolShape shape(ball, true);
    const std::vector<gePoint3>& samples = shape.GetSamples();
    ASSERT_EQ(samples.size(), 61u);
    EXPECT_EQ(samples[0], gePoint3(0, 0, 0));
    const int counts[5] = {16, 14, 12, 10, 8};
    const double radius = 6.0;
    size_t at = 1;
    double start = 0.0;
    for (int k = 0; k < 5; ++k) {
        const double ring = 0.999 * radius - k * radius / 6.0;
        const double step = 2.0 * 3.14159265358979323846 / counts[k];
        // Half a step of its own further round than the ring before it started.
        start += step / 2.0;
        for (int i = 0; i < counts[k]; ++i, ++at) {
            const gePoint3& p = samples[at];
            SCOPED_TRACE(at);
            EXPECT_NEAR(std::hypot(p.x, p.y), ring, 1e-9);
            EXPECT_NEAR(p.x, ring * std::cos(start + i * step), 1e-9);
            EXPECT_NEAR(p.y, ring * std::sin(start + i * step), 1e-9);
            EXPECT_NEAR(p.z, ball.GetProfileHeight(static_cast<float>(ring), true), 1e-6);
        }
    }
    // A ball's profile rises towards its rim.
    EXPECT_GT(samples[1].z, samples[60].z);
}
