// The quick engrave form's template (427): the tool, the depth, outline or fill, the nose cone,
// the fill's stepover and raster options with their pictures, the position, the vectors, the
// name, Calculate and Close, then the saver's output controls and Save.
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiQuickEngraveDialog.h"
#include "foundation/services/utDialogTemplate.h"

// Rows are placed from top to bottom by a running y, which each step moves on past the row just
// added, so a row inserted here pushes down the ones after it. Pictures do not move y: they stand
// to the right of rows that are already counted.
utDialogTemplate uiQuickEngraveDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiQuickEngraveDialog;
    constexpr unsigned kMillimetres = 125;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 500);
    // A section of a header and one number field, its bold title beside it, with its units.
    auto numberSection = [&t, &text](int header, int headerText, int title, int field, int units, int y) {
        // The section uses two consecutive captions, headerText for the header and the next one
        // for the bold title: 5 gives captions 5 and 6, 9 gives 9 and 10.
        t.Add(Kind::GroupBox, header, {2, y, 196, 12}, text(headerText), Style::Bold);
        y += 16;
        t.Add(Kind::Static, title, {6, y + 2, 60, 8}, text(headerText + 1), Style::Bold);
        t.Add(Kind::Edit, field, {70, y, 50, 12}, 0, Style::Number);
        t.Add(Kind::Static, units, {124, y + 2, 30, 8}, kMillimetres);
        // This is the y of the field's own row, 16 below the header, not the first free row. The
        // callers therefore add the gap themselves, 18 after the depth and 16 after the stepover.
        return y;
    };
    int y = AddToolRows(t, F::HeaderTop, F::TitleTool, {F::ToolText, F::SelectTool, F::EditTool}, 1, 4) + 2;
    y = numberSection(F::HeaderCut, 5, F::TitleDepth, F::Depth, F::DepthUnits, y) + 18;
    // The picture is 30 high while the two radio rows take 12 + 16 = 28, so it reaches slightly
    // into the nose cone row. That check box ends at x 126, well left of the picture at 150.
    t.AddImage(F::OutlinePicture, {150, y, 40, 30});
    t.Add(Kind::RadioButton, F::Outline, {6, y, 80, 10}, text(7), Style::Group);
    y += 12;
    t.Add(Kind::RadioButton, F::Fill, {6, y, 80, 10}, text(8));
    y += 16;
    // Caption numbers do not follow the position on the form: the nose cone takes 16 to 18,
    // although the fill section below it starts at 9.
    t.Add(Kind::CheckBox, F::NoseCone, {6, y, 120, 10}, text(16));
    y += 14;
    t.Add(Kind::Static, F::NoseConeDepthCaption, {16, y + 2, 50, 8}, text(17));
    t.Add(Kind::Edit, F::NoseConeDepth, {70, y, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::NoseConeUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    t.Add(Kind::Static, F::NoseConePassesCaption, {16, y + 2, 50, 8}, text(18));
    t.Add(Kind::Edit, F::NoseConePasses, {70, y, 30, 12}, 0, Style::Number);
    t.Add(Kind::Spin, F::NoseConeSpin, {100, y, 10, 12});
    y += 20;
    y = numberSection(F::HeaderFill, 9, F::TitleFill, F::FillStepover, F::StepoverUnits, y) + 16;
    // The three fill pictures share one rectangle, so they are alternatives and no more than one
    // can usefully be visible at a time.
    for (int id : {F::OffsetPicture, F::RasterPicture, F::CrossHatchPicture})
        t.AddImage(id, {150, y, 40, 30});
    // The Group style starts a second radio group. Without it the fill kind would belong to the
    // same choice as Outline and Fill above.
    t.Add(Kind::RadioButton, F::OffsetFill, {6, y, 80, 10}, text(11), Style::Group);
    y += 12;
    t.Add(Kind::RadioButton, F::RasterFill, {6, y, 80, 10}, text(12));
    y += 14;
    t.Add(Kind::Static, F::RasterCaption, {16, y + 2, 40, 8}, text(13));
    t.Add(Kind::Edit, F::RasterAngle, {60, y, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::RasterAngleUnits, {104, y + 2, 30, 8}, text(14));
    y += 16;
    t.Add(Kind::CheckBox, F::CrossHatch, {16, y, 120, 10}, text(15));
    y += 16;
    y += 4;
    t.Add(Kind::GroupBox, F::HeaderPosition, {2, y, 196, 12}, text(19), Style::Bold);
    y += 16;
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(26));
    // This field and the home position below have no caption of their own, because their text is a
    // value that is only known at run time.
    t.Add(Kind::Static, F::SafeZ, {50, y, 140, 8});
    y += 10;
    t.Add(Kind::Static, -1, {6, y, 40, 8}, text(27));
    t.Add(Kind::Static, F::HomePosition, {50, y, 140, 8});
    y += 14;
    t.Add(Kind::Static, F::SelectionCaption, {6, y + 2, 40, 8}, text(20));
    t.Add(Kind::Static, F::SelectionText, {48, y + 2, 100, 8});
    t.Add(Kind::Button, F::SelectVectors, {150, y, 44, 12}, text(21));
    y += 16;
    t.Add(Kind::Static, -1, {6, y + 2, 30, 8}, text(22));
    t.Add(Kind::Edit, F::ToolpathName, {40, y, 154, 12});
    y += 16;
    t.Add(Kind::Button, F::CalculateButton, {6, y, 90, 14}, text(23), Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {104, y, 90, 14}, text(24), Style::TaskPanelButton);
    y += 20;
    t.Add(Kind::GroupBox, F::HeaderOutput, {2, y, 196, 12}, text(25), Style::Bold);
    y += 16;
    y = AddTemplateControls(t, 6, y);
    // The height of 500 given at the start is provisional. The real one follows from the last row,
    // with a margin of 4.
    t.cy = y + 4;
    return t;
}
