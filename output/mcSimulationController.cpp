#include "output/mcSimulationController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "components/cmJobDocument.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/imaging/utByteMap.h"
#include "foundation/services/utDialogWindow.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "output/mcSimulationPostProcessor.h"
#include "platform/Archive.h"
#include "platform/Text.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr const char* kSection = "Shading";
constexpr unsigned kPlainColourNameId = 138;
constexpr unsigned kNoImagesMessageId = 791;
constexpr int32_t kStreamVersion = 2;

struct State {
    mcSimulationController::Settings settings;
    std::vector<std::string> names, paths;
    std::unique_ptr<k3dTextureImage> texture;
    std::unique_ptr<utByteMap> slots;
    rlfDrawableRelief* relief = nullptr; // the relief the texture lies over
    std::unique_ptr<utByteMap> savedSlots;
    std::unique_ptr<k3dTextureImage> savedTexture;
    std::unique_ptr<cmMeshModel> savedHeights;
    bool savedValid = false;
};

State& S()
{
    static State state;
    return state;
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool IsImageFile(const std::filesystem::path& path)
{
    const std::string ext = Lower(path.extension().string());
    return ext == ".jpg" || ext == ".bmp" || ext == ".png" || ext == ".tif" || ext == ".tiff";
}

std::string FolderDisplayName(const std::filesystem::path& folder)
{
    std::string name = folder.filename().string();
    if (name.empty())
        name = folder.parent_path().filename().string();
    size_t first = 0;
    while (first < name.size() && (name[first] == '_' || std::isdigit(static_cast<unsigned char>(name[first]))))
        ++first;
    return name.substr(first);
}

// Pixels [first, last) of a cell along one axis of an image at p pixels per cell.
void CellPixels(int cell, double p, int size, int& first, int& last)
{
    first = std::clamp(mcSimulationController::CellPixel(cell, p), 0, size);
    last = std::clamp(mcSimulationController::CellPixel(cell + 1, p), 0, size);
    if (last <= first)
        last = std::min(first + 1, size);
}

void PaintCell(k3dTextureImage& texture, int column, int row, uint32_t colour)
{
    const double p = texture.GetPixelsPerCell();
    int x0, x1, y0, y1;
    CellPixels(column, p, texture.GetWidth(), x0, x1);
    CellPixels(row, p, texture.GetHeight(), y0, y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            texture.SetPixel(x, y, colour);
}

// The material at a cell: the sampled image, or the material colour.
struct Material {
    std::unique_ptr<k3dTextureImage> image;
    uint32_t colour = 0;

    // False when an image material cannot be loaded.
    bool Load()
    {
        State& s = S();
        colour = s.settings.materialColour & 0xFFFFFFu;
        const std::optional<std::string> path = mcSimulationController::GetMaterialPath(s.settings.materialIndex);
        if (!path)
            return true;
        image = std::make_unique<k3dTextureImage>(*path, "BaseTexture");
        if (!image->HasPicture())
            return false;
        if (s.slots)
            image->SetGridSize(s.slots->GetWidth(), s.slots->GetHeight());
        return true;
    }
    uint32_t At(int column, int row) const
    {
        if (!image)
            return colour;
        const double p = image->GetPixelsPerCell();
        const int x = std::abs(mcSimulationController::CellPixel(column, p)) % image->GetWidth();
        const int y = std::abs(mcSimulationController::CellPixel(row, p)) % image->GetHeight();
        return image->GetPixel(x, y);
    }
};

std::unique_ptr<utByteMap> CopyMap(const utByteMap& map)
{
    auto copy = std::make_unique<utByteMap>(map.GetWidth(), map.GetHeight());
    if (copy->HasData() && map.HasData())
        std::memcpy(copy->GetData(), map.GetData(), size_t(map.GetWidth()) * size_t(map.GetHeight()));
    return copy;
}

std::unique_ptr<k3dTextureImage> CopyTexture(const k3dTextureImage& texture)
{
    auto copy = std::make_unique<k3dTextureImage>(texture.GetWidth(), texture.GetHeight());
    copy->CopyPixels(texture);
    copy->SetGridSize(texture.GetWidth() / std::max(1, int(texture.GetPixelsPerCell())),
                      texture.GetHeight() / std::max(1, int(texture.GetPixelsPerCell())));
    return copy;
}

mcSimulationController* g_current = nullptr;

// The remembered settings of the simulation, in the order they are written. The material index is
// read again when the material list is made, the quality when the list is made and written when
// it is chosen. Older profiles said only whether the inlay colour fills: that is read while the
// fill mode is missing.
constexpr const char* kMaterialIndexKey = "DefaultMaterialIndex";
constexpr const char* kQualityKey = "SimulationQuality";

template <class Settings, class Walk> void WalkSimulationSettings(Settings& s, Walk& walk)
{
    walk.Int(kMaterialIndexKey, s.materialIndex);
    // The colours are stored as integers.
    int inlay = int(s.inlayColour), material = int(s.materialColour), toolpath = int(s.toolpathColour);
    walk.Int("InlayColour", inlay);
    walk.Int("MaterialColour", material);
    walk.Int("ToolpathColour", toolpath);
    if constexpr (Walk::kLoading) {
        s.inlayColour = uint32_t(inlay);
        s.materialColour = uint32_t(material);
        s.toolpathColour = uint32_t(toolpath);
    }
    bool useInlay = s.fillMode == 1;
    walk.Bool("UseInlayColour", useInlay, {.use = utKeyUse::ReadOnly});
    walk.Int("SimulationFillMode", s.fillMode, useInlay ? 1 : 0);
}

template <class Run, class Walk> void WalkRunSettings(Run& run, Walk& walk)
{
    walk.Bool("AnimateSimulation", run.animate);
    walk.Bool("DrawTool", run.drawTool);
}

} // namespace

mcSimulationController::mcSimulationController() { g_current = this; }

mcSimulationController::~mcSimulationController()
{
    if (g_current == this)
        g_current = nullptr;
    DiscardSavedState(true);
}

mcSimulationController* mcSimulationController::GetCurrent() { return g_current; }

void mcSimulationController::RegisterMaterialHooks()
{
    InstallSimulationMaterialHooks({[](const std::string& name) { return FindMaterial(name); },
                                    [](int index) { return GetMaterialPath(index).value_or(std::string()); },
                                    [](int index) { return GetMaterialName(index).value_or(std::string()); },
                                    [] { return GetCurrentMaterialPath(); }});
}

mcSimulationController::Settings& mcSimulationController::GetSettings() { return S().settings; }

void mcSimulationController::LoadSettings()
{
    utSettingsLoad walk(kSection);
    WalkSimulationSettings(GetSettings(), walk);
    WalkRunSettings(GetSimulationSettings(), walk);
}

void mcSimulationController::LoadRunSettings()
{
    utSettingsLoad walk(kSection);
    WalkRunSettings(GetSimulationSettings(), walk);
}

void mcSimulationController::SaveSettings()
{
    const utProfileBatch batch; // one write of the profile, not one a value
    utSettingsSave walk(kSection);
    WalkSimulationSettings(std::as_const(GetSettings()), walk);
    WalkRunSettings(std::as_const(GetSimulationSettings()), walk);
}

void mcSimulationController::SetSimulationQuality(int quality)
{
    GetSettings().quality = quality;
    ProfileSetInt(kSection, kQualityKey, quality);
}

int mcSimulationController::StoredSimulationQuality()
{
    return std::clamp(ProfileGetInt(kSection, kQualityKey, GetSettings().quality), 0, 2);
}

bool mcSimulationController::BuildMaterialList()
{
    State& s = S();
    if (!s.names.empty())
        return true;
    s.names.push_back(LoadStringId(kPlainColourNameId));
    s.paths.emplace_back();
    if (GetProcessUserScripts())
        LoadMaterialFolder(GetMaterialImagesFolder());
    const std::filesystem::path textures = GetBitmapTexturesFolder();
    LoadMaterialFolder(textures);
    if (s.names.size() < 2) {
        std::string text = LoadStringId(kNoImagesMessageId);
        const size_t at = text.find("%s");
        if (at != std::string::npos)
            text.replace(at, 2, textures.string());
        ShowMessage(text);
        return false;
    }
    int index = ProfileGetInt(kSection, kMaterialIndexKey, s.settings.materialIndex);
    if (index < 0 || index >= GetMaterialCount())
        index = DefaultMaterialIndex();
    s.settings.materialIndex = index;
    s.settings.quality = StoredSimulationQuality();
    return true;
}

bool mcSimulationController::LoadMaterialFolder(const std::filesystem::path& root)
{
    if (root.empty())
        return false;
    std::error_code error;
    std::vector<std::filesystem::path> folders{root};
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error))
            folders.push_back(it->path());
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return Lower(a.string()) < Lower(b.string()); });
    const std::string rootName = Lower(FolderDisplayName(root));
    State& s = S();
    for (const std::filesystem::path& folder : folders) {
        std::vector<std::filesystem::path> images;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_regular_file(error) && IsImageFile(it->path()))
                images.push_back(it->path());
        if (images.empty())
            continue;
        std::sort(images.begin(), images.end(), [](const auto& a, const auto& b) {
            return Lower(a.filename().string()) < Lower(b.filename().string());
        });
        const std::string name = FolderDisplayName(folder);
        const bool header = Lower(name) != rootName;
        if (header) {
            s.names.push_back(name);
            s.paths.emplace_back();
        }
        for (const std::filesystem::path& image : images) {
            s.names.push_back((header ? "   " : "") + image.stem().string());
            s.paths.push_back(image.string());
        }
    }
    return true;
}

