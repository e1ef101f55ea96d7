// The output walk over a move buffer of 1,000,000 records into an output that only counts,
// plain (arcs as their feeds) and taking arcs whole, in records per second; beside it, the peer:
// a flat loop that copies each 32-byte head and steps by its size, the least any reader of the
// packed buffer can do. Then the toolpath's bounds and move lengths of 100,000 rotary moves with
// wrapping on, beside the same moves unwrapped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchWalks.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathOutput.h"

namespace {

constexpr int kRecords = 1000000;

// Cuts of a rapid, a plunge, an arc of 8 feeds, 12 feeds and a retract, repeated.
const std::vector<uint8_t>& Moves()
{
    static const std::vector<uint8_t> buffer = [] {
        auto write = [](uint8_t* b) {
            int32_t at = WritePointRecord(mrStart, 0, 0, 20, b, 0);
            int records = 1;
            for (float x = 0; records + 25 < kRecords; x += 30) {
                at += WriteLineRecord(mrRapid, x, 0, 6, x, 0, 6, b, at);
                at += WriteLineRecord(mrPlunge, x, 0, 6, x, 0, -1, b, at);
                at += WriteArcRecord(mrArc, x, 0, -1, x + 8, 0, -1, b, at, 4, 1, x + 4, 0, -1, x + 4, -4, -1, 180, 8);
                for (int i = 0; i < 8; ++i)
                    at += WriteLineRecord(mrFeed, x + i, 0, -1, x + i + 1, 0, -1, b, at);
                for (int i = 0; i < 12; ++i)
                    at += WriteLineRecord(mrFeed, x + 8 + i, 0, -1, x + 9 + i, 0, -1, b, at);
                at += WriteLineRecord(mrRetract, x + 20, 0, -1, x + 20, 0, 6, b, at);
                records += 24;
            }
            at += WritePointRecord(mrEnd, 0, 0, 6, b, at);
            return at;
        };
        std::vector<uint8_t> b(static_cast<size_t>(write(nullptr)));
        write(b.data());
        return b;
    }();
    return buffer;
}

using bench_walks::CountingOutput;

void Walk(benchmark::State& state, bool arcs)
{
    bench_walks::BufferSource source(Moves());
    mcToolpathInfo info;
    int64_t records = 0;
    for (auto _ : state) {
        CountingOutput out;
        out.arcs = arcs;
        mcToolpathOutputState cursor(&source, &out, &info);
        mcWalkToolpath(source, &out, &cursor);
        benchmark::DoNotOptimize(out.moves);
        records += cursor.m_movesWalked;
    }
    state.SetItemsProcessed(records);
}

void BM_WalkPlain(benchmark::State& state) { Walk(state, false); }
void BM_WalkTakingArcs(benchmark::State& state) { Walk(state, true); }

// The peer: each head copied out and the walk stepped by its size.
void BM_PeerFlatHeads(benchmark::State& state)
{
    const std::vector<uint8_t>& buffer = Moves();
    int64_t records = 0;
    for (auto _ : state) {
        const uint8_t* p = buffer.data();
        const uint8_t* end = p + buffer.size();
        int64_t n = 0;
        float sum = 0;
        while (p < end) {
            struct {
                int32_t type;
                float s[3], e[3];
                int32_t size;
            } head;
            std::memcpy(&head, p, sizeof head);
            sum += head.e[0];
            ++n;
            p += head.size;
        }
        benchmark::DoNotOptimize(sum);
        records += n;
    }
    state.SetItemsProcessed(records);
}

} // namespace

BENCHMARK(BM_PeerFlatHeads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkTakingArcs)->Unit(benchmark::kMillisecond);

// -- Bounds and lengths of rotary moves, wrapped and flat.

namespace {

// 100,000 rotary feeds along Y, each a step of `stepLength` (needing intermediate points when
// above a twentieth of the 100 circumference), A stepping 0.1 degree a move (no extra length steps).
std::unique_ptr<mcToolpath> RotaryMoves(float stepLength)
{
    constexpr int kMoves = 100000;
    const int32_t length = 32 + kMoves * 40 + 32;
    std::unique_ptr<uint8_t[]> moves(new uint8_t[static_cast<size_t>(length)]);
    int offset = WritePointRecord(mrStart, 0, 0, 20, moves.get(), 0);
    float y = 0.0f;
    float a = 0.0f;
    for (int i = 0; i < kMoves; ++i) {
        const float z = -1.0f - 0.5f * static_cast<float>(i % 7);
        uint8_t* r = moves.get() + offset;
        offset += WriteLineRecord(mrRotaryFeed, 0, y, z, 0, y + stepLength, z, moves.get(), offset);
        const int32_t size = 40;
        std::memcpy(r + 28, &size, 4);
        const float aEnd = a + 0.1f;
        std::memcpy(r + 32, &a, 4);
        std::memcpy(r + 36, &aEnd, 4);
        offset += 8;
        y += stepLength;
        a = aEnd;
        if (a > 360.0f)
            a = 0.0f;
    }
    WritePointRecord(mrEnd, 0, 0, 20, moves.get(), offset);
    auto toolpath = std::make_unique<mcToolpath>();
    toolpath->SetMoves(std::move(moves), length);
    toolpath->SetBool("IsRotaryToolpath", true);
    return toolpath;
}

struct WrapFor {
    explicit WrapFor(bool on)
    {
        if (on)
            GetRotaryWrapState() = {2, 100.0f, 10.0f};
        else
            ResetRotaryWrapping();
    }
    ~WrapFor() { ResetRotaryWrapping(); }
};

// Arg 0: short moves (no intermediate points); arg 1: moves of 0.5 circumference (n = 10: 9 points).
float StepOf(int64_t arg) { return arg == 0 ? 0.04f : 50.0f; }

void BM_RotaryBoundsWrapped(benchmark::State& state)
{
    const auto toolpath = RotaryMoves(StepOf(state.range(0)));
    WrapFor wrap(true);
    for (auto _ : state) {
        toolpath->InvalidateBounds();
        benchmark::DoNotOptimize(toolpath->GetBounds());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_RotaryBoundsWrapped)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Peer: the same moves with wrapping off.
void BM_RotaryBoundsFlat(benchmark::State& state)
{
    const auto toolpath = RotaryMoves(StepOf(state.range(0)));
    WrapFor wrap(false);
    for (auto _ : state) {
        toolpath->InvalidateBounds();
        benchmark::DoNotOptimize(toolpath->GetBounds());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_RotaryBoundsFlat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RotaryLengthsWrapped(benchmark::State& state)
{
    const auto toolpath = RotaryMoves(StepOf(state.range(0)));
    for (auto _ : state) {
        mcMoveLengths lengths;
        toolpath->ComputeMoveLengths(lengths);
        benchmark::DoNotOptimize(lengths);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_RotaryLengthsWrapped)->Arg(0)->Unit(benchmark::kMillisecond);

// Peer: the same moves measured straight (not a rotary toolpath).
void BM_RotaryLengthsFlat(benchmark::State& state)
{
    const auto toolpath = RotaryMoves(StepOf(state.range(0)));
    toolpath->SetBool("IsRotaryToolpath", false);
    for (auto _ : state) {
        mcMoveLengths lengths;
        toolpath->ComputeMoveLengths(lengths);
        benchmark::DoNotOptimize(lengths);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_RotaryLengthsFlat)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
