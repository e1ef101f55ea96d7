#include "app/CommandRouter.h"

#include <algorithm>

#include "document/KorvaneCadDoc.h"

// -- CommandMap

void CommandMap::On(int id, Handler handler, StateHandler state)
{
    m_entries[id] = Entry{std::move(handler), std::move(state)};
}

void CommandMap::OnState(int id, StateHandler state) { m_entries[id].state = std::move(state); }

void CommandMap::OnRange(int first, int last, RangeHandler handler, RangeStateHandler state)
{
    m_ranges.push_back(Range{first, last, std::move(handler), std::move(state)});
}

void CommandMap::Remove(int id) { m_entries.erase(id); }

const CommandMap::Range* CommandMap::FindRange(int id) const
{
    for (const Range& range : m_ranges)
        if (id >= range.first && id <= range.last)
            return &range;
    return nullptr;
}

bool CommandMap::HasHandler(int id) const
{
    const auto it = m_entries.find(id);
    if (it != m_entries.end() && it->second.handler)
        return true;
    const Range* range = FindRange(id);
    return range && range->handler;
}

bool CommandMap::OnCommand(int id)
{
    const auto it = m_entries.find(id);
    if (it != m_entries.end() && it->second.handler) {
        // A copy: the handler may replace its own entry.
        Handler handler = it->second.handler;
        handler();
        return true;
    }
    if (const Range* range = FindRange(id); range && range->handler) {
        RangeHandler handler = range->handler;
        handler(id - range->first);
        return true;
    }
    return false;
}

bool CommandMap::OnCommandState(int id, CmdUI& ui)
{
    const auto it = m_entries.find(id);
    if (it != m_entries.end() && it->second.state) {
        it->second.state(ui);
        return true;
    }
    if (const Range* range = FindRange(id); range && range->state) {
        range->state(id - range->first, ui);
        return true;
    }
    return false;
}

std::vector<int> CommandMap::KnownIds() const
{
    std::vector<int> ids;
    ids.reserve(m_entries.size());
    for (const auto& [id, entry] : m_entries)
        ids.push_back(id);
    return ids;
}

// -- DocumentCommandTarget

DocumentCommandTarget::DocumentCommandTarget(std::function<KorvaneCadDoc*()> document) : m_document(std::move(document))
{
}

bool DocumentCommandTarget::HasHandler(int id) const
{
    if (!m_document || !m_document())
        return false;
    const kcdCommandRow* row = kcdCommandTable::Find(id);
    return row && row->command && row->handler;
}

bool DocumentCommandTarget::OnCommand(int id)
{
    KorvaneCadDoc* document = m_document ? m_document() : nullptr;
    const kcdCommandRow* row = document ? kcdCommandTable::Find(id) : nullptr;
    // A waiting row runs nothing here; the id goes on along the chain.
    return row && row->command && kcdCommandTable::Execute(*document, id);
}

bool DocumentCommandTarget::OnCommandState(int id, CmdUI& ui)
{
    KorvaneCadDoc* document = m_document ? m_document() : nullptr;
    return document && kcdCommandTable::Update(*document, id, ui);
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
void CommandRouter::SetDocumentTarget(ICommandTarget* document) { m_document = document; }
void CommandRouter::SetFrameTarget(ICommandTarget* frame) { m_frame = frame; }
void CommandRouter::SetApplicationTarget(ICommandTarget* application) { m_application = application; }

std::vector<ICommandTarget*> CommandRouter::Chain() const
{
    std::vector<ICommandTarget*> chain;
    chain.reserve(4);
    if (ICommandTarget* view = m_view ? m_view() : nullptr)
        chain.push_back(view);
    for (ICommandTarget* target : {m_document, m_frame, m_application})
        if (target)
            chain.push_back(target);
    return chain;
}

bool CommandRouter::Execute(int id)
{
    for (ICommandTarget* target : Chain())
        if (target->OnCommand(id))
            return true;
    return false;
}

void CommandRouter::UpdateState(int id, CmdUI& ui) const
{
    const std::vector<ICommandTarget*> chain = Chain();
    for (ICommandTarget* target : chain)
        if (target->OnCommandState(id, ui))
            break;
    if (ui.WasEnableSet())
        return;
    ui.Enable(std::any_of(chain.begin(), chain.end(), [id](ICommandTarget* t) { return t->HasHandler(id); }));
}

CmdUI CommandRouter::QueryState(int id) const
{
    CmdUI ui(id);
    UpdateState(id, ui);
    return ui;
}

bool CommandRouter::HasHandler(int id) const
{
    for (ICommandTarget* target : Chain())
        if (target->HasHandler(id))
            return true;
    return false;
}

std::vector<int> CommandRouter::KnownIds() const
{
    std::vector<int> ids;
    for (ICommandTarget* target : Chain()) {
        const std::vector<int> known = target->KnownIds();
        ids.insert(ids.end(), known.begin(), known.end());
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void CommandRouter::Post(int command)
{
    m_posted.push_back(command);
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
    return static_cast<int>(batch.size());
}
