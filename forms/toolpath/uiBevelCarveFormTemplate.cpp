// The bevel carving form's template (564): depths with the depth button, the V-bit, the cut
// direction, the order and position, the name and the two buttons.
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiCarvingFormLayout.h"

utDialogTemplate uiBevelCarveForm::Template()
{
    using F = uiBevelCarveForm;
    uiCarvingLayout l(kTemplateId, 260);
    l.Header(F::HeaderTop);
    l.Title(F::TitleDepths);
    l.Length(F::StartDepth, F::StartUnits);
    l.Length(F::CutDepth, F::CutUnits);
    l.Button(F::CalculateDepth);
    l.Header(F::HeaderTool);
    l.Title(F::TitleTool);
    l.Tool(F::ToolText, F::SelectTool, F::EditTool);
    l.Title(F::TitleDirection);
    l.Radios(F::DirectionClimb, F::DirectionConventional);
    l.Header(F::HeaderBottom);
    return l.Finish(F::UseSelectionOrder, F::SafeZ, F::HomePosition, 0, F::ToolpathName);
}
