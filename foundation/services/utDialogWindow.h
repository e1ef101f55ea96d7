#pragma once
// The window of a form as the form's own logic sees it: its child controls by control id. A form
// (utTaskPanelDlg) never touches a toolkit; it enables, shows, labels, checks and fills its controls
// through this interface, which the user interface implements over real widgets and tests implement
// with a recording fake (testsupport/FakeDialogWindow.h). Control ids are the dialog template's
// (utDialogTemplate.h), which the fake, built from it, holds the form to.
//
// Calls naming an id the window does not hold are ignored, and reads of one answer the neutral
// value (enabled, visible, empty text, unchecked, no items, no selection, position 0).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A rectangle in a form's client coordinates (pixels, y down); right and bottom are exclusive.
struct utRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    void Offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    bool operator==(const utRect&) const = default;
};

// Kinds of child control, as far as the form base and the dialog templates (utDialogTemplate.h)
// tell them apart.
enum class utControlKind {
    Other,
    Button,   // push buttons, including the program's own task-panel buttons
    CheckBox, // two- or three-state
    RadioButton,
    GroupBox, // the themed frames
    Static,   // texts, bold headings, and statics that show a bitmap
    Edit,     // text and number edits
    ComboBox,
    ListBox,
    ListControl, // multi-column lists
    Slider,
    ColourPicker,
    Spin,     // the arrows beside a number edit
    Custom,   // a control of the program's own, drawn by the class its template names
    Tab,      // a row of tabs: its rows are the tabs' names, its selection the tab shown
    Progress, // a progress bar: range and position
    Swatch,   // a flat button showing a colour the form sets; a click is a plain click
};

// One child control of a form's window, as the window lists them for the form's initialisation.
struct utDialogChild {
    int id = -1; // -1: a control without an id
    utControlKind kind = utControlKind::Other;
    utRect rect;
    bool visible = true;
    bool showsBitmap = false; // a static that shows a bitmap (it becomes one of the form's images)
    // A push button of the program's own (utControlStyle::TaskPanelButton): in a framed form it
    // takes the form's button colour.
    bool taskPanelButton = false;
};

// Notification codes a window hands to utTaskPanelDlg::OnCommand with the control's id.
enum class utNotify {
    Clicked,    // a button, check box or radio button was pressed
    SelChange,  // the selection of a list or combo box changed
    EditChange, // the text of an edit changed
    KillFocus,  // an edit lost the focus
    Scroll,     // a slider moved
    SetFocus,   // an edit got the focus
    SpinUp,     // the up arrow of an up-down control was pressed (a delta of -1)
    SpinDown,   // its down arrow (a delta of +1)
    // A slider settled: a line, page or end step (keys, wheel) moved it, the value already set.
    SliderStep,
    // A slider let go of the mouse after a press (the nice slider's released capture).
    SliderReleased,
};

class utIDialogWindow {
public:
    virtual ~utIDialogWindow() = default;

    // The child controls in z-order (the order of the dialog template).
    virtual std::vector<utDialogChild> Children() const = 0;
    // One child by its id, as Children() gives it; none for an id the window lacks. A window with
    // an index of its controls answers without the walk.
    virtual std::optional<utDialogChild> Child(int id) const
    {
        for (const utDialogChild& child : Children())
            if (child.id == id)
                return child;
        return std::nullopt;
    }
    virtual bool HasControl(int id) const = 0;
    // The control's rectangle now, in the form's client coordinates; empty for an id the window
    // lacks. A window whose controls move answers their current places.
    virtual utRect GetControlRect(int id) const
    {
        for (const utDialogChild& child : Children())
            if (child.id == id)
                return child.rect;
        return {};
    }
    // Moves and sizes a control (rect in client pixels, as GetControlRect answers). A window that
    // cannot move its controls ignores it.
    virtual void MoveControl(int id, const utRect& rect)
    {
        (void)id;
        (void)rect;
    }
    // The client area, from (0, 0); empty for a window that cannot tell.
    virtual utRect GetClientRect() const { return {}; }

    virtual void EnableControl(int id, bool enable) = 0;
    virtual bool IsControlEnabled(int id) const = 0;
    virtual void ShowControl(int id, bool show) = 0;
    virtual bool IsControlVisible(int id) const = 0;
    virtual void SetReadOnly(int id, bool readOnly) = 0;
    virtual void SetFocus(int id) = 0;

    // The caption of a button or static, the text of an edit, the edit part of a combo box (UTF-8).
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual std::string GetControlText(int id) const = 0;

    // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate (three-state boxes).
    virtual void SetCheck(int id, int state) = 0;
    virtual int GetCheck(int id) const = 0;

