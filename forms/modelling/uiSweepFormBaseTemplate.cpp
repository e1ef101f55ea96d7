// The sweep forms' shared block of their templates.
#include "forms/modelling/uiSweepFormBase.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned BaseText(int templateId, int n) { return utTemplateTextId(templateId, n); }

} // namespace

int uiSweepFormBase::AddSweepBlock(utDialogTemplate& t, int y)
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // The texts of the block live in the block of template 964, which both forms share.
    constexpr int kTexts = 964;
    t.Add(Kind::GroupBox, FrameA, {2, y, 118, 40});
    t.Add(Kind::Static, SweepHeading, {6, y + 4, 108, 8}, BaseText(kTexts, 1), Style::Bold);
    t.Add(Kind::Button, SelectRails, {6, y + 16, 54, 14}, BaseText(kTexts, 2));
    t.Add(Kind::Button, ClearButton, {62, y + 16, 54, 14}, BaseText(kTexts, 3));
    t.Add(Kind::GroupBox, FrameB, {2, y + 42, 118, 44});
    t.Add(Kind::CheckBox, BetweenSpans, {6, y + 46, 108, 10}, BaseText(kTexts, 4));
    t.Add(Kind::CheckBox, ExactHeight, {6, y + 58, 108, 10}, BaseText(kTexts, 5));
    t.Add(Kind::Static, HeightLabel, {6, y + 72, 30, 8}, BaseText(kTexts, 6));
    t.Add(Kind::Edit, Height, {38, y + 70, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, HeightUnits, {80, y + 72, 30, 8});
    return y + 88;
}
