// The draft form's template: the header box, the angle slider over its field, Apply and Close.
#include "forms/modelling/uiAddDraftDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Gives the string id of caption n of this form's template. Slider and field have no caption: one
// passes no text, the other 0.
constexpr unsigned Text(int n) { return utTemplateTextId(uiAddDraftDialog::kTemplateId, n); }

} // namespace

utDialogTemplate uiAddDraftDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 104);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 122, 14}, Text(1));
    t.Add(Kind::Static, Heading, {6, 20, 110, 8}, Text(2), Style::Bold);
    // Add hands back the item just added, so the class name set here applies to this control
    // alone. The field below gets its own class in the same way.
    t.Add(Kind::Slider, Slider, {6, 32, 110, 12}).className = "utNiceSlider";
    t.Add(Kind::Static, -1, {6, 48, 50, 8}, Text(3));
    t.Add(Kind::Edit, Edit, {60, 46, 40, 12}, 0, Style::Number).className = "CCalcEdit";
    t.Add(Kind::Static, -1, {102, 48, 14, 8}, Text(4));
    t.Add(Kind::Button, Apply, {6, 66, 110, 14}, Text(5), Style::TaskPanelButton);
    t.Add(Kind::Button, Close, {6, 84, 110, 14}, Text(6), Style::TaskPanelButton);
    return t;
}
