#pragma once
// The application's main window as the libraries see it: the parent of their message boxes and
// the window a long operation disables. Until the application installs its hooks there is no
// window and enabling one does nothing.

#include <functional>
#include <memory>

#include "platform/WindowHandle.h"

struct utWindowHooks {
    std::function<WindowHandle()> mainWindow;                           // the main window, or null
    std::function<void(WindowHandle window, bool enable)> enableWindow; // enables or disables a window
    std::function<void(int command)> postCommand;                       // queues a command message to the main window
    // The busy count's edges (ChangeWorkingCount): true when it rises from 0, false when it falls
    // back to 0. The main frame keeps the focus and disables its panes, then enables them and gives
    // the focus back.
    // (Given a default so that the older three-member initialisers stay as they are.)
    std::function<void(bool busy)> workingChanged = {};
};

// Replaces the installed hooks (empty members fall back to the defaults) and returns the old ones.
utWindowHooks InstallWindowHooks(utWindowHooks hooks);

WindowHandle GetMainWindow(); // null until the application installs one
// Enables or disables a window through the installed hook; nothing for a null window.
void EnableAppWindow(WindowHandle window, bool enable);
// Queues a command to the main window; false (nothing posted) while there is no main window.
bool PostMainWindowCommand(int command);

// A form that a toolbox shows: the task-panel forms derive from it, so that the toolbox can own
// one without knowing its kind.
class utToolboxForm {
public:
    virtual ~utToolboxForm() = default;
};

// The main window's toolpath toolbox: the simulation's step mode enables it again around each
// step while the busy state has it disabled, and editing a toolpath shows its form there.
struct utToolboxHooks {
    std::function<void(bool enable)> enableToolpathToolbox;
    // Removes the shown form and deletes every command group of the toolbox.
    std::function<void()> removeAll;
    // Removes the shown form (the toolbox refuses while a long operation runs).
    std::function<void()> removeForm;
    // Fills the toolbox with its command groups again.
    std::function<void()> buildToolpathToolbox;
    // Shows the form (which the toolbox then owns) with its dialog template, caption text and
    // icon, in place of a shown form.
    std::function<void(std::unique_ptr<utToolboxForm> form, int templateId, int captionId, int iconId)> showForm;
};

// Replaces the installed hooks and returns the old ones.
utToolboxHooks InstallToolboxHooks(utToolboxHooks hooks);
// Each of these does nothing until the application installs its hook; ShowToolpathForm then
// deletes the form.
void EnableToolpathToolbox(bool enable);
void RemoveAllFromToolpathToolbox();
void RemoveToolpathToolboxForm();
void BuildToolpathToolbox();
void ShowToolpathForm(std::unique_ptr<utToolboxForm> form, int templateId, int captionId, int iconId);
