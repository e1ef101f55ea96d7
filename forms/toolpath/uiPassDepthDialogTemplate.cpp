// The pass depth dialog's template: the diagram and the pass list on the left, the selected pass,
// the stepdown, the even passes and the last pass on the right, OK and Cancel at the bottom.
#include "forms/toolpath/uiPassDepthDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Numbers 1 to 11 are used below, and the dialog's code takes 20 for its single pass text, so a
// new text needs another number.
constexpr unsigned Text(int n) { return utTemplateTextId(uiPassDepthDialog::kTemplateId, n); }
// A starting text for the two unit labels; OnInitDialog replaces it with the job's units.
constexpr unsigned kMillimetres = 125;

} // namespace

utDialogTemplate uiPassDepthDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using D = uiPassDepthDialog;
    // The lowest controls end at 214 and the right column at 294, which leaves a margin of 6 at
    // both edges.
    utDialogTemplate t(kTemplateId, 300, 220);
    t.Add(Kind::Static, -1, {6, 6, 50, 8}, Text(1));
    t.Add(Kind::Static, D::Total, {58, 6, 60, 8});
    // The class name selects the window that draws the diagram, so it has to match the registered
    // one.
    t.Add(Kind::Custom, D::Diagram, {6, 18, 60, 170}).className = "uiPassDepthControl";
    t.Add(Kind::ListBox, D::PassList, {72, 18, 50, 170});

    // Controls without a text here are filled by UpdateControls and ShowSummaries.
    t.Add(Kind::Static, D::PassNumber, {130, 6, 80, 8}, 0, Style::Bold);
    t.Add(Kind::Edit, D::PassDepth, {130, 18, 50, 12});
    t.Add(Kind::Static, D::PassUnits, {184, 20, 30, 8}, kMillimetres);
    t.Add(Kind::Static, D::PassThickness, {216, 20, 78, 8});
    t.Add(Kind::Button, D::SetPass, {130, 34, 50, 14}, Text(2));
    t.Add(Kind::Button, D::DeletePass, {186, 34, 50, 14}, Text(3));

    t.Add(Kind::Button, D::StepdownPasses, {130, 50, 164, 14}, Text(4));
    t.Add(Kind::CheckBox, D::KeepStepdown, {130, 66, 164, 10}, Text(5));
    // The height of 16 leaves room for a wrapped second line and ends at 94, where the next
    // control begins.
    t.Add(Kind::Static, D::StepdownSummary, {130, 78, 164, 16});
    t.Add(Kind::Static, D::StepdownLast, {130, 94, 164, 8});

    t.Add(Kind::Edit, D::EvenCount, {130, 104, 30, 12}, 0, Style::Number);
    // The spin starts at 160, directly against the right edge of the count field.
    t.Add(Kind::Spin, D::EvenSpin, {160, 104, 10, 12});
    t.Add(Kind::Button, D::ApplyEven, {174, 104, 60, 14}, Text(6));
    t.Add(Kind::Button, D::SinglePass, {238, 104, 56, 14}, Text(7));
    t.Add(Kind::Static, D::EvenSummary, {130, 120, 164, 16});
    t.Add(Kind::Static, D::EvenLast, {130, 136, 164, 8});

    t.Add(Kind::CheckBox, D::UseLastPass, {130, 150, 80, 10}, Text(8));
    t.Add(Kind::Edit, D::LastPass, {130, 162, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, D::LastPassUnits, {184, 164, 30, 8}, kMillimetres);
    t.Add(Kind::Button, D::ApplyLastPass, {216, 162, 60, 14}, Text(9));

    // Ids 1 and 2 are the standard Windows ids for OK and Cancel.
    t.Add(Kind::Button, D::Ok, {186, 200, 50, 14}, Text(10));
    t.Add(Kind::Button, D::Cancel, {244, 200, 50, 14}, Text(11));
    return t;
}
