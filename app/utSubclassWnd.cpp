/*
 * Puts a chain of message filters in front of a window's own procedure. Dispatch finds the
 * window's newest hook in the map and calls its WindowProc, which by default passes the message
 * along m_next until the oldest hook calls the stored procedure. HookWindow adds a hook at the
 * front, and Remove can take one out from any place in the chain.
 */
#include "app/utSubclassWnd.h"

namespace {

utSubclassWnd::Message& Current()
{
    static thread_local utSubclassWnd::Message message;
    return message;
}

} // namespace

utSubclassWnd::~utSubclassWnd()
{
    // A hook destroyed while still in a chain would leave a dangling pointer in the map or in the
    // hook before it.
    if (m_window)
        utSubclassWndMap::Instance().Remove(this);
}

bool utSubclassWnd::HookWindow(utHookableWindow* window)
{
    StopHoverTracking();
    utSubclassWndMap& map = utSubclassWndMap::Instance();
    // Must come before the lookup: hooking the same window again could otherwise find this object
    // as the first and link it to itself.
    if (m_window)
        map.Remove(this);
    if (!window)
        return true;
    utSubclassWnd* first = map.Lookup(window);
    m_next = first;
    // Only the first hook installs the procedure. Later ones copy it, so whichever hook is left at
    // the end can call it and give it back.
    m_previous = first ? first->m_previous : window->InstallHookProc();
    map.m_first[window] = this;
    m_window = window;
    return true;
}

intptr_t utSubclassWnd::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // The flag is kept here, so a derived class that handles Enter or Leave without calling this
    // leaves it unchanged. The message is still passed on.
    if (m_tracking && (message == utHookMessage::Enter || message == utHookMessage::Leave))
        m_inside = message == utHookMessage::Enter;
    if (m_next)
        return m_next->WindowProc(message, wParam, lParam);
    return m_previous ? m_previous(message, wParam, lParam) : 0;
}

bool utSubclassWnd::StartHoverTracking()
{
    if (!m_window)
        return false;
    m_tracking = true;
    return true;
}

void utSubclassWnd::StopHoverTracking()
{
    m_tracking = false;
    m_inside = false;
}

const utSubclassWnd::Message& utSubclassWnd::CurrentMessage() { return Current(); }

intptr_t utSubclassWnd::Dispatch(utHookableWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // A handler may cause another dispatch on this thread, so the outer message is put back at the
    // end.
    const Message saved = Current();
    Current() = {window, message, wParam, lParam};
    intptr_t result = 0;
    utSubclassWndMap& map = utSubclassWndMap::Instance();
    utSubclassWnd* first = map.Lookup(window);
    if (!first) {
        result = 0;
    } else if (message == utHookMessage::FinalDestroy) {
        // The window goes: all hooks out first, then its own procedure sees the message.
        const utWindowProc previous = first->m_previous;
        // Each pass takes out the current first hook, so an override of HookWindow must still call
        // the base for the loop to end. The procedure was copied beforehand because removal clears
        // m_previous.
        while (utSubclassWnd* hook = map.Lookup(window))
            hook->HookWindow(nullptr);
        result = previous ? previous(message, wParam, lParam) : 0;
    } else {
        result = first->WindowProc(message, wParam, lParam);
    }
    Current() = saved;
    return result;
}

utSubclassWndMap& utSubclassWndMap::Instance()
{
    static utSubclassWndMap map;
    return map;
}

utSubclassWnd* utSubclassWndMap::Lookup(utHookableWindow* window) const
{
    const auto it = m_first.find(window);
    return it == m_first.end() ? nullptr : it->second;
}

void utSubclassWndMap::Remove(utSubclassWnd* hook)
{
    utHookableWindow* window = hook->m_window;
    const auto it = m_first.find(window);
    if (it != m_first.end()) {
        if (it->second == hook) {
            if (hook->m_next) {
                it->second = hook->m_next;
            } else {
                m_first.erase(it);
                window->RestoreProc(hook->m_previous);
            }
        } else {
            // The links run one way, so the predecessor has to be searched for: taking B out of A,
            // B, C makes A point to C.
            for (utSubclassWnd* h = it->second; h; h = h->m_next)
                if (h->m_next == hook) {
                    h->m_next = hook->m_next;
                    break;
                }
        }
    }
    // Cleared last, since the steps above still need the window, the procedure and the next link.
    hook->m_window = nullptr;
    hook->m_previous = nullptr;
    hook->m_next = nullptr;
}
