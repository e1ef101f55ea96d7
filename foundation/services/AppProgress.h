#pragma once
// Long operations as the application sees them: the progress interface they poll and report
// through, the progress window the application shows for them, and the scope that marks the
// application busy while one runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/WindowHandle.h"

// The progress interface of long operations. Each call answers false when the user cancelled.
class utProgressBar {
public:
    virtual ~utProgressBar();
    virtual bool SetPercentProgress(int percent) = 0;
    virtual bool StepProgress() = 0;
    virtual bool IsCancelled() = 0;
    virtual void SetText(const std::string& text, bool redraw) = 0;
};

// The progress window of a long calculation: an indicator and a Cancel button. Through the
// progress interface SetPercentProgress sets the percentage and IsCancelled reports whether
// Cancel was clicked.
class utProgressWindow : public utProgressBar {
public:
    // Sets the range; false when the window does not exist.
    virtual bool SetRange(int low, int high, int step, bool keepPosition, bool redraw) = 0;
    // Clamps the position to the range and sets it.
    virtual void SetPosition(int position, bool redraw) = 0;
    // Advances a moving indicator by the time elapsed since its last step.
    virtual void Step() = 0;
    // Dispatches the window's pending messages, noting a click on Cancel.
    virtual void PumpMessages() = 0;
};

struct utProgressWindowHooks {
    // Makes a window in moving-indicator mode: title, the switch handed to the window's creation,
    // whether the indicator bounces between the ends, and the animation time in milliseconds.
    std::function<std::unique_ptr<utProgressWindow>(const std::string& title, bool createSwitch, bool pingPong,
                                                    int animationTime)>
        create;
};

// Replaces the installed hooks and returns the old ones.
utProgressWindowHooks InstallProgressWindowHooks(utProgressWindowHooks hooks);
// A new progress window; none until the application installs the hook, or when it cannot make one.
std::unique_ptr<utProgressWindow> CreateProgressWindow(const std::string& title, bool createSwitch, bool pingPong,
                                                       int animationTime);

// The job file's load and save progress window, as the application installs it while a job file
// is read or written.
struct utFileProgressHooks {
    // Steps the window and pumps pending messages.
    std::function<void()> step;
};
// Replaces the installed hooks and returns the old ones.
utFileProgressHooks InstallFileProgressHooks(utFileProgressHooks hooks);
// Advances the file progress window by one step; nothing when none is open. Readers and writers
// of the job file's parts call it as they go.
void StepFileProgress();

// What the toolpath code asks of the application shell while the job changes or a long
// operation waits on the user interface.
struct utAppHooks {
    std::function<void()> setActiveDocumentModified; // marks the open job modified
    // Dispatches the window messages that are waiting; false when one of them ends the application.
    std::function<bool()> pumpMessages;
    std::function<void()> postQuit; // hands the end of the application on to the main loop
    // Whether a key (a virtual-key code: kKeyShift, kKeyControl) is held down at this moment.
    std::function<bool(int key)> isKeyDown;
    std::function<void()> closeToolpathForm; // closes the form of the toolpath toolbox
    // With false the 3D view shows the job flat instead of wrapped around the rotary axis.
    std::function<void(bool rotary)> setRotaryDisplay;
};

// Virtual-key codes of IsKeyDown.
inline constexpr int kKeyShift = 0x10;
inline constexpr int kKeyControl = 0x11;
// Replaces the installed hooks and returns the old ones.
utAppHooks InstallAppHooks(utAppHooks hooks);
// What the forms ask of the application shell beyond the job: a tone (closing the toolbox's form is
// an application hook).
struct utShellHooks {
    std::function<void(int hertz, int milliseconds)> beep;
};
// Replaces the installed hooks and returns the old ones.
utShellHooks InstallShellHooks(utShellHooks hooks);
// Does nothing until the application installs its hook.
void Beep(int hertz, int milliseconds);
// Marks the open job modified; nothing until installed.
void SetActiveDocumentModified();
// Dispatches the waiting window messages; true (nothing to do) until installed. When the pump meets
// the end of the application it is posted on again and false is answered.
bool PumpWaitingMessages();
// Whether the key is held down; false (no key) until installed.
bool IsKeyDown(int key);
// Closes the toolpath toolbox's form; nothing until installed.
void CloseToolpathForm();
// Switches the 3D view between wrapped and flat display; nothing until installed.
void SetRotaryDisplay(bool rotary);

// The application's count of running long operations; above zero the user interface refuses commands.
int GetWorkingCount();
// True while the working count is above zero (a long operation runs).
bool IsWorking();
// Raises (true) or lowers the working count by one. Its edges go to the window hooks'
// workingChanged (AppMainWindow.h): true at 0 -> 1, false at 1 -> 0. A count that would go below
// zero stays 0, shows "Internal Error: Working count went negative" and tells no edge. Answers the
// new count.
int ChangeWorkingCount(bool raise);
inline constexpr const char* kWorkingCountNegative = "Internal Error: Working count went negative";

// Scope of a long operation: sets the caller's one-byte flag to 1, disables the window and raises
// the working count; Cancel (run by the destructor too, so also when an exception unwinds the
// scope) undoes all three, once. Cancel resets a flag holding 1 to 0, leaves one holding 0, and
// reports one holding anything else (kWorkingFlagDamaged, a plain box) and leaves it. Flag and
// window are the caller's and must outlive the scope.
class utWorkingFlag {
public:
    explicit utWorkingFlag(uint8_t* flag = nullptr, WindowHandle window = nullptr);
    ~utWorkingFlag();
    utWorkingFlag(const utWorkingFlag&) = delete;
    utWorkingFlag& operator=(const utWorkingFlag&) = delete;
    void Cancel();

private:
    uint8_t* m_flag;
    WindowHandle m_window;
    bool m_active = true;
};
inline constexpr const char* kWorkingFlagDamaged =
    "Internal Error: (utWorkingFlag::Cancel) Please Save your Work and restart the program!";
