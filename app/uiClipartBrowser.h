#pragma once
// The clipart library pane without a toolkit: its settings (section "uiLocalClipartBrowser"), the
// local browser's rules (icon sizes, the split between the folder tree and the thumbnails, the
// folder selection handed to the thumbnail view), the geometry of its split bar, and the two
// dialog pages: the outside store's page (template 909) and the page shown while the local
// browser is switched off (template 1013). The widgets are in app/qt/QtClipartBrowser.
//
// Addresses are opened through a URL service (the desktop's handler in the program, a recorder in
// tests), never through a shell.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "foundation/files/utShellPath.h"
#include "foundation/services/utDialogWindow.h"
#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;

// Opens an address; false when it could not be handed on.
using uiClipartUrlService = std::function<bool(const std::string& address)>;

// What the browser asks of the thumbnail view in its lower row.
struct ClipartFolderViewHooks {
    std::function<void(const std::string& folder)> showFolder; // list the folder's files
    std::function<void(int pixels)> setIconSize;               // 32, 64 or 100
};

namespace uiClipartSettings {
inline constexpr const char* kSection = "uiLocalClipartBrowser";
inline constexpr int kDefaultIconSize = 64;
inline constexpr double kDefaultRelativeSplit = 0.5;

// "Enabled" (default true, written when missing).
bool ReadEnabled();
// A stored icon size as the browser takes it: compared as unsigned into 32..100, so a negative
// value reads as 100.
int ClampIconSize(int stored);
int ReadIconSize();
bool SaveIconSize(int pixels);
// The folder tree's share of the height in 0..1; a value that is not finite reads as 0.5.
double ClampRelativeSplit(double stored);
double ReadRelativeSplit();
bool SaveRelativeSplit(double split);
// "SelectedPath", the last selected folder's place as text (the Desktop: empty); none when
// missing or stored in another form (an older program's binary value).
std::optional<utShellPath> ReadSelectedPath();
bool SaveSelectedPath(const utShellPath& path);
} // namespace uiClipartSettings

// The three icon-size buttons on the split bar and their commands.
struct uiClipartIconButton {
    int command;
    int bitmap;
    int size;
    unsigned textId;
};
inline constexpr uiClipartIconButton kClipartIconButtons[3] = {
    {2061, 910, 32, 2061}, {2062, 911, 64, 2062}, {2063, 912, 100, 2063}};

// The split bar's parts in its own pixels (x to the right, y down from the bar's top).
struct uiClipartSplitBarLayout {
    utRect buttons[3];   // small, medium, large; 15 x 15 each
    utRect gripLines[2]; // 1 pixel high
};
// The layout on a bar of that width and height.
uiClipartSplitBarLayout LayoutClipartSplitBar(int width, int height);
// The bar's height: the larger of the small caption's height and 19, plus both borders.
int ClipartSplitBarSize(int smallCaptionHeight, int border);

// The local browser's rules: a folder tree above, the thumbnail view below.
class uiLocalClipartBrowserModel {
public:
    // Reads "IconSize" and "RelativeSplit".
    uiLocalClipartBrowserModel();

    void SetViewHooks(ClipartFolderViewHooks hooks) { m_hooks = std::move(hooks); }

    int GetIconSize() const { return m_iconSize; }
    double GetRelativeSplit() const { return m_split; }
    const std::optional<utShellPath>& GetSelectedFolder() const { return m_selected; }

    // The tree's selection changed: a folder is saved as "SelectedPath" and shown at the present
    // icon size; none changes nothing.
    void OnFolderSelected(const std::optional<utShellPath>& folder);
    // Commands 2061 to 2063: with a folder selected and a new size, the view takes the size and
    // shows the folder again, and "IconSize" is saved. Answers whether the size changed.
    bool OnIconSizeCommand(int command);
    // The rows' heights for the splitter's height: upper = height x split, lower = height x
    // (1 - split), truncated, at least 0.
    std::pair<int, int> RowHeights(int height) const;
    // The user ended dragging the bar: the split follows the rows and is saved (two empty rows
    // change nothing).
    void OnSplitDragged(int upper, int lower);

private:
    void Show() const;

    ClipartFolderViewHooks m_hooks;
    int m_iconSize;
    double m_split;
    std::optional<utShellPath> m_selected;
};

// The address of a search of the outside store for the words (characters unsafe in an address
// escaped as %XX of their UTF-8 bytes).
std::string ClipartStoreSearchAddress(const std::string& words);
// The store's and the second site's addresses.
std::string ClipartStoreAddress();
std::string ClipartSecondSiteAddress();

// The outside store's page: links to the store's site and a search box.
class uiVa3vClipartBrowser : public utTaskPanelDlg {
public:
    static constexpr int kTemplate = 909;
    static constexpr int kStoreLink = 2066;
    static constexpr int kHeading1 = 2067;
    static constexpr int kSearchWords = 2059;
    static constexpr int kSearch = 2060;
    static constexpr int kHeading2 = 2068;
    static constexpr int kStoreLink2 = 2070;
    static constexpr int kPicture = 2071;
    static constexpr int kSecondLink = 2072;
    static constexpr int kSecondLink2 = 2074;
    static utDialogTemplate Template();

    // A page painting its own background (the information-panel colour the pane gives it).
    explicit uiVa3vClipartBrowser(uiClipartUrlService openUrl) : m_openUrl(std::move(openUrl)) {}
    int GetTemplateId() const override { return kTemplate; }

    // The link of a link control; empty for another control.
    static std::string LinkOf(int controlId);
    // The search button, or Enter in the search box: the store's search for the box's words.
    bool Search();
    bool OnCommand(int id, utNotify code = utNotify::Clicked) override;

private:
    uiClipartUrlService m_openUrl;
};

// The page shown in place of the local browser while it is switched off.
class uiLocalClipartDisabledBrowser : public utTaskPanelDlg {
public:
    static constexpr int kTemplate = 1013;
    static utDialogTemplate Template();
    int GetTemplateId() const override { return kTemplate; }
};

// Registers both pages' templates and the icon-size buttons' pictures (once).
void RegisterClipartBrowserTemplates();
