/*
 * Keeps the clipart pane's rules apart from any widget toolkit. Numbers read from the profile are
 * forced into range, so the browser model starts from usable values whatever was stored. User
 * actions then change the model, which pushes the result to the view through hooks and writes the
 * changed setting straight back. The rest is stateless: split bar geometry, escaped search
 * addresses, and two dialog templates that must be registered, together with fallback button
 * pictures, before they can be looked up.
 */
#include "app/uiClipartBrowser.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"

namespace {

constexpr int kSmallIcon = 32;
constexpr int kLargeIcon = 100;
constexpr int kButtonSize = 15;
// A 15 pixel button plus a 2 pixel gap, which also separates the last button from the bar's right
// edge.
constexpr int kButtonStep = 17;
constexpr int kGripStart = 15;
// The three buttons take 51 pixels from the right edge, so the grip lines stop 17 pixels before
// the first button.
constexpr int kGripEndGap = 68;
constexpr int kMinimumBar = 19;

constexpr const char* kStoreHost = "www.devaridid3e.com";
constexpr const char* kSecondHost = "www.korvane-clipart.com";

// The browser's remembered settings, each read and written on its own as the browser changes it.
constexpr const char* kEnabledKey = "Enabled";
constexpr const char* kIconSizeKey = "IconSize";
constexpr const char* kRelativeSplitKey = "RelativeSplit";
constexpr const char* kSelectedPathKey = "SelectedPath";

} // namespace

// -- Settings

namespace uiClipartSettings {

bool ReadEnabled()
{
    if (!ProfileHasInt(kSection, kEnabledKey))
        ProfileSetBool(kSection, kEnabledKey, true);
    return ProfileGetBool(kSection, kEnabledKey, true);
}

int ClampIconSize(int stored)
{
    // The cast turns -1 into a huge unsigned number, which the clamp takes to 100, while 0 becomes
    // 32. Sizes between the buttons' own, such as 48, pass unchanged.
    const unsigned value = static_cast<unsigned>(stored);
    return static_cast<int>(std::clamp(value, unsigned(kSmallIcon), unsigned(kLargeIcon)));
}

int ReadIconSize() { return ClampIconSize(ProfileGetInt(kSection, kIconSizeKey, kDefaultIconSize)); }

bool SaveIconSize(int pixels) { return ProfileSetInt(kSection, kIconSizeKey, pixels); }

double ClampRelativeSplit(double stored)
{
    // std::clamp lets a NaN through: rows of no size.
    if (!std::isfinite(stored))
        return kDefaultRelativeSplit;
    // Both ends are legal: 0 leaves the upper row without height, 1 the lower one.
    return std::clamp(stored, 0.0, 1.0);
}

double ReadRelativeSplit()
{
    return ClampRelativeSplit(ProfileGetDouble(kSection, kRelativeSplitKey, kDefaultRelativeSplit));
}

bool SaveRelativeSplit(double split) { return ProfileSetDouble(kSection, kRelativeSplitKey, split); }

std::optional<utShellPath> ReadSelectedPath()
{
    // Presence is tested apart from the text, since an empty text is a valid value that stands for
    // the Desktop.
    if (!ProfileHasString(kSection, kSelectedPathKey) || ProfileHasInt(kSection, kSelectedPathKey))
        return std::nullopt;
    return utShellPath(std::filesystem::path(ProfileGetString(kSection, kSelectedPathKey, "")));
}

bool SaveSelectedPath(const utShellPath& path)
{
    // A place without a list cannot be written as text, so the setting saved before stays as it
    // was.
    const std::filesystem::path* list = path.GetIdList();
    if (!list)
        return false;
    return ProfileSetString(kSection, kSelectedPathKey, list->string());
}

} // namespace uiClipartSettings

// -- The split bar

uiClipartSplitBarLayout LayoutClipartSplitBar(int width, int height)
{
    uiClipartSplitBarLayout layout;
    // On a bar 200 wide and 19 high, top is 2, the buttons start at x = 149, 166 and 183, and the
    // grip lines run from x = 15 to 132 at y = 7 and 9.
    const int top = height / 2 - 7;
    for (int i = 0; i < 3; ++i) {
        const int left = width - kButtonStep * (3 - i);
        layout.buttons[i] = {left, top, left + kButtonSize, top + kButtonSize};
    }
    const int first = (height - 3) / 2 - 1;
    for (int i = 0; i < 2; ++i)
        layout.gripLines[i] = {kGripStart, first + 2 * i, width - kGripEndGap, first + 2 * i + 1};
    return layout;
}

