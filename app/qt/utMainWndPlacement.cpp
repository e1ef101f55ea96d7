#include "app/qt/utMainWndPlacement.h"

#include "app/qt/QtHookedWidget.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

std::vector<utPixelRect> QtScreens()
{
    std::vector<utPixelRect> rects;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect r = screen->availableGeometry();
        rects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    return rects;
}

} // namespace

utMainWndPlacement::utMainWndPlacement(QWidget& window, int showCommand, std::string section, std::string value,
                                       Screens screens)
    : QObject(&window), m_window(&window), m_section(std::move(section)), m_value(std::move(value)),
      m_screens(screens ? std::move(screens) : Screens(&QtScreens))
{
    HookWindow(QtHookWindowOf(window));
    if (showCommand == -1)
        return;
    int command = showCommand;
    if (std::optional<utWindowPlacement> placement = Read()) {
        command = ChooseShowCommand(showCommand, *placement);
        Apply(*placement);
    }
    Show(command);
}

utMainWndPlacement::~utMainWndPlacement()
{
    if (m_window)
        Write();
}

std::optional<utWindowPlacement> utMainWndPlacement::Read() const { return ReadPlacement(m_section, m_value); }

utWindowPlacement utMainWndPlacement::Current() const
{
    utWindowPlacement p;
    if (!m_window)
        return p;
    const bool maximised = m_window->isMaximized();
    p.flags = maximised ? kPlacementRestoreToMaximised : 0;
    p.showCommand = m_window->isMinimized() ? kShowMinimised : maximised ? kShowMaximised : kShowNormal;
    const QRect normal =
        m_window->isMaximized() || m_window->isMinimized() ? m_window->normalGeometry() : m_window->geometry();
    p.normal = {normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    return p;
}

void utMainWndPlacement::Write() const
{
    if (m_window && !m_section.empty() && !m_value.empty())
        WritePlacement(m_section, m_value, Current());
}

void utMainWndPlacement::Apply(utWindowPlacement placement)
{
    m_applied = true;
    if (!m_window)
        return;
    // A monitor that is gone would leave the window out of reach.
    KeepOnScreen(placement.normal, m_screens());
    const utPixelRect& r = placement.normal;
    if (r.right > r.left && r.bottom > r.top)
        m_window->setGeometry(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    if (m_window->isVisible())
        Show(int(placement.showCommand));
}

void utMainWndPlacement::Show(int command)
{
    m_shown = command;
    switch (command) {
    case kShowMinimised: m_window->showMinimized(); break;
    case kShowMaximised: m_window->showMaximized(); break;
    case kShowNormal: m_window->showNormal(); break;
    default: m_window->show(); break;
    }
}

intptr_t utMainWndPlacement::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (message == QEvent::Paint && !m_applied) {
        if (std::optional<utWindowPlacement> placement = Read())
            Apply(*placement);
        else
            m_applied = true;
    } else if (message == QEvent::Close) {
        Write();
    }
    return utSubclassWnd::WindowProc(message, wParam, lParam);
}

utMainWndPlacement* utMainWndPlacement::RestoreMainWindowPlacement(QWidget& window, int showCommand)
{
    return new utMainWndPlacement(window, showCommand, kPlacementSection, kPlacementValue);
}
