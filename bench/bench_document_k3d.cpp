// An older machining model file (.k3d) whose one toolpath holds 1,000,000 moves, imported as
// toolpaths into a job (reading, naming, the outline and the job's simulation relief included),
// against the floor of writing the same moves into a toolpath buffer alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cad/kcCadLayer.h"
#include "cad/keEntityGroup.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "document/ioK3dFile.h"
#include "document/tests/OlderFileFixtures.h"
#include "foundation/services/AppJobUnits.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kMoves = 1000000;

class SilentBoxes : public MessageHandler {
public:
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        last += text + " | ";
        return IDOK;
    }
    std::string last;
};

// The moves of a zig-zag carving: start, rapid, plunge, the feeds, retract, end. Returns the
// buffer's length; with a buffer, writes it.
int32_t WriteCarvingMoves(uint8_t* buffer)
{
    int32_t at = 0;
    at += WritePointRecord(mrStart, 0, 0, 20, buffer, at);
    at += WriteLineRecord(mrRapid, 0, 0, 20, 1, 1, 5, buffer, at);
    at += WriteLineRecord(mrPlunge, 1, 1, 5, 1, 1, -1, buffer, at);
    float x = 1, y = 1;
    for (int i = 0; i < kMoves; ++i) {
        const float nx = (i / 1000) % 2 == 0 ? 1.0f + float(i % 1000) * 0.19f : 190.0f - float(i % 1000) * 0.19f;
        const float ny = 1.0f + float(i / 1000) * 0.095f;
        at += WriteLineRecord(mrFeed, x, y, -1, nx, ny, -1, buffer, at);
        x = nx;
        y = ny;
    }
    at += WriteLineRecord(mrRetract, x, y, -1, x, y, 5, buffer, at);
    at += WritePointRecord(mrEnd, x, y, 5, buffer, at);
    return at;
}

std::unique_ptr<mcToolpath> CarvingWithMoves()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    auto toolpath =
        std::make_unique<mcToolpath>("Finish", std::make_unique<mcEndMillTool>(data), mcToolpathPosData(), nullptr);
    const int32_t length = WriteCarvingMoves(nullptr);
    auto buffer = std::make_unique<uint8_t[]>(size_t(length));
    WriteCarvingMoves(buffer.get());
    toolpath->SetMoves(std::move(buffer), length);
    return toolpath;
}

struct Fixture {
    Fixture()
    {
        RegisterDocumentClasses();
        InstallMessageHandler(&boxes);
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        InstallJobHooks({{}, [this] { return &block; }, [this] { return &block; }});
        SetMetric(true);
        folder = System::MakeTemporaryFolder("calvora-bench-k3d-");
        path = (folder / "million.k3d").string();
        const auto toolpath = CarvingWithMoves();
        olderfiles::WriteCompound(path, olderfiles::K3dStreams(block, *toolpath));
        // The first import of a process pays for what the program sets up once (its tables, the
        // simulation's images): it is left out of the measure.
        mcToolpathManager manager;
        KorvaneCadDoc document(&manager);
        auto layer = std::make_unique<kcCadLayer>("Layer 1");
        kcCadLayer* vectors = layer.get();
        document.GetLayers().AddLayer(std::move(layer), -1);
        document.GetLayers().SetActiveLayer(vectors);
        document.ImportK3dFile(path, false, nullptr);
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    SilentBoxes boxes;
    mcMaterialBlock block;
    std::filesystem::path folder;
    std::string path;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_ImportK3dMillionMoves(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        auto manager = std::make_unique<mcToolpathManager>();
        auto document = std::make_unique<KorvaneCadDoc>(manager.get());
        auto layer = std::make_unique<kcCadLayer>("Layer 1");
        kcCadLayer* vectors = layer.get();
        document->GetLayers().AddLayer(std::move(layer), -1);
        document->GetLayers().SetActiveLayer(vectors);
        state.ResumeTiming();
        const bool imported = document->ImportK3dFile(fixture.path, false, nullptr);
        benchmark::DoNotOptimize(imported);
        state.PauseTiming();
        const bool listed = manager->GetCount() == 1;
        document.reset();
        manager.reset();
        if (!imported || !listed) {
            state.SkipWithError(("the file did not import: " + fixture.boxes.last).c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_ImportK3dMillionMoves)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The reading alone (the compound file, the header and the toolpath's record), to tell the file's
// share of the import from the job's.
void BM_ReadK3dMillionMoves(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        ioK3dDataReader reader(fixture.path, nullptr);
        if (reader.IsFailed() || reader.GetToolpaths().size() != 1) {
            state.SkipWithError("the file did not read");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_ReadK3dMillionMoves)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The floor: the same moves written into a toolpath's buffer (size pass, write pass, hand-over).
void BM_WriteMillionMovesIntoBuffer(benchmark::State& state)
{
    for (auto _ : state) {
        mcToolpath toolpath;
        const int32_t length = WriteCarvingMoves(nullptr);
        auto buffer = std::make_unique<uint8_t[]>(size_t(length));
        WriteCarvingMoves(buffer.get());
        toolpath.SetMoves(std::move(buffer), length);
        benchmark::DoNotOptimize(toolpath.GetMoves());
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_WriteMillionMovesIntoBuffer)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
