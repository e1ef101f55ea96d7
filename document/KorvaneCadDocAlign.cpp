// The job document's alignment operations: centring the selection on the material, aligning and
// placing selected objects against a reference, spacing objects evenly and mirroring them.
#include <cmath>
#include <optional>

#include "cad/kcCadLayer.h"
#include "cad/kcCadObject.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "tools/mcMaterialBlock.h"

namespace {

// The gap that keeps a mirrored copy clear of the edge it is mirrored about.
double MirrorGap(bool metric) { return metric ? 0.001 : 0.000039370078740000005; }

gePoint2 Centre(const geBox2& box) { return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2}; }

// The move of an object of box b against the reference box r for alignment types 3 to 17; none
// for another type.
std::optional<gePoint2> AlignmentOffset(int type, const geBox2& r, const geBox2& b)
{
    // The centre offsets bring the middle of b onto the middle of r on each axis. With r spanning
    // x 0 to 100 and b 10 to 30, centreX is (100 - 20) / 2 + 0 - 10 = 30, which puts b at 40 to
    // 60.
    const double centreX = (r.width() - b.width()) / 2 + r.min.x - b.min.x;
    const double centreY = (r.height() - b.height()) / 2 + r.min.y - b.min.y;
    switch (type) {
    case 3: return gePoint2{centreX, centreY};
    // Types 4 to 7 make one edge of b flush with the same edge of r and leave the other axis
    // alone; 8 to 11 do this on both axes, so a corner meets a corner.
    case 4: return gePoint2{r.min.x - b.min.x, 0};
    case 5: return gePoint2{r.max.x - b.max.x, 0};
    case 6: return gePoint2{0, r.max.y - b.max.y};
    case 7: return gePoint2{0, r.min.y - b.min.y};
    case 8: return gePoint2{r.min.x - b.min.x, r.min.y - b.min.y};
    case 9: return gePoint2{r.max.x - b.max.x, r.min.y - b.min.y};
    case 10: return gePoint2{r.max.x - b.max.x, r.max.y - b.max.y};
    case 11: return gePoint2{r.min.x - b.min.x, r.max.y - b.max.y};
    case 12: return gePoint2{centreX, 0};
    case 13: return gePoint2{0, centreY};
    // Types 14 to 17 pair opposite edges, so b ends up outside r and touching it. With r from x 0
    // and b at 10 to 30, type 14 moves b by -30, to -20 to 0.
    case 14: return gePoint2{r.min.x - b.max.x, 0};
    case 15: return gePoint2{r.max.x - b.min.x, 0};
    case 16: return gePoint2{0, r.min.y - b.max.y};
    case 17: return gePoint2{0, r.max.y - b.min.y};
    default: return std::nullopt;
    }
}

} // namespace

// -- Extents

bool KorvaneCadDoc::GetMaterialExtents(geBox2& box) const
{
    // The reset comes first, so a false return leaves the caller's box unset rather than holding
    // old values.
    box.reset();
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block)
        return false;
    const geBox3& extent = block->GetBox();
    // A block with no width or no height is refused. Writing the tests as a negated "greater than"
    // also refuses NaN limits, which a plain "less or equal" would let through.
    if (extent.isUnset() || !(extent.max.x > extent.min.x) || !(extent.max.y > extent.min.y))
        return false;
    box.extend(extent.min.x, extent.min.y);
    box.extend(extent.max.x, extent.max.y);
    return true;
}

void KorvaneCadDoc::GetVectorExtents(geBox2& box)
{
    // The result covers the objects of every layer except system layers, whether or not they are
    // selected.
    box.reset();
    for (kcCadLayer* layer : m_layers.GetLayers())
        if (!layer->IsSystemLayer())
            for (kcCadObject* object : layer->GetObjects())
                box.extend(object->GetExtents());
}

// -- Shared steps

bool KorvaneCadDoc::IsBusyForCommands() const { return GetWorkingCount() > 0; }

geBox2 KorvaneCadDoc::UnionOfExtents(const std::vector<kcCadObject*>& objects) const
{
    geBox2 box;
    for (kcCadObject* object : objects)
        box.extend(object->GetExtents());
    return box;
}

// Results keep the order of the ids, and an id with no object is skipped, so the list can be
// shorter than the input. MirrorObjects compares the two sizes to detect this, while
// SpaceObjectsEvenly carries on with the objects found and places them in this order.
std::vector<kcCadObject*> KorvaneCadDoc::FindObjects(const std::vector<GUID>& ids) const
{
    std::vector<kcCadObject*> objects;
    objects.reserve(ids.size());
    for (const GUID& id : ids)
        if (kcCadObject* object = m_layers.FindObjectById(id))
            objects.push_back(object);
    return objects;
}

