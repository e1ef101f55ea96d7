#pragma once
// utSubclassWnd: an object that watches and filters the messages of a window it does not own.
// Any number of them can hook one window; they form a chain, newest first, and the window's own
// procedure runs last. utSubclassWndMap gives each hooked window's first hook. A window is known
// by an abstract key (utHookableWindow), which the platform layer implements: app/qt/ gives each
// hooked widget one event filter that feeds its events through utSubclassWnd::Dispatch.
//
// kcHookWnd, the rulers' hook class, is the same chain; its hover tracking is the cursor-inside
// flag kept from the window's enter and leave messages.

#include <cstdint>
#include <functional>
#include <map>

// A window's procedure: the message, its two parameters, the result.
using utWindowProc = std::function<intptr_t(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// Messages the chain itself looks at.
namespace utHookMessage {
inline constexpr uint32_t Enter = 10; // the cursor came over the window
inline constexpr uint32_t Leave = 11; // and left it
// The window's final destroy message: every hook is taken out before its procedure sees it.
inline constexpr uint32_t FinalDestroy = 0x7FFF0082;
} // namespace utHookMessage

// The platform's side of a window that can be hooked.
class utHookableWindow {
public:
    virtual ~utHookableWindow() = default;
    // Routes every message of the window through utSubclassWnd::Dispatch; answers the procedure
    // the window had.
    virtual utWindowProc InstallHookProc() = 0;
    // Puts the window's own procedure back: no more messages reach Dispatch.
    virtual void RestoreProc(utWindowProc previous) = 0;
};

class utSubclassWnd {
public:
    utSubclassWnd() = default;
    virtual ~utSubclassWnd();
    utSubclassWnd(const utSubclassWnd&) = delete;
    utSubclassWnd& operator=(const utSubclassWnd&) = delete;

    // With a window: this hook becomes its first, the one that was first its next. With none: a
    // hooked object is taken out. True.
    virtual bool HookWindow(utHookableWindow* window);
    // The default passes the message on: to the next hook, or at the end of the chain to the
    // window's own procedure. A derived class calls it for what it does not handle.
    virtual intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam);

    bool Unhook() { return HookWindow(nullptr); }
    utHookableWindow* GetWindow() const { return m_window; }
    bool IsHooked() const { return m_window != nullptr; }
    // Hover: while tracking, whether the cursor is over the window (from its enter and leave
    // messages). Stopping clears the flag.
    bool StartHoverTracking();
    void StopHoverTracking();
    bool IsCursorInside() const { return m_inside; }

    // The common hook procedure, for every message of a hooked window.
    static intptr_t Dispatch(utHookableWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The message being dispatched now (nested dispatches each see their own).
    struct Message {
        utHookableWindow* window = nullptr;
        uint32_t message = 0;
        uintptr_t wParam = 0;
        intptr_t lParam = 0;
    };
    static const Message& CurrentMessage();

private:
    friend class utSubclassWndMap;
    utHookableWindow* m_window = nullptr;
    utWindowProc m_previous;
    utSubclassWnd* m_next = nullptr;
    bool m_tracking = false;
    bool m_inside = false;
};

using kcHookWnd = utSubclassWnd;

// Each hooked window's first hook; one for the process.
class utSubclassWndMap {
public:
    static utSubclassWndMap& Instance();
    utSubclassWnd* Lookup(utHookableWindow* window) const;
    // Takes the hook out of its window's chain; the last one out puts the window's procedure back.
    void Remove(utSubclassWnd* hook);

private:
    friend class utSubclassWnd;
    std::map<utHookableWindow*, utSubclassWnd*> m_first;
};
