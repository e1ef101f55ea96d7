// The job document's vector edits beside the Booleans: grouping and ungrouping, text and
// envelopes to curves, splitting text into lines, closing, joining and extending vectors. Each
// edit is one undo step.
#include <algorithm>
#include <utility>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmGroupNode.h"
#include "components/kcEnvelopeDistorter.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcdCommandTable.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "text/txtBlock.h"

namespace {

// The deletion's undo name: the pieces a close, a join or an extension replaces go as a deletion.
constexpr int kUndoDelete = 326;
// The region of the view an edit redraws.
constexpr int kRedrawBox = 10;

// The batch of one step: begun when made, ended when it goes.
class UndoBatch {
public:
    // Opening and closing use the same kind of record under one name, told apart by the flag: true
    // here, false in the destructor. Records added while this object lives therefore lie between
    // the two.
    UndoBatch(KorvaneCadDoc& document, int name) : m_document(document), m_name(name)
    {
        m_document.AddUndoState(std::make_unique<umBatchUndoRedoState>(m_name, true));
    }
    // Closing in the destructor means an early return inside a batch still adds the end record.
    // Where a caller puts the batch in an inner block, the step is complete before the selection
    // or the view is updated.
    ~UndoBatch() { m_document.AddUndoState(std::make_unique<umBatchUndoRedoState>(m_name, false)); }
    UndoBatch(const UndoBatch&) = delete;
    UndoBatch& operator=(const UndoBatch&) = delete;

private:
    KorvaneCadDoc& m_document;
    int m_name;
};

// An open vector contour that is none of the special kinds built on one (envelopes).
kcCadContour* OpenVector(kcCadObject* object)
{
    // Null, another kind of object, an empty contour and a closed one all give nullptr, so callers
    // can pass a selection entry unchecked and test only the result.
    auto* vector = dynamic_cast<kcCadContour*>(object);
    if (!vector || vector->IsEmpty() || vector->IsClosed() || dynamic_cast<kcEnvelopeDistorter*>(object))
        return nullptr;
    return vector;
}

// An envelope that bends vectors, not a component.
kcEnvelopeDistorter* VectorEnvelope(kcCadObject* object)
{
    // The cast alone is not enough: an envelope object can also be a component preview, and those
    // must not be turned into curves or deleted as plain vectors.
    auto* envelope = dynamic_cast<kcEnvelopeDistorter*>(object);
    return envelope && !kcIsComponentPreview(object) ? envelope : nullptr;
}

bool IsComponentGroupPreview(kcCadObject* object)
{
    // A preview may have no component behind it; the cast of a null component gives null, so such
    // a preview simply does not count as a group.
    kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr;
    return preview && dynamic_cast<cmGroupNode*>(preview->GetComponent()) != nullptr;
}

// The made object takes the look and the sheet of the one it replaces.
void TakeAttributes(kcCadObject& made, const kcCadObject& source)
{
    // The source must still exist here, so callers do this before the source is taken off its
    // layer.
    made.CopyAttributes(&source);
    made.SetSheetIndex(source.GetSheetIndex());
}

} // namespace

// -- Grouping