void KorvaneCadDoc::TransformObjectWithUndo(kcCadObject* object, const geMatrix3& matrix, unsigned nameId)
{
    // The undo state is added before the object moves and is given the same matrix that is then
    // applied.
    AddUndoState(std::make_unique<umVectorTransformState>(static_cast<int>(nameId), object, matrix));
    object->Transform(matrix);
}

// -- Centring on the material

void KorvaneCadDoc::CentreSelectionOnMaterial(bool x, bool y)
{
    const geBox2 selection = m_selection.GetExtents();
    geBox2 material;
    // A job without a material size has no centre to move to.
    if (selection.isUnset() || !GetMaterialExtents(material))
        return;
    const gePoint2 to = Centre(material), from = Centre(selection);
    // An axis that is not asked for gets a zero offset, so the selection keeps its place there.
    // With material from x 0 to 200 and a selection from 10 to 50, the x offset is 100 - 30 = 70.
    const gePoint2 offset{x ? to.x - from.x : 0.0, y ? to.y - from.y : 0.0};
    const geMatrix3 move = geMatrix3::translation(offset);
    AddUndoState(std::make_unique<umVectorTransformState>(static_cast<int>(TextAlign), &m_selection, move));
    {
        cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
        // The selection moves as a whole by one matrix, so its objects keep their places relative
        // to each other.
        m_selection.TransformAll(move);
    }
    if (IsHandleEditToolActive())
        ActivateSelectTool();
    InvalidateCadView(true);
}

void KorvaneCadDoc::OnCentreOnMaterial() { CentreSelectionOnMaterial(true, true); }

void KorvaneCadDoc::OnCentreOnMaterialBoth()
{
    if (!IsBusyForCommands())
        CentreSelectionOnMaterial(true, true);
}

void KorvaneCadDoc::OnCentreOnMaterialX()
{
    if (!IsBusyForCommands())
        CentreSelectionOnMaterial(true, false);
}

void KorvaneCadDoc::OnCentreOnMaterialY()
{
    if (!IsBusyForCommands())
        CentreSelectionOnMaterial(false, true);
}

// -- Alignment against a reference

void KorvaneCadDoc::AlignSelection(int type, int reference)
{
    // Types 0 to 2 centre on the material whatever the reference is: 0 on both axes, 1 on x only
    // and 2 on y only.
    if (type >= 0 && type <= 2) {
        CentreSelectionOnMaterial(type != 2, type != 1);
        return;
    }
    if (type < 3 || type > 17 || IsBusyForCommands())
        return;

    geBox2 r;
    kcCadObject* referenceObject = nullptr;
    if (reference == AlignToFirst || reference == AlignToLast) {
        // The reference object stays still, so at least one other object is needed to move against
        // it.
        if (m_selection.GetCount() < 2)
            return;
        referenceObject = reference == AlignToFirst ? m_selection.GetHead() : m_selection.GetTail();
        r = referenceObject->GetExtents();
    } else if (!GetMaterialExtents(r)) {
        return;
    }
    // The objects to move are copied to a list of their own, because the selection itself is
    // changed below while they are still needed.
    std::vector<kcCadObject*> moved;
    for (kcCadObject* object : m_selection)
        if (object != referenceObject)
            moved.push_back(object);
    const geBox2 u = UnionOfExtents(moved);
    if (r.isUnset() || u.isUnset())
        return;

    // Every early return lies above this point, so once the reference object is taken out of the
    // selection the code always reaches the Add that puts it back.
    if (referenceObject)
        m_selection.Remove(referenceObject, true);
    // With Shift held, all objects share the offset of their union box and keep their spacing. For
    // type 4 with r starting at x 0, objects at 10 to 20 and 30 to 50 both land at 0 without
    // Shift; with it both move by -10, to 0 to 10 and 20 to 40.
    const bool asOne = IsKeyDown(kKeyShift);
    {
        cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
        // This state and its counterpart after the loop bracket the separate transform states of
        // the moved objects.
        AddUndoState(std::make_unique<umBatchUndoRedoState>(TextAlign, true));
        for (kcCadObject* object : moved) {
            const geBox2 b = asOne ? u : object->GetExtents();
            if (b.isUnset())
                continue;
            // The offset always holds a value here, since types outside 3 to 17 have already
            // returned.
            const std::optional<gePoint2> offset = AlignmentOffset(type, r, b);
            TransformObjectWithUndo(object, geMatrix3::translation(*offset), TextAlign);
        }
        AddUndoState(std::make_unique<umBatchUndoRedoState>(TextAlign, false));
    }
    // The objects were transformed directly and not through the selection, so its extents have to
    // be invalidated here.
    m_selection.InvalidateExtents();
    if (referenceObject)
        m_selection.Add(referenceObject, reference == AlignToLast, false);
    InvalidateCadView(true);
}

