// The align form's template: four groups of 32 x 32 icon buttons (the material, the reference
// object, placing beside it, distributing), the distribution's check boxes, the alignment-tools
// preference and Close. It has no header box.
#include "forms/drawing/uiAlignmentForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// The template's texts are numbered from 1 within this form; the template id keeps them apart from
// those of other forms.
constexpr unsigned Text(int n) { return utTemplateTextId(uiAlignmentForm::kTemplateId, n); }

} // namespace

// Each row gives the control, its icon and the two arguments for AlignSelection. The material
// buttons pass reference 0, the others 2. The form's constructor builds its commands from this
// table and the template takes its icons from it, so a new row also needs a place in one of the
// rows below.
const uiAlignmentForm::AlignButton uiAlignmentForm::kAlignButtons[14] = {
    {CentreMaterial, 978, 0, 0},  {CentreMaterialX, 980, 1, 0},   {CentreMaterialY, 979, 2, 0},
    {CentreReference, 949, 3, 2}, {CentreReferenceX, 951, 12, 2}, {CentreReferenceY, 956, 13, 2},
    {LeftEdges, 952, 4, 2},       {RightEdges, 961, 5, 2},        {TopEdges, 955, 6, 2},
    {BottomEdges, 950, 7, 2},     {RightToLeft, 954, 14, 2},      {LeftToRight, 953, 15, 2},
    {TopToBottom, 959, 16, 2},    {BottomToTop, 960, 17, 2},
};

utDialogTemplate uiAlignmentForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 276);
    // One row of icon buttons, 24 dialog units apart (32 pixels at the dialog font's 6 x 13).
    const auto row = [&t](int y, std::initializer_list<int> ids) {
        // Buttons are 22 wide and start at 10, 38, 66 and 94. A row of three ends at 88, which
        // leaves room for the label at 94.
        int x = 10;
        for (int id : ids) {
            // The two distribution buttons are not in the table, so their icons are chosen here;
            // for an id found in the table the loop replaces this value.
            int icon = id == DistributeHorizontally ? 957 : 958;
            for (const AlignButton& button : kAlignButtons)
                if (button.id == id)
                    icon = button.icon;
            utDialogControl& control = t.Add(Kind::Button, id, {x, y, 22, 20}, 0, Style::Bitmap);
            control.imageId = static_cast<unsigned>(icon);
            x += 28;
        }
    };
    t.Add(Kind::GroupBox, MaterialGroup, {2, 2, 126, 40}, Text(1));
    t.Add(Kind::Static, 2252, {94, 20, 30, 8}, Text(2));
    row(14, {CentreMaterial, CentreMaterialX, CentreMaterialY});
    t.Add(Kind::GroupBox, ReferenceGroup, {2, 44, 126, 64}, Text(3));
    t.Add(Kind::Static, 2253, {94, 62, 30, 8}, Text(4));
    row(56, {CentreReference, CentreReferenceX, CentreReferenceY});
    // The second row of the same group: it starts 24 below the first and ends at 100, inside the
    // box that ends at 108.
    row(80, {LeftEdges, RightEdges, TopEdges, BottomEdges});
    t.Add(Kind::GroupBox, PlaceGroup, {2, 110, 126, 50}, Text(5));
    row(122, {RightToLeft, LeftToRight, TopToBottom, BottomToTop});
    t.Add(Kind::Static, 2254, {10, 146, 114, 8}, Text(14));
    t.Add(Kind::GroupBox, DistributeGroup, {2, 162, 126, 68}, Text(6));
    // Only two buttons, ending at 60, so the two labels start at 66.
    row(174, {DistributeHorizontally, DistributeVertically});
    t.Add(Kind::Static, 2172, {66, 176, 58, 8}, Text(7));
    t.Add(Kind::Static, 2173, {66, 186, 58, 8}, Text(8));
    t.Add(Kind::CheckBox, GapsAtEnds, {10, 202, 112, 10}, Text(9));
    t.Add(Kind::CheckBox, LastIsReference, {10, 214, 112, 10}, Text(10));
    t.Add(Kind::Static, 2174, {4, 234, 120, 8}, Text(11), Style::Bold);
    t.Add(Kind::CheckBox, ShowAlignmentTools, {4, 244, 120, 10}, Text(12));
    t.Add(Kind::Button, CloseButton, {72, 258, 54, 14}, Text(13), Style::TaskPanelButton);
    return t;
}