    // List boxes, combo boxes and list controls: rows of text (a list control's first column), each
    // with a number of the caller's. Indices count from 0; -1 is no selection.
    virtual void ResetContent(int id) = 0;
    virtual int AddString(int id, const std::string& text) = 0;               // the new row's index
    virtual int InsertString(int id, int index, const std::string& text) = 0; // index -1 appends
    virtual bool DeleteString(int id, int index) = 0;
    virtual int GetCount(int id) const = 0;
    virtual std::string GetItemText(int id, int index) const = 0;
    virtual void SetItemText(int id, int index, int column, const std::string& text) = 0;
    virtual std::string GetItemText(int id, int index, int column) const = 0;
    virtual void SetItemData(int id, int index, std::intptr_t data) = 0;
    virtual std::intptr_t GetItemData(int id, int index) const = 0;
    virtual void SetCurSel(int id, int index) = 0;
    virtual int GetCurSel(int id) const = 0;
    // List boxes and list controls: the row's picture, a 16 x 16 bitmap resource (0: none). A
    // window without pictures, or a bitmap not registered, shows none.
    virtual void SetItemImage(int id, int index, int bitmapId)
    {
        (void)id;
        (void)index;
        (void)bitmapId;
    }

    // Sliders and spin controls.
    virtual void SetRange(int id, int low, int high) = 0;
    virtual void SetPos(int id, int position) = 0;
    virtual int GetPos(int id) const = 0;
    // Slider edits (number edits of class "utSliderEdit"): the values the field's drop-down slider
    // runs through, from minimum to maximum by step, in the field's own numbers (SetRange's whole
    // positions cannot say 0 to 80 by 0.2). A window without slider edits ignores it.
    virtual void SetValueRange(int id, double minimum, double step, double maximum)
    {
        (void)id;
        (void)minimum;
        (void)step;
        (void)maximum;
    }

    // Colour pickers: a 32-bit colour, red in the low byte.
    virtual void SetColour(int id, std::uint32_t colour) = 0;
    virtual std::uint32_t GetColour(int id) const = 0;

    // Repaints part of the form (erasing its background first when asked).
    virtual void InvalidateRect(const utRect& rect, bool erase) = 0;
    // Queues a command to the form itself, as a click on the control with that id would.
    virtual void PostCommand(int id) = 0;
    // Makes the button the dialog's default push button (the one Enter presses): the old default
    // loses that style first. Answers the id of the old default, 0 for none.
    virtual int SetDefaultButton(int id) = 0;
    // Ends the modal dialog the window is shown in with that answer; a window shown otherwise
    // ignores it.
    virtual void EndDialog(int answer) { (void)answer; }
};

// Keeps a form's controls at their distances to the client edges while the form is resized. The
// edges each control keeps are data: a table of control ids and modes.
class utEdgeLayout {
public:
    enum Mode {
        kStretch,      // left, right and bottom distances kept, and the top: grows both ways
        kLeftBottom,   // left position, size and bottom distance kept
        kStretchWidth, // left, right and bottom distances kept, height kept
        kRightBottom,  // size, right and bottom distances kept
    };
    struct Entry {
        int id = 0;
        Mode mode = kLeftBottom;
    };

    // Records each listed control's distances to the window's client edges as they are now.
    // Controls the window lacks are left out.
    void Record(const utIDialogWindow& window, const std::vector<Entry>& table)
    {
        m_items.clear();
        const utRect client = window.GetClientRect();
        if (client.Width() <= 0 || client.Height() <= 0)
            return;
        for (const Entry& entry : table) {
            if (!window.HasControl(entry.id))
                continue;
            const utRect rect = window.GetControlRect(entry.id);
            m_items.push_back(
                {entry, rect, rect.left - client.left, client.right - rect.right, client.bottom - rect.bottom});
        }
    }

    // Moves the recorded controls for a client area of that size; nothing before Record.
    void Apply(utIDialogWindow& window, int width, int height) const
    {
        for (const Item& item : m_items) {
            const int w = item.rect.Width(), h = item.rect.Height();
            utRect rect = item.rect;
            rect.bottom = height - item.bottom;
            switch (item.entry.mode) {
            case kStretch:
                rect.left = item.left;
                rect.right = width - item.right;
                rect.top = item.rect.top;
                break;
            case kLeftBottom:
                rect.left = item.left;
                rect.right = rect.left + w;
                rect.top = rect.bottom - h;
                break;
            case kStretchWidth:
                rect.left = item.left;
                rect.right = width - item.right;
                rect.top = rect.bottom - h;
                break;
            case kRightBottom:
                rect.right = width - item.right;
                rect.left = rect.right - w;
                rect.top = rect.bottom - h;
                break;
            }
            // A client area smaller than the recorded one never turns a control inside out.
            rect.right = std::max(rect.right, rect.left);
            rect.bottom = std::max(rect.bottom, rect.top);
            window.MoveControl(item.entry.id, rect);
        }
    }

    bool IsRecorded() const { return !m_items.empty(); }

private:
    struct Item {
        Entry entry;
        utRect rect; // as recorded
        int left = 0, right = 0, bottom = 0;
    };
    std::vector<Item> m_items;
};
