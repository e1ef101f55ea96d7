/*
 * Decides which MessageHandler receives a message box and provides two that answer without a
 * window. GetMessageHandler prefers the calling thread's handler, then the process-wide one, then
 * the one that prints to stderr. The installers keep bare pointers, so a handler must outlive its
 * installation.
 */
#include "platform/MessageBox.h"
#include "platform/ThreadMessageHandler.h"

#include <atomic>
#include <cstdio>

namespace {

StderrMessageHandler g_stderrHandler;
std::atomic<MessageHandler*> g_handler{nullptr};
thread_local MessageHandler* t_handler = nullptr;

} // namespace

// The flags' type picks the row and their default-button bits the column: MB_YESNOCANCEL with the
// second button as default gives which = 1 and so IDNO.
int DefaultAnswer(unsigned flags)
{
    static const int buttons[][3] = {
        {IDOK, 0, 0},                 // MB_OK
        {IDOK, IDCANCEL, 0},          // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE}, // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},      // MB_YESNOCANCEL
        {IDYES, IDNO, 0},             // MB_YESNO
        {IDRETRY, IDCANCEL, 0},       // MB_RETRYCANCEL
    };
    const unsigned type = flags & MB_TYPEMASK;
    if (type >= sizeof buttons / sizeof buttons[0])
        return IDOK;
    const unsigned which = (flags & MB_DEFMASK) >> 8;
    // A default beyond the box's buttons falls back to the first, as a box does.
    if (which < 3 && buttons[type][which] != 0)
        return buttons[type][which];
    return buttons[type][0];
}

int StderrMessageHandler::Show(WindowHandle, const std::string& text, const std::string& caption, unsigned flags)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return DefaultAnswer(flags);
}

// Scripted answers are used in order and not checked against the box's buttons.
int RecordingMessageHandler::Show(WindowHandle parent, const std::string& text, const std::string& caption,
                                  unsigned flags)
{
    m_boxes.push_back({text, caption, flags, parent, {}});
    if (m_answers.empty())
        return DefaultAnswer(flags);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

int RecordingMessageHandler::ShowWithCheck(WindowHandle parent, const std::string& text, const std::string& caption,
                                           unsigned flags, const std::string& checkText, bool& checked)
{
    const int answer = Show(parent, text, caption, flags);
    // Show has just appended this box, so back() is the right one.
    m_boxes.back().checkText = checkText;
    if (!m_checks.empty()) {
        checked = m_checks.front();
        m_checks.pop_front();
    }
    return answer;
}

// Never returns null, so the result can be used directly or passed back to restore the former
// state.
MessageHandler* InstallMessageHandler(MessageHandler* handler)
{
    MessageHandler* previous = g_handler.exchange(handler);
    return previous ? previous : &g_stderrHandler;
}

// Returns null when the thread had none; passing that back restores the fall-through to the
// process-wide handler.
MessageHandler* InstallThreadMessageHandler(MessageHandler* handler)
{
    MessageHandler* previous = t_handler;
    t_handler = handler;
    return previous;
}

MessageHandler* GetThreadMessageHandler() { return t_handler; }

MessageHandler& GetMessageHandler()
{
    if (t_handler)
        return *t_handler;
    // Loaded once, as another thread may swap the pointer between the test and the use.
    MessageHandler* handler = g_handler.load();
    return handler ? *handler : g_stderrHandler;
}
