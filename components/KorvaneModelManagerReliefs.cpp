// The model manager's working relief, edit base, working-model preview and simulation relief.

#include <algorithm>
#include <cmath>

#include "cad/kcCadBitmap.h"
#include "components/BitmapHeightGrid.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "foundation/text/utMessages.h"

namespace {

constexpr unsigned PlainInformation = 128;
constexpr int LowestWorkingCells = 50000;
constexpr int HighestWorkingCells = 16000000;
// The preview spreads heights over these palette indices, in shades of yellow (0x00BBGGRR).
constexpr int PreviewLowIndex = 5;
constexpr int PreviewHighIndex = 250;
constexpr uint32_t PreviewShade = 0x00FFFF;
constexpr const char* WorkingPreviewName = "Working Model Preview";

// The block's box and counts of the reliefs without a border; width and height 0 for no box.
struct BlockGrid {
    geBox3 box;
    int columns = 0;
    int rows = 0;
    double Width() const { return box.isUnset() ? 0.0 : box.max.x - box.min.x; }
    double Height() const { return box.isUnset() ? 0.0 : box.max.y - box.min.y; }
};

BlockGrid GetBlockGrid(const cmJobDocument& document, int cellCount)
{
    BlockGrid grid;
    GetSimulationGrid(GetJobMaterialBlockInfo(), document.GetSimulationQuality(), grid.box, grid.columns, grid.rows,
                      false, cellCount);
    return grid;
}

void MoveTo(cmMeshModel* grid, const geBox3& box)
{
    if (!grid || box.isUnset())
        return;
    grid->SetOrigin(static_cast<float>(box.min.x), static_cast<float>(box.min.y), 0.0f);
    grid->OnModified(false);
}

} // namespace

int KorvaneModelManager::GetModelResolutionCellCount(int level) { return 1000000 << std::clamp(level, 0, 4); }

int KorvaneModelManager::GetModelResolutionLevel(int cellCount)
{
    // Each level reads back from half way between its budget and the one below.
    int level = 0;
    while (level < 4 && cellCount >= GetModelResolutionCellCount(level) * 3 / 2)
        ++level;
    return level;
}

int KorvaneModelManager::GetWorkingResolutionLevel() const
{
    if (!m_workingRelief)
        return 0;
    return GetModelResolutionLevel(m_workingRelief->GetColumns() * m_workingRelief->GetRows());
}

void KorvaneModelManager::SetWorkingResolution(int cellCount)
{
    CreateWorkingModel(std::clamp(cellCount, LowestWorkingCells, HighestWorkingCells), true, true);
}

void KorvaneModelManager::DeleteWorkingModel()
{
    m_workingPreview.reset();
    m_workingRelief.reset();
    m_editBaseRelief.reset();
    m_editSnapshot.reset();
}

bool KorvaneModelManager::CreateWorkingModel(int cellCount, bool update, bool open3dView)
{
    cmJobDocument* document = GetActiveDocument();
    if (!document)
        return false;
    DeleteWorkingModel();
    const BlockGrid grid = GetBlockGrid(*document, cellCount);
    auto relief = std::make_unique<rlfDrawableRelief>(grid.columns, grid.rows, grid.Width(), grid.Height());
    if (relief->IsEmpty()) {
        ShowMessage("KorvaneModelManager::Create working model error", PlainInformation);
        return false;
    }
    MoveTo(relief.get(), grid.box);
    m_workingRelief = std::move(relief);

    if (m_compositeRelief) {
        const bool heldNothing = m_compositeRelief->IsTransparent();
        DeleteComposite();
        CreateCompositeModel(open3dView);
        if (m_compositeRelief && !heldNothing && update)
            UpdateCompositeModel(true, true);
    }
    // The edit base first: the preview shows it (blank until it is made).
    CreateEditGrids();
    CreateWorkingPreview();
    return true;
}

void KorvaneModelManager::CreateEditGrids()
{
    // Both are blank clones of the working relief until an edit writes them, and a move of the
    // reliefs moves them alike: made when first asked for, each is what it would be made now,
    // and a job that is only looked at never fills them.
    m_editBaseRelief.reset();
    m_editSnapshot.reset();
}

cmMeshModel* KorvaneModelManager::MakeEditBase()
{
    if (!m_editBaseRelief && m_workingRelief)
        m_editBaseRelief = m_workingRelief->Clone(false);
    return m_editBaseRelief.get();
}

cmMeshModel* KorvaneModelManager::GetEditSnapshot()
{
    // The snapshot changes only when an edit syncs it, so a blank clone made now is the one made
    // with the base would be.
    if (!m_editSnapshot && MakeEditBase())
        m_editSnapshot = m_editBaseRelief->Clone(false);
    return m_editSnapshot.get();
}

rlfDrawableRelief* KorvaneModelManager::GetWorkingModel()
{
    if (!m_workingRelief && GetActiveDocument())
        CreateWorkingModel(0, true, true);
    return m_workingRelief.get();
}

cmMeshModel* KorvaneModelManager::GetEditBaseRelief()
{
    if (!m_workingRelief && GetActiveDocument())
        CreateWorkingModel(0, true, true);
    return MakeEditBase();
}

