// Taking parts of another job file without opening it: its vectors merged into this job's layers,
// and its composite relief as one new component.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectList.h"
#include "cad/kcCadToolpathPreview.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmInstanceNode.h"
#include "components/cmModelNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/files/utSSFile.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/umUndoRedoState.h"
#include "platform/Archive.h"
#include "tools/mcMaterialBlock.h"

namespace {

// Brings parts of another job file into the open document, either as 2D vectors or as one relief
// component. Both routes open the file and read its version record through the same helper, then
// its vector data, which also gives the material block whose unit decides any conversion. The
// vector route sorts the objects into layers matched by name, scales and shifts them, and hands
// them to the paste inside one undo batch. The component route copies the composite relief out of
// the stored model manager, registers the copy as a master model, then adds an instance node and a
// preview.
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
// The transform kind of a scaling, as the paste asks it.
constexpr uint32_t kScalingKind = 0x04;
// The margin of cells kept around a component's data.
constexpr int kComponentMargin = 2;

// The merge's layers made so far with their records, taken out again when it cannot finish.
class CreatedLayers {
public:
    explicit CreatedLayers(kcCadLayerManager& layers) : m_layers(layers) {}
    // Runs on each early return of the merge, so a merge given up halfway leaves none of its new
    // layers in the job. After Commit it does nothing.
    ~CreatedLayers()
    {
        if (m_committed)
            return;
        // RemoveLayer hands the layer back and reset destroys it at once; the newest goes first,
        // in reverse of the creation.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            m_layers.RemoveLayer(*it).reset();
    }
    // A copy would take the same layers out a second time.
    CreatedLayers(const CreatedLayers&) = delete;
    CreatedLayers& operator=(const CreatedLayers&) = delete;

