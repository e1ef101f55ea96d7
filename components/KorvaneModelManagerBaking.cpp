// The model manager's baked copies (components rendered into one new plain component), the
// editable component that activation asks for, and masked height copies.

#include <algorithm>
#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectList.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmCellLanes.h"
#include "components/cmComponentTexts.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmJobDocument.h"
#include "components/cmMeshModel.h"
#include "components/cmTextureNode.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"

namespace {

// Renders components into a height grid and makes one new plain component of the result, which is
// how groups, textures and distorted instances become something that can be edited or distorted.
// Activation, distortion and grouping all come to the same baking method, which borrows the shared
// working relief when it is large enough and needs the inclusion flags of the nodes to be clear
// again afterwards. A bake that replaces its sources ends their ids, so callers go on with the
// node or id returned. The masked copy and clear at the end work directly on grids and do not
// touch the tree.
constexpr int UndoBake = 771;
constexpr int UndoGroup = 605;
constexpr int UndoDistort = 770;
constexpr unsigned StyleInformation = 128;
constexpr unsigned StyleAskOkCancel = 129;
constexpr int AnswerOk = 1;

// Groups and texture nodes have no grid of their own to edit or distort.
bool IsComposite(const cmObjectNode* node)
{
    return dynamic_cast<const cmGroupNode*>(node) || dynamic_cast<const cmTextureNode*>(node);
}

// Tilt and fade count as a reason to bake only when the caller asks for it; a plain instance that
// has them is otherwise editable as it is.
bool NeedsBaking(const cmObjectNode* node, bool bakeTiltAndFade)
{
    if (bakeTiltAndFade && (node->HasValidTilt() || node->HasValidFade()))
        return true;
    return IsComposite(node) || dynamic_cast<const cmDistortedInstanceNode*>(node);
}

} // namespace

// Includes the given nodes, renders them into an empty grid and adds a component made from that
// grid. Returns null when an id is unknown, a node is hidden, or there is no working relief or
// usable grid. With replaceSources the sources are deleted, but only after the new component
// exists.
cmObjectNode* KorvaneModelManager::CreateBakedCopyOfComponents(const std::vector<GUID>& ids, bool report, bool withUndo,
                                                               bool replaceSources)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (ids.empty() || !document || !GetActiveDocument())
        return nullptr;
    // All nodes are looked up and their bounds joined before an inclusion flag is set, so a bad id
    // or a hidden node can return without anything to undo.
    geBox2 total;
    std::vector<cmObjectNode*> nodes;
    for (const GUID& id : ids) {
        cmObjectNode* node = FindNodeById(id);
        if (!node)
            return nullptr;
        if (!node->IsVisible()) {
            if (report)
                ShowMessageId(TextComponentHidden, StyleInformation);
            return nullptr;
        }
        geBox2 bounds;
        geMatrix3 identity = geMatrix3::identity();
        if (node->GetRealWorldBounds(bounds, identity) && !bounds.isUnset())
            total.extend(bounds);
        nodes.push_back(node);
    }
    // The flags pick what Render draws. Every way out from here on has to clear them, or the
    // components would stay included in later renders.
    for (cmObjectNode* node : nodes)
        node->SetIncluded(true);

    rlfDrawableRelief* working = GetWorkingModel();
    if (!working) {
        ExcludeAll();
        return nullptr;
    }
    geBox2 workingBox;
    working->GetBounds(workingBox);
    cmMeshModel* grid = working;
    std::unique_ptr<cmMeshModel> own;
    // The working relief serves as the grid when it covers all the bounds. Components reaching
    // past its edge get a temporary grid over their joint bounds with the same pixel size, so
    // nothing is cut off and the resolution stays the same.
    if (!workingBox.contains(total)) {
        own = std::make_unique<cmMeshModel>(total, working->GetPixelSize());
        if (own->GetColumns() <= 0 || own->GetRows() <= 0) {
            ExcludeAll();
            if (report)
                ShowMessageId(TextBakeGridFailed, StyleInformation);
            return nullptr;
        }
        grid = own.get();
    }
    // The grid may be the working relief with heights left from earlier work, so it is emptied
    // before the render.
    grid->Reset(utFloatGrid::NoValue);
    {
        std::unique_ptr<utProgressWindow> progress = CreateProgressWindow(" ", true, false, 0);
        Render(grid, nullptr, nullptr, true, nullptr);
    }
    for (cmObjectNode* node : nodes)
        node->SetIncluded(false);

    std::string name = "Component";
    cmCombineMode mode = cmCombineMode::Add;
    // Name and combine mode come from the first id, while the last id gives the node passed on as
    // the place for the new one. Both are looked up while the sources still exist.
    if (cmObjectNode* first = FindNodeById(ids.front())) {
        name = first->GetName() + cmComponentText(TextActivationSuffix);
        mode = first->GetCombineMode();
    }
    // Opens a batch that the matching state with false closes below, so the new component and the
    // deletion of its sources undo as one step. The closing state is added even when no component
    // was made.
    if (withUndo)
        document->AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoBake, true));
    cmObjectNode* made =
        AddComponentFromRelief(grid, mode, true, name, false, FindNodeById(ids.back()), true, withUndo);
    // A baked working relief is left empty for the next use.
    grid->Reset(utFloatGrid::NoValue);
    grid->OnModified(false);
    // A failed bake keeps the sources, so the user does not lose the components along with the
    // result.
    if (made && replaceSources)
        DeleteComponentsWithIds(ids, withUndo);
    if (withUndo)
        document->AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoBake, false));
    return made;
}

