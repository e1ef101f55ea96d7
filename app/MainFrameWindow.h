#pragma once
// IMainFrameWindow: the main window as the main frame's rules (app/MainFrame.h) drive it. The Qt
// main window implements it (docking panes named by id, a status bar of three parts, a tabbed
// area for the job's views, command bars); tests implement it with a recording fake. Every call
// is a plain request: the window neither decides nor refuses what the frame's rules leave to it,
// except where a call answers.
//
// Pane ids are the frame's (MainFrame::kPane...). A pane is in one of three states: shown, hidden
// (out of sight at the frame's edge, shown again on request) or closed (gone until shown again);
// a pane never made answers closed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "platform/WindowHandle.h"

// What a docking pane may do.
struct MainFramePaneOptions {
    bool closable = false;
    bool floatable = true;
    bool caption = true;
};

// A docking pane to make, in pixels of the present screen.
struct MainFramePaneSpec {
    enum class Place { Left, Right, Below };
    int id = 0;
    Place place = Place::Left;
    int below = 0; // with Place::Below, the pane it goes under
    int width = 0, height = 0;
    // 0 for no limit.
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    MainFramePaneOptions options;
};

// One child frame of the tabbed area (a view of the job), by the window's own id.
struct MainFrameChild {
    int id = 0;
    utPixelRect normal; // its rectangle when neither minimised nor maximised, in the area's pixels
    bool maximized = false;
};

// The views the window hosts as tabs of its tabbed area until the real views come.
enum class MainFrameViewKind { View2d, View3d };

class IMainFrameWindow {
public:
    virtual ~IMainFrameWindow() = default;

    // -- The window itself.

    // The window as the libraries see it (utWindowHooks::mainWindow); null before it exists.
    virtual WindowHandle GetHandle() const = 0;
    // Enables or disables any window of the program (a form, the main window).
    virtual void EnableWindow(WindowHandle window, bool enable) = 0;
    // Shows the window and paints it at once (the end of start-up).
    virtual void ShowWindow() = 0;
    // Shows the window at the placement stored at its last close, which its close stores again
    // (utMainWndPlacement); the show command as the program was started with (1: normal).
    virtual void ShowWindowPlaced(int showCommand)
    {
        (void)showCommand;
        ShowWindow();
    }
    // The window's stored title (the toolkit shows the job's name, a dash and it) and its icon.
    virtual void SetWindowTitle(const std::string& title) { (void)title; }
    virtual void SetWindowIcon(int iconId) { (void)iconId; }
    virtual bool IsMinimised() const = 0;
    virtual void RestoreFromMinimised() = 0;
    // Ends the window (the program's end, after the frame agreed to close).
    virtual void DestroyWindow() = 0;
    // Asks the window to close as its close button does: the frame is asked first (a changed job
    // is offered for saving) and the program ends when it agrees.
    virtual void RequestClose() {}
    // Horizontal and vertical pixels per inch of the screen.
    virtual int GetResolutionX() const = 0;
    virtual int GetResolutionY() const = 0;
    // The width in pixels of the dialog font's average character, which forms are laid out in.
    virtual int GetDialogBaseUnitX() const { return kPaneFontBaseUnitX; }
    // The average character of the font the panes' widths were chosen for.
    static constexpr int kPaneFontBaseUnitX = 6;
    // The width a pane needs to show a form that many dialog units across whole, with the panel's
    // margins and room for its scroll bar; 0 where the window cannot tell.
    virtual int GetPaneWidthForForm(int dialogUnits) const
    {
        (void)dialogUnits;
        return 0;
    }

    // -- Docking panes.

    // Makes the pane (its content comes on first show: MainFrame::OnPaneFirstShown); false when
    // it cannot be made.
    virtual bool CreatePane(const MainFramePaneSpec& spec) = 0;
    // Puts the pane into the tabbed place of another.
    virtual void AttachPane(int pane, int toPane) = 0;
    virtual void ShowPane(int pane) = 0;
    virtual void HidePane(int pane) = 0;
    virtual void ClosePane(int pane) = 0;
    virtual void ActivatePane(int pane) = 0;
    virtual bool IsPaneClosed(int pane) const = 0;
    virtual bool IsPaneHidden(int pane) const = 0;
    virtual bool IsPaneFloating(int pane) const = 0;
    virtual void SetPaneOptions(int pane, const MainFramePaneOptions& options) = 0;
    // The layout of every pane as bytes, and a layout put back; false (nothing changed) when the
    // bytes are not a layout the window takes.
    virtual std::vector<uint8_t> SavePaneLayout() const = 0;
    virtual bool RestorePaneLayout(const std::vector<uint8_t>& bytes) = 0;

    // -- Enabling and focus while busy.

    // Enables or disables the command bars, the toolboxes, the panes and the tabbed area.
    virtual void EnablePanes(bool enable) = 0;
    // Enables or disables one pane's content (the toolpath toolbox while a simulation steps).
    virtual void EnablePane(int pane, bool enable)
    {
        (void)pane;
        (void)enable;
    }
    // Remembers the window that has the keyboard focus now, and gives it the focus back if it
    // still exists (then forgets it).
    virtual void KeepFocus() = 0;
    virtual void RestoreKeptFocus() = 0;
    // Gives the focus to the active view of the tabbed area, if any.
    virtual void FocusActiveView() = 0;
    // Every action's state asked again from the command router at once.
    virtual void RefreshCommandStates() = 0;

    // -- The status bar: part 0 the message part, parts 1 and 2 the read-outs.

    virtual void SetStatusText(int part, const std::string& text) = 0;
    virtual void ShowStatusBar(bool show) = 0;

    // -- Command bars.

    // Shows or hides the buttons of a command on the toolbars (the customisation dialog's choice).
    virtual void SetToolbarButtonHidden(int command, bool hidden) = 0;

    // -- The tabbed area's child frames.

    // Makes a view's frame as a tab with the title; its id, 0 when it cannot be made.
    virtual int CreateView(MainFrameViewKind kind, const std::string& title) = 0;
    virtual void CloseView(int view) = 0;
    virtual void ActivateView(int view) = 0;
    virtual void SetViewTitle(int view, const std::string& title) = 0;
    // The view of the active child frame; 0 for none.
    virtual int GetActiveView() const = 0;
    virtual std::vector<MainFrameChild> GetChildFrames() const = 0;
    virtual void MoveChildFrame(int view, const utPixelRect& rect) = 0;
    // A view's client area in screen pixels; none when the view does not exist.
    virtual std::optional<utPixelRect> GetViewScreenRect(int view) const = 0;
    // A wheel turn at a point of a view's client area, handed to the view's own wheel handling:
    // its answer, 0 when it took the turn; 1 when the view takes no wheel.
    virtual int WheelView(int view, unsigned flags, int delta, int clientX, int clientY) = 0;
    // Queues a command to one child frame (its view answers it).
    virtual void PostCommandToView(int view, int command) = 0;
    // The framework's arrangements of the child frames (commands 57649 to 57652).
    enum class Arrange { Icons, Cascade, TileHorizontally, TileVertically };
    virtual void ArrangeViews(Arrange how) = 0;
};
