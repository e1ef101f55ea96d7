/*
 * Sorts a layer's objects into a square grid, then answers a paint with the objects of the cells
 * that touch the painted area. Build computes the boxes, counts objects per cell, turns the counts
 * into offsets and fills one flat index array; Collect reads those arrays and translates indices
 * back through m_order. Because m_order holds plain pointers from the time of Build, Collect is
 * meaningful only while IsCurrent holds for the same list.
 */
#include "cad/kcLayerDrawIndex.h"

#include <algorithm>
#include <cmath>

#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "foundation/services/IKorvaneGraphicsView.h"

namespace {

// Beyond this a box's centre and the grid's measures lose their meaning (1e300 overflows).
constexpr double kFarOut = 1e15;
// About this many objects to a cell.
constexpr double kObjectsPerCell = 8;
constexpr int kMaxCellsPerSide = 512;

bool HasIndexableBox(const kcCadObject& object, const geBox2& box)
{
    // A box that follows the view changes with zoom or pan without the list changing, so a stored
    // cell would go stale.
    if (box.isUnset() || object.ExtentsFollowView())
        return false;
    for (double v : {box.min.x, box.min.y, box.max.x, box.max.y})
        if (!std::isfinite(v) || std::fabs(v) > kFarOut)
            return false;
    return true;
}

} // namespace

bool kcLayerDrawIndex::IsCurrent(const kcCadObjectList& objects) const
{
    return m_built && m_stamp == objects.GetChangeStamp() && m_generation == kcObjectBox::Generation() &&
           m_order.size() == objects.GetCount();
}

void kcLayerDrawIndex::Build(kcCadObjectList& objects)
{
    // Cleared first and set last, so a build cut short by an exception never passes for current.
    m_built = false;
    m_order.assign(objects.begin(), objects.end());
    m_always.clear();
    const size_t count = m_order.size();
    std::vector<geBox2> boxes(count);
    std::vector<uint8_t> usable(count, 0);
    geBox2 all;
    size_t placed = 0;
    for (size_t i = 0; i < count; ++i) {
        boxes[i] = m_order[i]->GetExtents();
        if (HasIndexableBox(*m_order[i], boxes[i])) {
            usable[i] = 1;
            all.extend(boxes[i]);
            ++placed;
        } else {
            m_always.push_back(static_cast<uint32_t>(i));
        }
    }
    // 2000 placed objects give 2000 / 8 = 250, whose root 15.8 rounds up to 16 cells a side.
    const int side =
        placed == 0 ? 1
                    : std::clamp(static_cast<int>(std::ceil(std::sqrt(placed / kObjectsPerCell))), 1, kMaxCellsPerSide);
    const size_t cells = size_t(side) * size_t(side);
    const double width = placed ? all.max.x - all.min.x : 0, height = placed ? all.max.y - all.min.y : 0;
    // With no width or height the factor is 0, which avoids the division and puts everything in
    // column or row 0.
    const double toColumn = width > 0 ? side / width : 0, toRow = height > 0 ? side / height : 0;
    std::vector<uint32_t> cellOf(count, 0);
    m_cellStart.assign(cells + 1, 0);
    m_cellBoxes.assign(cells, geBox2());
    for (size_t i = 0; i < count; ++i) {
        if (!usable[i])
            continue;
        const geBox2& box = boxes[i];
        const double cx = (box.min.x + box.max.x) / 2, cy = (box.min.y + box.max.y) / 2;
        // A centre exactly on the right edge computes to side, one past the last column, so it is
        // clamped back.
        const int column = std::clamp(static_cast<int>((cx - all.min.x) * toColumn), 0, side - 1);
        const int row = std::clamp(static_cast<int>((cy - all.min.y) * toRow), 0, side - 1);
        const uint32_t cell = static_cast<uint32_t>(row * side + column);
        cellOf[i] = cell;
        // Counted one slot ahead, so the running sum below yields starts: counts 2, 0, 3 become 0,
        // 2, 2, 5.
        ++m_cellStart[cell + 1];
        m_cellBoxes[cell].extend(box);
    }
    for (size_t c = 0; c < cells; ++c)
        m_cellStart[c + 1] += m_cellStart[c];
    m_cellItems.assign(placed, 0);
    // A separate write cursor per cell keeps m_cellStart intact.
    std::vector<uint32_t> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < count; ++i)
        if (usable[i])
            m_cellItems[fill[cellOf[i]]++] = static_cast<uint32_t>(i);
    m_stamp = objects.GetChangeStamp();
    // Read after the boxes were computed: computing one may move the generation.
    m_generation = kcObjectBox::Generation();
    m_built = true;
}

bool kcLayerDrawIndex::Collect(IKorvaneGraphicsView* view, std::vector<kcCadObject*>& out)
{
    out.clear();
    m_picked.clear();
    const size_t cells = m_cellBoxes.size();
    size_t paintedCells = 0, nonEmpty = 0;
    for (size_t c = 0; c < cells; ++c) {
        if (m_cellStart[c] == m_cellStart[c + 1])
            continue;
        ++nonEmpty;
        if (!view->IsBoxPainted(m_cellBoxes[c]))
            continue;
        ++paintedCells;
        m_picked.insert(m_picked.end(), m_cellItems.begin() + m_cellStart[c], m_cellItems.begin() + m_cellStart[c + 1]);
    }
    // Also true when no cell holds anything (0 == 0); out is then empty and the caller walks the
    // list.
    if (paintedCells == nonEmpty)
        return false;
    m_picked.insert(m_picked.end(), m_always.begin(), m_always.end());
    // Indices arrive cell by cell; sorting them restores list order, and with it the drawing
    // order.
    std::sort(m_picked.begin(), m_picked.end());
    out.reserve(m_picked.size());
    for (uint32_t i : m_picked)
        out.push_back(m_order[i]);
    return true;
}
