// The program's start-up to its first idle pass, offscreen, against its floor: a bare
// QApplication showing an empty QMainWindow until its first zero-delay timer runs. Both run in the
// same process and the same QApplication; the profile and data folders are temporary ones.
#include <benchmark/benchmark.h>

#include "program/ProgramStartUpTiming.h"

namespace {

void BM_ShellStartUpToFirstIdle(benchmark::State& state)
{
    for (auto _ : state) {
        const double ms = TimeShellStartUpToFirstIdleMs();
        if (ms < 0) {
            state.SkipWithError("start-up failed");
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_ShellStartUpToFirstIdle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_BareMainWindowToFirstIdle(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(TimeBareMainWindowToFirstIdleMs() / 1000);
}
BENCHMARK(BM_BareMainWindowToFirstIdle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The same as whole processes, library loading and Qt's own start included.
void BM_ProgramToFirstIdle(benchmark::State& state)
{
    const bool bare = state.range(0) != 0;
    for (auto _ : state) {
        const double ms = TimeProgramToFirstIdleMs(bare);
        if (ms < 0) {
            state.SkipWithError("the program is missing or failed");
            break;
        }
        state.SetIterationTime(ms / 1000);
    }
    state.SetLabel(bare ? "bare QMainWindow" : "calvora");
}
BENCHMARK(BM_ProgramToFirstIdle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// One progress update on the real status bar (its pump included) against a bare processEvents on
// the same window (1), and against the same pumps repainting a plain widget of the bar's size
// wherever the bar moves (2), which is what any repaint on the status bar costs.
void BM_QtSetPercentProgress(benchmark::State& state)
{
    const int peer = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double us = peer == 1   ? TimeProcessEventsUs(2000)
                          : peer == 2 ? TimePlainRepaintUs(2000)
                                      : TimeSetPercentProgressUs(2000);
        if (us < 0) {
            state.SkipWithError("no progress window");
            break;
        }
        state.SetIterationTime(us / 1e6);
    }
    state.SetLabel(peer == 1 ? "bare processEvents" : peer == 2 ? "plain repaint" : "SetPercentProgress");
}
BENCHMARK(BM_QtSetPercentProgress)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);

} // namespace
