#pragma once
// The context menus: a QMenu built from a menu's data and shown at a screen point, with the
// item states the caller gives (checked, greyed, removed ids), answering the chosen command id.

#include <QMenu>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/utPopupMenu.h"

// One item of a menu's data: a command (id above 0, with its text), a separator (id 0 and no
// items) or a submenu (its items, with its text).
struct QtMenuItem {
    int id = 0;
    std::string text;
    std::vector<QtMenuItem> items;
};

// The items of a menu resource by id; empty for a menu that does not exist.
using QtMenuSource = std::function<std::vector<QtMenuItem>(int menuId)>;

// The menu of the items with the states applied: removed ids are left out (with submenus left
// empty by it and separators that no longer separate anything), greyed ids disabled, checked ids
// checked; the state's lists follow as submenus. Each command's action holds its id as data.
std::unique_ptr<QMenu> BuildPopupMenu(const std::vector<QtMenuItem>& items, const utPopupMenuState& state,
                                      QWidget* parent = nullptr);
// What choosing the action answers: its command id, or 0 for a list item, whose (kind, index)
// goes to the state's listChoice; 0 for none.
int PopupMenuAnswer(const QAction* chosen, const utPopupMenuState& state);
// The hook of the context menus over the source: it shows the menu at the point and answers the
// chosen id, 0 when the menu was dismissed or does not exist.
utPopupMenuHook MakeQtPopupMenuHook(QtMenuSource source);
