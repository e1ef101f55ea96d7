#include "calc/creation/mcToolpathProjector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "cad/keEntityGroup.h"
#include "components/cmMeshModel.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/tests/KindMoves.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

mcToolData Millimetres(double diameter)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    return data;
}

// 100 x 100 cells of 1 mm from the origin, every height 2 unless given.
std::unique_ptr<cmMeshModel> FlatGrid(float height = 2.0f, float zBase = 0.0f)
{
    auto grid = std::make_unique<cmMeshModel>(100, 100, 100.0, 100.0);
    grid->SetOrigin(0, 0, zBase);
    grid->Reset(height);
    return grid;
}

std::vector<gePoint3> Points(const kdContour& contour)
{
    std::vector<gePoint3> points;
    for (int i = 0; i < contour.GetSpanCount(); ++i) {
        const kdSpan* span = contour.GetSpan(i);
        if (i == 0)
            points.push_back(span->GetStart());
        points.push_back(span->GetEnd());
    }
    return points;
}

constexpr float kLift = 7.0f;

struct Projection : ::testing::Test {
    mcBallNoseTool ball{Millimetres(4)};
    std::unique_ptr<cmMeshModel> grid = FlatGrid();

    std::unique_ptr<kdContour> Project(std::vector<gePoint2> points, double tolerance = 0.01)
    {
        mcToolpathProjector projector(&ball, grid.get(), true, false, -grid->GetZBase(), true, nullptr);
        return projector.ProjectPolyline2D(points.data(), static_cast<int>(points.size()), false, tolerance, kLift,
                                           0.0f, -100.0f, false);
    }
};

TEST_F(Projection, SegmentsGetAStepAPixelAndOneMoreOnlyPastHalfAPixel)
{
    // Alternate columns at 0 and 1 so that every sample survives the reduction as a corner.
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c)
            grid->SetHeight(c, r, static_cast<float>(c % 2));
    struct Case {
        double length;
        int spans;
    };
    for (const Case& c : {Case{1.5, 1}, Case{1.6, 2}, Case{2.0, 2}, Case{0.4, 1}}) {
        auto contour = Project({{0.5, 50.5}, {0.5 + c.length, 50.5}});
        ASSERT_TRUE(contour) << c.length;
        EXPECT_EQ(contour->GetSpanCount(), c.spans) << "length " << c.length;
    }
}

TEST_F(Projection, ARunThatStartsOffTheModelBeginsWithItsDescent)
{
    auto contour = Project({{-5.5, 50.5}, {10.5, 50.5}});
    ASSERT_TRUE(contour);
    const auto p = Points(*contour);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_DOUBLE_EQ(p[0].x, 0.5);
    EXPECT_FLOAT_EQ(static_cast<float>(p[0].z), kLift);
    EXPECT_DOUBLE_EQ(p[1].x, 0.5);
    EXPECT_FLOAT_EQ(static_cast<float>(p[1].z), 2.0f);
    EXPECT_DOUBLE_EQ(p[2].x, 10.5);
}

TEST_F(Projection, ARunThatLeavesAndComesBackIsLiftedBetween)
{
    auto contour = Project({{50.5, 10.5}, {50.5, -9.5}, {52.5, -9.5}, {52.5, 10.5}});
    ASSERT_TRUE(contour);
    const auto p = Points(*contour);
    const std::vector<gePoint3> expected = {{50.5, 10.5, 2},    {50.5, 0.5, 2}, {50.5, 0.5, kLift},
                                            {52.5, 0.5, kLift}, {52.5, 0.5, 2}, {52.5, 10.5, 2}};
    ASSERT_EQ(p.size(), expected.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(p[i].y, expected[i].y, 1e-9) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(p[i].z), static_cast<float>(expected[i].z)) << i;
    }
}

