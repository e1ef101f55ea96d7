/*
 * Stands in for the main window and for a toolbox so that shell code can run without real ones.
 * The window fake keeps panes and views in maps keyed by id, changes them as the shell calls it
 * and answers later questions from the same maps, while selected calls also add a line to a log
 * that shows their order. Public fields let a test set answers and failures beforehand and read
 * the outcome afterwards. The toolbox fake owns the form it shows and writes to a log passed in by
 * pointer, so a toolbox and the window can share one sequence.
 */
#pragma once
// Recording fakes of the main window (IMainFrameWindow) and of a toolbox (KorvaneAppToolbox) for
// the shell's tests: every call is logged as a line ("show 4000", "status 2 W:..."), and the
// window keeps the panes' states so that the frame's own questions get honest answers.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/MainFrameWindow.h"
#include "document/KorvaneAppShell.h"
#include "foundation/services/AppMainWindow.h"
#include "platform/MessageBox.h"

namespace apptest {

// The texts of the boxes shown, in order.
inline std::vector<std::string> BoxTexts(const RecordingMessageHandler& messages)
{
    std::vector<std::string> texts;
    for (const auto& box : messages.Boxes())
        texts.push_back(box.text);
    return texts;
}

class FakeFrameWindow : public IMainFrameWindow {
public:
    // The states exclude one another, so a closed pane does not also answer as hidden; floating is
    // kept apart from them.
    enum class PaneState { Shown, Hidden, Closed };
    struct Pane {
        MainFramePaneSpec spec;
        PaneState state = PaneState::Shown;
        MainFramePaneOptions options;
        bool floating = false;
    };
    struct View {
        MainFrameViewKind kind;
        std::string title;
        MainFrameChild child;
        utPixelRect screen{100, 80, 400, 280}; // the client area on the screen
        int wheelAnswer = 0;                   // what its wheel handling answers
    };

    int resolutionX = 96, resolutionY = 96;
    int dialogBaseUnitX = IMainFrameWindow::kPaneFontBaseUnitX;
    // Pixels a pane needs per dialog unit of a form, and beside it; 0 per unit: the window cannot tell.
    int paneFormPixelsPerUnit = 0, paneFormRoom = 0;
    std::vector<std::string> log;
    std::map<int, Pane> panes;
    std::map<int, View> views;
    // 0 stands for no active view, which cannot clash with a real one because CreateView numbers
    // from 1.
    int activeView = 0;
    int activePane = 0;
    // Indexed directly by the status bar part, so a part must be 0 to 2; each entry holds only its
    // latest text.
    std::string status[3];
    bool statusBarShown = true;
    bool panesEnabled = true;
    std::set<int> hiddenButtons;
    std::vector<uint8_t> layout{1, 2, 3};
    bool refuseLayout = false;
    bool failPane = false;
    bool failViews = false;
    int focusKept = 0, focusRestored = 0, refreshes = 0;
    bool shown = false;
    int handle = 0; // its address stands for the window

    // The address of a member gives a non-null handle that differs between two living fakes. It
    // serves only for comparison and must not reach real window calls; the const_cast is needed
    // because this method is const.
    WindowHandle GetHandle() const override { return reinterpret_cast<WindowHandle>(const_cast<int*>(&handle)); }
    void EnableWindow(WindowHandle, bool enable) override
    {
        log.push_back(enable ? "enable window" : "disable window");
    }
    void ShowWindow() override { shown = true; }
    bool IsMinimised() const override { return false; }
    void RestoreFromMinimised() override {}
    void DestroyWindow() override { log.push_back("destroy"); }
    int GetResolutionX() const override { return resolutionX; }
    int GetResolutionY() const override { return resolutionY; }
    int GetDialogBaseUnitX() const override { return dialogBaseUnitX; }
    int GetPaneWidthForForm(int dialogUnits) const override
    {
        // With 2 pixels per unit and a room of 10, a form of 245 units needs 245 * 2 + 10 = 500
        // pixels. Either factor at 0 or below gives 0, without adding the room.
        return paneFormPixelsPerUnit > 0 && dialogUnits > 0 ? dialogUnits * paneFormPixelsPerUnit + paneFormRoom : 0;
    }

