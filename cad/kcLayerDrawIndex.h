#pragma once
// kcLayerDrawIndex: a grid of a layer's objects by their boxes, so that painting a thin strip of
// a large drawing (a small pan) visits only the objects near it instead of every one. Each
// object lies in the cell of its box's centre and each cell keeps the union of its objects'
// boxes; objects without a usable box (none, not finite, far out, or kept in pixels of the view)
// are visited always. What it holds stands while the layer's list is unchanged and no object's
// known box changed (kcObjectBox's generation); the layer builds it again after that.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/ge/geBox.h"

class IKorvaneGraphicsView;
class kcCadObject;
class kcCadObjectList;

class kcLayerDrawIndex {
public:
    // Smaller lists are walked whole: the grid would not pay for itself.
    static constexpr size_t kMinObjects = 256;

    bool IsCurrent(const kcCadObjectList& objects) const;
    // Computes the boxes that are not known yet.
    void Build(kcCadObjectList& objects);
    // The objects whose cell may show in the part of the view being painted, in list order; false
    // when every cell may (the caller walks the list as it stands).
    bool Collect(IKorvaneGraphicsView* view, std::vector<kcCadObject*>& out);

private:
    bool m_built = false;
    uint64_t m_stamp = 0;
    uint64_t m_generation = 0;
    std::vector<kcCadObject*> m_order;
    std::vector<uint32_t> m_always;    // indices into m_order
    std::vector<uint32_t> m_cellStart; // cell c holds m_cellItems[m_cellStart[c] .. m_cellStart[c + 1])
    std::vector<uint32_t> m_cellItems; // indices into m_order, ascending within a cell
    std::vector<geBox2> m_cellBoxes;
    std::vector<uint32_t> m_picked; // scratch of Collect
};
