// The text form's two templates: the text with its large editor, the font kind and lists, the
// style, the justification, the height; then the anchor (plain text, 344) or the box width, the
// line spacing and the two alignments (auto layout, 279); Create and Close.
#include "forms/drawing/uiTextAutoLayoutForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

using Kind = utControlKind;
using Style = utControlStyle;
using F = uiTextAutoLayoutForm;

// The part both templates share, down to the height row; answers the next free row.
int AddCommon(utDialogTemplate& t, int templateId)
{
    // Texts 1 to 10 belong to the shared rows, so both templates must hold them under the same
    // numbers; each template's own texts start at 11.
    auto text = [templateId](int n) { return utTemplateTextId(templateId, n); };
    // The box follows the template's height: 196 gives a box 192 high and 282 one of 278, leaving
    // 2 units free at top and bottom.
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, t.cy - 4}, text(1));
    t.Add(Kind::Edit, F::TextEdit, {8, 16, 98, 40}, 0, Style::Multiline);
    t.Add(Kind::Button, F::LargeEditButton, {108, 16, 14, 14}, text(2));
    // Group stands on the first button of each radio set: the font kind here, the justification
    // below and the spacing in the auto layout template.
    t.Add(Kind::RadioButton, F::TrueTypeRadio, {8, 62, 56, 10}, text(3), Style::Group);
    t.Add(Kind::RadioButton, F::EngravingRadio, {66, 62, 56, 10}, text(4));
    utDialogControl& faces = t.Add(Kind::ComboBox, F::TrueTypeList, {8, 76, 114, 120}, 0, Style::DropDownList);
    faces.className = "uiFontPreviewCombo";
    // Both font lists fill the same rectangle, so only one may show at a time; the engraving list
    // starts hidden.
    t.Add(Kind::ComboBox, F::EngravingList, {8, 76, 114, 120}, 0, Style::DropDownList | Style::Hidden);
    t.Add(Kind::CheckBox, F::BoldCheck, {8, 94, 56, 10}, text(5));
    t.Add(Kind::CheckBox, F::ItalicCheck, {66, 94, 56, 10}, text(6));
    // The ids must run on without a gap, as the button index is the id less JustifyFirst: 1023 is
    // index 2, which stands for justification code 1.
    t.Add(Kind::RadioButton, F::JustifyFirst, {8, 108, 36, 10}, text(7), Style::Group);
    t.Add(Kind::RadioButton, F::JustifyFirst + 1, {46, 108, 36, 10}, text(8));
    t.Add(Kind::RadioButton, F::JustifyFirst + 2, {84, 108, 38, 10}, text(9));
    t.Add(Kind::Static, -1, {8, 124, 40, 8}, text(10));
    t.Add(Kind::Edit, F::HeightField, {50, 122, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::HeightUnits, {104, 124, 18, 8});
    // The height field ends at 122 + 12 = 134, so the next row starts 6 units below it. A row
    // added above must move this value too.
    return 140;
}

// The buttons are 14 high and y is their top, so the caller's template must be tall enough: plain
// text puts them at 140 + 34 = 174, ending at 188 inside a box that ends at 194.
void AddButtons(utDialogTemplate& t, int y, int templateId)
{
    t.Add(Kind::Button, F::CreateButton, {8, y, 54, 14}, utTemplateTextId(templateId, 20), Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {68, y, 54, 14}, utTemplateTextId(templateId, 21), Style::TaskPanelButton);
}

} // namespace

utDialogTemplate uiTextAutoLayoutForm::PlainTemplate()
{
    constexpr int id = kPlainTemplateId;
    utDialogTemplate t(id, 130, 196);
    int y = AddCommon(t, id);
    t.Add(Kind::Static, 1253, {8, y, 114, 8}, utTemplateTextId(id, 11), Style::Bold);
    // Labels are 8 high and fields 12, so a label starts 2 units lower than its field to sit
    // centred beside it.
    t.Add(Kind::Static, -1, {8, y + 14, 10, 8}, utTemplateTextId(id, 12));
    t.Add(Kind::Edit, AnchorX, {20, y + 12, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {66, y + 14, 10, 8}, utTemplateTextId(id, 13));
    t.Add(Kind::Edit, AnchorY, {78, y + 12, 40, 12}, 0, Style::Number);
    AddButtons(t, y + 34, id);
    return t;
}

utDialogTemplate uiTextAutoLayoutForm::AutoTemplate()
{
    constexpr int id = kAutoTemplateId;
    utDialogTemplate t(id, 130, 282);
    int y = AddCommon(t, id);
    t.Add(Kind::Static, 1010, {8, y + 2, 40, 8}, utTemplateTextId(id, 11));
    t.Add(Kind::Edit, WidthField, {50, y, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, WidthUnits, {104, y + 2, 18, 8});
    // From here y is the top of each block and is moved on by the block's height: width at 140,
    // spacing at 158, alignments at 186.
    y += 18;
    t.Add(Kind::Static, 1007, {8, y, 114, 8}, utTemplateTextId(id, 12), Style::Bold);
    t.Add(Kind::RadioButton, SpacingFirst, {8, y + 12, 34, 10}, utTemplateTextId(id, 13), Style::Group);
    t.Add(Kind::RadioButton, SpacingFirst + 1, {42, y + 12, 44, 10}, utTemplateTextId(id, 14));
    t.Add(Kind::RadioButton, SpacingFirst + 2, {86, y + 12, 36, 10}, utTemplateTextId(id, 15));
    y += 28;
    t.Add(Kind::Static, 1020, {8, y, 114, 8}, utTemplateTextId(id, 16), Style::Bold);
    t.Add(Kind::Static, 1249, {8, y + 14, 40, 8}, utTemplateTextId(id, 17));
    utDialogControl& vertical = t.Add(Kind::ComboBox, VerticalList, {50, y + 12, 72, 60}, 0, Style::DropDownList);
    // The list texts are numbered 22 to 28, after the button texts 20 and 21 that AddButtons takes
    // in both templates.
    vertical.items = {utTemplateTextId(id, 22), utTemplateTextId(id, 23), utTemplateTextId(id, 24)};
    t.Add(Kind::Static, 1008, {8, y + 30, 114, 8}, utTemplateTextId(id, 18));
    t.Add(Kind::Static, 1250, {8, y + 44, 40, 8}, utTemplateTextId(id, 19));
    utDialogControl& horizontal = t.Add(Kind::ComboBox, HorizontalList, {50, y + 42, 72, 60}, 0, Style::DropDownList);
    horizontal.items = {utTemplateTextId(id, 25), utTemplateTextId(id, 26), utTemplateTextId(id, 27),
                        utTemplateTextId(id, 28)};
    t.Add(Kind::Static, 1251, {8, y + 58, 114, 16}, utTemplateTextId(id, 29));
    // The buttons land at 186 + 78 = 264 and end at 278, just inside the box, which ends at 280;
    // another row needs a taller template.
    AddButtons(t, y + 78, id);
    return t;
}
