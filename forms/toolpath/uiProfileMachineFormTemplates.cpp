// The profile form's three templates: the advanced layout (276, with the option pages), the simple
// layout of the plain profile (598, its own ramp and tab controls) and the stepped male inlay (563,
// with the step depth and width in place of the pass depths).
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

using Kind = utControlKind;
using Style = utControlStyle;
using F = uiProfileMachineForm;

// Each value picks the rows that Build adds. Simple is tested through its own flag, so a block
// guarded by !simple serves both Advanced and Stepped.
enum class Layout { Advanced, Simple, Stepped };

constexpr unsigned kMillimetres = 125;

// Lays the controls out from top to bottom with y as a running cursor: each block places its
// controls at y and then moves it past itself. Inserting or removing a row therefore shifts
// everything below it, but a block that forgets to advance y overlaps the next one.
utDialogTemplate Build(Layout layout, int templateId)
{
    // Captions are found by template id and position number, so the same n is used with a
    // different template id in each layout. Renumbering the calls would attach the wrong captions.
    auto text = [templateId](int n) { return utTemplateTextId(templateId, n); };
    const bool simple = layout == Layout::Simple;
    // The height given here is provisional; the last step replaces it with the height the rows
    // really took.
    utDialogTemplate t(templateId, 200, simple ? 330 : 400);
    int y = 4;
    t.Add(Kind::GroupBox, F::HeaderTop, {2, y, 196, 12}, text(1), Style::Bold);
    y += 16;
    y = AddNumberRow(t, text(2), F::StartDepth, F::StartUnits, y);
    y = AddNumberRow(t, text(3), F::CutDepth, F::CutUnits, y);
    // True for the advanced layout alone, since the simple and stepped ones are both excluded.
    if (!simple && layout != Layout::Stepped) {
        t.Add(Kind::Button, F::EditPasses, {6, y, 80, 14}, text(4));
        t.Add(Kind::Static, F::PassCount, {90, y + 3, 30, 8});
        y += 18;
    }
    y = AddToolRows(t, F::HeaderTool, 0, {F::ToolText, F::SelectTool, F::EditTool}, 5, y);
    if (simple)
        t.Add(Kind::GroupBox, F::HeaderSimpleTop, {2, y, 196, 12}, text(8), Style::Bold);
    else
        t.Add(Kind::Static, -1, {6, y, 100, 8}, text(8), Style::Bold);
    y += 14;
    // The Group style starts a new radio group here and again at the climb button, so choosing a
    // direction does not clear the chosen side.
    t.Add(Kind::RadioButton, F::SideOutside, {6, y, 64, 10}, text(9), Style::Group);
    t.Add(Kind::RadioButton, F::SideInside, {72, y, 54, 10}, text(10));
    t.Add(Kind::RadioButton, F::SideOn, {128, y, 22, 10}, text(11));
    y += 14;
    t.Add(Kind::RadioButton, F::DirectionClimb, {6, y, 56, 10}, text(12), Style::Group);
    t.Add(Kind::RadioButton, F::DirectionConventional, {66, y, 80, 10}, text(13));
    y += 14;
    // All six pictures share one rectangle, to be shown one at a time. The two radio rows have
    // moved y down by 28, so y - 30 puts the top 2 units above the side row.
    for (int image = 293; image <= 298; ++image)
        t.AddImage(image, {150, y - 30, 40, 26});
    if (!simple) {
        t.Add(Kind::Static, F::AllowanceCaption, {6, y + 2, 60, 8}, text(14));
        t.Add(Kind::Edit, F::Allowance, {70, y, 50, 12});
        t.Add(Kind::Static, F::AllowanceUnits, {124, y + 2, 30, 8}, kMillimetres);
        y += 16;
        t.Add(Kind::CheckBox, F::KeepStartPoints, {6, y, 120, 10}, text(15));
        y += 14;
        t.Add(Kind::CheckBox, F::ProjectToolpath, {6, y, 160, 10}, text(16));
        y += 14;
    }
    if (layout == Layout::Stepped) {
        t.Add(Kind::Static, F::StepDepthCaption, {6, y + 2, 60, 8}, text(17));
        // The simple layout uses this same id for its ramp distance. The two blocks exclude each
        // other, so no template holds the id twice.
        t.Add(Kind::Edit, F::RampDistanceOrStepDepth, {70, y, 50, 12}, 0, Style::Number);
        y += 16;
        t.Add(Kind::Static, F::StepWidthCaption, {6, y + 2, 60, 8}, text(18));
        t.Add(Kind::Edit, F::StepWidth, {70, y, 50, 12}, 0, Style::Number);
        y += 16;
    }
    if (simple) {
        t.Add(Kind::CheckBox, F::Ramping, {6, y, 62, 10}, text(19));
        t.Add(Kind::Static, F::RampCaption, {70, y + 1, 40, 8}, text(20));
        t.Add(Kind::Edit, F::RampDistanceOrStepDepth, {112, y, 40, 12}, 0, Style::Number);
        t.Add(Kind::Static, F::RampUnits, {156, y + 2, 30, 8}, kMillimetres);
        y += 16;
        t.Add(Kind::CheckBox, F::UseTabs, {6, y, 104, 10}, text(21));
        t.Add(Kind::Button, F::EditTabs, {112, y, 60, 14}, text(22));
        y += 16;
        t.Add(Kind::Static, F::TabLengthCaption, {6, y + 2, 60, 8}, text(23));
        t.Add(Kind::Edit, F::TabLength, {70, y, 40, 12}, 0, Style::Number);
        t.Add(Kind::Static, F::TabLengthUnits, {114, y + 2, 30, 8}, kMillimetres);
        y += 16;
        t.Add(Kind::Static, F::TabThicknessCaption, {6, y + 2, 60, 8}, text(24));
        t.Add(Kind::Edit, F::TabThickness, {70, y, 40, 12}, 0, Style::Number);
        t.Add(Kind::Static, F::TabThicknessUnits, {114, y + 2, 30, 8}, kMillimetres);
        y += 16;
        t.Add(Kind::GroupBox, F::HeaderSimpleBottom, {2, y, 196, 12}, text(25), Style::Bold);
        y += 16;
    } else {
        y = AddSelectVectorsRows(t, text(26), text(27), y);
        // The row of tabs, then room for the tallest page (the ramping page's 128 units).
        t.Add(Kind::Tab, F::OptionTabs, {2, y, 196, 142});
        // The tab control is 142 high, 14 for the row of tabs and 128 for the page; the remaining
        // 4 units are the gap below it.
        y += 146;
    }
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(28));
    t.Add(Kind::Static, F::SafeZ, {50, y, 80, 8});
    y += 10;
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(29));
    t.Add(Kind::Static, F::HomePosition, {50, y, 140, 8});
    y += 12;
    // Added in every layout, the stepped one included.
    t.Add(Kind::CheckBox, F::AdvancedLayout, {6, y, 120, 12}, text(30));
    y += 16;
    t.Add(Kind::Static, -1, {6, y + 2, 30, 8}, text(31));
    t.Add(Kind::Edit, F::ToolpathName, {40, y, 150, 12});
    y += 16;
    t.Add(Kind::Button, F::CalculateButton, {6, y, 90, 14}, text(32), Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {104, y, 90, 14}, text(33), Style::TaskPanelButton);
    // The buttons are 14 high, so 20 leaves a margin of 6 units beneath them, whichever rows were
    // added above.
    t.cy = y + 20;
    return t;
}

} // namespace

utDialogTemplate uiProfileMachineForm::AdvancedTemplate() { return Build(Layout::Advanced, kTemplateAdvanced); }
utDialogTemplate uiProfileMachineForm::SimpleTemplate() { return Build(Layout::Simple, kTemplateSimple); }
utDialogTemplate uiProfileMachineForm::SteppedTemplate() { return Build(Layout::Stepped, kTemplateStepped); }
