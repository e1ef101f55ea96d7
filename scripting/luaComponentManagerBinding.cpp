// ComponentManager: the job's component tree by GUID, with the undo steps the model manager makes,
// and the undo record of ReplaceComponentRelief.
#include <memory>
#include <string>
#include <vector>

#include <luabind/adopt_policy.hpp>
#include <luabind/luabind.hpp>

#include "cad/kcCadLayerManager.h"
#include "cad/keEntityGroup.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmJobDocument.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "platform/Archive.h"
#include "scripting/luaComponentManager.h"
#include "scripting/luaScripting.h"
#include "scripting/luaValueTypes.h"

namespace {

// The open job, and its model manager; none without one.
KorvaneCadDoc* Job() { return dynamic_cast<KorvaneCadDoc*>(GetActiveDocument()); }
// Passes a missing job on as a missing manager, so callers need to test only the manager: when it
// is there, the job is there too and may be dereferenced.
KorvaneModelManager* Manager(KorvaneCadDoc* job) { return job ? job->GetModelManager() : nullptr; }

// Null both for an id the tree does not hold and for a node that is not an instance, such as a
// group, since only instances are handled as having a master here.
cmInstanceNode* FindInstance(KorvaneModelManager& manager, const GUID& id)
{
    return dynamic_cast<cmInstanceNode*>(manager.FindNodeById(id));
}

// The component's 2D preview on the job's layers, when it is one.
kcCadObject* PreviewOf(KorvaneCadDoc& job, const cmObjectNode& node)
{
    kcCadObject* object = job.GetLayers().FindObjectById(node.GetPreviewId());
    return object && kcIsComponentPreview(object) ? object : nullptr;
}

// Shared by Undo and Redo. The picture is rebuilt before the view is invalidated, so that the
// redraw shows the new one. A component without a preview skips only the picture; the view and the
// composite are still updated.
void RefreshAfterMasterChange(KorvaneCadDoc& job, KorvaneModelManager& manager, const cmObjectNode& node)
{
    if (kcCadObject* object = PreviewOf(job, node))
        if (kcComponentPreview* preview = kcGetComponentPreview(object))
            preview->UpdatePicture();
    job.InvalidateCadView(true);
    manager.UpdateCompositeModel(false, false);
}

// The saved form of a master out of the tree: int32 1, then the node with its class.
std::vector<uint8_t> SaveMaster(const cmObjectNode& master)
{
    // Failure is reported by an empty result, which can't be mistaken for a saved master, because
    // a successful save holds at least the int32 marker. Redo tests for it, and in m_saved empty
    // means that no master is held.
    MemoryArchiveStream stream;
    try {
        Archive ar(stream, Archive::Store);
        ar << int32_t(1);
        ar.WriteObject(&master);
    } catch (...) {
        return {};
    }
    return stream.Bytes();
}

// The reverse of SaveMaster. A wrong marker, an object that is not a cmObjectNode and an exception
// while loading all give null, so the caller has one case to test.
std::unique_ptr<cmObjectNode> ReadMaster(const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    try {
        Archive ar(stream, Archive::Load);
        int32_t marker = 0;
        ar >> marker;
        // The marker must match the 1 that SaveMaster writes; a change to the stored layout has to
        // be made in both functions.
        if (marker != 1)
            return nullptr;
        std::unique_ptr<SerialObject> object(ar.ReadObject(cmObjectNode::ThisClass()));
        if (auto* node = dynamic_cast<cmObjectNode*>(object.get())) {
            // Ownership is let go only after the cast has succeeded, so an object of another class
            // is still freed by the unique_ptr.
            object.release();
            return std::unique_ptr<cmObjectNode>(node);
        }
    } catch (...) {
    }
    return nullptr;
}

// Treats a nil list from a script as an empty one.
std::vector<GUID> IdsOf(const luaUUID_List* list) { return list ? list->Ids() : std::vector<GUID>(); }

// Lets a method wrap a manager call that may give no node: null becomes the nil GUID, the empty
// result scripts test for.
GUID IdOf(const cmObjectNode* node) { return node ? node->GetId() : GUID::Null(); }

// --- The methods.

GUID AddRelief(luaModelManager&, cmMeshModel* relief, int mode, const char* name)
{
    KorvaneCadDoc* job = Job();
    KorvaneModelManager* manager = Manager(job);
    const std::string text = luaTextIn(name);
    // All inputs are tested before the manager is called, so a nil relief or an empty name adds no
    // component.
    if (!manager || !relief || text.empty())
        return GUID::Null();
    return IdOf(manager->AddComponentFromRelief(relief, static_cast<cmCombineMode>(mode), true, text, false, nullptr,
                                                true, true));
}

// Finding no component and having no open job both give the nil GUID, so a script cannot tell the
// two apart from the result.
GUID FindObjectIdWithName(luaModelManager&, const char* name)
{
    KorvaneModelManager* manager = Manager(Job());
    return manager ? IdOf(manager->FindTopComponentByName(luaTextIn(name))) : GUID::Null();
}

// The node stays the tree's own and is bound without adopt, so Lua does not delete it. A script
// should not keep using it after the component has been deleted; the id can be looked up again
// instead.
cmObjectNode* FindObjectWithId(luaModelManager&, const GUID& id)
{
    KorvaneModelManager* manager = Manager(Job());
    return manager ? manager->FindNodeById(id) : nullptr;
}

// The caller receives a raw pointer it must own, which is why both methods that return this list
// are bound with adopt(result). Until the release, the unique_ptr frees the list if adding an id
// throws.
luaUUID_List* ListOf(const std::vector<GUID>& ids)
{
    auto list = std::make_unique<luaUUID_List>();
    for (const GUID& id : ids)
        list->Add(id);
    return list.release();
}

// Nil means there is no job; with a job and nothing selected the script gets a list, only an empty
// one.
luaUUID_List* GetSelectedObjectIds(luaModelManager&, bool includeGroupContents)
{
    KorvaneModelManager* manager = Manager(Job());
    if (!manager)
        return nullptr;
    std::vector<GUID> ids;
    manager->GetSelectedIds(ids, includeGroupContents);
    return ListOf(ids);
}

luaUUID_List* GetTopLevelObjectIds(luaModelManager&)
{
    KorvaneModelManager* manager = Manager(Job());
    if (!manager)
        return nullptr;
    std::vector<GUID> ids;
    // The nil GUID in place of a parent's id asks for the children of the tree's top level;
    // UpdatePreviews uses the same call.
    manager->GetChildIds(ids, GUID::Null());
    return ListOf(ids);
}

bool DeleteObjectWithId(luaModelManager&, const GUID& id)
{
    KorvaneModelManager* manager = Manager(Job());
    return manager && manager->DeleteComponentWithId(id, true);
}

// A nil list is refused here and gives false, while an empty list is still passed to the manager,
// whose answer is returned.
bool DeleteObjectsWithIds(luaModelManager&, const luaUUID_List* ids)
{
    KorvaneModelManager* manager = Manager(Job());
    return manager && ids && manager->DeleteComponentsWithIds(IdsOf(ids), true);
}

GUID CreateBakedCopyOfObjects(luaModelManager&, const luaUUID_List* list, bool deleteSources)
{
    KorvaneModelManager* manager = Manager(Job());
    const std::vector<GUID> ids = IdsOf(list);
    if (!manager || ids.empty())
        return GUID::Null();
    // All ids are looked up before anything is baked, so the call is all or nothing: with two good
    // ids and one unknown, no copy is made and no source is deleted, even when deleteSources is
    // true.
    for (const GUID& id : ids)
        if (!manager->FindNodeById(id))
            return GUID::Null();
    return IdOf(manager->CreateBakedCopyOfComponents(ids, false, true, deleteSources));
}

// The single-component form of the call above, with the same refusal of an unknown id before any
// work is done.
GUID CreateBakedCopyOfObject(luaModelManager&, const GUID& id, bool deleteSource)
{
    KorvaneModelManager* manager = Manager(Job());
    if (!manager || !manager->FindNodeById(id))
        return GUID::Null();
    return IdOf(manager->CreateBakedCopyOfComponent(id, false, true, deleteSource));
}

// Groups whatever the user has selected at the moment, and gives the new group's id, or the nil
// GUID when the manager makes none.
GUID GroupSelectedObjects(luaModelManager&)
{
    KorvaneModelManager* manager = Manager(Job());
    return manager ? IdOf(manager->GroupSelectedComponents(KorvaneModelManager::TextGroupSuffix, true)) : GUID::Null();
}

// Runs the work on a selection of the given previews and then gives the user's selection back.
template <class Work> auto WithSelection(KorvaneCadDoc& job, const std::vector<kcCadObject*>& objects, Work work)
{
    // The user's selection has to be captured before the clear below, or there would be nothing to
    // give back.
    keEntityGroup saved(&job, false, false);
    job.ClearSelection();
    for (kcCadObject* object : objects)
        job.AddToSelection(object);
    // The result is held in a local while the selection is restored, so the work must return a
    // value; a lambda returning void would not compile.
    auto result = work();
    // The work may leave a selection of its own, for example a new group, so it is cleared before
    // the user's selection goes back in; otherwise the two would mix.
    job.ClearSelection();
    saved.SelectInDocument(&job, true);
    return result;
}

GUID GroupObjectsWithIds(luaModelManager&, const luaUUID_List* list)
{
    KorvaneCadDoc* job = Job();
    KorvaneModelManager* manager = Manager(job);
    if (!manager)
        return GUID::Null();
    // The manager groups only what is selected, so the ids are first turned into previews. An id
    // without a node, or a node without a preview, is passed over: of three ids with one unknown,
    // the other two are selected for grouping.
    std::vector<kcCadObject*> previews;
    for (const GUID& id : IdsOf(list))
        if (const cmObjectNode* node = manager->FindNodeById(id))
            if (kcCadObject* preview = PreviewOf(*job, *node))
                previews.push_back(preview);
    // The lambda captures by reference, which holds because WithSelection runs it before this
    // function returns.
    return WithSelection(*job, previews, [&] {
        return IdOf(manager->GroupSelectedComponents(KorvaneModelManager::TextGroupSuffix, true));
    });
}

bool UnGroupSelectedObjects(luaModelManager&)
{
    KorvaneModelManager* manager = Manager(Job());
    return manager && manager->UnGroupSelectedComponents();
}

bool UnGroupObjectWithId(luaModelManager&, const GUID& id)
{
    KorvaneCadDoc* job = Job();
    KorvaneModelManager* manager = Manager(job);
    const cmObjectNode* node = manager ? manager->FindNodeById(id) : nullptr;
    // Only a group that has a preview goes further. An instance, an unknown id or a missing job
    // ends as a null preview and gives false before the selection is touched.
    kcCadObject* preview = node && dynamic_cast<const cmGroupNode*>(node) ? PreviewOf(*job, *node) : nullptr;
    if (!preview)
        return false;
    return WithSelection(*job, {preview}, [&] { return manager->UnGroupSelectedComponents(); });
}

bool SelectionCanBeGrouped(luaModelManager&)
{
    KorvaneModelManager* manager = Manager(Job());
    return manager && manager->CanGroupSelection();
}

bool SelectionCanBeUnGrouped(luaModelManager&)
{
    KorvaneModelManager* manager = Manager(Job());
    return manager && manager->CanUngroupSelection();
}

// Makes a copy in one of two ways. With ownRelief the manager makes an independent copy, for
// instances only; without it the node is cloned and put into the tree here. Both ways add a
// preview and an undo step, and the copy returned belongs to the tree, so the binding does not
// adopt it.
cmObjectNode* CloneObjectWithId(luaModelManager&, const GUID& id, bool ownRelief)
{
    KorvaneCadDoc* job = Job();
    KorvaneModelManager* manager = Manager(job);
    cmObjectNode* node = manager ? manager->FindNodeById(id) : nullptr;
    if (!node)
        return nullptr;
    if (ownRelief) {
        // A node that is not an instance reaches the manager as a null pointer; getting no copy
        // back gives the script nil and records no undo step.
        cmInstanceNode* copy = manager->CreateIndependentCopy(dynamic_cast<cmInstanceNode*>(node));
        if (!copy)
            return nullptr;
        manager->UpdateBounds();
        manager->CreatePreviewObject(copy, job, GUID::Null());
        // Both ways of copying label their undo step with the replace record's text id, 1004.
        job->AddUndoState(std::make_unique<umComponentCreate>(lmmUndoReplaceMasterModel::TextName, copy, false));
        return copy;
    }
    std::unique_ptr<cmObjectNode> clone = node->Clone();
    // The raw pointer is taken before the move below, because clone is empty once the tree has
    // accepted the node, and the copy is still needed for its bounds, its preview and its undo
    // record.
    cmObjectNode* copy = clone.get();
    if (!copy)
        return nullptr;
    manager->InsertNodeAfter(std::move(clone), id);
    // A refused copy stays with the caller and goes; one the tree took (at the top level, when
    // the source sits inside a group) is kept.
    if (clone || manager->FindNodeById(copy->GetId()) != copy)
        return nullptr;
    // Reached only when the tree holds the copy. The bounds are brought up to date before the
    // preview is made from the copy, and the preview must exist before the undo record, which is
    // given it.
    copy->UpdateWorldBounds();
    kcCadObject* preview = manager->CreatePreviewObject(copy, job, GUID::Null());
    job->AddUndoState(std::make_unique<umComponentImport>(lmmUndoReplaceMasterModel::TextName, copy, preview));
    return copy;
}

cmMeshModel* CreateReliefFromObjectWithId(luaModelManager&, const GUID& id)
{
    KorvaneModelManager* manager = Manager(Job());
    cmObjectNode* node = manager ? manager->FindNodeById(id) : nullptr;
    const cmMeshModel* working = manager ? manager->GetWorkingModel() : nullptr;
    if (!node || !working)
        return nullptr;
    // The new relief takes its pixel size from the job's working model, which is why a job without
    // one gives nil. The release hands the relief to Lua, which owns it through adopt(result).
    return node->CreateRelief(working->GetPixelSize(), 0).release();
}

// Points one instance at the master another instance uses. The source is only read, and both ids
// must name instances. The preview and the composite are not rebuilt here; a script has
// UpdatePreviews and UpdateCompositeModel for that.
bool ReplaceComponentRelief(luaModelManager&, const GUID& componentId, const GUID& sourceId)
{
    KorvaneCadDoc* job = Job();
    KorvaneModelManager* manager = Manager(job);
    cmInstanceNode* component = manager ? FindInstance(*manager, componentId) : nullptr;
    cmInstanceNode* source = manager ? FindInstance(*manager, sourceId) : nullptr;
    if (!component || !source)
        return false;
    // Read before SetMasterId overwrites it: the release below and the undo record both need the
    // old id.
    const GUID previousId = component->GetMasterId();
    const GUID newId = source->GetMasterId();
    component->SetMasterId(newId);
    // The new use is counted before the old one is released. If both components already share a
    // master used twice, its count goes 2, 3, 2 and the master stays; the order matters most when
    // the two ids are the same.
    manager->AddMasterUse(newId);
    manager->ReleaseMasterModel(previousId, false);
    std::unique_ptr<cmObjectNode> taken;
    // The count is read after the release, so 0 means this component was the last user. The old
    // master is then taken out of the tree and given to the undo record; otherwise taken stays
    // null and the record holds no copy.
    if (manager->GetMasterUseCount(previousId) == 0)
        taken = manager->RemoveMasterModel(previousId);
    job->AddUndoState(std::make_unique<lmmUndoReplaceMasterModel>(componentId, previousId, newId, std::move(taken)));
    return true;
}

void UpdateCompositeModel(luaModelManager&)
{
    if (KorvaneModelManager* manager = Manager(Job()))
        manager->UpdateCompositeModel(false, false);
}

cmMeshModel* CreateReliefFromCompositeModel(luaModelManager&)
{
    KorvaneModelManager* manager = Manager(Job());
    const cmMeshModel* composite = manager ? manager->GetCompositeRelief() : nullptr;
    // A script gets a copy it owns, through adopt(result), so changing or dropping it leaves the
    // manager's composite alone.
    return composite ? composite->Clone(true).release() : nullptr;
}

void UpdatePreviews(luaModelManager&)
{
    KorvaneCadDoc* job = Job();
    KorvaneModelManager* manager = Manager(job);
    if (!manager)
        return;
    // Collects the ids of the top-level components only; children inside a group are not visited
    // one by one.
    std::vector<GUID> ids;
    manager->GetChildIds(ids, GUID::Null());
    for (const GUID& id : ids)
        if (const cmObjectNode* node = manager->FindNodeById(id))
            if (kcCadObject* object = PreviewOf(*job, *node))
                if (kcComponentPreview* preview = kcGetComponentPreview(object))
                    preview->UpdatePicture();
    // One redraw after the loop serves all the rebuilt pictures.
    job->InvalidateCadView(true);
}

std::string ManagerText(const luaModelManager&) { return "ComponentManager:"; }

} // namespace

