/*
 * Runs a trimming session that lasts from Activate to Deactivate. Activate gathers the loose ends
 * of the drawing once. Each press then hit tests the layers, splits the hit contour at the hit
 * parameter into a backward and a forward run, lets FindTrimCuts look for a cut on each, and puts
 * the remainders in place of the vector. The end points made by these cuts collect in m_newEnds,
 * which later trims use as cut candidates and which Deactivate needs for rejoining before it
 * empties the list. Markers belong to the layers, so the tool holds just their ids.
 */
#include "view2d/kcTrimTool.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadMarker.h"
#include "cad/kcHitTestQuery.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourRejoiner.h"
#include "view2d/kcDrawTool.h"
#include "view2d/kcTrimGeometry.h"

namespace {

constexpr int kKeyEscape = 27;
constexpr int kUndoRejoin = kcTrimTool::kUndoRejoin;

gePoint2 Flat(const gePoint3& p) { return {p.x, p.y}; }

// Inclusive: a gap exactly as long as the distance still counts as near.
bool Near(const gePoint2& a, const gePoint2& b, double distance) { return (a - b).length() <= distance; }

// Without a view the record is dropped and the edit itself still goes ahead.
void AddUndo(kcICadView* view, std::unique_ptr<umUndoRedoState> state)
{
    if (view)
        view->AddUndoState(std::move(state));
}

void InvalidateGrown(kcICadView* view, const geBox2& box)
{
    if (view && !box.isUnset())
        view->InvalidateBox(&box, 5);
}

} // namespace

// The reference leads to one static value, so a caller changes the option for the whole program by
// assigning to the result.
bool& TrimAutoJoinVectors()
{
    static bool autoJoin = true;
    return autoJoin;
}

void ResetTrimAutoJoinVectors() { TrimAutoJoinVectors() = true; }

// The two flags make the base click-only, so it starts no rubber band, and forbid transform mode,
// so SetTransformMode can do no more than switch it off.
kcTrimTool::kcTrimTool(std::string name, KorvaneCadDoc* document)
    : kcViewSelectTool(std::move(name), document, true, false, "kcTrimTool")
{
}

kcTrimTool::~kcTrimTool() = default;

bool kcTrimTool::Activate(kcICadView* view)
{
    if (!view)
        return false;
    view->SetCursor(kToolCursor);
    m_newEnds.clear();
    m_openEnds.clear();
    if (KorvaneCadDoc* document = GetDocument()) {
        if (!document->GetSelection().IsEmpty()) {
            document->ClearSelection();
            view->Invalidate(true);
        }
        // Collected once for the session. Ends that trims make afterwards are not in this list,
        // which is why m_newEnds is kept beside it.
        m_openEnds = CollectOpenEnds(*document->GetLayerManager());
    }
    return true;
}

// Calls kcCadTool directly and so passes over the select tool's Deactivate, which just redraws for
// transform mode.
void kcTrimTool::Deactivate(kcICadView* view)
{
    kcCadTool::Deactivate(view);
    if (!view)
        return;
    DeleteMarkers(view);
    // Rejoin reads m_newEnds, so the lists are cleared after it. A session that cut nothing has no
    // new ends and leaves the vectors alone.
    if (TrimAutoJoinVectors() && !m_newEnds.empty() && Rejoin(view))
        view->Invalidate(true);
    m_newEnds.clear();
    m_openEnds.clear();
}

// The holder owns the hit info and hit points into it, so the caller must keep the holder alive
// while it uses hit. Go by the return value: hit can be non-null after a false result, for
// instance when a contour was hit without a span.
bool kcTrimTool::HitContour(kcICadView* view, const gePoint2& point, kcCadContourHitInfo*& hit,
                            std::unique_ptr<kCursorHitInfo>& holder)
{
    hit = nullptr;
    KorvaneCadDoc* document = GetDocument();
    if (!document || point.isUnset())
        return false;
    kcHitTestQuery query(view, point, view ? view->GetPickTolerance() : 0.0,
                         kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans);
    if (!document->GetLayerManager()->HitTestLayers(query) || !query.result)
        return false;
    holder = std::move(query.result);
    hit = dynamic_cast<kcCadContourHitInfo*>(holder.get());
    if (!hit || !hit->HasSpan())
        return false;
    // Trim reads contourObject, not object, so it is filled in here when the query left it empty.
    if (!hit->contourObject)
        hit->contourObject = dynamic_cast<kcCadContour*>(hit->object);
    return hit->contourObject != nullptr;
}

void kcTrimTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcCadTool::MouseMove(view, flags, x, y, point);
    if (!view)
        return;
    kcCadContourHitInfo* hit = nullptr;
    std::unique_ptr<kCursorHitInfo> holder;
    // The cursor follows the same test as the press, but Trim still makes checks of its own, such
    // as IsTrimmableContour.
    view->SetCursor(HitContour(view, point, hit, holder) ? kTrimCursor : kToolCursor);
}

// The trim happens on the press. The capture lasts until LButtonUp, which does nothing but end it.
void kcTrimTool::LButtonDown(kcICadView* view, uint32_t flags, int32_t, int32_t, const gePoint2& point)
{
    BeginCapture(view);
    kcCadContourHitInfo* hit = nullptr;
    std::unique_ptr<kCursorHitInfo> holder;
    if (HitContour(view, point, hit, holder))
        Trim(*hit, view, flags);
}

void kcTrimTool::LButtonUp(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) { EndCapture(); }

void kcTrimTool::RButtonDown(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&)
{
    CloseFormAndSelect(GetDocument());
}

void kcTrimTool::KeyDown(kcICadView*, int key, int, uint32_t, int32_t, int32_t, const gePoint2&)
{
    if (key == kKeyEscape)
        CloseFormAndSelect(GetDocument());
}

void kcTrimTool::OnBeforeSave(IKorvaneDocument* document, const std::string&)
{
    // The first test keeps a null argument from matching a tool that has no document. Passing no
    // view to DeleteMarkers leaves out the redraw.
    if (GetDocument() && document == GetDocument())
        DeleteMarkers(nullptr);
}

void kcTrimTool::OnDocumentClosing(IKorvaneDocument* document)
{
    if (GetDocument() && document == GetDocument())
        DeleteMarkers(nullptr);
}

void kcTrimTool::DeleteMarkers(kcICadView* view)
{
    if (m_markers.empty())
        return;
    if (KorvaneCadDoc* document = GetDocument())
        for (const GUID& id : m_markers)
            document->GetLayerManager()->RemoveObjectById(id); // deleted as it goes
    m_markers.clear();
    if (view)
        view->Invalidate(true);
}

