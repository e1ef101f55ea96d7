/*
 * Turns line-based menu and toolbar resources into plain records, and those records into Qt menus,
 * context-menu items and icons. Text runs through a line splitter and a per-grammar callback; the
 * first bad line discards the whole result, so callers get a complete list or none. Popups nest
 * through a stack while parsing and through recursion when menus are built, searched or converted.
 * Captions are looked up by id as a menu is filled, not while parsing, so the records hold numbers
 * rather than text. Icons are drawn from SVG at each wanted size, and a drawing that comes out
 * blank counts as no icon.
 */
#include "app/qt/QtMenuData.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <charconv>

#include "foundation/files/utResource.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/text/utStringTable.h"

namespace {

// Splits at runs of spaces, tabs and carriage returns, so files with CRLF line ends read the same
// as those with LF. No empty word is ever produced. The words are views into the line and must not
// outlive its text.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Accepts a word only if it is a non-negative decimal int from end to end: "12a" fails because
// parsing stops before the "a", "-1" fails the sign test, and a number too large for int fails
// through ec. After a failure out may already be overwritten, as with 12 for "12a".
bool Number(std::string_view word, int& out)
{
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && out >= 0;
}

// Hands each line's words to the callback and stops at the first one it refuses. The callback puts
// its reason in why, and the line number is added here.
template <class Each> bool EachLine(std::string_view text, std::string* error, Each each)
{
    int number = 0;
    while (!text.empty()) {
        const size_t cut = text.find('\n');
        std::string_view line = text.substr(0, cut);
        // A last line without a newline leaves text empty, which ends the loop.
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in an editor.
        ++number;
        const std::vector<std::string_view> words = Words(line);
        if (words.empty() || words[0].front() == '#')
            continue;
        std::string why;
        if (!each(words, why)) {
            if (error)
                *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

std::optional<std::string> ReadResource(int id, const char* type)
{
    utResource resource;
    const std::vector<uint8_t>* bytes = resource.Load({}, unsigned(id), type);
    if (!bytes)
        return std::nullopt;
    // The bytes are copied out while the resource that loaded them is still in scope.
    return std::string(bytes->begin(), bytes->end());
}

} // namespace

std::optional<std::vector<QtMenuEntry>> ParseMenuData(std::string_view text, std::string* error)
{
    std::vector<QtMenuEntry> top;
    std::vector<QtMenuEntry> open; // the popups not yet ended, outermost first
    // Adds an entry to the innermost open popup, or to the top level when none is open.
    auto place = [&](QtMenuEntry entry) { (open.empty() ? top : open.back().children).push_back(std::move(entry)); };
    const bool ok = EachLine(text, error, [&](const std::vector<std::string_view>& w, std::string& why) {
        QtMenuEntry entry;
        if (w[0] == "popup" && w.size() == 2 && Number(w[1], entry.textId)) {
            entry.kind = QtMenuEntry::Kind::Popup;
            // A popup waits on the stack until its "end", and only then joins its parent. For
            // "popup 10", "item 5 11", "end", the item goes into the children of the waiting popup
            // 10, and "end" moves that popup to the top level.
            open.push_back(std::move(entry));
            return true;
        }
        if (w[0] == "item" && w.size() == 3 && Number(w[1], entry.command) && Number(w[2], entry.textId)) {
            if (open.empty())
                return why = "an item outside a popup", false;
            place(std::move(entry));
            return true;
        }
        if (w[0] == "separator" && w.size() == 1) {
            if (open.empty())
                return why = "a separator outside a popup", false;
            entry.kind = QtMenuEntry::Kind::Separator;
            place(std::move(entry));
            return true;
        }
        if (w[0] == "machines" && w.size() == 1) {
            entry.kind = QtMenuEntry::Kind::Machines;
            place(std::move(entry));
            return true;
        }
        if (w[0] == "end" && w.size() == 1) {
            if (open.empty())
                return why = "an end without its popup", false;
            // The popup is taken off the stack before it is placed; otherwise place would find it
            // still on top and put it among its own children.
            QtMenuEntry done = std::move(open.back());
            open.pop_back();
            place(std::move(done));
            return true;
        }
        why = "not an entry: " + std::string(w[0]);
        return false;
    });
    if (!ok)
        return std::nullopt;
    // A missing "end" shows only after the last line, so this error carries no line number.
    if (!open.empty()) {
        if (error)
            *error = "a popup without its end";
        return std::nullopt;
    }
    return top;
}

std::optional<std::vector<QtToolbarButton>> ParseToolbarData(std::string_view text, std::string* error)
{
    std::vector<QtToolbarButton> buttons;
    const bool ok = EachLine(text, error, [&](const std::vector<std::string_view>& w, std::string& why) {
        QtToolbarButton button;
        if (w[0] == "separator" && w.size() == 1) {
            // A separator is the default button, whose command is 0; that is why a real button
            // must have a command above 0.
            buttons.push_back(button);
            return true;
        }
        if (w.size() == 2 && Number(w[0], button.command) && button.command > 0) {
            button.icon = std::string(w[1]);
            buttons.push_back(std::move(button));
            return true;
        }
        why = "not a button: " + std::string(w[0]);
        return false;
    });
    if (!ok)
        return std::nullopt;
    return buttons;
}

std::optional<std::vector<QtMenuEntry>> LoadMenuResource(int id)
{
    // The parser's error text is not asked for here, so a missing file and a broken one look alike
    // to the caller.
    const std::optional<std::string> text = ReadResource(id, "menus");
    return text ? ParseMenuData(*text) : std::nullopt;
}

std::optional<std::vector<QtToolbarButton>> LoadToolbarResource(int id)
{
    const std::optional<std::string> text = ReadResource(id, "toolbars");
    return text ? ParseToolbarData(*text) : std::nullopt;
}

namespace {

// The drawing's renderer, or none when the file is missing or is no picture it can draw.
std::unique_ptr<QSvgRenderer> IconRenderer(const std::string& name)
{
    if (name.empty())
        return nullptr;
    utResource resource;
    const std::vector<uint8_t>* bytes = resource.Load({}, name + ".svg", "icons");
    if (!bytes)
        return nullptr;
    // QByteArray makes its own copy of the bytes, so the renderer does not depend on the resource,
    // which ends with this function.
    auto renderer = std::make_unique<QSvgRenderer>(
        QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())));
    if (!renderer->isValid() || renderer->defaultSize().isEmpty())
        return nullptr;
    return renderer;
}

// The drawing on a transparent square of size pixels, or a null image when it leaves the square
// empty (a file that parses but draws nothing shows the button's text too).
QImage RenderIcon(QSvgRenderer& renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without the fill the blank test below would read
    // leftovers.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read and the image is returned.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(image.rect()));
    }
    for (int y = 0; y < size; ++y) {
        // In ARGB32 each pixel is one QRgb, so a row is exactly size values. One pixel with any
        // alpha is enough to keep the image.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (std::any_of(row, row + size, [](QRgb pixel) { return qAlpha(pixel) != 0; }))
            return image;
    }
    return QImage();
}

} // namespace

