// Machine-file output: 1,000,000 moves (rapids, plunges, feeds, arcs, retracts) through the
// program's own RS-274 post processor into a file, against a plain fprintf loop that writes the
// same kind of lines. Moves per second and bytes per second; the goal is the post processor at
// no less than half the loop's bytes per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "foundation/params/utParameterList.h"
#include "output/mcConfigPostProcessor.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace {

constexpr int kMoves = 1000000;

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = System::MakeTemporaryFolder("calvora-bench-output-");
    return folder;
}

// Rows of small pockets: rapid over, plunge, three feeds, a clockwise and an anticlockwise half
// circle, retract; every move goes somewhere new.
std::vector<mcOutputMove> Moves()
{
    std::vector<mcOutputMove> moves;
    moves.reserve(kMoves);
    for (int i = 0; moves.size() < size_t(kMoves); ++i) {
        const double x = (i % 100) * 7.25, y = (i / 100) * 3.5, z = -1.0 - (i % 3) * 0.5;
        auto add = [&moves](int kind, double mx, double my, double mz) -> mcOutputMove& {
            mcOutputMove m;
            m.kind = kind;
            m.x = mx;
            m.y = my;
            m.z = mz;
            moves.push_back(m);
            return moves.back();
        };
        add(omRapid, x, y, 5);
        add(omPlunge, x, y, z);
        add(omFeed, x + 2.125, y, z);
        add(omFeed, x + 2.125, y + 1.5, z);
        add(omFeed, x, y + 1.5, z);
        mcOutputMove& cw = add(omArcClockwise, x + 2, y + 1.5, z);
        cw.arcStartX = x;
        cw.arcStartY = y + 1.5;
        cw.arcCentreX = x + 1;
        cw.arcCentreY = y + 1.5;
        cw.arcRadius = 1;
        cw.arcSweep = 180;
        mcOutputMove& ccw = add(omArcAntiClockwise, x, y + 1.5, z);
        ccw.arcStartX = x + 2;
        ccw.arcStartY = y + 1.5;
        ccw.arcCentreX = x + 1;
        ccw.arcCentreY = y + 1.5;
        ccw.arcRadius = 1;
        ccw.arcSweep = 180;
        add(omRetract, x, y + 1.5, 5);
    }
    moves.resize(kMoves);
    return moves;
}

void Report(benchmark::State& state, const std::filesystem::path& file)
{
    const auto bytes = std::filesystem::file_size(file);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["moves/s"] = benchmark::Counter(double(state.iterations()) * kMoves, benchmark::Counter::kIsRate);
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void BM_PostProcessorRS274(benchmark::State& state)
{
    static RecordingMessageHandler boxes;
    InstallMessageHandler(&boxes);
    const std::vector<mcOutputMove> moves = Moves();
    const std::filesystem::path file = Folder() / "pp.nc";
    const std::string post = mcOwnPostProcessorPath("Calvora RS-274 (mm)");
    for (auto _ : state) {
        mcConfigPostProcessor pp(post);
        if (pp.LoadFailed()) {
            state.SkipWithError("the RS-274 post processor did not read");
            return;
        }
        mcToolpathInfo info;
        info.SetFileName(file.string());
        info.m_posData.SetHome(0, 0, 20);
        info.m_toolData.m_rateUnits = RateMMPerMin;
        info.m_toolData.m_feedRate = 1200;
        info.m_toolData.m_plungeRate = 300;
        info.m_toolData.m_spindleSpeed = 18000;
        info.m_toolData.m_toolNumber = 1;
        utParameterList params;
        bool ok = pp.Begin(&info, nullptr, &params);
        bool first = true;
        for (const mcOutputMove& m : moves) {
            ok = ok && pp.Move(m, first, nullptr);
            first = false;
        }
        ok = pp.End() && ok;
        if (!ok) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    InstallMessageHandler(nullptr);
    Report(state, file);
}
BENCHMARK(BM_PostProcessorRS274)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the same kinds of lines straight from printf formats, with no modal test, no
// numbering and no safe replacement of the file.
void BM_FprintfLoop(benchmark::State& state)
{
    const std::vector<mcOutputMove> moves = Moves();
    const std::filesystem::path file = Folder() / "loop.nc";
    for (auto _ : state) {
        std::FILE* out = std::fopen(file.string().c_str(), "wb");
        if (!out) {
            state.SkipWithError("cannot open the file");
            return;
        }
        std::fprintf(out, "G21 G90 G17\r\nG0 Z6.000\r\nT1 M6\r\nS18000 M3\r\n");
        for (const mcOutputMove& m : moves) {
            switch (m.kind) {
            case omRapid:
            case omRetract: std::fprintf(out, "G0 X%.3f Y%.3f Z%.3f\r\n", m.x, m.y, m.z); break;
            case omPlunge: std::fprintf(out, "G1 X%.3f Y%.3f Z%.3f F%.1f\r\n", m.x, m.y, m.z, 300.0); break;
            case omFeed: std::fprintf(out, "G1 X%.3f Y%.3f Z%.3f F%.1f\r\n", m.x, m.y, m.z, 1200.0); break;
            default:
                std::fprintf(out, "G%d X%.3f Y%.3f Z%.3f I%.3f J%.3f F%.1f\r\n", m.kind == omArcClockwise ? 2 : 3, m.x,
                             m.y, m.z, m.arcCentreX - m.arcStartX, m.arcCentreY - m.arcStartY, 1200.0);
            }
        }
        std::fprintf(out, "G0 Z6.000\r\nM5\r\nM30\r\n");
        if (std::fclose(out) != 0) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    Report(state, file);
}
BENCHMARK(BM_FprintfLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
