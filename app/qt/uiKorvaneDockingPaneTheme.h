#pragma once
// The theme of the main frame's docking panes: Qt's Fusion style under the program's own class,
// with no change of its own. The main frame gives it to its dock widgets.

#include <QProxyStyle>

class uiKorvaneDockingPaneTheme : public QProxyStyle {
    Q_OBJECT
public:
    uiKorvaneDockingPaneTheme();
};
