#include "components/KorvaneModelManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cad/kcCadBitmap.h"
#include "components/cmGridLoops.h"
#include "components/cmJobDocument.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "foundation/services/utPerfTimer.h"
#include "foundation/text/utMessages.h"

using cmGridLoops::ForEachRow;

namespace {

constexpr unsigned PlainInformation = 128; // the message box flags of a plain information box
constexpr uint16_t MarkBits = 0xC000;      // bits 14 and 15 of an owner cell
constexpr int MaterialTextureSize = 256;

// Sets a flag for a scope, and clears it at the end (or before, by End).
class FlagScope {
public:
    FlagScope(bool& flag, bool on) : m_flag(flag) { m_flag = on; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    ~FlagScope() { End(); }
    void End() { m_flag = false; }

private:
    bool& m_flag;
};

} // namespace

uint32_t KorvaneModelManager::TintColour(uint32_t colour)
{
    // Half of one channel plus half of the other is exact, and its rounding (halves away from 0)
    // is the sum plus one, halved.
    uint32_t result = 0;
    for (int shift : {0, 8, 16})
        result |= ((((colour >> shift) & 0xFF) + ((SelectionTint >> shift) & 0xFF) + 1) >> 1) << shift;
    return result;
}

void KorvaneModelManager::TintSelectedCells(const uint16_t* owners, int width, const uint8_t* base, uint8_t* display,
                                            uint32_t tint)
{
    const uint8_t tints[3] = {uint8_t(tint >> 16), uint8_t(tint >> 8), uint8_t(tint)};
    auto tintIfSelected = [&](int k) {
        if (owners[k] & k3dColourSetterMap::SelectedMark)
            for (int j = 0; j < 3; ++j)
                display[3 * k + j] = uint8_t((base[3 * k + j] + tints[j] + 1) >> 1);
    };
    int c = 0;
#if defined(__SSE2__)
    alignas(16) uint8_t pattern[48];
    for (int k = 0; k < 48; ++k)
        pattern[k] = tints[k % 3];
    const __m128i p0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
    const __m128i p1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16));
    const __m128i p2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 32));
    const __m128i mark = _mm_set1_epi16(static_cast<short>(k3dColourSetterMap::SelectedMark));
    for (; c + 16 <= width; c += 16) {
        const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(owners + c)), mark);
        const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(owners + c + 8)), mark);
        const int selected = _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, mark), _mm_cmpeq_epi16(b, mark)));
        if (selected == 0)
            continue;
        if (selected != 0xFFFF) {
            for (int k = c; k < c + 16; ++k)
                tintIfSelected(k);
            continue;
        }
        const __m128i* from = reinterpret_cast<const __m128i*>(base + 3 * c);
        __m128i* to = reinterpret_cast<__m128i*>(display + 3 * c);
        _mm_storeu_si128(to, _mm_avg_epu8(_mm_loadu_si128(from), p0));
        _mm_storeu_si128(to + 1, _mm_avg_epu8(_mm_loadu_si128(from + 1), p1));
        _mm_storeu_si128(to + 2, _mm_avg_epu8(_mm_loadu_si128(from + 2), p2));
    }
#endif
    for (; c < width; ++c)
        tintIfSelected(c);
}

KorvaneModelManager::KorvaneModelManager() = default;

KorvaneModelManager::~KorvaneModelManager()
{
    // The reliefs leave the display list as they go (their destructors).
    m_compositeRelief.reset();
    m_workingRelief.reset();
    m_editBaseRelief.reset();
    m_editSnapshot.reset();
    m_simulationRelief.reset();
    m_simulationSnapshot.reset();
    m_materialTexture.reset();
    DeleteComposite();
    m_workingPreview.reset();
}

void KorvaneModelManager::OnNodeSelectionChanged(const GUID& id, bool selected)
{
    cmModelTree::OnNodeSelectionChanged(id, selected);
    if (m_lockHeld)
        m_selectionPending = true;
    else
        UpdateSelectionColours(true);
}

