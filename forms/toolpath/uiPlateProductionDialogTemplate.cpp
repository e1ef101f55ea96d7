// The plate production dialog's template (406): the sheet, plate, margin and spacing fields with
// the plate count, the data text with its separator, and the variables with their source.
#include "forms/toolpath/uiPlateProductionDialog.h"
#include "foundation/services/utDialogTemplate.h"

// Places the controls from top to bottom with a running y, once for the left column from x 6 and
// once for the right from x 180. Moving a control within a column means changing the y steps after
// it. The left column's last box starts at y 228 and the buttons at y 254, so both end inside the
// height of 300.
utDialogTemplate uiPlateProductionDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using D = uiPlateProductionDialog;
    // Caption ids follow from the order of the Add calls. A caption added in the middle shifts the
    // number of each one after it, so the texts must be renumbered with it. As it stands the
    // numbers run from 1 for the sheet width to 30 for the Close button.
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 420, 300);
    // Left column: the layout.
    int y = 6;
    const struct {
        int id, units;
    } lengths[] = {{D::SheetWidth, 1373},
                   {D::SheetHeight, 1374},
                   {D::PlateWidth, 1375},
                   {D::PlateHeight, 1376},
                   {D::MarginLeft, 1377}};
    int n = 1;
    // These five rows carry a unit label with an id of its own, 1373 to 1377, which is the range
    // UnitsFirst to UnitsLast. A sixth row here would need that range widened.
    for (const auto& row : lengths) {
        t.Add(Kind::Static, -1, {6, y + 2, 70, 8}, text(n++));
        t.Add(Kind::Edit, row.id, {80, y, 50, 12}, 0, Style::Number);
        t.Add(Kind::Static, row.units, {134, y + 2, 30, 8}, 125);
        y += 16;
    }
    t.Add(Kind::CheckBox, D::LinkMargins, {6, y, 150, 10}, text(n++));
    y += 14;
    // The remaining lengths have no unit label, so they need no id beyond the field's.
    for (int id : {D::MarginRight, D::MarginTop, D::MarginBottom, D::SpacingX, D::SpacingY}) {
        t.Add(Kind::Static, -1, {6, y + 2, 70, 8}, text(n++));
        t.Add(Kind::Edit, id, {80, y, 50, 12}, 0, Style::Number);
        y += 16;
    }
    t.Add(Kind::CheckBox, D::AutoCount, {6, y, 150, 10}, text(n++));
    y += 14;
    t.Add(Kind::Static, -1, {6, y + 2, 40, 8}, text(n++));
    t.Add(Kind::Edit, D::PlatesX, {50, y, 30, 12});
    t.Add(Kind::Static, -1, {86, y + 2, 10, 8}, text(n++));
    t.Add(Kind::Edit, D::PlatesY, {100, y, 30, 12});
    y += 16;
    t.Add(Kind::Button, D::CheckLayout, {6, y, 90, 14}, text(n++));
    y += 18;
    t.Add(Kind::CheckBox, D::CreateToolpaths, {6, y, 150, 10}, text(n++));
    // Right column: the data and the variables.
    y = 6;
    // Only y starts again for the right column; n runs on from 17. Style::Group stands on the
    // first radio button alone, so that the four separators form one choice.
    t.Add(Kind::RadioButton, D::SeparatorComma, {180, y, 50, 10}, text(n++), Style::Group);
    t.Add(Kind::RadioButton, D::SeparatorTab, {232, y, 40, 10}, text(n++));
    t.Add(Kind::RadioButton, D::SeparatorSemicolon, {274, y, 60, 10}, text(n++));
    t.Add(Kind::RadioButton, D::SeparatorSpace, {336, y, 50, 10}, text(n++));
    y += 14;
    t.Add(Kind::CheckBox, D::HeadingsLine, {180, y, 160, 10}, text(n++));
    y += 14;
    t.Add(Kind::Edit, D::DataText, {180, y, 230, 70}, 0, Style::Multiline);
    y += 74;
    t.Add(Kind::Button, D::LoadData, {180, y, 70, 14}, text(n++));
    t.Add(Kind::Static, -1, {260, y + 3, 40, 8}, text(n++));
    t.Add(Kind::Edit, D::RowCount, {304, y, 40, 12}, 0, Style::ReadOnly);
    y += 18;
    t.Add(Kind::ListControl, D::VariableList, {180, y, 230, 60});
    y += 64;
    t.Add(Kind::Static, D::VariableName, {180, y, 230, 8}, 0, Style::Bold);
    y += 12;
    t.Add(Kind::Static, -1, {180, y + 2, 40, 8}, text(n++));
    t.Add(Kind::ComboBox, D::VariableSource, {224, y, 90, 60}, 0, Style::DropDownList);
    t.Add(Kind::ComboBox, D::VariableType, {320, y, 90, 60}, 0, Style::DropDownList);
    y += 16;
    t.Add(Kind::Static, -1, {180, y + 2, 40, 8}, text(n++));
    t.Add(Kind::Edit, D::MinimumDigits, {224, y, 30, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {262, y + 2, 40, 8}, text(n++));
    t.Add(Kind::Edit, D::Decimals, {306, y, 30, 12}, 0, Style::Number);
    y += 16;
    t.Add(Kind::Static, -1, {180, y + 2, 40, 8}, text(n++));
    t.Add(Kind::Edit, D::CounterStart, {224, y, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {272, y + 2, 40, 8}, text(n++));
    t.Add(Kind::Edit, D::CounterIncrement, {316, y, 40, 12}, 0, Style::Number);
    y += 20;
    t.Add(Kind::Button, D::CreateButton, {250, y, 76, 14}, text(n++));
    t.Add(Kind::Button, D::CloseButton, {334, y, 76, 14}, text(n++));
    return t;
}
