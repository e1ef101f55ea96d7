// A 640 x 480 depth frame to a component, in ms: a sphere before a wall with a ring of pixels
// without reading. The floor is the model manager adding a grid of the same size as a component
// (the master, the composite rebuild, the preview and the undo record), which the depth frame
// adds one pass to fill the grid and two over its range to.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "document/DocumentClasses.h"
#include "document/KinectDepthData.h"
#include "document/tests/ClipboardJob.h"
#include "foundation/ge/geUnits.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

KinectDepthData SphereBeforeAWall()
{
    KinectDepthData frame{std::vector<uint16_t>(size_t(kWidth) * kHeight), kWidth, kHeight};
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) {
            const double x = (c - kWidth / 2) / 200.0;
            const double y = (r - kHeight / 2) / 200.0;
            const double d2 = x * x + y * y;
            uint16_t raw = 950; // the wall
            if (d2 < 1.0)
                raw = uint16_t(600 + 250 * std::sqrt(d2));
            else if (d2 < 1.05)
                raw = 2047; // the sphere's shadow
            frame.samples[size_t(c) + size_t(r) * kWidth] = raw;
        }
    return frame;
}

clipboardtest::ClipboardJob& TheJob()
{
    static clipboardtest::ClipboardJob* job = [] {
        RegisterDocumentClasses();
        return new clipboardtest::ClipboardJob;
    }();
    return *job;
}

// Undoes the new component outside the timing, so that every run adds to an empty job.
void TakeBack(clipboardtest::ClipboardJob& job)
{
    job.document->GetUndoManager().Undo(job.document.get());
    job.document->GetUndoManager().Clear();
    job.document->GetModelManager()->PurgeUnusedMasters();
}

void BM_DepthFrameToComponent(benchmark::State& state)
{
    clipboardtest::ClipboardJob& job = TheJob();
    const KinectDepthData frame = SphereBeforeAWall();
    for (auto _ : state) {
        if (!job.document->CreateComponentFromDepthFrame(&frame, 15.0f, "Capture"))
            state.SkipWithError("no component");
        state.PauseTiming();
        TakeBack(job);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DepthFrameToComponent)->Unit(benchmark::kMillisecond);

// The floor: a filled grid of the frame's size added as a component the same way.
void BM_GridToComponent(benchmark::State& state)
{
    clipboardtest::ClipboardJob& job = TheJob();
    cmMeshModel grid(kWidth, kHeight, kWidth * kMillimetresPerInch / 15, kHeight * kMillimetresPerInch / 15);
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c)
            grid.SetHeight(c, r, float((c + r) % 97));
    for (auto _ : state) {
        if (!job.document->GetModelManager()->AddComponentFromRelief(&grid, cmCombineMode::MergeHeighest, true,
                                                                     "Capture", false, nullptr, true, true))
            state.SkipWithError("no component");
        state.PauseTiming();
        TakeBack(job);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridToComponent)->Unit(benchmark::kMillisecond);

} // namespace