void KorvaneModelManager::ClearWorkingModel()
{
    if (rlfDrawableRelief* working = GetWorkingModel()) {
        working->Reset(utFloatGrid::NoValue);
        working->OnModified(false);
    }
    UpdateCompositeModel(true, true);
}

bool KorvaneModelManager::RenderWorkingModel()
{
    uint8_t busy = 0;
    utWorkingFlag working(&busy);
    if (!GetActiveDocument() || !GetWorkingModel())
        return false;
    std::unique_ptr<utProgressWindow> progress = CreateProgressWindow(" ", true, false, 0);
    return Render(m_workingRelief.get(), nullptr, nullptr, true, nullptr);
}

bool KorvaneModelManager::RebuildWorkingModel(bool resample)
{
    std::unique_ptr<rlfDrawableRelief> old = std::move(m_workingRelief);
    const int budget = old ? GetModelResolutionCellCount(GetModelResolutionLevel(old->GetColumns() * old->GetRows()))
                           : GetModelResolutionCellCount(0);
    if (!CreateWorkingModel(budget, false, true))
        return false;
    if (resample && !old) {
        UpdateCompositeModel(true, true);
        return true;
    }
    if (resample && !old->IsTransparent()) {
        rlfDrawableRelief& fresh = *m_workingRelief;
        geBox2 oldBox;
        old->GetBounds(oldBox);
        const double oldWidth = old->GetRealWidth();
        const double oldHeight = old->GetRealHeight();
        const float k =
            static_cast<float>(((fresh.GetRealHeight() / oldHeight) + (fresh.GetRealWidth() / oldWidth)) / 2);
        const int columns = fresh.GetColumns();
        const int rows = fresh.GetRows();
        const double spanX = columns > 1 ? columns - 1 : 1;
        const double spanY = rows > 1 ? rows - 1 : 1;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < columns; ++j) {
                const float h =
                    old->GetInterpolated(oldBox.min.x + j / spanX * oldWidth, oldBox.min.y + i / spanY * oldHeight);
                if (h != utFloatGrid::NoValue)
                    fresh.SetHeight(j, i, h * k);
            }
        fresh.InvalidateBounds();
    }
    old.reset();
    UpdateCompositeModel(true, true);
    return true;
}

bool KorvaneModelManager::RepositionReliefs()
{
    cmJobDocument* document = GetActiveDocument();
    if (!document)
        return false;
    const geBox3 box = GetBlockGrid(*document, 0).box;
    ForgetRendered();
    for (cmMeshModel* grid : {static_cast<cmMeshModel*>(m_workingRelief.get()), m_editBaseRelief.get(),
                              m_editSnapshot.get(), static_cast<cmMeshModel*>(m_compositeRelief.get()),
                              static_cast<cmMeshModel*>(m_simulationRelief.get()), m_simulationSnapshot.get()})
        MoveTo(grid, box);
    if (m_workingPreview) {
        m_workingPreview.reset();
        if (m_workingRelief)
            CreateWorkingPreview();
    }
    return true;
}

void KorvaneModelManager::SetPreviewOverlay(cmMeshModel* relief, int32_t mode, bool force)
{
    const bool changed = relief != m_previewOverlay;
    m_previewOverlay = relief;
    m_previewOverlayMode = mode;
    if (!changed && !force)
        return;
    // Only the cells the overlay reached at the last render and those it reaches now can change:
    // they alone render again while the rest of the tree is as rendered.
    std::vector<CellBlock> now;
    if (relief && m_rendered.valid && m_rendered.overlayKnown && !m_lockHeld && OverlayCells(now)) {
        std::vector<CellBlock> cells = now;
        cells.insert(cells.end(), m_rendered.overlayCells.begin(), m_rendered.overlayCells.end());
        const std::vector<GUID> none;
        m_overlayCellsNow = &now;
        UpdateComposite(&none, true, true, &cells);
        m_overlayCellsNow = nullptr;
        return;
    }
    UpdateCompositeModel(true, true);
}

cmMeshModel* KorvaneModelManager::GetWorkingCombined()
{
    if (m_previewOverlay && MakeEditBase()) {
        // One pass over the cells where the three grids have one size, else the two steps.
        const auto mode = static_cast<cmCombineMode>(m_previewOverlayMode);
        if (!m_workingRelief->CombineReliefs(m_editBaseRelief.get(), m_previewOverlay, mode)) {
            m_workingRelief->CombineReliefs(m_editBaseRelief.get(), cmCombineMode::Replace);
            m_workingRelief->CombineReliefs(m_previewOverlay, mode);
        }
        return m_workingRelief.get();
    }
    return MakeEditBase();
}

cmMeshModel* KorvaneModelManager::GetPreviewGrid(bool& blank)
{
    // A base not made yet would be a blank clone of the working relief: its picture is one of no
    // height, of the relief's frame, painted without the base made to be read.
    blank = !m_previewOverlay && !m_editBaseRelief;
    return blank ? m_workingRelief.get() : GetWorkingCombined();
}

