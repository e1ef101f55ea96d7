/*
 * Carries the program-wide preferences between their getters and setters and a property grid,
 * through one set of working copies. The constructor fills the copies with ReadSettings, BuildGrid
 * hands out items that point straight at them, ItemText and SetItemText turn a copy into text and
 * back, and WriteSettings passes the copies to the setters. Because the items hold addresses
 * inside the object, they must not outlive it, and a reset can refill the copies without building
 * the grid again. A new preference needs a line in both ReadSettings and WriteSettings, and an
 * item in BuildGrid if the grid is to offer it.
 */
#include "app/KorvaneOptions.h"

#include <cstdio>

#include "app/utSliderEditModel.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utStringTable.h"

utDialogTemplate KorvaneOptions::Template()
{
    using Kind = utControlKind;
    // Small enough to open at 600 x 400 pixels, the smallest size the dialog may be given.
    utDialogTemplate t(kTemplate, 280, 220);
    t.Add(Kind::Custom, kGridControl, {6, 6, 268, 184}).className = kGridClass;
    // OK in the middle of the row under the grid.
    t.Add(Kind::Button, kResetButton, {49, 198, 60, 14}, utTemplateTextId(kTemplate, 1));
    // The row's buttons are 60, 50 and 50 wide with gaps of 6. This one runs from 115 to 165, so
    // its middle is 140, half of the template's 280.
    t.Add(Kind::Button, 1, {115, 198, 50, 14}, utTemplateTextId(kTemplate, 2));
    t.Add(Kind::Button, 2, {171, 198, 50, 14}, utTemplateTextId(kTemplate, 3));
    return t;
}

void KorvaneOptions::Register() { RegisterDialogTemplate(&KorvaneOptions::Template); }

KorvaneOptions::KorvaneOptions() : utTaskPanelDlg(kTemplate)
{
    ReadSettings();
    // The handler keeps this object's address, which is why the object must stay where it was
    // made; the class cannot be copied.
    MapCommand(kResetButton, [this] { OnResetDefaults(); });
}

// Overwrites every copy, so edits that were not written yet are lost. The items of a grid already
// built show the new values, as the fields keep their addresses.
void KorvaneOptions::ReadSettings()
{
    Fields& f = m_fields;
    f.preserveTabLayout = GetWindowPreserveTabLayout();
    f.preserveDialogLayout = GetWindowPreserveDialogLayout();
    f.preserveViewLayout = GetWindowPreserveViewLayout();
    f.showSplashScreen = GetWindowShowSplashScreen();
    f.shadedBackground = Get3dViewUseShadedBackground();
    f.backgroundTop = Get3dViewTopShadedBackgroundColour();
    f.backgroundBottom = Get3dViewBottomShadedBackgroundColour();
    f.drawOrigin = Get3dViewDrawOrigin();
    f.printShadedBackground = GetPrintShadedBackground();
    f.swapTo3dAfterCalculating = GetSwapTo3dWhenCalcToolpath();
    f.create2dPreviews = GetCreate2dToolpathPreviews();
    f.previewColour = Get2dToolpathPreviewSolidColour();
    f.operationsVisibleWithPreview = GetToolpathOpsVisibleWithPreview();
    f.fixingTimeout = GetToolpathGeometryFixingTimeout();
    f.tolerance3d = GetDefaultTolerance3d();
    f.tolerance2d = GetDefaultTolerance2d();
    f.toleranceVBit = GetDefaultToleranceChamfrel();
    f.selectSheetsWhenEditing = GetSelectSheetsWhenEditToolpaths();
    f.useTabletDriver = GetUseTabletDriver();
    f.processUserScripts = GetProcessUserScripts();
    f.showAlignmentTools = GetShowAlignmentTools();
}

// Each item gets the address of one field in the pointer that fits its kind; the other three stay
// null. Two fields, processUserScripts and showAlignmentTools, have no item: they go from
// ReadSettings to WriteSettings as they are unless someone changes them through GetFields.
std::vector<KorvaneOptions::Category> KorvaneOptions::BuildGrid()
{
    Fields& f = m_fields;
    auto check = [](unsigned caption, unsigned description, bool& field) {
        Item item;
        item.kind = Item::Check;
        item.caption = caption;
        item.description = description;
        item.flag = &field;
        return item;
    };
    auto colour = [](unsigned caption, unsigned description, std::uint32_t& field) {
        Item item;
        item.kind = Item::Colour;
        item.caption = caption;
        item.description = description;
        item.colour = &field;
        return item;
    };
    // Takes no description, so the item keeps 0, which means none.
    auto number = [](unsigned caption, double& field) {
        Item item;
        item.kind = Item::Number;
        item.caption = caption;
        item.number = &field;
        return item;
    };
    Item timeout;
    timeout.kind = Item::Integer;
    timeout.caption = 756;
    timeout.description = 757;
    timeout.integer = &f.fixingTimeout;
    return {
        {728,
         {check(729, 730, f.preserveTabLayout), check(731, 732, f.preserveDialogLayout),
          check(733, 734, f.preserveViewLayout), check(735, 736, f.showSplashScreen)}},
        {737,
         {check(740, 741, f.shadedBackground), colour(742, 743, f.backgroundTop), colour(744, 745, f.backgroundBottom),
          check(746, 747, f.drawOrigin), check(905, 906, f.printShadedBackground)}},
        {738,
         {check(748, 749, f.operationsVisibleWithPreview), check(750, 751, f.swapTo3dAfterCalculating),
          colour(752, 753, f.previewColour), check(754, 755, f.create2dPreviews),
          check(982, 983, f.selectSheetsWhenEditing), timeout, number(760, f.tolerance2d), number(761, f.tolerance3d),
          number(762, f.toleranceVBit)}},
        {739, {check(758, 759, f.useTabletDriver)}},
    };
}

