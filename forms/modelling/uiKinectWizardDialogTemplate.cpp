// The scanner wizard's template.
#include "forms/modelling/uiKinectWizardDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Binds the wizard's own template id, so the calls below pass just the number of a text within the
// template, 1 to 16.
constexpr unsigned Text(int n) { return utTemplateTextId(uiKinectWizardDialog::kTemplateId, n); }

} // namespace

// Builds the template by value, in units where a rectangle is x, y, width and height. The layout
// keeps a margin of 4 on both sides of the width of 160: the right-hand buttons start at 82 and
// are 74 wide, so they end at 156.
utDialogTemplate uiKinectWizardDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 160, 262);
    t.AddImage(kImage, {4, 4, 24, 24});
    t.Add(Kind::Static, Heading1, {32, 6, 124, 10}, Text(1), Style::Bold);
    t.Add(Kind::Button, Load, {32, 18, 124, 14}, Text(2));
    t.Add(Kind::Static, Heading2, {4, 40, 152, 10}, Text(3), Style::Bold);
    t.Add(Kind::Button, MeasureVertical, {4, 52, 74, 14}, Text(4));
    t.Add(Kind::Button, MeasureHorizontal, {82, 52, 74, 14}, Text(5));
    t.Add(Kind::Button, MeasureBoth, {4, 68, 152, 14}, Text(6));
    // The two count lines are added without a text, so the numbering runs on from Text(6) to
    // Text(7) across them.
    t.Add(Kind::Static, VerticalCount, {4, 86, 152, 8});
    t.Add(Kind::Static, HorizontalCount, {4, 96, 152, 8});
    t.Add(Kind::Button, ClearPoints, {4, 108, 74, 14}, Text(7));
    t.Add(Kind::Button, ApplyMap, {82, 108, 74, 14}, Text(8));
    t.Add(Kind::Static, Heading3, {4, 130, 152, 10}, Text(9), Style::Bold);
    t.Add(Kind::Button, SculptDepth, {4, 142, 74, 14}, Text(10));
    t.Add(Kind::Button, SmoothDepth, {82, 142, 74, 14}, Text(11));
    t.Add(Kind::Static, Heading4, {4, 164, 152, 10}, Text(12), Style::Bold);
    t.Add(Kind::Button, SculptTexture, {4, 176, 74, 14}, Text(13));
    t.Add(Kind::Button, TrimTexture, {82, 176, 74, 14}, Text(14));
    t.Add(Kind::Button, NoAction, {4, 222, 74, 14}, Text(15), Style::Hidden);
    t.Add(Kind::Button, Cancel, {82, 242, 74, 14}, Text(16));
    return t;
}
