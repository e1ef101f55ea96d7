#pragma once
// The command router of the main window: a command id (a menu item, an icon, a shortcut, a posted
// command) goes along the chain active view -> open job -> main frame -> application, and the first
// target that has a handler for it runs it. Its state (enabled, check mark, text) is asked along
// the same chain: the first target with a state handler for the id decides; when that handler
// leaves the enabling alone, or no target has a state handler, the id is enabled exactly when some
// target of the chain has a handler for it. An id nobody handles is disabled.
//
// The job's link is the document's own command table (document/kcdCommandTable.h), unchanged: its
// rows are the job's handlers and state entries; a row that waits for its handler ("not yet
// connected") shows its state and, chosen, runs nothing of the job's: the id goes on along the
// chain (several such rows wait for the application's handlers).
//
// Commands may be posted (IPostQueue): a posted command runs after the handler that posted it has
// returned, in the order posted, when RunPosted drains the queue (the window's event loop does so
// as soon as it gets control back; tests call RunPosted).
//
// The window's side (QActions, menus, icons) reaches it through KnownIds, QueryState and Execute.

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/kcdCommandTable.h"

class KorvaneCadDoc;

// What one command shows, asked through the chain: the platform's command-state object.
class CmdUI : public kcICommandState {
public:
    explicit CmdUI(int id) : m_id(id) {}
    int GetId() const { return m_id; }

    void Enable(bool enable) override
    {
        m_enabled = enable;
        m_enableSet = true;
    }
    void SetCheck(int check) override { m_check = check; }
    void SetText(const std::string& text) override { m_text = text; }

    bool IsEnabled() const { return m_enabled; }
    // Whether a state handler called Enable.
    bool WasEnableSet() const { return m_enableSet; }
    // 0 unchecked (also when nobody set it), 1 checked.
    int GetCheck() const { return m_check; }
    // The text a state handler gave; none when the item keeps its own.
    const std::optional<std::string>& GetText() const { return m_text; }

private:
    int m_id;
    bool m_enabled = false;
    bool m_enableSet = false;
    int m_check = 0;
    std::optional<std::string> m_text;
};

// One link of the chain.
class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    // Whether the target has a handler for the id (what enables an id without a state handler).
    virtual bool HasHandler(int id) const = 0;
    // Runs the id's handler. True when the target took the command (it then goes no further
    // along the chain), whether or not anything ran.
    virtual bool OnCommand(int id) = 0;
    // Runs the id's state handler; false when the target has none for the id.
    virtual bool OnCommandState(int id, CmdUI& ui) = 0;
    // The ids the target knows (handlers and state handlers), for the window's actions.
    virtual std::vector<int> KnownIds() const = 0;
    // Changes whenever the ids the target has handlers or state handlers for change; the router
    // keeps where it found each id's entries while the revisions of its links stay the same.
    virtual uint64_t GetRevision() const { return 0; }
};

// The id ranges the router knows by their first and last id.
inline constexpr int kMachineMenuFirst = 3000; // the machine menu: 3000 + n chooses machine n
inline constexpr int kMachineMenuLast = 3099;
inline constexpr int kStartPageEntryFirst = 33400; // the start page's entries
inline constexpr int kStartPageEntryLast = 33499;
inline constexpr int kRecentFileFirst = 57616; // the recent-file list
inline constexpr int kRecentFileLast = 57631;

// A target made of handlers by id and by id range: the frame's, the application's, a view's.
class CommandMap : public ICommandTarget {
public:
    using Handler = std::function<void()>;
    using StateHandler = std::function<void(CmdUI&)>;
    // A range handler gets the offset of the id from the range's first id (3005 in the machine
    // range gets 5).
    using RangeHandler = std::function<void(int offset)>;
    using RangeStateHandler = std::function<void(int offset, CmdUI&)>;

    // The id's handler, with a state handler when given; replaces what the id had.
    void On(int id, Handler handler, StateHandler state = {});
    // A state handler alone (an id that only shows a state, or one another target runs).
    void OnState(int id, StateHandler state);
    // Handlers of every id from first to last (inclusive); an id's own entry comes first.
    void OnRange(int first, int last, RangeHandler handler, RangeStateHandler state = {});
    void Remove(int id);

    bool HasHandler(int id) const override;
    bool OnCommand(int id) override;
    bool OnCommandState(int id, CmdUI& ui) override;
    std::vector<int> KnownIds() const override;
    uint64_t GetRevision() const override { return m_revision; }

