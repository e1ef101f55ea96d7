#pragma once
// Menus and toolbars as data: the files resources/menus/<id> and resources/toolbars/<id> (their
// grammar is in the files' opening comments), read into plain records and built into Qt menus
// whose items are the main window's actions. Texts come from the string table by id, with the
// product name put in for "%PRODUCT%".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/qt/QtPopupMenu.h"

struct utAlphaBitmap;
class QAction;
class QIcon;
class QMenu;
class QMenuBar;

struct QtMenuEntry {
    enum class Kind { Popup, Item, Separator, Machines };
    Kind kind = Kind::Item;
    int command = 0; // an item's command id
    int textId = 0;  // a popup's or an item's text
    std::vector<QtMenuEntry> children;
};

// The entries of a menu file, or none (with the line and what is wrong in error) for a file that
// breaks the grammar: an unknown word, a number missing or not a number, an "end" too many or one
// missing.
std::optional<std::vector<QtMenuEntry>> ParseMenuData(std::string_view text, std::string* error = nullptr);

struct QtToolbarButton {
    int command = 0; // 0: a separator
    std::string icon;
};
// The buttons of a toolbar file, or none for a file that breaks its grammar.
std::optional<std::vector<QtToolbarButton>> ParseToolbarData(std::string_view text, std::string* error = nullptr);

// The resource files by id (resources/menus/<id>, resources/toolbars/<id>); none when missing or broken.
std::optional<std::vector<QtMenuEntry>> LoadMenuResource(int id);
std::optional<std::vector<QtToolbarButton>> LoadToolbarResource(int id);
// A command icon by the name a toolbar file gives it: the drawing resources/icons/<name>.svg,
// rendered at 16, 24, 32 and 48 pixels. Null when the file is missing, empty or not a picture
// Qt's SVG renderer can draw, so that the button shows its text instead.
QIcon CommandIcon(const std::string& name);
// The toolbar file's icons, one per button whose drawing renders, square at size pixels, for the
// panels that draw plain bitmaps (the toolboxes). Empty when the file is missing or broken.
std::vector<std::pair<unsigned, std::shared_ptr<const utAlphaBitmap>>> LoadToolbarIcons(int id, int size);

// The menu resource as the context menus take it (QtMenuSource): commands with their texts,
// separators and submenus; empty for a menu that is missing or broken.
std::vector<QtMenuItem> LoadMenuItems(int menuId);

// A menu text by id, with "%PRODUCT%" replaced; the id in brackets when the table lacks it.
std::string MenuText(int textId);
// A text as a tooltip or a label without mnemonics shows it: each "&" that marks the next letter
// dropped, "&&" made one "&", and from a tab on (the shortcut) left out.
std::string PlainCommandText(std::string_view text);
// A command's text where no window has named it yet, plain as above: the main menu's item for it
// (menus/128), else the table's text by the command's id; empty when neither names it.
std::string DefaultCommandText(int command);

// Fills a menu from entries: each item becomes the action actionFor gives for its command (the
// action's text is set from the item's); the machine entry calls machines with the menu to fill,
// or is skipped when machines is empty.
using QtActionFor = std::function<QAction*(int command)>;
void FillMenu(QMenu& menu, const std::vector<QtMenuEntry>& entries, const QtActionFor& actionFor);
void FillMenuBar(QMenuBar& bar, const std::vector<QtMenuEntry>& entries, const QtActionFor& actionFor,
                 const std::function<void(QMenuBar&)>& machines);
