#pragma once
// The settings of a SketchUp import: made with the job's material block and the defaults below,
// shown and stored by the import dialog under the profile section "uiSketchUpImportDialog" with
// one key a setting. The unnamed flags are read by the SketchUp importer alone.

#include <array>
#include <string>

class mcMaterialBlock;

class skpImportSettings {
public:
    static constexpr const char* kSection = "uiSketchUpImportDialog";

    explicit skpImportSettings(mcMaterialBlock* block) : materialBlock(block) {}

    // The stored settings, each missing one keeping what it holds now.
    void Load();
    // Every keyed setting into the profile at once; false when the profile could not be written.
    bool Save() const;

    // Set by the caller to the model's name.
    std::string name;
    mcMaterialBlock* materialBlock;
    std::array<bool, 4> importerFlags{true, false, true, true};
    bool importAlongZ = false;
    bool importAlongY = false;
    bool importAlongX = false;
    bool importFlat = true;
    bool importSelectedLayersOnly = false;
    bool groupImportedObjects = true;
    bool importerFlag = true;
    bool orientColouredFaces = false;
    double partGapMM = 25.0;
    double partGapInch = 1.0;
    bool makePolygonsCircles = true;
    double circleTolerance = 0.1;
    bool refitArcs = true;
    bool groupWithUnderscores = true;
    bool weldOuterBoundary = true;
    double weldToleranceMM = 0.01;
    double weldToleranceInch = 0.0004;
    // The name of the material laid on top; the material itself is the importer's.
    std::string topMaterialName;
};
