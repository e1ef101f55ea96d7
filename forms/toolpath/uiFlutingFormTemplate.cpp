// The fluting form's template (565): depths, tool, flute and ramp, options, position, name.
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "foundation/services/utDialogTemplate.h"

// The y variable carries the running position: each row helper takes it and returns where the next
// row goes, and the hand-placed rows add their own step. A row can so be inserted without moving
// the ones below by hand.
utDialogTemplate uiFlutingForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiFlutingForm;
    constexpr unsigned kMillimetres = 125;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 370);
    // The depth rows are the drilling form's, with the same ids.
    int y = AddDrillDepthRows(t, F::HeaderTop, F::TitleDepths, 4);
    // The y from the depth helper is still that of the cut depth row, so the units text goes
    // beside it before the 16 added next steps past that row.
    t.Add(Kind::Static, F::CutUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    y = AddToolRows(t, F::HeaderTool, F::TitleTool, F::kToolControls, 5, y);
    y = AddSectionHeading(t, F::HeaderFlute, text(9), F::TitleFlute, text(10), y);
    // Style::Group opens a set of radio buttons that lasts until the next control with the style.
    // The flute type, the ramp's shape and the ramp's size are three such sets; without the style
    // on RampLinear and RampByLength, one choice would clear another.
    t.Add(Kind::RadioButton, F::FluteWhole, {6, y, 188, 10}, text(11), Style::Group);
    y += 12;
    t.Add(Kind::RadioButton, F::FluteStart, {6, y, 188, 10}, text(12));
    y += 12;
    t.Add(Kind::RadioButton, F::FluteBothEnds, {6, y, 188, 10}, text(13));
    y += 14;
    t.Add(Kind::RadioButton, F::RampLinear, {6, y, 90, 10}, text(14), Style::Group);
    t.Add(Kind::RadioButton, F::RampSmooth, {100, y, 90, 10}, text(15));
    y += 14;
    t.Add(Kind::RadioButton, F::RampByLength, {6, y, 70, 10}, text(16), Style::Group);
    t.Add(Kind::Edit, F::RampLength, {80, y, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::RampLengthUnits, {134, y + 2, 30, 8}, kMillimetres);
    y += 16;
    t.Add(Kind::RadioButton, F::RampByRatio, {6, y, 70, 10}, text(17));
    t.Add(Kind::Edit, F::RampRatio, {80, y, 30, 12});
    t.Add(Kind::Spin, F::RampRatioSpin, {110, y, 10, 12});
    t.Add(Kind::Static, F::RampRatioLabel, {124, y + 2, 40, 8}, text(18));
    y += 18;
    y = AddSectionHeading(t, F::HeaderOptions, text(19), F::TitleOptions, text(20), y);
    t.Add(Kind::CheckBox, F::UseSelectionOrder, {6, y, 180, 10}, text(21));
    y += 14;
    t.Add(Kind::CheckBox, F::ProjectToolpath, {6, y, 180, 10}, text(22));
    y += 14;
    y = AddSelectVectorsRows(t, text(23), text(24), y);
    // The height is known only when the last rows are placed, so it replaces the 370 given above.
    t.cy = AddDrillFormEnd(t, 25, y);
    return t;
}
