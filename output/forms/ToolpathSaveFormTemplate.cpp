// The save form's dialog template: the choice of toolpaths and what will be written (the summary,
// or in its place the reason nothing can be), then the saver's controls, in one frame.
#include "foundation/services/utDialogTemplate.h"
#include "output/forms/ToolpathSaveForm.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(ToolpathSaveForm::kTemplateId, n); }

} // namespace

utDialogTemplate ToolpathSaveForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 214);
    t.Add(Kind::GroupBox, IdGroupBox, {2, 2, 126, 190});
    t.Add(Kind::Static, IdFormHeading, {6, 8, 118, 10}, Text(1), Style::Bold);
    t.Add(Kind::CheckBox, IdVisibleToolpaths, {6, 22, 118, 10}, Text(2));
    t.Add(Kind::Edit, IdSummary, {6, 36, 118, 60}, 0, Style::Multiline | Style::ReadOnly);
    // Shown in place of the summary while the toolpaths cannot be saved together.
    t.Add(Kind::Static, IdHelpText, {6, 36, 118, 60}, Text(3), Style::RichText | Style::Hidden);
    const int below = AddTemplateControls(t, 6, 100);
    t.Add(Kind::Button, IdClose, {68, below + 6, 60, 14}, Text(4), Style::TaskPanelButton);
    return t;
}
