#include "app/uiExplorerTreeItem.h"

bool uiExplorerTreeItem::ExchangeEnumerate(bool value)
{
    std::lock_guard lock(m_lock);
    const bool old = m_enumerate;
    m_enumerate = value;
    return old;
}

bool uiExplorerTreeItem::ExchangeRefresh(bool value)
{
    std::lock_guard lock(m_lock);
    const bool old = m_refresh;
    m_refresh = value;
    return old;
}

void uiExplorerTreeItem::SetShellInfo(std::string displayName, bool hasChildren)
{
    std::lock_guard lock(m_lock);
    m_displayName = std::move(displayName);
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
