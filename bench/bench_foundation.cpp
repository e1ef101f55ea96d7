// The table square root against the library's over a height grid's worth of cells, the digest
// of a height grid, loading a large profile and saving a form's settings into one, and the
// straight-run filter over a noisy line against a plain loop over the same distances (the
// floor; the filter should stay within 3 times it).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ge/utStraightRun.h"
#include "foundation/imaging/FastSqrt.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/imaging/utMD5.h"
#include "platform/ProfileStore.h"
#include "platform/System.h"

namespace {

std::vector<float> Samples()
{
    std::vector<float> values(1 << 16);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.001f + float(i) * 0.37f;
    return values;
}

void BM_FastSqrt(benchmark::State& state)
{
    std::vector<float> values = Samples();
    for (auto _ : state) {
        float sum = 0;
        for (float v : values)
            sum += FastSqrt(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(BM_FastSqrt);

void BM_StdSqrt(benchmark::State& state)
{
    std::vector<float> values = Samples();
    for (auto _ : state) {
        float sum = 0;
        for (float v : values)
            sum += std::sqrt(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(BM_StdSqrt);

// A million points along a line, 0.01 apart, wandering up to 0.002 sideways.
std::vector<gePoint3> NoisyLine()
{
    std::vector<gePoint3> points(1000000);
    uint32_t seed = 12345;
    for (size_t i = 0; i < points.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double wander = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.004;
        points[i] = {0.01 * double(i), wander, -0.001 * double(i)};
    }
    return points;
}

void BM_StraightRun(benchmark::State& state)
{
    const std::vector<gePoint3> points = NoisyLine();
    for (auto _ : state) {
        utStraightRun run(0.01);
        int segments = 0;
        gePoint3 a, b;
        for (const gePoint3& p : points) {
            if (run.AddPoint(p))
                continue;
            segments += run.TakeSegment(a, b) ? 1 : 0;
            (void)run.AddPoint(p);
        }
        benchmark::DoNotOptimize(segments);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}
BENCHMARK(BM_StraightRun)->Unit(benchmark::kMillisecond);

void BM_StraightRunFloorDistances(benchmark::State& state)
{
    const std::vector<gePoint3> points = NoisyLine();
    for (auto _ : state) {
        double sum = 0;
        // The filter's three distances of each point: from the first point, along the line
        // through the first and the previous point, and sideways from it.
        for (size_t i = 2; i < points.size(); ++i) {
            const gePoint3 closest = gePoint3::closestOnLine(points[0], points[i - 1], points[i]);
            gePoint3 r = points[i];
            r -= points[0];
            gePoint3 e = closest;
            e -= points[0];
            gePoint3 d = points[i];
            d -= closest;
            sum += r.length() + e.length() + d.length();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
}
BENCHMARK(BM_StraightRunFloorDistances)->Unit(benchmark::kMillisecond);

void BM_DigestOfGrid(benchmark::State& state)
{
    utFloatGrid grid(1000, 1000, 1.25f);
    utMD5 md5;
    for (auto _ : state)
        benchmark::DoNotOptimize(md5.DigestOfGrid(grid));
    state.SetBytesProcessed(int64_t(state.iterations()) * grid.GetCellCount() * 4);
}
BENCHMARK(BM_DigestOfGrid);

// A profile of 40,000 values in one section, read by a fresh store: the whole load and one look-up.
void BM_ProfileLoad(benchmark::State& state)
{
    const auto values = static_cast<int>(state.range(0));
    const std::filesystem::path folder = System::MakeTemporaryFolder("calvora-bench-profile-");
    const std::filesystem::path file = folder / "CalvoraV4.ini";
    {
        std::ofstream out(file, std::ios::binary);
        out << "[Big]\n";
        for (int i = 0; i < values; ++i)
            out << "Key" << i << '=' << i << '\n';
    }
    for (auto _ : state) {
        ProfileStore store(file);
        benchmark::DoNotOptimize(store.GetInt("Big", "Key0"));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * values);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ProfileLoad)->Arg(40000)->Unit(benchmark::kMillisecond);

// A form's OK that saves thirty settings into a profile of a program's size (about 300 values):
// each set writing the file through its temporary (argument 0), or all in one batch (1).
void BM_ProfileThirtySets(benchmark::State& state)
{
    const std::filesystem::path folder = System::MakeTemporaryFolder("calvora-bench-profile-");
    const std::filesystem::path file = folder / "CalvoraV4.ini";
    {
        std::ofstream out(file, std::ios::binary);
        out << "[AppDefaults]\n";
        for (int i = 0; i < 300; ++i)
            out << "Value" << i << '=' << i << '\n';
    }
    ProfileStore store(file);
    int round = 0;
    for (auto _ : state) {
        ++round;
        std::optional<ProfileStore::Batch> batch;
        if (state.range(0) != 0)
            batch.emplace(store);
        for (int i = 0; i < 30; ++i)
            benchmark::DoNotOptimize(store.SetInt("Form", "Setting" + std::to_string(i), round + i));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 30);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ProfileThirtySets)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