QIcon CommandIcon(const std::string& name)
{
    const std::unique_ptr<QSvgRenderer> renderer = IconRenderer(name);
    if (!renderer)
        return QIcon();
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        const QImage image = RenderIcon(*renderer, size);
        // One blank size drops the whole icon, so a button never shows a picture at one size and
        // nothing at another.
        if (image.isNull())
            return QIcon();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

std::vector<std::pair<unsigned, std::shared_ptr<const utAlphaBitmap>>> LoadToolbarIcons(int id, int size)
{
    std::vector<std::pair<unsigned, std::shared_ptr<const utAlphaBitmap>>> icons;
    const std::optional<std::vector<QtToolbarButton>> buttons = LoadToolbarResource(id);
    // A size of zero or less gives an empty list, as a missing resource does.
    if (!buttons || size <= 0)
        return icons;
    for (const QtToolbarButton& button : *buttons) {
        if (button.command == 0)
            continue;
        const std::unique_ptr<QSvgRenderer> renderer = IconRenderer(button.icon);
        const QImage image = renderer ? RenderIcon(*renderer, size) : QImage();
        if (image.isNull())
            continue; // the toolbox writes the command's text in its place
        auto bitmap = std::make_shared<utAlphaBitmap>();
        bitmap->width = size;
        bitmap->height = size;
        // The cast comes first so that the product is computed in size_t rather than int.
        bitmap->pixels.reserve(static_cast<std::size_t>(size) * size);
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            bitmap->pixels.insert(bitmap->pixels.end(), row, row + size); // 0xAARRGGBB, not premultiplied
        }
        icons.emplace_back(static_cast<unsigned>(button.command), std::move(bitmap));
    }
    return icons;
}

namespace {

// Converts entries level by level, a popup's children becoming its submenu. A separator becomes a
// default item, and a machines entry is left out.
std::vector<QtMenuItem> ToItems(const std::vector<QtMenuEntry>& entries)
{
    std::vector<QtMenuItem> items;
    for (const QtMenuEntry& entry : entries) {
        switch (entry.kind) {
        case QtMenuEntry::Kind::Item: items.push_back({entry.command, MenuText(entry.textId), {}}); break;
        case QtMenuEntry::Kind::Separator: items.push_back({}); break;
        case QtMenuEntry::Kind::Popup: items.push_back({0, MenuText(entry.textId), ToItems(entry.children)}); break;
        case QtMenuEntry::Kind::Machines: break;
        }
    }
    return items;
}

} // namespace

std::vector<QtMenuItem> LoadMenuItems(int menuId)
{
    const std::optional<std::vector<QtMenuEntry>> entries = LoadMenuResource(menuId);
    if (!entries)
        return {};
    // A context menu's resource is one popup: its items are the menu.
    if (entries->size() == 1 && entries->front().kind == QtMenuEntry::Kind::Popup)
        return ToItems(entries->front().children);
    // With several top-level entries, each popup stays a submenu of its own.
    return ToItems(*entries);
}

