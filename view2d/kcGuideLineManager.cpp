/*
 * Holds a document's guide lines, snaps points to them, draws and stores them, and records their
 * deletion for undo. The manager owns its guides through raw pointers: they come in as unique_ptr,
 * and removing one deletes it, so a pointer to it is dead afterwards. Each guide derives its kind
 * from its angle, and that kind steers both snapping and drawing. Because undo builds a new
 * object, the undo record keeps values and finds the guide again by id, not by address.
 */
#include "view2d/kcGuideLineManager.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/ge/geArchive.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/settings/utSettingsWalk.h"

CALVORA_IMPLEMENT_SERIAL(kcGuideLine, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(kcGuideLineManager, SerialObject, 1)
CALVORA_IMPLEMENT_DYNAMIC(umGuideDeleteState, umUndoRedoState)

namespace {

// Loading accepts versions 1 and 2; a version 1 record has neither the lock nor the id.
constexpr int32_t kGuideVersion = 2;
constexpr int32_t kManagerVersion = 1;
constexpr const char* kSection = "kcGuideManager";
constexpr uint32_t kGuideColour = 0x00777777; // grey 119

// The guides' remembered setting, led by its version (one so far, written for other programs and
// not read back).
template <class Flag, class Walk> void WalkGuideSettings(Flag& visible, Walk& walk)
{
    // Loading and saving share this one walk, so the keys cannot drift apart.
    int version = 1;
    walk.Int("kcGLM_Version", version, {.use = utKeyUse::WriteOnly});
    walk.Bool("kcGLM_GuidesVisible", visible, true);
}
} // namespace

// -- kcGuideLine

kcGuideLine::kcGuideLine() : m_id(GUID::Create()) {}

// Each guide starts with a fresh id. Code that recreates an existing guide has to call SetId
// afterwards, as umGuideDeleteState::Undo does.
kcGuideLine::kcGuideLine(double x, double y, double angle) : m_id(GUID::Create()), m_position(x, y) { SetAngle(angle); }

void kcGuideLine::SetAngle(double angle)
{
    // One turn is added at most: -90 becomes 270 and so vertical, while -400 becomes -40, is still
    // out of range and falls back to 0, horizontal.
    if (angle < 0.0)
        angle += 360.0;
    if (angle < 0.0 || angle > 360.0)
        angle = 0.0;
    m_angle = angle;
    if (angle == 0.0 || angle == 180.0) {
        m_kind = Horizontal;
        m_direction = {1.0, 0.0};
    } else if (std::fabs(angle - 90.0) <= 0.01 || std::fabs(angle - 270.0) <= 0.01) {
        m_kind = Vertical;
        // Written out exactly, because the cosine of 90 degrees computed in floating point is tiny
        // but not zero.
        m_direction = {0.0, 1.0};
    } else {
        m_kind = Angled;
        m_direction = {std::cos(angle * geDegToRad), std::sin(angle * geDegToRad)};
    }
}

int kcGuideLine::SnapPoint(const gePoint2& point, double tolerance, gePoint2* out) const
{
    // The return code names the coordinate that was fixed: 1 for x, 2 for y, 0 for no snap. With
    // 0, out is left untouched. An angled guide matches neither test and so never snaps. A
    // distance equal to the tolerance still counts.
    if (m_kind == Vertical && std::fabs(point.x - m_position.x) <= tolerance) {
        if (out)
            *out = {m_position.x, point.y};
        return 1;
    }
    if (m_kind == Horizontal && std::fabs(point.y - m_position.y) <= tolerance) {
        if (out)
            *out = {point.x, m_position.y};
        return 2;
    }
    return 0;
}

void kcGuideLine::Draw(IKorvaneGraphicsView* view) const
{
    if (!view)
        return;
    const geBox2 box = view->GetVisibleBox();
    if (box.isUnset())
        return;
    if (m_kind == Vertical && m_position.x >= box.min.x && m_position.x <= box.max.x) {
        const gePoint2 line[2] = {{m_position.x, box.min.y}, {m_position.x, box.max.y}};
        view->DrawPolyline(line, 2, false);
    } else if (m_kind == Horizontal && m_position.y >= box.min.y && m_position.y <= box.max.y) {
        const gePoint2 line[2] = {{box.min.x, m_position.y}, {box.max.x, m_position.y}};
        view->DrawPolyline(line, 2, false);
    }
}

void kcGuideLine::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The loading branch below must read these fields in the same order; a change to them
        // needs a new version number.
        ar << kGuideVersion << m_position << m_direction << m_angle << static_cast<int32_t>(m_kind) << m_locked << m_id;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kGuideVersion, "kcGuideLine");
    // Everything is read into locals first, so that a read that throws leaves this guide as it
    // was. An old record keeps the id the constructor made and comes in unlocked.
    gePoint2 position, direction;
    double angle = 0.0;
    int32_t kind = 0;
    ar >> position >> direction >> angle >> kind;
    bool locked = false;
    GUID id = m_id;
    if (version >= 2)
        ar >> locked >> id;
    m_position = position;
    // Direction and kind are taken from the record and not worked out again from the angle.
    m_direction = direction;
    m_angle = angle;
    // A stored kind outside the three is taken as an angled guide, which is never drawn.
    m_kind = kind == Vertical || kind == Horizontal ? static_cast<Kind>(kind) : Angled;
    m_locked = locked;
    m_id = id;
}

