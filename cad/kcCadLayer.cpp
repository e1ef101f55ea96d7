/*
 * Keeps one layer's objects in drawing order and owns them, with previews gathered in a run at the
 * front. The adds made through Place, singly or with a shared PreviewRun, link the object first,
 * then give it the layer's id and tell the manager's monitors. m_lastPreview remembers where the
 * run ends, so each change to the list must either correct it or mark it unknown. Painting takes
 * two passes and picks between a plain walk, a spatial index and packed entries, judging by the
 * list's change stamp whether these still hold. Serialize writes the accepted objects and rebuilds
 * the list through the same adds.
 */
#include "cad/kcCadLayer.h"

#include <memory>
#include <utility>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayerDrawCache.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadLayerMonitor.h"
#include "cad/kcCadObject.h"
#include "cad/kcHitTestQuery.h"
#include "cad/kcLayerDrawIndex.h"
#include "cad/kcLayerPreviews.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/IKorvaneGraphicsView.h"

CALVORA_IMPLEMENT_SERIAL(kcCadLayer, SerialObject, 1)

kcCadLayerManager* kcCadLayer::s_readingManager = nullptr;

namespace {

// Reading accepts 1 up to this number. A new field goes at the end of the record, is read under
// its own version test, and raises this.
constexpr int32_t kLayerVersion = 4;

// Reading and writing step the file progress window once per 101 objects of a layer.
class ObjectProgress {
public:
    void Step()
    {
        // The first 100 calls bring the countdown to 0 and the 101st to -1, which steps the
        // window. A layer of 100 objects or fewer therefore never steps it, as each Serialize call
        // starts a new countdown.
        if (--m_countdown < 0) {
            StepFileProgress();
            m_countdown = 100;
        }
    }

private:
    int m_countdown = 100;
};

// AlwaysDrawn is enough for painting only: HitTestObjects asks for Shown alone, so an object with
// just AlwaysDrawn is painted but not picked.
bool IsDrawable(const kcCadObject& object)
{
    return object.HasFlag(kcCadObject::AlwaysDrawn) || object.HasStateFlag(kcCadObject::Shown);
}

} // namespace

kcCadLayer::kcCadLayer() : m_id(GUID::Create()) {}

kcCadLayer::kcCadLayer(std::string name) : m_id(GUID::Create()), m_name(std::move(name)) {}

kcCadLayer::kcCadLayer(std::string name, const GUID& id) : m_id(id), m_name(std::move(name)), m_isSystemLayer(true) {}

// Defined here because the header only forward declares the draw cache and draw index, and their
// unique_ptr members need the full types to delete them.
kcCadLayer::~kcCadLayer() = default; // the owning list deletes the objects

// --- Objects in and out ---------------------------------------------------------------------

int32_t kcCadLayer::ActiveSheet() const { return m_manager ? m_manager->GetActiveSheet() : 0; }

void kcCadLayer::TellObjectAdded()
{
    if (m_manager)
        m_manager->TellMonitors([this](kcCadLayerMonitor& m) { m.ObjectAdded(this); });
}

void kcCadLayer::TellObjectRemoved()
{
    if (m_manager)
        m_manager->TellMonitors([this](kcCadLayerMonitor& m) { m.ObjectRemoved(this); });
}

// Only stamps the sheet; linking is left to the caller. Without a manager the object keeps the
// sheet it has.
void kcCadLayer::Take(kcCadObject* object, bool stampSheet)
{
    if (stampSheet && m_manager)
        object->SetSheetIndex(m_manager->GetActiveSheet());
}

bool kcCadLayer::Add(kcCadObject* object, bool stampSheet)
{
    // A single add starts with an empty run, so a preview gets its place from m_lastPreview or a
    // walk. Callers adding many objects pass one run through all of them.
    PreviewRun run;
    return Add(object, stampSheet, run);
}

template <class Link> bool kcCadLayer::Place(kcCadObject* object, bool stampSheet, PreviewRun& run, Link link)
{
    Take(object, stampSheet);
    const bool preview = kcIsLayerPreview(object);
    // A preview goes after the run, with the run's end kept for the next add.
    if (preview && !run.looked)
        FindLastPreview(run);
    // A refused link returns before the run, the layer id or the monitors are touched.
    if (!link(preview))
        return false;
    if (preview) {
        // The new preview now stands right after the old end, or at the head if there was none.
        // With P1 P2 V and run.last at P2, adding P3 gives P1 P2 P3 V, and the position after P2
        // is P3.
        run.last = run.any ? std::next(run.last) : m_objects.Begin();
        run.any = true;
        m_lastPreview = {true, true, run.last, kcLayerPreviewClassCount()};
    }
    object->SetLayer(m_id);
    TellObjectAdded();
    return true;
}

