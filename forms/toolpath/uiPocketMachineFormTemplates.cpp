// The pocket form's two templates: the advanced layout (277, with the area clearance tool, the
// allowance, the order and projection options and the select-vectors controls) and the simple one
// (600, without them).
#include "forms/toolpath/uiPocketMachineForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

using Kind = utControlKind;
using Style = utControlStyle;
using F = uiPocketMachineForm;

// This string id is passed as it stands, not through text(), so both layouts put the same string
// in these unit labels.
constexpr unsigned kMillimetres = 125;

// Lays the controls out from top to bottom with y as a running cursor: each row is placed at y,
// which then moves on, and the row helpers return the next free y. An advanced block that is left
// out therefore closes up by itself; the area clearance block, for example, takes 16 + 12 + 12 +
// 18 = 58 units.
utDialogTemplate Build(bool advanced, int templateId)
{
    // Text ids depend on the template id, so the same number names a separate string in each
    // layout. The numbers stay fixed when rows are left out: the strategy heading is text 11 in
    // both.
    auto text = [templateId](int n) { return utTemplateTextId(templateId, n); };
    utDialogTemplate t(templateId, 200, 400);
    int y = 4;
    y = AddSectionHeading(t, F::HeaderTop, text(1), F::StartTitle, text(2), y, 100);
    // The depths are number fields: the window gives them the formula field and its value tooltip.
    y = AddNumberRow(t, text(3), F::StartDepth, F::StartUnits, y, Style::Number);
    y = AddNumberRow(t, text(4), F::CutDepth, F::CutUnits, y, Style::Number);
    y = AddToolRows(t, F::HeaderTool, F::ToolTitle, {F::ToolText, F::SelectTool, F::EditTool}, 5, y, 100);
    if (advanced) {
        t.Add(Kind::GroupBox, F::HeaderAreaClear, {2, y, 196, 12}, text(9), Style::Bold);
        y += 16;
        t.Add(Kind::CheckBox, F::UseAreaClearTool, {6, y, 160, 10}, text(10));
        y += 12;
        t.Add(Kind::Static, F::AreaClearToolText, {6, y, 188, 10});
        y += 12;
        t.Add(Kind::Button, F::SelectAreaClearTool, {6, y, 60, 14}, text(7));
        t.Add(Kind::Button, F::EditAreaClearTool, {70, y, 60, 14}, text(8));
        y += 18;
    }
    y = AddSectionHeading(t, F::HeaderStrategy, text(11), F::StrategyTitle, text(12), y, 100);
    t.Add(Kind::Static, F::DirectionCaption, {6, y, 60, 8}, text(13));
    // The Group style starts a radio group, and DirectionOne joins it by not having the style.
    // StrategyOffset starts the next group, which keeps direction and strategy independent
    // choices.
    t.Add(Kind::RadioButton, F::DirectionZero, {70, y, 50, 10}, text(14), Style::Group);
    t.Add(Kind::RadioButton, F::DirectionOne, {124, y, 70, 10}, text(15));
    y += 14;
    // The pictures share one rectangle, so only one should be visible at a time. y stays put
    // because the strategy buttons go to their left; those two rows advance 12 + 16 = 28, which
    // clears the picture height of 26.
    for (int image : F::kDiagrams)
        t.AddImage(image, {150, y, 40, 26});
    t.Add(Kind::RadioButton, F::StrategyOffset, {6, y, 60, 10}, text(16), Style::Group);
    y += 12;
    t.Add(Kind::RadioButton, F::StrategyRaster, {6, y, 60, 10}, text(17));
    y += 16;
    t.Add(Kind::Static, F::RasterAngleCaption, {12, y + 2, 50, 8}, text(18));
    t.Add(Kind::Edit, F::RasterAngle, {70, y, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::RasterUnitsCaption, {114, y + 2, 30, 8}, text(19));
    y += 16;
    t.Add(Kind::Static, F::RasterProfileCaption, {12, y + 2, 50, 8}, text(20));
    // The height of 60 includes the dropped list; the closed box needs only the usual row advance
    // of 16.
    t.Add(Kind::ComboBox, F::RasterProfile, {70, y, 120, 60}, 0, Style::DropDownList);
    y += 16;
    if (advanced) {
        t.Add(Kind::Static, F::AllowanceCaption, {6, y + 2, 60, 8}, text(21));
        t.Add(Kind::Edit, F::Allowance, {70, y, 50, 12});
        t.Add(Kind::Static, F::AllowanceUnits, {124, y + 2, 30, 8}, kMillimetres);
        y += 16;
    }
    t.Add(Kind::CheckBox, F::Ramping, {6, y, 62, 10}, text(22));
    t.Add(Kind::Static, F::RampCaption, {70, y + 1, 40, 8}, text(23));
    t.Add(Kind::Edit, F::RampDistance, {112, y, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::RampUnits, {156, y + 2, 30, 8}, kMillimetres);
    y += 16;
    if (advanced) {
        t.Add(Kind::GroupBox, F::HeaderOptions, {2, y, 196, 12}, text(24), Style::Bold);
        y += 16;
        t.Add(Kind::CheckBox, F::UseSelectionOrder, {6, y, 160, 10}, text(25));
        y += 12;
        t.Add(Kind::CheckBox, F::ProjectToolpath, {6, y, 160, 10}, text(26));
        y += 14;
        y = AddSelectVectorsRows(t, text(27), text(28), y);
    }
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(29));
    t.Add(Kind::Static, F::SafeZ, {50, y, 80, 8});
    y += 10;
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(30));
    t.Add(Kind::Static, F::HomePosition, {50, y, 140, 8});
    y += 12;
    // Present in both layouts, so the user can switch in either direction.
    t.Add(Kind::CheckBox, F::AdvancedLayout, {6, y, 120, 12}, text(31));
    y += 16;
    t.Add(Kind::Static, -1, {6, y + 2, 30, 8}, text(32));
    t.Add(Kind::Edit, F::ToolpathName, {40, y, 150, 12});
    y += 16;
    t.Add(Kind::Button, F::CalculateButton, {6, y, 90, 14}, text(33), Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {104, y, 90, 14}, text(34), Style::TaskPanelButton);
    // Replaces the height of 400 given at construction with the height really used: the 14 of the
    // last buttons plus a margin of 6.
    t.cy = y + 20;
    return t;
}

} // namespace

// The flag and the id belong together, because the id also selects the set of texts.
utDialogTemplate uiPocketMachineForm::AdvancedTemplate() { return Build(true, kTemplateAdvanced); }
utDialogTemplate uiPocketMachineForm::SimpleTemplate() { return Build(false, kTemplateSimple); }
