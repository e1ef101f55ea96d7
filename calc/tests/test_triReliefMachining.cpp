// Relief machining on small reliefs: where the levels of Z-level roughing cut for every Z origin
// and both level strategies, the islands and the end of the levels, the raster roughing's depth
// passes, the boundary offsets of the modes, the working grid's floor, and the helpers' edges.
#include "calc/relief/triReliefMachiningManager.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calc/models/triModel.h"
#include "components/cmMeshModel.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr float kNoValue = 9999999.0f;
constexpr double kThickness = 18.0;
constexpr double kStepdown = 3.0;
constexpr double kFlatRadius = 3.0;
constexpr double kStepover = 2.4;

std::unique_ptr<kdContour> Rect(double x0, double y0, double x1, double y1)
{
    return contourtest::PolylineThrough({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true, 0.001);
}

std::unique_ptr<kdContourGroup> RectGroup(double x0, double y0, double x1, double y1)
{
    auto group = std::make_unique<kdContourGroup>();
    group->AddContour(Rect(x0, y0, x1, y1));
    return group;
}

// The start and end of every cutting move (feeds, and arcs as their feeds), children included.
void CollectFeeds(const mcToolpath& toolpath, std::vector<mcMovePoint4>& points)
{
    if (const auto* composite = dynamic_cast<const mcCompositeToolpath*>(&toolpath)) {
        for (int i = 0; i < composite->GetCount(); ++i)
            CollectFeeds(*composite->GetChild(i), points);
        return;
    }
    for (const uint8_t* r = toolpath.GetMoves(); r; r = NextMoveRecord(r, mcMoveAbilities{})) {
        if (GetRecordType(r) != mrFeed)
            continue;
        points.push_back(GetRecordStart(r));
        points.push_back(GetRecordEnd(r));
    }
}

std::vector<mcMovePoint4> Feeds(const mcToolpath& toolpath)
{
    std::vector<mcMovePoint4> points;
    CollectFeeds(toolpath, points);
    return points;
}

// The feeds' heights, to a micrometre.
std::set<long> FeedLevels(const mcToolpath& toolpath)
{
    std::set<long> levels;
    for (const mcMovePoint4& p : Feeds(toolpath))
        levels.insert(std::lround(p.z * 1000.0));
    return levels;
}

geBox2 FeedExtent(const mcToolpath& toolpath)
{
    geBox2 box;
    for (const mcMovePoint4& p : Feeds(toolpath))
        box.extend(p.x, p.y);
    return box;
}

// Records the texts; answers cancel from the percentage cancelAt on.
class RecordingProgress : public utProgressBar {
public:
    std::vector<std::string> texts;
    std::vector<int> percents;
    int cancelAt = 1000;
    bool SetPercentProgress(int percent) override
    {
        percents.push_back(percent);
        return !IsCancelled();
    }
    bool StepProgress() override { return !IsCancelled(); }
    bool IsCancelled() override { return !percents.empty() && percents.back() >= cancelAt; }
    void SetText(const std::string& text, bool) override { texts.push_back(text); }
};

class ReliefMachining : public ::testing::Test {
protected:
    ReliefMachining()
    {
        kdProgress::SetSuppressed(true);
        mcToolData data;
        data.m_inMM = true;
        data.m_diameter = 2 * kFlatRadius;
        data.m_stepover = kStepover;
        data.m_stepdown = kStepdown;
        tool = std::make_unique<mcEndMillTool>(data);
        SetOrigin(mcMaterialBlock::ZSurface);
    }
    ~ReliefMachining() override { kdProgress::SetSuppressed(false); }

    // The job's block is thinner than the stock the roughing is given: the side's block stands in
    // for it while a side is calculated.
    void SetOrigin(int zOrigin)
    {
        job.SetBlock(true, 60, 40, 10, 0, {0, 0}, zOrigin);
        mcMaterialBlock stock;
        stock.SetBlock(true, 60, 40, kThickness, 0, {0, 0}, zOrigin);
        box = stock.GetBox();
    }
    double Top() const { return box.max.z; }
    double Bottom() const { return box.min.z; }

    // A 60 x 40 relief at cell size 1 on the stock's bottom, flat at the height, with a block of
    // the block height over [20, 40] x [12, 28] when that is above 0.
    std::unique_ptr<cmMeshModel> Relief(float height, float blockHeight = 0.0f) const
    {
        auto grid = std::make_unique<cmMeshModel>(60, 40, 60.0, 40.0);
        grid->SetOrigin(0.0f, 0.0f, static_cast<float>(Bottom()));
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 60; ++c)
                grid->SetHeight(c, r, blockHeight > 0 && c >= 20 && c < 40 && r >= 12 && r < 28 ? blockHeight : height);
        return grid;
    }

    std::unique_ptr<mcToolpath> Rough(const cmMeshModel& relief, bool zLevel, int strategy, int mode = 6,
                                      const kdContourGroup* boundary = nullptr, double allowance = 0.0,
                                      const triMC_HintList* hints = nullptr, int profile = 0)
    {
        std::unique_ptr<kdContourGroup> whole = RectGroup(0, 0, 60, 40);
        triReliefMachiningManager manager(&relief, box, mode, boundary ? boundary : whole.get(),
                                          static_cast<float>(Bottom()), margins, nullptr, nullptr, nullptr, nullptr,
                                          hints);
        if (!manager.Calculate(tool.get(), allowance, 0.0, 5.0, 0.05, zLevel, strategy, profile))
            return nullptr;
        std::unique_ptr<k3dDrawable> result = manager.TakeResult(0);
        // Listed in the 3D view, hidden, until its caller registers it.
        EXPECT_TRUE(k3dDisplayList::Get().Contains(result.get()));
        EXPECT_FALSE(k3dDisplayList::Get().IsShown(result.get()));
        k3dDisplayList::Get().Remove(result.get(), false);
        return std::unique_ptr<mcToolpath>(dynamic_cast<mcToolpath*>(result.release()));
    }

    testsupport::ScopedUnits units{true};
    mcMaterialBlock job;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &job; }, {}}};
    std::unique_ptr<mcTool> tool;
    geBox3 box;
    triModelMargins margins;
};

} // namespace