void mcSimulationController::ClearMaterialList()
{
    S().names.clear();
    S().paths.clear();
}

int mcSimulationController::GetMaterialCount() { return int(S().names.size()); }

std::optional<std::string> mcSimulationController::GetMaterialPath(int index)
{
    if (index <= 0 || index >= GetMaterialCount() || S().paths[size_t(index)].empty())
        return std::nullopt;
    return S().paths[size_t(index)];
}

std::optional<std::string> mcSimulationController::GetMaterialName(int index)
{
    if (index < 1 || index >= GetMaterialCount())
        return std::nullopt;
    return S().names[size_t(index)];
}

std::string mcSimulationController::GetCurrentMaterialPath()
{
    return GetMaterialPath(GetSettings().materialIndex).value_or(std::string());
}

int mcSimulationController::FindMaterial(std::string_view name)
{
    const std::string wanted = Lower(TrimWhiteSpace(name));
    if (wanted.empty())
        return -1;
    for (int i = 0; i < GetMaterialCount(); ++i)
        if (Lower(TrimWhiteSpace(S().names[size_t(i)])) == wanted)
            return i;
    return -1;
}

bool mcSimulationController::FillMaterialCombo(utIDialogWindow& window, int combo, bool includeEntry0,
                                               const std::string& entry0Text)
{
    const State& s = S();
    if (includeEntry0 && !s.names.empty())
        window.AddString(combo, entry0Text.empty() ? s.names[0] : entry0Text);
    for (size_t i = 1; i < s.names.size(); ++i)
        window.AddString(combo, s.names[i]);
    return s.names.size() > 1;
}