// -- kcGuideLineManager

kcGuideLineManager::kcGuideLineManager()
{
    utSettingsLoad walk(kSection);
    WalkGuideSettings(m_visible, walk);
}

kcGuideLineManager::~kcGuideLineManager()
{
    for (kcGuideLine* guide : m_guides)
        delete guide;
}

void kcGuideLineManager::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkGuideSettings(m_visible, walk);
}

bool kcGuideLineManager::AddGuide(std::unique_ptr<kcGuideLine> guide)
{
    if (!guide)
        return false;
    m_guides.push_back(guide.release());
    return true;
}

bool kcGuideLineManager::RemoveGuide(kcGuideLine* guide)
{
    for (auto it = m_guides.begin(); it != m_guides.end(); ++it)
        if (*it == guide) {
            // The entry leaves the list before the object is deleted, so the list never holds a
            // dead pointer. A null guide is not found and gives false, which Redo relies on when
            // FindById finds nothing.
            m_guides.erase(it);
            delete guide;
            return true;
        }
    return false;
}

bool kcGuideLineManager::InsertGuide(std::unique_ptr<kcGuideLine> guide, size_t index)
{
    if (!guide)
        return false;
    // An index past the end is clamped: with 3 guides in the list, index 5 appends. This lets an
    // undo succeed although the list has become shorter since the deletion.
    m_guides.insert(m_guides.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_guides.size())), guide.release());
    return true;
}

kcGuideLine* kcGuideLineManager::FindById(const GUID& id) const
{
    for (kcGuideLine* guide : m_guides)
        if (guide->GetId() == id)
            return guide;
    return nullptr;
}

kcIGuideLine* kcGuideLineManager::AddGuideAt(const gePoint2& point, double angle)
{
    auto guide = std::make_unique<kcGuideLine>(point.x, point.y, angle);
    kcGuideLine* added = guide.get();
    return AddGuide(std::move(guide)) ? added : nullptr;
}

bool kcGuideLineManager::AdoptGuide(std::unique_ptr<kcIGuideLine> guide)
{
    auto* own = dynamic_cast<kcGuideLine*>(guide.get());
    if (!own)
        return false;
    // Ownership moves to a pointer of the concrete type. A guide of another class was refused
    // above and stays with the parameter, which destroys it.
    guide.release();
    return AddGuide(std::unique_ptr<kcGuideLine>(own));
}

kcIGuideLine* kcGuideLineManager::FindNearestGuide(const gePoint2& point, double tolerance) const
{
    return FindNearest(point, tolerance);
}

bool kcGuideLineManager::DeleteGuide(kcIGuideLine* guide)
{
    // Matched by address, never dereferenced: a guide already deleted is simply not found.
    for (kcGuideLine* own : m_guides)
        if (static_cast<kcIGuideLine*>(own) == guide)
            return RemoveGuide(own);
    return false;
}

void kcGuideLineManager::DeleteAllGuides()
{
    for (kcGuideLine* guide : m_guides)
        delete guide;
    m_guides.clear();
}

kcGuideLine* kcGuideLineManager::FindNearest(const gePoint2& point, double tolerance) const
{
    kcGuideLine* nearest = nullptr;
    double best = 0.0;
    for (kcGuideLine* guide : m_guides) {
        gePoint2 snapped;
        if (guide->SnapPoint(point, tolerance, &snapped) == 0)
            continue;
        const double distance = (snapped - point).lengthSquared();
        // Squared distances order the same as real ones and need no root. On a tie the earlier
        // guide in the list wins, since the comparison is strict.
        if (!nearest || distance < best) {
            nearest = guide;
            best = distance;
        }
    }
    return nearest;
}

int kcGuideLineManager::SnapPoint(const gePoint2& point, double tolerance, gePoint2& out) const
{
    const kcGuideLine* vertical = nullptr;
    const kcGuideLine* horizontal = nullptr;
    double bestVertical = 0.0, bestHorizontal = 0.0;
    for (const kcGuideLine* guide : m_guides) {
        gePoint2 snapped;
        const int code = guide->SnapPoint(point, tolerance, &snapped);
        // When the code is 0 nothing was written to snapped, so this distance means nothing;
        // neither branch below uses it.
        const double distance = (snapped - point).lengthSquared();
        if (code == 1 && (!vertical || distance < bestVertical)) {
            vertical = guide;
            bestVertical = distance;
        } else if (code == 2 && (!horizontal || distance < bestHorizontal)) {
            horizontal = guide;
            bestHorizontal = distance;
        }
    }
    // The nearest guide of each direction is kept, and together they snap to their crossing. With
    // guides at x = 10 and y = 20 and a tolerance of 0.5, the point (10.4, 19.7) goes to (10, 20)
    // with code 4.
    if (vertical && horizontal) {
        out = {vertical->GetPosition().x, horizontal->GetPosition().y};
        return 4;
    }
    if (vertical)
        return vertical->SnapPoint(point, tolerance, &out);
    if (horizontal)
        return horizontal->SnapPoint(point, tolerance, &out);
    return 0;
}

