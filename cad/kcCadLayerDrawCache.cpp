#include "cad/kcCadLayerDrawCache.h"

#include <algorithm>
#include <new>
#include <typeinfo>

#include "cad/kcCadContour.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdContour.h"

namespace {

// Objects this far ahead of the one drawn are fetched early: the entries run in order, the
// objects and contours they name lie anywhere.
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
    m_points.clear();
    m_unused = 0;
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

bool kcCadLayerDrawCache::HoldsPointsOf(const kcCadObject* object) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& entry) { return entry.object == object && entry.filled; });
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
    try {
        const auto size = static_cast<uint32_t>(count);
        if (size > entry.capacity) {
            m_unused += entry.capacity;
            entry.offset = static_cast<uint32_t>(m_points.size());
            entry.capacity = size;
            m_points.resize(m_points.size() + size);
        }
        std::copy(points.begin(), points.begin() + count, m_points.begin() + entry.offset);
        entry.count = size;
    } catch (const std::bad_alloc&) {
        return;
    }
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
    if (m_unused > (1u << 16) && m_unused * 2 > m_points.size()) {
        m_points.clear();
        m_unused = 0;
        for (Entry& entry : m_entries) {
            entry.filled = false;
            entry.capacity = entry.count = entry.offset = 0;
        }
    }
    const double tolerance = kcCadContour::DrawTolerance(view);
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kFetchAhead < count) {
            const Entry& ahead = m_entries[i + kFetchAhead];
            __builtin_prefetch(ahead.object);
            if (ahead.contour)
                __builtin_prefetch(ahead.contour);
        }
        Entry& entry = m_entries[i];
        kcCadObject* object = entry.object;
        if (!entry.plain) {
            drawOwn(object);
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
        const kdContour* contour = entry.contour;
        const bool serves = entry.filled && static_cast<kcCadContour*>(object)->kcCadContour::GetContour() == contour &&
                            contour->GetDrawRevision() == entry.revision &&
                            static_cast<uint32_t>(contour->GetSpanCount()) == entry.spans &&
                            contour->GetTolerance() == entry.own && tolerance >= entry.lo && tolerance <= entry.hi &&
                            (tolerance != entry.own || entry.lo == entry.hi);
        if (!serves) {
            drawOwn(object);
            Fill(entry, tolerance);
            continue;
        }
        ++counts.tested;
        // As the contour draws itself: its pen, then its polyline.
        view->SetPen(object->HasFlag(kcCadObject::ColourByLayer) ? layerColour
                                                                 : static_cast<uint32_t>(object->GetColour()),
                     false, false);
        if (entry.count > 0)
            view->DrawPolyline(m_points.data() + entry.offset, static_cast<int>(entry.count), false);
    }
    return counts;
}
