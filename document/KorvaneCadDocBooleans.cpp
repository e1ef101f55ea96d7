// The job document's contour conversions (objects to contour groups and back) and the Boolean
// operations on the selection, with the selection as the shape code sees it.
#include <algorithm>
#include <new>
#include <utility>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/kcEnvelopeDistorter.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/umDocumentUndoStates.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdCurveRestorer.h"
#include "geometry/kdPolygonClipper.h"
#include "platform/MessageBox.h"
#include "platform/gpcHeap.h"
#include "text/txtBlock.h"
#include "toolpaths/mcJobServices.h"

namespace {

// The clipper's private heap: its size and its pool of small blocks (size, blocks a chunk).
constexpr size_t kClipperHeapSize = 1000000;
constexpr int kClipperPoolBlockSize = 40;
constexpr int kClipperPoolBlocksPerChunk = 1000;
// The region of the view a Boolean redraws: the old and the new extents.
constexpr int kRedrawBox = 10;

// Dimensions, bitmaps and component previews give no geometry to work on.
bool GivesNoGeometry(const kcCadObject* object) { return object->IsNonVectorObject() || kcIsComponentPreview(object); }

bool IsTextBlock(const kcCadObject* object) { return dynamic_cast<const txtBlock*>(object) != nullptr; }

// The vector contours of a Boolean operand into the group, a group's children recursively. False
// for anything else: text, bitmaps, component previews and envelopes have to become vectors first.
bool AppendOperand(const kcCadObject* object, kdContourGroup& group)
{
    if (const auto* children = dynamic_cast<const kcCadObjectGroup*>(object)) {
        if (children->IsEmpty())
            return false;
        return std::all_of(children->GetChildren().begin(), children->GetChildren().end(),
                           [&group](const kcCadObject* child) { return AppendOperand(child, group); });
    }
    if (GivesNoGeometry(object) || dynamic_cast<const kcEnvelopeDistorter*>(object))
        return false;
    const auto* vector = dynamic_cast<const kcCadContour*>(object);
    kdContour* contour = vector ? const_cast<kcCadContour*>(vector)->GetContour() : nullptr;
    if (!contour)
        return false;
    std::unique_ptr<kdContour> copy = contour->Clone();
    if (!copy)
        throw std::bad_alloc();
    group.AddContour(std::move(copy));
    return true;
}

// Each of the objects as an operand group; an empty list when one cannot be.
std::vector<std::unique_ptr<kdContourGroup>> OperandsOf(const kcCadObjectList& objects)
{
    std::vector<std::unique_ptr<kdContourGroup>> operands;
    for (const kcCadObject* object : objects) {
        auto group = std::make_unique<kdContourGroup>(true);
        if (!AppendOperand(object, *group))
            return {};
        operands.push_back(std::move(group));
    }
    return operands;
}

} // namespace

// -- Objects to contours

std::unique_ptr<kdContourGroup> KorvaneCadDoc::ContoursFromObjects(const kcCadObjectList* objects, bool* allClosed,
                                                                   bool warn, bool visibleOnly, bool skipNonGeometry)
{
    if (!objects || objects->IsEmpty())
        return nullptr;
    std::unique_ptr<kdContourGroup> group;
    try {
        group = std::make_unique<kdContourGroup>(true);
        const double tolerance = GetJoinTolerance();
        for (kcCadObject* object : *objects) {
            if (visibleOnly) {
                const kcCadLayer* layer = m_layers.FindLayerById(object->GetLayerId());
                if (layer && (!layer->IsVisible() || layer->IsLocked()))
                    continue;
            }
            if (skipNonGeometry && GivesNoGeometry(object))
                continue;
            const int before = group->GetCount();
            object->AppendContours(*group, tolerance, nullptr);
            if (allClosed) {
                auto it = group->GetContourList().begin();
                std::advance(it, before);
                for (; it != group->GetContourList().end(); ++it)
                    if (!(*it)->IsClosed())
                        *allClosed = false;
            }
        }
    } catch (const std::bad_alloc&) {
        ShowMessageId(TextConversionOutOfMemory);
        return nullptr;
    }
    if (group->IsEmpty()) {
        if (warn)
            ShowMessageId(TextNoVectors);
        return nullptr;
    }
    return group;
}

std::unique_ptr<kdContourGroup> KorvaneCadDoc::ContoursFromSelection(bool* allClosed, bool warn)
{
    if (m_selection.IsEmpty())
        return nullptr;
    return ContoursFromObjects(&m_selection, allClosed, warn, true, false);
}

