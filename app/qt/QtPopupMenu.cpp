// The context menus: menu data with the caller's item states, shown at a point.
#include "app/qt/QtPopupMenu.h"

#include <QAction>
#include <QPoint>

#include <algorithm>

namespace {

bool Holds(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Fills the menu; false when nothing but separators went in.
bool Fill(QMenu& menu, const std::vector<QtMenuItem>& items, const utPopupMenuState& state)
{
    // A separator waits here until a later item stays, so leading, trailing and doubled ones drop
    // out: for item 5, a separator and a removed item 6, the menu holds 5 alone.
    bool pendingSeparator = false;
    bool any = false;
    for (const QtMenuItem& item : items) {
        if (item.id == 0 && item.items.empty()) {
            pendingSeparator = any; // only between items that stay
            continue;
        }
        if (!item.items.empty()) {
            auto sub = std::make_unique<QMenu>(QString::fromStdString(item.text), &menu);
            // The submenu is filled before anything is added to the parent menu, so an empty one
            // is simply deleted and leaves a waiting separator waiting.
            if (!Fill(*sub, item.items, state))
                continue; // a submenu whose items were all removed goes too
            if (pendingSeparator)
                menu.addSeparator();
            // addMenu does not take ownership, but the menu is already the submenu's parent and
            // will delete it, so the unique_ptr has to let go.
            menu.addMenu(sub.release());
        } else {
            // Tested before the separator is added, so a removed item does not use it up.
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

// The lists made at the time, each a submenu: its items carry (kind, index) as a point.
void AddLists(QMenu& menu, const std::vector<utPopupListMenu>& lists)
{
    if (lists.empty())
        return;
    menu.addSeparator();
    for (const utPopupListMenu& list : lists) {
        QMenu* sub = menu.addMenu(QString::fromStdString(list.title));
        for (size_t i = 0; i < list.items.size(); ++i) {
            QAction* action = sub->addAction(QString::fromStdString(list.items[i]));
            // The QPoint type is what lets PopupMenuAnswer tell a list choice from a command,
            // whose data is a plain int.
            action->setData(QPoint(list.kind, int(i)));
            // An index outside the list, such as -1, leaves every item unchecked.
            if (int(i) == list.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
        if (list.trailingCommand) {
            sub->addSeparator();
            // Carries an int like the ordinary commands, so choosing it answers the command id and
            // leaves listChoice alone.
            sub->addAction(QString::fromStdString(list.trailingText))->setData(list.trailingCommand);
        }
    }
}

} // namespace

std::unique_ptr<QMenu> BuildPopupMenu(const std::vector<QtMenuItem>& items, const utPopupMenuState& state,
                                      QWidget* parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    Fill(*menu, items, state);
    AddLists(*menu, state.lists);
    return menu;
}

int PopupMenuAnswer(const QAction* chosen, const utPopupMenuState& state)
{
    if (!chosen)
        return 0;
    if (chosen->data().typeId() == QMetaType::QPoint) {
        const QPoint item = chosen->data().toPoint();
        if (state.listChoice)
            *state.listChoice = {item.x(), item.y()};
        // A list choice answers 0 just as a dismissed menu does; only listChoice tells the caller
        // which it was.
        return 0;
    }
    return chosen->data().toInt();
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
        // exec waits until the menu closes and returns an action the menu owns, so the answer is
        // read while the menu still exists.
        return PopupMenuAnswer(menu->exec(QPoint(at.x, at.y)), state);
    };
}
