#pragma once
// The popup menus of the resources as the libraries open them: a context menu of the 3D view, of
// a form's list or of a panel. The application installs the menu window; until it does, no menu
// shows and nothing is chosen.

#include <functional>
#include <string>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"

// A submenu made at the time (a list of layers) added at the end of a menu after a separator.
// Its items answer (kind, index) through the state's listChoice instead of a command id, so that
// lists of any length never run into the ids of other items; the trailing command (none for 0),
// after a separator, answers its id as any item does.
struct utPopupListMenu {
    std::string title;
    int kind = 0;
    std::vector<std::string> items;
    int checked = -1; // the index of the item with a check mark, none for -1
    int trailingCommand = 0;
    std::string trailingText;
};
// The list item chosen: its list's kind and its index; kind 0 when none was.
struct utPopupListChoice {
    int kind = 0;
    int index = -1;
};

// The item states a menu shows with, by command id: items with a check mark, items shown greyed
// (not to be chosen) and items taken out of the menu. An id the menu lacks is passed over. The
// lists go at the end; a list item chosen answers 0 and is written to listChoice.
struct utPopupMenuState {
    std::vector<int> checked;
    std::vector<int> greyed;
    std::vector<int> removed;
    std::vector<utPopupListMenu> lists{};
    utPopupListChoice* listChoice = nullptr;
};

// Shows the menu of the resource id at the screen pixel with the item states and answers the id of
// the item chosen, or 0 when the menu was dismissed.
using utPopupMenuHook = std::function<int(int menuId, const utPixelPoint& at, const utPopupMenuState& state)>;
// Installs the hook (none brings back the absent menu) and answers the one it replaced.
utPopupMenuHook InstallPopupMenuHook(utPopupMenuHook hook);
// The installed hook's answer; 0 without one.
int TrackPopupMenu(int menuId, const utPixelPoint& at, const utPopupMenuState& state = {});
