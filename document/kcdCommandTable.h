#pragma once
// kcdCommandTable: the job document's commands as data. One row per command id binds the id to
// the document's handler, to the rule that enables it and to a state handler of its own (check
// marks, texts). The command router of the shell asks the table after the active view and before
// the main frame; a handled command without an update entry is enabled by the router's own rule.
//
// Rows whose handler is still to come carry their id and rule and say "not yet connected": they
// show their state, and choosing them reaches nothing.
//
// The state handlers run at idle time for every command shown: they read, never change.

#include <cstdint>
#include <span>
#include <string>

class KorvaneCadDoc;

// What a menu item, icon or shortcut shows: the platform's command-state object.
class kcICommandState {
public:
    virtual ~kcICommandState() = default;
    virtual void Enable(bool enable) = 0;
    // 0 unchecked, 1 checked.
    virtual void SetCheck(int check) = 0;
    virtual void SetText(const std::string& text) = 0;
};

// The rules that enable commands, from the application's busy state, the job setup form, the
// sculpting form, the modelling toolbox, the selection and the active tool. Own: the row's state
// handler decides alone.
enum class kcdRule : uint8_t { None, W, M, S, P, J, C, G, U, L, V, Own };

using kcdHandler = void (KorvaneCadDoc::*)();
using kcdStateHandler = void (KorvaneCadDoc::*)(kcICommandState&);

inline constexpr const char* kNotYetConnected = "not yet connected";

struct kcdCommandRow {
    int id = 0;
    kcdRule rule = kcdRule::None;
    // False for the ids that only show a state: the document has no command for them.
    bool command = true;
    // The command's handler; none for a state-only id and while the row waits.
    kcdHandler handler = nullptr;
    // The row's own state handler, run after its rule; none for most rows.
    kcdStateHandler state = nullptr;
    // kNotYetConnected while the handler is still to come.
    const char* waiting = nullptr;

    // The row has an update entry: a rule or a state handler.
    bool HasUpdate() const { return rule != kcdRule::None || state != nullptr; }
};

class kcdCommandTable {
public:
    // Every row, by ascending id.
    static std::span<const kcdCommandRow> Rows();
    // The row of the id; none for an id the document does not answer.
    static const kcdCommandRow* Find(int id);
    // Runs the id's handler: false when the id has no command here or its row waits.
    static bool Execute(KorvaneCadDoc& document, int id);
    // Shows the id's state through its update entry: false (nothing told) when it has none.
    static bool Update(KorvaneCadDoc& document, int id, kcICommandState& state);
    // Whether a rule enables its commands in the document's present state (Own and None: true).
    static bool Allows(KorvaneCadDoc& document, kcdRule rule);
    // The single-vector test: exactly one selected object, an open vector contour, and when it has
    // a single span, a span whose type code is none of 1 to 4, 7 to 10, 14 and 15.
    static bool IsSingleVectorSelected(KorvaneCadDoc& document);
};
