// The triangulation form's template.
#include "forms/modelling/uiTriangulateModelDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Turns a text number within this form into its text id; the template uses 1 to 16.
constexpr unsigned Text(int n) { return utTemplateTextId(uiTriangulateModelDialog::kTemplateId, n); }

} // namespace

// Rectangles are left, top, width and height inside the 122 by 268 panel; the last button starts
// at 246 and ends at 260.
utDialogTemplate uiTriangulateModelDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 268);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 122, 14}, Text(1));
    t.Add(Kind::Static, Heading1, {6, 20, 110, 10}, Text(2), Style::Bold);
    // Group starts a set of radio buttons that runs until the next Group. ByNumber therefore pairs
    // with ByError, and NoBack needs its own Group to keep the back face choices separate.
    t.Add(Kind::RadioButton, ByError, {6, 32, 110, 10}, Text(3), Style::Group);
    t.Add(Kind::Static, ErrorCaption, {18, 46, 40, 8}, Text(4));
    t.Add(Kind::Edit, MaxError, {60, 44, 36, 12}, 0, Style::Number).className = "CCalcEdit";
    // Has no text id because OnInitDialog fills in the units name.
    t.Add(Kind::Static, ErrorUnits, {98, 46, 20, 8});
    t.Add(Kind::RadioButton, ByNumber, {6, 60, 110, 10}, Text(5));
    t.Add(Kind::Static, NumberCaption, {18, 74, 40, 8}, Text(6));
    t.Add(Kind::Edit, Number, {60, 72, 50, 12});
    t.Add(Kind::Static, Heading2, {6, 92, 110, 10}, Text(7), Style::Bold);
    t.Add(Kind::RadioButton, NoBack, {6, 104, 110, 10}, Text(8), Style::Group);
    t.Add(Kind::RadioButton, InvertedBack, {6, 116, 110, 10}, Text(9));
    t.Add(Kind::RadioButton, FlatBack, {6, 128, 110, 10}, Text(10));
    t.Add(Kind::Button, Calculate, {6, 146, 110, 14}, Text(11), Style::TaskPanelButton);
    t.Add(Kind::Static, CountCaption, {6, 166, 60, 8}, Text(12));
    // Left without text, as is ErrorReached below; UpdateControls writes both once there is a
    // model.
    t.Add(Kind::Static, CountResult, {68, 166, 48, 8});
    t.Add(Kind::Static, ReachedCaption, {6, 178, 60, 8}, Text(13));
    t.Add(Kind::Static, ErrorReached, {68, 178, 48, 8});
    t.Add(Kind::CheckBox, Shaded, {6, 192, 110, 10}, Text(14));
    t.Add(Kind::Button, Export, {6, 208, 110, 14}, Text(15), Style::TaskPanelButton);
    t.Add(Kind::Button, Close, {6, 246, 110, 14}, Text(16), Style::TaskPanelButton);
    return t;
}
