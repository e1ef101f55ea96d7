// Menus and toolbars as data: the grammar's refusals, the program's own menu bar and toolbar, and
// the menu a context menu is built from.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <memory>
#include <set>
#include <string>

#include "app/qt/QtMenuData.h"
#include "foundation/text/utStringTable.h"

namespace {

// Takes menus and toolbars from text to widgets. Short texts go through the parsers, which on bad
// input give a result that tests false and fill in the error; the program's own resources are then
// loaded and their entries checked against the string table. A parsed menu is a tree whose entries
// refer to texts by id and to actions by command number. The later tests turn such data into a
// menu bar, a list of context menu items and a popup with lists made at run time.
TEST(QtMenuData, RefusesFilesThatBreakTheGrammar)
{
    struct Case {
        const char* text;
        const char* why;
    };
    // The first four break the nesting of popups. The others break a single entry: a missing text
    // id, a word where a number belongs, a negative command and an unknown keyword.
    const Case cases[] = {
        {"popup 1\n  item 2 3\n", "a popup without its end"},
        {"popup 1\nend\nend\n", "an end without its popup"},
        {"item 2 3\n", "an item outside a popup"},
        {"separator\n", "a separator outside a popup"},
        {"popup 1\n  item 2\nend\n", "not an entry: item"},
        {"popup 1\n  item 2 x\nend\n", "not an entry: item"},
        {"popup 1\n  item -2 3\nend\n", "not an entry: item"},
        {"popup 1\n  command 2 3\nend\n", "not an entry: command"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseMenuData(c.text, &error)) << c.text;
        // Looks for the reason inside the message, which leaves the words around it free.
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " gave " << error;
    }
    std::string error;
    EXPECT_FALSE(ParseToolbarData("57600 document-new\n0 nothing\n", &error));
    EXPECT_EQ(error, "line 2: not a button: 0");
}

TEST(QtMenuData, ReadsNestedPopupsCommentsAndTheMachinePlace)
{
    // An item gives its command first and its text id second. Popup 10 ends up with three
    // children, the item, the separator and popup 12, and the comment line leaves no entry.
    const auto menu = ParseMenuData("# a comment\npopup 10\n  item 57600 11\n  separator\n  popup 12\n"
                                    "    item 57601 13\n  end\nend\nmachines\n");
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->size(), 2u);
    const QtMenuEntry& file = (*menu)[0];
    EXPECT_EQ(file.textId, 10);
    ASSERT_EQ(file.children.size(), 3u);
    EXPECT_EQ(file.children[0].command, 57600);
    EXPECT_EQ(file.children[1].kind, QtMenuEntry::Kind::Separator);
    ASSERT_EQ(file.children[2].children.size(), 1u);
    EXPECT_EQ(file.children[2].children[0].command, 57601);
    EXPECT_EQ((*menu)[1].kind, QtMenuEntry::Kind::Machines);
}

// Every text of the program's menu bar is in the string table, and the product's placeholder is
// replaced wherever it stands.
void CheckTexts(const std::vector<QtMenuEntry>& entries, std::set<int>& commands)
{
    for (const QtMenuEntry& entry : entries) {
        // Separators and the machines' place carry no text of their own, so their textId is not
        // looked up.
        if (entry.kind == QtMenuEntry::Kind::Item || entry.kind == QtMenuEntry::Kind::Popup) {
            std::string text;
            EXPECT_TRUE(LookupString(unsigned(entry.textId), text)) << "text " << entry.textId;
            EXPECT_EQ(MenuText(entry.textId).find("%PRODUCT%"), std::string::npos);
        }
        if (entry.kind == QtMenuEntry::Kind::Item) {
            // insert reports false in second when the command is already there. The set is handed
            // down through the recursion, so a repeat is found even between different popups.
            EXPECT_TRUE(commands.insert(entry.command).second) << "command " << entry.command << " twice";
        }
        CheckTexts(entry.children, commands);
    }
}

TEST(QtMenuData, TheMainMenuAndToolbarReadAndEveryTextExists)
{
    const auto menu = LoadMenuResource(128);
    ASSERT_TRUE(menu);
    std::set<int> commands;
    CheckTexts(*menu, commands);
    EXPECT_TRUE(commands.count(57601)); // Open
    const auto toolbar = LoadToolbarResource(128);
    ASSERT_TRUE(toolbar);
    for (const QtToolbarButton& button : *toolbar) {
        // An entry with command 0 has no menu item to match, so it is passed over.
        if (button.command) {
            EXPECT_TRUE(commands.count(button.command)) << "toolbar button " << button.command << " has no menu item";
        }
    }
}

