// A panel of 2,000 holes of 5 mm in 20 rows of 100 at the head's pitch of 32 mm, drilled with a
// 21-spindle head (11 spindles along X, 11 along Y) through BuildDrillBankToolpath, against its
// peer: a plain drilling toolpath of the same holes, found among the same drawn circles. Counter:
// holes per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/mcDrillBankToolpath.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kRows = 20;
constexpr int kColumns = 100;
constexpr double kPitch = 32.0;
constexpr double kRowSpacing = 50.0;
constexpr double kHole = 5.0;

mcToolData Cutting(double diameter)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepdown = 3;
    data.m_stepover = 2;
    return data;
}

mcDrillBankData Head21()
{
    mcDrillBankData head;
    head.SpindlesX = 11;
    head.SpindlesY = 11;
    head.Pitch = kPitch;
    head.DiameterTolerance = 0.5;
    head.Stepdown = 3;
    for (int i = 0; i < head.SpindlesX + head.SpindlesY - 1; ++i) {
        const bool inX = i < head.SpindlesX;
        const int32_t indexY = inX ? 0 : i - head.SpindlesX + 1;
        head.Spindles.push_back({i, inX ? i : 0, indexY, 1 << i, inX, !inX || i == 0, kHole});
    }
    return head;
}

// The job document with the panel's circles drawn and selected.
struct Panel {
    Panel()
    {
        SetMetric(true);
        block.SetBlock(true, 3400, 1000, 18, 0, {0, 0}, mcMaterialBlock::ZSurface);
        InstallJobHooks({{}, [this] { return &block; }, {}});
        job = std::make_unique<KorvaneCadDoc>();
        job->GetLayers().CreateDefaultLayer();
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                auto object = std::make_unique<kcCadContour>(
                    CreateCircleContour(10 + column * kPitch, 10 + row * kRowSpacing, kHole / 2, 0.001, 0.0));
                kcCadContour* drawn = object.get();
                job->GetLayers().GetActiveLayer()->AddObject(std::move(object), false);
                job->AddToSelection(drawn);
            }
        group = std::make_unique<keEntityGroup>(job.get(), true, true);
        record.m_toolpathName = "Bank";
        record.m_cutDepth = 10;
        record.m_peckDrill = true;
        pos.SetHome(0, 0, 20);
    }
    ~Panel()
    {
        group.reset();
        job.reset();
        InstallJobHooks({});
        InstallMessageHandler(saved);
    }

    RecordingMessageHandler messages;
    MessageHandler* saved = InstallMessageHandler(&messages);
    mcMaterialBlock block;
    std::unique_ptr<KorvaneCadDoc> job;
    std::unique_ptr<keEntityGroup> group;
    mcDrillParameterData record;
    mcToolpathPosData pos;
};

void BM_DrillBankPanel(benchmark::State& state)
{
    Panel panel;
    const mcDrillBankTemplate head(Head21(), Cutting(0));
    size_t groups = 0;
    int unreached = 0;
    for (auto _ : state) {
        auto toolpath =
            BuildDrillBankToolpath(panel.record, head, panel.group.get(), panel.pos, &head, false, &unreached);
        groups = toolpath ? toolpath->GetHoleGroups().size() : 0;
        benchmark::DoNotOptimize(toolpath);
    }
    state.counters["head_positions"] = double(groups);
    state.counters["unreached"] = unreached;
    state.counters["holes_per_s"] =
        benchmark::Counter(double(kRows * kColumns) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrillBankPanel)->Unit(benchmark::kMillisecond);

// The peer: the same circles found the same way, drilled one by one with the same pecks.
void BM_DrillingPanelPeer(benchmark::State& state)
{
    Panel panel;
    const mcDrillTool drill(Cutting(kHole), 118.0);
    size_t holes = 0;
    for (auto _ : state) {
        kdContourGroup contours(true);
        bool allMarked = false;
        panel.group->AppendContours(panel.job.get(), &contours, 0.1, &allMarked);
        std::vector<gePoint3> points;
        for (const kdContour* contour : contours.GetContourList()) {
            double d = 0;
            gePoint2 centre;
            if (contour->IsCircle(d, centre))
                points.emplace_back(centre.x, centre.y, -10.0);
        }
        mcDrillingToolpath toolpath("Drill", &drill, points, panel.pos, 0.0, 3.0, 6.0, 1.0, false, 0.0,
                                    panel.group->Clone());
        holes = points.size();
        benchmark::DoNotOptimize(toolpath.GetMoves());
    }
    state.counters["holes"] = double(holes);
    state.counters["holes_per_s"] =
        benchmark::Counter(double(kRows * kColumns) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrillingPanelPeer)->Unit(benchmark::kMillisecond);

} // namespace