std::vector<std::string> mcSimulationController::GetMaterialPaths() { return S().paths; }

int mcSimulationController::DefaultMaterialIndex() { return std::max(0, std::min(2, GetMaterialCount() - 1)); }

int mcSimulationController::FindMaterialOrDefault(std::string_view name)
{
    if (TrimWhiteSpace(name).empty())
        return 0;
    const int found = FindMaterial(name);
    return found >= 0 ? found : DefaultMaterialIndex();
}

int mcSimulationController::CellPixel(int cell, double pixelsPerCell)
{
    return int(std::lround(double(cell) * pixelsPerCell - 0.499999985));
}

mcSimulationController::SlotLookup mcSimulationController::LookupIn(const mcToolpathManager& manager)
{
    return [&manager](int slot) -> const mcToolpath* {
        for (int i = 0; i < manager.GetCount(); ++i)
            if (const mcToolpath* toolpath = manager.GetToolpath(i); toolpath && toolpath->GetSlotNumber() == slot)
                return toolpath;
        return nullptr;
    };
}

bool mcSimulationController::CreateSimulationTexture(rlfDrawableRelief* relief, const SlotLookup& toolpaths,
                                                     int pixelsPerCell)
{
    State& s = S();
    s.slots.reset();
    if (s.texture) {
        if (s.relief && s.relief->GetTextureImage() == s.texture.get())
            s.relief->SetTextureImage(nullptr);
        s.texture.reset();
    }
    s.relief = relief;
    if (!relief)
        return false;
    const int columns = relief->GetColumns(), rows = relief->GetRows();
    const int p = std::max(1, pixelsPerCell);
    s.texture = std::make_unique<k3dTextureImage>(columns * p, rows * p);
    s.slots = std::make_unique<utByteMap>(columns, rows);
    if (!s.texture->HasPicture() || !s.slots->HasData()) {
        s.texture.reset();
        s.slots.reset();
        return false;
    }
    s.texture->SetGridSize(columns, rows);
    s.slots->Clear();
    relief->SetTextureImage(s.texture.get());
    return RepaintBaseTexture(true, toolpaths);
}

