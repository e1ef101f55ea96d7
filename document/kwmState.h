#pragma once
// Window layouts: the remembered state of a window (kwmState: its visibility, whether its place
// applies, whether it was maximised, its rectangle) under a name compared without regard to case,
// and the program's list of them (kwmStateList), stored in a profile section together with the
// monitor arrangement it was made under. A list is loaded only under the same arrangement: window
// places from other monitors would land off screen. Nothing is reported to the user: a missing,
// malformed or foreign value makes a read give none and a load false, and the windows stay where
// they are.
//
// In the profile each state is the text "1|", the name and "|", the visible, placed and maximised
// flags as 0 or 1 each followed by "|", and the rectangle as "left top right bottom|": a visible,
// maximised main window is "1|MainWindow|1|0|1|-8 -8 1928 1048|".

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dScreenLayout.h"

class kwmState {
public:
    explicit kwmState(std::string name = {}) : name(std::move(name)) {}

    void CopyFrom(const kwmState& state) { *this = state; }
    // False for an empty section or value name, or when the profile could not be written.
    bool Write(std::string_view section, std::string_view valueName) const;
    // None for a missing or malformed value, or one of a format other than 0 or 1.
    static std::unique_ptr<kwmState> Read(std::string_view section, std::string_view valueName);

    std::string name;
    bool visible = false;
    bool placed = false;
    bool maximised = false;
    // Screen coordinates for top-level windows, the frame window's parent's for view frames.
    utPixelRect rect;
};

class kwmStateList {
public:
    // The section of the job's layout.
    static constexpr std::string_view kJobSection = "WindowLayout";

    kwmStateList();

    // Every entry deleted; a new screen layout of the present monitors.
    void Reset();
    // The entry of the name (case ignored); with add, a new one appended when missing. None for an
    // empty name.
    kwmState* FindOrAdd(std::string_view name, bool add);
    kwmState* Find(std::string_view name) { return FindOrAdd(name, false); }
    // The entry of the state's name made a copy of it (appended when missing); nothing for an
    // empty name.
    void Set(const kwmState& state);
    // The screen layout, the entry count and the entries; false for an empty section, without a
    // screen layout (one of no monitors too), or when an entry could not be written (the entries
    // before it stay written).
    bool Save(std::string_view section);
    // The entries stored under the present monitor arrangement, in stored order, in place of the
    // list's; false, the list unchanged, for an empty section, without a screen layout, when the
    // stored layout is missing or differs from the present one (IsDifferentScreen then holds), or
    // when any entry cannot be read.
    bool Load(std::string_view section);

    size_t GetCount() const { return m_entries.size(); }
    const kwmState* GetAt(size_t index) const { return index < m_entries.size() ? m_entries[index].get() : nullptr; }
    const k3dScreenLayout* GetScreenLayout() const { return m_layout.get(); }
    bool IsDifferentScreen() const { return m_differentScreen; }

private:
    std::vector<std::unique_ptr<kwmState>> m_entries;
    std::unique_ptr<k3dScreenLayout> m_layout;
    bool m_differentScreen = false;
};

// The program's one list.
kwmStateList& GetWindowStateList();

// A window of the program as its layout sees it: the shell answers one for each window it has
// (IKorvaneAppShell::GetLayoutWindow); tests use fakes.
class kwmIWindow {
public:
    virtual ~kwmIWindow() = default;
    // Screen coordinates for top-level windows, the parent's for view frames.
    virtual utPixelRect GetRect() const = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsMaximised() const = 0;
    // Moves and sizes the window without activating it or changing the stacking order.
    virtual void MoveTo(const utPixelRect& rect) = 0;
};

// When a job closes: with a job open, no job setup form and the job's pane-layout flag set, the
// main frame stores its pane layout, the job records its window states and the list is saved to
// the job's section.
void SaveWindowLayoutOfJob();
// Command 33250: with a job open, when the list loads from the job's section, the main frame
// restores its pane layout, the job applies its states and the 2D view hears that its layout was
// restored; else the drawing toolbox's form is removed and the drawing toolbox shown.
void RestoreWindowLayout();