void KorvaneModelManager::OnNodeVisibilityChanged(const GUID& id, bool visible)
{
    cmModelTree::OnNodeVisibilityChanged(id, visible);
    UpdateBounds();
    UpdateCompositeModel(true, true);
}

void KorvaneModelManager::DeleteComposite()
{
    ForgetRendered();
    m_compositeRelief.reset();
    m_displayTexture.reset();
    m_baseTexture.reset();
    m_baseInDisplay = false;
    m_colourOwnerMap.reset();
}

k3dTextureImage* KorvaneModelManager::MakeBaseTexture()
{
    if (m_baseInDisplay && m_displayTexture) {
        auto base = std::make_unique<k3dTextureImage>(m_displayTexture->GetWidth(), m_displayTexture->GetHeight());
        if (!base->HasPicture() || !base->CopyPixels(*m_displayTexture))
            return nullptr;
        m_baseTexture = std::move(base);
        m_baseInDisplay = false;
    }
    return m_baseTexture.get();
}

void KorvaneModelManager::FillCompositeTextures(uint32_t colour)
{
    if (m_displayTexture)
        m_displayTexture->Fill(colour);
    if (m_baseTexture)
        m_baseTexture->Fill(colour);
}

bool KorvaneModelManager::CreateCompositeModel(bool open3dView)
{
    // The old composite's cells serve the new one when of its size (a loaded job's stored
    // composite, which is rebuilt anyway): filling them costs less than memory had afresh.
    std::unique_ptr<rlfDrawableRelief> old = std::move(m_compositeRelief);
    DeleteComposite();
    cmJobDocument* document = GetActiveDocument();
    if (!document)
        return false;
    const mcMaterialBlockInfo* block = GetJobMaterialBlockInfo();
    int columns = 0, rows = 0;
    if (m_workingRelief) {
        columns = m_workingRelief->GetColumns();
        rows = m_workingRelief->GetRows();
    } else {
        geBox3 box;
        GetSimulationGrid(block, document->GetSimulationQuality(), box, columns, rows, false, 0);
    }
    const double width = block ? block->GetWidth() : 0.0;
    const double height = block ? block->GetHeight() : 0.0;

    auto composite = std::make_unique<rlfDrawableRelief>();
    if (old)
        composite->InitialiseWithCellsOf(*old, columns, rows, width, height);
    else
        composite->Initialise(columns, rows, width, height);
    old.reset();
    if (composite->IsEmpty()) {
        ShowMessage("KorvaneModelManager::Create composite model error", PlainInformation);
        return false;
    }
    composite->SetHighlight(m_reliefHighlight ? HighlightOn : 0.0f);
    if (m_materialTexture)
        m_materialTexture->SetGridSize(columns, rows);
    const gePoint3 corner = block ? block->GetMinCorner() : gePoint3(0, 0, 0);
    composite->SetOrigin(static_cast<float>(corner.x), static_cast<float>(corner.y), static_cast<float>(m_modelZBase));
    composite->OnModified(false);

    // The base picture is the display picture until something tints the display (a selection's
    // highlight) or paints it apart (an update of added components): it is made then, a copy.
    // A job that is only loaded and looked at never needs it.
    auto display = std::make_unique<k3dTextureImage>(columns, rows);
    auto owners = std::make_unique<k3dColourSetterMap>(columns, rows);
    if (!display->HasPicture() || !owners->HasCells()) {
        ShowMessage("KorvaneModelManager::Create composite model texture error", PlainInformation);
        return false;
    }
    m_compositeRelief = std::move(composite);
    m_displayTexture = std::move(display);
    m_baseInDisplay = true;
    m_colourOwnerMap = std::move(owners);
    m_rendered.marked = false;
    ShowMaterialPlate();
    k3dDisplayList::Get().Add(m_compositeRelief.get(), true, false);
    if (open3dView && !document->Has3dView())
        document->Show3dView();
    // The owner map is made without owners: resetting it again would change nothing.
    SetupTextures(false);
    return true;
}