// Follows the pointer that belongs to the item's kind without testing it, so that pointer must be
// set, as BuildGrid does.
std::string KorvaneOptions::ItemText(const Item& item)
{
    char text[64] = "";
    switch (item.kind) {
    case Item::Check: return LoadStringId(*item.flag ? kTextTrue : kTextFalse);
    case Item::Colour:
        // Red is the lowest byte: 0x00FF8040 shows as "64, 128, 255". The shift binds tighter than
        // the mask, so each part is moved down first and cut to a byte after.
        std::snprintf(text, sizeof text, "%u, %u, %u", *item.colour & 0xFF, *item.colour >> 8 & 0xFF,
                      *item.colour >> 16 & 0xFF);
        break;
    case Item::Integer: std::snprintf(text, sizeof text, "%d", *item.integer); break;
    case Item::Number: std::snprintf(text, sizeof text, "%0.4f", *item.number); break;
    }
    return text;
}

bool KorvaneOptions::SetItemText(const Item& item, const std::string& text)
{
    // Parsed for every kind, but only the two numeric ones look at it.
    const std::optional<double> value = utSliderEditModel::ParseNumber(text);
    switch (item.kind) {
    case Item::Check:
        // The text must equal one of the two words exactly. They come from the string table, as in
        // ItemText, so the words accepted are those the grid shows in the loaded language.
        if (text == LoadStringId(kTextTrue) || text == LoadStringId(kTextFalse)) {
            *item.flag = text == LoadStringId(kTextTrue);
            return true;
        }
        return false;
    case Item::Integer:
        // Only whole numbers pass: 60.5 cut to 60 no longer equals itself and is refused, while 60
        // is stored. The limits are those of a 32-bit int.
        if (!value || *value != static_cast<double>(static_cast<long long>(*value)) || *value < -2147483648.0 ||
            *value > 2147483647.0)
            return false;
        *item.integer = static_cast<int>(*value);
        return true;
    case Item::Number:
        if (!value)
            return false;
        *item.number = *value;
        return true;
    case Item::Colour: return false; // chosen by the colour editor only
    }
    return false;
}

void KorvaneOptions::OnResetDefaults()
{
    // The order matters: the defaults must be in the settings before the copies are read, and the
    // copies must be new before the grid draws from them. Leaving the dialog without OK afterwards
    // does not bring the old values back.
    ResetAppDefaults();
    ReadSettings();
    if (refreshGrid)
        refreshGrid();
}

// Passes on all 21 copies, whether edited or not, including the two without a grid item.
void KorvaneOptions::WriteSettings(const Views& views) const
{
    const Fields& f = m_fields;
    SetWindowPreserveTabLayout(f.preserveTabLayout);
    SetWindowPreserveDialogLayout(f.preserveDialogLayout);
    SetWindowPreserveViewLayout(f.preserveViewLayout);
    SetWindowShowSplashScreen(f.showSplashScreen);
    Set3dViewUseShadedBackground(f.shadedBackground);
    Set3dViewTopShadedBackgroundColour(f.backgroundTop);
    Set3dViewBottomShadedBackgroundColour(f.backgroundBottom);
    Set3dViewDrawOrigin(f.drawOrigin);
    SetPrintShadedBackground(f.printShadedBackground);
    SetSwapTo3dWhenCalcToolpath(f.swapTo3dAfterCalculating);
    SetCreate2dToolpathPreviews(f.create2dPreviews);
    Set2dToolpathPreviewSolidColour(f.previewColour);
    SetToolpathOpsVisibleWithPreview(f.operationsVisibleWithPreview);
    SetToolpathGeometryFixingTimeout(f.fixingTimeout);
    SetSelectSheetsWhenEditToolpaths(f.selectSheetsWhenEditing);
    SetDefaultTolerance2d(f.tolerance2d);
    SetDefaultTolerance3d(f.tolerance3d);
    SetDefaultToleranceChamfrel(f.toleranceVBit);
    SetUseTabletDriver(f.useTabletDriver);
    SetProcessUserScripts(f.processUserScripts);
    SetShowAlignmentTools(f.showAlignmentTools);
    // The views come after the last setter, so they draw with the new values. An empty callback is
    // skipped.
    if (views.reapply3dBackground)
        views.reapply3dBackground();
    if (views.redraw2d)
        views.redraw2d();
}