    bool CreatePane(const MainFramePaneSpec& spec) override
    {
        // Fails before anything is stored, so a refused new pane stays unknown and IsPaneClosed
        // answers true for it.
        if (failPane)
            return false;
        // Creating an id again replaces the old entry, which puts the pane back to shown and not
        // floating with the options of the new spec.
        panes[spec.id] = Pane{spec, PaneState::Shown, spec.options, false};
        return true;
    }
    void AttachPane(int pane, int toPane) override
    {
        log.push_back("attach " + std::to_string(pane) + " " + std::to_string(toPane));
    }
    void ShowPane(int pane) override { Set(pane, PaneState::Shown, "show "); }
    void HidePane(int pane) override { Set(pane, PaneState::Hidden, "hide "); }
    void ClosePane(int pane) override { Set(pane, PaneState::Closed, "close "); }
    void ActivatePane(int pane) override
    {
        activePane = pane;
        log.push_back("activate " + std::to_string(pane));
    }
    bool IsPaneClosed(int pane) const override
    {
        const auto it = panes.find(pane);
        // A pane that was never created counts as closed, while IsPaneHidden and IsPaneFloating
        // answer false for it.
        return it == panes.end() || it->second.state == PaneState::Closed;
    }
    bool IsPaneHidden(int pane) const override
    {
        const auto it = panes.find(pane);
        return it != panes.end() && it->second.state == PaneState::Hidden;
    }
    bool IsPaneFloating(int pane) const override
    {
        const auto it = panes.find(pane);
        return it != panes.end() && it->second.floating;
    }
    // Indexing adds an entry for an unknown id, and its default state is Shown, so that pane no
    // longer answers as closed.
    void SetPaneOptions(int pane, const MainFramePaneOptions& options) override { panes[pane].options = options; }
    std::vector<uint8_t> SavePaneLayout() const override { return layout; }
    bool RestorePaneLayout(const std::vector<uint8_t>& bytes) override
    {
        // A refusal keeps the old bytes and logs nothing; an accepted layout is what
        // SavePaneLayout returns next.
        if (refuseLayout)
            return false;
        layout = bytes;
        log.push_back("layout restored");
        return true;
    }

    void EnablePanes(bool enable) override
    {
        panesEnabled = enable;
        log.push_back(enable ? "enable panes" : "disable panes");
    }
    void EnablePane(int pane, bool enable) override
    {
        // Only the log tells of this call: neither the pane's state nor panesEnabled changes.
        log.push_back((enable ? "enable " : "disable ") + std::to_string(pane));
    }
    void KeepFocus() override { ++focusKept; }
    void RestoreKeptFocus() override { ++focusRestored; }
    void FocusActiveView() override { log.push_back("focus view"); }
    void RefreshCommandStates() override { ++refreshes; }

    void SetStatusText(int part, const std::string& text) override { status[part] = text; }
    void ShowStatusBar(bool show) override { statusBarShown = show; }
    void SetToolbarButtonHidden(int command, bool hidden) override
    {
        if (hidden)
            hiddenButtons.insert(command);
        else
            hiddenButtons.erase(command);
    }