void kcTrimTool::Trim(kcCadContourHitInfo& hit, kcICadView* view, uint32_t flags)
{
    KorvaneCadDoc* document = GetDocument();
    kcCadContour* clicked = hit.contourObject;
    if (!document || !clicked || !clicked->GetContour() || !hit.HasSpan())
        return;
    kdContour& contour = *clicked->GetContour();
    if (!IsTrimmableContour(contour))
        return;
    const bool shift = (flags & kMouseShift) != 0;
    const bool ctrl = (flags & kMouseControl) != 0;
    // Markers of the previous Ctrl+click go before FindTrimCuts searches the layers. The early
    // returns above leave them standing.
    DeleteMarkers(view);

    // The hit names its span by an iterator, which must come from this contour's own list. The
    // geometry functions want a position: a hit on the third span gives 2.
    const int spanIndex = static_cast<int>(std::distance(contour.GetSpanList().begin(), hit.span));
    std::unique_ptr<kdContour> backwardRun, forwardRun;
    // Either run may come back null, so the code below tests each one before use.
    if (!SplitContourAtHit(contour, spanIndex, hit.parameter, backwardRun, forwardRun))
        return;
    const kcTrimTolerances tolerances = kcTrimTolerances::ForUnits(IsMetric());
    std::unique_ptr<kcTrimPiece> backward, forward;
    if (backwardRun)
        backward = std::make_unique<kcTrimPiece>(std::move(backwardRun), tolerances.trim);
    if (forwardRun)
        forward = std::make_unique<kcTrimPiece>(std::move(forwardRun), tolerances.trim);
    kcCadLayerManager& layers = *document->GetLayerManager();
    // The outcome is read from the pieces: IsCut tells whether a run met anything, and cutPoint
    // where.
    FindTrimCuts(layers, *clicked, backward.get(), forward.get(), m_newEnds, m_openEnds);

    if (ctrl) {
        kcCadLayer* layer = layers.GetActiveLayer();
        // "Left" is the backward run and "Right" the forward one, so the words follow the
        // direction of the contour and not the screen.
        for (const auto& [piece, text] : {std::pair{backward.get(), "Left"}, std::pair{forward.get(), "Right"}}) {
            if (!layer || !piece || !piece->IsCut())
                continue;
            auto marker = std::make_unique<kcCadMarker>(piece->cutPoint, text, 1, 5, 150, false, 16777215);
            // The id is read before the marker is moved into the layer, since the pointer is empty
            // afterwards.
            const GUID id = marker->GetId();
            if (layer->AddObject(std::move(marker), true))
                m_markers.push_back(id);
        }
        if (view)
            view->Invalidate(true);
        return;
    }

    // Taken while the vector is still in place. What remains is part of the old vector, so its old
    // extents cover everything to be redrawn.
    const geBox2 oldExtents = clicked->GetExtents();
    const bool anyCut = (backward && backward->IsCut()) || (forward && forward->IsCut());
    if (anyCut) {
        std::vector<std::unique_ptr<kdContour>> kept;
        if (contour.IsClosed() && backward && forward) {
            // Both runs go round the same loop, so what lies outside the two cuts is one open
            // contour, and both of its ends are new.
            std::unique_ptr<kdContour> loop = TrimClosedContour(contour, spanIndex, hit.parameter, *backward, *forward);
            if (!loop)
                return;
            m_newEnds.push_back(Flat(loop->StartPoint()));
            m_newEnds.push_back(Flat(loop->EndPoint()));
            kept.push_back(std::move(loop));
        } else {
            for (kcTrimPiece* piece : {backward.get(), forward.get()}) {
                // A run without a cut leaves nothing behind. On an open line from 0 to 100 clicked
                // at 50 and crossed only at 30, the backward run keeps 30 to 0 and the stretch
                // from 50 to 100 goes.
                if (!piece || !piece->IsCut())
                    continue;
                if (std::unique_ptr<kdContour> rest = piece->Remainder()) {
                    // Only the start is recorded, because a remainder begins at its cut and its
                    // far end was there before.
                    m_newEnds.push_back(Flat(rest->StartPoint()));
                    kept.push_back(std::move(rest));
                }
            }
        }
        // The hit must not go on naming a vector that ReplaceVector is about to take out of the
        // layer.
        hit.ClearObject();
        ReplaceVector(view, clicked, std::move(kept));
        InvalidateGrown(view, oldExtents);
        return;
    }
    if (contour.IsClosed() && !shift)
        return;
    hit.ClearObject();
    ReplaceVector(view, clicked, {});
    InvalidateGrown(view, oldExtents);
}

// Removes the clicked vector and adds a vector for each remainder. An empty list means plain
// deletion, which is a single record and needs no batch.
void kcTrimTool::ReplaceVector(kcICadView* view, kcCadContour* clicked,
                               std::vector<std::unique_ptr<kdContour>> remainders)
{
    KorvaneCadDoc* document = GetDocument();
    kcCadLayerManager& layers = *document->GetLayerManager();
    // The whole selection is cleared, so that it does not keep a vector that is being removed.
    if (clicked->IsSelected())
        document->ClearSelection();
    if (remainders.empty()) {
        AddUndo(view, std::make_unique<umVectorDeleteState>(kUndoTrim, clicked));
        layers.RemoveObject(clicked);
        return;
    }
    kcCadLayer* layer = layers.FindLayerById(clicked->GetLayerId());
    if (!layer)
        layer = layers.GetActiveLayer();
    // The replacements are finished before the removal, since they copy their attributes and layer
    // id from the clicked vector.
    std::vector<std::unique_ptr<kcCadContour>> made;
    for (std::unique_ptr<kdContour>& rest : remainders) {
        auto vector = std::make_unique<kcCadContour>(std::move(rest));
        vector->CopyAttributes(clicked);
        vector->SetLayer(clicked->GetLayerId());
        made.push_back(std::move(vector));
    }
    // The pair of batch records makes one undo step of what lies between. Two remainders give:
    // batch open, delete, create, create, batch close.
    AddUndo(view, std::make_unique<umBatchUndoRedoState>(kUndoTrim, true));
    AddUndo(view, std::make_unique<umVectorDeleteState>(kUndoTrim, clicked));
    layers.RemoveObject(clicked);
    for (std::unique_ptr<kcCadContour>& vector : made) {
        // The record needs the object's address, so it is made before the move into the layer.
        AddUndo(view, std::make_unique<umVectorCreateState>(kUndoTrim, vector.get()));
        if (layer)
            layer->AddObject(std::move(vector), true);
    }
    AddUndo(view, std::make_unique<umBatchUndoRedoState>(kUndoTrim, false));
}