void KorvaneModelManager::ClearCompositeModel()
{
    if (!m_compositeRelief)
        return;
    m_compositeRelief->Reset(utFloatGrid::NoValue);
    SetupTextures();
}

void KorvaneModelManager::SetupTextures(bool resetOwners)
{
    ForgetRendered();
    if (!m_displayTexture || !m_compositeRelief)
        return;
    const cmJobDocument* document = GetActiveDocument();
    // The picture of the named simulation material; an unknown name is forgotten.
    auto materialPicture = [&]() -> std::string {
        if (m_textureFileName.empty())
            return {};
        const int index = document ? document->FindSimulationMaterial(m_textureFileName) : -1;
        if (index < 0) {
            m_textureFileName.clear();
            return {};
        }
        return document->GetSimulationMaterialPicture(index);
    };
    if (!m_materialTexture) {
        const std::string picture = materialPicture();
        // The composite's textures are not filled first: the material is tiled over every pixel
        // of both below, or they take the plain colour when it cannot be had.
        if (!picture.empty()) {
            m_materialTexture = std::make_unique<k3dTextureImage>(picture, "Master");
        } else {
            m_materialTexture = std::make_unique<k3dTextureImage>(MaterialTextureSize, MaterialTextureSize);
            m_materialTexture->Fill(m_defaultColour);
        }
        if (!m_materialTexture->HasPicture()) {
            m_materialTexture.reset();
            FillCompositeTextures(m_defaultColour);
            return;
        }
        m_materialTexture->SetGridSize(m_displayTexture->GetWidth(), m_displayTexture->GetHeight());
    } else {
        const std::string picture = materialPicture();
        if (!picture.empty())
            m_materialTexture->LoadIfChanged(picture);
    }
    if (m_textureFileName.empty())
        m_materialTexture->Fill(m_defaultColour);
    if (m_baseInDisplay || !m_displayFromBase || !DisplayCopiesBase(true))
        m_materialTexture->TileInto(*m_displayTexture);
    if (m_baseTexture)
        m_materialTexture->TileInto(*m_baseTexture);
    m_compositeRelief->SetTextureImage(m_displayTexture.get());
    if (resetOwners) {
        m_colourOwnerMap->Reset();
        m_rendered.marked = false;
    }
}

bool KorvaneModelManager::UpdateCompositeModel(bool open3dView, bool showProgress)
{
    return UpdateComposite(nullptr, open3dView, showProgress);
}

bool KorvaneModelManager::UpdateCompositeModelForAdded(const std::vector<GUID>& added, bool open3dView,
                                                       bool showProgress)
{
    return UpdateComposite(&added, open3dView, showProgress);
}