bool KorvaneCadDoc::GroupSelection(kcICadView* view)
{
    // Returns true when a group was made. The selection either goes to the component manager as a
    // component group or becomes one vector group on the active layer.
    if (!view)
        return false;
    const int previews = kcCountComponentPreviews(m_selection);
    const int others = static_cast<int>(m_selection.GetCount()) - previews;
    // Components win when there are at least two previews and they are no fewer than the other
    // objects. With 3 previews and 2 vectors the components are grouped; with 2 previews and 3
    // vectors the code goes on, drops the previews and groups the vectors.
    if (previews > 1 && previews >= others && m_modelManager) {
        // Non-previews pass this test, since they are not handed over as components. One preview
        // without a live component is enough to abandon the component path.
        const bool live = std::all_of(m_selection.begin(), m_selection.end(), [](kcCadObject* object) {
            kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr;
            return !kcIsComponentPreview(object) || (preview && preview->HasComponent() && preview->GetComponent());
        });
        if (live) {
            // The other objects stay as they are, ungrouped.
            if (others > 0)
                ShowMessageId(TextOnlyComponentsGrouped);
            return m_modelManager->GroupSelectedComponents(KorvaneModelManager::TextGroupSuffix, true) != nullptr;
        }
    }
    // A lone preview is refused before the filters below run, so it stays selected and no message
    // appears.
    if (previews == 1 && m_selection.GetCount() == 1)
        return false;

    // What cannot be a member of a vector group leaves the selection, each kind with its message.
    const auto leave = [this](auto matches, unsigned message) {
        // Matches are gathered first and removed afterwards, because removing from the selection
        // while walking it would disturb the loop. Listeners are notified once per kind, and
        // nothing is shown when a kind is absent.
        std::vector<kcCadObject*> drop;
        for (kcCadObject* object : m_selection)
            if (matches(object))
                drop.push_back(object);
        for (kcCadObject* object : drop)
            m_selection.Remove(object, true);
        if (!drop.empty()) {
            m_selection.NotifyChanged();
            ShowMessageId(message);
        }
    };
    leave([](kcCadObject* object) { return kcIsComponentPreview(object); }, TextPreviewsNotGrouped);
    leave([](kcCadObject* object) { return dynamic_cast<kcCadBitmap*>(object) != nullptr; }, TextBitmapsNotGrouped);
    leave([](kcCadObject* object) { return dynamic_cast<kcCadToolpathPreview*>(object) != nullptr; },
          TextToolpathPreviewsNotGrouped);
    // Counted after the filters: two vectors and a bitmap still make a group, while one vector and
    // a bitmap do not, though the bitmap has already left the selection by then.
    if (m_selection.GetCount() < 2)
        return false;

    kcCadLayer* layer = m_layers.GetActiveLayer();
    if (!layer)
        return false;
    auto group = std::make_unique<kcCadObjectGroup>();
    // The loop below needs its own list, because the selection is emptied before the members are
    // moved.
    const kcCadObjectList members(m_selection);
    // The record is made while the members still sit on their layers, and it knows the coming
    // group by its id, which exists before the group is placed.
    AddUndoState(std::make_unique<umVectorGroupState>(UndoGroup, group->GetId(), &members));
    // Read before the selection is cleared, so that the new group can keep the rotation anchor the
    // user had set; it is applied at the end, and only if there was one.
    const gePoint2 anchor = GetSelectToolAnchor();
    m_selection.Clear();
    for (kcCadObject* member : members) {
        // Ownership passes from the layer to the local pointer and on to the group, so a member is
        // never owned by both.
        std::unique_ptr<kcCadObject> taken = m_layers.RemoveObject(member);
        if (!taken || !group->AddChild(std::move(taken))) {
            // What the group took goes with it; the record cannot bring it back any more.
            group.reset();
            ClearSelection();
            view->Invalidate(true);
            return false;
        }
    }
    m_layers.ShowLayer(layer);
    // The raw pointer is kept because the move into the layer empties the owning one, while
    // selection, extents and anchor still need the group.
    kcCadObjectGroup* placed = group.get();
    layer->AddObject(std::move(group), true);
    m_selection.Add(placed, true, false);
    geBox2 box = placed->GetExtents();
    view->InvalidateBox(&box, kRedrawBox);
    if (!anchor.isUnset())
        placed->GetRotationAnchor().SetPoint(anchor);
    return true;
}

