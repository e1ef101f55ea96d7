/*
 * Stores clipboard blocks in process memory by format id and picks the clipboard that callers get.
 * A name is first turned into an id, then SetData and GetData move bytes under that id between
 * Open and Close. GetClipboard reads one global pointer at each call, so an installed clipboard
 * serves from the next call on, while references fetched earlier still lead to the former one.
 */
#include "document/kcClipboard.h"

#include <utility>

namespace {

// Borrowed, not owned: nothing here deletes it, so the installer must keep the object alive until
// it is replaced.
kcIClipboard* g_clipboard = nullptr;

// Ids of registered formats start where the system's do.
constexpr uint16_t kFirstRegisteredFormat = 0xC000;

} // namespace

uint16_t kcClipboardFormatNames::Register(const std::string& name)
{
    if (name.empty())
        return 0;
    auto found = m_ids.find(name);
    if (found != m_ids.end())
        return found->second;
    // Names are never removed, so the count gives the next unused id: the first name gets 0xC000,
    // the second 0xC001.
    const auto id = static_cast<uint16_t>(kFirstRegisteredFormat + m_ids.size());
    m_ids.emplace(name, id);
    return id;
}

std::string kcClipboardFormatNames::NameOf(uint16_t id) const
{
    for (const auto& [name, made] : m_ids)
        if (made == id)
            return name;
    return {};
}

std::string kcClipboardFormatNames::MimeType(uint16_t id) const
{
    if (id == kClipboardFormatText)
        return "text/plain";
    std::string name = NameOf(id);
    if (name.empty())
        return "application/x-calvora-format-" + std::to_string(id);
    // A MIME subtype is a token: no spaces, no separators.
    for (char& c : name) {
        // With both loops' rules a name such as "Job 2" ends as "job-2".
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9'))
            c = '-';
    }
    return "application/x-calvora-" + name;
}

uint16_t kcMemoryClipboard::RegisterFormat(const std::string& name)
{
    const size_t before = m_formats.Count();
    const uint16_t id = m_formats.Register(name);
    // Adds 1 only when the name was new; a repeated or empty name leaves the count of formats as
    // it was.
    registrations += m_formats.Count() > before;
    return id;
}

bool kcMemoryClipboard::Open()
{
    ++openTries;
    openTimes.push_back(clock);
    // This test comes before the refusals, so a try made while busy or already open uses none up.
    if (m_open || clock < busyUntil)
        return false;
    if (refusals > 0) {
        --refusals;
        return false;
    }
    m_open = true;
    return true;
}

void kcMemoryClipboard::Close() { m_open = false; }

bool kcMemoryClipboard::Empty()
{
    if (!m_open)
        return false;
    m_data.clear();
    return true;
}

bool kcMemoryClipboard::IsFormatAvailable(uint16_t format) const { return m_data.count(format) != 0; }

bool kcMemoryClipboard::SetData(uint16_t format, std::vector<uint8_t> bytes)
{
    if (!m_open || refuseData || format == 0)
        return false;
    m_data[format] = std::move(bytes);
    return true;
}

const std::vector<uint8_t>* kcMemoryClipboard::GetData(uint16_t format)
{
    if (!m_open)
        return nullptr;
    auto found = m_data.find(format);
    // Points into the map: erasing the block ends the pointer's life.
    return found == m_data.end() ? nullptr : &found->second;
}

std::string kcMemoryClipboard::PeekText() const
{
    auto found = m_data.find(kClipboardFormatText);
    return found == m_data.end() ? std::string() : std::string(found->second.begin(), found->second.end());
}

kcMemoryClipboard& GetMemoryClipboard()
{
    static kcMemoryClipboard clipboard;
    return clipboard;
}

kcIClipboard& GetClipboard() { return g_clipboard ? *g_clipboard : GetMemoryClipboard(); }

kcIClipboard* InstallClipboard(kcIClipboard* clipboard) { return std::exchange(g_clipboard, clipboard); }
