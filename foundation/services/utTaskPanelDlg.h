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
//
// Painting stays here too: the window asks the form which colour each static and button takes
// (GetControlColour), and hands the form a painter for its background and images (Paint) and for
// the images a group box paints (PaintImagesInBox).
//
// Ownership. A toolbox owns the form it shows (KorvaneAppToolbox::ShowForm takes it); when the
// form is removed the toolbox destroys the form's window and then deletes the form, unless the form
// deletes itself (auto-delete: PostNcDestroy, run once the window is finally destroyed, deletes
// it). No toolkit parent owns a form: the window made for it holds a plain pointer and never
// deletes it, and the form holds its window only through Attach.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/utBitmapResource.h"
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

// How an image follows a control (utTaskPanelDlg::AnchorImage).
enum : int {
    kAnchorNone = 0,
    kAnchorLeft = 1,  // the image keeps its distance to the control's left edge
    kAnchorRight = 2, // ... to its right edge
};

// A bitmap static of the form's template, painted by the form itself and switched on and off by id.
struct utTaskPanelDlgImage {
    int id = 0; // the static's control id, also the id of its bitmap resource
    utRect rect;
    int state = 0;        // 0: not drawn
    bool inBox = false;   // its centre lies inside a group box, which paints it
    int clickCommand = 0; // 0: not clickable
    // The bitmap as a 32-bit picture; none (missing, another depth, too short) paints nothing.
    std::shared_ptr<const utAlphaBitmap> bitmap;
    int anchorId = 0;      // the control the image follows (kAnchorNone: none)
    int anchorOffsetX = 0; // image left minus the control's left (kAnchorLeft) or right edge
    int anchorOffsetY = 0; // image bottom minus the control's bottom
    int anchorMode = kAnchorNone;
};

// A group box of the form: its rectangle when it was registered and its client colour, which the
// controls and images inside it take. The colour is 0xFFFFFFFF until the box gives one: the form's
// background colour then serves.
struct utXPGroupBoxInfo {
    int boxId = -1;
    utRect rect;
    std::uint32_t colour = 0xFFFFFFFFu;
};

// What the form's window paints with, in the form's client coordinates (or a group box's).
class utIFormPainter {
public:
    virtual ~utIFormPainter() = default;
    // Fills the whole client area with a 32-bit colour (red in the low byte).
    virtual void FillBackground(std::uint32_t colour) = 0;
    // Draws the picture at its own size with its top-left corner at (x, y), blending by its alpha.
    virtual void DrawImage(const utAlphaBitmap& bitmap, int x, int y) = 0;
};

// A tooltip control: tools are regions whose text the owner answers when asked.
class utIToolTipControl {
public:
    virtual ~utIToolTipControl() = default;
    virtual void AddTool(int toolId, const utRect& rect) = 0;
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

    // The template the form is shown with; forms whose template follows their mode or layout (the
    // toolpath forms) answer their own.
    virtual int GetTemplateId() const { return m_templateId; }
    // Whether the form is of the named class or derives from it ("uiSweepFormBase"): the names
    // each class of the form declares in its constructor.
    bool IsFormOf(std::string_view className) const;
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
    // Run once the form's window is finally destroyed (by whoever destroyed it: the toolbox for a
    // shown form): an auto-delete form deletes itself here, so the caller must not touch it after.
    virtual void PostNcDestroy();
    // After a resize: repaints the whole form without erasing.
    virtual void OnSize(int width, int height);
    // The smallest client size the window may be given, in pixels; 0 in either: no limit.
    virtual std::pair<int, int> MinimumSize() const { return {0, 0}; }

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

