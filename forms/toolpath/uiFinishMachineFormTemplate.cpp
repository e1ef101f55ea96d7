// The 3D finishing form's template (530): the tool, the strategy with its pictures, the boundary
// offset, the vectors, position, name and the two buttons.
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiFinishMachineForm.h"
#include "foundation/services/utDialogTemplate.h"

// Captions are numbered in row order: 1 to 4 for the tool, 5 to 12 for the strategy and from 13 on
// for the boundary and what follows. One inserted between them shifts the later numbers.
utDialogTemplate uiFinishMachineForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiFinishMachineForm;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 330);
    int y = AddToolRows(t, F::HeaderTop, F::TitleTool, {F::ToolText, F::SelectTool, F::EditTool}, 1, 4);
    t.Add(Kind::Static, F::TitleStrategy, {6, y, 120, 8}, text(5), Style::Bold);
    y += 12;
    t.Add(Kind::RadioButton, F::StrategyOffset, {6, y, 60, 10}, text(6), Style::Group);
    t.Add(Kind::RadioButton, F::StrategyRaster, {70, y, 60, 10}, text(7));
    y += 14;
    // The pictures lie on top of each other to the right of the direction rows, so y stays where
    // it is.
    for (int id : kPictures)
        t.AddImage(id, {150, y, 40, 40});
    t.Add(Kind::Static, F::DirectionCaption, {6, y, 120, 8}, text(8));
    y += 12;
    // A second Group start keeps the direction radios a separate choice from the strategy pair
    // above.
    t.Add(Kind::RadioButton, F::DirectionZero, {6, y, 60, 10}, text(9), Style::Group);
    t.Add(Kind::RadioButton, F::DirectionOne, {70, y, 70, 10}, text(10));
    y += 14;
    t.Add(Kind::Static, F::RasterAngleCaption, {6, y + 2, 60, 8}, text(11));
    t.Add(Kind::Edit, F::RasterAngle, {70, y, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::RasterUnitsCaption, {114, y + 2, 30, 8}, text(12));
    y += 20;
    AddBoundaryAndEnd(t, 13, y);
    return t;
}
