// The plate production dialog's Create: one plate a data row, laid out on sheet layers, its texts
// filled from the row, the template's toolpaths copied onto every sheet when asked; the whole run
// is one undo step.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/keEntityGroup.h"
#include "cad/txtAutoLayoutData.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneCadDoc.h"
#include "document/umDocumentUndoStates.h"
#include "document/umUndoRedoManager.h"
#include "forms/toolpath/uiPlateProductionDialog.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/params/utParameter.h"
#include "foundation/params/utParameterList.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "platform/Archive.h"
#include "text/txtBlock.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

// Message ids are numbers in the string table. Those named kText go to LoadStringId, ShowMessageId
// or an undo state, while kInfo goes only to the message calls.
constexpr unsigned kInfo = 128;
constexpr unsigned kTextNothingToMake = 452, kTextLayerCreate = 457, kTextRun = 471, kTextSheetPrefix = 477;
constexpr unsigned kTextCalculating = 116;
// Each object on a sheet carries, under this key, the id of the template object it was copied
// from. OnCreate writes it and SheetToolpaths matches it against the sources of a toolpath, so
// both must use the same key.
constexpr const char* kTemplateKey = "_template_uuid";

// The template copied through an archive: the copies keep the template objects' ids.
std::unique_ptr<kcCadObjectList> DeepCopy(const kcCadObjectList& objects)
{
    try {
        MemoryArchiveStream stream;
        {
            // The inner scope ends the storing archive before the stream's bytes are taken for
            // reading.
            Archive store(stream, Archive::Store);
            store.WriteObject(&objects);
        }
        MemoryArchiveStream source(stream.Bytes());
        Archive load(source, Archive::Load);
        std::unique_ptr<kcCadObjectList> copy(load.ReadObjectAs<kcCadObjectList>());
        if (copy)
            copy->SetOwnsObjects(true);
        return copy;
    } catch (const std::exception&) {
        // A failed copy is reported as null, not thrown on, because OnCreate is inside an open
        // undo batch when it calls this. It then skips the row.
        return nullptr;
    }
}

// A block moved, turned or scaled after it was laid out keeps its settings where the layout put
// it and its placement in its transform: the settings follow the transform, so that the text
// built from them stands where the block is seen.
void MoveLayoutWithBlock(txtAutoLayoutData& layout, const kcCadObject& block)
{
    const auto* text = dynamic_cast<const txtBlock*>(&block);
    if (!text || !text->HasTransform())
        return;
    const geMatrix3& m = text->GetTransform();
    // With a text box the corners are mapped and the size is taken again from the result: a box
    // from (0,0) to (40,10) under a scale of 2 becomes (0,0) to (80,20), so width 80 and height
    // 20. Without a box only the anchor moves.
    if (!layout.textBox.isUnset()) {
        const geBox2 moved(m * layout.textBox.min, m * layout.textBox.max);
        layout.textBox = moved;
        layout.width = moved.width();
        layout.height = moved.height();
    } else if (!layout.anchor.isUnset()) {
        layout.anchor = m * layout.anchor;
    }
}

} // namespace

// The answer has three forms: a new object replaces the block, null with drop false keeps the
// block as it is, and null with drop true means that the block is left off this plate. The block
// itself is only read for its settings and transform; the caller does the replacing.
std::unique_ptr<kcCadObject> uiPlateProductionDialog::PlateTextFor(kcCadObject& block, int plate, bool& drop)
{
    drop = false;
    if (!txtAutoLayoutData::HasAutoLayout(&block))
        return nullptr;
    txtAutoLayoutData layout;
    std::string text;
    if (!layout.LoadFromObject(&block, text))
        return nullptr;
    // This has to come before CreateTextBlock, which builds the new text from the layout alone and
    // knows nothing of the block's transform.
    MoveLayoutWithBlock(layout, block);
    switch (FillPlateText(text, m_variables, m_data, plate)) {
    case PlateText::Unchanged: return nullptr;
    case PlateText::Dropped: drop = true; return nullptr;
    case PlateText::Filled: break;
    }
    std::unique_ptr<kcCadObject> made = layout.CreateTextBlock(text);
    if (!made) {
        // drop is still false here, so the caller keeps the copy with the template's own text.
        ShowMessage("Failed to create text", kInfo);
        return nullptr;
    }
    (void)layout.SaveToObject(made.get(), text);
    return made;
}