// The offset strategy's level lies at the level's Z for every Z origin, where the raster strategy
// cuts it too (a pocket record's depths are below the surface, the level a job Z).
TEST_F(ReliefMachining, FirstLevelCutsAtTheLevelForEveryZOrigin)
{
    for (int origin : {mcMaterialBlock::ZSurface, mcMaterialBlock::ZMiddle, mcMaterialBlock::ZBottom}) {
        SCOPED_TRACE(origin);
        SetOrigin(origin);
        const mcMaterialBlock before = job;
        auto relief = Relief(1.0f, 13.0f);
        const long level = std::lround((Top() - kStepdown) * 1000.0);
        for (int strategy : {2, 0}) {
            SCOPED_TRACE(strategy);
            std::unique_ptr<mcToolpath> made = Rough(*relief, true, strategy);
            ASSERT_TRUE(made);
            const auto* composite = dynamic_cast<const mcCompositeToolpath*>(made.get());
            ASSERT_TRUE(composite);
            ASSERT_GT(composite->GetCount(), 1);
            EXPECT_EQ(FeedLevels(*composite->GetChild(0)), std::set<long>{level});
            EXPECT_EQ(FeedLevels(*composite->GetChild(1)), std::set<long>{level - 3000});
            for (const mcMovePoint4& p : Feeds(*made))
                ASSERT_LE(p.z, Top() + 1e-6);
        }
        EXPECT_TRUE(job == before); // the side's block was put back
    }
}

TEST_F(ReliefMachining, LevelsClearAroundIslandsAndEndWhereTheReliefCoversThem)
{
    // Relief top 8 above the bottom (Z -10): levels -3, -6 and -9 are cleared whole; at -12 every
    // cell stands above the level and the levels end.
    std::unique_ptr<mcToolpath> flat = Rough(*Relief(8.0f), true, 0);
    ASSERT_TRUE(flat);
    const auto* levels = dynamic_cast<const mcCompositeToolpath*>(flat.get());
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->GetCount(), 3);
    // Mode 6 grows the boundary by the flat radius for the levels: the tool centre reaches it.
    const geBox2 whole = FeedExtent(*levels->GetChild(0));
    EXPECT_NEAR(whole.min.x, 0.0, 0.1);
    EXPECT_NEAR(whole.max.x, 60.0, 0.1);
    EXPECT_NEAR(whole.min.y, 0.0, kStepover);
    EXPECT_NEAR(whole.max.y, 40.0, kStepover);
    // Mode 2 leaves the boundary as it is: the tool's edge stays inside it.
    std::unique_ptr<mcToolpath> inside = Rough(*Relief(8.0f), true, 0, 2);
    ASSERT_TRUE(inside);
    const geBox2 within = FeedExtent(*inside);
    EXPECT_NEAR(within.min.x, kFlatRadius, 0.1);
    EXPECT_NEAR(within.max.x, 60.0 - kFlatRadius, 0.1);

    // A block standing to 10 above the bottom (Z -8): the levels above it run over it, those below
    // keep the tool out of it.
    std::unique_ptr<mcToolpath> island = Rough(*Relief(1.0f, 10.0f), true, 2);
    ASSERT_TRUE(island);
    const auto* around = dynamic_cast<const mcCompositeToolpath*>(island.get());
    ASSERT_TRUE(around);
    ASSERT_EQ(around->GetCount(), 5); // -3 to -15; -18 lies below the bottom + 0.001
    // The tool's edge reaching into the block's outline [20, 40] x [12, 28] by more than 0.1.
    const auto overBlock = [](const mcMovePoint4& p) {
        const double dx = std::max({20.0 - p.x, 0.0, p.x - 40.0});
        const double dy = std::max({12.0 - p.y, 0.0, p.y - 28.0});
        return std::hypot(dx, dy) < kFlatRadius - 0.1;
    };
    for (int i = 0; i < 5; ++i) {
        const std::vector<mcMovePoint4> feeds = Feeds(*around->GetChild(i));
        EXPECT_EQ(std::any_of(feeds.begin(), feeds.end(), overBlock), i < 2) << "level " << i;
    }
}

