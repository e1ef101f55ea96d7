#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cad/keEntityGroup.h"
#include "components/rlfDrawableRelief.h"
#include "output/mcSimulationPostProcessor.h"
#include "output/mcToolpathProgressMonitor.h"
#include "testsupport/Recording3dView.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcIToolpathProgressMonitor.h"
#include "tools/mcToolKinds.h"

namespace {

mcToolData Metric(double diameter)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    return data;
}

// A flat relief of 0.5 mm cells at height 0, origin at 0, 0.
std::unique_ptr<rlfDrawableRelief> FlatRelief(int columns = 40, int rows = 24)
{
    auto relief = std::make_unique<rlfDrawableRelief>(columns, rows, columns * 0.5, rows * 0.5);
    relief->Fill(0.0f);
    relief->InvalidateMinMax();
    return relief;
}

// Records what the output reports; SetProgress answers cancel from the given call on.
struct RecordingMonitor : mcIToolpathProgressMonitor {
    bool OnSegment(const gePoint3&, const gePoint3&, float) override { return false; }
    bool OnPoint(const gePoint3&, float) override { return false; }
    void Flush() override { ++flushes; }
    bool SetProgress(double value) override
    {
        progress.push_back(value);
        return int(progress.size()) < cancelAt;
    }
    double GetProgress() const override { return progress.empty() ? 0.0 : progress.back(); }
    void EraseTool() override { ++erased; }
    void DrawTool(const gePoint3&) override {}
    bool IsLive() const override { return false; }
    void SetRefreshInterval(int) override {}

    std::vector<double> progress;
    int flushes = 0, erased = 0;
    int cancelAt = 1 << 30;
};

struct Settings {
    mcSimulationSettings saved = GetSimulationSettings();
    RotaryWrapState wrap = GetRotaryWrapState();
    ~Settings()
    {
        GetSimulationSettings() = saved;
        GetRotaryWrapState() = wrap;
    }
};

mcOutputMove MoveTo(int32_t kind, double x, double y, double z)
{
    mcOutputMove m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    m.z = z;
    return m;
}

// A toolpath with the tool, home at (0, 0, 20), and an output over the relief with a recording
// monitor that the test keeps a pointer to.
struct SimRun {
    explicit SimRun(std::unique_ptr<mcTool> tool, cmMeshModel* relief) : relief(relief)
    {
        mcToolpathPosData pos;
        pos.SetHome(0.0f, 0.0f, 20.0f);
        toolpath = std::make_unique<mcToolpath>("Cut", std::move(tool), pos, nullptr);
        output = std::make_unique<mcSimulationPostProcessor>(*toolpath, relief, &view, nullptr, false,
                                                             [this](const mcSimulationMonitorRequest& r) {
                                                                 request = r;
                                                                 auto made = std::make_unique<RecordingMonitor>();
                                                                 monitor = made.get();
                                                                 return made;
                                                             });
        EXPECT_FALSE(output->Failed());
        EXPECT_TRUE(info.SetFrom("Cut", "", toolpath->GetPosData(), toolpath->GetTool()));
        EXPECT_TRUE(output->Begin(&info, toolpath.get(), nullptr));
    }
    bool Move(int32_t kind, double x, double y, double z)
    {
        return output->Move(MoveTo(kind, x, y, z), false, nullptr);
    }

    cmMeshModel* relief;
    Recording3dView view;
    mcToolpathInfo info;
    std::unique_ptr<mcToolpath> toolpath;
    std::unique_ptr<mcSimulationPostProcessor> output;
    RecordingMonitor* monitor = nullptr;
    mcSimulationMonitorRequest request;
};

double SegmentDistance(const gePoint2& p, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    double t = ((p.x - ax) * dx + (p.y - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (ax + t * dx), p.y - (ay + t * dy));
}

} // namespace

