// The measure form's template: the three modes, the two-point group, the object group with its
// span pictures, the cross-section note and Close.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiMeasureForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Texts are addressed by the template's id and a number within it, so the numbers used below must
// match the order of the stored texts.
constexpr unsigned Text(int n) { return utTemplateTextId(uiMeasureForm::kTemplateId, n); }

} // namespace

// Lays the panel out from top to bottom with a running y. The bare label ids must stay equal to
// those in the form's label lists, because the form greys the labels by id.
utDialogTemplate uiMeasureForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 352);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 348}, Text(1));
    t.Add(Kind::RadioButton, TwoPointsRadio, {8, 16, 114, 10}, Text(2), Style::Group);
    t.Add(Kind::RadioButton, ObjectRadio, {8, 28, 114, 10}, Text(3));
    t.Add(Kind::RadioButton, SectionRadio, {8, 40, 114, 10}, Text(4));
    // The two-point group: label, X value, label, Y value a row.
    const struct {
        int label, first, second, third, fourth;
        int n;
    } points[] = {{1294, 1295, FirstX, 1296, FirstY, 5},
                  {1299, 1300, SecondX, 1301, SecondY, 6},
                  {-1, 1129, DeltaX, 1130, DeltaY, 7}};
    // The three rows start at 56, 78 and 100, 22 units apart, which leaves y at 122 for the
    // distance and angle.
    int y = 56;
    for (const auto& row : points) {
        // The third heading has the id -1, so it cannot be addressed by the form and stays as it
        // is when the group is disabled.
        t.Add(Kind::Static, row.label, {8, y, 114, 8}, Text(row.n), Style::Bold);
        t.Add(Kind::Static, row.first, {12, y + 10, 10, 8}, Text(8));
        t.Add(Kind::Static, row.second, {24, y + 10, 40, 8});
        t.Add(Kind::Static, row.third, {68, y + 10, 10, 8}, Text(9));
        t.Add(Kind::Static, row.fourth, {80, y + 10, 40, 8});
        y += 22;
    }
    t.Add(Kind::Static, 1128, {12, y, 40, 8}, Text(10));
    t.Add(Kind::Static, Distance, {56, y, 64, 8});
    t.Add(Kind::Static, 1153, {12, y + 10, 40, 8}, Text(11));
    t.Add(Kind::Static, Angle, {56, y + 10, 64, 8});
    // The object group.
    y += 26;
    t.Add(Kind::Static, 1308, {8, y, 40, 8}, Text(12), Style::Bold);
    t.Add(Kind::Static, SpanKind, {52, y, 40, 8});
    // The three span pictures share one rectangle, which works because ShowPicture turns on at
    // most one of them. The frame is 2 units larger on each side.
    t.AddImage(StraightPicture, {96, y, 24, 24});
    t.AddImage(CurvePicture, {96, y, 24, 24});
    t.AddImage(ArcPicture, {96, y, 24, 24});
    t.AddImage(SpanFramePicture, {94, y - 2, 28, 28});
    t.Add(Kind::Static, 1012, {12, y + 12, 36, 8}, Text(13));
    t.Add(Kind::Static, SpanLength, {52, y + 12, 40, 8});
    const struct {
        int label, first, second, third, fourth;
        int n;
    } rows[] = {{1314, 1310, SpanStartX, 1311, SpanStartY, 14},
                {1317, 1315, SpanEndX, 1316, SpanEndY, 15},
                {1321, 1322, ArcCentreX, 1323, ArcCentreY, 16}};
    // The rows start at 176, 198 and 220. The last holds the arc's centre; it keeps its place for
    // other spans, with its values hidden.
    y += 28;
    for (const auto& row : rows) {
        t.Add(Kind::Static, row.label, {8, y, 114, 8}, Text(row.n));
        t.Add(Kind::Static, row.first, {12, y + 10, 10, 8}, Text(8));
        t.Add(Kind::Static, row.second, {24, y + 10, 40, 8});
        t.Add(Kind::Static, row.third, {68, y + 10, 10, 8}, Text(9));
        t.Add(Kind::Static, row.fourth, {80, y + 10, 40, 8});
        y += 22;
    }
    const struct {
        int label, value, n;
    } values[] = {{1011, ArcRadius, 17}, {1326, ContourArea, 18}, {1327, ContourLength, 19}, {1329, ContourSpans, 20}};
    for (const auto& row : values) {
        t.Add(Kind::Static, row.label, {12, y, 50, 8}, Text(row.n));
        t.Add(Kind::Static, row.value, {64, y, 58, 8});
        // Four rows 11 units apart from 242 leave y at 286, so Close ends at 286 + 38 + 14 = 338,
        // inside the header box that ends at 350.
        y += 11;
    }
    t.Add(Kind::Static, 1331, {8, y + 4, 114, 8}, Text(21), Style::Bold);
    t.Add(Kind::Static, SectionNote, {8, y + 16, 114, 16}, Text(22));
    t.Add(Kind::Button, CloseButton, {68, y + 38, 54, 14}, Text(23), Style::TaskPanelButton);
    return t;
}
