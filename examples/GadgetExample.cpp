// A gadget run through the program's script host: it makes a dome relief from a formula, adds it
// to a new job as a component, bakes a copy of it, moves the copy 100 mm to the right and rebuilds
// the composite relief, which is written as a greyscale picture (white the highest).

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "examples/Examples.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "scripting/luaGadgetHost.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

// The gadget: a dome of radius 40 mm and height 15 mm on a 1 mm grid, and its baked copy.
const char* const kGadget = R"(
    local size, radius, height = 100, 40, 15
    local dome = Relief(size, size, size, size)
    for c = 0, size - 1 do
        for r = 0, size - 1 do
            local x, y = c + 0.5 - size / 2, r + 0.5 - size / 2
            local d2 = x * x + y * y
            if d2 < radius * radius then
                dome:Set(c, r, height * math.sqrt(1 - d2 / (radius * radius)))
            end
        end
    end
    local m = ComponentManager
    local id = m:AddRelief(dome, CombineMode.MergeHeighest, "Dome")
    if id:IsNil() then error("the dome was not added") end
    local baked = m:CreateBakedCopyOfObject(id, false)
    if baked:IsNil() then error("the dome was not baked") end
    m:FindObjectWithId(baked):Transform(TranslationMatrix(gePoint2(100, 0)), true)
    m:UpdateCompositeModel()
)";

void WriteGreyscale(const cmMeshModel& relief, const std::filesystem::path& path)
{
    const int columns = relief.GetColumns(), rows = relief.GetRows();
    float low = 0, high = 0;
    if (columns <= 0 || rows <= 0 || !relief.GetTrueMinMaxZ(low, high) || high <= low)
        throw std::runtime_error("gadget example: the composite relief holds no heights");
    KorvaneImage image(columns, rows, 24);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const float h = relief.Get(c, r);
            const auto grey = h == utFloatGrid::NoValue
                                  ? uint8_t(0)
                                  : static_cast<uint8_t>(std::clamp((h - low) / (high - low), 0.0f, 1.0f) * 255);
            image.SetPixelColor(c, r, {grey, grey, grey, 0});
        }
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (!image.Encode(block, size, KorvaneImage::FormatPng))
        throw std::runtime_error("gadget example: the picture cannot be made");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(block), size);
    KorvaneImage::FreeMemory(block);
    if (!out)
        throw std::runtime_error("gadget example: " + path.string() + " cannot be written");
}

} // namespace

std::vector<std::filesystem::path> RunGadgetExample(const std::filesystem::path& folder)
{
    // A new job reads the material block of new jobs from the settings; this one is set again
    // after it, as the job setup form would.
    mcMaterialBlock block;
    block.SetBlock(true, 200, 120, 20, 0, {0, 0}, mcMaterialBlock::ZSurface);
    const utJobHooks before = InstallJobHooks({{}, [&] { return &block; }, [&] { return &block; }});
    struct Restore {
        utJobHooks hooks;
        ~Restore() { InstallJobHooks(std::move(hooks)); }
    } restore{before};
    SetMetric(true);

    mcToolpathManager toolpaths;
    KorvaneCadDoc job(&toolpaths);
    job.OnNewDocument();
    block.SetBlock(true, 200, 120, 20, 0, {0, 0}, mcMaterialBlock::ZSurface);

    luaGadgetHost host;
    std::string error;
    if (!host.IsReady() || !host.RunString(kGadget, error))
        throw std::runtime_error("gadget example: " + error);
    const cmMeshModel* composite = job.GetModelManager() ? job.GetModelManager()->GetCompositeRelief() : nullptr;
    if (!composite)
        throw std::runtime_error("gadget example: the job has no composite relief");
    const std::filesystem::path path = folder / "gadget-dome.png";
    WriteGreyscale(*composite, path);
    return {path};
}