void kcCadLayer::FindLastPreview(PreviewRun& run)
{
    run.looked = true;
    const size_t classes = kcLayerPreviewClassCount();
    // The kept position counts only while the number of preview classes is unchanged, since a
    // newly registered class can turn an object already in the list into a preview.
    if (m_lastPreview.known && m_lastPreview.classes == classes) {
        run.any = m_lastPreview.any;
        run.last = m_lastPreview.at;
        return;
    }
    run.any = false;
    // Walks the whole list instead of stopping at the first other object, because InsertAfter can
    // put a preview anywhere. For P1 V P2 the answer is P2.
    for (Position it = m_objects.Begin(); it != m_objects.End(); ++it)
        if (kcIsLayerPreview(*it)) {
            run.last = it;
            run.any = true;
        }
    // When no preview was found, run.last means nothing and must not be read; that is why any is
    // stored beside it.
    m_lastPreview = {true, run.any, run.last, classes};
}

bool kcCadLayer::Add(kcCadObject* object, bool stampSheet, PreviewRun& run)
{
    return Place(object, stampSheet, run, [&](bool preview) {
        if (preview)
            return run.any ? m_objects.InsertAfter(run.last, object) : m_objects.AddHead(object);
        return m_objects.AddTail(object);
    });
}

void kcCadLayer::MoveIn(kcCadObjectList& source, kcCadObjectList::Position position, bool stampSheet, PreviewRun& run)
{
    Place(*position, stampSheet, run, [&](bool preview) {
        // Names the same places as Add, but as the position to link before: the end for other
        // objects, the one after the last preview for a preview.
        const Position before = !preview ? m_objects.End() : run.any ? std::next(run.last) : m_objects.Begin();
        m_objects.MoveLinkBefore(before, source, position);
        return true;
    });
}

// Finds the first and last preview by its own walk. With P1 P2 A B, a preview goes after P2 or,
// without afterPreviews, before P1; another object goes after B or, without it, between P2 and A.
// The sheet is left alone.
bool kcCadLayer::Insert(kcCadObject* object, bool afterPreviews)
{
    Position first = m_objects.End();
    Position last = m_objects.End();
    for (Position it = m_objects.Begin(); it != m_objects.End(); ++it) {
        if (!kcIsLayerPreview(*it))
            continue;
        if (first == m_objects.End())
            first = it;
        last = it;
    }
    const bool havePreviews = first != m_objects.End();
    bool inserted = false;
    if (kcIsLayerPreview(object)) {
        if (!havePreviews)
            inserted = m_objects.AddHead(object);
        else if (afterPreviews)
            inserted = m_objects.InsertAfter(last, object);
        else
            inserted = m_objects.InsertBefore(first, object);
    } else if (afterPreviews) {
        inserted = m_objects.AddTail(object);
    } else {
        inserted = havePreviews ? m_objects.InsertAfter(last, object) : m_objects.AddHead(object);
    }
    if (!inserted)
        return false;
    // A preview put in here may be the new last one, so the next add that needs the place walks
    // again. Other objects do not change which preview is last.
    if (kcIsLayerPreview(object))
        m_lastPreview.known = false;
    object->SetLayer(m_id);
    TellObjectAdded();
    return true;
}

kcCadLayer::Inserted kcCadLayer::InsertAfter(kcCadObject* object, const GUID& after, bool stampSheet)
{
    Take(object, stampSheet);
    // For an unknown GUID this is End(), and the list then links the object at its end; found
    // tells the two outcomes apart for the caller.
    Position at = m_objects.FindById(after);
    const bool found = at != m_objects.End();
    if (!m_objects.InsertAfter(at, object))
        return Inserted::refused;
    if (kcIsLayerPreview(object))
        m_lastPreview.known = false;
    object->SetLayer(m_id);
    TellObjectAdded();
    return found ? Inserted::afterFound : Inserted::atEnd;
}