bool KorvaneModelManager::PaintWorkingPreview(cmMeshModel* grid, bool blank, KorvaneImage* image, bool fresh)
{
    if (blank)
        return grid && !grid->IsEmpty() &&
               PaintNoHeightsIntoImage(image, grid->GetColumns(), grid->GetRows(), PreviewShade,
                                       BitmapTransparentColour, fresh);
    return PaintHeightGridIntoImage(grid, image, PreviewLowIndex, PreviewHighIndex, PreviewShade,
                                    BitmapTransparentColour);
}

bool KorvaneModelManager::CreateWorkingPreview()
{
    m_workingPreview.reset();
    m_workingPreviewStale = false;
    bool blank = false;
    cmMeshModel* grid = GetPreviewGrid(blank);
    if (!grid || grid->IsEmpty())
        return false;
    auto image = std::make_unique<KorvaneImage>(grid->GetColumns(), grid->GetRows(), 8);
    if (!PaintWorkingPreview(grid, blank, image.get(), true))
        return false;
    const double cell = grid->GetPixelSize();
    auto preview =
        std::make_unique<kcCadBitmap>(std::move(image), gePoint2(grid->GetOriginX(), grid->GetOriginY()),
                                      grid->GetRealWidth() - cell, grid->GetRealHeight() - cell, WorkingPreviewName);
    if (!preview->GetImage())
        return false;
    preview->SetFade(kcCadBitmap::DefaultFade);
    m_workingPreview = std::move(preview);
    return true;
}

kcCadBitmap* KorvaneModelManager::GetWorkingPreview()
{
    if (!m_workingPreview)
        CreateWorkingPreview();
    else if (m_workingPreviewStale)
        RefreshWorkingPreview();
    return m_workingPreview.get();
}

void KorvaneModelManager::RefreshWorkingPreview()
{
    m_workingPreviewStale = false;
    bool blank = false;
    cmMeshModel* grid = GetPreviewGrid(blank);
    if (!m_workingPreview || !grid || m_workingPreview->GetPixelWidth() != grid->GetColumns() ||
        m_workingPreview->GetPixelHeight() != grid->GetRows())
        return;
    if (PaintWorkingPreview(grid, blank, m_workingPreview->GetImage(), false))
        m_workingPreview->SetFade(m_workingPreview->GetFade());
}

void KorvaneModelManager::SetModelZBase(double z)
{
    m_modelZBase = z;
    if (!m_compositeRelief || std::fabs(m_compositeRelief->GetZBase() - z) <= 1e-7)
        return;
    m_compositeRelief->SetOrigin(m_compositeRelief->GetOriginX(), m_compositeRelief->GetOriginY(),
                                 static_cast<float>(z));
    m_compositeRelief->OnModified(false);
    UpdateCompositeModel(true, true);
}

bool KorvaneModelManager::CreateSimulation(int columns, int rows, double width, double height, double x, double y,
                                           double zBase)
{
    cmJobDocument* document = GetActiveDocument();
    if (!document)
        return false;
    document->FreeSimulationImages();
    m_simulationRelief.reset();
    m_simulationSnapshot.reset();

    const mcMaterialBlockInfo* block = GetJobMaterialBlockInfo();
    const float thickness = block ? static_cast<float>(block->Thickness()) : 0.0f;
    const bool zeroAtSurface = !block || block->GetZOrigin() == 0;
    const float top = zeroAtSurface ? 0.0f : thickness;
    // The uncut material is made at its top at once: a top at Z 0 is memory had zeroed, which
    // nothing need write until the simulation cuts or shows it.
    auto relief = std::make_unique<rlfDrawableRelief>();
    if (!relief->InitialiseFilled(columns, rows, width, height, top)) {
        ShowMessage("KorvaneModelManager::CreateSimulation error", PlainInformation);
        return false;
    }
    relief->SetMaterial(top, thickness, true);
    relief->InvalidateMinMax();
    relief->SetOrigin(static_cast<float>(x), static_cast<float>(y), static_cast<float>(zBase));
    relief->OnModified(false);
    document->UpdateSimulationReliefDrawing(relief.get());
    m_simulationRelief = std::move(relief);

    k3dDisplayList& list = k3dDisplayList::Get();
    list.Add(m_simulationRelief.get(), true, false);
    if (m_compositeRelief && list.IsShown(m_compositeRelief.get())) {
        m_simulationRelief->SetVisible(false);
        list.Redraw(m_simulationRelief.get());
    }
    return true;
}

bool KorvaneModelManager::SnapshotSimulation()
{
    if (!m_simulationRelief)
        return false;
    if (m_simulationSnapshot && m_simulationSnapshot->SameSize(*m_simulationRelief))
        return m_simulationSnapshot->CombineReliefs(m_simulationRelief.get(), cmCombineMode::Replace);
    m_simulationSnapshot = m_simulationRelief->Clone(true);
    return m_simulationSnapshot != nullptr;
}

void KorvaneModelManager::DeleteSimulation()
{
    // The images go first: freeing them detaches the texture from the relief they lie over.
    if (cmJobDocument* document = GetActiveDocument())
        document->FreeSimulationImages();
    m_simulationRelief.reset();
    m_simulationSnapshot.reset();
}
