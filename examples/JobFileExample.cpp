// The program's small job from end to end: material, vectors, text and a 3D shape made in code
// through the document, saved as a job file, opened in a fresh document, checked, and saved again
// under a second name; the two files must be the same byte for byte. A picture of the reopened
// job goes beside them, with the file's storages and their sizes as its caption.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "components/KorvaneModelManager.h"
#include "components/cmGroupNode.h"
#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "document/KorvaneCadDoc.h"
#include "document/KorvaneSampleJob.h"
#include "examples/Examples.h"
#include "examples/SvgWriter.h"
#include "foundation/files/utSSFile.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "platform/CompoundFile.h"
#include "text/txtBlock.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

const SvgStyle kMaterial{"#8a6d3b", 1.5, "#f5efe0", ""};
const SvgStyle kVector{"#222222", 1.5, "none", ""};
const SvgStyle kText{"#1f5fbf", 1.0, "none", ""};
const SvgStyle kComponent{"#d04040", 1.0, "none", "4 2"};

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("job file example: " + path.string() + " cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void AddGroup(SvgWriter& svg, const kdContourGroup& group, const SvgStyle& style)
{
    for (const kdContour* contour : group.GetContourList())
        for (const kdSpan* span : contour->GetSpanList())
            svg.AddSpan(*span, style);
}

// One caption line per storage of the job file, with the bytes of each of its streams.
std::vector<std::string> StorageCaptions(const std::filesystem::path& path)
{
    static const std::vector<std::pair<const char*, std::vector<const char*>>> kStorages = {
        {"VersionData", {"Version"}},
        {"PreviewData", {"Preview2D_GIF", "Preview3D_PNG"}},
        {"VectorData", {"MaterialSize", "DocumentData", "2dDataV2"}},
        {"ModelObjects", {"ObjectData"}},
        {"Toolpaths", {"ToolpathData", "ToolpathPosData", "Simulation"}},
    };
    constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
    utSSFile file;
    if (!file.Open(path.string(), kRead))
        throw std::runtime_error("job file example: " + path.string() + " cannot be opened: " + file.GetOpenError());
    std::vector<std::string> lines;
    for (const auto& [storage, streams] : kStorages) {
        if (!file.OpenStorage(storage, kRead))
            continue;
        uint64_t total = 0;
        std::string parts;
        for (const char* name : streams) {
            CompoundStreamFile stream;
            if (!file.OpenStream(name, stream, kRead))
                continue;
            const uint64_t length = stream.GetLength();
            total += length;
            parts += std::string(parts.empty() ? "" : ", ") + name + " " + std::to_string(length);
        }
        file.CloseStorage();
        lines.push_back(std::string(storage) + ": " + std::to_string(total) + " bytes (" + parts + ")");
    }
    file.Close();
    return lines;
}

void DrawJob(KorvaneCadDoc& document, const std::filesystem::path& job, const std::filesystem::path& path,
             std::vector<std::filesystem::path>& written)
{
    SvgWriter svg(3.0);
    const mcMaterialBlock* block = GetJobMaterialBlock();
    svg.AddPolyline({{0, 0}, {block->GetWidth(), 0}, {block->GetWidth(), block->GetHeight()}, {0, block->GetHeight()}},
                    kMaterial, true);
    const double tolerance = document.GetUnitsTolerance();
    for (kcCadLayer* layer : document.GetLayers().GetLayers())
        for (kcCadObject* object : layer->GetObjects()) {
            const bool text = dynamic_cast<txtBlock*>(object) != nullptr;
            if (!text && !dynamic_cast<kcCadContour*>(object))
                continue; // the component's preview is drawn from its cells below
            kdContourGroup group;
            object->AppendContours(group, tolerance, nullptr);
            AddGroup(svg, group, text ? kText : kVector);
        }
    if (cmObjectNode* node = document.GetModelManager()->GetRoot().GetHead())
        if (const cmMeshModel* grid = node->GetMeshModel())
            if (std::unique_ptr<kdContourGroup> outline = grid->CreateOutline(nullptr))
                AddGroup(svg, *outline, kComponent);
    svg.AddCaption(job.filename().string() + " opened again: material (brown), vectors (black), text (blue), the "
                                             "component's outline from its cells (red, dashed).");
    for (const std::string& line : StorageCaptions(job))
        svg.AddCaption(line);
    SaveSvg(svg, path, written);
}

} // namespace

std::vector<std::filesystem::path> RunJobFileExample(const std::filesystem::path& folder)
{
    mcMaterialBlock block;
    const utJobHooks before = InstallJobHooks({{}, [&] { return &block; }, [&] { return &block; }});
    struct Restore {
        utJobHooks hooks;
        ~Restore() { InstallJobHooks(std::move(hooks)); }
    } restore{before};

    std::vector<std::filesystem::path> written;
    const std::filesystem::path first = folder / "example-job.kjb3d";
    const std::filesystem::path second = folder / "example-job-resaved.kjb3d";
    mcToolpathManager toolpaths;
    {
        KorvaneCadDoc document(&toolpaths);
        samplejob::PreviewView view(document);
        std::string error;
        if (!samplejob::Build(document, error))
            throw std::runtime_error("job file example: " + error);
        if (!document.SaveJobFile(first.string(), "Calvora", true, false))
            throw std::runtime_error("job file example: " + first.string() + " cannot be saved");
    }
    written.push_back(first);
    block = mcMaterialBlock();

    KorvaneCadDoc reopened(&toolpaths);
    samplejob::PreviewView view(reopened);
    if (!reopened.OnOpenDocument(first.string()))
        throw std::runtime_error("job file example: " + first.string() + " cannot be opened");
    if (const std::string wrong = samplejob::Check(reopened); !wrong.empty())
        throw std::runtime_error("job file example: after opening, " + wrong);
    if (!reopened.SaveJobFile(second.string(), "Calvora", true, false))
        throw std::runtime_error("job file example: " + second.string() + " cannot be saved");
    written.push_back(second);
    if (ReadAll(first) != ReadAll(second))
        throw std::runtime_error("job file example: " + second.string() + " differs from " + first.string());
    DrawJob(reopened, first, folder / "example-job.svg", written);
    return written;
}
