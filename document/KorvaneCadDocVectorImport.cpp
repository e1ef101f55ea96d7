// Vector imports into the job (the PostScript reader's contours spread over layers, the drawing
// importer's layers merged by name) and the checks the forms run on the selected vectors: their
// contours without degenerate and duplicate ones, and tabs on the selection.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdFileImporters.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "platform/MessageBox.h"
#include "text/txtBlock.h"
#include "toolpaths/mcIToolpathDocument.h"

namespace {

// Pages 1 to 199 get a layer each; a file of more pages, or of one, goes onto one layer.
constexpr int kPageSlots = 200;

// Counts 0, 1 and 200 or more give true; 2 to 199 give false, which keeps every accepted page
// number inside an array of kPageSlots entries.
bool OnePageLayer(int pageCount) { return pageCount < 2 || pageCount > kPageSlots - 1; }

// Bits 8 to 23 of the first span's type code hold page + 1, so that 0 means none.
constexpr int32_t kPageShift = 8;
// Applied after the shift down, so it covers the 16 bits of the mark and leaves the rest of the
// type code out.
constexpr int32_t kPageMask = 0xFFFF;

std::string Number(int value) { return std::to_string(value); }

// The object's contours at the tolerance: more than one of them, with at least one open.
bool MixesOpenContours(kcCadObject* object, double tolerance)
{
    // A lone open line gives false, since one contour is no mixture; one closed and one open
    // contour give true.
    kdContourGroup contours;
    bool allMarked = true;
    object->AppendContours(contours, tolerance, &allMarked);
    return contours.GetCount() > 1 && contours.GetOpenContourCount() > 0;
}

// Tabs on one object: a vector counts 0 when it took them, 1 when not; a group counts its
// members that failed; any other object fails.
int AddTabsTo(kcCadObject* object, const KorvaneCadDoc::TabSettings& settings, bool& anyTabs)
{
    // anyTabs is only ever raised here, never cleared, so the caller has to start it at false and
    // can share it over many objects.
    if (auto* contour = dynamic_cast<kcCadContour*>(object)) {
        if (contour->CreateTabsEvenly(settings.spacing, settings.count, settings.maximum, settings.startAtStart)) {
            anyTabs = true;
            return 0;
        }
        return 1;
    }
    if (auto* group = dynamic_cast<kcCadObjectGroup*>(object)) {
        int failed = 0;
        // Groups within groups are followed to their vectors, so the sum counts single members: a
        // group of three where two refuse returns 2, not 1.
        for (kcCadObject* member : group->GetChildren())
            failed += AddTabsTo(member, settings, anyTabs);
        return failed;
    }
    return 1;
}

} // namespace

// -- The PostScript reader's page mark

int PScriptReader::GetPage(const kdContour& contour)
{
    const kdSpan* first = contour.FirstSpan();
    if (!first)
        return -1;
    // An unmarked span holds 0 and so reads as -1, the same answer as for a contour without spans.
    return ((first->GetTypeCode() >> kPageShift) & kPageMask) - 1;
}

// Writes the mark that GetPage reads back, leaving the other bits of the type code alone. Page 3
// on type code 1 is stored as 4 in the field, giving 0x401, and reads back as 3. A negative page
// clears the mark. A contour without spans has nowhere to keep one and stays unmarked.
void PScriptReader::SetPage(kdContour& contour, int page)
{
    kdSpan* first = contour.FirstSpan();
    if (!first)
        return;
    // The clamp comes before the + 1 so that the stored value fits the 16 bits: page 70000 becomes
    // 65534, is stored as 65535 and reads back as 65534.
    const int32_t stored = page < 0 ? 0 : (std::min(page, kPageMask - 1) + 1);
    first->SetTypeCode((first->GetTypeCode() & ~(kPageMask << kPageShift)) | (stored << kPageShift));
}

bool BuildPostScriptFonts()
{
    // With no hook installed the answer is true, so true doesn't prove that any fonts were
    // prepared.
    const kcdFileImporters& importers = GetFileImporters();
    return importers.preparePostScriptFonts ? importers.preparePostScriptFonts() : true;
}

double GetMissingPostScriptFontPercent()
{
    // Also 0.0 when no hook is installed, so zero can mean that nothing was measured.
    const kcdFileImporters& importers = GetFileImporters();
    return importers.missingPostScriptFontPercent ? importers.missingPostScriptFontPercent() : 0.0;
}

// -- Imports

