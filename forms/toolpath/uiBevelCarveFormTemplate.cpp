// The bevel carving form's template (564): depths with the depth button, the V-bit, the cut
// direction, the order and position, the name and the two buttons.
#include "forms/toolpath/uiBevelCarveForm.h"
#include "foundation/services/utDialogTemplate.h"

utDialogTemplate uiBevelCarveForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiBevelCarveForm;
    constexpr unsigned kMillimetres = 125;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 260);
    int y = 4;
    t.Add(Kind::GroupBox, F::HeaderTop, {2, y, 196, 12}, text(1), Style::Bold);
    y += 16;
    t.Add(Kind::Static, F::TitleDepths, {6, y, 120, 8}, text(2), Style::Bold);
    y += 12;
    t.Add(Kind::Static, -1, {6, y + 2, 60, 8}, text(3));
    t.Add(Kind::Edit, F::StartDepth, {70, y, 50, 12});
    t.Add(Kind::Static, F::StartUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    t.Add(Kind::Static, -1, {6, y + 2, 60, 8}, text(4));
    t.Add(Kind::Edit, F::CutDepth, {70, y, 50, 12});
    t.Add(Kind::Static, F::CutUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    t.Add(Kind::Button, F::CalculateDepth, {70, y, 80, 14}, text(5));
    y += 18;
    t.Add(Kind::GroupBox, F::HeaderTool, {2, y, 196, 12}, text(6), Style::Bold);
    y += 16;
    t.Add(Kind::Static, F::TitleTool, {6, y, 120, 8}, text(7), Style::Bold);
    y += 12;
    t.Add(Kind::Static, F::ToolText, {6, y, 188, 10});
    y += 12;
    t.Add(Kind::Button, F::SelectTool, {6, y, 60, 14}, text(8));
    t.Add(Kind::Button, F::EditTool, {70, y, 60, 14}, text(9));
    y += 18;
    t.Add(Kind::Static, F::TitleDirection, {6, y, 120, 8}, text(10), Style::Bold);
    y += 12;
    t.Add(Kind::RadioButton, F::DirectionClimb, {6, y, 56, 10}, text(11), Style::Group);
    t.Add(Kind::RadioButton, F::DirectionConventional, {66, y, 80, 10}, text(12));
    y += 14;
    t.Add(Kind::GroupBox, F::HeaderBottom, {2, y, 196, 12}, text(13), Style::Bold);
    y += 16;
    t.Add(Kind::CheckBox, F::UseSelectionOrder, {6, y, 160, 10}, text(14));
    y += 14;
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(15));
    t.Add(Kind::Static, F::SafeZ, {50, y, 80, 8});
    y += 10;
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(16));
    t.Add(Kind::Static, F::HomePosition, {50, y, 140, 8});
    y += 14;
    t.Add(Kind::Static, -1, {6, y + 2, 30, 8}, text(17));
    t.Add(Kind::Edit, F::ToolpathName, {40, y, 150, 12});
    y += 16;
    t.Add(Kind::Button, F::CalculateButton, {6, y, 90, 14}, text(18), Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {104, y, 90, 14}, text(19), Style::TaskPanelButton);
    t.cy = y + 20;
    return t;
}
