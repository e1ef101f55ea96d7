#pragma once
// The popup menus of the resources as the libraries open them: a context menu of the 3D view, of
// a form's list or of a panel. The application installs the menu window; until it does, no menu
// shows and nothing is chosen.

#include <functional>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"

// The item states a menu shows with, by command id: items with a check mark, items shown greyed
// (not to be chosen) and items taken out of the menu. An id the menu lacks is passed over.
struct utPopupMenuState {
    std::vector<int> checked;
    std::vector<int> greyed;
    std::vector<int> removed;
};

// Shows the menu of the resource id at the screen pixel with the item states and answers the id of
// the item chosen, or 0 when the menu was dismissed.
using utPopupMenuHook = std::function<int(int menuId, const utPixelPoint& at, const utPopupMenuState& state)>;
// Installs the hook (none brings back the absent menu) and answers the one it replaced.
utPopupMenuHook InstallPopupMenuHook(utPopupMenuHook hook);
// The installed hook's answer; 0 without one.
int TrackPopupMenu(int menuId, const utPixelPoint& at, const utPopupMenuState& state = {});
