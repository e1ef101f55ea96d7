// The software 3D view's lit triangles: a 1000 x 1000 grid of rolling hills 100 mm across (two
// million triangles) drawn into a 1920 x 1080 plain view seen 30 or 60 degrees above its plane, on
// every thread (OMP_NUM_THREADS) and on one, beside the GL view's vertex-buffer draw of a grid of
// the same size and triangle count (bench_view3d_gl) in the same run.

#include <benchmark/benchmark.h>

#include <numbers>

#include "foundation/services/k3dDisplayList.h"
#include "foundation/settings/AppDefaults.h"
#include "view3d/k3dPlainView.h"
#include "view3d/tests/HillsMesh.h"

namespace {

void BM_LitTrianglesInSoftware(benchmark::State& state)
{
    static meshtest::Hills hills(1000, 0.1f, 0);
    k3dDisplayList list;
    list.Add(&hills, false, false);
    k3dPlainView view;
    view.SetDisplayList(&list);
    view.SetClientSize(1920, 1080);
    const double distance = 160.0, tilt = double(state.range(0)) * std::numbers::pi / 180.0;
    view.SetCamera(gePoint3(0, -distance * std::cos(tilt), distance * std::sin(tilt)), gePoint3(0, 0, 0),
                   gePoint3(0, 0, 1));
    view.SetPerspective(40);
    const int threads = GetWorkerThreadCount();
    SetWorkerThreadCount(state.range(1) ? 0 : 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(view.PaintScene());
    SetWorkerThreadCount(threads);
    list.Remove(&hills, false);
    state.counters["triangles"] = double(hills.Count());
}
BENCHMARK(BM_LitTrianglesInSoftware)
    ->Args({30, 1})
    ->Args({60, 1})
    ->Args({30, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