    // Command ids are 16-bit; the maps keep a bit per id so that the chain passes over the links
    // that do not know an id without searching them (the idle pass asks every id of every link).
    static constexpr int kIdLimit = 65536;

private:
    struct Entry {
        Handler handler;
        StateHandler state;
    };
    struct Range {
        int first, last;
        RangeHandler handler;
        RangeStateHandler state;
    };
    Entry* FindEntry(int id);
    const Entry* FindEntry(int id) const;
    const Range* FindRange(int id) const;
    bool MayKnow(int id) const { return id < 0 || id >= kIdLimit || m_known.test(static_cast<size_t>(id)); }
    Entry& EntryFor(int id);
    void Rehash();

    // Ascending ids, and their entries at the same index; m_slots finds an id's index by open
    // addressing (a power of two of slots, -1 for an empty one), rebuilt when the ids change.
    std::vector<int> m_ids;
    std::vector<Entry> m_entries;
    std::vector<int32_t> m_slots;
    std::vector<Range> m_ranges;
    std::bitset<kIdLimit> m_known;
    uint64_t m_revision = 0;
};

// The open job as a link: its command table (kcdCommandTable) over the document the source
// answers (the open job, none when no job is open: then it takes nothing).
class DocumentCommandTarget : public ICommandTarget {
public:
    explicit DocumentCommandTarget(std::function<KorvaneCadDoc*()> document);

    // A row that runs (a command with its handler).
    bool HasHandler(int id) const override;
    // A row with its handler runs it; a waiting row takes nothing (false).
    bool OnCommand(int id) override;
    // The row's update entry (its rule, then its own state handler).
    bool OnCommandState(int id, CmdUI& ui) override;
    // Every row of the table, whether a job is open or not.
    std::vector<int> KnownIds() const override;
    // Whether a job is open: its rows count only then.
    uint64_t GetRevision() const override { return m_document && m_document() ? 1 : 0; }

private:
    std::function<KorvaneCadDoc*()> m_document;
};

// Commands posted to the main window, to run after the present handler.
class IPostQueue {
public:
    virtual ~IPostQueue() = default;
    virtual void Post(int command) = 0;
};

// The idle pass of the user interface: command states refreshed, the application's idle-reached
// flag set. The window runs it after input and after posted commands; tests call RunIdle.
class IIdle {
public:
    virtual ~IIdle() = default;
    // Whether more idle work is wanted.
    virtual bool RunIdle() = 0;
};

class CommandRouter : public IPostQueue {
public:
    // Without targets: no view, no job, no frame, no application.
    CommandRouter() = default;
    CommandRouter(const CommandRouter&) = delete;
    CommandRouter& operator=(const CommandRouter&) = delete;

    // The chain's links; each may answer none (a missing link is passed over).
    void SetViewSource(std::function<ICommandTarget*()> view);
    void SetDocumentTarget(ICommandTarget* document);
    void SetFrameTarget(ICommandTarget* frame);
    void SetApplicationTarget(ICommandTarget* application);

    // Runs the id through the chain; false when no target took it.
    bool Execute(int id);
    // Asks the id's state through the chain into ui (see the opening comment).
    void UpdateState(int id, CmdUI& ui) const;
    CmdUI QueryState(int id) const;
    // The states of many ids at once (the idle pass), each as UpdateState asks it; the chain is
    // made once for all of them.
    void UpdateStates(std::span<CmdUI> states) const;
    bool IsEnabled(int id) const { return QueryState(id).IsEnabled(); }
    // Whether some link has a handler for the id.
    bool HasHandler(int id) const;
    // Every id some link knows (the view's present one included), ascending, each once.
    std::vector<int> KnownIds() const;

    // -- Posted commands.

    // Queues the command; the wake hook (the window's zero-delay timer) is told the queue holds
    // work unless it already knew.
    void Post(int command) override;
    // Runs the commands queued now, in order; those they post wait for the next pass (the wake
    // hook is told again). The number run.
    int RunPosted();
    bool HasPosted() const { return !m_posted.empty(); }
    const std::vector<int>& Posted() const { return m_posted; }
    void SetWakeHook(std::function<void()> wake) { m_wake = std::move(wake); }

private:
    struct Links {
        ICommandTarget* target[4] = {};
        uint64_t revision[4] = {};
        int count = 0;
        bool operator==(const Links&) const = default;
    };
    // Where the chain answers an id: the link of its state handler (-1 none), and whether some
    // link has a handler. Kept per id while the chain and its revisions stay as they were.
    struct Route {
        int8_t state = -1;
        bool handled = false;
        bool known = false;
    };
    Links Chain() const;
    static void UpdateState(const Links& links, int id, CmdUI& ui);
    Route Resolve(const Links& links, int id) const;

    mutable Links m_routedLinks;
    mutable std::vector<Route> m_routes;

    std::function<ICommandTarget*()> m_view;
    ICommandTarget* m_document = nullptr;
    ICommandTarget* m_frame = nullptr;
    ICommandTarget* m_application = nullptr;
    std::vector<int> m_posted;
    std::function<void()> m_wake;
    bool m_woken = false;
};