bool mcSimulationController::RepaintBaseTexture(bool all, const SlotLookup& toolpaths)
{
    State& s = S();
    if (!s.texture || !s.slots) {
        if (!s.relief)
            return false;
        return CreateSimulationTexture(s.relief, toolpaths);
    }
    Material material;
    if (!material.Load())
        return false;
    // Cells of value 0 and of toolpaths that do not show their colour take the material.
    bool marked[256] = {true};
    for (int slot = 1; slot < 256; ++slot) {
        const mcToolpath* toolpath = toolpaths ? toolpaths(slot) : nullptr;
        marked[slot] = toolpath && !toolpath->GetUseSimulationColour();
    }
    const int columns = s.slots->GetWidth(), rows = s.slots->GetHeight();
    if (all && !material.image) {
        s.texture->Fill(material.colour);
        s.texture->SetGridSize(columns, rows);
        return true;
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (all || marked[s.slots->At(c, r)])
                PaintCell(*s.texture, c, r, material.At(c, r));
    return true;
}

bool mcSimulationController::ApplyToolpathColours(const SlotLookup& toolpaths)
{
    State& s = S();
    if (!s.texture || !s.slots)
        return false;
    Material material;
    if (!material.Load())
        return false;
    const mcToolpath* bySlot[256] = {};
    for (int slot = 1; slot < 256; ++slot)
        bySlot[slot] = toolpaths ? toolpaths(slot) : nullptr;
    const int columns = s.slots->GetWidth(), rows = s.slots->GetHeight();
    k3dTextureImage& texture = *s.texture;
    // The pixel spans of every column and row, found once rather than at each cell.
    const double p = texture.GetPixelsPerCell();
    std::vector<int> xs(size_t(columns) * 2), ys(size_t(rows) * 2);
    for (int c = 0; c < columns; ++c)
        CellPixels(c, p, texture.GetWidth(), xs[2 * size_t(c)], xs[2 * size_t(c) + 1]);
    for (int r = 0; r < rows; ++r)
        CellPixels(r, p, texture.GetHeight(), ys[2 * size_t(r)], ys[2 * size_t(r) + 1]);
    std::vector<uint32_t> rowColours(static_cast<size_t>(columns));
    std::vector<uint8_t> keep(static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            uint8_t& slot = s.slots->At(c, r);
            const mcToolpath* toolpath = slot ? bySlot[slot] : nullptr;
            keep[size_t(c)] = 0;
            if (slot != 0 && !toolpath) {
                slot = 0; // its toolpath is gone; the pixel keeps its colour
                keep[size_t(c)] = 1;
            } else if (toolpath && toolpath->GetUseSimulationColour()) {
                rowColours[size_t(c)] = toolpath->GetSimulationColour();
            } else {
                rowColours[size_t(c)] = material.At(c, r);
            }
        }
        for (int y = ys[2 * size_t(r)]; y < ys[2 * size_t(r) + 1]; ++y) {
            uint8_t* line = texture.GetBits() + size_t(y) * size_t(texture.GetRowStride());
            for (int c = 0; c < columns; ++c) {
                if (keep[size_t(c)])
                    continue;
                const uint32_t colour = rowColours[size_t(c)];
                const uint8_t blue = uint8_t(colour >> 16), green = uint8_t(colour >> 8), red = uint8_t(colour);
                for (int x = xs[2 * size_t(c)]; x < xs[2 * size_t(c) + 1]; ++x) {
                    line[3 * x] = blue;
                    line[3 * x + 1] = green;
                    line[3 * x + 2] = red;
                }
            }
        }
    }
    return true;
}

bool mcSimulationController::MarkToolpathCells(const cmMeshModel* before, const cmMeshModel* after, int slot)
{
    State& s = S();
    if (!s.slots || !before || !after || !before->SameSize(*after) || before->GetColumns() != s.slots->GetWidth() ||
        before->GetRows() != s.slots->GetHeight())
        return false;
    for (int r = 0; r < s.slots->GetHeight(); ++r)
        for (int c = 0; c < s.slots->GetWidth(); ++c)
            if (std::fabs(double(before->Get(c, r)) - after->Get(c, r)) > 0.00001)
                s.slots->At(c, r) = uint8_t(slot);
    return true;
}

bool mcSimulationController::PaintToolpathCells(int slot, uint32_t colour, bool useColour)
{
    State& s = S();
    if (slot == 0 || !s.texture || !s.slots)
        return false;
    if (!useColour)
        return RestoreMaterialCells(slot);
    for (int r = 0; r < s.slots->GetHeight(); ++r)
        for (int c = 0; c < s.slots->GetWidth(); ++c)
            if (s.slots->At(c, r) == slot)
                PaintCell(*s.texture, c, r, colour & 0xFFFFFFu);
    return true;
}