TEST(SimulationOutput, EndMillFeedLowersExactlyTheCellsUnderItsPath)
{
    Settings keep;
    for (const bool animate : {false, true}) {
        SCOPED_TRACE(animate ? "animated, repeat 3" : "unanimated");
        GetSimulationSettings() = {animate, false, 3};
        auto relief = FlatRelief();
        SimRun run(std::make_unique<mcEndMillTool>(Metric(10.0)), relief.get());
        EXPECT_EQ(run.request.refreshInterval, animate ? 100 : 0);
        ASSERT_TRUE(run.Move(omRapid, 5, 6, 5));
        ASSERT_TRUE(run.Move(omPlunge, 5, 6, -1));
        ASSERT_TRUE(run.Move(omFeed, 15, 6, -1));
        ASSERT_TRUE(run.Move(omRetract, 15, 6, 5));
        // Progress counts the plunge and the feed, not the rapid above the top nor the retract.
        EXPECT_EQ(run.monitor->progress, (std::vector<double>{6.0, 16.0}));
        EXPECT_TRUE(run.output->End());

        int cut = 0;
        for (int r = 0; r < relief->GetRows(); ++r)
            for (int c = 0; c < relief->GetColumns(); ++c) {
                const double d = SegmentDistance(relief->CellToWorld(c, r), 5, 6, 15, 6);
                const float z = relief->Get(c, r);
                if (d <= 5.0 + 1e-6) {
                    EXPECT_FLOAT_EQ(z, -1.0f) << c << "," << r;
                    ++cut;
                } else {
                    EXPECT_FLOAT_EQ(z, 0.0f) << c << "," << r;
                }
            }
        EXPECT_GT(cut, 300);
    }
}

TEST(SimulationOutput, BallNoseFeedLeavesItsProfileAcrossThePath)
{
    Settings keep;
    GetSimulationSettings() = {};
    auto relief = FlatRelief();
    SimRun run(std::make_unique<mcBallNoseTool>(Metric(6.0)), relief.get());
    ASSERT_TRUE(run.Move(omPlunge, 5, 6, -2));
    ASSERT_TRUE(run.Move(omFeed, 15, 6, -2));
    run.output->End();
    // Across the middle of the path the groove is the ball's circle: depth -2 + (3 - sqrt(9 - d^2)).
    const int column = 20; // x = 10
    for (int r = 0; r < relief->GetRows(); ++r) {
        const double d = std::fabs(relief->CellToWorld(column, r).y - 6.0);
        const double expected = d < 3.0 ? -2.0 + (3.0 - std::sqrt(9.0 - d * d)) : 0.0;
        EXPECT_NEAR(relief->Get(column, r), std::min(expected, 0.0), 0.02) << "row " << r;
    }
}

