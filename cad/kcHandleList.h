#pragma once
// Node-editing handles: draggable points that stand for pieces of one drawing object while it is
// edited (its nodes, control points, span middles), and the list of them that the object makes
// for the node-editing tool (kcCadObject::CreateHandleList) and takes back when an edit is
// applied. Moves are relative to the positions at the last SavePositions. The list owns its
// handles, by value in one block (a list of a vector's 100,000 handles makes one allocation, not
// 100,000); the object is not owned. Storing either does nothing.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "platform/Archive.h"

class geBox2;
class kCursorHitInfo;
class kcCadObject;
class kcHandleList;

// The modifier bits of the flags the handles' menus and keys are given (the tools' mouse flags).
inline constexpr uint32_t kHandleShift = 0x04;
inline constexpr uint32_t kHandleControl = 0x08;

class kcHandle : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(kcHandle)
public:
    kcHandle() = default;
    kcHandle(const gePoint2& position, int32_t index) : position(position), savedPosition(position), index(index) {}
    kcHandle(const kcHandle&) = default;
    kcHandle& operator=(const kcHandle&) = default;
    ~kcHandle() override = default;

    void Serialize(Archive&) override {}
    // A square of half size 3 pixels, outline RGB(20, 120, 120); a selected handle drawn without
    // XOR is filled with RGB(200, 0, 0).
    virtual void Draw(IKorvaneGraphicsView* view, bool xorMode);
    // The position becomes the saved position plus (dx, dy).
    virtual void MoveBy(double dx, double dy, bool severalSelected, kcHandleList* list);
    virtual void SetSelected(bool on, kcHandleList* list, bool neighbours);
    virtual bool IsInsertPoint() const { return false; }
    // The handle's right-click menu at the pixel; true when it changed the object.
    virtual bool ShowContextMenu(kcHandleList* list, IKorvaneGraphicsView* view, uint32_t flags,
                                 const utPixelPoint& pixel, const gePoint2& point);
    // A key (virtual-key code) pressed over the handle; true when it changed the object.
    virtual bool OnKey(kcHandleList* list, IKorvaneGraphicsView* view, int key, uint32_t flags);

    // The position lies 1e-8 or more from the saved one.
    bool HasMoved() const
    {
        const double dx = position.x - savedPosition.x;
        const double dy = position.y - savedPosition.y;
        return dx * dx + dy * dy >= 1e-16;
    }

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
    // With more than one handle selected: every selected handle's x (alongX) or y becomes the
    // value, the other coordinate its saved one.
    virtual void AlignSelected(bool alongX, double value);
    virtual void DrawAll(IKorvaneGraphicsView* view, bool xorMode);
    virtual void SavePositions();
    virtual void RestorePositions();
    // Forgets the object and deletes the handles.
    virtual void Detach();
    virtual void Reserved() {}
    // The menu of the object's outline under a right click (the hit names the span); true when
    // it changed the object.
    virtual bool ShowSpanMenu(const kCursorHitInfo* hit, IKorvaneGraphicsView* view, uint32_t flags,
                              const utPixelPoint& pixel, const gePoint2& point);
    // A key pressed with the cursor on the outline; true when it changed the object.
    virtual bool OnSpanKey(const kCursorHitInfo* hit, IKorvaneGraphicsView* view, int key, uint32_t flags);
    // The handle nearest the point, none when it lies farther than the tolerance (a handle
    // exactly at the tolerance is found, at any zoom).
    virtual kcHandle* FindNearest(const gePoint2& point, double tolerance);
    // Merges the spans about the selected nodes; false when nothing changed.
    virtual bool DeleteSelectedNodes();
    // Smooths the selected nodes; false when nothing changed.
    virtual bool SmoothSelectedNodes();

    kcCadObject* GetObject() const { return m_object; }
    // A copy of the handle at the tail of a list of plain handles; nothing for a list whose class
    // keeps handles of its own kind.
    void AddHandle(const kcHandle& handle);
    size_t GetCount() const { return m_count; }
    // None outside 0 to count - 1.
    kcHandle* HandleAt(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_count ? &At(static_cast<size_t>(index)) : nullptr;
    }
    // -1 when absent (the handle's place in the block, found without a search).
    int IndexOf(const kcHandle* handle) const;
    kcHandle* FirstSelected() const;
    bool HasSeveralSelected() const;
    // The selected handle when exactly one is selected, else none (one pass).
    kcHandle* SoleSelected() const;
    void DeselectAll();
    // The box of the positions of every handle, or of the selected ones.
    void GetBounds(geBox2& box, bool selectedOnly) const;
    // Selects the handles inside the box (border included), every other one deselected first;
    // with toggle the others stay and a selected handle inside is deselected instead. True
    // when a handle inside the box changed.
    bool SelectInBox(const geBox2& box, bool toggle);

protected:
    // The list's handles become the block of a class of the list's own handle kind (kept by that
    // class, which calls this again whenever the block changes).
    template <class Handle> void SetHandleBlock(std::vector<Handle>& handles)
    {
        static_assert(std::is_base_of_v<kcHandle, Handle>);
        m_first = handles.empty() ? nullptr : static_cast<kcHandle*>(handles.data());
        m_stride = sizeof(Handle);
        m_count = handles.size();
        m_plain.clear();
    }
    // Forgets the handles (a class with a block of its own empties that itself).
    void DeleteHandles();
    kcHandle& At(size_t i) const
    {
        return *reinterpret_cast<kcHandle*>(reinterpret_cast<std::byte*>(m_first) + i * m_stride);
    }

private:
    // Handle i lies i strides after the first; every handle of a block is of one class, so its
    // kcHandle part lies at the same place in each.
    kcHandle* m_first = nullptr;
    size_t m_stride = sizeof(kcHandle);
    size_t m_count = 0;
    std::vector<kcHandle> m_plain;
    kcCadObject* m_object;
};
