// The software 3D view's lit triangles: a 1000 x 1000 grid of rolling hills (two million
// triangles) drawn into a 1920 x 1080 plain view seen 30 or 60 degrees above its plane, on every
// thread (OMP_NUM_THREADS) and on one, beside the GL view's vertex-buffer draw of the same grid
// (bench_view3d_gl) in the same run.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dDrawable.h"
#include "foundation/settings/AppDefaults.h"
#include "view3d/k3dPlainView.h"

namespace {

constexpr int kCells = 1000;

// The grid as a mesh drawable draws it: lit, depth-tested, two-sided, in one colour.
class Hills : public k3dDrawable {
public:
    Hills()
    {
        const auto height = [](int c, int r) {
            return float(3.0 + 2.0 * std::sin(c * 0.02) * std::cos(r * 0.015) + 0.5 * std::sin((c + r) * 0.05));
        };
        for (int r = 0; r < kCells; ++r)
            for (int c = 0; c < kCells; ++c)
                m_vertices.push_back({c * 0.1f - 50.0f, r * 0.1f - 50.0f, height(c, r)});
        for (int r = 0; r + 1 < kCells; ++r)
            for (int c = 0; c + 1 < kCells; ++c) {
                const int a = r * kCells + c, b = a + 1, d = a + kCells, e = d + 1;
                const int triangles[2][3] = {{a, b, e}, {a, e, d}};
                for (const auto& t : triangles) {
                    const k3dVertex &p = m_vertices[size_t(t[0])], &q = m_vertices[size_t(t[1])],
                                    &s = m_vertices[size_t(t[2])];
                    const float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z, vx = s.x - p.x, vy = s.y - p.y,
                                vz = s.z - p.z;
                    m_faces.push_back({{t[0], t[1], t[2]}, {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx}});
                }
            }
    }
    bool Draw(IKorvaneGraphicsView* view) override
    {
        view->SetLighting(true);
        view->SetDepthTest(true);
        view->SetTwoSidedLighting(true);
        view->SetColour(int32_t(0xC8AA3C));
        view->DrawIndexedTriangles(m_vertices.data(), m_faces.data(), int(m_faces.size()));
        view->SetLighting(false);
        return true;
    }
    size_t Count() const { return m_faces.size(); }

protected:
    void ComputeBounds() override { SetCachedBounds(geBox3(gePoint3(-50, -50, 0), gePoint3(50, 50, 6))); }

private:
    std::vector<k3dVertex> m_vertices;
    std::vector<k3dIndexedFace> m_faces;
};

void BM_LitTrianglesInSoftware(benchmark::State& state)
{
    static Hills hills;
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