TEST(SimulationOutput, MoveKindsCutOrSkipByWhatCameBefore)
{
    Settings keep;
    GetSimulationSettings() = {};
    struct Case {
        const char* what;
        std::vector<mcOutputMove> moves;
        bool cut; // whether the cell at (10, 6) ends below the top
    };
    const Case cases[] = {
        {"rapid above the top", {MoveTo(omRapid, 2, 6, 1), MoveTo(omRapid, 18, 6, 1)}, false},
        {"rapid that dips below the top", {MoveTo(omRapid, 2, 6, 1), MoveTo(omRapid, 18, 6, -1)}, true},
        {"retract after a feed",
         {MoveTo(omRapid, 2, 6, 3), MoveTo(omFeed, 2, 6, 1), MoveTo(omRetract, 18, 6, -3)},
         false},
        {"retract after a plunge",
         {MoveTo(omRapid, 2, 6, 3), MoveTo(omPlunge, 2, 6, 1), MoveTo(omRetract, 18, 6, -3)},
         true},
        {"retract after a rapid", {MoveTo(omRapid, 2, 6, 1), MoveTo(omRetract, 18, 6, -3)}, true},
        {"dwell", {MoveTo(omRapid, 10, 6, 1), MoveTo(omDwell, 10, 6, -3)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto relief = FlatRelief();
        SimRun run(std::make_unique<mcEndMillTool>(Metric(2.0)), relief.get());
        for (const mcOutputMove& m : c.moves)
            ASSERT_TRUE(run.output->Move(m, false, nullptr));
        EXPECT_EQ(relief->Get(20, 12) < -0.01f, c.cut);
        EXPECT_FLOAT_EQ(run.output->GetLastPoint()[0], float(c.moves.back().x));
        EXPECT_EQ(run.output->GetLastKind(), c.moves.back().kind);
        run.output->End();
    }
}

TEST(SimulationOutput, ZeroPlungeCutsNothingButReportsProgress)
{
    Settings keep;
    GetSimulationSettings() = {};
    auto relief = FlatRelief();
    SimRun run(std::make_unique<mcEndMillTool>(Metric(2.0)), relief.get());
    ASSERT_TRUE(run.Move(omRapid, 10, 6, -1)); // cuts the column down to -1
    const size_t reports = run.monitor->progress.size();
    ASSERT_TRUE(run.Move(omPlunge, 10.00005, 6, -1.00005));
    EXPECT_EQ(run.monitor->progress.size(), reports + 1);
    EXPECT_FLOAT_EQ(relief->Get(20, 12), -1.0f);
    const double before = run.output->GetCutLength();
    ASSERT_TRUE(run.Move(omPlunge, 10, 6, -2));
    EXPECT_NEAR(run.output->GetCutLength() - before, 1.0, 1e-4);
    EXPECT_FLOAT_EQ(relief->Get(20, 12), -2.0f);
}

TEST(SimulationOutput, CancelArcsAndMissingPiecesStopTheWalk)
{
    Settings keep;
    GetSimulationSettings() = {};
    auto relief = FlatRelief();
    SimRun run(std::make_unique<mcEndMillTool>(Metric(2.0)), relief.get());
    EXPECT_FALSE(run.Move(omArcClockwise, 10, 6, -1));
    EXPECT_FALSE(run.Move(omArcAntiClockwise, 10, 6, -1));
    EXPECT_FALSE(run.Move(77, 10, 6, -1));
    run.monitor->cancelAt = 1;
    EXPECT_FALSE(run.Move(omFeed, 10, 6, -1));
    EXPECT_FLOAT_EQ(relief->Get(20, 12), -1.0f); // what was cut stays
    for (int feature = 0; feature <= 12; ++feature)
        EXPECT_FALSE(run.output->Supports(feature));

    // No relief: Begin refuses. No tool: the output fails.
    mcToolpath bare("Bare", nullptr, mcToolpathPosData(), nullptr);
    EXPECT_TRUE(
        mcSimulationPostProcessor(bare, relief.get(), nullptr, nullptr, false, mcSimulationMonitorMaker{}).Failed());
    mcSimulationPostProcessor noRelief(*run.toolpath, nullptr, nullptr, nullptr, false, mcSimulationMonitorMaker{});
    EXPECT_FALSE(noRelief.Begin(&run.info, run.toolpath.get(), nullptr));
}

TEST(SimulationOutput, DrillBankSpindleCutsDownAndUpAndStaysAtItsTop)
{
    Settings keep;
    GetSimulationSettings() = {true, false, 1};
    auto relief = FlatRelief();
    SimRun run(std::make_unique<mcEndMillTool>(Metric(2.0)), relief.get());
    mcEndMillTool spindle(Metric(4.0));
    mcOutputMove m = MoveTo(omDrillBankSpindle, 10, 6, -3);
    m.x2 = 10;
    m.y2 = 6;
    m.z2 = 4;
    const size_t reports = run.monitor->progress.size();
    ASSERT_TRUE(run.output->Move(m, false, &spindle));
    EXPECT_FLOAT_EQ(relief->Get(20, 12), -3.0f);
    EXPECT_FLOAT_EQ(relief->Get(20 + 3, 12), -3.0f); // 1.5 mm out: the spindle's 4 mm tool, not the 2 mm one
    EXPECT_EQ(run.monitor->progress.size(), reports);
    EXPECT_EQ(run.monitor->flushes, 1);
    EXPECT_FLOAT_EQ(run.output->GetLastPoint()[2], 4.0f);
}

TEST(SimulationOutput, RepeatTableAndAnimation)
{
    const int expected[] = {150, 150, 100, 75, 50, 25, 12, 6, 3, 2, 1, 1};
    for (int position = -1; position <= 10; ++position)
        EXPECT_EQ(SimulationRepeatCount(position), expected[position + 1]) << position;

    Settings keep;
    struct Case {
        bool animate;
        int axis;
        float circumference;
        bool animated;
    } cases[] = {{false, 0, 0, false}, {true, 0, 0, true}, {true, 1, 100, false}, {true, 2, 0.00001f, true}};
    for (const Case& c : cases) {
        GetSimulationSettings().animate = c.animate;
        GetRotaryWrapState().axis = c.axis;
        GetRotaryWrapState().circumference = c.circumference;
        EXPECT_EQ(IsSimulationAnimated(), c.animated);
    }
}

TEST(SimulationOutput, ToolpathSimulateCutsThroughTheInstalledOutput)
{
    Settings keep;
    GetSimulationSettings() = {};
    int32_t length = 0;
    auto write = [&](uint8_t* b) {
        int32_t at = 0;
        at += WritePointRecord(mrStart, 0, 0, 20, b, at);
        at += WriteLineRecord(mrRapid, 0, 0, 20, 5, 6, 5, b, at);
        at += WriteLineRecord(mrPlunge, 5, 6, 5, 5, 6, -1, b, at);
        at += WriteLineRecord(mrFeed, 5, 6, -1, 15, 6, -1, b, at);
        at += WriteLineRecord(mrRetract, 15, 6, -1, 15, 6, 5, b, at);
        at += WritePointRecord(mrEnd, 15, 6, 5, b, at);
        return at;
    };
    length = write(nullptr);
    auto buffer = std::make_unique<uint8_t[]>(size_t(length));
    write(buffer.get());
    ASSERT_TRUE(IsValidMoveBuffer(buffer.get(), length));

    RegisterSimulationPostProcessor();
    mcToolpath toolpath("Cut", std::make_unique<mcEndMillTool>(Metric(10.0)), mcToolpathPosData(), nullptr);
    toolpath.SetMoves(std::move(buffer), length);
    auto relief = FlatRelief();
    Recording3dView view;
    ASSERT_TRUE(toolpath.Simulate(relief.get(), &view, nullptr, nullptr, 0));
    EXPECT_FLOAT_EQ(relief->Get(20, 12), -1.0f);
    EXPECT_FLOAT_EQ(relief->Get(0, 0), 0.0f);
    // The monitor switched the overlay off for the run and back on at its end.
    ASSERT_GE(view.calls.size(), 2u);
    EXPECT_EQ(view.calls.front().what, "OverlayOff");
    EXPECT_EQ(view.Count("OverlayOn"), 1);
}

TEST(SimulationOutput, WithoutAHomeTheFirstMoveStartsWhereItEnds)
{
    Settings keep;
    GetSimulationSettings() = {};
    auto relief = FlatRelief();
    mcToolpath toolpath("Cut", std::make_unique<mcEndMillTool>(Metric(2.0)), mcToolpathPosData(), nullptr);
    mcSimulationPostProcessor output(toolpath, relief.get(), nullptr, nullptr, false,
                                     [](const mcSimulationMonitorRequest&) { return nullptr; });
    ASSERT_TRUE(output.Begin(nullptr, &toolpath, nullptr));
    EXPECT_EQ(output.GetLastPoint()[0], mcSimulationPostProcessor::kUnset);
    ASSERT_TRUE(output.Move(MoveTo(omFeed, 10, 6, -1), false, nullptr));
    EXPECT_FLOAT_EQ(relief->Get(20, 12), -1.0f);
    EXPECT_FLOAT_EQ(relief->Get(4, 12), 0.0f);
    EXPECT_DOUBLE_EQ(output.GetCutLength(), 0.0);
    output.End();
}
