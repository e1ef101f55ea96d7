// The weave's crossing search: 20 vectors of 5000 points each, ten wavering across and ten
// wavering up a 1000 x 1000 square, every one crossing every one of the other kind several
// times and itself at its loops. The builder's search (self crossings, then every later vector,
// then sorting and marks) is measured against testing every segment pair, which finds the same
// records; the counter "records" is the number each finds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/ge/utPlaneGeometry.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "shapes/shpZModCurveBuilder.h"

namespace {

constexpr int kVectors = 20;
constexpr int kPoints = 5000;

const kdContourGroup& Weave()
{
    static const std::unique_ptr<kdContourGroup> group = [] {
        auto g = std::make_unique<kdContourGroup>(true);
        for (int v = 0; v < kVectors; ++v) {
            auto c = std::make_unique<kdContour>(0, 0.001);
            const bool across = v % 2 == 0;
            const double base = 50.0 + 90.0 * (v / 2) + 3.7 * v;
            for (int i = 0; i < kPoints; ++i) {
                const double s = 1000.0 * i / (kPoints - 1);
                // A small loop every 100 units: a backward swing faster than the forward run.
                const double along = s + 6.0 * std::sin(s * 0.25);
                const double aside = base + 30.0 * std::sin(s * 0.02 + v) + 6.0 * std::cos(s * 0.25);
                const gePoint2 p = across ? gePoint2(along, aside) : gePoint2(aside, along);
                if (i == 0)
                    c->MoveToXY(p.x, p.y);
                else
                    c->LineToXY(p.x, p.y);
            }
            c->SetForcedOpen(true);
            g->AddContour(std::move(c));
        }
        return g;
    }();
    return *group;
}

void BM_WeaveCrossingSearch(benchmark::State& state)
{
    int records = 0;
    for (auto _ : state) {
        shpZModCurveBuilder builder(&Weave(), 0.001, true);
        records = 0;
        for (int i = 0; i < builder.GetCount(); ++i)
            records += builder.GetData(i).GetIntersectionCount();
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = records;
}

// Every segment pair of every vector with itself (not neighbours) and with every later vector.
void BM_WeaveAllPairsPeer(benchmark::State& state)
{
    shpZModCurveBuilder holder(&Weave(), 0.001, false);
    int records = 0;
    for (auto _ : state) {
        records = 0;
        for (int a = 0; a < holder.GetCount(); ++a) {
            const std::vector<gePoint2>& p = holder.GetData(a).GetPoints();
            for (int b = a; b < holder.GetCount(); ++b) {
                const std::vector<gePoint2>& q = holder.GetData(b).GetPoints();
                for (size_t i = 0; i + 1 < p.size(); ++i)
                    for (size_t j = a == b ? i + 2 : 0; j + 1 < q.size(); ++j)
                        if (!IntersectSegments(p[i], p[i + 1], q[j], q[j + 1], false).isUnset())
                            records += 2;
            }
        }
        benchmark::DoNotOptimize(records);
    }
    state.counters["records"] = records;
}

BENCHMARK(BM_WeaveCrossingSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeaveAllPairsPeer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