TEST(QtMenuData, MenuBarItemsAreTheActionsOfTheirCommandsWithTheirShortcuts)
{
    const auto menu = ParseMenuData("popup 1128001\n  item 57600 1128002\n  item 57601 1128003\nend\nmachines\n");
    ASSERT_TRUE(menu);
    QMenuBar bar;
    std::map<int, QAction*> actions;
    int machineMenus = 0;
    FillMenuBar(
        bar, *menu,
        [&](int command) {
            // The callback returns a blank action, so the text and the shortcut checked below can
            // only have been set by FillMenuBar.
            auto* action = new QAction(&bar);
            actions[command] = action;
            return action;
        },
        [&](QMenuBar&) { ++machineMenus; });
    // The machines line calls the second callback once. It adds nothing here, so the bar holds
    // just the one popup.
    EXPECT_EQ(machineMenus, 1);
    ASSERT_EQ(bar.actions().size(), 1);
    QMenu* file = bar.actions()[0]->menu();
    ASSERT_TRUE(file);
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_EQ(file->actions()[0], actions[57600]);
    EXPECT_EQ(actions[57600]->text(), QStringLiteral("&New"));
    EXPECT_EQ(actions[57600]->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
}

TEST(QtMenuData, AContextMenuIsTheItemsOfItsOnePopup)
{
    // The main menu has many popups: its items are the popups themselves.
    const std::vector<QtMenuItem> bar = LoadMenuItems(128);
    ASSERT_FALSE(bar.empty());
    // Id 0 marks a popup, which has items in place of a command.
    EXPECT_EQ(bar[0].id, 0);
    EXPECT_FALSE(bar[0].items.empty());
    // An unknown id gives an empty list, the same type as a good answer, so callers test for
    // emptiness.
    EXPECT_TRUE(LoadMenuItems(99999).empty());
}

// The 2D view's two context menus read, every text exists, and each is its popup's items.
TEST(QtMenuData, TheDrawingViewsContextMenusRead)
{
    for (int id : {221, 318}) {
        SCOPED_TRACE(id);
        const auto menu = LoadMenuResource(id);
        ASSERT_TRUE(menu);
        // A fresh set for each menu, because both contain command 33061 and a shared set would
        // report it as a repeat.
        std::set<int> commands;
        CheckTexts(*menu, commands);
        EXPECT_TRUE(commands.count(33061)) << "delete";
        const std::vector<QtMenuItem> items = LoadMenuItems(id);
        ASSERT_FALSE(items.empty());
        EXPECT_NE(items[0].id, 0) << "the popup's own items";
    }
}

// Lists made at the time follow the menu's items; their items answer (kind, index) rather than
// an id, their trailing command its id.
TEST(QtMenuData, ListItemsAnswerTheirKindAndIndex)
{
    utPopupListChoice chosen;
    utPopupMenuState state;
    // The values are the list's title, its kind, its entries, the index of the checked entry, and
    // the id and text of the trailing command.
    state.lists.push_back({"Move to layer", 2, {"Layer 1", "Parts"}, 1, 33131, "New layer..."});
    state.listChoice = &chosen;
    const std::unique_ptr<QMenu> menu = BuildPopupMenu({{33061, "Delete", {}}}, state);
    const QList<QAction*> top = menu->actions();
    ASSERT_EQ(top.size(), 3); // the item, a separator, the list
    QMenu* list = top[2]->menu();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title().toStdString(), "Move to layer");
    const QList<QAction*> items = list->actions();
    // The two entries stand at 0 and 1 and the trailing command at 3, with one more action between
    // them.
    ASSERT_EQ(items.size(), 4);
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    // A list entry answers 0 and leaves its kind and index in chosen, which state reaches by
    // pointer. The null action below answers 0 as well, so 0 alone does not say that an entry was
    // picked.
    EXPECT_EQ(PopupMenuAnswer(items[1], state), 0);
    EXPECT_EQ(chosen.kind, 2);
    EXPECT_EQ(chosen.index, 1);
    EXPECT_EQ(PopupMenuAnswer(items[3], state), 33131);
    EXPECT_EQ(PopupMenuAnswer(top[0], state), 33061);
    EXPECT_EQ(PopupMenuAnswer(nullptr, state), 0);
}

} // namespace