std::unique_ptr<kdContourGroupList> KorvaneCadDoc::ContourGroupsFromObjects(const kcCadObjectList* objects,
                                                                            double tolerance, utProgressBar* progress)
{
    if (!objects || objects->IsEmpty())
        return nullptr;
    auto groups = std::make_unique<kdContourGroupList>(true);
    if (std::all_of(objects->begin(), objects->end(), IsTextBlock)) {
        for (kcCadObject* object : *objects)
            static_cast<txtBlock*>(object)->AppendOutlineGroups(*groups);
        return groups->IsEmpty() ? nullptr : std::move(groups);
    }
    std::unique_ptr<kdContourGroup> contours = ContoursFromObjects(objects, nullptr, false, true, true);
    if (!contours)
        return nullptr;
    if (contours->HasOverlappingContours(tolerance)) {
        while (std::unique_ptr<kdContour> contour = contours->RemoveFirstContour()) {
            auto one = std::make_unique<kdContourGroup>(true);
            one->AddContour(std::move(contour));
            groups->AddGroup(std::move(one));
        }
        return groups->IsEmpty() ? nullptr : std::move(groups);
    }
    kdContourTree tree(std::move(contours), false, false, tolerance, progress);
    if (tree.HasFailed())
        return nullptr;
    std::unique_ptr<kdContourGroupList> nested = tree.CreateGroupList();
    if (!nested)
        return nullptr;
    // The tree's groups lend the contours it owns; the caller gets copies it owns.
    for (const kdContourGroup* group : nested->GetGroups()) {
        std::unique_ptr<kdContourGroup> copy = group->Clone();
        if (!copy)
            return nullptr;
        groups->AddGroup(std::move(copy));
    }
    return groups->IsEmpty() ? nullptr : std::move(groups);
}

kcCadLayer* KorvaneCadDoc::GetEntityGroupLayer(keEntityGroup* group, bool firstOnly)
{
    return FindJobGroupLayer(this, group, firstOnly);
}

// -- Contours to objects

kcCadObject* KorvaneCadDoc::AddContourGroup(std::unique_ptr<kdContourGroup> group, bool asGroup, bool withUndo,
                                            int undoName, bool asOutline, kcCadObjectList* collector, int32_t sheet,
                                            const GUID& layerId)
{
    if (!group || group->IsEmpty())
        return nullptr;
    if (sheet < 0)
        sheet = m_layers.GetActiveSheet();
    if (sheet >= m_layers.GetSheetCount())
        sheet = 0;
    if (undoName == 0)
        undoName = UndoNewVectors;
    kcCadLayer* layer = layerId.IsNull() ? nullptr : m_layers.FindLayerById(layerId);
    if (!layer)
        layer = m_layers.GetActiveLayer();
    if (!layer)
        return nullptr;
    if (!layer->IsVisible())
        m_layers.ShowLayer(layer);

    std::unique_ptr<kcCadObjectGroup> whole;
    if (asOutline)
        whole = std::make_unique<kcCadToolpathOutline>();
    else if (asGroup)
        whole = std::make_unique<kcCadObjectGroup>();
    kcCadObjectList made(false);
    while (std::unique_ptr<kdContour> contour = group->RemoveFirstContour()) {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        if (whole) {
            whole->AddChild(std::move(object));
            continue;
        }
        object->SetSheetIndex(sheet);
        kcCadContour* placed = object.get();
        if (!layer->AddObject(std::move(object), false))
            continue;
        made.AddTail(placed);
        if (collector)
            collector->AddTail(placed);
    }
    group.reset();

    if (!whole) {
        if (made.IsEmpty())
            return nullptr;
        // Through the document, so that vectors added on their own mark the job modified.
        if (withUndo)
            AddUndoState(std::make_unique<umVectorCreateState>(undoName, &made));
        return made.GetHead();
    }
    if (whole->IsEmpty())
        return nullptr;
    whole->SetSheetIndex(sheet);
    kcCadObjectGroup* placed = whole.get();
    if (!layer->AddObject(std::move(whole), false))
        return nullptr;
    if (withUndo)
        AddUndoState(std::make_unique<umVectorCreateState>(undoName, placed));
    if (collector)
        collector->AddTail(placed);
    return placed;
}

// -- Boolean operations