void kcGuideLineManager::Draw(IKorvaneGraphicsView* view)
{
    if (!view || !m_visible || m_guides.empty())
        return;
    // The pen belongs to the view and is shared with other drawing, so its colour and dotting are
    // put back after the loop.
    const uint32_t colour = view->GetPenColour();
    const bool dotted = view->IsPenDotted();
    view->SetPen(kGuideColour, true, false);
    for (const kcGuideLine* guide : m_guides)
        guide->Draw(view);
    view->SetPen(colour, dotted, false);
}

void kcGuideLineManager::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kManagerVersion << m_visible << static_cast<int32_t>(m_guides.size());
        for (const kcGuideLine* guide : m_guides)
            ar.WriteObject(guide);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kManagerVersion, "kcGuideLineManager");
    bool visible = true;
    int32_t count = 0;
    ar >> visible >> count;
    // Checked before any member changes, so a bad count leaves the manager untouched. The guides
    // read below are appended to those already held.
    if (count < 0)
        ThrowWrongVersion("kcGuideLineManager::Serialize");
    m_visible = visible;
    // Each guide is taken as it is read, so that a record cut short leaves no guide unowned.
    for (int32_t i = 0; i < count; ++i) {
        SerialObject* object = ar.ReadObject(kcGuideLine::ThisClass());
        if (!object)
            continue;
        // Taking the same object twice would make the destructor delete it twice.
        if (!ar.LastReadWasNew())
            continue; // a second reference to a guide already taken
        AddGuide(std::unique_ptr<kcGuideLine>(static_cast<kcGuideLine*>(object)));
    }
}

// -- The undo record of a deleted guide

namespace {

constexpr int kDeleteGuideName = 512;

kcGuideLineManager* GuidesOf(KorvaneCadDoc* document)
{
    return document ? dynamic_cast<kcGuideLineManager*>(document->GetGuideLineManager()) : nullptr;
}

void RedrawView(KorvaneCadDoc* document)
{
    if (kcICadView* view = document->GetCadView())
        view->Invalidate(true);
}

} // namespace

umGuideDeleteState::umGuideDeleteState(int nameId, const kcGuideLine& guide, size_t index)
    : umUndoRedoState(nameId), m_id(guide.GetId()), m_position(guide.GetPosition()), m_angle(guide.GetAngle()),
      m_locked(guide.IsLocked()), m_index(index)
{
}

bool umGuideDeleteState::Undo(KorvaneCadDoc* document)
{
    kcGuideLineManager* guides = GuidesOf(document);
    if (!guides)
        return false;
    // The constructor works out kind and direction from the angle; id and lock have to be set by
    // hand. The old id is what lets Redo, and later records, find this new object.
    auto guide = std::make_unique<kcGuideLine>(m_position.x, m_position.y, m_angle);
    guide->SetId(m_id);
    guide->SetLocked(m_locked);
    guides->InsertGuide(std::move(guide), m_index);
    RedrawView(document);
    return true;
}

bool umGuideDeleteState::Redo(KorvaneCadDoc* document)
{
    kcGuideLineManager* guides = GuidesOf(document);
    // The guide to delete is looked up by id, because after an Undo it is a different object from
    // the one first deleted.
    if (!guides || !guides->RemoveGuide(guides->FindById(m_id)))
        return false;
    RedrawView(document);
    return true;
}

bool DeleteGuideWithUndo(KorvaneCadDoc* document, kcICadView* view, kcIGuideLine* guide)
{
    kcGuideLineManager* guides = GuidesOf(document);
    if (!guides)
        return false;
    const std::vector<kcGuideLine*>& list = guides->GetGuides();
    for (size_t i = 0; i < list.size(); ++i)
        if (static_cast<kcIGuideLine*>(list[i]) == guide) {
            // The record copies the guide's values and index, so it has to be built before the
            // removal. It is handed to the document only if the removal succeeds; otherwise it is
            // discarded and no undo step appears.
            auto record = std::make_unique<umGuideDeleteState>(kDeleteGuideName, *list[i], i);
            if (!document->RemoveGuide(view, guide, true))
                return false;
            document->AddUndoState(std::move(record));
            return true;
        }
    return false;
}
