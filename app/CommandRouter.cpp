/*
 * Routes command ids along a chain of targets and works out what each command shows. CommandMap
 * answers from registered handlers, DocumentCommandTarget from the open job's command table, and
 * CommandRouter asks them in order until one takes the id. For the idle pass the router remembers
 * which link answered each id and drops that memory when a link or its revision changes, so a
 * target must change its revision whenever its set of handlers does. Posted commands wait in a
 * queue that RunPosted drains through the same chain.
 */
#include "app/CommandRouter.h"

#include <algorithm>

#include "document/KorvaneCadDoc.h"

// -- CommandMap

namespace {

// The multiplication wraps in 32 bits and spreads neighbouring ids over the slots. The mask must
// be a power of two minus one.
size_t Slot(int id, size_t mask) { return (static_cast<uint32_t>(id) * 2654435761u >> 7) & mask; }

} // namespace

void CommandMap::Rehash()
{
    // At least twice as many slots as ids: 8 ids fit in 16 slots, 9 need 32. So an empty slot is
    // always left, and that is what ends the unbounded probing in FindEntry for an id that is
    // absent.
    size_t size = 16;
    while (size < m_ids.size() * 2)
        size *= 2;
    m_slots.assign(size, -1);
    for (size_t i = 0; i < m_ids.size(); ++i) {
        size_t at = Slot(m_ids[i], size - 1);
        while (m_slots[at] >= 0)
            at = (at + 1) & (size - 1);
        m_slots[at] = static_cast<int32_t>(i);
    }
}

CommandMap::Entry* CommandMap::FindEntry(int id)
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = Slot(id, mask);; at = (at + 1) & mask) {
        const int32_t index = m_slots[at];
        if (index < 0)
            return nullptr;
        if (m_ids[static_cast<size_t>(index)] == id)
            return &m_entries[static_cast<size_t>(index)];
    }
}

const CommandMap::Entry* CommandMap::FindEntry(int id) const { return const_cast<CommandMap*>(this)->FindEntry(id); }

// Finds the id's entry or inserts an empty one at the same index in both vectors. An insertion
// shifts the later indexes, hence the rehash. The reference holds only until the next insertion or
// removal.
CommandMap::Entry& CommandMap::EntryFor(int id)
{
    if (Entry* entry = FindEntry(id))
        return *entry;
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id) - m_ids.begin();
    m_ids.insert(m_ids.begin() + at, id);
    m_entries.insert(m_entries.begin() + at, Entry{});
    if (id >= 0 && id < kIdLimit)
        m_known.set(static_cast<size_t>(id));
    Rehash();
    return m_entries[static_cast<size_t>(at)];
}

void CommandMap::On(int id, Handler handler, StateHandler state)
{
    EntryFor(id) = Entry{std::move(handler), std::move(state)};
    // Raised on replacement too, since the new entry may lack a handler or state handler the old
    // one had, and routes kept by the router would then be stale.
    ++m_revision;
}

void CommandMap::OnState(int id, StateHandler state)
{
    // Leaves a handler registered earlier for the id in place.
    EntryFor(id).state = std::move(state);
    ++m_revision;
}

void CommandMap::OnRange(int first, int last, RangeHandler handler, RangeStateHandler state)
{
    // Ranges stay in the order added, and FindRange takes the first that contains the id, so an
    // earlier range wins where two overlap.
    m_ranges.push_back(Range{first, last, std::move(handler), std::move(state)});
    ++m_revision;
    // Marks the ids so that MayKnow lets them through, clipped to the bitset. Ids outside it count
    // as possibly known and are searched for each time.
    for (int id = std::max(first, 0); id <= last && id < kIdLimit; ++id)
        m_known.set(static_cast<size_t>(id));
}

void CommandMap::Remove(int id)
{
    const auto it = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end() || *it != id)
        return;
    // The entry goes first, because its index is computed from the iterator that erasing the id
    // invalidates.
    m_entries.erase(m_entries.begin() + (it - m_ids.begin()));
    m_ids.erase(it);
    Rehash();
    ++m_revision;
    // The bit stays set while a range still covers the id; clearing it would hide the range's
    // handlers.
    if (id >= 0 && id < kIdLimit && !FindRange(id))
        m_known.reset(static_cast<size_t>(id));
}

const CommandMap::Range* CommandMap::FindRange(int id) const
{
    for (const Range& range : m_ranges)
        if (id >= range.first && id <= range.last)
            return &range;
    return nullptr;
}

bool CommandMap::HasHandler(int id) const
{
    if (!MayKnow(id))
        return false;
    // An entry with only a state handler does not stop the search: a range covering the id may
    // still supply the handler.
    if (const Entry* entry = FindEntry(id); entry && entry->handler)
        return true;
    const Range* range = FindRange(id);
    return range && range->handler;
}

