// The snapping dialog's template: snapping to geometry on the left, the grid, constraints and the
// rest on the right, OK and Cancel at the bottom.
#include "forms/drawing/uiSnappingDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Counts the captions within this template's id. The unit texts do not go through it, as they are
// string ids of their own.
constexpr unsigned Text(int n) { return utTemplateTextId(uiSnappingDialog::kTemplateId, n); }
// The unit labels start with this string; OnInitDialog replaces it with the millimetre or inch
// text that fits the units in use.
constexpr unsigned kMillimetres = 125;

} // namespace

// Lays the dialog out on 260 by 196 units, in two columns of 120 that start at 6 and 134. Boxes
// that depend on another are indented by 8 units.
utDialogTemplate uiSnappingDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 260, 196);
    t.Add(Kind::Static, Header, {6, 6, 248, 10}, Text(1), Style::Bold);

    t.Add(Kind::GroupBox, -1, {6, 20, 120, 112}, Text(2));
    t.Add(Kind::CheckBox, Geometry, {12, 32, 108, 10}, Text(3));
    // These five boxes depend on Geometry, and EnableControls greys them when it is off.
    t.Add(Kind::CheckBox, ObjectCentres, {20, 46, 100, 10}, Text(4), Style::ThreeState);
    t.Add(Kind::CheckBox, Ends, {20, 60, 100, 10}, Text(5), Style::ThreeState);
    t.Add(Kind::CheckBox, MidPoints, {20, 74, 100, 10}, Text(6), Style::ThreeState);
    t.Add(Kind::CheckBox, ArcCentres, {20, 88, 100, 10}, Text(7), Style::ThreeState);
    t.Add(Kind::CheckBox, Intersections, {20, 102, 100, 10}, Text(8), Style::ThreeState);
    // Stands in the geometry frame but at its outer indent, since it does not depend on the
    // Geometry box and stays enabled without it.
    t.Add(Kind::CheckBox, JobCentreAndCorners, {12, 116, 108, 10}, Text(9));

    t.Add(Kind::GroupBox, -1, {134, 20, 120, 42}, Text(10));
    // Needs the third state, which WriteValues sets when there is no grid.
    t.Add(Kind::CheckBox, Grid, {140, 32, 108, 10}, Text(11), Style::ThreeState);
    t.Add(Kind::Static, GridLabel, {140, 46, 36, 8}, Text(12));
    t.Add(Kind::Edit, GridSpacing, {178, 44, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, GridUnits, {222, 46, 28, 8}, kMillimetres);

    t.Add(Kind::GroupBox, -1, {134, 66, 120, 66}, Text(13));
    t.Add(Kind::CheckBox, Constraints, {140, 78, 108, 10}, Text(14));
    t.Add(Kind::CheckBox, VertHoriz, {148, 92, 100, 10}, Text(15));
    t.Add(Kind::CheckBox, Angles, {148, 106, 100, 10}, Text(16));
    t.Add(Kind::Static, AngleLabel, {156, 120, 30, 8}, Text(17));
    // Indented once more than Angles, as it is enabled only when both Constraints and Angles are
    // on.
    t.Add(Kind::Edit, Angle, {188, 118, 30, 12}, 0, Style::Number);
    t.Add(Kind::Static, AngleUnits, {222, 120, 28, 8}, Text(18));

    t.Add(Kind::CheckBox, SnapLengths, {12, 138, 114, 10}, Text(19));
    t.Add(Kind::CheckBox, CursorText, {12, 152, 114, 10}, Text(20));
    // The third state stands for a document without guide lines.
    t.Add(Kind::CheckBox, GuidesShown, {140, 138, 114, 10}, Text(21), Style::ThreeState);
    t.Add(Kind::Static, -1, {140, 154, 36, 8}, Text(22));
    t.Add(Kind::Edit, NudgeDistance, {178, 152, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, NudgeUnits, {222, 154, 28, 8}, kMillimetres);

    t.Add(Kind::Button, Ok, {146, 174, 50, 14}, Text(23));
    t.Add(Kind::Button, Cancel, {204, 174, 50, 14}, Text(24));
    return t;
}
