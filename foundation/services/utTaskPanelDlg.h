#pragma once
// The base of every task-panel form (the toolpath, drawing and modelling forms, the simulation,
// position, save and summary panels) and of a few modal dialogs. A form is plain C++: it reaches
// its window only through utIDialogWindow, by control id, so its logic runs and is tested without
// a toolkit. The user interface makes the window, attaches it, calls OnInitDialog and hands every
// control notification to OnCommand; tests attach testsupport/FakeDialogWindow instead, built from
// the form's dialog template (utDialogTemplate.h) so that a wrong control id fails the test.
//
// Until a window is attached every control call goes to a window that holds no controls: calls do
// nothing and reads answer neutral values, so a form may be constructed and its data read and set
// before it is shown.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/utDialogWindow.h"
#include "platform/WindowHandle.h"

// One keyboard shortcut of a form: a key-down of `key` with Shift and Ctrl exactly as given posts
// `command` to the main window.
struct utAccelerator {
    std::uint32_t key = 0; // virtual-key code
    std::uint8_t shift = 0;
    std::uint8_t ctrl = 0;
    std::uint32_t command = 0;
};

// A bitmap static of the form's template, painted by the form itself and switched on and off by id.
struct utTaskPanelDlgImage {
    int id = 0;
    utRect rect;
    int state = 0;        // 0: not drawn
    bool inBox = false;   // its centre lies inside a group box, which paints it
    int clickCommand = 0; // 0: not clickable
};

// Moves a form's controls to and from the window: the form's DoDataExchange names, for each bound
// control, the member it shows. Loading writes members into controls; saving reads them back, and a
// number edit whose text is not a number fails the exchange (the member keeps its value).
class utDataExchange {
public:
    utDataExchange(utIDialogWindow& window, bool saving) : m_window(window), m_saving(saving) {}

    bool IsSaving() const { return m_saving; }
    bool Failed() const { return m_failedId != 0; }
    int FailedControl() const { return m_failedId; } // the first edit that held no number, or 0

    void Check(int id, int& state);
    void Check(int id, bool& checked);
    // A group of radio buttons: the index of the checked one, -1 when none is checked.
    void Radio(std::initializer_list<int> ids, int& index);
    void Text(int id, std::string& text);
    void Text(int id, int& value);
    void Text(int id, double& value); // written with 15 significant digits, read in the C locale
    void ComboIndex(int id, int& index);
    void Slider(int id, int& position);
    void Colour(int id, std::uint32_t& colour);

private:
    utIDialogWindow& m_window;
    bool m_saving;
    int m_failedId = 0;
};

// A toolbox owns the form it shows (utToolboxForm).
class utTaskPanelDlg : public utToolboxForm {
public:
    // templateId 0 makes a self-painted task-panel form; a dialog passes its template's id.
    explicit utTaskPanelDlg(int templateId = 0, WindowHandle parent = nullptr);
    virtual ~utTaskPanelDlg();
    utTaskPanelDlg(const utTaskPanelDlg&) = delete;
    utTaskPanelDlg& operator=(const utTaskPanelDlg&) = delete;

    int GetTemplateId() const { return m_templateId; }
    WindowHandle GetParentWindow() const { return m_parent; }

    // The window the form talks to; null detaches it. The form does not own it.
    void Attach(utIDialogWindow* window) { m_window = window; }
    bool HasWindow() const { return m_window != nullptr; }
    utIDialogWindow& Window() const;

    // Loads the controls from the members, registers the group boxes, turns every bitmap static
    // with an id into an image (hiding the static) and records the statics' regions for tooltips.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(utDataExchange& dx) { (void)dx; }
    // Saving reads the controls into the members (false when a number edit holds no number);
    // loading writes the members into the controls.
    bool UpdateData(bool save = true);

    // Enter and Esc never close a form.
    virtual void OnOK() {}
    virtual void OnCancel() {}
    // After a resize: repaints the whole form without erasing.
    virtual void OnSize(int width, int height);

