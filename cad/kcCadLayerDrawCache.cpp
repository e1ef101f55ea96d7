#include "cad/kcCadLayerDrawCache.h"

#include <algorithm>
#include <memory>
#include <new>
#include <typeinfo>

#include "cad/kcCadContour.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdContour.h"

namespace {

// Objects this far ahead of the one drawn are fetched early: the entries run in order, the
// objects they name lie anywhere.
constexpr size_t kFetchAhead = 8;

bool IsDrawable(const kcCadObject& object)
{
    return object.HasFlag(kcCadObject::AlwaysDrawn) || object.HasStateFlag(kcCadObject::Shown);
}

} // namespace

bool kcCadLayerDrawCache::IsCurrent(const kcCadObjectList& objects) const
{
    return m_built && m_stamp == objects.GetChangeStamp() && m_count == objects.GetCount();
}

void kcCadLayerDrawCache::Build(const kcCadObjectList& objects)
{
    m_built = false;
    m_entries.clear();
    m_boxes.clear();
    DropPoints();
    m_entries.reserve(objects.GetCount());
    m_boxes.reserve(objects.GetCount());
    for (kcCadObject* object : objects) {
        Entry entry;
        entry.object = object;
        // A class derived from the contour may draw more than its outline.
        entry.plain = typeid(*object) == typeid(kcCadContour) && !object->ExtentsFollowView();
        m_entries.push_back(entry);
        m_boxes.push_back(object->GetExtents());
    }
    m_stamp = objects.GetChangeStamp();
    m_count = objects.GetCount();
    // Read after the boxes were computed: computing one may move the generation.
    m_boxGeneration = kcObjectBox::Generation();
    m_built = true;
}

void kcCadLayerDrawCache::TakeBoxes()
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_boxes[i] = m_entries[i].object->GetExtents();
    m_boxGeneration = kcObjectBox::Generation();
}

void kcCadLayerDrawCache::DropPoints()
{
    m_blocks.clear();
    m_blockUsed = m_blockSize = 0;
    m_allocated = m_unused = 0;
}

gePoint2* kcCadLayerDrawCache::Allocate(uint32_t count)
{
    if (m_blocks.empty() || m_blockSize - m_blockUsed < count) {
        const size_t size = std::max<size_t>(kBlockPoints, count);
        m_blocks.push_back(std::make_unique_for_overwrite<gePoint2[]>(size));
        m_blockSize = size;
        m_blockUsed = 0;
        m_allocated += size;
    }
    gePoint2* points = m_blocks.back().get() + m_blockUsed;
    m_blockUsed += count;
    return points;
}

bool kcCadLayerDrawCache::Stands(const Entry& entry) const
{
    // The contour is compared before it is read: the one copied from may be gone.
    const kdContour* contour = entry.contour;
    return contour && static_cast<kcCadContour*>(entry.object)->kcCadContour::GetContour() == contour &&
           contour->GetDrawRevision() == entry.revision &&
           static_cast<uint32_t>(contour->GetSpanCount()) == entry.spans && contour->GetTolerance() == entry.own;
}

void kcCadLayerDrawCache::Fill(Entry& entry, double tolerance)
{
    entry.filled = false;
    const kdContour* contour = static_cast<kcCadContour*>(entry.object)->kcCadContour::GetContour();
    entry.contour = contour;
    if (!contour)
        return;
    int count = 0;
    const std::vector<gePoint2>& points = contour->GetPolylineKept(m_scratch, tolerance, count);
    double lo = 0.0, hi = 0.0;
    if (count < 0 || !contour->GetKeptBand(tolerance, lo, hi))
        return;
    const auto size = static_cast<uint32_t>(count);
    if (&points != &m_scratch) {
        // The contour's kept points, which stay where they are until its revision moves.
        m_unused += entry.capacity;
        entry.room = nullptr;
        entry.capacity = 0;
        entry.points = points.data();
    } else {
        try {
            if (size > entry.capacity) {
                m_unused += entry.capacity;
                entry.room = Allocate(size);
                entry.capacity = size;
            }
        } catch (const std::bad_alloc&) {
            return;
        }
        std::copy(points.begin(), points.begin() + count, entry.room);
        entry.points = entry.room;
    }
    entry.count = size;
    entry.revision = contour->GetDrawRevision();
    entry.spans = static_cast<uint32_t>(contour->GetSpanCount());
    entry.lo = lo;
    entry.hi = hi;
    entry.own = contour->GetTolerance();
    entry.filled = true;
}

kcCadLayerDrawCache::Counts kcCadLayerDrawCache::Draw(IKorvaneGraphicsView* view, uint32_t layerColour, int32_t sheet,
                                                      const std::function<void(kcCadObject*)>& drawOwn)
{
    Counts counts;
    if (m_boxGeneration != kcObjectBox::Generation())
        TakeBoxes();
    // Copies made again at the end leave their old places unused; when those outweigh the ones
    // in use, every copy is made again as its object is drawn.
    if (m_unused > kBlockPoints && m_unused * 2 > m_allocated) {
        DropPoints();
        for (Entry& entry : m_entries)
            if (entry.capacity > 0) {
                entry.filled = false;
                entry.points = entry.room = nullptr;
                entry.capacity = entry.count = 0;
            }
    }
    // While no contour anywhere took a new revision, every entry taken stands; else each is
    // checked once. Should an object's own draw change a contour, the rest of this paint checks
    // each entry before drawing it.
    const uint64_t changes = kdContour::GetDrawChangeCount();
    if (changes != m_seenChanges) {
        for (Entry& entry : m_entries)
            if (entry.filled && !Stands(entry))
                entry.filled = false;
        m_seenChanges = changes;
    }
    bool trusted = true;
    m_served = 0;
    const double tolerance = kcCadContour::DrawTolerance(view);
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        // What is read of an object lies next to its box.
        if (i + kFetchAhead < count)
            __builtin_prefetch(&m_entries[i + kFetchAhead].object->GetCachedExtents());
        Entry& entry = m_entries[i];
        kcCadObject* object = entry.object;
        if (!entry.plain) {
            drawOwn(object);
            trusted = trusted && kdContour::GetDrawChangeCount() == m_seenChanges;
            continue;
        }
        // As the layer's own pass: a contour is no image, so it belongs here unless selected.
        if (object->GetSheetIndex() != sheet || !IsDrawable(*object) || object->IsSelected())
            continue;
        if (!view->IsBoxPainted(m_boxes[i])) {
            ++counts.tested;
            ++counts.culled;
            continue;
        }
        const bool serves = entry.filled && tolerance >= entry.lo && tolerance <= entry.hi &&
                            (tolerance != entry.own || entry.lo == entry.hi) && (trusted || Stands(entry));
        if (!serves) {
            drawOwn(object);
            Fill(entry, tolerance);
            trusted = trusted && kdContour::GetDrawChangeCount() == m_seenChanges;
            continue;
        }
        ++counts.tested;
        ++m_served;
        // As the contour draws itself: its pen, then its polyline.
        view->SetPen(object->HasFlag(kcCadObject::ColourByLayer) ? layerColour
                                                                 : static_cast<uint32_t>(object->GetColour()),
                     false, false);
        if (entry.count > 0)
            view->DrawPolyline(entry.points, static_cast<int>(entry.count), false);
    }
    return counts;
}