    // Shortcuts, in order of addition. A form starts with the ones set here (the application's
    // table); answers the ones replaced.
    static std::vector<utAccelerator> SetFormAccelerators(std::vector<utAccelerator> entries);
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
    // Anchors the image to a control (kAnchorLeft or kAnchorRight), keeping its present distance
    // to the control's current rectangle; false when no image has the id.
    bool AnchorImage(int id, int controlId, int mode);
    // Puts every anchored image back at its distance to its control's current rectangle (width and
    // height kept), repainting the old and the new place. Forms call it after moving controls.
    void RepositionAnchoredImages();
    // Adds a tool with callback text over the image's rectangle to a form's own tooltip control;
    // false when no image has the id.
    bool AddImageToolTip(int id, int toolId, utIToolTipControl& tooltip) const;
    // For every bitmap static with an id, copies its current rectangle into its image (forms whose
    // controls a layout moves).
    void RefreshImageRects();
    // The job datum pictures: images 998 to 1002 show the material block's XY origin (998 lower
    // left, 999 lower right, 1000 centre, 1001 upper left, 1002 upper right); the one of the
    // origin code (mcMaterialBlock::XYOrigin) is switched on and the others off, repainting once.
    // Nothing without a form.
    static void ShowDatumPositionImages(int xyOrigin, utTaskPanelDlg* form);
    const utTaskPanelDlgImage* FindImage(int id) const;
    const utTaskPanelDlgImage* ImageAt(int x, int y) const;
    const std::vector<utTaskPanelDlgImage>& GetImages() const { return m_images; }
    // Clicks on images: a press and release over the same clickable image posts its command.
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    // A left double click on the form itself or on a control that lets mouse clicks through (a
    // static), in client pixels. Nothing by default.
    virtual void OnLButtonDblClk(int x, int y)
    {
        (void)x;
        (void)y;
    }
    // The tooltip for a point: that of the first static region holding it; empty for none.
    std::string ToolTipAt(int x, int y);
    // The static regions as (control id, rectangle), for the window's own tooltip control.
    std::vector<std::pair<int, utRect>> GetStaticRegions() const;

    // Group boxes: registered by OnInitDialog from the window's children. RescanGroupBoxes drops
    // the records and registers the boxes again (a form that makes or moves boxes later calls it).
    void RescanGroupBoxes();
    // A box's client colour changed: its record takes the new colour.
    void UpdateGroupBoxBrush(int boxId, std::uint32_t colour);
    const std::vector<utXPGroupBoxInfo>& GetGroupBoxes() const { return m_groupBoxes; }

    // The colour the window gives a static or a button behind its text; none where the toolkit's
    // default serves (other kinds, a form that is not self-painted, an id the window lacks). In
    // order: the colour of the group box holding the control's centre; the button colour for a
    // task-panel button of a framed form, once a button colour was set; else the background colour.
    std::optional<std::uint32_t> GetControlColour(int id) const;
    // Paints the form: the background (only for a self-painted form that is not framed; otherwise
    // the window paints its default), then every image outside the group boxes whose state is
    // non-zero, anchored images first following their controls.
    void Paint(utIFormPainter& painter);
    // A group box's paint: every image inside a box, switched on and meeting that box's rectangle,
    // offset by the box's top-left corner. Nothing for an id that is no registered box.
    void PaintImagesInBox(int boxId, utIFormPainter& painter) const;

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
    // Each class of a form declares its name in its constructor (see IsFormOf).
    void DeclareFormClass(std::string_view className) { m_classNames.emplace_back(className); }
    // Maps a control notification to a handler of the form; a later mapping replaces an earlier one.
    void MapCommand(int id, utNotify code, std::function<void()> handler);
    void MapCommand(int id, std::function<void()> handler) { MapCommand(id, utNotify::Clicked, std::move(handler)); }

private:
    struct StaticObjectBounds {
        int id;
        utRect rect;
    };

    utTaskPanelDlgImage* FindImageMutable(int id);
    void RegisterGroupBoxes(const std::vector<utDialogChild>& children);
    void PlaceAnchoredImage(utTaskPanelDlgImage& image);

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
    std::vector<utXPGroupBoxInfo> m_groupBoxes;
    // The button colour the program's buttons take, fixed when first asked for.
    mutable std::optional<std::uint32_t> m_buttonBrush;
    int m_pressedCommand = -1;
    std::vector<std::string> m_classNames;
    std::map<std::pair<int, utNotify>, std::function<void()>> m_handlers;
};
