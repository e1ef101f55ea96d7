// The drill bank form's template (1015): depths, the head and its data, position, name.
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiDrillBankForm.h"
#include "forms/toolpath/uiDrillForm.h"
#include "foundation/services/utDialogTemplate.h"

// Builds the drill bank form's template by carrying a running y down through the depth rows, the
// head's tool rows, its four data rows and the closing part. The shared helpers return the y to go
// on from, so their order fixes the layout, and the last one's result becomes the dialog's height.
utDialogTemplate uiDrillBankForm::Template()
{
    using Kind = utControlKind;
    using F = uiDrillBankForm;
    constexpr unsigned kMillimetres = 125;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 300);
    int y = AddDrillDepthRows(t, F::HeaderTop, F::TitleDepths, 4);
    t.Add(Kind::Static, F::CutUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    y = AddToolRows(t, F::HeaderHead, F::TitleHead, {F::TemplateText, F::SelectTemplate, F::EditTemplate}, 5, y);
    // AddToolRows has already moved y past its rows, so y - 18 puts this button back up beside
    // them.
    t.Add(Kind::Button, F::ShowTemplateData, {134, y - 18, 60, 14}, text(9));
    t.Add(Kind::Static, F::CaptionSpindles, {6, y, 188, 8}, text(10));
    y += 12;
    // The head's data, a caption and its value a row.
    const int rows[][2] = {{F::CaptionFirst, F::FirstSpindleCount},
                           {F::CaptionSecond, F::SecondSpindleCount},
                           {F::CaptionReference, F::ReferenceSpindle},
                           {F::CaptionPitch, F::Pitch}};
    for (int n = 0; n < 4; ++n) {
        // The step comes before each row but the first, so y ends on the pitch row and the units
        // text below lands beside its value. The rows sit at y, y + 10, y + 20 and y + 30, with
        // texts 11 to 14.
        if (n > 0)
            y += 10;
        t.Add(Kind::Static, rows[n][0], {6, y, 90, 8}, text(11 + n));
        // Added without a text: WriteLoading fills these values once the head's data is to be
        // shown.
        t.Add(Kind::Static, rows[n][1], {100, y, 40, 8});
    }
    t.Add(Kind::Static, F::PitchUnits, {144, y, 30, 8}, kMillimetres);
    y += 12;
    t.Add(Kind::Static, F::EmptyLabel, {6, y, 188, 8});
    y += 12;
    t.cy = AddDrillFormEnd(t, 15, y);
    return t;
}