cmObjectNode* KorvaneModelManager::CreateBakedCopyOfComponent(const GUID& id, bool report, bool withUndo,
                                                              bool replaceSources)
{
    return CreateBakedCopyOfComponents({id}, report, withUndo, replaceSources);
}

// Puts a distorted copy of the component after its source, then an envelope distorter for it on a
// layer. Composite nodes and instances already distorted are baked first, and the baked component
// takes over as the source. Returns false when the user declines the bake or a step fails.
bool KorvaneModelManager::DistortComponent(const GUID& id, const GUID& layerId, const GUID& newNodeId,
                                           const GUID& distorterId, bool withUndo, bool select,
                                           const kdContour* contour1, const kdContour* contour2, bool deleteSource)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (!document || !GetActiveDocument() || !GetWorkingModel())
        return false;
    // Held until the method returns, so it spans the bake, the insertion and the deletion of the
    // source.
    cmCompositeUpdateLock lock(this, true, true);
    // An unknown id gives null, which fails both casts in the test below and so returns false.
    cmObjectNode* node = FindNodeById(id);
    if (!dynamic_cast<cmInstanceNode*>(node) && !IsComposite(node))
        return false;
    GUID sourceId = id;
    if (IsComposite(node) || dynamic_cast<cmDistortedInstanceNode*>(node)) {
        // Only groups and textures ask the user first; a distorted instance is baked without a
        // question.
        if (IsComposite(node) && ShowMessageId(TextAskToBakeForDistortion, StyleAskOkCancel) != AnswerOk)
            return false;
        node = CreateBakedCopyOfComponent(id, false, withUndo, true);
        if (!node)
            return false;
        // The bake replaced its source, so the id passed in no longer names a node. The insertion,
        // the undo state and the deletion below all need the baked one's.
        sourceId = node->GetId();
    }
    auto* instance = dynamic_cast<cmInstanceNode*>(node);
    if (!instance || !instance->GetMaster())
        return false;
    std::unique_ptr<cmDistortedInstanceNode> made =
        cmDistortedInstanceNode::CreateFrom(instance, GetWorkingModel()->GetPixelSize());
    if (!made || made->IsInvalid())
        return false;
    if (!newNodeId.IsNull())
        made->SetId(newNodeId);
    // The plain pointer outlives the move into the tree and is what the distorter and the undo
    // state refer to.
    cmDistortedInstanceNode* distorted = made.get();
    InsertNodeAfter(std::move(made), sourceId);
    UpdateBounds();

    auto distorter = std::make_unique<kcComponentEnvelopeDistorter>(distorted);
    if (!distorter->GetDistortable())
        return false;
    if (!distorterId.IsNull())
        distorter->SetId(distorterId);
    // Without a contour, or when no envelope can be built from the contours, the distorter keeps
    // the envelope it was created with.
    if (contour1) {
        kcEnvelopeDistorter::Corners corners{0, 1, 2, 3};
        std::unique_ptr<kdContour> envelope =
            BuildRailEnvelope(contour1, contour2, distorter->GetExtents().height(), corners);
        if (envelope)
            distorter->SetEnvelopeFromContour(envelope.get(), corners);
    }
    kcCadLayerManager* layers = document->GetLayerManager();
    // A null or unknown layer id falls back to the active layer.
    kcCadLayer* layer = layers && !layerId.IsNull() ? layers->FindLayerById(layerId) : nullptr;
    if (!layer && layers)
        layer = layers->GetActiveLayer();
    if (!layer)
        return false; // the distorter goes, and the new node with it
    if (!layer->IsVisible())
        layers->ShowLayer(layer);
    // Taken before the layer receives ownership, for the selection and the undo state below.
    kcCadObject* placed = distorter.get();
    if (!layer->AddObject(std::move(distorter), true))
        return false;
    if (select)
        document->AddToSelection(placed);
    if (withUndo)
        document->AddUndoState(std::make_unique<umEnvelopeDistortComponent>(UndoDistort, distorted, placed, sourceId));
    // The undo state naming the source is added before the source is deleted, so undoing runs the
    // other way round and brings the source back first.
    if (deleteSource) {
        DeleteComponentsWithIds({sourceId}, true);
        UpdateBounds();
    }
    if (!distorted->IsSelected())
        distorted->SetSelected(true);
    return true;
}

