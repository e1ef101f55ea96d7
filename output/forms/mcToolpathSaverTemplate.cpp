// The saver's controls in the templates of the forms built on it: the post processor, the tiled
// output, the output device and the save button, one below the other. Their captions are numbered
// in the save form's block, the template that first held them.
#include "foundation/services/utDialogTemplate.h"
#include "output/forms/ToolpathSaveForm.h"
#include "output/forms/mcToolpathSaver.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(ToolpathSaveForm::kTemplateId, 50 + n); }

} // namespace

int mcToolpathSaver::AddTemplateControls(utDialogTemplate& t, int x, int y)
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    t.Add(Kind::Static, IdHeading, {x, y, 118, 10}, Text(1), Style::Bold);
    t.Add(Kind::ComboBox, IdPostList, {x, y + 12, 118, 120}, 0, Style::DropDownList);
    t.Add(Kind::CheckBox, IdTiledOutput, {x, y + 28, 118, 10}, Text(2));
    t.Add(Kind::CheckBox, IdOutputToDevice, {x, y + 42, 118, 10}, Text(3));
    t.Add(Kind::Static, IdDeviceCaption, {x, y + 56, 34, 8}, Text(4));
    t.Add(Kind::Static, IdDeviceName, {x + 36, y + 56, 62, 8});
    t.Add(Kind::Button, IdChoosePrinter, {x + 100, y + 54, 18, 12}, Text(5));
    t.Add(Kind::Button, IdSave, {x, y + 72, 118, 14}, Text(6));
    return y + 90;
}