bool CommandMap::OnCommand(int id)
{
    if (!MayKnow(id))
        return false;
    if (const Entry* entry = FindEntry(id); entry && entry->handler) {
        // A copy: the handler may replace its own entry.
        Handler handler = entry->handler;
        handler();
        return true;
    }
    if (const Range* range = FindRange(id); range && range->handler) {
        RangeHandler handler = range->handler;
        // The offset is computed before the call, and the handler is a copy, so the handler may
        // add ranges even if that moves their storage.
        handler(id - range->first);
        return true;
    }
    return false;
}

bool CommandMap::OnCommandState(int id, CmdUI& ui)
{
    if (!MayKnow(id))
        return false;
    if (const Entry* entry = FindEntry(id); entry && entry->state) {
        // Runs in place without a copy, so a state handler must not change this map's entries.
        entry->state(ui);
        return true;
    }
    if (const Range* range = FindRange(id); range && range->state) {
        range->state(id - range->first, ui);
        return true;
    }
    return false;
}

std::vector<int> CommandMap::KnownIds() const { return m_ids; }

// -- DocumentCommandTarget

namespace {

// The job's rows by id, straight from an array over the table's span of ids: the idle pass asks
// every id it shows, and most of them are not the job's.
class TableIndex {
public:
    TableIndex()
    {
        const auto rows = kcdCommandTable::Rows();
        if (rows.empty())
            return;
        m_first = rows.front().id;
        // Spans the first to the last row's id, so the rows must be in ascending order. Rows with
        // ids 100, 101 and 105 give six slots, with -1 in the three gaps.
        m_index.assign(static_cast<size_t>(rows.back().id - m_first + 1), -1);
        for (size_t i = 0; i < rows.size(); ++i)
            m_index[static_cast<size_t>(rows[i].id - m_first)] = static_cast<int16_t>(i);
    }
    const kcdCommandRow* Find(int id) const
    {
        const long at = static_cast<long>(id) - m_first;
        if (at < 0 || at >= static_cast<long>(m_index.size()) || m_index[static_cast<size_t>(at)] < 0)
            return nullptr;
        return &kcdCommandTable::Rows()[static_cast<size_t>(m_index[static_cast<size_t>(at)])];
    }

private:
    int m_first = 0;
    std::vector<int16_t> m_index;
};

const kcdCommandRow* FindRow(int id)
{
    // Built on the first lookup and kept from then on, so it relies on the table's rows staying
    // the same.
    static const TableIndex index;
    return index.Find(id);
}

} // namespace

DocumentCommandTarget::DocumentCommandTarget(std::function<KorvaneCadDoc*()> document) : m_document(std::move(document))
{
}

bool DocumentCommandTarget::HasHandler(int id) const
{
    const kcdCommandRow* row = FindRow(id);
    return row && row->command && row->handler && m_document && m_document();
}

bool DocumentCommandTarget::OnCommand(int id)
{
    const kcdCommandRow* row = FindRow(id);
    KorvaneCadDoc* document = row && m_document ? m_document() : nullptr;
    // A waiting row runs nothing here; the id goes on along the chain.
    return document && row->command && kcdCommandTable::Execute(*document, id);
}

bool DocumentCommandTarget::OnCommandState(int id, CmdUI& ui)
{
    const kcdCommandRow* row = FindRow(id);
    if (!row || !row->HasUpdate())
        return false;
    KorvaneCadDoc* document = m_document ? m_document() : nullptr;
    if (!document)
        return false;
    // The row's update entry as the table runs it (kcdCommandTable::Update), without its search.
    if (row->rule != kcdRule::None && row->rule != kcdRule::Own)
        ui.Enable(kcdCommandTable::Allows(*document, row->rule));
    if (row->state)
        (document->*row->state)(ui);
    return true;
}

std::vector<int> DocumentCommandTarget::KnownIds() const
{
    std::vector<int> ids;
    for (const kcdCommandRow& row : kcdCommandTable::Rows())
        ids.push_back(row.id);
    return ids;
}

// -- CommandRouter

void CommandRouter::SetViewSource(std::function<ICommandTarget*()> view) { m_view = std::move(view); }
// The router keeps plain pointers and deletes none of its targets; each must outlive its use here
// or be replaced by null.
void CommandRouter::SetDocumentTarget(ICommandTarget* document) { m_document = document; }
void CommandRouter::SetFrameTarget(ICommandTarget* frame) { m_frame = frame; }
void CommandRouter::SetApplicationTarget(ICommandTarget* application) { m_application = application; }