    void Made(kcCadLayer* layer) { m_made.push_back(layer); }
    umUndoList* Records() { return &m_records; }
    // The records, which from now on are the caller's; the layers stay.
    std::vector<std::unique_ptr<umUndoRedoState>> Commit()
    {
        m_committed = true;
        return m_records.Release();
    }

private:
    kcCadLayerManager& m_layers;
    // The manager owns these layers; the pointers here only tell which ones to take out again.
    std::vector<kcCadLayer*> m_made;
    umUndoList m_records;
    bool m_committed = false;
};

// The middle of the box on each axis: x from 2 to 10 gives 6.
gePoint2 Centre(const geBox2& box) { return {(box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0}; }

// The other job's file opened for reading with its version record read; false after the
// numbered error.
bool OpenOtherJob(KorvaneCadDoc& document, const std::string& path, utSSFile& file, kcdVersionRecord& record)
{
    // Set before the open, so that a failed open is reported with a record that already holds the
    // path.
    record.path = path;
    if (!file.Open(path, kRead)) {
        KorvaneCadDoc::ReportJobFileError(&record, KorvaneCadDoc::TextLoadError, path, 1);
        return false;
    }
    return document.ReadVersionData(file, path, record);
}

// Whether the grid holds a height anywhere.
bool HasData(const cmMeshModel& grid) { return !grid.IsTransparent(); }

} // namespace

// The extents are written only after the last early return, so a merge that stops before that
// leaves them reset. Nothing reaches the undo list before that point either.
bool KorvaneCadDoc::ImportJobVectors(const std::string& path, geBox2* extents, bool keepSelection)
{
    if (extents)
        extents->reset();
    kcdVersionRecord record;
    utSSFile file;
    if (!OpenOtherJob(*this, path, file, record))
        return false;

    mcMaterialBlock otherBlock;
    kcCadLayerManager other;
    other.SetObjectFilter([this](const kcCadObject& object) { return Keep2dObject(object); });
    bool read = false;
    {
        // The other job's document data lands in a scratch copy that is thrown away: merging
        // must not take this job's parameters, guide lines or snap grid.
        const utParameterList parameters = GetParameters();
        // The owning pointers and the plain pointers are taken out together, so the read finds all
        // four members empty and cannot release this job's objects. They are put back before the
        // result of the read is looked at, so a read that returns false restores them too.
        std::unique_ptr<SerialObject> guideObject = std::move(m_guideObject), gridObject = std::move(m_gridObject);
        kcIGuideLines* guides = std::exchange(m_guides, nullptr);
        kcISnapGrid* grid = std::exchange(m_grid, nullptr);
        read = ReadVectorData(file, true, path, record, &other, &otherBlock);
        GetParameters() = parameters;
        m_guideObject = std::move(guideObject);
        m_gridObject = std::move(gridObject);
        m_guides = guides;
        m_grid = grid;
    }
    file.Close();
    // Taken out before the loop below, which would otherwise look for a layer of this name in the
    // job or make one.
    if (kcCadLayer* previews = other.GetToolpathPreviewLayer(false))
        other.RemoveLayer(previews).reset();
    if (!read)
        return false;

    double scale = 1.0;
    // The factor turns the other job's unit into this one's: with this job in millimetres, a 2
    // inch line is scaled by 25.4 to 50.8. Equal units leave 1.0, and the objects are then not
    // transformed here.
    if (otherBlock.IsInMM() != IsMetric())
        scale = otherBlock.IsInMM() ? kInchesPerMillimetre : kMillimetresPerInch;
    const geMatrix3 scaling = geMatrix3::scaling(gePoint2(scale, scale));

    CreatedLayers created(m_layers);
    auto owned = std::make_unique<kcCadObjectList>(true);
    kcCadObjectList& kept = *owned;
    geBox2 box;
    for (kcCadLayer* layer : std::vector<kcCadLayer*>(other.GetLayers())) {
        // A layer already in this job keeps its own colour, visibility and lock; only a newly made
        // one takes them from the other job.
        kcCadLayer* target = m_layers.FindLayerByName(layer->GetName());
        if (!target) {
            target = m_layers.CreateLayer(layer->GetName(), -1, layer->GetColour(), false, layer->IsVisible(),
                                          layer->IsLocked(), created.Records());
            // Leaving here lets the guard take out the layers made for earlier names.
            if (!target)
                return false;
            created.Made(target);
        }
        // Each pass removes the first object, skipped ones included, so the loop ends; a skipped
        // object is destroyed with its pointer.
        while (!layer->GetObjects().IsEmpty()) {
            std::unique_ptr<kcCadObject> object = layer->RemoveObject(*layer->GetObjects().begin());
            if (kcIsComponentPreview(object.get()) || dynamic_cast<kcCadToolpathPreview*>(object.get()))
                continue;
            if (scale != 1.0) {
                // An object that cannot be scaled is dropped, as its numbers would be read in the
                // wrong unit.
                if (!object->CanTransform(kScalingKind))
                    continue;
                object->Transform(scaling);
            }
            // Measured after the scaling, so the box is in this job's units; an object without
            // extents does not widen it.
            if (const geBox2& extent = object->GetExtents(); !extent.isUnset())
                box.extend(extent);
            // The list is flat, so the layer id on the object is what remembers its target.
            object->SetLayer(target->GetId());
            kept.AddTail(object.release());
        }
    }
    // Returning before Commit also removes the layers made for objects that were all skipped.
    if (kept.IsEmpty() || box.isUnset())
        return false;

    // Vectors off the material, touching its border included, are brought onto its centre.
    if (geBox2 material; GetMaterialExtents(material) && !box.overlaps(material, false, 0.0)) {
        // One shift serves all objects, so their arrangement holds: vectors centred at x 210 and
        // material centred at x 50 give a move of -160.
        const geMatrix3 move = geMatrix3::translation(Centre(material) - Centre(box));
        for (kcCadObject* object : kept)
            object->Transform(move);
        box.transform(move);
    }
    if (extents)
        *extents = box;

    // The pair of batch states brackets the layer records and the paste, so they count as one
    // import step.
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoImport, true));
    for (std::unique_ptr<umUndoRedoState>& state : created.Commit())
        AddUndoState(std::move(state));
    // Through the paste logic itself: the user's clipboard keeps what it holds.
    const bool pasted = PasteObjects(std::move(owned), {}, IsMetric(), true, true);
    if (!keepSelection)
        ClearSelection();
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoImport, false));
    return pasted;
}

