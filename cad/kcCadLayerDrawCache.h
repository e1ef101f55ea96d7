#pragma once
// kcCadLayerDrawCache: what a large layer draws its plain contours from between paints. Each
// object of the list has an entry in list order, with its box in one flat array, so that a paint
// skips what lies outside it without visiting the objects; a plain contour (a kcCadContour of no
// other class) keeps a copy of the polyline it was last drawn with in one flat point array, with
// the tolerances at which its contour would give the same points again. Objects of other kinds,
// and contours whose copy does not serve (the contour edited, the tolerance outside the band, the
// copy not made yet), draw themselves as they always do, and their copy is made again after.
//
// What it holds stands while the layer's list is unchanged (its change stamp and count); the
// boxes are taken again after any known box changed (kcObjectBox's generation), and each contour
// is checked by its draw revision and span count before its points are drawn. Selection, colour,
// visibility and sheet are read from the objects at each paint.

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // Entries for every object of the list, no points copied yet.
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

    // The points copied, for tests and memory figures.
    size_t GetPointCount() const { return m_points.size(); }
    // Whether the object's copy was made at the last paint or before (its points are the ones
    // drawn next time the copy serves).
    bool HoldsPointsOf(const kcCadObject* object) const;

private:
    struct Entry {
        kcCadObject* object = nullptr;
        const kdContour* contour = nullptr; // of a plain contour whose copy was made
        uint64_t revision = 0;
        double lo = 0.0, hi = 0.0, own = 0.0; // the band, and the contour's own tolerance
        uint32_t offset = 0, count = 0, capacity = 0;
        uint32_t spans = 0;
        bool plain = false;
        bool filled = false;
    };
    // Copies the polyline the object's contour gives at the tolerance; the copy is not made when
    // the contour keeps nothing.
    void Fill(Entry& entry, double tolerance);
    void TakeBoxes();

    bool m_built = false;
    uint64_t m_stamp = 0;
    size_t m_count = 0;
    uint64_t m_boxGeneration = 0;
    std::vector<Entry> m_entries;
    std::vector<geBox2> m_boxes;
    std::vector<gePoint2> m_points;
    size_t m_unused = 0; // points of copies made again elsewhere
    std::vector<gePoint2> m_scratch;
};