std::string MenuText(int textId)
{
    std::string text;
    if (!LookupString(unsigned(textId), text)) {
        // An unknown id 1234 shows as "[1234]", which keeps the item visible and names the absent
        // text.
        std::string missing = "[";
        missing.append(std::to_string(textId)).push_back(']');
        return missing;
    }
    static constexpr std::string_view kProduct = "%PRODUCT%";
    for (size_t at = text.find(kProduct); at != std::string::npos; at = text.find(kProduct, at)) {
        const std::string name = GetProductName();
        text.replace(at, kProduct.size(), name);
        // The search resumes after the inserted name, so a name that itself held the placeholder
        // could not make the loop endless.
        at += name.size();
    }
    return text;
}

// For example "&Save && Close\tCtrl+S" becomes "Save & Close".
std::string PlainCommandText(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&') {
            // The second "&" of a pair is copied and stepped over together with the first. A lone
            // "&" at the very end is simply dropped.
            if (i + 1 < text.size() && text[i + 1] == '&')
                plain.push_back(text[++i]);
            continue;
        }
        plain.push_back(text[i]);
    }
    return plain;
}

namespace {

// Searches depth first and returns the first match, so a command listed twice takes the text of
// its earlier item. The pointer leads into the given entries and is good only while they live
// unchanged.
const QtMenuEntry* FindItem(const std::vector<QtMenuEntry>& entries, int command)
{
    for (const QtMenuEntry& entry : entries) {
        if (entry.kind == QtMenuEntry::Kind::Item && entry.command == command)
            return &entry;
        if (const QtMenuEntry* inside = FindItem(entry.children, command))
            return inside;
    }
    return nullptr;
}

} // namespace

std::string DefaultCommandText(int command)
{
    constexpr int kMainMenu = 128;
    // Loaded on the first call and kept for the whole run, a failed load included. The entries are
    // never changed, so pointers from FindItem stay good.
    static const std::optional<std::vector<QtMenuEntry>> menu = LoadMenuResource(kMainMenu);
    if (const QtMenuEntry* item = menu ? FindItem(*menu, command) : nullptr)
        return PlainCommandText(MenuText(item->textId));
    std::string text;
    // The test for a positive command comes before the cast, which would turn a negative one into
    // a large id.
    return command > 0 && LookupString(unsigned(command), text) ? PlainCommandText(text) : std::string();
}

namespace {

// Recurses into popups and asks actionFor for each item's action; a null action leaves the item
// out. Where actionFor gives one action per command, that action is shared by every menu showing
// it, and the last fill decides its text.
void FillEntries(QMenu& menu, const std::vector<QtMenuEntry>& entries, const QtActionFor& actionFor)
{
    for (const QtMenuEntry& entry : entries) {
        switch (entry.kind) {
        case QtMenuEntry::Kind::Popup:
            FillEntries(*menu.addMenu(QString::fromStdString(MenuText(entry.textId))), entry.children, actionFor);
            break;
        case QtMenuEntry::Kind::Separator: menu.addSeparator(); break;
        case QtMenuEntry::Kind::Item:
            if (QAction* action = actionFor(entry.command)) {
                // The shortcut after a tab shows in the menu and works as the action's own.
                const QString text = QString::fromStdString(MenuText(entry.textId));
                const qsizetype tab = text.indexOf('\t');
                // Without a tab the index is -1, for which left returns the whole text, and the
                // action's shortcut stays as it was. "Open\tCtrl+O" gives the text "Open" and the
                // shortcut Ctrl+O.
                action->setText(text.left(tab));
                if (tab >= 0)
                    action->setShortcut(QKeySequence(text.mid(tab + 1)));
                menu.addAction(action);
            }
            break;
        case QtMenuEntry::Kind::Machines: break; // a menu bar's own
        }
    }
}

} // namespace

// Entries are appended; whatever the menu already holds stays in front of them.
void FillMenu(QMenu& menu, const std::vector<QtMenuEntry>& entries, const QtActionFor& actionFor)
{
    FillEntries(menu, entries, actionFor);
}

void FillMenuBar(QMenuBar& bar, const std::vector<QtMenuEntry>& entries, const QtActionFor& actionFor,
                 const std::function<void(QMenuBar&)>& machines)
{
    for (const QtMenuEntry& entry : entries) {
        if (entry.kind == QtMenuEntry::Kind::Machines) {
            // Called in entry order, so a menu that the callback adds to the bar lands between the
            // neighbours of the machines entry.
            if (machines)
                machines(bar);
        } else if (entry.kind == QtMenuEntry::Kind::Popup) {
            FillEntries(*bar.addMenu(QString::fromStdString(MenuText(entry.textId))), entry.children, actionFor);
        }
    }
}