bool KorvaneCadDoc::UngroupSelection(kcICadView* view, bool allLevels, bool intoActiveLayer)
{
    // Even with intoActiveLayer false an active layer is required, since it stands in for a group
    // whose own layer cannot be found.
    kcCadLayer* active = m_layers.GetActiveLayer();
    if (!view || !active || m_selection.IsEmpty())
        return false;
    if (m_modelManager && kcCountComponentPreviews(m_selection) > 0) {
        // Objects that are no previews pass, so one component group beside one vector group still
        // goes to the component manager and the method returns there. A single preview that is not
        // a group sends control to the vector groups below instead.
        const bool allGroups = std::all_of(m_selection.begin(), m_selection.end(), [](kcCadObject* object) {
            return !kcIsComponentPreview(object) || IsComponentGroupPreview(object);
        });
        if (allGroups)
            return m_modelManager->UnGroupSelectedComponents();
    }
    // Collected up front, since each group leaves the selection in the loop below.
    std::vector<kcCadObjectGroup*> groups;
    for (kcCadObject* object : m_selection)
        if (auto* group = dynamic_cast<kcCadObjectGroup*>(object))
            groups.push_back(group);
    if (groups.empty())
        return false;

    // Gathers the members freed from all the groups, so they can be selected together once the
    // batch is closed.
    kcCadObjectList released(false);
    {
        UndoBatch batch(*this, allLevels ? UndoUngroupAll : UndoUngroup);
        for (kcCadObjectGroup* group : groups) {
            m_selection.Remove(group, false);
            // The record must see the group while it still holds its members; the next steps empty
            // it and take it off its layer.
            AddUndoState(std::make_unique<umVectorUnGroupState>(UndoUngroup, group, allLevels));
            kcCadLayer* target = intoActiveLayer ? active : m_layers.FindLayerById(group->GetLayerId());
            group->Ungroup(target ? target : active, allLevels, false, &released);
            m_layers.RemoveObject(group);
        }
    }
    for (kcCadObject* object : released)
        m_selection.Add(object, true, true);
    m_selection.NotifyChanged();
    geBox2 box = m_selection.GetExtents();
    view->InvalidateBox(&box, kRedrawBox);
    return true;
}

// -- Text and envelopes to curves

bool KorvaneCadDoc::ConvertTextToCurves(kcICadView* view)
{
    // Only text blocks are picked; envelopes in the same selection stay untouched, unlike in
    // ConvertSelectionToCurves.
    std::vector<kcCadObject*> blocks;
    for (kcCadObject* object : m_selection)
        if (dynamic_cast<txtBlock*>(object))
            blocks.push_back(object);
    if (!ReplaceByOutlines(blocks))
        return false;
    if (view) {
        geBox2 box = m_selection.GetExtents();
        view->InvalidateBox(&box, kRedrawBox);
    }
    return true;
}

bool KorvaneCadDoc::ConvertSelectionToCurves()
{
    // Takes envelopes around vectors as well as text, and redraws the view as a whole rather than
    // a box.
    std::vector<kcCadObject*> sources;
    for (kcCadObject* object : m_selection)
        if (dynamic_cast<txtBlock*>(object) || VectorEnvelope(object))
            sources.push_back(object);
    if (!ReplaceByOutlines(sources))
        return false;
    InvalidateCadView(true);
    return true;
}

// The sources come as a separate vector because the selection shrinks as the loop runs. Each
// source is recorded as deleted, its outlines are collected in one shared group, and that group is
// added at the end within the same batch.
bool KorvaneCadDoc::ReplaceByOutlines(const std::vector<kcCadObject*>& sources)
{
    if (sources.empty())
        return false;
    const double t = GetUnitsTolerance();
    kdContourGroup::CurveFitOptions fit;
    fit.mode = 1;
    // The fit may stray 50 times the unit tolerance to either side: a tolerance of 0.01 allows
    // 0.5.
    fit.leftTolerance = fit.rightTolerance = 50.0 * t;
    fit.piecewise = true;
    fit.cornerAngle = 40.0;
    fit.cornerMinLength = 0.0;
    UndoBatch batch(*this, UndoTextToCurves);
    auto outlines = std::make_unique<kdContourGroup>(true);
    for (kcCadObject* source : sources) {
        m_selection.Remove(source, false);
        AddUndoState(std::make_unique<umVectorDeleteState>(UndoTextToCurves, source));
        // An envelope gets a group of its own so that the refit touches its outlines alone; text
        // outlines go straight into the shared group below.
        if (VectorEnvelope(source)) {
            auto bent = std::make_unique<kdContourGroup>(true);
            source->AppendContours(*bent, t, nullptr);
            // The distorted outlines are dense polylines: refitted they are curves again.
            std::unique_ptr<kdContourGroup> fitted = bent->IsEmpty() ? nullptr : bent->CreateCurveFitted(fit);
            // If the fit yields nothing, the unfitted polylines are used, so the envelope's shape
            // is kept rather than lost.
            outlines->AbsorbGroup(fitted && !fitted->IsEmpty() ? std::move(fitted) : std::move(bent));
        } else {
            source->AppendContours(*outlines, t, nullptr);
        }
        // The outlines were taken above, since the source is given up here: the returned owner is
        // dropped at once.
        m_layers.RemoveObject(source);
    }
    kcCadObjectList made(false);
    // Called while the batch is still open, so the new curves and the deletions undo together. The
    // objects made come back in the list and become the selection.
    AddContourGroup(std::move(outlines), false, true, UndoTextToCurves, false, &made, -1, GUID::Null());
    for (kcCadObject* object : made)
        m_selection.Add(object, true, true);
    m_selection.NotifyChanged();
    return true;
}