CommandRouter::Links CommandRouter::Chain() const
{
    // Asked for every command state at every idle pass: no allocation here.
    Links links;
    // The view is asked for each time, since the active one may change. Missing links are closed
    // up, so an index in the result does not stand for a fixed role.
    if (ICommandTarget* view = m_view ? m_view() : nullptr)
        links.target[links.count++] = view;
    for (ICommandTarget* target : {m_document, m_frame, m_application})
        if (target)
            links.target[links.count++] = target;
    return links;
}

bool CommandRouter::Execute(int id)
{
    const Links links = Chain();
    for (int i = 0; i < links.count; ++i)
        if (links.target[i]->OnCommand(id))
            return true;
    return false;
}

void CommandRouter::UpdateState(int id, CmdUI& ui) const { UpdateState(Chain(), id, ui); }

void CommandRouter::UpdateStates(std::span<CmdUI> states) const
{
    Links links = Chain();
    // Revisions are filled in only here, because only the kept routes depend on them.
    for (int i = 0; i < links.count; ++i)
        links.revision[i] = links.target[i]->GetRevision();
    if (!(links == m_routedLinks)) {
        m_routedLinks = links;
        // Forgets every route but keeps the vector's size; each id is resolved again when next
        // asked.
        m_routes.assign(m_routes.size(), Route{});
    }
    for (CmdUI& ui : states) {
        const int id = ui.GetId();
        // Such ids cannot index the route table, so they take the uncached way.
        if (id < 0 || id >= CommandMap::kIdLimit) {
            UpdateState(links, id, ui);
            continue;
        }
        if (m_routes.size() <= static_cast<size_t>(id))
            m_routes.resize(static_cast<size_t>(id) + 1);
        Route& route = m_routes[static_cast<size_t>(id)];
        if (!route.known)
            route = Resolve(links, id);
        // A newly resolved id has its state handler run twice, first on the probe in Resolve and
        // now on the real object.
        if (route.state >= 0)
            links.target[route.state]->OnCommandState(id, ui);
        if (!ui.WasEnableSet())
            ui.Enable(route.handled);
    }
}

CommandRouter::Route CommandRouter::Resolve(const Links& links, int id) const
{
    Route route;
    route.known = true;
    for (int i = 0; i < links.count && route.state < 0; ++i) {
        // The only way to learn whether a target has a state handler is to run it, so a throwaway
        // object takes the result. State handlers must therefore bear extra calls.
        CmdUI probe(id);
        if (links.target[i]->OnCommandState(id, probe))
            route.state = static_cast<int8_t>(i);
    }
    for (int i = 0; i < links.count && !route.handled; ++i)
        route.handled = links.target[i]->HasHandler(id);
    return route;
}

void CommandRouter::UpdateState(const Links& links, int id, CmdUI& ui)
{
    for (int i = 0; i < links.count; ++i)
        if (links.target[i]->OnCommandState(id, ui))
            break;
    if (ui.WasEnableSet())
        return;
    // Looks through the whole chain, not just the link that gave the state: a view may set the
    // check mark while the frame has the handler.
    bool handled = false;
    for (int i = 0; i < links.count && !handled; ++i)
        handled = links.target[i]->HasHandler(id);
    ui.Enable(handled);
}

CmdUI CommandRouter::QueryState(int id) const
{
    CmdUI ui(id);
    UpdateState(id, ui);
    return ui;
}

bool CommandRouter::HasHandler(int id) const
{
    const Links links = Chain();
    for (int i = 0; i < links.count; ++i)
        if (links.target[i]->HasHandler(id))
            return true;
    return false;
}

std::vector<int> CommandRouter::KnownIds() const
{
    std::vector<int> ids;
    const Links links = Chain();
    for (int i = 0; i < links.count; ++i) {
        const std::vector<int> known = links.target[i]->KnownIds();
        ids.insert(ids.end(), known.begin(), known.end());
    }
    // Sorted first because unique removes only neighbouring duplicates.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void CommandRouter::Post(int command)
{
    m_posted.push_back(command);
    // One wake covers everything queued until RunPosted has drained it.
    if (!m_woken) {
        m_woken = true;
        if (m_wake)
            m_wake();
    }
}

int CommandRouter::RunPosted()
{
    // The commands queued now; those they post wait for the next pass, so a command that keeps
    // posting itself cannot hold the window.
    std::vector<int> batch;
    batch.swap(m_posted);
    m_woken = true; // what the batch posts is told once, after it
    for (const int command : batch)
        Execute(command);
    m_woken = false;
    if (!m_posted.empty()) {
        m_woken = true;
        if (m_wake)
            m_wake();
    }
    // Counts the commands taken from the queue, including those no target took.
    return static_cast<int>(batch.size());
}