TEST_F(Projection, ACellWithoutHeightReadsAsZBaseLaterButIsOffTheModelFirst)
{
    grid = FlatGrid(2.0f, 3.0f);
    grid->SetHeight(10, 50, utFloatGrid::NoValue);
    // Later sample on the hole: the Z base.
    auto through = Project({{5.5, 50.5}, {10.5, 50.5}});
    ASSERT_TRUE(through);
    const auto p = Points(*through);
    EXPECT_FLOAT_EQ(static_cast<float>(p.front().z), 5.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(p.back().z), 3.0f);
    // The same cell as a run's first point: off the model, so the run starts with its descent.
    auto from = Project({{10.5, 50.5}, {15.5, 50.5}});
    ASSERT_TRUE(from);
    const auto q = Points(*from);
    EXPECT_DOUBLE_EQ(q.front().x, 11.5);
    EXPECT_FLOAT_EQ(static_cast<float>(q.front().z), kLift);
}

TEST_F(Projection, TheModelBoxBorderIsInside)
{
    // The far border is looked up (outside the cells: 0 leniently), a point past it is lifted.
    auto onBorder = Project({{95.0, 50.5}, {100.0, 50.5}});
    ASSERT_TRUE(onBorder);
    EXPECT_FLOAT_EQ(static_cast<float>(Points(*onBorder).back().z), 0.0f);
    EXPECT_DOUBLE_EQ(Points(*onBorder).back().x, 100.0);
    auto past = Project({{95.0, 50.5}, {100.001, 50.5}});
    ASSERT_TRUE(past);
    EXPECT_FLOAT_EQ(static_cast<float>(Points(*past).back().z), kLift);
    // The near border is a cell like any other.
    auto nearBorder = Project({{0.0, 0.0}, {3.0, 0.0}});
    ASSERT_TRUE(nearBorder);
    EXPECT_FLOAT_EQ(static_cast<float>(Points(*nearBorder).front().z), 2.0f);
}

TEST_F(Projection, AFlatStraightRunReducesToItsEnds)
{
    auto contour = Project({{0.5, 20.5}, {90.5, 20.5}, {90.5, 80.5}});
    ASSERT_TRUE(contour);
    EXPECT_EQ(contour->GetSpanCount(), 2);
}

TEST(ProjectionReduction, SharpTurnsSurviveWithinTheTolerance)
{
    // Legs of length 1 meeting at the turn; a tolerance wide enough to swallow any corner.
    struct Case {
        double turnDegrees;
        bool kept;
    };
    for (const Case& c : {Case{40.0, false}, Case{42.0, false}, Case{42.5, true}, Case{60.0, true}}) {
        const double t = c.turnDegrees * M_PI / 180.0;
        std::vector<gePoint3> p = {{0, 0, 0}, {1, 0, 0}, {1 + std::cos(t), std::sin(t), 0}};
        mcToolpathProjector projector(nullptr, nullptr, true, false, 0.0f, true, nullptr);
        EXPECT_EQ(projector.SimplifyPolyline(p.data(), 3, 10.0), c.kept ? 3 : 2) << c.turnDegrees;
    }
}

TEST(ProjectionReduction, PointsBeyondTheToleranceAreKept)
{
    std::vector<gePoint3> p = {{0, 0, 0}, {1, 0.004, 0}, {2, 0, 0}, {3, 0.02, 0}, {4, 0, 0}};
    mcToolpathProjector projector(nullptr, nullptr, true, false, 0.0f, true, nullptr);
    ASSERT_EQ(projector.SimplifyPolyline(p.data(), 5, 0.005), 4);
    EXPECT_DOUBLE_EQ(p[1].x, 2.0);
    EXPECT_DOUBLE_EQ(p[2].x, 3.0);
    EXPECT_DOUBLE_EQ(p[3].x, 4.0);
}