int ClipartSplitBarSize(int smallCaptionHeight, int border)
{
    return std::max(smallCaptionHeight, kMinimumBar) + 2 * border;
}

// -- The local browser

uiLocalClipartBrowserModel::uiLocalClipartBrowserModel()
    : m_iconSize(uiClipartSettings::ReadIconSize()), m_split(uiClipartSettings::ReadRelativeSplit())
{
}

void uiLocalClipartBrowserModel::Show() const
{
    if (!m_selected)
        return;
    // A hook may be unset, and calling an empty std::function throws. The size goes first, so the
    // view has it before it is asked for the folder.
    if (m_hooks.setIconSize)
        m_hooks.setIconSize(m_iconSize);
    if (m_hooks.showFolder)
        m_hooks.showFolder(m_selected->GetPath());
}

void uiLocalClipartBrowserModel::OnFolderSelected(const std::optional<utShellPath>& folder)
{
    if (!folder || folder->IsNull())
        return;
    // Must be set before Show, which reads the folder from the member and does nothing without
    // one.
    m_selected = folder;
    uiClipartSettings::SaveSelectedPath(*folder);
    Show();
}

bool uiLocalClipartBrowserModel::OnIconSizeCommand(int command)
{
    const auto button = std::find_if(std::begin(kClipartIconButtons), std::end(kClipartIconButtons),
                                     [command](const uiClipartIconButton& b) { return b.command == command; });
    // An unknown command, no selected folder or the present size changes nothing and saves
    // nothing. With a stored size such as 48, each of the three buttons counts as a change.
    if (button == std::end(kClipartIconButtons) || !m_selected || button->size == m_iconSize)
        return false;
    // Show passes on the member, so the new size has to be stored first.
    m_iconSize = button->size;
    Show();
    uiClipartSettings::SaveIconSize(m_iconSize);
    return true;
}

std::pair<int, int> uiLocalClipartBrowserModel::RowHeights(int height) const
{
    // Both products are truncated separately, so the rows can add up to less than the height: 101
    // at a split of 0.5 gives 50 and 50. A negative height gives two empty rows.
    const int upper = std::max(0, static_cast<int>(height * m_split));
    const int lower = std::max(0, static_cast<int>(height * (1.0 - m_split)));
    return {upper, lower};
}

void uiLocalClipartBrowserModel::OnSplitDragged(int upper, int lower)
{
    if (upper < 0 || lower < 0 || upper + lower <= 0)
        return;
    // Rows of 300 and 100 give 0.75. The check above keeps the divisor positive and the result
    // within 0..1.
    m_split = double(upper) / double(upper + lower);
    uiClipartSettings::SaveRelativeSplit(m_split);
}

// -- The store page

std::string ClipartStoreAddress() { return std::string("http://") + kStoreHost + "/"; }
std::string ClipartSecondSiteAddress() { return std::string("http://") + kSecondHost + "/"; }

std::string ClipartStoreSearchAddress(const std::string& words)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string address = std::string("http://") + kStoreHost + "/store/index.cfm?s=Korvanesearch&q=";
    for (const char c : words) {
        // A plain char may be negative for bytes from 0x80 up, which std::isalnum does not accept
        // and which would spoil the index into the hex digits.
        const auto byte = static_cast<unsigned char>(c);
        // The 0x80 limit keeps the result independent of the locale, which could count higher
        // bytes as letters.
        if (std::isalnum(byte) && byte < 0x80) {
            address += c;
        } else if (c == '-' || c == '_' || c == '.' || c == '~') {
            address += c;
        } else {
            // The high four bits give the first digit, the low four the second: a space, 0x20,
            // becomes %20, and a two-byte UTF-8 character becomes two escapes.
            address += '%';
            address += hex[byte >> 4];
            address += hex[byte & 15];
        }
    }
    return address;
}

std::string uiVa3vClipartBrowser::LinkOf(int controlId)
{
    switch (controlId) {
    case kStoreLink:
    case kStoreLink2: return ClipartStoreAddress();
    case kSecondLink:
    case kSecondLink2: return ClipartSecondSiteAddress();
    default: return {};
    }
}

bool uiVa3vClipartBrowser::Search()
{
    if (!HasWindow() || !m_openUrl)
        return false;
    return m_openUrl(ClipartStoreSearchAddress(Window().GetControlText(kSearchWords)));
}

