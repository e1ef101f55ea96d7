/*
 * Does the arithmetic behind the transform forms and applies its result to the selection. A form
 * turns its fields into an anchor point, an offset or scale factors, builds a matrix from them and
 * hands it to TransformSelection, which moves the objects, records the undo step and tells the
 * monitors, in that order. The helpers that compute points and factors keep no state. The echo
 * guard at the end holds flags for a form that both moves the rotation handle and listens to it.
 */
#include "forms/drawing/SelectionTransforms.h"

#include <cmath>
#include <memory>
#include <string>

#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiNodePropertiesDialog.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/utDialogWindow.h"
#include "foundation/text/utStringTable.h"

gePoint2 BoxAnchorPoint(const geBox2& box, int anchor)
{
    if (box.isUnset())
        return {};
    switch (static_cast<kcBoxAnchor>(anchor)) {
    // Y grows upwards here, so the top is max.y. A box from (0, 0) to (10, 4) gives (0, 4) for
    // TopLeft and (5, 2) for Centre.
    case kcBoxAnchor::TopLeft: return {box.min.x, box.max.y};
    case kcBoxAnchor::TopRight: return {box.max.x, box.max.y};
    case kcBoxAnchor::BottomLeft: return {box.min.x, box.min.y};
    case kcBoxAnchor::BottomRight: return {box.max.x, box.min.y};
    case kcBoxAnchor::Centre: return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2};
    }
    // Reached by an index outside the enum, such as the rotate form's mode 5.
    return {0.0, 0.0};
}

std::optional<gePoint2> MoveOffset(bool absolute, const gePoint2& typed, const gePoint2& anchor)
{
    // Typed (10, 5) with the anchor at (4, 5) gives the offset (6, 0).
    const gePoint2 offset = absolute ? gePoint2{typed.x - anchor.x, typed.y - anchor.y} : typed;
    if (std::fabs(offset.x) < kNegligibleMove && std::fabs(offset.y) < kNegligibleMove)
        return std::nullopt;
    return offset;
}

std::optional<gePoint2> SizeFactors(double width, double height, double startWidth, double startHeight,
                                    bool proportional, bool widthEditedLast)
{
    // An axis counts only when its typed and start sizes are both above 0, which also keeps zero
    // out of the divisions below.
    const bool byWidth = width > 0 && startWidth > 0;
    const bool byHeight = height > 0 && startHeight > 0;
    if (proportional) {
        // Typing 50 x 30 over a start of 100 x 40 gives 0.5 for both axes when the width was
        // edited last, otherwise 0.75.
        double s = 0.0;
        if (widthEditedLast && byWidth)
            s = width / startWidth;
        else if (byHeight)
            s = height / startHeight;
        else if (byWidth)
            s = width / startWidth;
        else
            return std::nullopt;
        return gePoint2{s, s};
    }
    return gePoint2{byWidth ? width / startWidth : 1.0, byHeight ? height / startHeight : 1.0};
}

void WriteUnitLabels(utIDialogWindow& window, std::initializer_list<int> ids)
{
    const std::string units = LoadStringId(IsMetric() ? kMillimetresText : kInchesText);
    for (int id : ids)
        window.SetControlText(id, units);
}

void RestoreHandleMode(KorvaneCadDoc* document)
{
    if (document && document->IsSelectToolActive(nullptr) && !document->GetSelection().IsEmpty())
        document->ActivateSelectTool(1, 0);
}

bool ReadTransformField(utIDialogWindow& window, int id, double& value) { return ReadFiniteNumber(window, id, value); }

bool TransformSelection(KorvaneCadDoc* document, const geMatrix3& matrix, int undoName)
{
    if (!document)
        return false;
    kcSelectionList& selection = document->GetSelection();
    if (selection.IsEmpty())
        return false;
    {
        // The record's GUIDs are gathered on the transform's own walk of the selection: a second
        // walk of a large one would cost as much again in cache misses. The record is made before
        // the monitors hear of the move, so that they find it in the history.
        cmCompositeUpdateLock lock(document->GetModelManager(), false, false);
        // Filled by the transform and then moved into the undo record, so the record cannot be
        // built before TransformCollectingIds has run.
        std::vector<GUID> ids;
        selection.TransformCollectingIds(matrix, ids);
        document->AddUndoState(std::make_unique<umVectorTransformState>(undoName, std::move(ids), matrix));
        selection.NotifyTransformed();
    }
    document->InvalidateCadView(true);
    GetAppShell().RefreshSelectionStatus();
    return true;
}

void kcRotationHandleEcho::MoveHandle(KorvaneCadDoc* document, const gePoint2& point)
{
    if (!document || m_writingFields || point.isUnset())
        return;
    // The old value is put back instead of false, so that a nested call does not drop the guard of
    // the outer one. The flag must be up during SetSelectToolAnchor because the handle tells its
    // monitors before that call returns.
    const bool was = m_writingCentre;
    m_writingCentre = true;
    document->SetSelectToolAnchor(point.x, point.y);
    m_writingCentre = was;
}