TEST_F(ReliefMachining, AllowanceAndSafeGapAreChecked)
{
    auto relief = Relief(8.0f);
    std::unique_ptr<kdContourGroup> boundary = RectGroup(0, 0, 60, 40);
    triReliefMachiningManager manager(relief.get(), box, 6, boundary.get(), static_cast<float>(Bottom()), margins,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(manager.GetSideCount(), 1);
    EXPECT_FALSE(manager.Calculate(tool.get(), -0.01, 0, 5, 0.05, true, 0, 0));
    EXPECT_FALSE(manager.Calculate(tool.get(), 0, 0, 0, 0.05, true, 0, 0));
    EXPECT_FALSE(manager.Calculate(nullptr, 0, 0, 5, 0.05, true, 0, 0));
    EXPECT_TRUE(manager.Calculate(tool.get(), 0, 0, 5, 0.05, true, 0, 0));
    EXPECT_NE(manager.GetResult(0), nullptr);
    EXPECT_EQ(manager.GetResult(1), nullptr);
    // An allowance keeps every level that far off the relief: the grown relief ends the levels
    // one earlier (10 above the bottom covers Z -9, so -6 is the last).
    std::unique_ptr<mcToolpath> grown = Rough(*relief, true, 0, 6, nullptr, 2.0);
    ASSERT_TRUE(grown);
    EXPECT_EQ(dynamic_cast<const mcCompositeToolpath*>(grown.get())->GetCount(), 2);
}

TEST_F(ReliefMachining, AStepdownBeyondTheMaterialGivesNothing)
{
    mcToolData data = tool->GetData();
    data.m_stepdown = 20.0;
    tool = std::make_unique<mcEndMillTool>(data);
    EXPECT_EQ(Rough(*Relief(1.0f), true, 0), nullptr);
}

TEST_F(ReliefMachining, RasterRoughingRepeatsDeepPathsAtWholeStepdowns)
{
    std::unique_ptr<kdContourGroup> inside = RectGroup(10, 10, 50, 30);
    // 2 below the top: within 1.05 stepdowns, one pass on the relief.
    std::unique_ptr<mcToolpath> shallow = Rough(*Relief(16.0f), false, 0, 6, inside.get());
    ASSERT_TRUE(shallow);
    EXPECT_EQ(FeedLevels(*shallow), std::set<long>{std::lround((Top() - 2) * 1000)});
    // 7 below the top: passes at 3 and 6 below it, then the path itself.
    std::unique_ptr<mcToolpath> deep = Rough(*Relief(11.0f), false, 0, 6, inside.get());
    ASSERT_TRUE(deep);
    EXPECT_EQ(FeedLevels(*deep), (std::set<long>{std::lround((Top() - 7) * 1000), std::lround((Top() - 6) * 1000),
                                                 std::lround((Top() - 3) * 1000)}));
    // Mode 6 leaves the boundary as it is for rasters.
    const geBox2 extent = FeedExtent(*deep);
    EXPECT_NEAR(extent.min.x, 10.0, 0.1);
    EXPECT_NEAR(extent.max.x, 50.0, 0.1);
    EXPECT_DOUBLE_EQ(deep->GetDouble("_3dToolpathTolerance", 0, false), 0.05);
}

TEST_F(ReliefMachining, UnequalMarginsClipTheGrownBoundaryInY)
{
    std::unique_ptr<kdContourGroup> boundary = RectGroup(0, 0, 60, 40);
    margins.m_useSingleMargin = false;
    margins.m_left = margins.m_right = margins.m_bottom = margins.m_top = 5;
    std::unique_ptr<mcToolpath> even = Rough(*Relief(16.0f), false, 0, 3, boundary.get());
    ASSERT_TRUE(even);
    const geBox2 evenBox = FeedExtent(*even);
    EXPECT_NEAR(evenBox.min.x, -5.0, 0.1);
    EXPECT_NEAR(evenBox.min.y, -5.0, kStepover);

    // Left 5, right 7: d = 6, and the grid (widened in X only) bounds Y to one stepover beyond it.
    margins.m_right = 7;
    margins.m_bottom = margins.m_top = 0;
    std::unique_ptr<mcToolpath> clipped = Rough(*Relief(16.0f), false, 0, 3, boundary.get());
    ASSERT_TRUE(clipped);
    const geBox2 box = FeedExtent(*clipped);
    EXPECT_NEAR(box.min.x, -6.0, 0.1);
    EXPECT_NEAR(box.max.x, 66.0, 0.1);
    EXPECT_GE(box.min.y, -kStepover - 0.01);
    EXPECT_LE(box.max.y, 40 + kStepover + 0.01);
}

TEST(triReliefMachining, BoundaryOffsetByMode)
{
    struct Case {
        int mode;
        bool zLevel;
        bool single;
        double singleMargin, left, right, bottom, top;
        double d;
        bool clip;
    };
    const double r = 3, s = 2.4, a = 0.5;
    const Case cases[] = {
        {3, false, false, 0, 5, 5, 5, 5, 5, false},
        {3, false, false, 0, 5, 7, 5, 5, 6, true},
        {3, true, false, 0, 5, 5, 5, 5, 5 + 1.02 * r, false},
        {3, true, false, 0, 5, 7, 5, 5, 6 + 1.02 * r, true},
        {3, false, true, 4, 0, 0, 0, 0, 4, false},
        {3, true, true, 4, 0, 0, 0, 0, 4 + 1.02 * r, false},
        {3, false, true, 0, 5, 5, 5, 5, 2.02 * r + s + a, false},
        {1, false, true, 0, 0, 0, 0, 0, 2.02 * r + s + a, false},
        {5, true, true, 0, 0, 0, 0, 0, 2.02 * r + s + a, false},
        {2, true, true, 0, 0, 0, 0, 0, 0, false},
        {4, false, true, 0, 0, 0, 0, 0, 0, false},
        {6, false, true, 0, 0, 0, 0, 0, 0, false},
        {6, true, true, 0, 0, 0, 0, 0, r, false},
        {0, true, true, 0, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        triModelMargins m;
        m.m_useSingleMargin = c.single;
        m.m_singleMargin = c.singleMargin;
        m.m_left = c.left;
        m.m_right = c.right;
        m.m_bottom = c.bottom;
        m.m_top = c.top;
        bool clip = !c.clip;
        EXPECT_NEAR(GetBoundaryOffset(c.mode, c.zLevel, m, r, s, a, clip), c.d, 1e-12) << c.mode << " " << c.right;
        EXPECT_EQ(clip, c.clip) << c.mode << " " << c.right;
    }
}

TEST_F(ReliefMachining, TheFloorRaisesCellsBelowItUnlessHintFourKeepsThem)
{
    // Cells 2 below the floor, one without height.
    auto relief = Relief(0.0f);
    relief->SetOrigin(0.0f, 0.0f, static_cast<float>(Bottom() - 2.0));
    relief->SetHeight(3, 3, kNoValue);
    relief->SetHeight(4, 4, 5.0f);
    triMC_HintList keep;
    keep.SetHint(4, 0.0);
    for (const triMC_HintList* hints : std::vector<const triMC_HintList*>{nullptr, &keep}) {
        triReliefMachiningData side(relief.get(), box, 6, nullptr, static_cast<float>(Bottom()), margins, nullptr,
                                    nullptr, nullptr, nullptr, hints);
        const cmMeshModel* grid = side.GetGrid();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(side.GetSideData().GetSideCode(), 0);
        EXPECT_EQ(grid->GetZBase(), static_cast<float>(Bottom()));
        EXPECT_EQ(grid->Get(3, 3), 0.0f);       // no height: the floor, either way
        EXPECT_FLOAT_EQ(grid->Get(4, 4), 3.0f); // the same absolute height
        EXPECT_FLOAT_EQ(grid->Get(0, 0), hints ? -2.0f : 0.0f);
        EXPECT_DOUBLE_EQ(side.GetMaterialThickness(), kThickness);
        EXPECT_EQ(side.GetBoundary(), nullptr);
    }
}

TEST_F(ReliefMachining, TabsAreMergedIntoTheWorkingGridOnly)
{
    auto mesh = std::make_unique<triIndexedTriMesh>(2, 4);
    const float z = static_cast<float>(Bottom() + 9.0);
    mesh->GetVertices()[0] = {10, 10, z};
    mesh->GetVertices()[1] = {20, 10, z};
    mesh->GetVertices()[2] = {20, 20, z};
    mesh->GetVertices()[3] = {10, 20, z};
    mesh->GetFaces()[0] = {{0, 1, 2}, {0, 0, 1}};
    mesh->GetFaces()[1] = {{0, 2, 3}, {0, 0, 1}};
    mesh->InvalidateBounds();
    auto model = std::make_unique<triModel>();
    model->AddMesh(std::move(mesh));
    triModelTabList tabs;
    tabs.Add(std::make_unique<triModelTab>(std::move(model)));
    auto relief = Relief(2.0f);
    triReliefMachiningData side(relief.get(), box, 6, nullptr, static_cast<float>(Bottom()), margins, &tabs, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(side.GetGrid(), nullptr);
    ASSERT_NE(side.GetGridWithoutTabs(), nullptr);
    EXPECT_FLOAT_EQ(side.GetGrid()->Get(15, 15), 9.0f);
    EXPECT_FLOAT_EQ(side.GetGridWithoutTabs()->Get(15, 15), 2.0f);
    EXPECT_FLOAT_EQ(side.GetGrid()->Get(30, 30), 2.0f);
}

TEST_F(ReliefMachining, SideCodesNameTheirProgressText)
{
    EXPECT_EQ(GetSideProgressText(7), "*INVALID SIDE*");
    EXPECT_EQ(GetSideProgressText(-1), "*INVALID SIDE*");
    EXPECT_EQ(GetSideToolpathName(7), "");
    EXPECT_NE(GetSideToolpathName(0), "");
    auto relief = Relief(8.0f);
    std::unique_ptr<kdContourGroup> boundary = RectGroup(0, 0, 60, 40);
    triReliefMachiningData side(relief.get(), box, 6, boundary.get(), static_cast<float>(Bottom()), margins, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
    side.GetSideData().SetSideCode(7);
    side.GetSideData().SetHomeA(30.0);
    RecordingProgress progress;
    // A home below the safe height (top + 5) is raised to it.
    std::unique_ptr<mcToolpath> made =
        CalculateReliefSide(&side, tool.get(), 0, 0, 5, 0.05, true, 0, 0, gePoint3(10, 20, 1), &progress);
    ASSERT_TRUE(made);
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts.front(), "*INVALID SIDE*");
    EXPECT_EQ(made->GetName(), "");
    const mcToolpathPosData& pos = made->GetPosData();
    EXPECT_FLOAT_EQ(pos.GetHomeX(), 10.0f);
    EXPECT_FLOAT_EQ(pos.GetHomeY(), 20.0f);
    EXPECT_FLOAT_EQ(pos.GetHomeZ(), static_cast<float>(Top() + 5.0));
    EXPECT_FLOAT_EQ(pos.GetHomeA(), 30.0f);
    EXPECT_DOUBLE_EQ(pos.GetSafeZGap(), 5.0);
}

TEST(triReliefMachining, CreateBoxRasterLinesEdges)
{
    SetMetric(true);
    const geBox2 box(gePoint2(0, 0), gePoint2(40, 30));
    ASSERT_NE(CreateBoxRasterLines(box, 0.0, 0.0, true), nullptr);
    EXPECT_TRUE(CreateBoxRasterLines(box, 0.0, 0.0, true)->IsEmpty());
    EXPECT_EQ(CreateBoxRasterLines(box, -1.0, 0.0, true), nullptr);
    EXPECT_EQ(CreateBoxRasterLines(box, 40.001, 0.0, true), nullptr);
    EXPECT_EQ(CreateBoxRasterLines(geBox2(), 1.0, 0.0, true), nullptr);

    // m = 1.01 x 25: a spacing of the larger side gives truncate(50.5 / 40) + 1 = 2 lines.
    std::unique_ptr<kdContourGroup> two = CreateBoxRasterLines(box, 40.0, 0.0, false);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetCount(), 2);

    // At 90 degrees the lines run along +Y, stepping along -X; zigzag reverses every second one.
    std::unique_ptr<kdContourGroup> lines = CreateBoxRasterLines(box, 10.0, 90.0, true);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->GetCount(), 6); // truncate(50.5 / 10) + 1
    const double m = 1.01 * 25.0;
    int i = 0;
    for (const kdContour* line : lines->GetContourList()) {
        const gePoint3 s = line->StartPoint(), e = line->EndPoint();
        EXPECT_NEAR(s.x, 20 + m - 10 * i, 1e-9);
        EXPECT_NEAR(e.x, s.x, 1e-9);
        EXPECT_NEAR(i % 2 ? s.y : e.y, 15 + m, 1e-9);
        EXPECT_NEAR(i % 2 ? e.y : s.y, 15 - m, 1e-9);
        EXPECT_EQ(line->GetId(), -1);
        ++i;
    }
}

TEST(triReliefMachining, IslandsAtALevel)
{
    cmMeshModel grid(20, 20, 20.0, 20.0);
    grid.SetOrigin(100.0f, 50.0f, 10.0f);
    grid.Reset(0.0f);
    // Four cells above 10 + 3: too few for islands.
    for (int c = 2; c < 4; ++c)
        for (int r = 2; r < 4; ++r)
            grid.SetHeight(c, r, 5.0f);
    EXPECT_EQ(FindIslandsAtLevel(grid, 13.0), nullptr);
    // Two more cells apart and without height, and a single one: two islands, the single cell
    // (an area of 1, below the islands' minimum of 1.5) left out.
    grid.SetHeight(10, 10, kNoValue);
    grid.SetHeight(11, 10, kNoValue);
    grid.SetHeight(15, 16, 5.0f);
    std::unique_ptr<kdContourGroup> islands = FindIslandsAtLevel(grid, 13.0);
    ASSERT_NE(islands, nullptr);
    ASSERT_EQ(islands->GetCount(), 2);
    // Each cell's square is centred on its sample: samples at 102 and 103, and at 110 and 111.
    geBox2 all;
    islands->GetBounds(all);
    EXPECT_NEAR(all.min.x, 101.5, 1e-6);
    EXPECT_NEAR(all.min.y, 51.5, 1e-6);
    EXPECT_NEAR(all.max.x, 111.5, 1e-6);
    EXPECT_NEAR(all.max.y, 60.5, 1e-6);
    // At the cells' own top nothing stands above the level.
    grid.SetHeight(10, 10, 5.0f);
    grid.SetHeight(11, 10, 5.0f);
    EXPECT_EQ(FindIslandsAtLevel(grid, 15.0), nullptr);
    EXPECT_EQ(FindIslandsAtLevel(cmMeshModel(), 0.0), nullptr);
}

TEST(triReliefMachining, SplitIntoDepthPassesRaisesCopiesToEachStepdown)
{
    geBox3 material(gePoint3(0, 0, -10), gePoint3(50, 50, 0));
    kdContourGroup path;
    path.AddContour(contourtest::PolylineThrough({{0, 0, -1}, {10, 0, -7}, {20, 0, -7}, {30, 0, -1}}, false, 0.001));
    std::unique_ptr<kdContourGroup> passes = SplitIntoDepthPasses(path, 3.0, 7.0, 0.001, material);
    ASSERT_NE(passes, nullptr);
    ASSERT_EQ(passes->GetCount(), 3);
    std::vector<double> lowest;
    for (const kdContour* c : passes->GetContourList()) {
        const geBox3 b = c->GetBounds3D();
        lowest.push_back(b.min.z);
    }
    EXPECT_EQ(lowest, (std::vector<double>{-3, -6, -7}));
    EXPECT_EQ(SplitIntoDepthPasses(path, 7.0, 7.0, 0.001, material)->GetCount(), 1);
    EXPECT_EQ(SplitIntoDepthPasses(path, 0.0, 7.0, 0.001, material)->GetCount(), 1);
}

TEST_F(ReliefMachining, ACancelBetweenLevelsLeavesNoToolpath)
{
    auto relief = Relief(1.0f, 10.0f);
    std::unique_ptr<kdContourGroup> boundary = RectGroup(0, 0, 60, 40);
    triReliefMachiningData side(relief.get(), box, 6, boundary.get(), static_cast<float>(Bottom()), margins, nullptr,
                                nullptr, nullptr, nullptr, nullptr);
    RecordingProgress progress;
    ASSERT_TRUE(CalculateReliefSide(&side, tool.get(), 0, 0, 5, 0.05, true, 0, 0, gePoint3(), &progress));
    // Five levels from -3 to -15 (-18 lies below the bottom + 0.001): 50 + counter / 5 x 50 each.
    EXPECT_EQ(progress.percents, (std::vector<int>{1, 60, 70, 80, 90, 100}));
    progress.percents.clear();
    progress.cancelAt = 70;
    EXPECT_EQ(CalculateReliefSide(&side, tool.get(), 0, 0, 5, 0.05, true, 2, 0, gePoint3(), &progress), nullptr);
    EXPECT_EQ(progress.percents.back(), 70); // the second level was not made
}

TEST_F(ReliefMachining, RasterRoughingWithoutBoundaryCoversTheGrid)
{
    auto relief = Relief(16.0f);
    triReliefMachiningManager manager(relief.get(), box, 6, nullptr, static_cast<float>(Bottom()), margins, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(manager.Calculate(tool.get(), 0.0, 0.0, 5.0, 0.05, false, 0, 0));
    const auto* made = dynamic_cast<const mcToolpath*>(manager.GetResult(0));
    ASSERT_TRUE(made);
    const geBox2 extent = FeedExtent(*made);
    EXPECT_LE(extent.min.x, 0.0);
    EXPECT_GE(extent.max.x, 60.0);
    EXPECT_LE(extent.min.y, 0.0);
    EXPECT_GE(extent.max.y, 40.0);
    for (const mcMovePoint4& p : Feeds(*made))
        ASSERT_GE(p.z, Bottom() - 1e-6);
}

// The calculation's window is titled with text 339; Cancel in it ends the calculation without a
// result.
TEST_F(ReliefMachining, CancelInTheProgressWindowLeavesNoResult)
{
    struct Window : utProgressWindow {
        std::vector<std::string>* titles;
        int* calls;
        bool SetPercentProgress(int) override { return ++*calls < 3; }
        bool StepProgress() override { return true; }
        bool IsCancelled() override { return *calls >= 3; }
        void SetText(const std::string&, bool) override {}
        bool SetRange(int, int, int, bool, bool) override { return true; }
        void SetPosition(int, bool) override {}
        void Step() override {}
        void PumpMessages() override {}
    };
    std::vector<std::string> titles;
    int calls = 0;
    testsupport::ScopedProgressWindowHooks windows{{[&](const std::string& title, bool, bool, int) {
        titles.push_back(title);
        auto window = std::make_unique<Window>();
        window->titles = &titles;
        window->calls = &calls;
        return std::unique_ptr<utProgressWindow>(std::move(window));
    }}};
    auto relief = Relief(1.0f, 10.0f);
    std::unique_ptr<kdContourGroup> boundary = RectGroup(0, 0, 60, 40);
    triReliefMachiningManager manager(relief.get(), box, 6, boundary.get(), static_cast<float>(Bottom()), margins,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(manager.Calculate(tool.get(), 0.0, 0.0, 5.0, 0.05, true, 2, 0));
    EXPECT_EQ(titles, std::vector<std::string>{LoadStringId(339)});
    EXPECT_EQ(manager.GetResult(0), nullptr);
}

// The profile of a raster level runs around the region first, last or not at all: along the
// boundary's left side (mode 6 puts the tool centre on it) in one feed over the whole height.
TEST_F(ReliefMachining, RasterLevelsTakeTheirProfileFirstLastOrNot)
{
    const auto profileFeeds = [](const mcToolpath& level) {
        std::vector<size_t> at;
        const std::vector<mcMovePoint4> feeds = Feeds(level);
        for (size_t k = 0; k + 1 < feeds.size(); k += 2)
            if (std::fabs(feeds[k].x) < 0.01 && std::fabs(feeds[k + 1].x) < 0.01 &&
                std::fabs(feeds[k].y - feeds[k + 1].y) > 30.0)
                at.push_back(k / 2);
        return std::make_pair(at, feeds.size() / 2);
    };
    for (int profile : {0, 1, 2}) {
        SCOPED_TRACE(profile);
        std::unique_ptr<mcToolpath> made = Rough(*Relief(8.0f), true, 0, 6, nullptr, 0.0, nullptr, profile);
        ASSERT_TRUE(made);
        const auto [at, count] = profileFeeds(*dynamic_cast<const mcCompositeToolpath*>(made.get())->GetChild(0));
        if (profile == 2) {
            EXPECT_TRUE(at.empty());
            continue;
        }
        ASSERT_EQ(at.size(), 1u);
        if (profile == 0)
            EXPECT_LT(at[0], 4u); // the ring comes before any raster line
        else
            EXPECT_GT(at[0], count - 5); // and after them all
    }
}

namespace {

// The raised samples of a level that have a sample beside them below it, where a tool beside the
// relief comes nearest: (x, y) in the relief's own coordinates, in buckets of a given size.
class RaisedEdge {
public:
    RaisedEdge(const cmMeshModel& relief, double level, double bucket) : m_bucket(bucket)
    {
        const auto raised = [&](int c, int r) {
            return c >= 0 && r >= 0 && c < relief.GetColumns() && r < relief.GetRows() &&
                   relief.GetZBase() + relief.Get(c, r) >= level;
        };
        for (int r = 0; r < relief.GetRows(); ++r)
            for (int c = 0; c < relief.GetColumns(); ++c)
                if (raised(c, r) && !(raised(c - 1, r) && raised(c + 1, r) && raised(c, r - 1) && raised(c, r + 1))) {
                    const gePoint2 p = relief.CellToWorld(c, r);
                    m_buckets[Key(p.x, p.y)].push_back(p);
                }
    }

    // The distance from the segment to the nearest sample, as far as one bucket reaches.
    double Nearest(const mcMovePoint4& a, const mcMovePoint4& b) const
    {
        double nearest = m_bucket;
        const gePoint2 from(a.x, a.y), to(b.x, b.y);
        for (long i = Index(std::min(a.x, b.x)) - 1; i <= Index(std::max(a.x, b.x)) + 1; ++i)
            for (long j = Index(std::min(a.y, b.y)) - 1; j <= Index(std::max(a.y, b.y)) + 1; ++j) {
                const auto found = m_buckets.find({i, j});
                if (found == m_buckets.end())
                    continue;
                for (const gePoint2& p : found->second)
                    nearest = std::min(nearest, DistanceToSegment(p, from, to));
            }
        return nearest;
    }

private:
    long Index(double v) const { return static_cast<long>(std::floor(v / m_bucket)); }
    std::pair<long, long> Key(double x, double y) const { return {Index(x), Index(y)}; }
    static double DistanceToSegment(const gePoint2& p, const gePoint2& a, const gePoint2& b)
    {
        const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
        const double t = length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }

    double m_bucket;
    std::map<std::pair<long, long>, std::vector<gePoint2>> m_buckets;
};

} // namespace

// Every level keeps the tool's side the allowance off the relief: the tool centre stays at least
// radius + allowance from every sample at or above the level, whatever the cell size. Before, the
// growth was a ball of whole cells (empty for an allowance under 1.5 cells) and the islands ran
// from each sample to the next cell corner: at 0.1 mm cells the passes came within the radius of
// the boss on its left and lower side, and with 0.5 mm asked only 0.33 mm was left.
TEST_F(ReliefMachining, LevelsLeaveTheAllowanceAroundTheRaisedSamples)
{
    // The tool's centre may come nearer by the chords of the region's curves (the raster lines
    // meet the region polygonised at ten times the toolpath tolerance, 0.01 here) and by the
    // Booleans' tolerance (0.01): 0.02 in all.
    constexpr double kToolpathTolerance = 0.001, kSlack = 0.02;
    for (double cell : {0.1, 0.25, 0.5}) {
        // A round boss of radius 6 standing 14 above the bottom and a block [30, 42] x [14, 26]
        // standing 11, on a floor 1 above it; 50 x 40.
        const int columns = static_cast<int>(std::lround(50 / cell)), rows = static_cast<int>(std::lround(40 / cell));
        cmMeshModel relief(columns, rows, 50.0, 40.0);
        relief.SetOrigin(0.0f, 0.0f, static_cast<float>(Bottom()));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const gePoint2 p = relief.CellToWorld(c, r);
                const bool boss = std::hypot(p.x - 14.3, p.y - 20.1) <= 6.0;
                const bool block = p.x >= 30 && p.x <= 42 && p.y >= 14 && p.y <= 26;
                relief.SetHeight(c, r, boss ? 14.0f : block ? 11.0f : 1.0f);
            }
        std::unique_ptr<kdContourGroup> boundary = RectGroup(0, 0, 50, 40);
        for (double allowance : {0.02, 0.1, 0.5})
            for (int strategy : {0, 2}) {
                SCOPED_TRACE(testing::Message()
                             << "cell " << cell << ", allowance " << allowance << ", strategy " << strategy);
                triReliefMachiningManager manager(&relief, box, 6, boundary.get(), static_cast<float>(Bottom()),
                                                  margins, nullptr, nullptr, nullptr, nullptr, nullptr);
                ASSERT_TRUE(manager.Calculate(tool.get(), allowance, 0.0, 5.0, kToolpathTolerance, true, strategy, 0));
                std::unique_ptr<k3dDrawable> result = manager.TakeResult(0);
                k3dDisplayList::Get().Remove(result.get(), false);
                const auto* levels = dynamic_cast<const mcCompositeToolpath*>(result.get());
                ASSERT_TRUE(levels);
                ASSERT_EQ(levels->GetCount(), 5); // -3 to -15: the block stands above the last three
                double nearest = 1e9;
                for (int i = 0; i < levels->GetCount(); ++i) {
                    const std::vector<mcMovePoint4> feeds = Feeds(*levels->GetChild(i));
                    ASSERT_FALSE(feeds.empty());
                    const RaisedEdge edge(relief, feeds.front().z, 2 * (kFlatRadius + allowance));
                    for (size_t k = 0; k + 1 < feeds.size(); k += 2)
                        nearest = std::min(nearest, edge.Nearest(feeds[k], feeds[k + 1]));
                }
                EXPECT_GE(nearest, kFlatRadius + allowance - kSlack);
                // and they clear to within two cells of it
                EXPECT_LT(nearest, kFlatRadius + allowance + 2 * cell);
            }
    }
}
