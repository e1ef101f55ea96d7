#pragma once
// kcCadLayerDrawCache: what a large layer draws its plain contours from between paints. Each
// object of the list has an entry in list order, with its box in one flat array, so that a paint
// skips what lies outside it without visiting the objects; a plain contour (a kcCadContour of no
// other class) has the address and count of the polyline it was last drawn with, as its contour
// keeps it (a copy here where the contour gave its own polygon), with the tolerances at which
// the contour would give the same points again. Objects of other kinds, and contours whose entry
// does not serve (the contour edited, the tolerance outside the band, nothing taken yet), draw
// themselves as they always do, and their entry is taken again after.
//
// What it holds stands while the layer's list is unchanged (its change stamp and count); the
// boxes are taken again after any known box changed (kcObjectBox's generation), and the entries
// are checked against their contours' draw revisions, span counts and own tolerances after any
// contour changed (kdContour's change count). Selection, colour, visibility and sheet are read
// from the objects at each paint.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView;
class kcCadObject;
class kcCadObjectList;
class kdContour;

class kcCadLayerDrawCache {
public:
    // Smaller layers draw object by object: the cache would not pay for itself.
    static constexpr size_t kMinObjects = 256;

    bool IsCurrent(const kcCadObjectList& objects) const;
    // Entries for every object of the list, no polyline taken yet.
    void Build(const kcCadObjectList& objects);

    // What a first pass over the layer found: objects that belong to it and of those, the ones
    // outside the painted part.
    struct Counts {
        size_t tested = 0;
        size_t culled = 0;
    };
    // The first pass of the layer's drawing (unselected objects and images) for the objects of
    // the sheet, in list order. drawOwn(object) draws an object as the layer would without the
    // cache, with all of its tests.
    Counts Draw(IKorvaneGraphicsView* view, uint32_t layerColour, int32_t sheet,
                const std::function<void(kcCadObject*)>& drawOwn);

    // The polylines the last paint drew from what is kept here.
    size_t GetServedCount() const { return m_served; }

private:
    struct Entry {
        kcCadObject* object = nullptr;
        const kdContour* contour = nullptr; // of a plain contour whose entry was taken
        uint64_t revision = 0;
        double lo = 0.0, hi = 0.0, own = 0.0; // the band, and the contour's own tolerance
        const gePoint2* points = nullptr;     // count points
        gePoint2* room = nullptr;             // of a copy: capacity points in a block
        uint32_t count = 0, capacity = 0;
        uint32_t spans = 0;
        bool plain = false;
        bool filled = false;
    };
    // Takes the polyline the object's contour gives at the tolerance: where the contour keeps it,
    // or copied when it is the contour's own polygon; nothing is taken when the contour keeps
    // nothing.
    void Fill(Entry& entry, double tolerance);
    void TakeBoxes();
    gePoint2* Allocate(uint32_t count);
    void DropPoints();
    // The entry still stands for the object's contour as it is.
    bool Stands(const Entry& entry) const;

    bool m_built = false;
    uint64_t m_stamp = 0;
    size_t m_count = 0;
    uint64_t m_boxGeneration = 0;
    uint64_t m_seenChanges = 0; // kdContour's change count when the entries were last checked
    std::vector<Entry> m_entries;
    std::vector<geBox2> m_boxes;
    // Copies lie in blocks, so that making more moves none of those made.
    static constexpr size_t kBlockPoints = size_t(1) << 16;
    std::vector<std::unique_ptr<gePoint2[]>> m_blocks;
    size_t m_blockUsed = 0, m_blockSize = 0; // of the last block
    size_t m_allocated = 0;                  // points in all blocks
    size_t m_unused = 0;                     // points of copies made again elsewhere
    size_t m_served = 0;
    std::vector<gePoint2> m_scratch;
};