lmmUndoReplaceMasterModel::lmmUndoReplaceMasterModel(const GUID& componentId, const GUID& previousMasterId,
                                                     const GUID& newMasterId, std::unique_ptr<cmObjectNode> saved)
    : umUndoRedoState(TextName), m_componentId(componentId), m_previousMasterId(previousMasterId),
      m_newMasterId(newMasterId)
{
    // The master is kept as bytes, not as a node: the node passed in is destroyed when the
    // unique_ptr parameter ends. With none passed in, m_saved stays empty and HoldsSavedMaster is
    // false.
    if (saved)
        m_saved = SaveMaster(*saved);
}

lmmUndoReplaceMasterModel::~lmmUndoReplaceMasterModel() = default;

bool lmmUndoReplaceMasterModel::Undo(KorvaneCadDoc* document)
{
    KorvaneModelManager* manager = Manager(document);
    cmInstanceNode* component = manager ? FindInstance(*manager, m_componentId) : nullptr;
    // The component must still use the master this step gave it. If something else has changed it
    // since, or the component is gone, the step refuses before touching anything.
    if (!component || component->GetMasterId() != m_newMasterId)
        return false;
    // The old master must be back in the tree before the component is pointed at it. If it never
    // left, because other components used it, this part is skipped; if it is missing and cannot be
    // read back or added, the step stops with the component unchanged.
    if (!manager->GetMaster(m_previousMasterId)) {
        std::unique_ptr<cmObjectNode> master = m_saved.empty() ? nullptr : ReadMaster(m_saved);
        if (!master || !manager->AddMasterModel(std::move(master)))
            return false;
        // The tree holds the master again, so the bytes are dropped; this also lowers what
        // SizeInBytes reports.
        m_saved.clear();
    }
    component->SetMasterId(m_previousMasterId);
    // The same order as in ReplaceComponentRelief: add the use of the master being taken, then
    // release the one being left.
    manager->AddMasterUse(m_previousMasterId);
    manager->ReleaseMasterModel(m_newMasterId, false);
    if (manager->GetMasterUseCount(m_newMasterId) < 1)
        return false;
    RefreshAfterMasterChange(*document, *manager, *component);
    return true;
}