// Returns the instance to edit, or null when the id is null or unknown, the node is not directly
// under the root, or the user declines the bake. After a bake the result is a new node with
// another id, so callers must use the returned node and not the id they passed.
cmInstanceNode* KorvaneModelManager::GetEditableComponent(const GUID& id, bool bakeTiltAndFade)
{
    cmObjectNode* node = id.IsNull() ? nullptr : FindNodeById(id);
    if (!node || node->GetParent() != &GetRoot())
        return nullptr;
    if (NeedsBaking(node, bakeTiltAndFade)) {
        if (ShowMessageId(TextAskToBake, StyleAskOkCancel) != AnswerOk)
            return nullptr;
        node = CreateBakedCopyOfComponent(id, false, true, true);
    }
    return dynamic_cast<cmInstanceNode*>(node);
}

// Turns the listed components into one editable component and returns its id. A single id goes
// straight to GetEditableComponent; several are grouped, given one preview and then baked. Unknown
// or hidden components, and a declined bake, give the null id.
GUID KorvaneModelManager::GroupComponentList(const std::vector<GUID>& ids, bool report)
{
    if (ids.empty())
        return GUID::Null();
    // The whole list is checked before anything changes, which is also why the loop further down
    // uses its lookups without testing them.
    for (const GUID& id : ids) {
        cmObjectNode* node = FindNodeById(id);
        if (!node)
            return GUID::Null();
        if (!node->IsVisible()) {
            if (report)
                ShowMessageId(TextComponentHidden, StyleInformation);
            return GUID::Null();
        }
    }
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (!document || !GetActiveDocument())
        return GUID::Null();
    if (ids.size() == 1) {
        cmInstanceNode* editable = GetEditableComponent(ids.front(), true);
        return editable ? editable->GetId() : GUID::Null();
    }

    // The order of the nodes is recorded before grouping alters it, for the undo state that
    // receives it below.
    std::vector<GUID> oldChildIds;
    GetChildIds(oldChildIds, GUID::Null());
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoBake, true));
    // Each return after the batch is opened calls this first; a batch left open would swallow
    // later, unrelated steps.
    auto endBatch = [&] { document->AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoBake, false)); };
    kcCadLayerManager* layers = document->GetLayerManager();
    // The list owns the members' previews once they leave their layers. It then passes to the undo
    // state, which keeps them alive.
    auto taken = std::make_unique<kcCadObjectList>(true);
    std::vector<GUID> members;
    for (const GUID& id : ids) {
        cmObjectNode* node = FindNodeById(id);
        if (node->IsSelected())
            node->SetSelected(false);
        members.push_back(id);
        kcCadObject* object = layers ? layers->FindObjectById(node->GetPreviewId()) : nullptr;
        if (!kcIsComponentPreview(object)) {
            endBatch();
            return GUID::Null();
        }
        if (object->IsSelected())
            document->RemoveFromSelection(object);
        if (kcCadLayer* layer = layers->FindLayerById(object->GetLayerId()); layer)
            if (std::unique_ptr<kcCadObject> removed = layer->RemoveObject(object))
                taken->AddTail(std::move(removed));
    }
    cmGroupNode* group = GroupComponentsWithIds(members, nullptr, true, TextActivationSuffix);
    if (!group) {
        endBatch();
        return GUID::Null();
    }
    // Group and preview have to know each other: the preview is made for the group, and the group
    // stores the preview's id, by which the layer lookup above finds such objects.
    auto preview = std::make_unique<kcCadModelPreview>(group);
    group->SetPreviewId(preview->GetId());
    document->AddUndoState(std::make_unique<umComponentGroupState>(UndoGroup, preview->GetId(), group->GetId(),
                                                                   std::move(taken), std::move(oldChildIds)));
    kcCadLayer* layer = layers ? layers->GetActiveLayer() : nullptr;
    if (layer && !layer->IsVisible())
        layers->ShowLayer(layer);
    if (!layer || !layer->AddObject(std::move(preview), true))
        preview->ClearComponentId(); // not placed: deleting it must not delete the group
    // A group always needs baking, so this asks the user. Agreeing replaces the group by one plain
    // component, in a batch nested inside the one opened here; declining leaves the group in place
    // and gives the null id.
    cmInstanceNode* editable = GetEditableComponent(group->GetId(), true);
    endBatch();
    return editable ? editable->GetId() : GUID::Null();
}

