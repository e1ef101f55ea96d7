/*
 * Keeps a position and a page for each of two scroll bars and moves the window's contents to
 * match. Size changes recompute both bars in Update, bar commands go through Scroll, and wheel
 * turns become line or page commands. Contents move against the position, so a larger position
 * means a negative shift. A page of 0 marks a bar with nothing to scroll.
 */
#include "app/utWindowScroller.h"

#include <algorithm>
#include <cstdlib>

void utWindowScroller::SetContentSize(int width, int height)
{
    m_content[utScrollWindow::Horizontal] = width;
    m_content[utScrollWindow::Vertical] = height;
    if (m_window)
        Update();
}

int utWindowScroller::UpdateBar(utScrollWindow::Bar bar, int client, int content)
{
    int& page = m_page[bar];
    int& position = m_position[bar];
    const int current = m_window->GetScrollPos(bar);
    if (client < content) {
        // Scales the position with the client size: position 100 with page 200 becomes 150 when
        // the client grows to 300. A page of 0 has nothing to scale from.
        if (page > 0 && position > 0)
            position = static_cast<int>(static_cast<double>(position) * client / page);
        page = client;
        // The upper limit cannot be negative here because client is less than content: 500 and 300
        // give 199.
        position = std::clamp(position, 0, content - client - 1);
        m_window->SetScrollInfo(bar, 0, content - 1, page, position);
        // Old position less new: going from 50 to 80 answers -30.
        return current - position;
    }
    page = 0;
    position = 0;
    m_window->SetScrollInfo(bar, 0, 0, 0, 0);
    return current;
}

void utWindowScroller::Update()
{
    if (!m_window)
        return;
    int width = 0, height = 0;
    m_window->GetClientSizeWithScrollBars(width, height);
    const int dx = UpdateBar(utScrollWindow::Horizontal, width, m_content[utScrollWindow::Horizontal]);
    const int dy = UpdateBar(utScrollWindow::Vertical, height, m_content[utScrollWindow::Vertical]);
    // One call for both directions, so the contents move once per update.
    if (dx != 0 || dy != 0)
        m_window->ScrollContents(dx, dy);
}

void utWindowScroller::Scroll(utScrollWindow::Bar bar, int code)
{
    if (!m_window)
        return;
    int step = 0;
    switch (code) {
    case LineUp: step = -kLineStep; break;
    case LineDown: step = kLineStep; break;
    case PageUp: step = -m_page[bar]; break;
    case PageDown: step = m_page[bar]; break;
    case ThumbPosition:
    // The thumb gives an absolute position, turned into a step so that all codes share the
    // clamping below.
    case ThumbTrack: step = m_window->GetTrackPos(bar) - m_position[bar]; break;
    default: return;
    }
    const int last = std::max(0, m_content[bar] - m_page[bar]);
    const int target = std::clamp(m_position[bar] + step, 0, last);
    // The step that is really left after clamping: with content 500 and page 200, 280 + 60 stops
    // at 300, a step of 20.
    step = target - m_position[bar];
    if (step == 0)
        return;
    m_position[bar] = target;
    m_window->SetScrollPos(bar, target);
    if (bar == utScrollWindow::Horizontal)
        m_window->ScrollContents(-step, 0);
    else
        m_window->ScrollContents(0, -step);
}

bool utWindowScroller::OnMouseWheel(int delta)
{
    if (!m_window || m_page[utScrollWindow::Vertical] == 0)
        return false;
    // A turn the other way starts a new count.
    if ((delta > 0) != (m_wheelRest > 0) && m_wheelRest != 0)
        m_wheelRest = 0;
    m_wheelRest += delta;
    const int notches = std::abs(m_wheelRest) / kWheelNotch;
    if (notches == 0)
        return true;
    const bool up = m_wheelRest > 0;
    // Keeps the part short of a notch, with its sign: 150 scrolls one notch and leaves 30, -250
    // scrolls two and leaves -10.
    m_wheelRest -= (up ? 1 : -1) * notches * kWheelNotch;
    const int lines = m_window->WheelScrollLines();
    if (lines == utScrollWindow::kWholePage) {
        OnVScroll(up ? PageUp : PageDown);
        return true;
    }
    // Three lines per notch make one line step, so 3 lines and 2 notches give 2 steps. One line
    // and one notch would round down to 0 and is raised to 1.
    const int steps = std::max(1, lines * notches / 3);
    for (int i = 0; i < steps; ++i)
        OnVScroll(up ? LineUp : LineDown);
    return true;
}