// Runs once for a sheet, after its last plate is on the layer, because the new toolpath gets the
// objects of all plates at once. A toolpath that can't be carried over ends the loop, so those
// after it in m_associationIds are not made for this sheet either.
void uiPlateProductionDialog::SheetToolpaths(kcCadLayer& layer, int sheet)
{
    kdProgress progress(LoadStringId(kTextCalculating));
    mcToolpathManager& manager = m_document.GetToolpathManager();
    for (const GUID& id : m_associationIds) {
        mcToolpath* toolpath = manager.FindToolpath(id);
        const keEntityGroup* sources = toolpath ? toolpath->GetEntityGroup() : nullptr;
        if (!sources || sources->GetCount() == 0 || sources->IsIdMode())
            break;
        auto group = std::make_unique<keEntityGroup>();
        bool usable = true;
        // For each source object the whole layer is searched for its copies. A toolpath on 2
        // objects, with 12 complete plates on the sheet, ends up with a group of 24 ids.
        for (size_t i = 0; i < sources->GetCount() && usable; ++i) {
            const GUID source = sources->GetGuid(i);
            for (kcCadObject* object : layer.GetObjects()) {
                // The match rests on the key, so a single object without it makes the layer
                // unusable for this toolpath.
                if (!object->HasParameter(kTemplateKey, utParameter::Guid)) {
                    usable = false;
                    break;
                }
                if (object->GetGuidParameter(kTemplateKey, GUID::Null(), false) == source)
                    group->AddGuid(object->GetId());
            }
        }
        if (!usable || group->GetCount() == 0)
            break;
        // The copy is made only once the group is known to hold something, so a sheet without
        // matching objects leaves no stray toolpath behind.
        mcToolpath* copy = manager.CopyToolpath(id, false, false);
        if (!copy)
            break;
        const std::string name = FormatTextInt(LoadStringId(kTextSheetPrefix), sheet) + copy->GetName();
        copy->SetName(name);
        if (copy->GetParameters().Exists("mcBaseToolpathName", utParameter::String))
            copy->SetString("mcBaseToolpathName", name);
        // The group is exchanged before Recalculate, which would otherwise work on the template's
        // objects instead of the sheet's.
        copy->SetEntityGroup(std::move(group));
        (void)manager.Recalculate(copy, &progress);
    }
    m_document.ClearSelection();
    progress.Finish();
}

