// The tile filter and the manager's deep copy, each beside its peer in the same run.
//
// Tiling: 1,000,000 moves (rows of feeds across two tiles' width) walked through the panel of the
// left tile into an output that only counts, in moves per second; the peer is the same walk
// straight into the counting output. Copying: DuplicateToolpath of a toolpath of 1,000,000 moves
// (one write and one read through the archive), in bytes per second of move buffer; the peer is a
// memcpy of the same buffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchWalks.h"
#include "cad/keEntityGroup.h"
#include "output/OutputClasses.h"
#include "toolpaths/mcDicedPanel.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathOutput.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kMoves = 1000000;
constexpr int kRowFeeds = 2000; // one unit each, X 0 to 2000: half on the left tile

// Rows of a rapid, a plunge, the feeds and a retract, until the buffer holds kMoves moves.
std::vector<uint8_t> MakeMoves()
{
    auto write = [](uint8_t* b) {
        int32_t at = WritePointRecord(mrStart, 0, 0, 20, b, 0);
        int moves = 0;
        for (float y = 0; moves < kMoves; y += 2) {
            at += WriteLineRecord(mrRapid, 0, y, 20, 0, y, 6, b, at);
            at += WriteLineRecord(mrPlunge, 0, y, 6, 0, y, -1, b, at);
            moves += 2;
            for (int i = 0; i < kRowFeeds && moves < kMoves - 1; ++i, ++moves)
                at += WriteLineRecord(mrFeed, static_cast<float>(i), y, -1, static_cast<float>(i + 1), y, -1, b, at);
            at += WriteLineRecord(mrRetract, kRowFeeds, y, -1, kRowFeeds, y, 6, b, at);
            ++moves;
        }
        at += WritePointRecord(mrEnd, 0, 0, 20, b, at);
        return at;
    };
    std::vector<uint8_t> b(static_cast<size_t>(write(nullptr)));
    write(b.data());
    return b;
}

const std::vector<uint8_t>& Moves()
{
    static const std::vector<uint8_t> moves = MakeMoves();
    return moves;
}

using bench_walks::CountingOutput;

void BM_WalkWithoutFilter(benchmark::State& state)
{
    bench_walks::BufferSource source(Moves());
    mcToolpathInfo info;
    int64_t walked = 0;
    for (auto _ : state) {
        CountingOutput out;
        mcToolpathOutputState cursor(&source, &out, &info);
        mcWalkToolpath(source, &out, &cursor);
        benchmark::DoNotOptimize(out.moves);
        walked += cursor.m_movesWalked;
    }
    state.SetItemsProcessed(walked);
}

void BM_WalkThroughTileFilter(benchmark::State& state)
{
    bench_walks::BufferSource source(Moves());
    mcToolpathInfo info;
    mcDicedPanel panel("T1", geBox2(gePoint2(0, 0), gePoint2(1000, 1e6)), nullptr);
    int64_t walked = 0, forwarded = 0;
    for (auto _ : state) {
        CountingOutput out;
        panel.SetOutput(mcDicedPanel::Saving, &out);
        mcToolpathOutputState cursor(&source, &panel, &info);
        panel.Begin(&cursor.m_info, nullptr, nullptr);
        mcWalkToolpath(source, &panel, &cursor);
        panel.End();
        benchmark::DoNotOptimize(out.moves);
        walked += cursor.m_movesWalked;
        forwarded += out.moves;
    }
    state.SetItemsProcessed(walked);
    state.counters["forwarded"] = static_cast<double>(forwarded) / static_cast<double>(state.iterations());
}

std::unique_ptr<mcToolpath> BigToolpath()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6;
    auto t = std::make_unique<mcToolpath>("Big", std::make_unique<mcEndMillTool>(data), mcToolpathPosData(), nullptr);
    const std::vector<uint8_t>& moves = Moves();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[moves.size()]);
    std::memcpy(copy.get(), moves.data(), moves.size());
    t->SetMoves(std::move(copy), static_cast<int32_t>(moves.size()));
    return t;
}

void BM_PeerMemcpyMoves(benchmark::State& state)
{
    const std::vector<uint8_t>& moves = Moves();
    std::vector<uint8_t> target(moves.size());
    for (auto _ : state) {
        std::memcpy(target.data(), moves.data(), moves.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(moves.size()));
}

// The same copy into a buffer allocated anew each time, as every deep copy must. After the first
// round the allocator hands back the block just freed, so this measures touched memory too.
void BM_PeerMemcpyFreshBuffer(benchmark::State& state)
{
    const std::vector<uint8_t>& moves = Moves();
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> target(new uint8_t[moves.size()]);
        std::memcpy(target.get(), moves.data(), moves.size());
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(moves.size()));
}

// What memory never touched before costs: the copy into pages just mapped from the system, as
// the first copy of a big toolpath in a process gets them (and every copy did while the copy went
// through a stream buffer of its own that was handed back to the system each time). A block above
// 64 MB is always mapped anew by the C library's allocator and handed back when freed.
void BM_PeerMemcpyUntouchedPages(benchmark::State& state)
{
    const std::vector<uint8_t>& moves = Moves();
    const size_t mapped = moves.size() + (size_t{64} << 20);
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> target(new uint8_t[mapped]);
        std::memcpy(target.get(), moves.data(), moves.size());
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(moves.size()));
}

void BM_DuplicateToolpath(benchmark::State& state)
{
    RegisterOutputClasses();
    const std::unique_ptr<mcToolpath> toolpath = BigToolpath();
    // Two copies first, untimed, as the peer's target is made before its loop: the allocator maps
    // the first big block from the system and hands it back, takes the second from its heap and
    // keeps it, so the copies measured reuse memory that has been touched, and the one-time cost
    // of pages new to the process (BM_PeerMemcpyUntouchedPages) is not spread over a few rounds.
    for (int i = 0; i < 2; ++i)
        if (!mcToolpathManager::DuplicateToolpath(toolpath.get()))
            state.SkipWithError("the copy failed");
    for (auto _ : state) {
        std::unique_ptr<SerialObject> copy = mcToolpathManager::DuplicateToolpath(toolpath.get());
        if (!copy)
            state.SkipWithError("the copy failed");
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * toolpath->GetMovesLength());
}

} // namespace

BENCHMARK(BM_WalkWithoutFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkThroughTileFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerMemcpyMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerMemcpyFreshBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerMemcpyUntouchedPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicateToolpath)->Unit(benchmark::kMillisecond);