std::unique_ptr<kcCadObject> kcCadLayer::RemoveAt(Position position)
{
    // Settled before TakeAt, while the position is still linked and its neighbour can be reached.
    // Taking P2 from P1 P2 A makes P1 the last preview; taking it from P1 A P2 leaves the place
    // unknown, to be found by a later walk.
    if (m_lastPreview.known && m_lastPreview.any && position == m_lastPreview.at) {
        // The last preview goes: with a preview right before it, or nothing at all before it,
        // the new last is known without a walk.
        if (position == m_objects.Begin())
            m_lastPreview.any = false;
        else if (kcIsLayerPreview(*std::prev(position)))
            m_lastPreview.at = std::prev(position);
        else
            m_lastPreview.known = false;
    }
    std::unique_ptr<kcCadObject> object = m_objects.TakeAt(position);
    // Told once the list no longer holds the object, which is still alive in the local pointer.
    TellObjectRemoved();
    return object;
}

std::unique_ptr<kcCadObject> kcCadLayer::RemoveObject(kcCadObject* object)
{
    Position at = m_objects.Find(object);
    if (at == m_objects.End())
        return nullptr;
    return RemoveAt(at);
}

bool kcCadLayer::MoveObjectTo(const GUID& id, kcCadLayer* other)
{
    Position at = m_objects.FindById(id);
    // Both tests come before RemoveAt, so an unknown GUID or a null layer leaves the list
    // untouched.
    if (at == m_objects.End() || !other)
        return false;
    return other->AddObject(RemoveAt(at), true);
}

bool kcCadLayer::MoveObjectInOrder(kcCadObject* object, bool toBottom)
{
    std::unique_ptr<kcCadObject> removed = RemoveObject(object);
    if (!removed)
        return false;
    // The bottom is the front of the list, hence the negation. With P A B C, sending C to the
    // bottom gives P C A B. Monitors hear of a removal and then an addition.
    return InsertPreview(std::move(removed), !toBottom);
}

bool kcCadLayer::MoveAllObjectsTo(kcCadLayer* other)
{
    // Moving to itself would put each object back into the list being emptied, and the loop would
    // not end.
    if (!other || other == this)
        return false;
    m_lastPreview.known = false;
    while (!m_objects.IsEmpty()) {
        // Taking from the head keeps the order: A B C arrives as A B C, with previews joining the
        // other layer's run. This layer's monitors are not told of the removals, though the other
        // layer reports each addition.
        std::unique_ptr<kcCadObject> object = m_objects.TakeHead();
        if (!other->AddObject(std::move(object), false)) {
            m_objects.AddHead(std::move(object)); // out of memory: what did not move stays here
            return false;
        }
    }
    return true;
}

void kcCadLayer::DeleteAllObjects()
{
    // The kept position would otherwise refer to an object that is gone.
    m_lastPreview.known = false;
    while (!m_objects.IsEmpty())
        m_objects.TakeTail();
}

// --- Attributes -----------------------------------------------------------------------------

void kcCadLayer::SetName(const std::string& name)
{
    if (name.empty())
        return;
    m_name = name;
    // Sent even when the new name equals the old one.
    NotifyLayerChanged();
}

void kcCadLayer::NotifyLayerChanged()
{
    if (m_manager)
        m_manager->TellMonitors([this](kcCadLayerMonitor& m) { m.LayerChanged(this); });
}

void kcCadLayer::SetSheetIndexAll(int32_t index)
{
    for (kcCadObject* object : m_objects)
        object->SetSheetIndex(index);
}

// --- Lookups, picking and drawing -----------------------------------------------------------

kcCadLayer::Position kcCadLayer::FindObjectPosition(const GUID& id) { return m_objects.FindById(id); }

kcCadObject* kcCadLayer::FindObjectDeep(const GUID& id)
{
    for (kcCadObject* object : m_objects) {
        // The object itself is compared before its contents, and its contents before the next
        // object on the layer.
        if (object->GetId() == id)
            return object;
        if (kcCadObject* inside = object->FindById(id))
            return inside;
    }
    return nullptr;
}

kcCadObject* kcCadLayer::FindObjectByNumericId(int32_t id)
{
    if (id == -1)
        return nullptr;
    for (kcCadObject* object : m_objects)
        if (object->GetNumericId() == id)
            return object;
    return nullptr;
}

