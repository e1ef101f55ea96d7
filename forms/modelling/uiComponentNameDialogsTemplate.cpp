// The templates of the component name dialog and of the new-component dialog.
#include "forms/modelling/uiComponentNameDialogs.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Caption numbers count from 1 within each template, in the order in which the captions are added
// below.
constexpr unsigned NameText(int n) { return utTemplateTextId(uiComponentNameDialog::kTemplateId, n); }
constexpr unsigned NewText(int n) { return utTemplateTextId(uiComponentNewDialog::kTemplateId, n); }

} // namespace

utDialogTemplate uiComponentNameDialog::Template()
{
    using Kind = utControlKind;
    utDialogTemplate t(kTemplateId, 180, 62);
    t.Add(Kind::Static, Label, {6, 6, 168, 8}, NameText(1));
    t.Add(Kind::Edit, Name, {6, 18, 168, 12});
    t.Add(Kind::Static, Hint, {6, 32, 168, 8}, NameText(2));
    t.Add(Kind::Button, Ok, {68, 44, 50, 14}, NameText(3));
    t.Add(Kind::Button, Cancel, {124, 44, 50, 14}, NameText(4));
    return t;
}

utDialogTemplate uiComponentNewDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 180, 104);
    // The caption and the group box share the id -1, so neither can be addressed by its id.
    t.Add(Kind::Static, -1, {6, 8, 40, 8}, NewText(1));
    t.Add(Kind::Edit, Name, {48, 6, 126, 12});
    t.Add(Kind::GroupBox, -1, {6, 24, 168, 56}, NewText(2));
    // The order must match the list in DoDataExchange, because the position is the combine mode.
    // For i = 2 the button is ModeMergeHighest, at y 56, with caption 5. The group style on the
    // first button makes the four exclude each other.
    const int modes[4] = {ModeAdd, ModeSubtract, ModeMergeHighest, ModeMergeLowest};
    for (int i = 0; i < 4; ++i)
        t.Add(Kind::RadioButton, modes[i], {12, 36 + 10 * i, 156, 10}, NewText(3 + i), i == 0 ? Style::Group : 0);
    t.Add(Kind::Button, Ok, {68, 86, 50, 14}, NewText(7));
    t.Add(Kind::Button, Cancel, {124, 86, 50, 14}, NewText(8));
    return t;
}