namespace {

#if defined(__x86_64__)
// ClearMaskedHeights's bytes of a row in AVX2, a byte's eight cells as the lanes of a step: the
// cells of bytes[i]'s set bits (its clear ones when outside) become NoValue, for the whole bytes
// of the row. Whether a byte had a bit set and whether a cleared cell had height (not NoValue; a
// NaN has) are added to anyBit and hadHeight.
__attribute__((target("avx2"))) void ClearWholeBytesWide(float* cells, const uint8_t* bytes, int count, bool outside,
                                                         bool& anyBit, bool& hadHeight)
{
    const __m256 none = _mm256_set1_ps(utFloatGrid::NoValue);
    // Cell k of a byte is its bit 0x80 >> k.
    const __m256i bitOfLane = _mm256_setr_epi32(0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01);
    // Flipping all bits turns "clear the set cells" into "clear the unset ones". With outside, a
    // byte of 0xF0 becomes 0x0F and the last four cells go.
    const uint8_t flip = outside ? 0xFF : 0x00;
    uint8_t bits = 0;
    // Collects lane masks over the whole row, so that a single test at the end replaces one for
    // each byte.
    __m256 had = _mm256_setzero_ps();
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        // Gathered before the flip, because anyBit tells of the mask itself and not of the cells
        // being cleared.
        bits |= byte;
        const uint8_t going = byte ^ flip;
        if (going == 0)
            continue;
        float* cell = cells + 8 * i;
        const __m256 before = _mm256_loadu_ps(cell);
        // The byte is copied to all eight lanes and each lane keeps its own bit; comparing with
        // that bit fills the lane with ones where the cell goes. For 0xA0 these are lanes 0 and 2.
        const __m256 lanes =
            _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(going), bitOfLane), bitOfLane));
        // The unordered comparison is true for a NaN, as != is in the plain loop, so both ways
        // report the same hadHeight.
        had = _mm256_or_ps(had, _mm256_and_ps(lanes, _mm256_cmp_ps(before, none, _CMP_NEQ_UQ)));
        _mm256_storeu_ps(cell, _mm256_blendv_ps(before, none, lanes));
    }
    anyBit = anyBit || bits != 0;
    hadHeight = hadHeight || _mm256_movemask_ps(had) != 0;
}
#endif

// The mask must match the grid cell for cell and really hold all its rows, as the loops index it
// without further tests. Ten columns need at least 2 bytes a row, so four such rows need at least
// 8 bytes. Wider, padded rows are accepted.
bool MaskFits(const utMonoBitmap* mask, const cmMeshModel& grid)
{
    return mask && mask->width == grid.GetColumns() && mask->height == grid.GetRows() &&
           mask->widthBytes * 8 >= mask->width && mask->bits.size() >= size_t(mask->widthBytes) * size_t(mask->height);
}

} // namespace