bool KorvaneCadDoc::SplitTextBlocks(kcICadView* view)
{
    // Splitting happens before anything in the document changes. Blocks with a single line, or
    // whose split yields nothing, are left alone, and without any split no undo step is opened.
    std::vector<std::pair<txtBlock*, std::unique_ptr<kcCadObjectList>>> splits;
    for (kcCadObject* object : m_selection)
        if (auto* block = dynamic_cast<txtBlock*>(object); block && block->GetLineCount() > 1)
            if (std::unique_ptr<kcCadObjectList> lines = block->SplitIntoLines(); lines && !lines->IsEmpty())
                splits.emplace_back(block, std::move(lines));
    // The lines go to the active layer, whatever layer the block was on.
    kcCadLayer* layer = m_layers.GetActiveLayer();
    if (splits.empty() || !layer)
        return false;
    {
        UndoBatch batch(*this, UndoSplitText);
        kcCadObjectList made(false);
        for (auto& [block, lines] : splits) {
            m_selection.Remove(block, false);
            AddUndoState(std::make_unique<umVectorDeleteState>(UndoSplitText, block));
            // Read before the block is removed, so that each line lands on the sheet the block
            // had.
            const int32_t sheet = block->GetSheetIndex();
            while (!lines->IsEmpty()) {
                std::unique_ptr<kcCadObject> line = lines->TakeHead();
                line->SetSheetIndex(sheet);
                kcCadObject* placed = line.get();
                // Only lines the layer accepted enter the list, so the creation record names just
                // objects that are in the document.
                if (layer->AddObject(std::move(line), false))
                    made.AddTail(placed);
            }
            m_layers.RemoveObject(block);
        }
        // One record covers the lines of every block, after the deletion records of the blocks
        // themselves.
        AddUndoState(std::make_unique<umVectorCreateState>(UndoSplitText, &made));
    }
    if (view)
        view->Redraw();
    return true;
}

// -- Closing and joining

void KorvaneCadDoc::EraseSelection(geBox2* box)
{
    // The box is reset first, so a caller gets an empty box, not a stale one, when nothing was
    // selected.
    if (box)
        box->reset();
    if (m_selection.IsEmpty())
        return;
    // Taken before the objects are destroyed, because afterwards the selection has no extents to
    // give.
    const geBox2 extents = m_selection.GetExtents();
    DestroySelectedObjects(kUndoDelete, false);
    if (box)
        *box = extents;
}

// Shared end of closing and joining: the whole selection is deleted and the made vector takes its
// place as the sole selected object. Its attributes must already be set, as the sources are gone
// afterwards.
bool KorvaneCadDoc::ReplaceSelectionByVector(std::unique_ptr<kcCadContour> made, const GUID& layerId, int undoName)
{
    // The layer is settled before anything is erased, so a refusal leaves the document as it was.
    // The active layer serves when the id matches none.
    kcCadLayer* layer = m_layers.FindLayerById(layerId);
    if (!layer)
        layer = m_layers.GetActiveLayer();
    if (!made || !layer)
        return false;
    geBox2 box;
    {
        UndoBatch batch(*this, undoName);
        EraseSelection(&box);
        kcCadContour* placed = made.get();
        layer->AddObject(std::move(made), false);
        AddUndoState(std::make_unique<umVectorCreateState>(undoName, placed));
        m_selection.Add(placed, true, false);
        // The box now spans both the erased vectors and the new one, so the redraw clears the old
        // lines and shows the new ones.
        box.extend(placed->GetExtents());
    }
    if (kcICadView* view = GetCadView())
        view->InvalidateBox(&box, kRedrawBox);
    return true;
}