    virtual void OnBackgroundColourChanged() {}
    // Rebuilds the form from the toolpath list (the simulation and save panels override it).
    virtual void Refresh() {}
    virtual void SetBackgroundColour(std::uint32_t colour);
    // The main refresh: enables and disables the controls and rewrites labels from the form's state.
    virtual bool UpdateControls() { return true; }
    // The tooltip of the static with that id; empty for none.
    virtual std::string GetImageToolTip(int id)
    {
        (void)id;
        return {};
    }

    // A control's notification: runs the handler mapped to (id, code). False when none is mapped.
    virtual bool OnCommand(int id, utNotify code = utNotify::Clicked);

    // The background colour, or 255 when none was set.
    std::uint32_t GetBackgroundColour() const;
    void SetButtonColour(std::uint32_t colour) { m_buttonColour = colour; }
    std::uint32_t GetButtonColour() const { return m_buttonColour; } // 0xFFFFFFFF: none

    // Shortcuts, in order of addition.
    void AddAccelerator(std::uint32_t key, bool ctrl, bool shift, std::uint32_t command);
    const std::vector<utAccelerator>& GetAccelerators() const { return m_accelerators; }
    // A key-down inside the form with the modifiers as they are now: the first shortcut that matches
    // posts its command to the main window and consumes the key (when there is no main window the
    // search ends). Esc while the application is busy is consumed too.
    bool PreTranslateKeyDown(std::uint32_t key, bool shiftDown, bool ctrlDown);

    // Painted images. SetImageState answers the old state, or 0 when no image has the id.
    int SetImageState(int id, int state, bool repaint = true);
    bool SetImageCommand(int id, int command);
    bool MoveImage(int id, int dx, int dy);
    const utTaskPanelDlgImage* FindImage(int id) const;
    const utTaskPanelDlgImage* ImageAt(int x, int y) const;
    const std::vector<utTaskPanelDlgImage>& GetImages() const { return m_images; }
    // Clicks on images: a press and release over the same clickable image posts its command.
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    // The tooltip for a point: that of the first static region holding it; empty for none.
    std::string ToolTipAt(int x, int y);

    // Flags a form sets in its constructor.
    bool IsSelfPainted() const { return m_selfPainted; }
    bool IsFramed() const { return m_framed; }
    void SetFramed(bool framed) { m_framed = framed; }
    bool IsFullHeight() const { return m_fullHeight; }
    void SetFullHeight(bool fullHeight) { m_fullHeight = fullHeight; }
    bool IsAutoDelete() const { return m_autoDelete; }
    void SetAutoDelete(bool autoDelete) { m_autoDelete = autoDelete; }
    // The toolbox that shows the form first removes its command groups and any shown form.
    bool GetClearToolbox() const { return m_clearToolbox; }
    void SetClearToolbox(bool clear) { m_clearToolbox = clear; }

protected:
    // Maps a control notification to a handler of the form; a later mapping replaces an earlier one.
    void MapCommand(int id, utNotify code, std::function<void()> handler);
    void MapCommand(int id, std::function<void()> handler) { MapCommand(id, utNotify::Clicked, std::move(handler)); }

private:
    struct StaticObjectBounds {
        int id;
        utRect rect;
    };

    utTaskPanelDlgImage* FindImageMutable(int id);

    int m_templateId;
    WindowHandle m_parent;
    utIDialogWindow* m_window = nullptr;
    bool m_fullHeight = false;
    bool m_selfPainted;
    bool m_framed = false;
    bool m_autoDelete = false;
    bool m_clearToolbox = false;
    std::uint32_t m_backgroundColour = 0xFFFFFFFFu;
    std::uint32_t m_buttonColour = 0xFFFFFFFFu;
    std::vector<utAccelerator> m_accelerators;
    std::vector<utTaskPanelDlgImage> m_images;
    std::vector<StaticObjectBounds> m_staticRegions;
    std::vector<utRect> m_groupBoxes;
    int m_pressedCommand = -1;
    std::map<std::pair<int, utNotify>, std::function<void()>> m_handlers;
};
