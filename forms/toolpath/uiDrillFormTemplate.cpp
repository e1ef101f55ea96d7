// The drilling form's template (278): depths, tool, pecking and dwell, options, position, name.
#include "forms/toolpath/uiDrillForm.h"
#include "foundation/services/utDialogTemplate.h"

// Both drilling templates open with these rows. The answer is the row of the cut depth edit
// itself, not the one below it, so the caller can still set the units beside that edit and must
// then step down on its own, as Template does with CutUnits and 16.
int AddDrillDepthRows(utDialogTemplate& t, int headerId, int titleId, int y)
{
    using Kind = utControlKind;
    using Ids = uiDepthSectionIds;
    // Captions are looked up under the id of the template passed in, so numbers 1 to 4 of a
    // calling template belong to these rows.
    auto text = [&t](int n) { return utTemplateTextId(t.id, n); };
    y = AddSectionHeading(t, headerId, text(1), titleId, text(2), y);
    y = AddNumberRow(t, text(3), Ids::StartDepth, Ids::StartUnits, y);
    t.Add(Kind::Static, -1, {6, y + 2, 60, 8}, text(4));
    t.Add(Kind::Edit, Ids::CutDepth, {70, y, 50, 12});
    return y;
}

// Uses five captions in a row from firstText, so the 24 passed by the drilling form takes texts 24
// to 28. The answer lies 20 below the top of the buttons.
int AddDrillFormEnd(utDialogTemplate& t, int firstText, int y)
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    auto text = [&t, firstText](int n) { return utTemplateTextId(t.id, firstText + n); };
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(0));
    t.Add(Kind::Static, uiDrillForm::SafeZ, {50, y, 80, 8});
    y += 10;
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(1));
    t.Add(Kind::Static, uiDrillForm::HomePosition, {50, y, 140, 8});
    y += 14;
    t.Add(Kind::Static, -1, {6, y + 2, 30, 8}, text(2));
    t.Add(Kind::Edit, uiDrillForm::ToolpathName, {40, y, 150, 12});
    y += 16;
    t.Add(Kind::Button, uiDrillForm::CalculateButton, {6, y, 90, 14}, text(3), Style::TaskPanelButton);
    t.Add(Kind::Button, uiDrillForm::CloseButton, {104, y, 90, 14}, text(4), Style::TaskPanelButton);
    return y + 20;
}

utDialogTemplate uiDrillForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiDrillForm;
    constexpr unsigned kMillimetres = 125;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 360);
    int y = AddDrillDepthRows(t, F::HeaderTop, F::TitleDepths, 4);
    t.Add(Kind::Static, F::CutUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    // The tool rows start at caption 5 and the next one used here is 8, so 5 to 7 are left to
    // them.
    y = AddToolRows(t, F::HeaderTool, 0, F::kToolControls, 5, y);
    t.Add(Kind::GroupBox, F::HeaderPecking, {2, y, 196, 12}, text(8), Style::Bold);
    y += 16;
    t.Add(Kind::CheckBox, F::PeckDrill, {6, y, 120, 10}, text(9));
    y += 14;
    t.Add(Kind::Static, F::PeckCaption, {6, y, 188, 8}, text(10));
    y += 12;
    t.Add(Kind::Static, F::GapCaption, {6, y + 2, 60, 8}, text(11));
    t.Add(Kind::Edit, F::RetractGap, {70, y, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::GapUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    t.Add(Kind::Static, F::StepCaption, {6, y, 60, 8}, text(12));
    t.Add(Kind::Static, F::ToolStepdown, {70, y, 80, 8});
    y += 12;
    // The picture of the chosen retract beside both radios.
    t.AddImage(F::RetractAbovePicture, {160, y, 30, 26});
    // Takes the same rectangle as the picture before it, so the two must not be shown together.
    // The row does not advance, as the radios stand to the left.
    t.AddImage(F::RetractGapPicture, {160, y, 30, 26});
    t.Add(Kind::RadioButton, F::RetractAboveModel, {6, y, 150, 10}, text(13), Style::Group);
    y += 14;
    t.Add(Kind::RadioButton, F::RetractByGap, {6, y, 150, 10}, text(14));
    y += 16;
    t.Add(Kind::CheckBox, F::UseDwell, {6, y, 80, 10}, text(15));
    t.Add(Kind::Static, F::DwellCaption, {90, y + 1, 30, 8}, text(16));
    t.Add(Kind::Edit, F::DwellTime, {122, y, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::DwellUnits, {166, y + 2, 28, 8}, text(17));
    y += 18;
    y = AddSectionHeading(t, F::HeaderOptions, text(18), F::TitleTool, text(19), y);
    t.Add(Kind::CheckBox, F::UseSelectionOrder, {6, y, 180, 10}, text(20));
    y += 14;
    t.Add(Kind::CheckBox, F::ProjectToolpath, {6, y, 180, 10}, text(21));
    y += 14;
    y = AddSelectVectorsRows(t, text(22), text(23), y);
    // The row after the buttons becomes the template's height and replaces the 360 given at
    // construction, so added rows need no change there.
    t.cy = AddDrillFormEnd(t, 24, y);
    return t;
}
