#pragma once
// The job's guide lines: infinite construction lines of the 2D view that the cursor snaps to.
// kcGuideLine is one line (a point on it, its direction and angle, its kind and lock);
// kcGuideLineManager owns the job's guides in creation order with their shared visible switch
// (section "kcGuideManager", key "kcGLM_GuidesVisible"). Guides at an angle other than 0, 90, 180
// or 270 degrees are kept, edited and stored, but neither drawn nor snapped to.
//
// Job-file records:
// - guide line, version 2: int32 version, position (two doubles), direction (two doubles),
//   double angle, int32 kind, byte locked, the 16 bytes of the id. Version 1 ends after the kind
//   (the guide is unlocked and keeps the id it was made with); a newer version throws
//   "kcGuideLine::Serialize - wrong version".
// - manager, version 1: int32 version, byte visible, int32 count, then each guide as an object
//   record. Reading appends the guides; a newer version throws
//   "kcGuideLineManager::Serialize - wrong version".

#include <cstdint>
#include <memory>
#include <vector>

#include "document/kcDrawingAids.h"
#include "foundation/ge/gePoint.h"
#include "foundation/services/umUndoRedoState.h"
#include "platform/Archive.h"
#include "platform/Guid.h"

class kcGuideLine : public SerialObject, public kcIGuideLine {
    CALVORA_DECLARE_SERIAL(kcGuideLine)

public:
    enum Kind : int32_t { Vertical = 1, Horizontal = 2, Angled = 3 };

    // A new id, an unset position and an angle of 0.
    kcGuideLine();
    // A new id, unlocked, through (x, y) at the angle in degrees (see SetAngle).
    kcGuideLine(double x, double y, double angle);

    // Below 0 gains 360; still below 0, or above 360, becomes 0. Exactly 0 or 180 is horizontal,
    // within 0.01 of 90 or 270 vertical, anything else angled along (cos, sin) of the angle.
    void SetAngle(double angle);
    void SetPosition(const gePoint2& point) { m_position = point; }

    // 1 with out = (position x, point y) for a vertical guide within tolerance of the point in x,
    // 2 likewise for a horizontal one in y; 0 otherwise and always for an angled guide. out may
    // be none.
    int SnapPoint(const gePoint2& point, double tolerance, gePoint2* out) const;
    // A vertical or horizontal guide that crosses the view's visible box, as a two-point line
    // across it in the pen the caller set.
    void Draw(IKorvaneGraphicsView* view) const;

    void Serialize(Archive& ar) override;

    const GUID& GetId() const { return m_id; }
    void SetId(const GUID& id) { m_id = id; }
    const gePoint2& GetPosition() const override { return m_position; }
    const gePoint2& GetDirection() const { return m_direction; }
    double GetAngle() const override { return m_angle; }
    Kind GetKind() const { return m_kind; }
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }

private:
    GUID m_id;
    gePoint2 m_position;
    gePoint2 m_direction{1.0, 0.0};
    double m_angle = 0.0;
    Kind m_kind = Horizontal;
    bool m_locked = false;
};

class kcGuideLineManager : public SerialObject, public kcIGuideLines {
    CALVORA_DECLARE_SERIAL(kcGuideLineManager)

public:
    // No guides; visible from the settings (default true).
    kcGuideLineManager();
    ~kcGuideLineManager() override;
    kcGuideLineManager(const kcGuideLineManager&) = delete;
    kcGuideLineManager& operator=(const kcGuideLineManager&) = delete;

    void SaveSettings() const;

    // Appended at the end; false for none.
    bool AddGuide(std::unique_ptr<kcGuideLine> guide);
    // Put in at that place of the list (at the end past it); false for none.
    bool InsertGuide(std::unique_ptr<kcGuideLine> guide, size_t index);
    // The guide with that id; none when none has it.
    kcGuideLine* FindById(const GUID& id) const;
    // Unlinks and deletes the guide; false when it is not one of these.
    bool RemoveGuide(kcGuideLine* guide);
    // The guide whose snap point lies nearest the point (the first of equally near ones), among
    // those that snap within tolerance; none when none does.
    kcGuideLine* FindNearest(const gePoint2& point, double tolerance) const;
    // The nearest vertical guide V and horizontal guide H that snap: both give (V.x, H.y) and 4,
    // V alone its snap point and 1, H alone 2; none 0 (out untouched).
    int SnapPoint(const gePoint2& point, double tolerance, gePoint2& out) const;
    // Every guide in list order in grey 119 dotted, the view's pen put back afterwards; nothing
    // while hidden or without guides.
    void Draw(IKorvaneGraphicsView* view) override;
    bool AreVisible() const override { return m_visible; }
    void SetVisible(bool visible) override { m_visible = visible; }

    // The document's side of the guides.
    kcIGuideLine* AddGuideAt(const gePoint2& point, double angle) override;
    bool AdoptGuide(std::unique_ptr<kcIGuideLine> guide) override;
    kcIGuideLine* FindNearestGuide(const gePoint2& point, double tolerance) const override;
    bool DeleteGuide(kcIGuideLine* guide) override;
    void DeleteAllGuides() override;
    size_t GetGuideCount() const override { return m_guides.size(); }

    const std::vector<kcGuideLine*>& GetGuides() const { return m_guides; }

    void Serialize(Archive& ar) override;

private:
    std::vector<kcGuideLine*> m_guides; // owned
    bool m_visible = true;
};

class KorvaneCadDoc;
class kcICadView;

// A guide line deleted: undo puts a guide like it (same id, place in the list, position, angle and
// lock) back into the document's guides, redo deletes the guide of that id again; the document's
// 2D view is redrawn after each. Both fail without the document's guide manager, and redo fails
// when the guide is gone.
class umGuideDeleteState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umGuideDeleteState)

public:
    umGuideDeleteState(int nameId, const kcGuideLine& guide, size_t index);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;

private:
    GUID m_id;
    gePoint2 m_position;
    double m_angle;
    bool m_locked;
    size_t m_index;
};

// Deletes one of the document's guides with an undo record (name id 512, "Delete guide"), the view redrawn;
// false (nothing recorded) when the guide is not one of the document's.
bool DeleteGuideWithUndo(KorvaneCadDoc* document, kcICadView* view, kcIGuideLine* guide);
