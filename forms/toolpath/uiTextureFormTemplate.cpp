// The texture form's template (274): start depth, tool, the strokes with their variation sliders,
// the texture file, options, position, name.
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiTextureForm.h"
#include "foundation/services/utDialogTemplate.h"

// Lays the form out from the top down with y as the running position: each heading or row helper
// is given y and returns where the next row starts, and rows added by hand must advance y
// themselves. A control added without that step would be overlapped by the next one.
utDialogTemplate uiTextureForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiTextureForm;
    constexpr unsigned kMillimetres = 125;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 420);
    int y = 4;
    y = AddSectionHeading(t, F::HeaderTop, text(1), F::TitleDepths, text(2), y);
    y = AddNumberRow(t, text(3), F::StartDepth, F::StartUnits, y);
    y = AddToolRows(t, F::HeaderTool, F::TitleTool, {F::ToolText, F::SelectTool, F::EditTool}, 4, y);
    t.Add(Kind::Static, F::TitleVariation, {6, y, 120, 8}, text(8), Style::Bold);
    y += 12;
    t.Add(Kind::CheckBox, F::SelectionIsPattern, {6, y, 188, 10}, text(9));
    y += 14;
    // One row of edit, slider and the slider's label for each varying value.
    struct Row {
        int title, caption, edit, units, slider, label;
        unsigned text;
    };
    // An id of -1 stands for a control the row does not have: overlap has no units control,
    // stepover no caption under its slider.
    const Row rows[] = {
        {F::TitleLength, F::CaptionLength, F::Length, F::LengthUnits, F::LengthSlider, F::LengthLabel, text(10)},
        {F::TitleDepth, F::CaptionDepth, F::Depth, F::DepthUnits, F::DepthSlider, F::DepthLabel, text(11)},
        {F::TitleOverlap, F::CaptionOverlap, F::Overlap, -1, F::OverlapSlider, F::OverlapLabel, text(12)},
        {F::TitleStepover, -1, F::Stepover, F::StepoverUnits, F::StepoverSlider, F::StepoverLabel, text(13)}};
    for (const Row& row : rows) {
        t.Add(Kind::Static, row.title, {6, y, 90, 8}, row.text, Style::Bold);
        y += 10;
        t.Add(Kind::Edit, row.edit, {6, y, 50, 12});
        // The units static is added even for overlap, under id -1 with the template's own text 30
        // in place of the millimetres string.
        t.Add(Kind::Static, row.units, {58, y + 2, 24, 8}, row.units == -1 ? text(30) : kMillimetres);
        t.Add(Kind::Slider, row.slider, {84, y, 70, 12});
        t.Add(Kind::Static, row.label, {156, y + 2, 40, 8});
        if (row.caption != -1)
            t.Add(Kind::Static, row.caption, {84, y + 12, 70, 8}, text(16));
        // With the 10 above, a row takes 32 units; the caption runs from y + 12 to y + 20, so it
        // ends 2 short of the next title.
        y += 22;
    }
    t.Add(Kind::Static, F::TitleAngle, {6, y, 60, 8}, text(14), Style::Bold);
    t.Add(Kind::Edit, F::Angle, {70, y - 2, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::CaptionAngle, {114, y, 40, 8}, text(15));
    y += 16;
    t.Add(Kind::Button, F::SaveTexture, {6, y, 60, 14}, text(17));
    t.Add(Kind::Button, F::LoadTexture, {70, y, 60, 14}, text(18));
    y += 18;
    y = AddSectionHeading(t, F::HeaderOptions, text(20), F::TitleOptions, text(29), y);
    y = AddNumberRow(t, text(19), F::BoundaryOffset, F::OffsetUnits, y, Style::Number);
    t.Add(Kind::CheckBox, F::ProjectToolpath, {6, y, 180, 10}, text(21));
    y += 14;
    y = AddSelectVectorsRows(t, text(22), text(23), y);
    // The height comes from the rows actually laid out, replacing the 420 given at the start.
    t.cy = AddDrillFormEnd(t, 24, y);
    return t;
}