bool mcSimulationController::RestoreMaterialCells(int slot)
{
    State& s = S();
    if (!s.texture || !s.slots)
        return false;
    Material material;
    if (!material.Load())
        return false;
    for (int r = 0; r < s.slots->GetHeight(); ++r)
        for (int c = 0; c < s.slots->GetWidth(); ++c)
            if (s.slots->At(c, r) == slot)
                PaintCell(*s.texture, c, r, material.At(c, r));
    return true;
}

void mcSimulationController::FreeSimulationImages()
{
    State& s = S();
    if (s.relief && s.texture && s.relief->GetTextureImage() == s.texture.get())
        s.relief->SetTextureImage(nullptr);
    s.relief = nullptr;
    s.texture.reset();
    s.slots.reset();
    DiscardSavedState(true);
}

k3dTextureImage* mcSimulationController::GetTexture() { return S().texture.get(); }
utByteMap* mcSimulationController::GetSlotMap() { return S().slots.get(); }

bool mcSimulationController::SaveState(cmMeshModel* relief)
{
    State& s = S();
    s.savedValid = false;
    if (!relief)
        return false;
    s.savedSlots = s.slots ? CopyMap(*s.slots) : nullptr;
    s.savedTexture = s.texture ? CopyTexture(*s.texture) : nullptr;
    s.savedHeights = relief->Clone(true);
    s.savedValid = s.savedHeights != nullptr;
    return s.savedValid;
}

bool mcSimulationController::RestoreState(cmMeshModel* relief)
{
    State& s = S();
    if (!s.savedValid)
        return false;
    s.savedValid = false;
    if (s.savedSlots) {
        if (!s.slots || s.slots->GetWidth() != s.savedSlots->GetWidth() ||
            s.slots->GetHeight() != s.savedSlots->GetHeight())
            return false;
        std::memcpy(s.slots->GetData(), s.savedSlots->GetData(), size_t(s.slots->GetWidth()) * s.slots->GetHeight());
    }
    if (s.savedTexture) {
        if (!s.texture || s.texture->GetWidth() != s.savedTexture->GetWidth() ||
            s.texture->GetHeight() != s.savedTexture->GetHeight())
            return false;
        s.texture->CopyPixels(*s.savedTexture);
    }
    if (!relief || !s.savedHeights || !relief->SameSize(*s.savedHeights))
        return false;
    for (int r = 0; r < relief->GetRows(); ++r)
        for (int c = 0; c < relief->GetColumns(); ++c)
            relief->SetHeight(c, r, s.savedHeights->Get(c, r));
    relief->InvalidateMinMax();
    return true;
}

bool mcSimulationController::HasSavedState() { return S().savedValid; }

void mcSimulationController::DiscardSavedState(bool free)
{
    State& s = S();
    s.savedValid = false;
    if (free) {
        s.savedSlots.reset();
        s.savedTexture.reset();
        s.savedHeights.reset();
    }
}

void mcSimulationController::Serialize(Archive& ar)
{
    Settings& s = GetSettings();
    if (ar.IsStoring()) {
        const std::optional<std::string> name = GetMaterialName(s.materialIndex);
        ar << kStreamVersion << int32_t(s.inlayColour) << int32_t(GetSimulationSettings().animate ? 1 : 0) << int32_t(1)
           << int32_t(0) << int32_t(100) << int32_t(s.fillMode == 1 ? 1 : 0) << int32_t(0)
           << int32_t(GetSimulationSettings().drawTool ? 1 : 0);
        ar.WriteText16(Utf8ToUtf16(name.value_or(std::string())));
        ar << int32_t(s.fillMode) << int32_t(s.materialColour) << int32_t(s.toolpathColour);
        return;
    }
    int32_t version = 0, inlay = 0, ignored = 0, inlayMode = 0;
    ar >> version;
    if (version > kStreamVersion)
        ThrowWrongVersion("mcSimulationController::Serialize");
    ar >> inlay >> ignored >> ignored >> ignored >> ignored >> inlayMode >> ignored >> ignored;
    const std::string name = Utf16ToUtf8(ar.ReadText16());
    s.inlayColour = uint32_t(inlay);
    s.fillMode = inlayMode != 0 ? 1 : 0;
    s.materialIndex = FindMaterialOrDefault(name);
    if (version >= 2) {
        int32_t fill = 0, material = 0, toolpath = 0;
        ar >> fill >> material >> toolpath;
        s.fillMode = std::clamp(fill, 0, 2);
        s.materialColour = uint32_t(material);
        s.toolpathColour = uint32_t(toolpath);
    }
}