std::unique_ptr<cmModelNode> KorvaneCadDoc::ReadJobAsComponent(const std::string& path,
                                                               const std::string& componentName)
{
    if (!m_modelManager)
        return nullptr;
    kcdVersionRecord record;
    utSSFile file;
    if (!OpenOtherJob(*this, path, file, record))
        return nullptr;
    mcMaterialBlock otherBlock;
    if (!ReadVectorData(file, true, path, record, nullptr, &otherBlock))
        return nullptr;

    // Codes: 501 for an absent storage or stream, 502 for a version above 2 or a read that throws,
    // 503 for no stored manager, 504 for no composite to copy.
    auto fail = [&](int code) -> std::unique_ptr<cmModelNode> {
        ReportJobFileError(&record, TextLoadError, path, code);
        return nullptr;
    };
    if (!file.OpenStorage("ModelObjects", kRead))
        return fail(501);
    std::unique_ptr<KorvaneModelManager> stored;
    int code = 0;
    {
        CompoundStreamFile stream;
        if (!file.OpenStream("ObjectData", stream, kRead)) {
            code = 501;
        } else {
            try {
                Archive ar(stream, Archive::Load);
                int32_t version = 0;
                ar >> version;
                if (version > 2)
                    code = 502;
                else {
                    stored.reset(static_cast<KorvaneModelManager*>(ar.ReadObject(CALVORA_CLASS(KorvaneModelManager))));
                    // In version 2 a GUID follows the manager; it is read and dropped.
                    if (stored && version >= 2) {
                        GUID ignored;
                        ar >> ignored;
                    }
                }
            } catch (const std::exception&) {
                // The manager may already be held when the GUID read throws, so it is let go here.
                stored.reset();
                code = 502;
            }
        }
    }
    file.CloseStorage();
    if (!code && !stored)
        code = 503;
    std::unique_ptr<cmMeshModel> copy;
    if (!code) {
        // The composite belongs to the stored manager, so it is cloned before that manager is
        // cleared and deleted.
        if (const rlfDrawableRelief* composite = stored->GetCompositeRelief())
            copy = composite->Clone(true);
        stored->ClearModel();
        stored.reset();
        if (!copy)
            code = 504;
    }
    if (code)
        return fail(code);
    file.Close();

    if (otherBlock.IsInMM() != IsMetric())
        copy->ConvertUnits(IsMetric());
    // A job without heights gives no component, and that is no error to report.
    if (!HasData(*copy))
        return nullptr;
    int first = 0, firstRow = 0, last = 0, lastRow = 0, width = 0, height = 0;
    // When no extents are found the copy keeps its full size.
    if (copy->FindDataExtents(utFloatGrid::NoValue, first, firstRow, last, lastRow, width, height, kComponentMargin))
        copy->Crop(first, firstRow, last, lastRow);
    return std::make_unique<cmModelNode>(std::move(copy), cmCombineMode::Add, componentName);
}

bool KorvaneCadDoc::AddComponentFromJob(const std::string& path, const std::string& componentName,
                                        const utPixelPoint* screenPoint, bool select)
{
    if (!m_modelManager)
        return false;
    std::unique_ptr<cmModelNode> master = ReadJobAsComponent(path, componentName);
    if (!master)
        return false;
    // Taken before the move, as the instance refers to its master by this id.
    const GUID masterId = master->GetId();
    if (!m_modelManager->AddMasterModel(std::move(master)))
        return false;
    auto made = std::make_unique<cmInstanceNode>(masterId, nullptr, m_modelManager.get());
    cmInstanceNode* instance = made.get();
    if (!m_modelManager->AddNode(std::move(made), true, GUID::Null())) {
        // Without an instance the new master is unused, so the purge takes it out again.
        m_modelManager->PurgeUnusedMasters();
        return false;
    }
    m_modelManager->UpdateBounds();
    m_modelManager->UpdateCompositeModel(false, true);

    auto preview = std::make_unique<kcCadModelPreview>(instance);
    kcCadModelPreview* placed = preview.get();
    instance->SetPreviewId(preview->GetId());
    kcCadLayer* layer = m_layers.GetActiveLayer();
    // A hidden active layer is shown first, so that the new preview can be seen.
    if (layer && !layer->IsVisible())
        m_layers.ShowLayer(layer);
    if (!layer || !layer->AddObject(std::move(preview), true)) {
        preview->ClearComponentId(); // not placed: deleting it must not delete the component
        placed = nullptr;
    }
    // Without a preview the component still stands and the call succeeds; only placing and
    // selecting are skipped.
    if (placed && screenPoint)
        PlacePreviewAtScreenPoint(screenPoint, placed);
    if (placed && select)
        SelectComponentPreview(placed);
    AddUndoState(std::make_unique<umComponentCreate>(UndoComponentFromJob, instance, false));
    InvalidateCadView(true);
    return true;
}
