// The main frame's splitter: rows, hiding and showing a pane, the drag limit and the show command.
#include "app/uiKorvaneSplitterWnd.h"

#include <algorithm>
#include <utility>

#include "foundation/services/AppMainWindow.h"

bool uiKorvaneSplitterWnd::Setup(WindowHandle first, WindowHandle second, uiKorvaneSplitterHost* host,
                                 const std::string& caption, int showCommand)
{
    // The command and the windows are stored before the check, so a failed call still replaces
    // them, while host, caption and rows stay as they were.
    m_showCommand = showCommand;
    if (m_swapped)
        std::swap(first, second);
    m_first = first;
    m_second = second;
    if (!first || !second || !host)
        return false;
    m_host = host;
    m_caption = caption;
    m_firstHidden = m_secondHidden = false;
    m_rows = {m_first, m_second};
    Apply();
    return true;
}

// Setup exchanged the windows when swapped, so both cases name the window the caller passed first,
// provided the flag has not changed since.
void uiKorvaneSplitterWnd::HideOtherPane() { HidePane(m_swapped ? m_second : m_first); }

void uiKorvaneSplitterWnd::ShowOtherPane() { ShowPane(m_swapped ? m_second : m_first); }

bool uiKorvaneSplitterWnd::IsHidden(WindowHandle pane) const
{
    return (pane == m_first && m_firstHidden) || (pane == m_second && m_secondHidden);
}

void uiKorvaneSplitterWnd::HidePane(WindowHandle pane)
{
    if (!m_host || !m_first || !m_second || !pane || (pane != m_first && pane != m_second) || IsHidden(pane))
        return;
    WindowHandle other = pane == m_first ? m_second : m_first;
    // At least one pane must stay in a row, so a hidden neighbour comes back before this one goes.
    if (IsHidden(other))
        ShowPane(other);
    if (m_host->GetActivePane() == pane)
        m_host->SetActivePane(other);
    (pane == m_first ? m_firstHidden : m_secondHidden) = true;
    m_rows = {other};
    Apply();
}

void uiKorvaneSplitterWnd::ShowPane(WindowHandle pane)
{
    if (!m_host || !m_first || !m_second || !IsHidden(pane))
        return;
    (pane == m_first ? m_firstHidden : m_secondHidden) = false;
    // Back in its own row: the first window above the second, as Setup placed them.
    m_rows = {m_first, m_second};
    // The host gets its rows first, so that onResized finds both in place.
    Apply();
    if (onResized)
        onResized();
}

void uiKorvaneSplitterWnd::SetRowHeights(int topIdeal, int topMinimum, int bottomIdeal, int bottomMinimum)
{
    if (m_host && ShowsBothRows())
        m_host->SetRowHeights(topIdeal, topMinimum, bottomIdeal, bottomMinimum);
}

void uiKorvaneSplitterWnd::Apply()
{
    if (m_host)
        m_host->SetRows(m_rows);
}

void uiKorvaneSplitterWnd::OnSize(int width, int height)
{
    // The stored size starts at zero, so the first real size counts too: 0x0 to 800x600 posts,
    // 800x600 to 900x600 does not.
    const bool wasEmpty = m_lastWidth <= 0 || m_lastHeight <= 0;
    if (wasEmpty && width > 0 && height > 0 && m_showCommand != 0)
        PostMainWindowCommand(m_showCommand);
    const bool changed = width != m_lastWidth || height != m_lastHeight;
    m_lastWidth = width;
    m_lastHeight = height;
    if (changed && onResized)
        onResized();
}

int uiKorvaneSplitterWnd::ClampDivider(int position, int height) const
{
    // With a pane size of 175, a height of 600 allows 175 to 425. At 300 the upper limit is 125,
    // below the lower one, and the outer max gives 175; std::clamp does not allow such crossed
    // limits.
    return std::max(m_paneSize, std::min(position, height - m_paneSize));
}
