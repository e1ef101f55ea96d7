// The drill bank form's template (1015): depths, the head and its data, position, name.
#include "forms/toolpath/uiDrillBankForm.h"
#include "forms/toolpath/uiDrillForm.h"
#include "foundation/services/utDialogTemplate.h"

utDialogTemplate uiDrillBankForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiDrillBankForm;
    constexpr unsigned kMillimetres = 125;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 200, 300);
    int y = AddDrillDepthRows(t, F::HeaderTop, F::TitleDepths, 4);
    t.Add(Kind::Static, F::CutUnits, {124, y + 2, 30, 8}, kMillimetres);
    y += 16;
    t.Add(Kind::GroupBox, F::HeaderHead, {2, y, 196, 12}, text(5), Style::Bold);
    y += 16;
    t.Add(Kind::Static, F::TitleHead, {6, y, 120, 8}, text(6), Style::Bold);
    y += 12;
    t.Add(Kind::Static, F::TemplateText, {6, y, 188, 10});
    y += 12;
    t.Add(Kind::Button, F::SelectTemplate, {6, y, 60, 14}, text(7));
    t.Add(Kind::Button, F::EditTemplate, {70, y, 60, 14}, text(8));
    t.Add(Kind::Button, F::ShowTemplateData, {134, y, 60, 14}, text(9));
    y += 18;
    t.Add(Kind::Static, F::CaptionSpindles, {6, y, 188, 8}, text(10));
    y += 12;
    t.Add(Kind::Static, F::CaptionFirst, {6, y, 90, 8}, text(11));
    t.Add(Kind::Static, F::FirstSpindleCount, {100, y, 40, 8});
    y += 10;
    t.Add(Kind::Static, F::CaptionSecond, {6, y, 90, 8}, text(12));
    t.Add(Kind::Static, F::SecondSpindleCount, {100, y, 40, 8});
    y += 10;
    t.Add(Kind::Static, F::CaptionReference, {6, y, 90, 8}, text(13));
    t.Add(Kind::Static, F::ReferenceSpindle, {100, y, 40, 8});
    y += 10;
    t.Add(Kind::Static, F::CaptionPitch, {6, y, 90, 8}, text(14));
    t.Add(Kind::Static, F::Pitch, {100, y, 40, 8});
    t.Add(Kind::Static, F::PitchUnits, {144, y, 30, 8}, kMillimetres);
    y += 12;
    t.Add(Kind::Static, F::EmptyLabel, {6, y, 188, 8});
    y += 12;
    t.cy = AddDrillFormEnd(t, 15, y);
    return t;
}
