// The distort form's template.
#include "forms/modelling/uiDistortComponentDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Ties each text to the form's template id, so the numbers below need to be distinct only within
// this form.
constexpr unsigned Text(int n) { return utTemplateTextId(uiDistortComponentDialog::kTemplateId, n); }

} // namespace

utDialogTemplate uiDistortComponentDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 206);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 122, 14}, Text(1));
    // Rectangles are left, top, width and height: the frame ends at 18 + 52 = 70, below the last
    // radio button (54 + 10 = 64) and above the mode buttons at 76.
    t.Add(Kind::GroupBox, Frame, {2, 18, 118, 52}, Text(2));
    // The group style stands on the first radio button alone; the next two continue its group.
    t.Add(Kind::RadioButton, Rails0, {8, 30, 106, 10}, Text(3), Style::Group);
    t.Add(Kind::RadioButton, Rails1, {8, 42, 106, 10}, Text(4));
    t.Add(Kind::RadioButton, Rails2, {8, 54, 106, 10}, Text(5));
    // Push-like buttons that keep a checked state.
    t.Add(Kind::CheckBox, SelectMode, {6, 76, 54, 14}, Text(6));
    t.Add(Kind::CheckBox, EditMode, {62, 76, 54, 14}, Text(7));
    t.AddImage(kReadyImage, {6, 96, 16, 16});
    // Shares its place with the other image, as UpdateControls never gives both state 1.
    t.AddImage(kNotReadyImage, {6, 96, 16, 16});
    t.Add(Kind::Static, Status, {26, 96, 90, 48});
    t.Add(Kind::Button, Finish, {6, 150, 110, 14}, Text(8), Style::TaskPanelButton);
    t.Add(Kind::Button, Ok, {6, 170, 110, 14}, Text(9), Style::TaskPanelButton);
    t.Add(Kind::Button, Close, {6, 188, 110, 14}, Text(10), Style::TaskPanelButton);
    return t;
}