bool lmmUndoReplaceMasterModel::Redo(KorvaneCadDoc* document)
{
    KorvaneModelManager* manager = Manager(document);
    cmInstanceNode* component = manager ? FindInstance(*manager, m_componentId) : nullptr;
    // All conditions are tested before any change. The new master must be in the tree and have at
    // least one user already, since this component does not use it at this point and so cannot be
    // the one counted.
    if (!component || component->GetMasterId() != m_previousMasterId || !manager->GetMaster(m_newMasterId) ||
        manager->GetMasterUseCount(m_newMasterId) < 1)
        return false;
    component->SetMasterId(m_newMasterId);
    manager->AddMasterUse(m_newMasterId);
    manager->ReleaseMasterModel(m_previousMasterId, false);
    if (manager->GetMasterUseCount(m_previousMasterId) == 0) {
        std::unique_ptr<cmObjectNode> taken = manager->RemoveMasterModel(m_previousMasterId);
        // A new copy has to be made here, because Undo cleared m_saved when it put the master
        // back. It also holds the master as it is now, not as it was at the first replace.
        m_saved = taken ? SaveMaster(*taken) : std::vector<uint8_t>();
        if (m_saved.empty())
            return false;
    }
    RefreshAfterMasterChange(*document, *manager, *component);
    return true;
}