bool kcCadLayer::HitTestObjects(kcHitTestQuery& query)
{
    // Without a manager this is sheet 0. The layer's visible and locked switches are not looked at
    // here.
    const int32_t sheet = ActiveSheet();
    for (kcCadObject* object : m_objects)
        if (object->HasStateFlag(kcCadObject::Shown) && object->GetSheetIndex() == sheet && object->HitTest(query))
            return true;
    return false;
}

void kcCadLayer::UnionExtents(geBox2& box, bool shownOnly)
{
    const int32_t sheet = ActiveSheet();
    for (kcCadObject* object : m_objects) {
        if (object->GetSheetIndex() != sheet || (shownOnly && !object->HasStateFlag(kcCadObject::Shown)))
            continue;
        box.extend(object->GetExtents());
    }
}

// A full paint needs two calls, first with selectedPass false and then true, so that selected
// objects lie on top.
void kcCadLayer::DrawObjects(IKorvaneGraphicsView* view, bool selectedPass)
{
    if (!m_visible)
        return;
    const int32_t sheet = ActiveSheet();
    size_t tested = 0, culled = 0;
    // Draws the object when it belongs to this pass and may show in the part being painted.
    const auto drawOne = [&](kcCadObject* object) {
        if (object->GetSheetIndex() != sheet || !IsDrawable(*object))
            return;
        // Images lie under the selection's outline: drawn once, in the first pass.
        const bool inThisPass = object->IsImageObject() ? !selectedPass : object->IsSelected() == selectedPass;
        // A selected contour waits for the second pass, while a selected image is drawn in the
        // first and skipped in the second.
        if (!inThisPass)
            return;
        // Counted after the sheet, flag and pass tests, so culled against tested compares only
        // objects this pass would draw. A null view culls nothing.
        ++tested;
        if (view && !view->IsBoxPainted(object->GetExtents())) {
            ++culled;
            return;
        }
        object->Draw(view, this, nullptr);
    };
    // The packed entries serve the first pass of a large layer in a view that draws point arrays
    // as polylines, once the list has stood unchanged from one paint to the next (not while a
    // run of edits adds and removes objects).
    const bool packed = view && !selectedPass && !ShowToolpathTabs &&
                        m_objects.GetCount() >= kcCadLayerDrawCache::kMinObjects && view->DrawsPointArraysAsPolylines();
    // Must be compared before the stamp is overwritten below. If the list is first painted at
    // stamp 7, that paint walks the list; a second paint still at 7 is steady, and an edit in
    // between makes the next one walk again.
    const bool steady = packed && m_lastPaintedStamp == m_objects.GetChangeStamp();
    if (packed)
        m_lastPaintedStamp = m_objects.GetChangeStamp();
    // IsCurrent comes first because the candidates are raw pointers to objects of the list the
    // index was built from. If Collect answers false, the paint falls through to the other ways.
    if (view && m_drawIndex && m_drawIndex->IsCurrent(m_objects) && m_drawIndex->Collect(view, m_drawCandidates)) {
        // A thin strip (a small pan) visits its few objects; a larger part walks the entries.
        if (!steady || m_drawCandidates.size() * 4 < m_objects.GetCount()) {
            // Of 1000 objects in a steady list, 249 candidates (996 < 1000) are visited here, but
            // 250 go to the packed entries. A list that is not steady uses the candidates whatever
            // their number. drawOne still applies each test.
            for (kcCadObject* object : m_drawCandidates)
                drawOne(object);
            m_drawCandidates.clear();
            return;
        }
        m_drawCandidates.clear();
    }
    if (steady) {
        if (!m_drawCache)
            m_drawCache = std::make_unique<kcCadLayerDrawCache>();
        if (!m_drawCache->IsCurrent(m_objects))
            m_drawCache->Build(m_objects);
        const kcCadLayerDrawCache::Counts counts = m_drawCache->Draw(view, static_cast<uint32_t>(m_colour), sheet,
                                                                     [&](kcCadObject* object) { drawOne(object); });
        // drawOne has already counted the objects handed back to it, so the cache's own counts are
        // added to reach the totals the index decision needs.
        tested += counts.tested;
        culled += counts.culled;
    } else {
        // A layer that shrank below the limit gives the cache up; a large one that is merely being
        // edited keeps it for the next steady paint.
        if (m_objects.GetCount() < kcCadLayerDrawCache::kMinObjects)
            m_drawCache.reset();
        for (kcCadObject* object : m_objects)
            drawOne(object);
    }
    // Most of a large layer lay outside what was painted (a small pan): the next such paint
    // looks only near the painted part. An index that stands is kept: the packed entries walked
    // past it because the part painted holds many of the objects.
    if (view && m_objects.GetCount() >= kcLayerDrawIndex::kMinObjects && culled * 2 > tested &&
        !(m_drawIndex && m_drawIndex->IsCurrent(m_objects))) {
        // With 1000 tested, 501 culled builds the index (1002 > 1000) and 500 does not. The build
        // serves later paints, as this one is already drawn.
        if (!m_drawIndex)
            m_drawIndex = std::make_unique<kcLayerDrawIndex>();
        m_drawIndex->Build(m_objects);
    }
}

