#pragma once
// Node-editing handles: draggable points that stand for pieces of one drawing object while it is
// edited (its nodes, control points, span middles), and the list of them that the object makes
// for the node-editing tool (kcCadObject::CreateHandleList) and takes back when an edit is
// applied. Moves are relative to the positions at the last SavePositions. The list owns its
// handles; the object is not owned. Storing either does nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class IKorvaneGraphicsView;
class geBox2;
class kcCadObject;
class kcHandleList;

class kcHandle : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(kcHandle)
public:
    kcHandle() = default;
    kcHandle(const gePoint2& position, int32_t index) : position(position), savedPosition(position), index(index) {}
    ~kcHandle() override;

    void Serialize(Archive&) override {}
    // A square of half size 3 pixels, outline RGB(20, 120, 120); a selected handle drawn without
    // XOR is filled with RGB(200, 0, 0).
    virtual void Draw(IKorvaneGraphicsView* view, bool xorMode);
    // The position becomes the saved position plus (dx, dy).
    virtual void MoveBy(double dx, double dy, bool severalSelected, kcHandleList* list);
    virtual void SetSelected(bool on, kcHandleList* list, bool neighbours);
    virtual bool IsInsertPoint() const { return false; }

    // The position lies 1e-8 or more from the saved one.
    bool HasMoved() const;

    gePoint2 position;
    gePoint2 savedPosition;
    int32_t index = 0;
    bool selected = false;
};

class kcHandleList : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(kcHandleList)
public:
    explicit kcHandleList(kcCadObject* object = nullptr) : m_object(object) {}
    ~kcHandleList() override;
    kcHandleList(const kcHandleList&) = delete;
    kcHandleList& operator=(const kcHandleList&) = delete;

    void Serialize(Archive&) override {}
    // Whether the object's geometry is as the handles were built from (answered by vectors).
    virtual bool IsPristine() const { return false; }
    // MoveBy of every selected handle.
    virtual void MoveSelectedBy(double dx, double dy);
    virtual void DrawAll(IKorvaneGraphicsView* view, bool xorMode);
    virtual void SavePositions();
    virtual void RestorePositions();
    // Forgets the object and deletes the handles.
    virtual void Detach();
    // The handle nearest the point, none when it lies farther than the tolerance.
    virtual kcHandle* FindNearest(const gePoint2& point, double tolerance);

    kcCadObject* GetObject() const { return m_object; }
    // Takes the handle at the tail.
    void AddHandle(std::unique_ptr<kcHandle> handle);
    size_t GetCount() const { return m_handles.size(); }
    // None outside 0 to count - 1.
    kcHandle* HandleAt(int index) const;
    // -1 when absent.
    int IndexOf(const kcHandle* handle) const;
    kcHandle* FirstSelected() const;
    bool HasSeveralSelected() const;
    void DeselectAll();
    // The box of the positions of every handle, or of the selected ones.
    void GetBounds(geBox2& box, bool selectedOnly) const;

protected:
    void DeleteHandles() { m_handles.clear(); }

private:
    std::vector<std::unique_ptr<kcHandle>> m_handles;
    kcCadObject* m_object;
};
