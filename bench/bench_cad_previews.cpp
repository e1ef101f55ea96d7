// Toolpath previews of a large toolpath drawn as lines with arrows and as a solid band, through
// the counting view; and building dimensions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "cad/kcCadDimensioningObject.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/txtAutoLayoutData.h"
#include "foundation/services/mcIToolpath.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

struct ShownToolpath : mcIToolpath {
    bool IsVisible() const override { return true; }
    void Transform2D(const geMatrix3&) override {}
};

// A zig-zag raster of the given number of line moves over 1000 x 1000.
std::unique_ptr<kcCadToolpathPreview> RasterPreview(int moves, double diameter)
{
    auto contour = std::make_unique<kdContour>(0.0);
    const int rows = std::max(1, moves / 2);
    const double step = 1000.0 / rows;
    gePoint2 at(0, 0);
    for (int r = 0; r < rows; ++r) {
        const gePoint2 across(r % 2 ? 0.0 : 1000.0, at.y);
        contour->AddLine2D(at, across);
        const gePoint2 up(across.x, at.y + step);
        contour->AddLine2D(across, up);
        at = up;
    }
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(std::move(contour));
    return std::make_unique<kcCadToolpathPreview>(GUID::Null(), std::move(group), kcCadToolpathPreview::Plain, diameter,
                                                  true, true);
}

void DrawPreview(benchmark::State& state, bool solid)
{
    static ShownToolpath toolpath;
    const mcToolpathHooks saved = InstallToolpathHooks({[](const GUID&) -> mcIToolpath* { return &toolpath; }, {}});
    const bool savedSolid = ShowSolidToolpathPreviews;
    ShowSolidToolpathPreviews = solid;
    auto preview = RasterPreview(static_cast<int>(state.range(0)), 6.0);
    testsupport::RecordingGraphicsView view;
    view.keepCalls = false;
    for (auto _ : state) {
        preview->Draw(&view, nullptr, nullptr);
        benchmark::DoNotOptimize(view.pointCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ShowSolidToolpathPreviews = savedSolid;
    InstallToolpathHooks(saved);
}

void BM_DrawPreviewLines(benchmark::State& state) { DrawPreview(state, false); }
void BM_DrawPreviewSolid(benchmark::State& state) { DrawPreview(state, true); }
BENCHMARK(BM_DrawPreviewLines)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPreviewSolid)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuildDimensions(benchmark::State& state)
{
    txtAutoLayoutData settings;
    settings.height = 2.0;
    for (auto _ : state) {
        settings.anchor = {10, 4};
        auto linear = CreateLinearDimension(2, {0, 0}, {30, 5}, settings, 2, 1.0, 1.0, 2.0);
        settings.anchor = {-5, -5};
        auto angle = CreateAngleDimension({0, 0}, {10, 0}, {0, 10}, settings, 1, 1.0, 1.0, 2.0);
        benchmark::DoNotOptimize(linear.get());
        benchmark::DoNotOptimize(angle.get());
    }
}
BENCHMARK(BM_BuildDimensions);

} // namespace