bool uiVa3vClipartBrowser::OnCommand(int id, utNotify code)
{
    if (id == kSearch && code == utNotify::Clicked) {
        // The click counts as handled even if the address could not be opened, so Search's answer
        // is dropped here.
        Search();
        return true;
    }
    return utTaskPanelDlg::OnCommand(id, code);
}

utDialogTemplate uiVa3vClipartBrowser::Template()
{
    using Kind = utControlKind;
    // Controls keep a margin of 5 at both sides of the 140 width. In the search row the box ends
    // at 93 and the button runs from 96 to 135.
    utDialogTemplate t(kTemplate, 140, 250);
    t.Add(Kind::Custom, kStoreLink, {5, 5, 130, 40}).className = "uiHyperlinkImage";
    t.Add(Kind::Static, kHeading1, {5, 50, 130, 10}, utTemplateTextId(kTemplate, 1), utControlStyle::Bold);
    t.Add(Kind::Edit, kSearchWords, {5, 64, 88, 13});
    t.Add(Kind::Button, kSearch, {96, 64, 39, 13}, utTemplateTextId(kTemplate, 2));
    t.Add(Kind::Static, kHeading2, {5, 84, 130, 10}, utTemplateTextId(kTemplate, 3), utControlStyle::Bold);
    t.Add(Kind::Custom, kStoreLink2, {5, 98, 130, 20}).className = "uiHyperlinkImage";
    t.Add(Kind::Custom, kPicture, {5, 124, 130, 60}).className = "uiStaticImage";
    t.Add(Kind::Custom, kSecondLink, {5, 190, 130, 30}).className = "uiHyperlinkImage";
    t.Add(Kind::Custom, kSecondLink2, {5, 224, 130, 20}).className = "uiHyperlinkImage";
    return t;
}

utDialogTemplate uiLocalClipartDisabledBrowser::Template()
{
    using Kind = utControlKind;
    utDialogTemplate t(kTemplate, 140, 80);
    t.Add(Kind::Static, -1, {5, 5, 130, 20}, utTemplateTextId(kTemplate, 1), utControlStyle::Bold);
    t.Add(Kind::Static, -1, {5, 28, 130, 40}, utTemplateTextId(kTemplate, 2));
    return t;
}

namespace {

// The icon-size buttons' pictures, 15 x 15 with alpha: a grid of n x n tiles in dark grey.
utBitmapResource IconSizePicture(int tiles)
{
    constexpr int size = 15;
    utBitmapResource bitmap;
    bitmap.width = size;
    bitmap.height = size;
    bitmap.bits.assign(size * size * 4, 0);
    // Tiles one pixel apart in the 11 x 11 square inside the frame and a one-pixel margin.
    constexpr int area = 11;
    constexpr int margin = 2;
    // Takes the one-pixel gaps off before dividing: 3 tiles give (11 - 2) / 3 = 3 pixels each, 2
    // give 5 and 1 gives 11, so each grid fills the 11 pixels exactly.
    const int tile = (area - (tiles - 1)) / tiles;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int cx = x - margin;
            const int cy = y - margin;
            const int span = tile * tiles + tiles - 1;
            // Each period is a tile and its gap, so a remainder equal to the tile's size falls in
            // the gap. The range checks come first because a negative remainder would pass the
            // test.
            const bool inside =
                cx >= 0 && cy >= 0 && cx < span && cy < span && cx % (tile + 1) < tile && cy % (tile + 1) < tile;
            if (!inside)
                continue;
            uint8_t* pixel = &bitmap.bits[((size - 1 - y) * size + x) * 4]; // bottom row first
            pixel[0] = pixel[1] = pixel[2] = 0x40;
            // Pixels outside the tiles keep the zero alpha from the assign above and stay
            // transparent.
            pixel[3] = 0xFF;
        }
    return bitmap;
}

} // namespace

void RegisterClipartBrowserTemplates()
{
    // The buttons' pictures, unless the program's resources hold their own.
    const int tiles[3] = {3, 2, 1};
    for (int i = 0; i < 3; ++i)
        if (!FindBitmapResource(kClipartIconButtons[i].bitmap))
            RegisterBitmapResource(kClipartIconButtons[i].bitmap, IconSizePicture(tiles[i]));
    RegisterDialogTemplate(&uiVa3vClipartBrowser::Template);
    RegisterDialogTemplate(&uiLocalClipartDisabledBrowser::Template);
}