bool kcTrimTool::Rejoin(kcICadView* view)
{
    KorvaneCadDoc* document = GetDocument();
    return document && RejoinTrimmedVectors(*document, view, m_newEnds);
}

bool RejoinTrimmedVectors(KorvaneCadDoc& document, kcICadView* view, const std::vector<gePoint2>& newEnds)
{
    const double r = kcTrimTolerances::ForUnits(IsMetric()).rejoin;
    // The new ends sorted by x: each vector end looks only at those within r of its x.
    std::vector<gePoint2> ends(newEnds);
    std::sort(ends.begin(), ends.end(), [](const gePoint2& a, const gePoint2& b) { return a.x < b.x; });
    // The binary search finds the first end at p.x - r and the loop stops beyond p.x + r. With r
    // 0.1 and p.x 5, it looks at ends from 4.9 to 5.1, and Near then checks the true distance, y
    // included.
    const auto meets = [&](const gePoint2& p) {
        auto it = std::lower_bound(ends.begin(), ends.end(), p.x - r,
                                   [](const gePoint2& end, double x) { return end.x < x; });
        for (; it != ends.end() && it->x <= p.x + r; ++it)
            if (Near(p, *it, r))
                return true;
        return false;
    };
    std::vector<kcCadContour*> touched;
    for (kcCadContour* vector : VisibleOpenContours(*document.GetLayerManager()))
        if (meets(Flat(vector->GetStartPoint())) || meets(Flat(vector->GetEndPoint())))
            touched.push_back(vector);
    if (touched.size() == 1) {
        kcCadContour* vector = touched.front();
        // Lying near a new end is not enough for a lone vector: its own two ends must meet.
        if (!Near(Flat(vector->GetStartPoint()), Flat(vector->GetEndPoint()), r))
            return false;
        // Closing changes the vector: without its own record an undo of the trim before it would
        // put back a record that no longer matches the object.
        AddUndo(view, std::make_unique<umVectorModifyState>(kUndoRejoin, vector));
        return vector->JoinEnds(r);
    }
    if (touched.size() < 2)
        return false;
    utWorkingFlag busy;
    kdContourRejoiner rejoiner;
    keEntityGroup group;
    for (kcCadContour* vector : touched) {
        // The rejoiner works on copies, so a failed join leaves the drawing as it was. Each copy
        // carries its vector's id, which ties the result to its source.
        std::unique_ptr<kdContour> copy = vector->GetContour()->Clone();
        copy->SetGuid(vector->GetId());
        rejoiner.AddContour(std::move(copy));
    }
    kdRejoinOptions options;
    options.tolerance = r;
    // The pieces of a trim begin at their cuts: two that meet there meet start to start.
    options.allowSameEnds = true;
    options.entityGroup = &group;
    if (!rejoiner.Rejoin(options))
        return false;
    std::unique_ptr<kdContourGroup> joined = rejoiner.DetachContours();
    if (!joined)
        return false;
    // A contour that still carries an id is put in the group too, so that its original is deleted
    // below. Otherwise the drawing would hold both the original and the contour added from the
    // result.
    for (const kdContour* contour : joined->GetContourList())
        if (!contour->GetGuid().IsNull())
            group.AddGuid(contour->GetGuid());
    // Read before the deletion, which takes the touched vectors out of the drawing. The joined
    // vectors go to the layer of the first one.
    const GUID layerId = touched.front()->GetLayerId();
    AddUndo(view, std::make_unique<umBatchUndoRedoState>(kUndoRejoin, true));
    document.SelectGroup(&group);
    document.DeleteSelection(nullptr);
    document.AddContourGroup(std::move(joined), false, true, kUndoRejoin, false, nullptr, -1, layerId);
    AddUndo(view, std::make_unique<umBatchUndoRedoState>(kUndoRejoin, false));
    return true;
}
