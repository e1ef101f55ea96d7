#pragma once
// Message boxes go to one installed handler. The program installs a Qt box; tests install a
// RecordingMessageHandler; until anything is installed, StderrMessageHandler prints the box and
// answers its default button.

#include <deque>
#include <string>
#include <vector>

#include "platform/WindowHandle.h"

// Box styles and answers keep the platform's numeric values, which callers compare against.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// The answer a box gives when nobody is there to press a button: its default button.
int DefaultAnswer(unsigned flags);

class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    // Shows one box and returns the button pressed. parent may be null.
    virtual int Show(WindowHandle parent, const std::string& text, const std::string& caption, unsigned flags) = 0;
    // Shows one box with a check box of checkText below the text ("do not show again"): checked
    // gives the box's first state and comes back as the user left it. A handler without such a
    // box shows the plain one and leaves checked as it was.
    virtual int ShowWithCheck(WindowHandle parent, const std::string& text, const std::string& caption, unsigned flags,
                              const std::string& checkText, bool& checked)
    {
        (void)checkText;
        (void)checked;
        return Show(parent, text, caption, flags);
    }
};

// Prints "caption: text" to stderr and answers the default button.
class StderrMessageHandler : public MessageHandler {
public:
    int Show(WindowHandle parent, const std::string& text, const std::string& caption, unsigned flags) override;
};

// Records every box; answers from a queue, else the default button. A box with a check box takes
// its state from a queue of its own, else leaves it as it came.
class RecordingMessageHandler : public MessageHandler {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned flags;
        WindowHandle parent = nullptr;
        std::string checkText; // empty for a box without a check box
    };
    int Show(WindowHandle parent, const std::string& text, const std::string& caption, unsigned flags) override;
    int ShowWithCheck(WindowHandle parent, const std::string& text, const std::string& caption, unsigned flags,
                      const std::string& checkText, bool& checked) override;
    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    void QueueCheck(bool checked) { m_checks.push_back(checked); }
    const std::vector<Box>& Boxes() const { return m_boxes; }
    void Clear()
    {
        m_boxes.clear();
        m_answers.clear();
        m_checks.clear();
    }

private:
    std::vector<Box> m_boxes;
    std::deque<int> m_answers;
    std::deque<bool> m_checks;
};

// Installs the handler (not owned; null restores the stderr handler) and returns the previous one.
MessageHandler* InstallMessageHandler(MessageHandler* handler);
MessageHandler& GetMessageHandler();
