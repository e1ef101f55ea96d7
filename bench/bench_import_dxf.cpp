// The DXF import against dxflib's bare parse of the same file in the same run: a drawing of
// 100,000 lines that chain end to start in runs of 100 and 10,000 closed lightweight polylines
// with bulged segments, held in memory. The bare parse is dxflib reading the text into callbacks
// that keep nothing; the import is our read (the checking first pass, dxflib, the drawing in
// memory) and the vectorisation into a layer manager. Goal: the import at most 1.5 x the parse
// (the counter "ratio"). Then a DWG sample through the whole DWG route.
#include <benchmark/benchmark.h>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "import/DxfDrawing.h"
#include "import/ExSimpleView.h"
#include "import/OdGiConveyorGeometryDumper.h"
#include "import/odaOpenDwgReader.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& Drawing()
{
    static const std::string text = [] {
        std::string out;
        out.reserve(40 << 20);
        char buffer[256];
        const auto group = [&](int code, const char* value) {
            std::snprintf(buffer, sizeof(buffer), "%d\n%s\n", code, value);
            out += buffer;
        };
        const auto real = [&](int code, double value) {
            std::snprintf(buffer, sizeof(buffer), "%d\n%.6f\n", code, value);
            out += buffer;
        };
        group(0, "SECTION");
        group(2, "HEADER");
        group(9, "$ACADVER");
        group(1, "AC1032");
        group(0, "ENDSEC");
        group(0, "SECTION");
        group(2, "TABLES");
        group(0, "TABLE");
        group(2, "LAYER");
        for (const char* name : {"0", "Lines", "Polylines"}) {
            group(0, "LAYER");
            group(2, name);
            group(70, "0");
            group(62, "7");
            group(6, "CONTINUOUS");
        }
        group(0, "ENDTAB");
        group(0, "ENDSEC");
        group(0, "SECTION");
        group(2, "ENTITIES");
        for (int i = 0; i < 100000; ++i) {
            const int run = i / 100, step = i % 100;
            group(0, "LINE");
            group(8, "Lines");
            real(10, step);
            real(20, run * 2.0 + (step % 2) * 0.5);
            real(30, 0.0);
            real(11, step + 1);
            real(21, run * 2.0 + ((step + 1) % 2) * 0.5);
            real(31, 0.0);
        }
        for (int i = 0; i < 10000; ++i) {
            const double x = (i % 100) * 12.0, y = 1000.0 + (i / 100) * 12.0;
            group(0, "LWPOLYLINE");
            group(8, "Polylines");
            group(90, "4");
            group(70, "1");
            const double corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
            for (int k = 0; k < 4; ++k) {
                real(10, x + corners[k][0]);
                real(20, y + corners[k][1]);
                real(42, k % 2 ? 0.25 : 0.0);
            }
        }
        group(0, "ENDSEC");
        group(0, "EOF");
        return out;
    }();
    return text;
}

double BareParse()
{
    std::istringstream in(Drawing());
    DL_CreationAdapter nothing;
    DL_Dxf dxf;
    const Clock::time_point start = Clock::now();
    dxf.in(in, &nothing);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Import(size_t& contours)
{
    std::istringstream in(Drawing());
    const Clock::time_point start = Clock::now();
    DxfDrawing drawing;
    std::vector<odaAuditReport> reports;
    ReadDxfDrawing(in, false, drawing, reports);
    kcCadLayerManager layers;
    {
        OdGiConveyorGeometryDumper dumper(layers);
        ExSimpleView view(drawing, dumper, 0.001, false, reports);
        view.Update();
        contours = dumper.PlacedCount();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both in each iteration, so that the machine's load falls on both alike.
void BM_DxfImportAgainstBareParse(benchmark::State& state)
{
    Drawing();
    double parse = 0.0, import = 0.0;
    size_t contours = 0;
    for (auto _ : state) {
        parse += BareParse();
        import += Import(contours);
    }
    state.counters["contours"] = double(contours);
    state.counters["parse_s"] = parse / double(state.iterations());
    state.counters["import_s"] = import / double(state.iterations());
    state.counters["ratio"] = import / parse;
}
BENCHMARK(BM_DxfImportAgainstBareParse)->Unit(benchmark::kMillisecond)->Iterations(5);

// A DWG drawing through node and LibreDWG's WebAssembly build, the whole read into a layer
// manager: example_2000 of the shared DWG samples (the folder CALVORA_DWG_SAMPLES names), 67
// entities with a polyline of 3,635 vertices and fit-point splines.
void BM_DwgImport(benchmark::State& state)
{
    const char* samples = std::getenv("CALVORA_DWG_SAMPLES");
    if (!samples) {
        state.SkipWithError("CALVORA_DWG_SAMPLES names no folder of DWG samples");
        return;
    }
    const std::string file = std::string(samples) + "/example_2000.dwg";
    size_t contours = 0;
    for (auto _ : state) {
        kcCadLayerManager layers;
        odaOpenDwgReader reader;
        if (!reader.ReadDrawing(file, &layers, false)) {
            state.SkipWithError(reader.GetFailure().c_str());
            return;
        }
        contours = 0;
        for (kcCadLayer* layer : layers.GetLayers())
            contours += layer->GetObjects().GetCount();
    }
    state.counters["contours"] = double(contours);
}
BENCHMARK(BM_DwgImport)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
