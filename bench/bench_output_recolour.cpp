// Recolouring the simulation texture of a 2000 x 1000 grid from its slot map (fill mode 2: every
// cell cut by a toolpath shows its colour, the others the material colour) at 2 and 4 pixels a
// cell, beside a plain loop that writes the same pixels from a table of colours by slot.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/utByteMap.h"
#include "output/mcSimulationController.h"
#include "toolpaths/mcToolpath.h"

namespace {

constexpr int kColumns = 2000, kRows = 1000;
using Controller = mcSimulationController;

// Three toolpaths in slots 1 to 3 over bands of cells, slot 0 (uncut) between them.
struct Scene {
    explicit Scene(int pixelsPerCell) : relief(kColumns, kRows, 200.0, 100.0)
    {
        relief.Fill(0.0f);
        Controller::GetSettings().materialIndex = 0;
        Controller::GetSettings().materialColour = 0x3366CC;
        const uint32_t colours[] = {0x0000F0, 0x00F000, 0xF00000};
        for (int i = 0; i < 3; ++i) {
            toolpaths[i].SetSlotNumber(i + 1);
            toolpaths[i].SetSimulationColour(colours[i]);
            toolpaths[i].SetUseSimulationColour(true);
        }
        lookup = [this](int slot) -> const mcToolpath* {
            return slot >= 1 && slot <= 3 ? &toolpaths[slot - 1] : nullptr;
        };
        Controller::CreateSimulationTexture(&relief, lookup, pixelsPerCell);
        utByteMap& slots = *Controller::GetSlotMap();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                slots.At(c, r) = uint8_t((c / 7 + r / 5) % 4);
    }
    ~Scene() { Controller::FreeSimulationImages(); }
    rlfDrawableRelief relief;
    mcToolpath toolpaths[3];
    Controller::SlotLookup lookup;
};

void BM_ApplyToolpathColours(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    for (auto _ : state) {
        Controller::ApplyToolpathColours(scene.lookup);
        benchmark::DoNotOptimize(Controller::GetTexture()->GetBits());
    }
    state.counters["pixels/s"] =
        benchmark::Counter(double(Controller::GetTexture()->GetWidth()) * Controller::GetTexture()->GetHeight(),
                           benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ApplyToolpathColours)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The peer: every pixel's colour from its cell's slot through a table, written blue, green, red.
void BM_PlainPixelLoop(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    const int p = int(state.range(0));
    k3dTextureImage& texture = *Controller::GetTexture();
    const utByteMap& slots = *Controller::GetSlotMap();
    uint32_t table[256];
    for (int slot = 0; slot < 256; ++slot) {
        const mcToolpath* toolpath = scene.lookup(slot);
        table[slot] = toolpath ? toolpath->GetSimulationColour() : 0x3366CC;
    }
    for (auto _ : state) {
        uint8_t* bits = texture.GetBits();
        for (int y = 0; y < texture.GetHeight(); ++y) {
            uint8_t* row = bits + size_t(y) * texture.GetRowStride();
            for (int x = 0; x < texture.GetWidth(); ++x) {
                const uint32_t colour = table[slots.At(x / p, y / p)];
                row[3 * x] = uint8_t(colour >> 16);
                row[3 * x + 1] = uint8_t(colour >> 8);
                row[3 * x + 2] = uint8_t(colour);
            }
        }
        benchmark::DoNotOptimize(bits);
    }
    state.counters["pixels/s"] = benchmark::Counter(double(texture.GetWidth()) * texture.GetHeight(),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainPixelLoop)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
