// The material-setup form's dialog template, top to bottom: the material and its Z zero, the XY
// datum (the job datum panel's controls, which the form's template holds for its base), the model's
// place in the material, the position data, then the summary switch, OK and Cancel. The texts
// shown while the model fits share their place with those shown while it does not.
#include "forms/toolpath/ToolpathPosForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(ToolpathPosForm::kTemplateId, n); }

} // namespace

utDialogTemplate ToolpathPosForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 414);
    auto units = [&](int id, int y) { t.Add(Kind::Static, id, {104, y + 2, 20, 8}); };
    auto number = [&](int id, const utDialogUnitRect& rect) { t.Add(Kind::Edit, id, rect, 0, Style::Number); };

    t.Add(Kind::GroupBox, 1987, {2, 2, 126, 58});
    t.Add(Kind::Static, 1051, {6, 8, 118, 10}, Text(1), Style::Bold);
    t.Add(Kind::Static, 1053, {6, 22, 44, 8}, Text(2));
    number(ThicknessEdit, {52, 20, 50, 12});
    units(kUnitTexts[0], 20);
    t.Add(Kind::Static, 1052, {6, 36, 118, 10}, Text(3), Style::Bold);
    t.AddImage(208, {6, 47, 12, 12});
    t.AddImage(209, {6, 47, 12, 12});
    t.Add(Kind::RadioButton, SurfaceRadio, {20, 48, 48, 10}, Text(4), Style::Group);
    t.Add(Kind::RadioButton, BottomRadio, {70, 48, 54, 10}, Text(5));

    // The XY datum: a radio at each corner and the centre of the datum picture.
    t.Add(Kind::GroupBox, 1986, {2, 64, 126, 76});
    t.Add(Kind::Static, 1095, {6, 70, 118, 10}, Text(6), Style::Bold);
    constexpr int kPictureTop = 82, kRadio = 10;
    using Datum = uiJobDatumForm;
    for (int id = 998; id <= 1002; ++id)
        t.AddImage(id, {Datum::kPictureLeft, kPictureTop, Datum::kPictureWidth, Datum::kPictureHeight});
    for (int code = 0; code < 5; ++code) {
        const Datum::DatumPlace place = Datum::DatumPlaceOf(code);
        t.Add(Kind::RadioButton, 1090 + code,
              {Datum::kPictureLeft + place.x - kRadio / 2, kPictureTop + place.y - kRadio / 2, kRadio, kRadio}, 0,
              code == 0 ? Style::Group : 0);
    }
    t.Add(Kind::CheckBox, 1119, {76, 84, 48, 10}, Text(7), Style::Group);
    t.Add(Kind::Static, 1081, {76, 98, 8, 8}, Text(8));
    number(1082, {86, 96, 38, 12});
    t.Add(Kind::Static, 1083, {76, 114, 8, 8}, Text(9));
    number(1084, {86, 112, 38, 12});

    t.Add(Kind::GroupBox, 1988, {2, 144, 126, 136});
    t.Add(Kind::Static, 1054, {6, 150, 118, 10}, Text(10), Style::Bold);
    t.Add(Kind::Custom, ModelPicture, {6, 164, 40, 64}).className = "uiModelZPositionControl";
    t.Add(Kind::Slider, Slider, {48, 164, 14, 64}, 0, Style::Vertical);
    t.Add(Kind::RadioButton, GapAboveRadio, {66, 164, 58, 10}, Text(11), Style::Group);
    number(GapAboveEdit, {66, 176, 36, 12});
    units(kUnitTexts[1], 176);
    t.Add(Kind::RadioButton, GapBelowRadio, {66, 194, 58, 10}, Text(12));
    number(GapBelowEdit, {66, 206, 36, 12});
    units(kUnitTexts[2], 206);
    t.Add(Kind::Static, 1746, {6, 234, 50, 8}, Text(13), Style::Group);
    t.Add(Kind::Static, ModelHeightText, {58, 234, 66, 8});
    t.Add(Kind::Static, FitText, {6, 246, 50, 8}, Text(14));
    t.Add(Kind::Static, FitZBaseText, {58, 246, 66, 8});
    // In place of the fit while the model does not fit the material.
    t.Add(Kind::Static, NoFitText, {6, 246, 118, 8}, Text(15), Style::Hidden);
    t.Add(Kind::Static, NoFitHelp, {6, 256, 118, 20}, Text(16), Style::RichText | Style::Hidden);

    t.Add(Kind::GroupBox, 1989, {2, 284, 126, 80});
    t.Add(Kind::Static, 1743, {6, 290, 118, 10}, Text(17), Style::Bold);
    t.Add(Kind::Static, -1, {6, 306, 44, 8}, Text(18));
    number(SafeZEdit, {52, 304, 50, 12});
    units(kUnitTexts[3], 304);
    t.Add(Kind::Static, 1896, {6, 322, 44, 8}, Text(19));
    number(StartZEdit, {52, 320, 50, 12});
    units(kUnitTexts[4], 320);
    t.Add(Kind::Static, 1756, {6, 336, 118, 10}, Text(20), Style::Bold);
    struct Home {
        int id, x, label;
    } const home[] = {{HomeXEdit, 6, 8}, {HomeYEdit, 47, 9}, {HomeZEdit, 88, 21}};
    for (const Home& h : home) {
        t.Add(Kind::Static, -1, {h.x, 350, 8, 8}, Text(h.label));
        number(h.id, {h.x + 9, 348, 27, 12});
    }

    t.Add(Kind::Static, 1897, {6, 368, 118, 10}, Text(22), Style::Bold);
    t.Add(Kind::CheckBox, DetailedSummaryCheck, {6, 380, 118, 10}, Text(23));
    t.Add(Kind::Button, OkButton, {6, 396, 57, 14}, Text(24), Style::TaskPanelButton);
    t.Add(Kind::Button, CancelButton, {67, 396, 57, 14}, Text(25), Style::TaskPanelButton);
    return t;
}
