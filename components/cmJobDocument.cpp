#include "components/cmJobDocument.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "components/KorvaneModelManager.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "foundation/text/utMessages.h"

namespace {

constexpr unsigned PlainInformation = 128; // the message box flags of a plain information box
cmJobDocument* g_activeDocument = nullptr;
cmSimulationMaterialHooks g_materials;

} // namespace

cmJobDocument* GetActiveDocument() { return g_activeDocument; }

cmJobDocument* InstallActiveDocument(cmJobDocument* document) { return std::exchange(g_activeDocument, document); }

cmSimulationMaterialHooks InstallSimulationMaterialHooks(cmSimulationMaterialHooks hooks)
{
    return std::exchange(g_materials, std::move(hooks));
}

std::string GetCurrentSimulationMaterialPicture()
{
    return g_materials.current ? g_materials.current() : std::string();
}

bool cmJobDocument::HasSimulationModel()
{
    KorvaneModelManager* models = GetModelManager();
    return models && models->GetSimulationRelief();
}

void cmJobDocument::DeleteSimulationModel()
{
    if (KorvaneModelManager* models = GetModelManager())
        models->DeleteSimulation();
}

bool cmJobDocument::SimulateToolpath()
{
    KorvaneModelManager* models = GetModelManager();
    if (!models)
        return false;
    if (models->GetSimulationRelief())
        return true;
    geBox3 box;
    int columns = 0, rows = 0;
    GetSimulationGrid(GetJobMaterialBlockInfo(), GetSimulationQuality(), box, columns, rows, true, 0);
    if (columns <= 0 || rows <= 0)
        return false;
    if (!models->CreateSimulation(columns, rows, box.max.x - box.min.x, box.max.y - box.min.y, box.min.x, box.min.y,
                                  0.0)) {
        ShowMessage("KorvaneCadDoc::SimulateToolpath error", PlainInformation);
        return false;
    }
    return true;
}

int cmJobDocument::FindSimulationMaterial(const std::string& name) const
{
    return g_materials.find ? g_materials.find(name) : -1;
}

std::string cmJobDocument::GetSimulationMaterialPicture(int index) const
{
    return g_materials.picture ? g_materials.picture(index) : std::string();
}

std::string cmJobDocument::GetSimulationMaterialName(int index) const
{
    return g_materials.name ? g_materials.name(index) : std::string();
}

void GetSimulationGrid(const mcMaterialBlockInfo* block, int quality, geBox3& box, int& columns, int& rows, bool border,
                       int cellCount)
{
    box.reset();
    columns = rows = 0;
    if (!block)
        return;
    const gePoint3 corner = block->GetMinCorner();
    if (corner.x == geUnset)
        return;
    const double width = block->GetWidth();
    const double height = block->GetHeight();
    box = geBox3(corner, gePoint3(corner.x + width, corner.y + height, corner.z + block->Thickness()));
    if (!(width > 0) || !(height > 0))
        return;
    const double budget = cellCount > 49999 ? cellCount : quality == 1 ? 2000000 : quality == 2 ? 4000000 : 1000000;
    const double cell = width / std::sqrt(budget * width / height);
    const int margin = border ? 2 : 0;
    box.min.x -= margin * cell;
    box.min.y -= margin * cell;
    box.max.x += margin * cell;
    box.max.y += margin * cell;
    columns = 2 * margin + static_cast<int>(std::lround(width / cell));
    rows = 2 * margin + static_cast<int>(std::lround(height / cell));
}
