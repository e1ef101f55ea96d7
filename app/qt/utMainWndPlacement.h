#pragma once
// utMainWndPlacement: the keeper of the main window's placement between runs (app/MainWndPlacement.h
// holds its rules and its profile text). A hook on the window (utSubclassWnd): made, it reads the stored
// placement, applies it and shows the window; at the first paint a placement not applied yet is
// applied; when the window closes (and when the keeper goes with it) the placement is written back.

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWndPlacement.h"
#include "app/utSubclassWnd.h"

class QWidget;

class utMainWndPlacement : public QObject, public utSubclassWnd {
    Q_OBJECT
public:
    // The screens' rectangles in desktop pixels (by default Qt's screens').
    using Screens = std::function<std::vector<utPixelRect>()>;
    // A keeper of the window (its child: it goes with it). With a show command other than -1 the
    // stored placement is applied and the window shown (1 normal, 2 minimised, 3 maximised, 5 as
    // it is).
    utMainWndPlacement(QWidget& window, int showCommand, std::string section, std::string value, Screens screens = {});
    ~utMainWndPlacement() override;

    // The stored placement; none when missing or malformed.
    std::optional<utWindowPlacement> Read() const;
    // The window's placement now, and written back.
    utWindowPlacement Current() const;
    void Write() const;
    // The normal rectangle (kept on a screen that is there) and the placement's state.
    void Apply(utWindowPlacement placement);
    bool WasApplied() const { return m_applied; }
    // The command the window was shown with.
    int GetShowCommand() const { return m_shown; }

    // A "RestoreMainWindowPlacement" of "Settings"/"MainWndPos".
    static utMainWndPlacement* RestoreMainWindowPlacement(QWidget& window, int showCommand);

protected:
    intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

private:
    void Show(int command);

    QPointer<QWidget> m_window;
    std::string m_section, m_value;
    Screens m_screens;
    bool m_applied = false;
    int m_shown = -1;
};