// Copies the source's heights where the mask bit equals inside, and returns whether a cell was
// copied. Cells without height in the source leave the target as it was. leftOut tells whether
// heights on the other side of the mask stayed behind; it is not written when the sizes do not fit
// and false is returned.
bool KorvaneModelManager::CopyMaskedHeights(cmMeshModel* target, const cmMeshModel* source, const utMonoBitmap* mask,
                                            bool inside, bool& leftOut)
{
    if (!target || !source || !target->SameSize(*source) || !MaskFits(mask, *source))
        return false;
    leftOut = false;
    bool copied = false;
    for (int row = 0; row < source->GetRows(); ++row) {
        for (int column = 0; column < source->GetColumns(); ++column) {
            const float z = source->Get(column, row);
            if (z == utFloatGrid::NoValue)
                continue;
            if (mask->IsSet(column, row) == inside) {
                target->SetHeight(column, row, z);
                copied = true;
            } else {
                leftOut = true;
            }
        }
    }
    return copied;
}

// Removes the heights under the mask, or with outside those around it. changed tells whether a
// cell that had height lost it, marked whether the mask had a set bit over the grid. Both are
// written only when the result is true, which means the mask fitted and not that something was
// cleared.
bool KorvaneModelManager::ClearMaskedHeights(cmMeshModel* grid, const utMonoBitmap* mask, bool outside, bool& changed,
                                             bool& marked)
{
    if (!grid || !MaskFits(mask, *grid))
        return false;
    constexpr float NoValue = utFloatGrid::NoValue;
    bool hadHeight = false, anyBit = false;
    const int columns = grid->GetColumns();
    // The check's pass goes with the clearing, over each row while it is at hand, so that the
    // component made of the grid after need not pass over it again.
    cmMeshModel::RowCheck check;
    // A mask byte at a time: eight cells that all go are written without a test each, which
    // leaves a cell already without height as it was.
    // The whole bytes of a row go in lanes where the processor has AVX2.
    const int wholeBytes = cmCellLanes::Wide() ? columns / 8 : 0;
    for (int row = 0; row < grid->GetRows(); ++row) {
        // The row offset is computed in 64 bits, since a grid of 50000 by 50000 cells has more
        // than an int can count.
        float* cells = grid->GetData() + int64_t(row) * columns;
        const uint8_t* bits = mask->bits.data() + size_t(row) * size_t(mask->widthBytes);
#if defined(__x86_64__)
        if (wholeBytes > 0)
            ClearWholeBytesWide(cells, bits, wholeBytes, outside, anyBit, hadHeight);
#endif
        // Takes up where the lanes stopped, or does the whole row without them. With 20 columns
        // the lanes do cells 0 to 15, and one step here does the last four.
        for (int first = 8 * wholeBytes; first < columns; first += 8) {
            const int count = std::min(8, columns - first);
            // For 4 remaining cells, 0xFF00 >> 4 is 0x0FF0, which cut to a byte leaves 0xF0.
            const uint8_t owned = uint8_t(0xFF00 >> count); // the bits of the row's cells, not its padding
            const uint8_t byte = bits[first >> 3] & owned;
            anyBit = anyBit || byte != 0;
            // The second masking matters because ~ sets the padding bits as well. Without it a
            // short last step could reach 0xFF and the loop for eight cells would write past the
            // row's end.
            const uint8_t going = (outside ? uint8_t(~byte) : byte) & owned;
            float* cell = cells + first;
            if (going == 0xFF) {
                bool any = false;
                for (int k = 0; k < 8; ++k) {
                    any |= cell[k] != NoValue;
                    cell[k] = NoValue;
                }
                hadHeight = hadHeight || any;
                continue;
            }
            // When nothing goes, the loop ends before its first cell.
            for (int k = 0; going && k < count; ++k) {
                if (!(going & (0x80 >> k)) || cell[k] == NoValue)
                    continue;
                cell[k] = NoValue;
                hadHeight = true;
            }
        }
        // The row is checked after its cells are cleared, so the check sees the heights that
        // remain.
        grid->CheckRow(row, check);
    }
    // The cells were written straight through the data pointer, so the grid is handed what the
    // check found over all its rows.
    grid->NoteCheckedRows(check);
    changed = hadHeight;
    marked = anyBit;
    return true;
}
