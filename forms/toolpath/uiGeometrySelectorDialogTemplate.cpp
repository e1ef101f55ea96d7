// The geometry selector's template: which vectors at the top, circles below them, the layers, the
// depth from the vectors, the live summary and OK and Cancel at the bottom.
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiGeometrySelectorDialog::kTemplateId, n); }
constexpr unsigned kMillimetres = 125;

} // namespace

// The positions are fixed numbers here, so a new row means moving each later y and the final
// height. The indent follows what depends on what: 12 for the main choices, 20 for the kinds of
// closed vector, 28 for the circle choices and 36 for their sizes.
utDialogTemplate uiGeometrySelectorDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using D = uiGeometrySelectorDialog;
    utDialogTemplate t(kTemplateId, 200, 300);
    t.Add(Kind::Static, D::VectorsTitle, {6, 6, 188, 10}, Text(1), Style::Bold);
    t.Add(Kind::Button, D::VectorsHeader, {6, 18, 188, 12}, Text(2), Style::Bold);
    t.Add(Kind::CheckBox, D::SelectOpen, {12, 34, 180, 10}, Text(3));
    t.Add(Kind::CheckBox, D::SelectClosed, {12, 48, 180, 10}, Text(4));
    t.Add(Kind::RadioButton, D::AnyClosed, {20, 62, 172, 10}, Text(5), Style::Group);
    t.Add(Kind::RadioButton, D::CirclesOnly, {20, 76, 172, 10}, Text(6));
    // These three are check boxes and not radio buttons, so a tool diameter and a given diameter
    // can be ticked together.
    t.Add(Kind::CheckBox, D::CirclesAny, {28, 90, 164, 10}, Text(7));
    t.Add(Kind::CheckBox, D::CirclesToolDia, {28, 104, 164, 10}, Text(8));
    t.Add(Kind::CheckBox, D::CirclesGivenDia, {28, 118, 164, 10}, Text(9));
    t.Add(Kind::Static, D::DiameterLabel, {36, 134, 50, 8}, Text(10));
    t.Add(Kind::Edit, D::Diameter, {90, 132, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, D::DiameterUnits, {144, 134, 40, 8}, kMillimetres);
    t.Add(Kind::Static, D::ToleranceLabel, {36, 150, 50, 8}, Text(11));
    t.Add(Kind::Edit, D::Tolerance, {90, 148, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, D::ToleranceUnits, {144, 150, 40, 8}, kMillimetres);
    t.Add(Kind::Button, D::LayersHeader, {6, 166, 188, 12}, Text(12), Style::Bold);
    // Style::Group ends the radio set of AnyClosed and CirclesOnly; without it, choosing a layer
    // option would clear the choice of closed vectors.
    t.Add(Kind::RadioButton, D::AllLayers, {12, 182, 180, 10}, Text(13), Style::Group);
    t.Add(Kind::RadioButton, D::OnlyCheckedLayers, {12, 196, 180, 10}, Text(14));
    t.Add(Kind::ListControl, D::LayerList, {12, 210, 180, 40}).className = "uiGeometrySelectorLayers";
    t.Add(Kind::CheckBox, D::UseFilter, {6, 254, 188, 10}, Text(15));
    t.Add(Kind::Static, D::DepthTitle, {6, 266, 188, 10}, Text(16), Style::Bold);
    t.Add(Kind::CheckBox, D::DepthFromVectors, {12, 278, 180, 10}, Text(17));
    t.Add(Kind::Static, D::DepthOffsetLabel, {20, 292, 60, 8}, Text(18));
    // Unlike the diameter and tolerance fields this one has no Number style, because it must also
    // show a formula.
    t.Add(Kind::Edit, D::DepthOffset, {84, 290, 56, 12});
    t.Add(Kind::Static, D::DepthUnits, {144, 292, 40, 8}, kMillimetres);
    t.Add(Kind::Static, D::Summary, {6, 306, 188, 20});
    t.Add(Kind::Button, D::Ok, {86, 330, 50, 14}, Text(19));
    t.Add(Kind::Button, D::Cancel, {144, 330, 50, 14}, Text(20));
    // Replaces the 300 given above: the buttons end at 330 + 14 = 344, which leaves a margin of 6.
    t.cy = 350;
    return t;
}
