// A profile with holding tabs from the calculation to the machine: a 100 x 60 rectangle cut
// outside, 18 mm deep in three passes, with four tabs 3 mm thick, written through the shipped
// millimetre post and read back by LinuxCNC's rs274. On the last pass the tool rises over each
// tab to its top (15 mm deep), square tabs flat along the tab's whole length, 3D tabs to a peak
// at its middle; everywhere else it cuts at 18 mm. So it is before the job is saved, after it is
// reopened and after the reopened toolpath is recalculated, and the three files are the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "document/KorvaneCadDoc.h"
#include "document/mcSampleLettersJob.h"
#include "document/tests/DocumentFakes.h"
#include "geometry/kdContour.h"
#include "output/mcConfigPostProcessor.h"
#include "output/tests/RS274Interpreter.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace fs = std::filesystem;

namespace {

constexpr double kCutDepth = 18, kStepdown = 6, kTabThickness = 3, kTabLength = 10, kToolRadius = 3;
// The rectangle's corners; the tool's centre runs its radius outside.
constexpr double kX0 = 100, kY0 = 70, kX1 = 200, kY1 = 130;
// The last of the file's three decimals.
constexpr double kDecimal = 0.0005 + 1e-9;

// A tab where the tool's path crosses it: its middle on the path and the path's direction there.
// Along the path the tab is twice the tool's radius longer than asked, so that the whole bridge
// under the tool is left standing.
struct PathTab {
    double x, y, dx, dy;
};
const std::vector<PathTab> kTabs = {{150, kY0 - kToolRadius, 1, 0},
                                    {kX1 + kToolRadius, 100, 0, 1},
                                    {150, kY1 + kToolRadius, 1, 0},
                                    {kX0 - kToolRadius, 100, 0, 1}};
constexpr double kHalfTab = kToolRadius + kTabLength / 2;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How far above the final depth the tool must stand at (x, y) on the last pass; -1 where the
// point is within the file's rounding of a tab's end, where it may stand at either height.
double LiftAt(double x, double y, bool ramped)
{
    for (const PathTab& tab : kTabs) {
        const double across = std::fabs((x - tab.x) * tab.dy - (y - tab.y) * tab.dx);
        const double along = (x - tab.x) * tab.dx + (y - tab.y) * tab.dy;
        if (across > 0.01 || std::fabs(along) > kHalfTab + 0.01)
            continue;
        if (std::fabs(std::fabs(along) - kHalfTab) <= 0.01)
            return -1;
        return ramped ? kTabThickness * (1 - std::fabs(along) / kHalfTab) : kTabThickness;
    }
    return 0;
}

class TabbedProfile : public ::testing::TestWithParam<bool> {
protected:
    TabbedProfile()
    {
        block.SetBlock(true, 300, 200, 18, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
        folder = testsupport::FreshFolder("tabbed-profile");
        post = mcOwnPostProcessorPath("Calvora RS-274 (mm)");
        mcToolData data;
        data.m_inMM = true;
        data.m_diameter = 2 * kToolRadius;
        data.m_stepdown = kStepdown;
        data.m_stepover = 2.4;
        data.m_feedRate = 1000;
        data.m_plungeRate = 300;
        data.m_rateUnits = RateMMPerMin;
        data.m_spindleSpeed = 18000;
        data.m_toolNumber = 1;
        tool = std::make_unique<mcEndMillTool>(data);
        tool->SetName(std::string("End Mill (6 mm)"));
    }

    // The rectangle with a tab at the middle of each side, profiled outside with its tabs.
    void Calculate(KorvaneCadDoc& document)
    {
        auto rectangle = std::make_unique<kdContour>(0.001);
        rectangle->MoveTo2D({kX0, kY0});
        rectangle->LineTo2D({kX1, kY0});
        rectangle->LineTo2D({kX1, kY1});
        rectangle->LineTo2D({kX0, kY1});
        rectangle->LineTo2D({kX0, kY0});
        auto object = std::make_unique<kcCadContour>(std::move(rectangle));
        for (const gePoint2 p : {gePoint2(150, kY0), gePoint2(kX1, 100), gePoint2(150, kY1), gePoint2(kX0, 100)})
            ASSERT_NE(object->AddTab(p), nullptr);
        kcCadContour* drawn = object.get();
        document.GetLayers().GetActiveLayer()->AddObject(std::move(object), false);
        document.ClearSelection();
        document.AddToSelection(drawn);

        // The program's default position, as recalculation takes it.
        mcToolpathPosData pos;
        mcToolpathPosData::GetDefault(pos);
        mcProfileToolpathSettings profile;
        profile.params.m_toolpathName = "Part (outside)";
        profile.params.m_profileType = 0;
        profile.params.m_cutDepth = kCutDepth;
        profile.params.m_tolerance = 0.01;
        profile.params.m_useTabs = true;
        profile.params.m_tabLength = kTabLength;
        profile.params.m_tabThickness = kTabThickness;
        profile.params.m_tabs3d = GetParam();
        profile.depths.m_depths.SetStartDepth(0.0);
        profile.depths.BuildPasses(kCutDepth, kStepdown);
        ASSERT_NE(mcCreateProfileToolpath(profile, pos, tool.get(), mcCreationRun()), nullptr);
        document.ClearSelection();
    }

    // The manager's toolpaths through the post into the file, and the file through rs274.
    std::vector<rs274::Canonical> Write(mcToolpathManager& manager, const fs::path& file)
    {
        std::string error;
        fs::create_directories(file.parent_path());
        EXPECT_TRUE(mcWriteMachineFile(manager, post, file.string(), error)) << error;
        const ChildProcessResult run = rs274::Run(file);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        return rs274::ReadCanonical(run.output);
    }

    // The moves the simulation cuts, in the interpreter's terms.
    static std::vector<rs274::Canonical> Simulated(mcToolpath& toolpath)
    {
        mcRecordingOutput recorder;
        EXPECT_TRUE(toolpath.Simulate(nullptr, nullptr, &recorder, nullptr, 0));
        std::vector<rs274::Canonical> moves;
        for (const mcOutputMove& m : recorder.moves) {
            const bool arc = m.kind == omArcClockwise || m.kind == omArcAntiClockwise;
            const bool rapid = m.kind == omRapid || m.kind == omRetract;
            rs274::Canonical c{};
            c.kind = arc ? rs274::Canonical::Arc : rapid ? rs274::Canonical::Traverse : rs274::Canonical::Feed;
            c.x = m.x;
            c.y = m.y;
            c.z = m.z;
            c.line =
                "simulated move to " + std::to_string(m.x) + ", " + std::to_string(m.y) + ", " + std::to_string(m.z);
            moves.push_back(c);
        }
        return moves;
    }

    // The machine file and the simulation of the manager's one toolpath both cut the tabs; the
    // file's text.
    std::string ExpectTabbedEverywhere(mcToolpathManager& manager, const std::string& stage)
    {
        SCOPED_TRACE(stage);
        EXPECT_EQ(manager.GetCount(), 1);
        if (manager.GetCount() != 1)
            return {};
        const fs::path file = folder / stage / "tabs.nc";
        ExpectTabbedCut(Write(manager, file));
        ExpectTabbedCut(Simulated(*manager.GetToolpath(0)));
        return Slurp(file);
    }

    // The heights the interpreter's moves cut at: the three pass depths, on the last pass the
    // tab heights over every tab, and nothing else.
    void ExpectTabbedCut(const std::vector<rs274::Canonical>& moves)
    {
        const bool ramped = GetParam();
        const auto first = std::find_if(moves.begin(), moves.end(), [](const auto& m) { return m.z < -17.9; });
        ASSERT_NE(first, moves.end());
        const auto end = std::find_if(first, moves.end(), [](const auto& m) { return m.kind == m.Traverse; });
        // Every feed before the last pass stays at a pass depth or above the material.
        std::set<double> passes;
        for (auto m = moves.begin(); m != first; ++m)
            if (m->kind != m->Traverse && m->z < 0) {
                EXPECT_TRUE(std::fabs(m->z + 6) <= kDecimal || std::fabs(m->z + 12) <= kDecimal) << m->line;
                passes.insert(std::round(m->z));
            }
        EXPECT_EQ(passes, (std::set<double>{-12, -6}));
        // The last pass, sampled every 0.1 mm along its moves from the plunge's end (an arc only
        // at its end: the corners hold no tab).
        std::vector<int> overTab(kTabs.size(), 0);
        for (auto m = first; m != end; ++m) {
            const rs274::Canonical& from = *(m - 1);
            const double length = std::hypot(m->x - from.x, m->y - from.y);
            const int steps = m->kind == m->Arc ? 1 : std::max(1, static_cast<int>(std::ceil(length / 0.1)));
            for (int i = 1; i <= steps; ++i) {
                const double t = double(i) / steps;
                const double x = from.x + t * (m->x - from.x), y = from.y + t * (m->y - from.y);
                const double z = from.z + t * (m->z - from.z);
                const double lift = LiftAt(x, y, ramped);
                if (lift < 0)
                    continue;
                ASSERT_NEAR(z, -kCutDepth + lift, 2 * kDecimal) << "at " << x << ", " << y << " on " << m->line;
                for (size_t k = 0; k < kTabs.size(); ++k)
                    if (lift > 0 && std::hypot(x - kTabs[k].x, y - kTabs[k].y) <= kHalfTab)
                        ++overTab[k];
            }
        }
        // The whole profile was cut: the pass went round over all four tabs.
        for (size_t k = 0; k < kTabs.size(); ++k)
            EXPECT_GE(overTab[k], 100) << "tab " << k;
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    documenttest::RecordingAppShell shell;
    fs::path folder;
    std::string post;
    std::unique_ptr<mcTool> tool;
};

TEST_P(TabbedProfile, TheToolRisesOverEachTabBeforeSavingAfterReopeningAndAfterRecalculating)
{
    ASSERT_FALSE(post.empty());
    const fs::path job = folder / "tabs.kjb3d";
    std::string calculated;
    {
        mcToolpathManager manager;
        KorvaneCadDoc document(&manager);
        document.GetLayers().CreateDefaultLayer();
        Calculate(document);
        calculated = ExpectTabbedEverywhere(manager, "calculated");
        ASSERT_TRUE(document.SaveJobFile(job.string(), "Calvora", true, false));
        manager.RemoveAll();
    }

    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    ASSERT_TRUE(document.OnOpenDocument(job.string()));
    EXPECT_EQ(ExpectTabbedEverywhere(manager, "reopened"), calculated);
    ASSERT_TRUE(manager.Recalculate(manager.GetToolpath(0), nullptr));
    EXPECT_EQ(ExpectTabbedEverywhere(manager, "recalculated"), calculated);
    manager.RemoveAll();
    for (const auto& box : boxes.Boxes())
        ADD_FAILURE() << "the calculation said: " << box.text;
}

INSTANTIATE_TEST_SUITE_P(SquareAnd3d, TabbedProfile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ramped" : "Square"; });

} // namespace