// The reduction as its rule reads, chord by chord.
std::vector<gePoint3> ReferenceReduction(std::vector<gePoint3> p, double tolerance)
{
    std::vector<gePoint3> kept = {p.front()};
    int anchor = 0;
    for (int i = 1; i < static_cast<int>(p.size()); ++i)
        if (!mcToolpathProjector::FitsChord(p.data(), anchor, i, tolerance * tolerance)) {
            anchor = i - 1;
            kept.push_back(p[static_cast<size_t>(anchor)]);
        }
    kept.push_back(p.back());
    return kept;
}

TEST(ProjectionReduction, KeepsThePointsOfTheChordByChordRule)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    struct Shape {
        const char* name;
        std::function<gePoint3(int)> at;
    };
    const std::vector<Shape> shapes = {
        {"straight", [](int i) { return gePoint3(0.1 * i, 0.05 * i, -2.0); }},
        {"noisy line", [&](int i) { return gePoint3(0.1 * i, 0.004 * unit(random), 0.004 * unit(random)); }},
        {"gentle arc", [](int i) { return gePoint3(50 * std::cos(i * 0.002), 50 * std::sin(i * 0.002), 0); }},
        {"relief", [](int i) { return gePoint3(0.1 * i, 3.0, std::sin(i * 0.05) + 0.3 * std::sin(i * 0.7)); }},
        {"zigzag", [](int i) { return gePoint3(0.1 * i, (i / 40) % 2 ? 0.1 * (i % 40) : 4 - 0.1 * (i % 40), 0); }},
        {"repeats", [](int i) { return gePoint3(0.1 * (i / 3), 1000.0, 0.0); }},
        {"far away", [&](int i) { return gePoint3(1e4 + 0.1 * i, -1e4 + 0.009 * unit(random), 0); }},
    };
    for (const Shape& shape : shapes)
        for (double tolerance : {0.001, 0.01, 0.1}) {
            std::vector<gePoint3> p;
            for (int i = 0; i < 3000; ++i)
                p.push_back(shape.at(i));
            const std::vector<gePoint3> expected = ReferenceReduction(p, tolerance);
            mcToolpathProjector projector(nullptr, nullptr, true, false, 0.0f, true, nullptr);
            const int kept = projector.SimplifyPolyline(p.data(), static_cast<int>(p.size()), tolerance);
            ASSERT_EQ(kept, static_cast<int>(expected.size())) << shape.name << " " << tolerance;
            for (int i = 0; i < kept; ++i)
                ASSERT_TRUE(p[static_cast<size_t>(i)] == expected[static_cast<size_t>(i)])
                    << shape.name << " " << tolerance << " point " << i;
        }
}

// -- Toolpaths.

struct Moves {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(8192);
    int32_t at = 0;
    float x = 0, y = 0, z = 20;
    Moves() { at += WritePointRecord(mrStart, x, y, z, bytes.data(), at); }
    void To(int32_t type, float ex, float ey, float ez)
    {
        at += WriteLineRecord(type, x, y, z, ex, ey, ez, bytes.data(), at);
        x = ex, y = ey, z = ez;
    }
    void Dwell() { at += WriteDwellRecord(x, y, z, 1.0, at, bytes.data()); }
    void Into(mcToolpath& toolpath)
    {
        at += WritePointRecord(mrEnd, x, y, z, bytes.data(), at);
        auto buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(at));
        std::memcpy(buffer.get(), bytes.data(), static_cast<size_t>(at));
        toolpath.SetMoves(std::move(buffer), at);
    }
};