bool KorvaneModelManager::UpdateComposite(const std::vector<GUID>* added, bool open3dView, bool showProgress,
                                          const std::vector<CellBlock>* changed)
{
    if (m_updating)
        return false;
    utWorkingFlag busy(&m_updating);
    if (m_lockHeld) {
        if (added && !changed && !m_updatePending)
            m_pendingAdded.insert(m_pendingAdded.end(), added->begin(), added->end());
        else
            m_updatePending = true;
        return true;
    }
    m_updatePending = false;
    m_pendingAdded.clear();
    cmJobDocument* document = GetActiveDocument();
    if (!document)
        return false;
    const bool created =
        !m_compositeRelief || !m_displayTexture || (!m_baseTexture && !m_baseInDisplay) || !m_colourOwnerMap;
    // A whole update paints the display texture from the base one after the render.
    FlagScope displayFromBase(m_displayFromBase, !added);
    if (created && !CreateCompositeModel(open3dView))
        return false;
    utPerfTimer timer;
    timer.Start();
    // Cells the added components cannot reach keep their values; anything else renders afresh.
    std::vector<CellBlock> blocks;
    std::vector<uint16_t> renumbering;
    std::vector<CellBlock> keptCells;
    // Added cells are painted into the base and then into the display apart from it: the base
    // must be made for that.
    const bool partial = added && PlanAddedCells(*added, blocks, renumbering, keptCells, changed) && MakeBaseTexture();
    // A composite made just now is clear, its textures laid: clearing it again would change nothing.
    // Otherwise a whole render clears the cells and the owners a row at a time as it goes (as
    // ClearCompositeModel would, without passes of their own), the textures set up here.
    if (!partial && !created)
        SetupTextures(false);
    displayFromBase.End();

    rlfDrawableRelief& composite = *m_compositeRelief;
    const float originX = composite.GetOriginX();
    const float originY = composite.GetOriginY();
    const float zBase = composite.GetZBase();
    // Components render relative to Z 0; the model's place in the material comes back after.
    const bool movedZ = std::fabs(zBase) > 1e-8;
    if (movedZ) {
        composite.SetOrigin(originX, originY, 0.0f);
        composite.OnModified(false);
    }
    const bool multiplied = MultipliesHeights();
    if (partial) {
        const bool recolour = m_rendered.coloured && DisplayCopiesBase(false);
        RenderAddedCells(blocks, renumbering, keptCells, multiplied, recolour);
        if (!recolour)
            UpdateSelectionColours(false);
    } else {
        std::unique_ptr<utProgressWindow> progress = showProgress ? CreateProgressWindow(" ", true, false, 0) : nullptr;
        // The composite is all without height here (made just now, or cleared by the render), so
        // there is no NaN to repair before the render; the check after it gives the range.
        Render(&composite, RenderTexture(), m_colourOwnerMap.get(), false, progress.get(), !created);
        m_rendered.repairedNaN = !composite.CheckValid();
        // The owners were made or cleared with the render, which writes no marks.
        RecolourSelection(false, true);
        progress.reset();
        if (multiplied)
            composite.Multiply(m_zMultiplier);
    }
    NoteRendered();
    // Added components leave the working grid as it was, so its preview stands; after any other
    // update (a changed overlay is part of the grid) it is painted again when next drawn.
    if (document->IsWorkingPreviewOn()) {
        if (!m_workingPreview)
            CreateWorkingPreview();
        else if (!partial || changed)
            m_workingPreviewStale = true;
    }

    k3dDisplayList& list = k3dDisplayList::Get();
    if (m_simulationRelief && list.IsShown(m_simulationRelief.get())) {
        m_simulationRelief->SetVisible(false);
        list.Redraw(m_simulationRelief.get());
    }
    if (!list.IsShown(&composite)) {
        list.Add(&composite, true, false);
        composite.SetVisible(true);
    }
    list.Redraw(&composite);

    // The cells are as the check after the render left them, unless multiplied since: their
    // range then stands for the bounds, which need no new pass.
    composite.ForgetRange();
    composite.SetHighlight(m_reliefHighlight ? HighlightOn : 0.0f);
    if (movedZ) {
        composite.SetOrigin(originX, originY, zBase);
        composite.OnModified(false);
    }
    ShowMaterialPlate();
    composite.GetBounds();

    timer.Stop();
    document->Invalidate2dView(true);
    Notify(NotifyCompositeUpdated, nullptr);
    return true;
}

KorvaneModelManager::SelectionMarks KorvaneModelManager::GetSelectionMarks()
{
    SelectionMarks marks;
    const cmGroupNode& root = GetRoot();
    const size_t count = root.GetCount();
    std::vector<cmObjectNode*> selected;
    GetSelectedNodes(selected, false);
    marks.highlight = m_selectionHighlight && count > 0 && !selected.empty();
    if (!marks.highlight)
        return marks;
    marks.selected.assign(count, 0);
    cmGroupNode::Position at = root.GetHeadPosition();
    for (size_t i = 0; i < count; ++i) {
        const cmObjectNode* child = root.GetNext(at);
        marks.selected[i] = std::find(selected.begin(), selected.end(), child) != selected.end();
    }
    return marks;
}

