// The templates of the profile form's option pages (379 tabs, 382 leads, 381 ramping, 626 order,
// 380 corners), each as high as its controls with a small margin below the last: the form's tab
// control is made to hold the tallest of them.
#include "forms/toolpath/uiProfileAdvancedTabs.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

using Kind = utControlKind;
using Style = utControlStyle;
// Id of the units text that Field puts beside a number box.
constexpr unsigned kMillimetres = 125;
// Size shared by the tabs, order and corners pages; the leads and ramping pages keep the width but
// pass their own heights.
constexpr int kWidth = 190, kHeight = 96;

// A caption, a number field and its units on one row.
void Field(utDialogTemplate& t, int caption, unsigned captionText, int field, int units, int y)
{
    // The 8-high caption starts 2 below the row's top, which centres it on the 12-high edit box:
    // for y = 18 the box spans 18 to 30 and the text 20 to 28.
    t.Add(Kind::Static, caption, {4, y + 2, 62, 8}, captionText);
    t.Add(Kind::Edit, field, {68, y, 40, 12}, 0, Style::Number);
    // A units id of 0 leaves the label out, as the angle rows need. A negative id would still add
    // a label, but with text id 0.
    if (units != 0)
        t.Add(Kind::Static, units, {112, y + 2, 36, 8}, units > 0 ? kMillimetres : 0);
}

} // namespace

utDialogTemplate uiProfileTabsPage::Template()
{
    // Text ids come from the page's own template id and a running number, so renumbering a row
    // here means renumbering its text too.
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, kWidth, kHeight);
    t.Add(Kind::CheckBox, UseTabs, {4, 4, 100, 10}, text(1));
    Field(t, LengthCaption, text(2), TabLength, LengthUnits, 18);
    Field(t, ThicknessCaption, text(3), TabThickness, ThicknessUnits, 34);
    t.Add(Kind::CheckBox, TabsIn3d, {4, 50, 100, 10}, text(4));
    t.Add(Kind::Button, EditTabs, {4, 64, 80, 14}, text(5));
    return t;
}

utDialogTemplate uiProfileLeadsPage::Template()
{
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, kWidth, 110);
    t.Add(Kind::CheckBox, UseLeads, {4, 4, 120, 10}, text(1));
    // Style::Group goes on the first button of the pair; Arc follows without it and so belongs to
    // the same choice.
    t.Add(Kind::RadioButton, Linear, {4, 18, 50, 10}, text(2), Style::Group);
    t.Add(Kind::RadioButton, Arc, {58, 18, 60, 10}, text(3));
    Field(t, AngleCaption, text(4), Angle, 0, 32);
    // Field can only label millimetres, so the angle's units are added by hand at the spot Field
    // would use: y is 32 + 2 = 34.
    t.Add(Kind::Static, AngleUnits, {112, 34, 36, 8}, text(5));
    Field(t, RadiusCaption, text(6), Radius, RadiusUnits, 48);
    Field(t, LengthCaption, text(7), Length, LengthUnits, 64);
    t.Add(Kind::CheckBox, LeadOut, {4, 80, 80, 10}, text(8));
    Field(t, OvercutCaption, text(9), Overcut, OvercutUnits, 94);
    // The nine pictures share one rectangle, so they cover each other unless a single one is shown
    // at a time.
    for (int image : {393, 397, 399, 400, 401, 402, 403, 404, 405})
        t.AddImage(image, {150, 4, 36, 36});
    return t;
}

utDialogTemplate uiProfileRampingPage::Template()
{
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, kWidth, 128);
    t.Add(Kind::CheckBox, DoRamping, {4, 4, 120, 10}, text(1));
    t.Add(Kind::Static, TypeCaption, {4, 18, 40, 8}, text(2));
    t.Add(Kind::RadioButton, TypeOneWay, {4, 28, 46, 10}, text(3), Style::Group);
    t.Add(Kind::RadioButton, TypeBackAndForth, {52, 28, 48, 10}, text(4));
    t.Add(Kind::RadioButton, TypeWhole, {102, 28, 46, 10}, text(5));
    t.Add(Kind::Static, ConstraintCaption, {4, 42, 80, 8}, text(6));
    // A second Group mark separates the constraint pair from the three type buttons above; without
    // it the five would form one choice.
    t.Add(Kind::RadioButton, ByDistance, {4, 52, 50, 10}, text(7), Style::Group);
    t.Add(Kind::RadioButton, ByAngle, {58, 52, 50, 10}, text(8));
    t.Add(Kind::CheckBox, OnLeadIn, {4, 66, 100, 10}, text(9));
    // This caption has id -1, so code cannot address it on its own as it can the captions of the
    // two rows below.
    Field(t, -1, text(10), Distance, DistanceUnits, 80);
    Field(t, AngleCaption, text(11), Angle, 0, 96);
    // The last box ends at 112 + 12 = 124, which leaves 4 of the page's 128; a further row needs a
    // greater height.
    Field(t, MaxCaption, text(12), MaxDistance, MaxUnits, 112);
    for (int image : {383, 384, 386, 387, 388, 390, 393, 394, 395, 396})
        t.AddImage(image, {150, 4, 36, 36});
    return t;
}

utDialogTemplate uiProfileSequencePage::Template()
{
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, kWidth, kHeight);
    // The frame spans 2 to 94 of the 96 high page, and the last check box ends at 92, inside it.
    t.Add(Kind::GroupBox, 1966, {2, 2, 186, 92}, text(1));
    t.Add(Kind::Static, 1967, {6, 12, 80, 8}, text(2), Style::Bold);
    // Ids do not follow the screen order here: 1001 stands above 1000.
    t.Add(Kind::CheckBox, 1001, {6, 22, 120, 10}, text(3));
    t.Add(Kind::CheckBox, 1000, {6, 34, 120, 10}, text(4));
    t.Add(Kind::Static, 1968, {6, 48, 80, 8}, text(5), Style::Bold);
    t.Add(Kind::CheckBox, 1003, {6, 58, 120, 10}, text(6));
    t.Add(Kind::CheckBox, 1004, {6, 70, 120, 10}, text(7));
    t.Add(Kind::CheckBox, 1005, {6, 82, 120, 10}, text(8));
    t.Add(Kind::Static, 1969, {130, 22, 56, 30}, text(9));
    return t;
}

utDialogTemplate uiProfileCornersPage::Template()
{
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, kWidth, kHeight);
    t.Add(Kind::CheckBox, Square, {4, 4, 100, 10}, text(1));
    t.Add(Kind::CheckBox, Sharpen, {4, 18, 100, 10}, text(2));
    Field(t, OffsetCaption, text(3), Offset, OffsetUnits, 32);
    for (int image : {336, 337, 338, 339})
        t.AddImage(image, {150, 4, 36, 36});
    return t;
}

// Passes the template functions themselves, not finished templates. A new page needs its line here
// as well as its Template function.
void RegisterProfilePageTemplates()
{
    RegisterDialogTemplate(&uiProfileTabsPage::Template);
    RegisterDialogTemplate(&uiProfileLeadsPage::Template);
    RegisterDialogTemplate(&uiProfileRampingPage::Template);
    RegisterDialogTemplate(&uiProfileSequencePage::Template);
    RegisterDialogTemplate(&uiProfileCornersPage::Template);
}