bool KorvaneCadDoc::PlaceImportedContours(std::unique_ptr<kdContourGroup> contours, int pageCount,
                                          const std::string* layerName, keEntityGroup* group)
{
    // The layer name does two jobs: it names the layer of a one-page import and it switches on the
    // undo records. Without it the contours are placed with no undo step.
    const bool interactive = layerName != nullptr;
    // The undo record needs the GUIDs even when the caller wants none.
    keEntityGroup own;
    // The caller's group is added to, not emptied, so GUIDs it already holds also go into the undo
    // record below.
    keEntityGroup* placed = group ? group : &own;
    if (interactive)
        AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoImport, true));
    // The manager owns the layer once it is added; the raw pointer is taken before the move so
    // that it can still be recorded and returned.
    auto addLayer = [&](const std::string& name) -> kcCadLayer* {
        auto made = std::make_unique<kcCadLayer>(name);
        kcCadLayer* layer = made.get();
        if (!m_layers.AddLayer(std::move(made), -1))
            return nullptr;
        if (interactive)
            AddUndoState(std::make_unique<umLayerCreateState>(kUndoNameCreateLayer, layer));
        return layer;
    };

    // Stays null when the pages get a layer each, which sends every contour below through the
    // choice by page.
    kcCadLayer* single = nullptr;
    if (OnePageLayer(pageCount))
        single = interactive ? addLayer(LoadStringId(TextImportLayer) + " - " + *layerName) : m_layers.GetActiveLayer();
    // Starts as all nulls, null meaning that the page has no layer yet; each page's layer is then
    // looked up or made at its first contour and reused for the later ones.
    std::array<kcCadLayer*, kPageSlots> pages{};
    bool complete = true;
    while (std::unique_ptr<kdContour> contour = contours->RemoveFirstContour()) {
        kcCadLayer* layer = single;
        if (!layer) {
            int page = PScriptReader::GetPage(*contour);
            // A contour without a mark reads as -1 and joins page 1, as does a page beyond the
            // array, so the index below stays in range.
            if (page < 0 || page > kPageSlots - 1)
                page = 1;
            if (!pages[page]) {
                const std::string name = FormatTextInt(LoadStringId(TextPageLayer), page);
                pages[page] = m_layers.FindLayerByName(name);
                if (!pages[page])
                    pages[page] = addLayer(name);
                // When the page's layer can't be made, its contours go to the active layer
                // instead; only if there is none either does the import stop.
                if (!pages[page])
                    pages[page] = m_layers.PeekActiveLayer();
            }
            layer = pages[page];
        }
        if (!layer) {
            complete = false;
            break;
        }
        // The mark has served once the layer is chosen, and clearing it keeps page bits out of the
        // type codes of the job's vectors. It must come after GetPage.
        PScriptReader::SetPage(*contour, -1);
        auto vector = std::make_unique<kcCadContour>(std::move(contour));
        // Read before the move, which leaves the pointer empty; it is kept only if the layer
        // accepts the vector.
        const GUID id = vector->GetId();
        if (layer->AddObject(std::move(vector), true))
            placed->AddGuid(id);
    }
    if (interactive) {
        if (complete && placed->GetCount() > 0)
            AddUndoState(std::make_unique<umVectorCreateState>(UndoImport, *placed));
        // Also after a failure, so that what was pushed folds into the one step.
        AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoImport, false));
    }
    InvalidateCadView(true);
    return complete;
}

bool KorvaneCadDoc::TakeImportedLayers(kcCadLayerManager& imported, geBox2* bounds, bool withUndo)
{
    if (withUndo) {
        AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoImport, true));
        ClearSelection();
    }
    // A copy of the list, because RemoveLayer below takes layers out of the manager while the loop
    // runs.
    const std::vector<kcCadLayer*> layers = imported.GetLayers();
    // Measured before anything moves, as merging empties the imported layers. Objects with unset
    // extents are passed over, and the caller's box is extended rather than reset.
    if (bounds)
        for (kcCadLayer* layer : layers)
            for (kcCadObject* object : layer->GetObjects())
                if (const geBox2& box = object->GetExtents(); !box.isUnset())
                    bounds->extend(box);
    keEntityGroup taken;
    for (kcCadLayer* layer : layers) {
        // The GUIDs have to be gathered here, while the layer still holds its objects.
        if (withUndo)
            for (kcCadObject* object : layer->GetObjects())
                taken.AddGuid(object->GetId());
        // A layer whose name the job already has gives up its objects one by one, always the
        // first, until it is empty; the emptied layer stays with the imported manager. Other
        // layers move over whole.
        if (kcCadLayer* target = m_layers.FindLayerByName(layer->GetName())) {
            while (!layer->GetObjects().IsEmpty()) {
                std::unique_ptr<kcCadObject> object = layer->RemoveObject(*layer->GetObjects().begin());
                target->AddObject(std::move(object), true);
            }
            continue;
        }
        std::unique_ptr<kcCadLayer> moved = imported.RemoveLayer(layer);
        moved->SetSheetIndexAll(m_layers.GetActiveSheet());
        // AddLayer stands first in the condition so that the layer is added without undo as well;
        // withUndo only decides about the record.
        if (m_layers.AddLayer(std::move(moved), -1) && withUndo)
            AddUndoState(std::make_unique<umLayerCreateState>(kUndoNameCreateLayer, layer));
    }
    if (withUndo) {
        // Waits until all layers are taken over, so that the selection covers merged and moved
        // objects alike.
        SelectGroup(&taken);
        AddUndoState(std::make_unique<umVectorCreateState>(UndoImport, taken));
        AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoImport, false));
    }
    InvalidateCadView(true);
    return true;
}