uint16_t KorvaneModelManager::SelectionMarks::Mark(uint16_t cell) const
{
    if (!highlight)
        return cell & ~MarkBits;
    const uint16_t index = cell & ~MarkBits;
    if (index < k3dColourSetterMap::NoOwner && index < selected.size())
        return selected[index] ? index | k3dColourSetterMap::SelectedMark : index;
    return cell;
}

bool KorvaneModelManager::DisplayCopiesBase(bool whole) const
{
    if (!RenderTexture() || !m_displayTexture || !m_colourOwnerMap)
        return false;
    // A base not made yet is a copy of the display picture, of its size and layout.
    const k3dTextureImage& base = *RenderTexture();
    const k3dTextureImage& display = *m_displayTexture;
    const int width = m_colourOwnerMap->GetWidth(), height = m_colourOwnerMap->GetHeight();
    const bool rows = base.HasPicture() && display.SameSize(base) && base.GetPixelsPerCell() == 1.0 &&
                      display.GetPixelsPerCell() == 1.0 && width <= base.GetWidth() && height <= base.GetHeight() &&
                      display.GetRowStride() == base.GetRowStride();
    return rows && (!whole || (width == display.GetWidth() && height == display.GetHeight()));
}

bool KorvaneModelManager::UpdateSelectionColours(bool redraw) { return RecolourSelection(redraw, false); }

bool KorvaneModelManager::RecolourSelection(bool redraw, bool ownersUnmarked)
{
    cmJobDocument* document = GetActiveDocument();
    if (!m_colourOwnerMap || !document)
        return false;
    k3dColourSetterMap& owners = *m_colourOwnerMap;
    const SelectionMarks marks = GetSelectionMarks();
    const int width = owners.GetWidth();
    const int height = owners.GetHeight();
    const int64_t cells = int64_t(width) * height;

    // Without the highlight the pass takes every mark away: there is none to take.
    if (marks.highlight || !ownersUnmarked)
        ForEachRow(height, cells, [&](int r) {
            uint16_t* row = owners.Row(r);
            for (int c = 0; c < width; ++c)
                row[c] = marks.Mark(row[c]);
        });
    m_rendered.marks = marks;
    m_rendered.marked = true;

    m_rendered.coloured = false;
    if (m_baseInDisplay && marks.highlight)
        MakeBaseTexture();
    if (m_baseInDisplay) {
        // The display picture holds the base's pixels, and no cell is marked: it is the base
        // tinted by the marks already.
        m_rendered.coloured = DisplayCopiesBase(false);
    } else if (m_baseTexture && m_displayTexture) {
        const k3dTextureImage& base = *m_baseTexture;
        k3dTextureImage& display = *m_displayTexture;
        // With one pixel a cell and the grid inside both pictures, cell (c, r) is pixel (c, r) of
        // each: a row is one copy, the selected cells tinted after.
        const bool pixelPerCell = DisplayCopiesBase(false);
        ForEachRow(height, cells, [&](int r) {
            const uint16_t* row = owners.Row(r);
            if (pixelPerCell) {
                const size_t offset = size_t(r) * base.GetRowStride();
                std::memcpy(display.GetBits() + offset, base.GetBits() + offset, size_t(width) * 3);
                // Without the highlight the pass above took every mark away.
                if (!marks.highlight)
                    return;
                TintSelectedCells(row, width, base.GetBits() + offset, display.GetBits() + offset, SelectionTint);
                return;
            }
            for (int c = 0; c < width; ++c) {
                const uint32_t colour = base.GetCellColour(c, r);
                display.SetCellColour(c, r, row[c] & k3dColourSetterMap::SelectedMark ? TintColour(colour) : colour);
            }
        });
        // The display picture is now the base tinted by the owners' marks, cell for cell.
        m_rendered.coloured = pixelPerCell;
    }
    if (redraw)
        document->Invalidate3dView();
    return true;
}