    int CreateView(MainFrameViewKind kind, const std::string& title) override
    {
        // The failure answer is 0, and it uses up no id and leaves the active view as it was.
        if (failViews)
            return 0;
        // Ids only rise, so the id of a closed view is not given to a later one.
        const int id = m_nextView++;
        views[id] = View{kind, title, MainFrameChild{id, {}, false}};
        activeView = id;
        log.push_back(kind == MainFrameViewKind::View2d ? "2d view" : "3d view");
        return id;
    }
    void CloseView(int view) override
    {
        views.erase(view);
        // If the active view goes, the remaining one with the lowest id takes over: closing active
        // view 2 of 1, 2 and 3 activates 1. Closing another view leaves the active one alone.
        if (activeView == view)
            activeView = views.empty() ? 0 : views.begin()->first;
    }
    void ActivateView(int view) override { activeView = view; }
    void SetViewTitle(int view, const std::string& title) override { views[view].title = title; }
    int GetActiveView() const override { return activeView; }
    std::vector<MainFrameChild> GetChildFrames() const override
    {
        std::vector<MainFrameChild> children;
        for (const auto& [id, view] : views)
            children.push_back(view.child);
        return children;
    }
    void MoveChildFrame(int view, const utPixelRect& rect) override { views[view].child.normal = rect; }
    std::optional<utPixelRect> GetViewScreenRect(int view) const override
    {
        auto found = views.find(view);
        return found == views.end() ? std::nullopt : std::optional<utPixelRect>(found->second.screen);
    }
    int WheelView(int view, unsigned flags, int delta, int x, int y) override
    {
        // Logged before the lookup, so the line is there even when at() throws for an unknown
        // view.
        log.push_back("wheel " + std::to_string(view) + " " + std::to_string(flags) + " " + std::to_string(delta) +
                      " at " + std::to_string(x) + "," + std::to_string(y));
        return views.at(view).wheelAnswer;
    }
    void PostCommandToView(int view, int command) override
    {
        log.push_back("post " + std::to_string(command) + " to " + std::to_string(view));
    }
    void ArrangeViews(Arrange how) override { log.push_back("arrange " + std::to_string(static_cast<int>(how))); }

    // Throws std::out_of_range for an id without an entry, unlike the questions above, so a test
    // that names a wrong pane fails.
    PaneState State(int pane) const { return panes.at(pane).state; }

private:
    void Set(int pane, PaneState state, const char* what)
    {
        // Shared by show, hide and close so that state and log line change together. An unknown id
        // gains an entry here, and asking for the state a pane already has is still logged.
        panes[pane].state = state;
        log.push_back(what + std::to_string(pane));
    }
    int m_nextView = 1;
};

// A form a toolbox can show.
struct FakeForm : utToolboxForm {
    explicit FakeForm(int* destroyed = nullptr, std::string className = {})
        : destroyed(destroyed), className(std::move(className))
    {
    }
    ~FakeForm() override
    {
        // Counting in the destructor lets a test see when the toolbox lets go of the form. The
        // counter belongs to the test and must outlive the form; null means nobody counts.
        if (destroyed)
            ++*destroyed;
    }
    int* destroyed;
    std::string className; // the form class it stands for; empty: none
};

class FakeToolbox : public KorvaneAppToolbox {
public:
    struct Shown {
        int groupId, captionId, iconId;
        bool operator==(const Shown&) const = default;
    };
    // The log is not owned: it must not be null and must outlive the toolbox, since each logged
    // line is written straight into it.
    explicit FakeToolbox(std::string name, std::vector<std::string>* log) : name(std::move(name)), m_log(log) {}

    void ShowForm(std::unique_ptr<utToolboxForm> form, int groupId, int captionId, int iconId) override
    {
        // The assignment destroys a form that was still shown, without a "remove form from" line;
        // only RemoveForm writes that.
        m_form = std::move(form);
        shown.push_back({groupId, captionId, iconId});
        Log("show form in ");
    }
    void RemoveForm() override
    {
        // Logged only when there is a form to remove, so a needless call leaves no trace in the
        // log.
        if (m_form)
            Log("remove form from ");
        m_form.reset();
    }
    void RemoveAll() override
    {
        // Drops the form and the groups under a single "clear" line, which is written even if the
        // toolbox was empty.
        m_form.reset();
        groups = 0;
        Log("clear ");
    }
    bool HasForm() const override { return m_form != nullptr; }
    bool ShowsFormOf(std::string_view className) const override
    {
        // The cast gives null both for no form and for a form of another type, so both answer
        // false. An empty class name matches nothing, not even an empty question.
        if (const auto* form = dynamic_cast<const FakeForm*>(m_form.get()))
            return !form->className.empty() && form->className == className;
        return false;
    }
    utToolboxForm* GetForm() const override { return m_form.get(); }
    bool IsEmpty() const override { return groups == 0; }

    std::string name;
    // Set by the test: ShowForm and RemoveForm do not touch it, so IsEmpty can be true while a
    // form is shown.
    int groups = 0;
    std::vector<Shown> shown;

private:
    void Log(const std::string& what) { m_log->push_back(what + name); }
    std::vector<std::string>* m_log;
    std::unique_ptr<utToolboxForm> m_form;
};

} // namespace apptest