struct ToolpathProjection : ::testing::Test {
    mcMaterialBlock material;
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &material; }, {}}};
    mcProjectedToolpathData seen;
    int made = 0;
    mcProjectedToolpathFactory saved = InstallProjectedToolpathFactory([this](mcProjectedToolpathData& data) {
        ++made;
        seen.name = data.name;
        seen.startDepth = data.startDepth;
        seen.passDepth = data.passDepth;
        seen.tolerance = data.tolerance;
        seen.contours = std::move(data.contours);
        return std::make_unique<mcToolpath>(data.name, data.tool->Clone(data.tool->IsMetric()), *data.posData, nullptr);
    });
    mcBallNoseTool ball{Millimetres(4)};

    ~ToolpathProjection() override { InstallProjectedToolpathFactory(std::move(saved)); }

    void Block(int zOrigin, double thickness = 18.0)
    {
        material.SetBlock(true, 100, 100, thickness, mcMaterialBlock::XYLowerLeft, gePoint2(0, 0), zOrigin);
    }
    std::unique_ptr<mcToolpath> Toolpath(Moves& moves, double safeGap = 5.0)
    {
        mcToolpathPosData pos;
        pos.SetUnits(true);
        pos.SetSafeZGap(safeGap);
        auto toolpath = std::make_unique<mcToolpath>("Pocket 1", ball.Clone(true), pos, nullptr);
        moves.Into(*toolpath);
        return toolpath;
    }
    // A grid whose heights are those of the material's surface in the job's frame.
    std::unique_ptr<cmMeshModel> SurfaceGrid() { return FlatGrid(static_cast<float>(material.ZFromSurface(0.0))); }
};

TEST_F(ToolpathProjection, TheResultStartsAtTheZOriginDepthAndCarriesItsTolerance)
{
    struct Case {
        int zOrigin;
        double startDepth;
    };
    for (const Case& c : {Case{mcMaterialBlock::ZSurface, 0.0}, Case{mcMaterialBlock::ZMiddle, 9.0},
                          Case{mcMaterialBlock::ZBottom, 18.0}}) {
        Block(c.zOrigin);
        auto grid = SurfaceGrid();
        const float top = static_cast<float>(material.ZFromSurface(0.0));
        for (bool viaOutput : {false, true}) {
            Moves m;
            m.To(mrRapid, 10.5, 10.5, top + 5);
            m.To(mrPlunge, 10.5, 10.5, top - 1);
            m.To(mrFeed, 40.5, 10.5, top - 1);
            m.To(mrFeed, 40.5, 40.5, top - 1);
            m.To(mrRetract, 40.5, 40.5, top + 5);
            auto toolpath = Toolpath(m);
            mcToolpathProjector projector(&ball, grid.get(), true, false, -grid->GetZBase(), true, nullptr);
            auto result = viaOutput ? projector.ProjectViaOutput(toolpath.get(), 0.01, false, material)
                                    : projector.ProjectToolpath(toolpath.get(), 0.01, false, material);
            ASSERT_TRUE(result) << c.zOrigin << " " << viaOutput;
            EXPECT_DOUBLE_EQ(seen.startDepth, c.startDepth) << c.zOrigin << " " << viaOutput;
            EXPECT_DOUBLE_EQ(seen.passDepth, 0.0);
            EXPECT_EQ(seen.name, "Pocket 1");
            EXPECT_DOUBLE_EQ(result->GetDouble("_3dToolpathTolerance", 0.0, false), 0.01);
            ASSERT_TRUE(seen.contours);
            ASSERT_EQ(seen.contours->GetCount(), 1);
            const auto p = Points(*seen.contours->GetContourList().front());
            // Through the output the run keeps its depth below the surface; the bare walk lays
            // the feeds on the surface.
            const float expectedZ = viaOutput ? top - 1 : top;
            for (const gePoint3& q : p)
                EXPECT_FLOAT_EQ(static_cast<float>(q.z), expectedZ) << c.zOrigin << " " << viaOutput;
        }
    }
}

