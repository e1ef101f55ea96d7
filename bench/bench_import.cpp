// Bitmap tracing and curve fitting against potrace on the same bitmap in the same run: a 4000 x
// 4000 two-colour image of 2,000 random discs and rings, traced and fitted on one thread and on
// all, and potrace (no speckles dropped, alphamax 1.0, opttolerance 0.2) on it. Each iteration
// times both; the counters give boundaries per second and the ratio ours / potrace (goal at most
// 1). Then the component outline of a 2000 x 2000 grid through the installed tracer against the
// components' plain tracer (goal at most 3 x).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <random>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "components/cmMeshModel.h"
#include "components/cmOutlineTracer.h"
#include "foundation/imaging/imgIndexedImage.h"
#include "geometry/kdContourGroup.h"
#include "import/BoundaryFitting.h"
#include "import/ImgOutlineTracer.h"
#include "import/imgBoundaryCurveFitter.h"
#include "import/imgBoundaryTracer.h"
#include "import/tests/PotraceYardstick.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of the whole process: on a shared machine the fairer measure of a run on one
// thread.
double ProcessorSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// 2,000 discs and rings of radius 8 to 60 at random places (overlaps merge).
const imgIndexedImage& DiscsAndRings()
{
    static const std::unique_ptr<imgIndexedImage> image = [] {
        const int size = 4000;
        auto made = std::make_unique<imgIndexedImage>(size, size, nullptr, 0);
        std::mt19937 random(2000);
        std::uniform_real_distribution<double> place(70, size - 70), radius(8, 60), ring(0.3, 0.8);
        for (int i = 0; i < 2000; ++i) {
            const double cx = place(random), cy = place(random), r = radius(random);
            const double inner = i % 2 ? r * ring(random) : 0.0;
            for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
                for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
                    const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                    if (d <= r && d >= inner)
                        made->Set(x, y, 1);
                }
        }
        return made;
    }();
    return *image;
}

void BM_TraceAndFitAgainstPotrace(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    imgIndexedImage image = DiscsAndRings();
    const tracingtest::PotraceBitmap bitmap(image, 1);
    imgBoundaryCurveFitterAdapter fitter;
    double ours = 0, theirs = 0, boundaries = 0, theirBoundaries = 0, oursCpu = 0, theirsCpu = 0;
    for (auto _ : state) {
        const double startCpu = ProcessorSeconds();
        const Clock::time_point start = Clock::now();
        ImgBoundaryTracer tracer(&image, false, false);
        std::unique_ptr<ImageBoundaryList> list = tracer.TraceColour(1, 0.0, nullptr);
        std::unique_ptr<kdContourGroup> fitted = FitBoundaries(*list, fitter, nullptr, nullptr, threads);
        const Clock::time_point middle = Clock::now();
        const double middleCpu = ProcessorSeconds();
        tracingtest::PotraceTrace reference(bitmap);
        const Clock::time_point end = Clock::now();
        oursCpu += middleCpu - startCpu;
        theirsCpu += ProcessorSeconds() - middleCpu;
        benchmark::DoNotOptimize(fitted.get());
        if (!reference.Ok())
            state.SkipWithError("potrace failed");
        // Pixels touching only at a corner, where overlapping shapes meet, may part the two.
        theirBoundaries += reference.Count();
        ours += Seconds(middle - start);
        theirs += Seconds(end - middle);
        boundaries += list->GetCount();
        state.SetIterationTime(Seconds(middle - start));
    }
    state.counters["boundaries"] = boundaries / double(state.iterations());
    state.counters["potrace_boundaries"] = theirBoundaries / double(state.iterations());
    state.counters["ours_per_s"] = boundaries / ours;
    state.counters["potrace_per_s"] = theirBoundaries / theirs;
    state.counters["ours_over_potrace"] = ours / theirs;
    state.counters["cpu_ours_over_potrace"] = oursCpu / theirsCpu;
}
int AllThreads()
{
#ifdef _OPENMP
    return omp_get_max_threads();
#else
    return 1;
#endif
}
BENCHMARK(BM_TraceAndFitAgainstPotrace)
    ->Arg(1)
    ->Arg(AllThreads())
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// A 2000 x 2000 grid of raised blobs: its component outline through our tracer, then through the
// plain one.
void BM_ReliefOutlineAgainstThePlainTracer(benchmark::State& state)
{
    const int size = 2000;
    cmMeshModel grid(size, size, size, size);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(50, size - 50), radius(5, 40);
    for (int i = 0; i < 600; ++i) {
        const double cx = place(random), cy = place(random), r = radius(random);
        for (int y = int(cy - r); y <= int(cy + r); ++y)
            for (int x = int(cx - r); x <= int(cx + r); ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r)
                    grid.SetHeight(x, y, 1.0f);
    }
    ImgOutlineTracer ours;
    double oursTime = 0, plainTime = 0, contours = 0, oursCpu = 0, plainCpu = 0;
    for (auto _ : state) {
        cmOutlineTracer* previous = InstallOutlineTracer(&ours);
        const double startCpu = ProcessorSeconds();
        const Clock::time_point start = Clock::now();
        std::unique_ptr<kdContourGroup> fitted = grid.CreateOutline(nullptr);
        const Clock::time_point middle = Clock::now();
        const double middleCpu = ProcessorSeconds();
        InstallOutlineTracer(nullptr);
        std::unique_ptr<kdContourGroup> plain = grid.CreateOutline(nullptr);
        const Clock::time_point end = Clock::now();
        oursCpu += middleCpu - startCpu;
        plainCpu += ProcessorSeconds() - middleCpu;
        InstallOutlineTracer(previous);
        benchmark::DoNotOptimize(plain.get());
        oursTime += Seconds(middle - start);
        plainTime += Seconds(end - middle);
        contours += fitted ? fitted->GetCount() : 0;
        state.SetIterationTime(Seconds(middle - start));
    }
    state.counters["contours"] = contours / double(state.iterations());
    state.counters["ours_over_plain"] = oursTime / plainTime;
    state.counters["cpu_ours_over_plain"] = oursCpu / plainCpu;
}
BENCHMARK(BM_ReliefOutlineAgainstThePlainTracer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