bool KorvaneCadDoc::BooleanOnSelection(int operation)
{
    kcICadView* view = GetCadView();
    kcCadLayer* layer = m_layers.GetActiveLayer();
    if (!view || !layer || operation < BooleanWeld || operation > BooleanExclusiveOr)
        return false;
    m_layers.ShowLayer(layer);
    if (m_selection.GetCount() < 2) {
        ShowMessageId(TextBooleanTooFew);
        return false;
    }
    if (std::any_of(m_selection.begin(), m_selection.end(), IsTextBlock)) {
        if (ShowMessageId(TextConvertTextFirst, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            ConvertTextToCurves(view);
            ClearSelection();
            view->Invalidate(true);
        }
        return false;
    }

    try {
        gpcHeap heap(kClipperHeapSize, 0, kClipperPoolBlockSize, kClipperPoolBlocksPerChunk);
        const double tolerance = 10.0 * GetUnitsTolerance();
        if (operation == BooleanWeld)
            return WeldSelection(view, tolerance);

        kcCadObjectList others(m_selection);
        kcCadObject* last = others.RemoveTail();
        kcCadObjectList lastOnly(false);
        lastOnly.AddTail(last);
        std::vector<std::unique_ptr<kdContourGroup>> a = OperandsOf(others);
        std::vector<std::unique_ptr<kdContourGroup>> b = OperandsOf(lastOnly);
        if (a.empty() || b.empty()) {
            ShowMessageId(TextNoVectors);
            return false;
        }
        for (size_t i = 1; i < a.size(); ++i)
            a.front()->AbsorbGroup(std::move(a[i]));
        static constexpr int kKinds[] = {kdBooleanUnion, kdBooleanDifference, kdBooleanIntersection, kdBooleanXor};
        static constexpr int kNames[] = {UndoWeld, UndoSubtract, UndoIntersect, UndoExclusiveOr};
        std::unique_ptr<kdContourGroup> result =
            BooleanOfGroups(a.front().get(), b.front().get(), kKinds[operation], tolerance);
        if (!result) {
            ShowMessageId(TextBooleanEmpty);
            return false;
        }
        const geBox2 extents = m_selection.GetExtents();
        std::unique_ptr<kdContourGroup> reference = ContoursFromSelection(nullptr, false);
        if (!reference)
            return false;
        if (operation == BooleanSubtract && IsKeyDown(kKeyShift))
            m_selection.Remove(last, false);
        return ReplaceSelectionByResult(std::move(result), *reference, tolerance, kNames[operation], extents);
    } catch (const std::bad_alloc&) {
        ShowMessageId(TextConversionOutOfMemory);
    } catch (const gpcHeapError&) {
        ShowMessageId(TextConversionOutOfMemory);
    }
    return false;
}

bool KorvaneCadDoc::WeldSelection(kcICadView* view, double tolerance)
{
    if (!view || m_selection.GetCount() < 2 || !(tolerance > 0.0))
        return false;
    std::vector<std::unique_ptr<kdContourGroup>> operands = OperandsOf(m_selection);
    if (operands.empty()) {
        ShowMessageId(TextNoVectors);
        return false;
    }
    std::unique_ptr<kdContourGroup> reference = ContoursFromSelection(nullptr, false);
    if (!reference)
        return false;
    std::unique_ptr<kdContourGroup> united = std::move(operands.front());
    for (size_t i = 1; i < operands.size(); ++i) {
        united = BooleanOfGroups(united.get(), operands[i].get(), kdBooleanUnion, tolerance);
        if (!united) {
            ShowMessageId(TextBooleanEmpty);
            return false;
        }
    }
    const geBox2 extents = m_selection.GetExtents();
    return ReplaceSelectionByResult(std::move(united), *reference, tolerance, UndoWeld, extents);
}

bool KorvaneCadDoc::ReplaceSelectionByResult(std::unique_ptr<kdContourGroup> result, const kdContourGroup& reference,
                                             double tolerance, int undoName, const geBox2& oldExtents)
{
    kcCadLayer* layer = m_layers.GetActiveLayer();
    kcICadView* view = GetCadView();
    if (!result || !layer || !view)
        return false;
    // The curves are put back before anything changes, so that a failure leaves the drawing.
    auto vectors = std::make_unique<kdContourGroup>(true);
    {
        const kdCurveRestorer restorer(reference);
        while (std::unique_ptr<kdContour> straight = result->RemoveFirstContour()) {
            if (straight->IsEmpty())
                continue;
            std::unique_ptr<kdContour> restored = restorer.RestoreCurves(straight.get(), tolerance);
            std::unique_ptr<kdContour> contour = restored ? std::move(restored) : std::move(straight);
            contour->SetTolerance(tolerance / 10.0);
            vectors->AddContour(std::move(contour));
        }
    }
    if (vectors->IsEmpty()) {
        ShowMessageId(TextBooleanEmpty);
        return false;
    }

    AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, true));
    PushSelectionRecord(undoName);
    EraseSelection(nullptr);
    kcCadObjectList made(false);
    AddContourGroup(std::move(vectors), false, true, undoName, false, &made, -1, layer->GetId());
    geBox2 box = oldExtents;
    for (kcCadObject* object : made) {
        m_selection.Add(object, true, true);
        box.extend(object->GetExtents());
    }
    m_selection.NotifyChanged();
    view->InvalidateBox(&box, kRedrawBox);
    AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, false));
    return true;
}

void KorvaneCadDoc::PushSelectionRecord(int undoName)
{
    if (!m_selection.IsEmpty())
        AddUndoState(std::make_unique<umSelectionState>(undoName, this));
}
