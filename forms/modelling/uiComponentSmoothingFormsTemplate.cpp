// The templates of the emboss form and of the smoothing dialog.
#include "forms/modelling/uiComponentSmoothingForms.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Text numbers start again at 1 in each template, so the template id passed with them keeps the
// two forms' texts apart.
constexpr unsigned EmbossText(int n) { return utTemplateTextId(uiEmbossComponentForm::kTemplateId, n); }
constexpr unsigned SmoothText(int n) { return utTemplateTextId(uiSmoothModelDialog::kTemplateId, n); }

} // namespace

utDialogTemplate uiEmbossComponentForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 190);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 130, 16}, EmbossText(1));
    t.Add(Kind::Static, RangeCaption, {6, 22, 50, 8}, EmbossText(2));
    t.Add(Kind::Static, HighestCaption, {6, 32, 50, 8}, EmbossText(3));
    t.Add(Kind::Static, LowestCaption, {6, 42, 50, 8}, EmbossText(4));
    // These three start without text; each stands on the row of its caption, at y 22, 32 and 42.
    t.Add(Kind::Static, Range, {58, 22, 66, 8});
    t.Add(Kind::Static, Highest, {58, 32, 66, 8});
    t.Add(Kind::Static, Lowest, {58, 42, 66, 8});
    t.Add(Kind::Static, HeadingBefore, {6, 56, 118, 9}, EmbossText(5), Style::Bold);
    // Shares its rectangle with HeadingBefore and starts hidden, so the two headings must be
    // switched together or they overlap.
    t.Add(Kind::Static, HeadingAfter, {6, 56, 118, 9}, EmbossText(6), Style::Bold | Style::Hidden);
    // These captions are picked by index, so reordering kCalculatedCaptions would swap texts and
    // places. The eighth entry, 1624, is StrengthCaption, added below under its own name; adding
    // it by index as well would put the same id in twice.
    t.Add(Kind::Static, kCalculatedCaptions[0], {6, 70, 118, 8}, EmbossText(7));
    t.Add(Kind::Slider, StrengthSlider, {6, 80, 80, 12});
    t.Add(Kind::Edit, Strength, {88, 80, 28, 12});
    t.Add(Kind::Static, StrengthCaption, {118, 82, 8, 8}, EmbossText(8));
    t.Add(Kind::Static, kCalculatedCaptions[1], {6, 94, 40, 8}, EmbossText(9));
    t.Add(Kind::Static, kCalculatedCaptions[2], {86, 94, 38, 8}, EmbossText(10));
    t.Add(Kind::Static, RangeHeading1, {6, 110, 118, 9}, EmbossText(11), Style::Bold);
    t.Add(Kind::Static, kCalculatedCaptions[3], {6, 122, 118, 8}, EmbossText(12));
    t.Add(Kind::Slider, SmoothingSlider, {6, 132, 90, 12});
    t.Add(Kind::Static, SmoothingLabel, {98, 134, 26, 8});
    t.Add(Kind::Static, kCalculatedCaptions[4], {6, 146, 40, 8}, EmbossText(13));
    t.Add(Kind::Static, kCalculatedCaptions[5], {86, 146, 38, 8}, EmbossText(14));
    t.Add(Kind::Static, kCalculatedCaptions[6], {64, 156, 60, 8});
    t.Add(Kind::Static, RangeHeading2, {6, 156, 56, 8});
    // The rectangles are x, y, width, height: 6 + 58 ends at 64, the second button runs from 66 to
    // 124, which leaves the same margin of 6 in the width of 130.
    t.Add(Kind::Button, Ok, {6, 170, 58, 14}, EmbossText(15), Style::TaskPanelButton);
    t.Add(Kind::Button, Cancel, {66, 170, 58, 14}, EmbossText(16), Style::TaskPanelButton);
    return t;
}

utDialogTemplate uiSmoothModelDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 110);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 130, 16}, SmoothText(1));
    t.Add(Kind::CheckBox, PreserveTransparency, {6, 22, 118, 10}, SmoothText(2), Style::Bold);
    t.Add(Kind::Static, HeadingBefore, {6, 38, 118, 9}, SmoothText(3), Style::Bold);
    t.Add(Kind::Static, HeadingAfter, {6, 38, 118, 9}, SmoothText(4), Style::Bold | Style::Hidden);
    // The ids 1275 and 1276 come from the shared base but look different here: two plain texts
    // over the ends of the slider, where the emboss template has a bold heading and an empty
    // static. A change to them in shared code affects both layouts.
    t.Add(Kind::Static, RangeHeading1, {6, 52, 40, 8}, SmoothText(5));
    t.Add(Kind::Static, RangeHeading2, {86, 52, 38, 8}, SmoothText(6));
    t.Add(Kind::Slider, BlendSlider, {6, 62, 118, 12});
    t.Add(Kind::Static, BlendCaption, {6, 76, 118, 8}, SmoothText(7));
    t.Add(Kind::Button, Ok, {6, 90, 58, 14}, SmoothText(8), Style::TaskPanelButton);
    t.Add(Kind::Button, Cancel, {66, 90, 58, 14}, SmoothText(9), Style::TaskPanelButton);
    return t;
}