TEST_F(ToolpathProjection, ARetractWithoutANewPlungeDoesNotCutThePreviousRunAgain)
{
    Block(mcMaterialBlock::ZSurface);
    auto grid = SurfaceGrid();
    Moves m;
    m.To(mrRapid, 10.5, 10.5, 5);
    m.To(mrPlunge, 10.5, 10.5, -1);
    m.To(mrFeed, 30.5, 10.5, -1);
    m.To(mrRetract, 30.5, 10.5, 5);
    m.To(mrFeed, 30.5, 60.5, 5);
    m.To(mrFeed, 60.5, 60.5, 5);
    m.To(mrRetract, 60.5, 60.5, 5);
    auto toolpath = Toolpath(m);
    mcToolpathProjector projector(&ball, grid.get(), true, false, 0.0f, true, nullptr);
    ASSERT_TRUE(projector.ProjectToolpath(toolpath.get(), 0.01, false, material));
    ASSERT_TRUE(seen.contours);
    ASSERT_EQ(seen.contours->GetCount(), 2);
    const auto second = Points(*seen.contours->GetContourList().back());
    ASSERT_FALSE(second.empty());
    for (const gePoint3& q : second)
        EXPECT_GT(q.y, 50.0) << "the first run is cut again at (" << q.x << ", " << q.y << ")";
}

TEST_F(ToolpathProjection, TheLiftStaysAboveThickMaterialWithABottomOrigin)
{
    // 40 mm stock, Z zero at the bottom, 1 mm safe gap: the surface at 40, the safe Z at 41.
    Block(mcMaterialBlock::ZBottom, 40.0);
    auto grid = FlatGrid(40.0f);
    Moves m;
    m.To(mrRapid, -5.5, 50.5, 41);
    m.To(mrPlunge, -5.5, 50.5, 39);
    m.To(mrFeed, 10.5, 50.5, 39);
    m.To(mrRetract, 10.5, 50.5, 41);
    auto toolpath = Toolpath(m, 1.0);
    mcToolpathProjector projector(&ball, grid.get(), true, false, 0.0f, true, nullptr);
    ASSERT_TRUE(projector.ProjectToolpath(toolpath.get(), 0.01, false, material));
    ASSERT_TRUE(seen.contours);
    const auto p = Points(*seen.contours->GetContourList().front());
    EXPECT_FLOAT_EQ(static_cast<float>(p.front().z), 40.0f + 0.95f * 1.0f);
    EXPECT_GT(p.front().z, 40.0);
}

TEST_F(ToolpathProjection, ADwellCannotBeProjectedThroughTheOutput)
{
    Block(mcMaterialBlock::ZSurface);
    auto grid = SurfaceGrid();
    Moves m;
    m.To(mrRapid, 10.5, 10.5, 5);
    m.To(mrPlunge, 10.5, 10.5, -1);
    m.Dwell();
    m.To(mrFeed, 30.5, 10.5, -1);
    m.To(mrRetract, 30.5, 10.5, 5);
    auto toolpath = Toolpath(m);
    mcToolpathProjector projector(&ball, grid.get(), true, false, 0.0f, true, nullptr);
    EXPECT_FALSE(projector.ProjectViaOutput(toolpath.get(), 0.01, false, material));
    EXPECT_EQ(made, 0);
    // The plain walk steps over it.
    EXPECT_TRUE(projector.ProjectToolpath(toolpath.get(), 0.01, false, material));
}

TEST_F(ToolpathProjection, ToolContactHeightsFollowTheShapeOfTheTool)
{
    Block(mcMaterialBlock::ZSurface);
    auto grid = FlatGrid(-2.0f);
    // A 1 mm high ridge the 4 mm ball touches before it is over it.
    for (int r = 0; r < 100; ++r)
        grid->SetHeight(50, r, -1.0f);
    mcToolpathProjector projector(&ball, grid.get(), true, false, -grid->GetZBase(), true, nullptr);
    ASSERT_TRUE(projector.HasTool());
    const float bare = projector.GetHeight(49.0, 20.5, false, true);
    const float shaped = projector.GetHeight(49.0, 20.5, true, true);
    EXPECT_FLOAT_EQ(bare, -2.0f);
    EXPECT_GT(shaped, -2.0f);
    auto clone = ball.Clone(true);
    ASSERT_TRUE(clone->PrepareForProjection(grid.get(), nullptr, true, -grid->GetZBase()));
    EXPECT_EQ(shaped, clone->GetContactHeight(gePoint2(49.0, 20.5), true, grid.get()));
    clone->ReleaseProjectionData();
}

