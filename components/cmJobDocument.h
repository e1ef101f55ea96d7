#pragma once
// The open job document as the model manager sees it: its views, the working-model preview, the
// simulation setting and materials. The job document implements it and makes itself the active
// document while it is open; without an active document the manager does nothing. The material
// block itself comes through the job hooks (GetJobMaterialBlockInfo).

#include <functional>
#include <string>

#include "foundation/ge/geBox.h"

class KorvaneModelManager;
class mcMaterialBlockInfo;
class rlfDrawableRelief;

class cmJobDocument {
public:
    virtual ~cmJobDocument() = default;

    // Redraws of the document's 2D view (erasing first when asked) and of its 3D view.
    virtual void Invalidate2dView(bool /*erase*/) {}
    virtual void Invalidate3dView() {}
    // The 3D view exists; Show3dView activates it, creating it when missing.
    virtual bool Has3dView() const { return false; }
    virtual void Show3dView() {}
    // The program-wide working-model preview option: while it is on, composite updates refresh
    // the manager's working-model preview.
    virtual bool IsWorkingPreviewOn() const { return false; }
    // The job's model manager, and whether the document is being destroyed (component previews
    // then leave the composite alone).
    virtual KorvaneModelManager* GetModelManager() { return nullptr; }
    virtual bool IsDestroying() const { return false; }
    // The simulation's material images and per-cell toolpath map are freed; the simulation form
    // applies the block's thickness offset and texture to the drawn simulation relief.
    virtual void FreeSimulationImages() {}
    virtual void UpdateSimulationReliefDrawing(rlfDrawableRelief* /*relief*/) {}
    // The simulation relief exists; deleting it frees its snapshot and images too.
    virtual bool HasSimulationModel();
    virtual void DeleteSimulationModel();
    // Makes the simulation relief when missing: the material block's grid at the simulation
    // quality with a border, origin at the grown box's lower corner, Z base 0. False, with
    // "KorvaneCadDoc::SimulateToolpath error" when making it failed, when there is none after.
    virtual bool SimulateToolpath();
    // The simulation quality setting (1 and 2 raise the default cell budget).
    virtual int GetSimulationQuality() const { return 0; }
    // The simulation materials: the index of the one of that name (case-insensitive), -1 for
    // none, and the picture file of an index (empty when unknown). Answered by the installed
    // material hooks unless a document knows better.
    virtual int FindSimulationMaterial(const std::string& name) const;
    virtual std::string GetSimulationMaterialPicture(int index) const;
    // The name of the material of an index as the list spells it; empty when unknown.
    virtual std::string GetSimulationMaterialName(int index) const;
};

// The program's list of simulation materials, which lives above the components (the simulation
// installs it at start-up); without it no material is found and none has a picture.
struct cmSimulationMaterialHooks {
    std::function<int(const std::string& name)> find; // index, -1 for none
    std::function<std::string(int index)> picture;    // picture file, empty when none
    std::function<std::string(int index)> name;       // the material's name, empty when none
    std::function<std::string()> current;             // the chosen material's picture, empty when none
};
// Replaces the installed hooks (empty members fall back to the defaults) and returns the old ones.
cmSimulationMaterialHooks InstallSimulationMaterialHooks(cmSimulationMaterialHooks hooks);
// The picture file of the simulation material chosen now; empty when none is or without hooks.
std::string GetCurrentSimulationMaterialPicture();

// The active document, or none; the document installs itself when it opens and none when it
// closes. Installing answers the document it replaced.
cmJobDocument* GetActiveDocument();
cmJobDocument* InstallActiveDocument(cmJobDocument* document);

// The grid of the reliefs over a material block: a budget of cellCount cells when above 49,999,
// else 2,000,000 for quality 1, 4,000,000 for quality 2 and 1,000,000 otherwise; square cells of
// W / sqrt(budget x W / H); with a border, 2 cells more on every side, the box grown by them in X
// and Y. box is the block's 3D box so grown (Z as the block's); counts of 0 for a block of no width
// or depth, and an unset box as well when the block has no box.
void GetSimulationGrid(const mcMaterialBlockInfo* block, int quality, geBox3& box, int& columns, int& rows, bool border,
                       int cellCount);
