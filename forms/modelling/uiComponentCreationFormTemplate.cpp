// The component block every creation form's template ends with: the component's name and
// combine mode, Reset, New Component, Calculate and Close.
#include "forms/modelling/uiComponentCreationForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// The block's captions lie in the block of the shape form's template, which shows it first.
constexpr unsigned Text(int n) { return utTemplateTextId(509, 90 + n); }

} // namespace

void uiComponentCreationForm::AddComponentBlock(utDialogTemplate& t, int y)
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    t.Add(Kind::GroupBox, ComponentBox, {2, y, 118, 50});
    t.Add(Kind::Static, Heading, {6, y + 4, 108, 8}, Text(1), Style::Bold);
    t.Add(Kind::Static, NameLabel, {6, y + 17, 24, 8}, Text(2));
    t.Add(Kind::Edit, Name, {32, y + 15, 84, 12});
    for (int i = 0; i < 4; ++i) {
        utDialogControl& radio =
            t.Add(Kind::RadioButton, kModeRadios[i], {6 + 28 * i, y + 34, 10, 10}, 0, i == 0 ? Style::Group : 0);
        radio.toolTipId = kModeToolTips[i];
        t.AddImage(kModeImages[i], {17 + 28 * i, y + 32, 14, 14});
    }
    t.Add(Kind::GroupBox, ButtonBox, {2, y + 52, 118, 44});
    t.Add(Kind::Button, Reset, {6, y + 56, 54, 14}, Text(3));
    t.Add(Kind::Button, NewComponentButton, {62, y + 56, 54, 14}, Text(4), Style::TaskPanelButton);
    t.Add(Kind::Button, Calculate, {6, y + 76, 54, 14}, Text(5));
    t.Add(Kind::Button, Close, {62, y + 76, 54, 14}, Text(6), Style::TaskPanelButton);
}
