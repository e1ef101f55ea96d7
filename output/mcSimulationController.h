#pragma once
// mcSimulationController: what the simulation shows besides the relief heights, one set in the
// process: the settings (material, inlay and toolpath colours, fill mode, quality; animation and
// tool drawing live in mcSimulationSettings), the list of material images in the data folders,
// the colour texture over the simulation relief, the slot map of which toolpath last cut each
// cell, and a saved copy of texture, map and heights for one level of undo of a simulation run.
// Settings persist in the profile section "Shading" and in the job stream "Simulation".
//
// Cell (c, r) covers the texture pixel (nearest integer to c x p - 0.499999985, likewise r), p
// being the texture's pixels per cell; a material image is sampled at that pixel taken as an
// absolute value modulo its size, so a small image repeats.
//
// User-interface thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Archive;
class cmMeshModel;
class k3dTextureImage;
class mcToolpath;
class mcToolpathManager;
class rlfDrawableRelief;
class utByteMap;
class utIDialogWindow;

class mcSimulationController {
public:
    static constexpr uint32_t kNoColour = 0x20100;

    // An instance (the simulation form) is the program's current controller for its lifetime;
    // its end frees the saved copies of the undo state. The state itself is process-wide.
    mcSimulationController();
    virtual ~mcSimulationController();
    mcSimulationController(const mcSimulationController&) = delete;
    mcSimulationController& operator=(const mcSimulationController&) = delete;
    // The current controller, or none.
    static mcSimulationController* GetCurrent();

    // Makes the material list answer the job document's material questions (by name, and the
    // picture of an index) for the model manager.
    static void RegisterMaterialHooks();

    struct Settings {
        int materialIndex = 2;
        uint32_t inlayColour = 0xCCFF;
        uint32_t materialColour = 0xCCFF;
        uint32_t toolpathColour = 0xCCFF;
        int fillMode = 0; // 0 material, 1 inlay colour, 2 toolpath colours
        int quality = 2;
        bool NoColour() const { return toolpathColour == kNoColour; }
    };
    static Settings& GetSettings();

    // -- Settings in the profile section "Shading".
    static void LoadSettings();
    static void SaveSettings();
    // Reads again the animation and tool drawing of mcSimulationSettings alone: they are the
    // user's, whatever a job stored.
    static void LoadRunSettings();
    static void SetSimulationQuality(int quality);
    // The quality the profile holds, 0 to 2; unset, the one the settings hold.
    static int StoredSimulationQuality();

    // -- Material list: entry 0 the plain colour, then folder headers and images.
    // Once: entry 0, the user's material images when "ProcessUserScripts" is on, then the
    // bitmap textures. Fewer than 2 entries: message 791 and false.
    static bool BuildMaterialList();
    // The folder's images and those of every sub-folder (sorted by path without case); a
    // sub-folder's images follow a header of its name without leading '_' and digits, indented.
    static bool LoadMaterialFolder(const std::filesystem::path& folder);
    static void ClearMaterialList();
    static int GetMaterialCount();
    static std::optional<std::string> GetMaterialPath(int index);
    static std::optional<std::string> GetMaterialName(int index);
    static std::string GetCurrentMaterialPath();
    // The entry named so (spaces trimmed, case ignored); -1 when absent or empty.
    static int FindMaterial(std::string_view name);
    // FindMaterial, with 0 for an empty name and the fallback for an absent one.
    static int FindMaterialOrDefault(std::string_view name);
    // Index 2 when the list has it, else its last entry.
    static int DefaultMaterialIndex();
    // Fills the combo box: entry 0 when asked (the text given, else entry 0's name), then every
    // other name. True when the list holds more than entry 0.
    static bool FillMaterialCombo(utIDialogWindow& window, int combo, bool includeEntry0,
                                  const std::string& entry0Text);
    static std::vector<std::string> GetMaterialPaths();

    // -- Texture and slot map over the simulation relief.
    using SlotLookup = std::function<const mcToolpath*(int slot)>;
    static SlotLookup LookupIn(const mcToolpathManager& manager);

    // The texture has pixelsPerCell pixels a cell along each axis (1 as the view shows it).
    static bool CreateSimulationTexture(rlfDrawableRelief* relief, const SlotLookup& toolpaths, int pixelsPerCell = 1);
    static bool RepaintBaseTexture(bool all, const SlotLookup& toolpaths);
    static bool ApplyToolpathColours(const SlotLookup& toolpaths);
    static bool MarkToolpathCells(const cmMeshModel* before, const cmMeshModel* after, int slot);
    static bool PaintToolpathCells(int slot, uint32_t colour, bool useColour);
    static bool RestoreMaterialCells(int slot);
    // Takes the texture off the relief it lies over and frees texture, map and saved copies. The
    // relief is remembered (not owned) from CreateSimulationTexture: free the images before the
    // relief is deleted, as the model manager does.
    static void FreeSimulationImages();
    static k3dTextureImage* GetTexture();
    static utByteMap* GetSlotMap();
    // The texture pixel of a cell coordinate at p pixels per cell.
    static int CellPixel(int cell, double pixelsPerCell);

    // -- One level of undo of a simulation run.
    static bool SaveState(cmMeshModel* relief);
    static bool RestoreState(cmMeshModel* relief);
    static bool HasSavedState();
    static void DiscardSavedState(bool free);

    // The job stream "Simulation", version 2 (13 int32 fields, the material name as UTF-16).
    static void Serialize(Archive& ar);
};
