// The V-bit carving form's template (250): depths and flat bottom, the carving tool, the area
// clearance tool with its strategy, order and position, the name and the two buttons.
#include "forms/toolpath/uiChamfrelForm.h"
#include "foundation/services/utDialogTemplate.h"

utDialogTemplate uiChamfrelForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiChamfrelForm;
    constexpr unsigned kMillimetres = 125;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 420);
    int y = 4;
    t.Add(Kind::GroupBox, F::HeaderTop, {2, y, 196, 12}, text(1), Style::Bold);
    y += 16;
    t.Add(Kind::GroupBox, F::HeaderDepths, {2, y, 196, 12}, text(2), Style::Bold);
    y += 16;
    t.Add(Kind::Static, F::TitleDepths, {6, y, 120, 8}, text(3), Style::Bold);
    y += 12;
    t.Add(Kind::Static, -1, {6, y + 2, 60, 8}, text(4));
    t.Add(Kind::Edit, F::StartDepth, {70, y, 50, 12});
    t.Add(Kind::Static, F::StartUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    t.Add(Kind::CheckBox, F::FlatBottom, {6, y, 60, 10}, text(5));
    t.Add(Kind::Edit, F::FlatDepth, {70, y, 50, 12});
    t.Add(Kind::Static, F::FlatUnits, {124, y + 2, 30, 8}, kMillimetres);
    t.AddImage(kImageFlatBottom, {160, y - 14, 36, 26});
    t.AddImage(kImageNoFlatBottom, {160, y - 14, 36, 26});
    y += 16;
    t.Add(Kind::GroupBox, F::HeaderCarveTool, {2, y, 196, 12}, text(6), Style::Bold);
    y += 16;
    t.Add(Kind::Static, F::TitleTool, {6, y, 120, 8}, text(7), Style::Bold);
    y += 12;
    t.Add(Kind::Static, F::ToolText, {6, y, 188, 10});
    y += 12;
    t.Add(Kind::Button, F::SelectTool, {6, y, 60, 14}, text(8));
    t.Add(Kind::Button, F::EditTool, {70, y, 60, 14}, text(9));
    y += 18;
    t.Add(Kind::GroupBox, F::HeaderFlat, {2, y, 196, 12}, text(10), Style::Bold);
    y += 16;
    t.Add(Kind::CheckBox, F::UseAreaClearTool, {6, y, 160, 10}, text(11));
    y += 14;
    t.Add(Kind::Static, F::AreaClearToolText, {6, y, 188, 10});
    y += 12;
    t.Add(Kind::Button, F::SelectAreaClearTool, {6, y, 60, 14}, text(12));
    t.Add(Kind::Button, F::EditAreaClearTool, {70, y, 60, 14}, text(13));
    y += 18;
    t.Add(Kind::Static, F::TitleFlatArea, {6, y, 120, 8}, text(14), Style::Bold);
    y += 12;
    t.Add(Kind::RadioButton, F::StrategyOffset, {6, y, 56, 10}, text(15), Style::Group);
    t.Add(Kind::RadioButton, F::StrategyRaster, {66, y, 56, 10}, text(16));
    for (int image : {291, 292, 439, 440, 441, 442, 443})
        t.AddImage(image, {150, y, 40, 26});
    y += 14;
    t.Add(Kind::Static, F::DirectionCaption, {6, y, 120, 8}, text(17));
    y += 12;
    t.Add(Kind::RadioButton, F::DirectionClimb, {6, y, 56, 10}, text(18), Style::Group);
    t.Add(Kind::RadioButton, F::DirectionConventional, {66, y, 80, 10}, text(19));
    y += 14;
    t.Add(Kind::Static, F::RasterAngleCaption, {6, y + 2, 60, 8}, text(20));
    t.Add(Kind::Edit, F::RasterAngle, {70, y, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::RasterAngleUnits, {114, y + 2, 30, 8}, text(21));
    y += 16;
    t.Add(Kind::CheckBox, F::Ramping, {6, y, 60, 10}, text(22));
    t.Add(Kind::Static, F::RampCaption, {70, y + 1, 40, 8}, text(23));
    t.Add(Kind::Edit, F::RampDistance, {112, y, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::RampUnits, {156, y + 2, 30, 8}, kMillimetres);
    y += 16;
    t.Add(Kind::GroupBox, F::HeaderBottom, {2, y, 196, 12}, text(24), Style::Bold);
    y += 16;
    t.Add(Kind::CheckBox, F::UseSelectionOrder, {6, y, 160, 10}, text(25));
    y += 14;
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(26));
    t.Add(Kind::Static, F::SafeZ, {50, y, 80, 8});
    y += 10;
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(27));
    t.Add(Kind::Static, F::HomePosition, {50, y, 140, 8});
    y += 12;
    t.Add(Kind::CheckBox, F::ProjectToolpath, {6, y, 160, 10}, text(28));
    y += 14;
    t.Add(Kind::Static, -1, {6, y + 2, 30, 8}, text(29));
    t.Add(Kind::Edit, F::ToolpathName, {40, y, 150, 12});
    y += 16;
    t.Add(Kind::Button, F::CalculateButton, {6, y, 90, 14}, text(30), Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {104, y, 90, 14}, text(31), Style::TaskPanelButton);
    t.cy = y + 20;
    return t;
}