void KorvaneModelManager::ShowMaterialPlate()
{
    if (!m_compositeRelief)
        return;
    const mcMaterialBlockInfo* block = GetJobMaterialBlockInfo();
    const gePoint3 corner = block ? block->GetMinCorner() : gePoint3();
    if (!block || block->GetWidth() <= 0.0 || block->GetHeight() <= 0.0 || !std::isfinite(corner.z)) {
        m_compositeRelief->ClearMaterialPlate();
        return;
    }
    const bool wasShown = m_compositeRelief->IsPlateShown();
    m_compositeRelief->SetMaterialPlate(corner.z, corner.z + block->Thickness());
    if (wasShown || m_compositeRelief->IsPlateShown())
        k3dDisplayList::Get().Redraw(m_compositeRelief.get());
}

void KorvaneModelManager::SetTextureFileName(const std::string& name)
{
    if (name == m_textureFileName)
        return;
    m_textureFileName = name;
    if (m_compositeRelief)
        UpdateCompositeModel(true, true);
    else
        SetupTextures();
}

void KorvaneModelManager::SetDefaultColour(uint32_t colour)
{
    if (colour == m_defaultColour)
        return;
    m_defaultColour = colour;
    if (!m_textureFileName.empty())
        return;
    if (m_compositeRelief)
        UpdateCompositeModel(true, true);
    else
        SetupTextures();
}

bool KorvaneModelManager::SetZMultiplier(float multiplier)
{
    m_zMultiplier = multiplier > 0.0f && multiplier <= 1000.0f ? multiplier : 1.0f;
    return true;
}

void KorvaneModelManager::SetReliefHighlight(bool on)
{
    if (on == m_reliefHighlight)
        return;
    m_reliefHighlight = on;
    if (m_compositeRelief)
        m_compositeRelief->SetHighlight(on ? HighlightOn : 0.0f);
    if (cmJobDocument* document = GetActiveDocument())
        document->Invalidate3dView();
}

bool KorvaneModelManager::GetCompositeZRange(float& minimum, float& maximum, bool includedOnly)
{
    minimum = maximum = utFloatGrid::NoValue;
    if (!m_compositeRelief)
        return false;
    geBox2 box;
    m_compositeRelief->GetBounds(box);
    return GetHeightRangeInBox(&minimum, &maximum, includedOnly, box, m_compositeRelief->GetColumns(),
                               m_compositeRelief->GetRows());
}

std::unique_ptr<KorvaneImage> KorvaneModelManager::RenderPreviewImage(int size, int margin, bool useCompositeBounds)
{
    geBox2 area;
    if (useCompositeBounds && m_compositeRelief)
        m_compositeRelief->GetBounds(area);
    return GetRoot().CreateShadedImage(size, margin, area.isUnset() ? nullptr : &area, m_compositeRelief.get(),
                                       m_materialTexture.get());
}

void KorvaneModelManager::ClearModel()
{
    DeleteAll();
    PurgeUnusedMasters();
    DeleteAllMasters();
}

// -- The update lock.

cmCompositeUpdateLock::cmCompositeUpdateLock(KorvaneModelManager* manager, bool open3dView, bool showProgress)
    : m_manager(manager), m_open3dView(open3dView), m_showProgress(showProgress)
{
    if (m_manager && !m_manager->m_lockHeld) {
        m_manager->m_lockHeld = true;
        m_nested = false;
    }
}

cmCompositeUpdateLock::~cmCompositeUpdateLock() { Release(); }

bool cmCompositeUpdateLock::Release()
{
    if (m_nested || m_released)
        return false;
    m_released = true;
    const bool pending = m_manager->m_updatePending;
    const bool selection = m_manager->m_selectionPending;
    std::vector<GUID> added;
    added.swap(m_manager->m_pendingAdded);
    m_manager->m_lockHeld = false;
    m_manager->m_updatePending = false;
    m_manager->m_selectionPending = false;
    // An update colours the selection as it stands.
    bool updated = false;
    if (pending)
        updated = m_manager->UpdateCompositeModel(m_open3dView, m_showProgress);
    else if (!added.empty())
        updated = m_manager->UpdateCompositeModelForAdded(added, m_open3dView, m_showProgress);
    if (selection && !updated)
        m_manager->UpdateSelectionColours(true);
    return true;
}