// Each refusal returns before the undo batch is opened. Past that point a failure only skips a row
// or leaves the row loop, so that the closing batch state is still added.
bool uiPlateProductionDialog::OnCreate()
{
    // What the fields show is what the run uses and stores.
    if (HasWindow()) {
        (void)UpdateData(true);
        (void)ReadLayoutFields();
        if (m_choices.autoCount)
            CountFromFields();
    }
    const int rows = m_data.GetRowCount();
    if (rows <= 0) {
        ShowMessageId(kTextNothingToMake, kInfo);
        return false;
    }
    if (m_created) {
        // Only while the newest step is still that run: after an undo by hand (or later steps)
        // this would take back a step that is not the run's; the earlier sheets then go below.
        GUID newest;
        if (m_document.GetUndoManager().GetLastStateId(newest) && newest == m_runStep) {
            m_document.OnEditUndo();
            m_document.InvalidateCadView(true);
        }
        m_created = false;
    }
    // Toolpath previews are not part of a plate. After a removal the walk starts again from the
    // beginning, since the iterator to the removed entry can't be used further.
    for (auto it = m_template.Begin(); it != m_template.End();)
        it = dynamic_cast<kcCadToolpathOutline*>(*it) ? (m_template.RemoveAt(it), m_template.Begin()) : std::next(it);
    geBox2 bounds;
    for (kcCadObject* object : m_template) {
        const geBox2& box = object->GetExtents();
        if (!box.isUnset()) {
            bounds.extend(box.min.x, box.min.y);
            bounds.extend(box.max.x, box.max.y);
        }
    }
    const int across = m_choices.platesAcross, down = m_choices.platesDown;
    PlatePlace place;
    // The first plate stands for all: the row loop calls PlacePlate with the same counts and
    // ignores its answer.
    if (m_template.IsEmpty() || bounds.isUnset() || !PlacePlate(0, across, down, place)) {
        ShowMessageId(kTextNothingToMake, kInfo);
        return false;
    }
    for (int i = 0; i < m_variables.GetCount(); ++i)
        if (m_variables.GetAt(i)->GetKind() == txtVariable::Counter)
            m_variables.GetAt(i)->Reset();
    mcToolpathManager& manager = m_document.GetToolpathManager();
    // The toolpaths present before the run are noted by id, so that the end of the run can tell
    // its own from them and record a create state for those only.
    std::vector<GUID> before;
    for (int i = 0; i < manager.GetCount(); ++i)
        before.push_back(manager.GetToolpath(i)->GetId());
    const bool toolpaths = m_choices.createToolpaths && !m_associationIds.empty();

    kcCadLayerManager& layers = m_document.GetLayers();
    m_document.AddUndoState(std::make_unique<umBatchUndoRedoState>(kTextRun, true));
    // The sheets of earlier runs go, inside this run's undo step (any sheet number).
    std::vector<kcCadLayer*> earlier;
    for (kcCadLayer* layer : layers.GetLayers())
        if (IsPlateSheetLayerName(layer->GetName()))
            earlier.push_back(layer);
    // The layers were gathered into a list of their own because RemoveLayer changes the one the
    // manager holds.
    for (kcCadLayer* layer : earlier) {
        // Objects leave the selection before they are deleted, or it would go on holding objects
        // that no longer exist.
        for (kcCadObject* object : layer->GetObjects())
            if (object->IsSelected())
                (void)m_document.GetSelection().Remove(object, false);
        if (!layer->GetObjects().IsEmpty()) {
            // The undo state is built from the layer's list and so must come before the list is
            // emptied.
            m_document.AddUndoState(std::make_unique<umVectorDeleteState>(kTextRun, &layer->GetObjects()));
            layer->DeleteAllObjects();
        }
        // The last layer is emptied but stays. If its name fits a sheet of this run, the row loop
        // finds it by name and fills it again.
        if (layers.GetLayerCount() > 1) {
            m_document.AddUndoState(std::make_unique<umLayerDeleteState>(kTextRun, layer, &layers));
            (void)layers.RemoveLayer(layer);
        }
    }

    gePoint2 origin{m_layout.margins.left, m_layout.margins.bottom};
    if (const mcMaterialBlock* block = GetJobMaterialBlock(); block && !block->GetBox().isUnset())
        origin = {block->GetBox().min.x + m_layout.margins.left, block->GetBox().min.y + m_layout.margins.bottom};
    // The step is the measured size of the template plus the spacing: 80 wide with a spacing of 5
    // puts the columns 85 apart.
    const double stepX = bounds.max.x - bounds.min.x + m_layout.margins.xSpacing;
    const double stepY = bounds.max.y - bounds.min.y + m_layout.margins.ySpacing;
    kcCadLayer* sheetLayer = nullptr;
    kcCadLayer* firstSheet = nullptr;
    // 0 means that no sheet has been started, so PlacePlate must not give 0 as a sheet number.
    // Rows of one sheet must also follow each other, as a change of number closes the sheet
    // before.
    int sheetNumber = 0;
    for (int r = 0; r < rows; ++r) {
        (void)PlacePlate(r, across, down, place);
        if (place.sheet != sheetNumber) {
            if (sheetLayer && toolpaths)
                SheetToolpaths(*sheetLayer, sheetNumber);
            sheetNumber = place.sheet;
            const std::string name = PlateSheetLayerName(sheetNumber);
            sheetLayer = layers.FindLayerByName(name);
            if (sheetLayer) {
                if (!sheetLayer->GetObjects().IsEmpty()) {
                    m_document.AddUndoState(std::make_unique<umVectorDeleteState>(kTextRun, &sheetLayer->GetObjects()));
                    sheetLayer->DeleteAllObjects();
                }
            } else {
                auto made = std::make_unique<kcCadLayer>(name);
                kcCadLayer* layer = made.get();
                // sheetLayer is null when this fails, so the call after the loop makes no
                // toolpaths for the missing sheet.
                if (!layers.AddLayer(std::move(made), -1))
                    break;
                sheetLayer = layer;
                m_document.AddUndoState(std::make_unique<umLayerCreateState>(kTextLayerCreate, layer));
            }
            (void)layers.SetActiveLayer(sheetLayer);
            sheetLayer->SetVisible(false);
            sheetLayer->NotifyLayerChanged();
            if (!firstSheet)
                firstSheet = sheetLayer;
        }
        std::unique_ptr<kcCadObjectList> plate = DeepCopy(m_template);
        if (!plate)
            continue;
        for (auto it = plate->Begin(); it != plate->End();) {
            kcCadObject* copy = *it;
            // The copy still has the template object's id at this point. CreateNewIds below
            // replaces it, so the key must be written first.
            copy->SetGuidParameter(kTemplateKey, copy->GetId());
            bool drop = false;
            std::unique_ptr<kcCadObject> filled = m_variables.GetCount() > 0 ? PlateTextFor(*copy, r, drop) : nullptr;
            const bool replaced = filled != nullptr;
            if (replaced) {
                filled->SetGuidParameter(kTemplateKey, copy->GetId());
                (void)plate->InsertBefore(it, std::move(filled));
            }
            if (replaced || drop) {
                // The iterator steps on before the entry is taken out, and the copy is destroyed
                // at the end of this block. A replacement already stands in its place in the
                // order.
                std::unique_ptr<kcCadObject> gone = plate->TakeAt(it++);
                continue;
            }
            ++it;
        }
        if (plate->IsEmpty())
            continue;
        // With the template's left edge at 20, an origin of 5 and a step of 85, column 2 begins at
        // 175 and the plate is shifted by 155.
        const double x = origin.x + place.column * stepX, y = origin.y + place.row * stepY;
        plate->TransformAll(geMatrix3::translation({x - bounds.min.x, y - bounds.min.y}));
        // Every plate needs ids of its own before it is recorded and added, since SheetToolpaths
        // puts these ids into the toolpath groups.
        plate->CreateNewIds();
        m_document.AddUndoState(std::make_unique<umVectorCreateState>(kTextRun, plate.get()));
        (void)layers.AddObjects(plate.get(), false, false);
    }
    // No change of sheet follows the last one, so its toolpaths are made here.
    if (sheetLayer && toolpaths)
        SheetToolpaths(*sheetLayer, sheetNumber);

    if (firstSheet) {
        for (kcCadLayer* layer : layers.GetLayers())
            if (layer->IsVisible()) {
                // Each state is recorded while the layer is still visible, ahead of the change.
                m_document.AddUndoState(std::make_unique<umLayerVisibilityState>(kTextRun, layer));
                layer->SetVisible(false);
            }
        firstSheet->SetVisible(true);
        (void)layers.SetActiveLayer(firstSheet);
    }
    if (toolpaths) {
        for (int i = 0; i < manager.GetCount(); ++i) {
            mcToolpath* toolpath = manager.GetToolpath(i);
            if (std::find(before.begin(), before.end(), toolpath->GetId()) == before.end())
                m_document.AddUndoState(std::make_unique<umToolpathCreateState>(kTextRun, toolpath));
        }
    }
    // The batch has to be closed before the newest state's id is stored in m_runStep, because the
    // next Create compares that id to decide whether it may undo this run.
    m_document.AddUndoState(std::make_unique<umBatchUndoRedoState>(kTextRun, false));
    m_document.InvalidateCadView(true);
    m_created = true;
    (void)m_document.GetUndoManager().GetLastStateId(m_runStep);
    // The same data is kept twice, as general settings and with the document. The constructor
    // loads both, the document's after the general ones.
    SavePlateProductionSettings(m_choices, m_layout, m_data);
    SavePlateProduction(m_document, m_choices, m_layout, m_data, m_variables);
    return true;
}
