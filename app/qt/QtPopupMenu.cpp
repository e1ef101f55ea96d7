// The context menus: menu data with the caller's item states, shown at a point.
#include "app/qt/QtPopupMenu.h"

#include <QAction>

#include <algorithm>

namespace {

bool Holds(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Fills the menu; false when nothing but separators went in.
bool Fill(QMenu& menu, const std::vector<QtMenuItem>& items, const utPopupMenuState& state)
{
    bool pendingSeparator = false;
    bool any = false;
    for (const QtMenuItem& item : items) {
        if (item.id == 0 && item.items.empty()) {
            pendingSeparator = any; // only between items that stay
            continue;
        }
        if (!item.items.empty()) {
            auto sub = std::make_unique<QMenu>(QString::fromStdString(item.text), &menu);
            if (!Fill(*sub, item.items, state))
                continue; // a submenu whose items were all removed goes too
            if (pendingSeparator)
                menu.addSeparator();
            menu.addMenu(sub.release());
        } else {
            if (Holds(state.removed, item.id))
                continue;
            if (pendingSeparator)
                menu.addSeparator();
            QAction* action = menu.addAction(QString::fromStdString(item.text));
            action->setData(item.id);
            if (Holds(state.checked, item.id)) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            if (Holds(state.greyed, item.id))
                action->setEnabled(false);
        }
        pendingSeparator = false;
        any = true;
    }
    return any;
}

} // namespace

std::unique_ptr<QMenu> BuildPopupMenu(const std::vector<QtMenuItem>& items, const utPopupMenuState& state,
                                      QWidget* parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    Fill(*menu, items, state);
    return menu;
}

utPopupMenuHook MakeQtPopupMenuHook(QtMenuSource source)
{
    return [source = std::move(source)](int menuId, const utPixelPoint& at, const utPopupMenuState& state) {
        if (!source)
            return 0;
        const std::vector<QtMenuItem> items = source(menuId);
        if (items.empty())
            return 0;
        std::unique_ptr<QMenu> menu = BuildPopupMenu(items, state);
        QAction* chosen = menu->exec(QPoint(at.x, at.y));
        return chosen ? chosen->data().toInt() : 0;
    };
}