bool KorvaneCadDoc::CloseSelectedVector(int mode)
{
    // Needs exactly one selected vector, and one that is open; a closed contour or an envelope
    // gives false without an undo step.
    if (!kcdCommandTable::IsSingleVectorSelected(*this))
        return false;
    kcCadContour* vector = OpenVector(m_selection.GetHead());
    std::unique_ptr<kcCadContour> closed = vector ? vector->CreateClosed(mode) : nullptr;
    if (!closed)
        return false;
    // Copied while the old vector is still in the document, since the replacement below deletes it
    // along with the selection.
    TakeAttributes(*closed, *vector);
    return ReplaceSelectionByVector(std::move(closed), vector->GetLayerId(), UndoClose);
}

bool KorvaneCadDoc::JoinSelectedVectors(int mode)
{
    // Two objects under the select tool mean a join. Any other count or tool falls through to
    // closing a single vector at the end.
    if (IsSelectToolActive(nullptr) && m_selection.GetCount() == 2) {
        kcCadContour* a = OpenVector(m_selection.GetHead());
        kcCadContour* b = OpenVector(m_selection.GetTail());
        // With two objects selected there is no falling back to closing: one unsuitable partner
        // ends the command.
        if (!a || !b)
            return false;
        const auto distance = [](const gePoint3& p, const gePoint3& q) {
            // Squared distance in the plane; z is ignored, and no root is needed because the
            // values are only compared with each other.
            return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
        };
        // Each letter is one pairing of ends. For a from (0,0) to (10,0) and b from (12,0) to
        // (20,0): u is 400, v is 144, w is 4 and x is 100, so the end of a is joined to the start
        // of b.
        const double u = distance(a->GetStartPoint(), b->GetEndPoint());
        const double v = distance(a->GetStartPoint(), b->GetStartPoint());
        const double w = distance(a->GetEndPoint(), b->GetStartPoint());
        const double x = distance(a->GetEndPoint(), b->GetEndPoint());
        // On equal distances start-start wins over start-end, which wins over end-start.
        bool fromStartOfA, toStartOfB;
        if (v <= u && v <= w && v <= x)
            fromStartOfA = true, toStartOfB = true;
        else if (u <= w && u <= x)
            fromStartOfA = true, toStartOfB = false;
        else if (w <= v && w <= u && w <= x)
            fromStartOfA = false, toStartOfB = true;
        else
            fromStartOfA = false, toStartOfB = false;
        std::unique_ptr<kcCadContour> joined = a->JoinWith(b, fromStartOfA, toStartOfB, mode);
        if (!joined)
            return false;
        // The joined vector takes attributes, sheet and layer from a, the head of the selection,
        // so selection order decides which vector's look survives.
        TakeAttributes(*joined, *a);
        return ReplaceSelectionByVector(std::move(joined), a->GetLayerId(), UndoJoin);
    }
    return CloseSelectedVector(mode);
}

void KorvaneCadDoc::CloseCommand(int mode)
{
    // Closing works with the select tool; node editing comes back afterwards.
    const bool nodeEditing = IsHandleEditToolActive();
    // The tool state is read before switching, since the switch itself changes the answer.
    if (nodeEditing)
        ActivateTool("kcSelectTool");
    // The result is ignored on purpose of the flow: node editing is restored below whether or not
    // a vector was closed.
    CloseSelectedVector(mode);
    if (nodeEditing)
        ActivateTool("kcHandleEditTool");
}

void KorvaneCadDoc::JoinCommand(int mode)
{
    // While nodes are edited, join means closing the one vector being edited; the two-vector case
    // belongs to the select tool.
    if (IsHandleEditToolActive())
        CloseCommand(mode);
    else
        JoinSelectedVectors(mode);
}

// -- Extending