TEST_F(Projection, ToolHeightsOfLongAndShortRunsAreThoseOfEachPoint)
{
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 100; ++c)
            grid->SetHeight(c, r, static_cast<float>(2.0 + std::sin(c * 0.3) * std::cos(r * 0.2)));
    auto clone = ball.Clone(true);
    ASSERT_TRUE(clone->PrepareForProjection(grid.get(), nullptr, true, 0.0f));
    for (int lines : {1, 8}) {
        std::vector<gePoint2> run;
        for (int j = 0; j < lines; ++j) {
            run.emplace_back(0.3, 5.7 + 10 * j);
            run.emplace_back(99.6, 5.7 + 10 * j);
        }
        mcToolpathProjector projector(&ball, grid.get(), true, false, 0.0f, true, nullptr);
        auto contour = projector.ProjectPolyline2D(run.data(), static_cast<int>(run.size()), true, 0.0001, kLift, 0.0f,
                                                   -100.0f, false);
        ASSERT_TRUE(contour);
        const auto p = Points(*contour);
        EXPECT_GT(p.size(), 50u * lines);
        for (const gePoint3& q : p)
            ASSERT_EQ(static_cast<float>(q.z), clone->GetContactHeight(gePoint2(q.x, q.y), true, grid.get()))
                << lines << " lines, at " << q.x << ", " << q.y;
    }
    clone->ReleaseProjectionData();
}

// Answers cancel from the given percentage on.
struct CancelAt : utProgressBar {
    int at;
    int last = -1;
    bool cancelled = false;
    explicit CancelAt(int percent) : at(percent) {}
    bool SetPercentProgress(int percent) override
    {
        last = percent;
        cancelled = cancelled || percent >= at;
        return !cancelled;
    }
    bool StepProgress() override { return !cancelled; }
    bool IsCancelled() override { return cancelled; }
    void SetText(const std::string&, bool) override {}
};

TEST_F(Projection, AContourGroupIsProjectedContourByContourUntilCancelled)
{
    kdContourGroup group(true);
    for (int j = 0; j < 4; ++j) {
        auto c = std::make_unique<kdContour>();
        c->MoveToXY(5.5, 10.5 + 20 * j);
        c->LineToXY(95.5, 10.5 + 20 * j);
        group.AddContour(std::move(c));
    }
    CancelAt never(1000);
    mcToolpathProjector projector(&ball, grid.get(), true, false, 0.0f, true, &never);
    auto result = projector.ProjectContourGroup(group, true, 0.01, kLift, 0.5f, -100.0f);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetCount(), 4);
    EXPECT_EQ(never.last, 100);
    // The ball rests on the flat relief at its height, plus the offset.
    EXPECT_FLOAT_EQ(static_cast<float>(Points(*result->GetContourList().front()).front().z), 2.5f);

    CancelAt half(50);
    mcToolpathProjector cancelled(&ball, grid.get(), true, false, 0.0f, true, &half);
    EXPECT_FALSE(cancelled.ProjectContourGroup(group, true, 0.01, kLift, 0.0f, -100.0f));
    EXPECT_EQ(half.last, 50);
}