// -- Spacing and mirroring

bool KorvaneCadDoc::SpaceObjectsEvenly(const std::vector<GUID>& ids, int direction, const geBox2& range, bool endGaps,
                                       std::vector<geMatrix3>& matrices, std::vector<GUID>* moved)
{
    if (ids.empty() || range.isUnset())
        return false;
    const std::vector<kcCadObject*> objects = FindObjects(ids);
    // Direction 12 spaces along x; any other value spaces along y.
    const bool horizontal = direction == 12;
    double total = 0.0;
    for (kcCadObject* object : objects) {
        const geBox2& b = object->GetExtents();
        if (!b.isUnset())
            total += horizontal ? b.width() : b.height();
    }
    const int n = static_cast<int>(objects.size());
    const int divisions = endGaps ? n + 1 : n - 1;
    // A lone object without end gaps has no gap to share: nothing to space, nothing moves.
    if (divisions <= 0)
        return false;
    const double span = horizontal ? range.width() : range.height();
    // The free length is shared out equally. For a range of 0 to 100 and widths 10, 20 and 30, two
    // divisions give gaps of 20 and starts at 0, 30 and 70; with end gaps, four divisions give
    // gaps of 10 and starts at 10, 30 and 60. If the objects are longer than the range the gap is
    // negative and they overlap evenly.
    const double gap = (span - total) / divisions;

    cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
    // Horizontal spacing runs from the left edge rightwards, vertical spacing from the top edge
    // downwards, so the first id ends up leftmost or topmost.
    double cursor = horizontal ? range.min.x + (endGaps ? gap : 0.0) : range.max.y - (endGaps ? gap : 0.0);
    for (kcCadObject* object : objects) {
        // The box is copied before the transform, because its size is still needed afterwards to
        // advance the cursor.
        const geBox2 b = object->GetExtents();
        if (b.isUnset())
            continue;
        const gePoint2 offset = horizontal ? gePoint2{cursor - b.min.x, 0.0} : gePoint2{0.0, cursor - b.max.y};
        const geMatrix3 move = geMatrix3::translation(offset);
        object->Transform(move);
        // Matrices and moved ids are appended in step and neither list is cleared here, so they
        // match by index only if the caller passes both in empty. An object without extents adds
        // to neither.
        matrices.push_back(move);
        if (moved)
            moved->push_back(object->GetId());
        cursor = horizontal ? cursor + b.width() + gap : cursor - b.height() - gap;
    }
    m_selection.InvalidateExtents();
    return true;
}

bool KorvaneCadDoc::MirrorObjects(const std::vector<GUID>& ids, int type, const gePoint2& a, const gePoint2& b,
                                  bool gap, bool jobCentre, geMatrix3* out)
{
    if (ids.empty())
        return false;
    const std::vector<kcCadObject*> objects = FindObjects(ids);
    // Mirroring is all or nothing: one id without an object stops it. Every false return comes
    // before the first transform, so a failed call leaves the objects unchanged.
    if (objects.size() != ids.size())
        return false;
    const geBox2 box = UnionOfExtents(objects);
    if (box.isUnset())
        return false;

    const double g = gap ? MirrorGap(IsMetric()) : 0.0;
    geMatrix3 m = geMatrix3::identity();
    switch (type) {
    // Types 0 to 3 mirror about a side of the common box, moved outwards by g. The coordinate
    // given as 0 has no effect, because the scale on that axis is 1.
    case 0: m.scaleAbout({box.min.x - g, 0}, {-1, 1}); break;
    case 1: m.scaleAbout({box.max.x + g, 0}, {-1, 1}); break;
    case 2: m.scaleAbout({0, box.max.y + g}, {1, -1}); break;
    case 3: m.scaleAbout({0, box.min.y - g}, {1, -1}); break;
    case 4:
    case 5: {
        geBox2 about = box;
        // The job's centre needs a material size.
        if (jobCentre && !GetMaterialExtents(about))
            return false;
        // One centre serves the whole group, so objects also swap sides. For a box from x 10 to
        // 30, type 4 mirrors about 20 and a point at 12 goes to 28.
        const gePoint2 c = Centre(about);
        if (type == 4)
            m.scaleAbout({c.x, 0}, {-1, 1});
        else
            m.scaleAbout({0, c.y}, {1, -1});
        break;
    }
    case 6:
        // Two points closer than the tolerance do not give a usable direction for the mirror line.
        if ((b - a).length() <= GetUnitsTolerance())
            return false;
        m.mirrorAbout(a, b);
        break;
    default: return false;
    }

    {
        cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
        for (kcCadObject* object : objects)
            object->Transform(m);
    }
    m_selection.InvalidateExtents();
    if (out)
        *out = m;
    return true;
}