bool KorvaneCadDoc::ReplaceByExtended(std::vector<std::pair<kcCadObject*, std::unique_ptr<kcCadContour>>> pairs)
{
    // Declared before the batch, so it is released after it: the record that ends the batch is
    // still added under the lock.
    cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
    UndoBatch batch(*this, UndoExtend);
    for (auto& [source, extended] : pairs) {
        // Looked up per pair, so two vectors from different layers each get their replacement on
        // their own layer.
        kcCadLayer* layer = m_layers.FindLayerById(source->GetLayerId());
        if (!layer)
            layer = m_layers.GetActiveLayer();
        if (!layer)
            return false;
        TakeAttributes(*extended, *source);
        // Read before the source is removed, so that a vector that was not selected does not
        // become selected by being extended.
        const bool selected = source->IsSelected();
        AddUndoState(std::make_unique<umVectorDeleteState>(kUndoDelete, source));
        m_selection.Remove(source, false);
        m_layers.RemoveObject(source);
        kcCadContour* placed = extended.get();
        layer->AddObject(std::move(extended), false);
        // Each source yields a deletion and a creation record, in that order; with two vectors
        // that makes four records inside one undo step.
        AddUndoState(std::make_unique<umVectorCreateState>(UndoExtend, placed));
        if (selected)
            m_selection.Add(placed, true, false);
    }
    InvalidateCadView(true);
    return true;
}

bool KorvaneCadDoc::ExtendVectorToVector(kcCadObject* a, bool aAtStart, kcCadObject* b, bool bAtStart, double tolerance)
{
    // The same vector twice is refused here; meeting its own two ends is the job of
    // ExtendVectorEndsToMeet.
    if (a == b || !OpenVector(a) || !OpenVector(b))
        return false;
    // An unset point means the extensions have no usable meeting point within the tolerance given.
    const gePoint2 target = IntersectEndExtensions(a, aAtStart, b, bAtStart, tolerance);
    if (target.isUnset())
        return false;
    std::unique_ptr<kcCadContour> extendedA = CreateExtendedToPoint(a, aAtStart, target);
    std::unique_ptr<kcCadContour> extendedB = CreateExtendedToPoint(b, bAtStart, target);
    // Both replacements are built before either original is touched, so a failure of one leaves
    // both vectors unchanged.
    if (!extendedA || !extendedB)
        return false;
    std::vector<std::pair<kcCadObject*, std::unique_ptr<kcCadContour>>> pairs;
    pairs.emplace_back(a, std::move(extendedA));
    pairs.emplace_back(b, std::move(extendedB));
    return ReplaceByExtended(std::move(pairs));
}

bool KorvaneCadDoc::ExtendVectorEndsToMeet(kcCadObject* vector, double tolerance)
{
    if (!OpenVector(vector))
        return false;
    // The vector is paired with itself, start against end, to find where its two extensions cross.
    const gePoint2 target = IntersectEndExtensions(vector, true, vector, false, tolerance);
    if (target.isUnset())
        return false;
    // The same target is given for both ends, so start and end finish on one point.
    std::unique_ptr<kcCadContour> extended = CreateExtendedToPoints(vector, target, target);
    if (!extended)
        return false;
    std::vector<std::pair<kcCadObject*, std::unique_ptr<kcCadContour>>> pairs;
    pairs.emplace_back(vector, std::move(extended));
    return ReplaceByExtended(std::move(pairs));
}

bool KorvaneCadDoc::ExtendVectorToPoint(kcCadObject* vector, bool atStart, const gePoint2& point)
{
    // The target is given by the caller, so no intersection is computed and only the chosen end
    // moves.
    if (point.isUnset() || !OpenVector(vector))
        return false;
    std::unique_ptr<kcCadContour> extended = CreateExtendedToPoint(vector, atStart, point);
    if (!extended)
        return false;
    std::vector<std::pair<kcCadObject*, std::unique_ptr<kcCadContour>>> pairs;
    pairs.emplace_back(vector, std::move(extended));
    return ReplaceByExtended(std::move(pairs));
}

// -- The commands

void KorvaneCadDoc::OnTextToCurves()
{
    // Tested here to tell the user why nothing happens; ConvertTextToCurves itself just returns
    // false without a message.
    if (std::none_of(m_selection.begin(), m_selection.end(),
                     [](kcCadObject* object) { return dynamic_cast<txtBlock*>(object) != nullptr; })) {
        ShowMessageId(TextNoTextSelected);
        return;
    }
    ConvertTextToCurves(GetCadView());
}

void KorvaneCadDoc::OnGroup() { GroupSelection(GetCadView()); }

// Shift ungroups all nested levels. Members go to the active layer unless Control is held, in
// which case they go to the layer of their group.
void KorvaneCadDoc::OnUngroup() { UngroupSelection(GetCadView(), IsKeyDown(kKeyShift), !IsKeyDown(kKeyControl)); }