TEST(ProjectorSetUp, AProjectorWithoutModelOrUsableToolProjectsNothing)
{
    mcBallNoseTool ball(Millimetres(4));
    cmMeshModel empty;
    auto grid = FlatGrid();
    const std::vector<gePoint2> line = {{1, 1}, {5, 1}};
    mcToolpathProjector noModel(&ball, &empty, true, false, 0.0f, true, nullptr);
    EXPECT_FALSE(noModel.IsUsable());
    EXPECT_FALSE(noModel.ProjectPolyline2D(line.data(), 2, false, 0.01, 5, 0, -10, false));
    mcTool bare; // no profile
    mcToolpathProjector noTool(&bare, grid.get(), true, false, 0.0f, true, nullptr);
    EXPECT_FALSE(noTool.IsUsable());
    mcToolpathProjector good(&ball, grid.get(), true, false, 0.0f, true, nullptr);
    EXPECT_FALSE(good.ProjectPolyline2D(line.data(), 2, false, 0.0, 5, 0, -10, false));
    EXPECT_FALSE(good.ProjectPolyline2D(line.data(), 0, false, 0.01, 5, 0, -10, false));
    EXPECT_TRUE(good.ProjectPolyline2D(line.data(), 2, false, 0.01, 5, 0, -10, false));
}

} // namespace

namespace {

// The program's own maker of projected toolpaths, which the test program's registration installs.
struct RealProjection : ::testing::Test {
    mcMaterialBlock material;
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &material; }, {}}};
    mcBallNoseTool ball{Millimetres(4)};
    RealProjection()
    {
        material.SetBlock(true, 100, 100, 18.0, mcMaterialBlock::XYLowerLeft, gePoint2(0, 0),
                          mcMaterialBlock::ZSurface);
    }
};

} // namespace

TEST_F(RealProjection, ARasterBecomesAContourGroupToolpathAtTheProjectedHeights)
{
    // Three raster lines linked by short feeds, cut 1 below the surface of a grid whose left half
    // stands at -2 and right half at -3.
    auto grid = FlatGrid(-2.0f);
    for (int row = 0; row < 100; ++row)
        for (int col = 50; col < 100; ++col)
            grid->SetHeight(col, row, -3.0f);
    Moves m;
    m.To(mrRapid, 10.5, 10.5, 5);
    m.To(mrPlunge, 10.5, 10.5, -1);
    m.To(mrFeed, 80.5, 10.5, -1);
    m.To(mrFeed, 80.5, 15.5, -1);
    m.To(mrFeed, 10.5, 15.5, -1);
    m.To(mrFeed, 10.5, 20.5, -1);
    m.To(mrFeed, 80.5, 20.5, -1);
    m.To(mrRetract, 80.5, 20.5, 5);
    mcToolpathPosData pos;
    pos.SetUnits(true);
    pos.SetSafeZGap(5.0);
    mcToolpath raster("Raster 1", ball.Clone(true), pos, nullptr);
    m.Into(raster);
    for (bool viaOutput : {false, true}) {
        mcToolpathProjector projector(&ball, grid.get(), true, false, -grid->GetZBase(), true, nullptr);
        auto result = viaOutput ? projector.ProjectViaOutput(&raster, 0.01, false, material)
                                : projector.ProjectToolpath(&raster, 0.01, false, material);
        ASSERT_TRUE(result) << viaOutput;
        const auto* kind = dynamic_cast<const mcContourGroupToolpath*>(result.get());
        ASSERT_NE(kind, nullptr) << viaOutput;
        EXPECT_EQ(kind->GetName(), "Raster 1");
        // The walk lays the feeds on the grid; through the output they keep their 1 below it.
        const float below = viaOutput ? -1.0f : 0.0f;
        int left = 0, right = 0;
        for (const kindmoves::Move& move : kindmoves::Records(kind->GetMoves(), kind->GetMovesLength())) {
            if (move.type != mrFeed)
                continue;
            if (move.ex < 49.0f && move.sx < 49.0f) {
                EXPECT_NEAR(move.ez, -2.0f + below, 1e-4) << viaOutput << " " << move;
                ++left;
            } else if (move.ex > 51.0f && move.sx > 51.0f) {
                EXPECT_NEAR(move.ez, -3.0f + below, 1e-4) << viaOutput << " " << move;
                ++right;
            }
        }
        EXPECT_GT(left, 0) << viaOutput;
        EXPECT_GT(right, 0) << viaOutput;
    }
}
