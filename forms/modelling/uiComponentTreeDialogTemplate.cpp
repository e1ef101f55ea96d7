// The component tree pane's template.
#include "forms/modelling/uiComponentTreeDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiComponentTreeDialog::kTemplateId, n); }

} // namespace

utDialogTemplate uiComponentTreeDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 120, 190);
    t.Add(Kind::Static, kCaption, {4, 4, 80, 8}, Text(1), Style::Bold);
    uiVisbilityIconForm::AddVisibilityControls(t, 4, 14);
    // No text id, as the button shows only its picture; Add returns the new entry, so the image
    // can be set on it directly.
    t.Add(Kind::Button, kUpButton, {84, 12, 14, 14}, 0, Style::Bitmap).imageId = kUpIcon;
    t.Add(Kind::Button, kDownButton, {100, 12, 14, 14}, 0, Style::Bitmap).imageId = kDownIcon;
    t.Add(Kind::Static, kStatic, {4, 27, 112, 1});
    // The class name makes this control the component list. It ends at 186 of 190, and
    // RecordLayout takes such gaps as the margins kept on resizing.
    t.Add(Kind::ListControl, uiModelTreeCtrl::kControlId, {4, 30, 112, 156}).className = "uiModelTreeCtrl";
    return t;
}
