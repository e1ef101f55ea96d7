// The 3D roughing form's template (531): the tool, the allowance, the strategy with its lists and
// pictures, the boundary offset, the vectors, position, name and the two buttons. Captions 30 to
// 37 are the rows of the three lists.
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiRoughMachineForm.h"
#include "foundation/services/utDialogTemplate.h"

utDialogTemplate uiRoughMachineForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiRoughMachineForm;
    constexpr unsigned kMillimetres = 125;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 350);
    int y = AddToolRows(t, F::HeaderTop, F::TitleTool, {F::ToolText, F::SelectTool, F::EditTool}, 1, 4);
    t.Add(Kind::Static, F::TitleAllowance, {6, y, 120, 8}, text(5), Style::Bold);
    y += 12;
    t.Add(Kind::Static, -1, {6, y + 2, 76, 8}, text(6));
    t.Add(Kind::Edit, F::RoughingAllowance, {84, y, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::AllowanceUnits, {138, y + 2, 30, 8}, kMillimetres);
    y += 18;
    y = AddSectionHeading(t, F::HeaderStrategy, text(7), F::TitleStrategy, text(8), y);
    for (int id : kLevelPictures)
        t.AddImage(id, {150, y, 40, 40});
    t.Add(Kind::RadioButton, F::ZLevel, {6, y, 80, 10}, text(9), Style::Group);
    y += 12;
    t.Add(Kind::ComboBox, F::ZLevelStrategy, {16, y, 120, 60}, 0, Style::DropDownList);
    y += 16;
    t.Add(Kind::Static, F::ProfileCaption, {16, y + 2, 40, 8}, text(10));
    t.Add(Kind::ComboBox, F::ZLevelProfile, {60, y, 76, 60}, 0, Style::DropDownList);
    y += 18;
    for (int id : kRasterPictures)
        t.AddImage(id, {150, y, 40, 30});
    t.Add(Kind::RadioButton, F::Raster, {6, y, 80, 10}, text(11));
    y += 12;
    t.Add(Kind::ComboBox, F::RasterDirection, {16, y, 120, 60}, 0, Style::DropDownList);
    y += 22;
    AddBoundaryAndEnd(t, 12, y);
    return t;
}
