// One move step of the 3D view's navigation (a rotation drag with the rebuild of the model-view
// and the transform cache) against the four matrix products it cannot do without.
#include <benchmark/benchmark.h>

#include "foundation/ge/geMatrix4.h"
#include "foundation/services/k3dDisplayList.h"
#include "view3d/k3dGraphicsView.h"

namespace {

void BM_View3dMoveStepRotate(benchmark::State& state)
{
    k3dDisplayList list;
    k3dGraphicsView view;
    view.SetDisplayList(&list);
    view.OnSize(400, 400);
    view.OnLButtonDown(kMkLButton, 200, 200);
    int x = 200;
    for (auto _ : state) {
        x = x == 260 ? 200 : x + 1;
        view.OnMouseMove(kMkLButton, x, 210);
        benchmark::DoNotOptimize(view.GetColumnStep());
    }
}
BENCHMARK(BM_View3dMoveStepRotate);

// The step without the arcball's own turn: the model-view and the transform cache rebuilt.
void BM_View3dApplyRotation(benchmark::State& state)
{
    k3dDisplayList list;
    k3dGraphicsView view;
    view.SetDisplayList(&list);
    view.OnSize(400, 400);
    for (auto _ : state) {
        view.ApplyRotation();
        benchmark::DoNotOptimize(view.GetColumnStep());
    }
}
BENCHMARK(BM_View3dApplyRotation);

// The floor: translation x rotation x scale x translation, and the window transform's product.
void BM_View3dFourMatrixProducts(benchmark::State& state)
{
    gePoint3 axis(1, 2, 3);
    const geMatrix4 a = geMatrix4::translation(gePoint3(1, 2, -30)), r = geMatrix4::rotation(axis, 20.0),
                    s = geMatrix4::scaling(gePoint3(0.05, 0.05, 0.05)),
                    t = geMatrix4::translation(gePoint3(-5, -5, -5)), p = geMatrix4::perspective(5.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        const geMatrix4 m = a * r * s * t;
        benchmark::DoNotOptimize(p * m);
    }
}
BENCHMARK(BM_View3dFourMatrixProducts);

} // namespace