// Counts the bytes in the vector on top of the fixed object size: a saved master of 5000 bytes
// makes the answer 5000 larger than for a record without one.
int lmmUndoReplaceMasterModel::SizeInBytes() const { return static_cast<int>(sizeof(*this) + m_saved.size()); }

// Binds the free functions above as methods of ComponentManager; their luaModelManager parameter
// is the script's self and is not used, since the class has no members. A null state gives false
// and registers nothing.
bool RegisterComponentManagerBinding(lua_State* state)
{
    if (!state)
        return false;
    using namespace luabind;
    // adopt(result) stands on exactly the four methods that return a new object, the two id lists
    // and the two created reliefs, so that Lua frees them. FindObjectWithId and CloneObjectWithId
    // return nodes the tree owns and must stay without it, or the same node would be deleted
    // twice.
    module(state)[(class_<luaModelManager>("ComponentManager")
                       .def("AddRelief", &AddRelief)
                       .def("FindObjectIdWithName", &FindObjectIdWithName)
                       .def("FindObjectWithId", &FindObjectWithId)
                       .def("GetSelectedObjectIds", &GetSelectedObjectIds, adopt(result))
                       .def("GetTopLevelObjectIds", &GetTopLevelObjectIds, adopt(result))
                       .def("DeleteObjectWithId", &DeleteObjectWithId)
                       .def("DeleteObjectsWithIds", &DeleteObjectsWithIds)
                       .def("CreateBakedCopyOfObjects", &CreateBakedCopyOfObjects)
                       .def("CreateBakedCopyOfObject", &CreateBakedCopyOfObject)
                       .def("GroupSelectedObjects", &GroupSelectedObjects)
                       .def("GroupObjectsWithIds", &GroupObjectsWithIds)
                       .def("UnGroupSelectedObjects", &UnGroupSelectedObjects)
                       .def("UnGroupObjectWithId", &UnGroupObjectWithId)
                       .def("SelectionCanBeGrouped", &SelectionCanBeGrouped)
                       .def("SelectionCanBeUnGrouped", &SelectionCanBeUnGrouped)
                       .def("CloneObjectWithId", &CloneObjectWithId)
                       .def("CreateReliefFromObjectWithId", &CreateReliefFromObjectWithId, adopt(result))
                       .def("ReplaceComponentRelief", &ReplaceComponentRelief)
                       .def("UpdateCompositeModel", &UpdateCompositeModel)
                       .def("CreateReliefFromCompositeModel", &CreateReliefFromCompositeModel, adopt(result))
                       .def("UpdatePreviews", &UpdatePreviews)
                       .def("__tostring", &ManagerText))];
    return true;
}