// -- Checks of the selected vectors

std::unique_ptr<kdContourGroup> KorvaneCadDoc::ContoursFromGroup(keEntityGroup* group, bool* allClosed, bool warn,
                                                                 bool dropZeroArea, bool dropDuplicates)
{
    // Null comes back for several reasons: an empty group, objects without contours, a warning the
    // user cancelled, or nothing left after the dropping. On this first return allClosed is not
    // written.
    if (!group || group->GetCount() == 0)
        return nullptr;
    if (allClosed)
        *allClosed = true;
    auto contours = std::make_unique<kdContourGroup>();
    bool marked = true;
    group->AppendContours(this, contours.get(), GetJoinTolerance(), &marked);
    // The objects' own flag tells of their marks, not of open contours: those are counted here.
    if (allClosed)
        *allClosed = contours->GetOpenContourCount() == 0;
    if (contours->GetCount() == 0) {
        if (warn)
            ShowMessageId(TextNoVectors);
        return nullptr;
    }
    // Runs before the search for duplicates, so a contour dropped here isn't counted a second time
    // there. Of ten contours with two dropped here and one duplicate, the warning gets 2, 1 and
    // the remaining 7.
    const int zeroArea = dropZeroArea ? contours->RemoveOpenAndZeroAreaContours() : 0;
    const int duplicates =
        dropDuplicates ? contours->RemoveDuplicateContours(mcIToolpathDocument::OverlapTolerance(IsMetric()), false)
                       : 0;
    if (warn && (zeroArea > 0 || duplicates > 0) &&
        !WarnOpenVectors(zeroArea, duplicates, static_cast<int>(contours->GetCount())))
        return nullptr;
    if (contours->GetCount() == 0)
        return nullptr;
    return contours;
}

// True means carry on: at once when both counts are zero, otherwise only when the user answers OK.
bool KorvaneCadDoc::WarnOpenVectors(int zeroAreaCount, int duplicateCount, int contourCount)
{
    if (zeroAreaCount <= 0 && duplicateCount <= 0)
        return true;
    std::string text;
    if (zeroAreaCount > 0) {
        bool mixed = false;
        // Looks for one selected object, on a visible and unlocked layer, that mixes open contours
        // with others; the first find settles the wording. The tolerance is ten times the join
        // tolerance, so small gaps don't count as open.
        for (kcCadObject* object : m_selection) {
            const kcCadLayer* layer = m_layers.FindLayerById(object->GetLayerId());
            if (layer && layer->IsVisible() && !layer->IsLocked() &&
                MixesOpenContours(object, 10.0 * GetJoinTolerance())) {
                mixed = true;
                break;
            }
        }
        if (duplicateCount > 0)
            text = mcFormatText(LoadStringId(mixed ? TextZeroAreaMixedDuplicates : TextZeroAreaDuplicates),
                                {Number(zeroAreaCount), Number(duplicateCount), Number(contourCount)});
        else
            text = mcFormatText(LoadStringId(mixed ? TextZeroAreaMixed : TextZeroArea),
                                {Number(zeroAreaCount), Number(contourCount)});
    } else {
        text = mcFormatText(LoadStringId(TextDuplicateVectors), {Number(duplicateCount), Number(contourCount)});
    }
    return ShowMessage(text, MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

bool KorvaneCadDoc::AddTabsToSelection(const TabSettings& settings)
{
    SetModifiedFlag(true);
    if (m_selection.IsEmpty()) {
        ShowMessageId(TextNoVectors);
        return false;
    }
    // Asked once for the whole selection, however many texts it holds. Answering No goes on with
    // the selection as it is, while a conversion that can't be done ends the call before any tabs
    // are made.
    const bool hasText = std::any_of(m_selection.begin(), m_selection.end(),
                                     [](kcCadObject* object) { return dynamic_cast<txtBlock*>(object) != nullptr; });
    if (hasText && ShowMessageId(TextConvertTextForTabs, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (!GetCadView() || !ConvertTextToCurves(GetCadView()))
            return false;
    }
    bool anyTabs = false;
    int failed = 0;
    // Copied after the conversion, so that it lists what is selected then and not the objects from
    // before.
    const std::vector<kcCadObject*> selected(m_selection.begin(), m_selection.end());
    for (kcCadObject* object : selected)
        failed += AddTabsTo(object, settings, anyTabs);
    if (failed > 0)
        ShowMessage(FormatTextInt(LoadStringId(TextTabsFailed), failed));
    InvalidateCadView(true);
    // One vector with tabs is enough for true: if two of five refuse, the message reports 2 and
    // the result is still true.
    return anyTabs;
}