// --- Stored form ----------------------------------------------------------------------------

void kcCadLayer::Serialize(Archive& ar)
{
    ObjectProgress progress;
    if (ar.IsStoring()) {
        // Gathered first because the count is written ahead of the objects and must match those
        // the filter lets through.
        std::vector<const kcCadObject*> stored;
        stored.reserve(m_objects.GetCount());
        for (const kcCadObject* object : m_objects)
            if (!m_manager || m_manager->AcceptsObject(*object))
                stored.push_back(object);
        ar << kLayerVersion << m_id << m_name << m_colour << m_layerValue << static_cast<uint8_t>(m_locked)
           << static_cast<uint8_t>(m_snapping) << static_cast<int32_t>(stored.size());
        for (const kcCadObject* object : stored) {
            ar.WriteObject(object);
            progress.Step();
        }
        // These follow the objects in the order the versions added them, which the version tests
        // on reading rely on.
        ar << static_cast<uint8_t>(m_visible) << static_cast<uint8_t>(m_isBitmapLayer)
           << static_cast<uint8_t>(m_isSystemLayer);
        return;
    }

    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kLayerVersion, "kcCadLayer");
    uint8_t locked = 0, snapping = 0;
    int32_t count = 0;
    // The id has to be read before the objects, since adding each one stamps it with m_id.
    ar >> m_id >> m_name >> m_colour >> m_layerValue >> locked >> snapping >> count;
    m_locked = locked != 0;
    m_snapping = snapping != 0;
    if (count < 0)
        throw SerializeError("kcCadLayer::Serialize - bad object count");
    // The layer's own manager decides if it has one, otherwise the one whose stream is being read.
    // With neither, every object read is kept.
    const kcCadLayerManager* filterOwner = m_manager ? m_manager : s_readingManager;
    // One at a time, so that a damaged count ends at the end of the stream; the objects read so
    // far are the layer's, which deletes them.
    for (int32_t i = 0; i < count; ++i) {
        SerialObject* record = ar.ReadObject(CALVORA_CLASS(kcCadObject));
        // A reference to an object read earlier would give it two owners. The test stands before
        // the unique_ptr is made, so the throw does not delete an object that belongs elsewhere.
        if (record && !ar.LastReadWasNew())
            throw SerializeError("kcCadLayer::Serialize - shared object");
        std::unique_ptr<kcCadObject> object(static_cast<kcCadObject*>(record));
        progress.Step();
        // A refused object has still been read in full, so the stream stays in step; the
        // unique_ptr deletes it. The layer can thus end up with fewer objects than count.
        if (!object || (filterOwner && !filterOwner->AcceptsObject(*object)))
            continue;
        // The object keeps its stored sheet, and a preview joins the run at the front wherever it
        // stood in the stream.
        AddObject(std::move(object), false);
    }
    // Values for streams too old to hold the flags. The tests below add up: version 1 keeps all
    // three, version 2 reads only the visible flag, and version 4 reads them all.
    m_visible = true;
    m_isBitmapLayer = false;
    m_isSystemLayer = false;
    uint8_t flag = 0;
    if (version >= 2) {
        ar >> flag;
        m_visible = flag != 0;
    }
    if (version >= 3) {
        ar >> flag;
        m_isBitmapLayer = flag != 0;
    }
    if (version >= 4) {
        ar >> flag;
        m_isSystemLayer = flag != 0;
    }
}
