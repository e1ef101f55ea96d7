#pragma once
// kcInspectTool: a select tool that selects nothing. It snaps the cursor, finds the vector under
// it and hands every mouse and key event to one receiver, which decides what a click means (the
// extend form, the dimension modes). The receiver's slots below are fixed: the dimensioning tool
// derives from this tool and its modes are receivers.

#include <cstdint>

#include "document/kcCadTool.h"
#include "platform/Guid.h"

class kcCadLayerManager;
class kcInspectTool;
class kdSpan;

// The vector under the cursor: nil GUID when there is none.
struct kcInspectHit {
    GUID object{};
    const kdSpan* span = nullptr; // not owned
    double parameter = 0.0;
    uint8_t spanType = 0;

    bool IsEmpty() const { return object.IsNull(); }
};

struct kcInspectEvent {
    kcCadLayerManager* layers = nullptr;
    kcICadView* view = nullptr;
    uint32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    gePoint2 point; // after snapping
    kcInspectHit hit;
};

struct kcInspectKeyEvent {
    kcICadView* view = nullptr;
    int key = 0;
    int repeat = 0;
    uint32_t flags = 0;
    int32_t x = 0;
    int32_t y = 0;
    double jobX = 0.0;
    double jobY = 0.0;
};

class kcIInspectToolReceiver {
public:
    kcIInspectToolReceiver() = default;
    kcIInspectToolReceiver(const kcIInspectToolReceiver&) = delete;
    kcIInspectToolReceiver& operator=(const kcIInspectToolReceiver&) = delete;
    // Detaches itself when it is still its tool's receiver.
    virtual ~kcIInspectToolReceiver();
    virtual void OnToolActivated() {}
    virtual void OnToolDeactivated() {}
    virtual void OnMouseMove(const kcInspectEvent& event) { (void)event; }
    virtual void OnLButtonDown(const kcInspectEvent& event) { (void)event; }
    virtual void OnLButtonUp(const kcInspectEvent& event) { (void)event; }
    virtual void OnRButtonDown(const kcInspectEvent& event) { (void)event; }
    virtual void OnRButtonUp(const kcInspectEvent& event) { (void)event; }
    virtual void OnKeyDown(const kcInspectKeyEvent& event) { (void)event; }
    // Whether the cursor may jump to a snap point of that code.
    virtual bool AcceptSnapPoint(const gePoint2& point, int snapCode)
    {
        (void)point, (void)snapCode;
        return true;
    }
    // Whether the cursor may jump to the point found on a vector.
    virtual bool AcceptVectorHit(const gePoint2& point, const kcInspectHit& hit)
    {
        (void)point, (void)hit;
        return true;
    }
    // The point constraint snaps align with; unset for none.
    virtual gePoint2 GetReferencePoint() { return {}; }

    kcInspectTool* GetTool() const { return m_tool; }

private:
    friend class kcInspectTool;
    kcInspectTool* m_tool = nullptr;
};

class kcInspectTool : public kcSelectTool {
public:
    static constexpr int kCursorVector = 314;

    kcInspectTool(std::string name, KorvaneCadDoc* document, std::string className = "kcInspectTool");
    ~kcInspectTool() override;

    // Detaches the previous receiver and attaches the new one (none for none); answers the
    // previous one.
    kcIInspectToolReceiver* SetReceiver(kcIInspectToolReceiver* receiver);
    kcIInspectToolReceiver* GetReceiver() const { return m_receiver; }

    bool Activate(kcICadView* view) override;
    void Deactivate(kcICadView* view) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;
    bool IsSelectionTool() const override { return false; }

    const kcInspectEvent& GetEvent() const { return m_event; }
    const kcInspectKeyEvent& GetKeyEvent() const { return m_keyEvent; }
    int GetCursorInUse() const { return m_cursorInUse; }

protected:
    // Snaps the point and finds the vector under it, for the receiver's event.
    void UpdateEvent(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point);

private:
    // A button event to the receiver: a press captures the mouse, a release lets it go.
    void Dispatch(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point, bool press,
                  void (kcIInspectToolReceiver::*slot)(const kcInspectEvent&));

    kcIInspectToolReceiver* m_receiver = nullptr;
    kcInspectEvent m_event;
    kcInspectKeyEvent m_keyEvent;
    int m_cursorInUse = kCursorArrow;
};
