/*
 * Builds the normalised key by which places are compared and guards what workers and the interface
 * thread share about a folder. The key is fixed at construction and needs no lock; the flags, name
 * and child flag go through the item's one mutex.
 */
#include "app/uiExplorerTreeItem.h"

#include <filesystem>

namespace fs = std::filesystem;

uiExplorerTreeItem::uiExplorerTreeItem(utShellPath path) : m_path(std::move(path))
{
    std::string key = KeyOf(m_path);
    // A list already in normal form is not stored twice: GetKey then returns the string inside
    // m_path, which is const and so stays put.
    if (m_path.GetIdList() && m_path.GetIdList()->native() == key)
        m_keyIsList = true;
    else
        m_key = std::move(key);
}

std::string uiExplorerTreeItem::KeyOf(const utShellPath& path)
{
    const fs::path* list = path.GetIdList();
    if (!list)
        return {};
    // Works on the text alone, without reading the disk or following links: "/a/./b/../c/" becomes
    // "/a/c/", then "/a/c" below, while "/" stays.
    fs::path normal = list->lexically_normal();
    // "/a/b/" and "/a/b" are one place.
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal.string();
}

std::string uiExplorerTreeItem::SortTextOf(std::string text)
{
    // ASCII letters folded (as the C locale does), every other byte as it is.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

namespace {

// Reading and writing under one lock lets only one of two workers clearing a set flag see true and
// do the work.
bool Exchange(std::mutex& lock, bool& flag, bool value)
{
    std::lock_guard guard(lock);
    const bool old = flag;
    flag = value;
    return old;
}

} // namespace

bool uiExplorerTreeItem::ExchangeEnumerate(bool value) { return Exchange(m_lock, m_enumerate, value); }

bool uiExplorerTreeItem::ExchangeRefresh(bool value) { return Exchange(m_lock, m_refresh, value); }

bool uiExplorerTreeItem::ExchangeSettle(bool value) { return Exchange(m_lock, m_settle, value); }

void uiExplorerTreeItem::SetShellInfo(std::string displayName, bool hasChildren)
{
    std::lock_guard lock(m_lock);
    m_displayName = std::move(displayName);
    m_hasChildren = hasChildren;
}

void uiExplorerTreeItem::SetHasChildren(bool hasChildren)
{
    std::lock_guard lock(m_lock);
    m_hasChildren = hasChildren;
}

std::string uiExplorerTreeItem::GetDisplayName() const
{
    std::lock_guard lock(m_lock);
    return m_displayName;
}

bool uiExplorerTreeItem::HasChildren() const
{
    std::lock_guard lock(m_lock);
    return m_hasChildren;
}
