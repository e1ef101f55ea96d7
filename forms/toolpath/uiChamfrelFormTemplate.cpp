// The V-bit carving form's template (250): depths and flat bottom, the carving tool, the area
// clearance tool with its strategy, order and position, the name and the two buttons.
#include "forms/toolpath/uiCarvingFormLayout.h"
#include "forms/toolpath/uiChamfrelForm.h"

// Lays out the V-bit carving form from top to bottom by passing its control ids to a carving
// layout helper, which holds the template being built. Rows of a common shape go through the
// helper's calls; the direction caption, the raster angle row and the ramp row are added straight
// to the template. Both ways share one running y.
utDialogTemplate uiChamfrelForm::Template()
{
    using F = uiChamfrelForm;
    using Kind = utControlKind;
    uiCarvingLayout l(kTemplateId, 420);
    utDialogTemplate& t = l.Template();
    // A reference, not a copy: the y += steps below move the helper's own row position, so what it
    // adds next starts beneath the rows placed by hand.
    int& y = l.Y();
    l.Header(F::HeaderTop);
    l.Header(F::HeaderDepths);
    l.Title(F::TitleDepths);
    l.Length(F::StartDepth, F::StartUnits);
    l.CheckedLength(F::FlatBottom, F::FlatDepth, F::FlatUnits);
    l.Images({kImageFlatBottom, kImageNoFlatBottom});
    l.Header(F::HeaderCarveTool);
    l.Title(F::TitleTool);
    l.Tool(F::ToolText, F::SelectTool, F::EditTool);
    l.Header(F::HeaderFlat);
    l.Check(F::UseAreaClearTool);
    l.Tool(F::AreaClearToolText, F::SelectAreaClearTool, F::EditAreaClearTool);
    l.Title(F::TitleFlatArea);
    l.Radios(F::StrategyOffset, F::StrategyRaster);
    l.Images({291, 292, 439, 440, 441, 442, 443});
    t.Add(Kind::Static, F::DirectionCaption, {6, y, 120, 8}, l.NextText());
    y += 12;
    l.Radios(F::DirectionClimb, F::DirectionConventional);
    // The 8 high text starts 2 below the row's top, which centres it on the 12 high edit beside
    // it.
    t.Add(Kind::Static, F::RasterAngleCaption, {6, y + 2, 60, 8}, l.NextText());
    t.Add(Kind::Edit, F::RasterAngle, {70, y, 40, 12}, 0, utControlStyle::Number);
    t.Add(Kind::Static, F::RasterAngleUnits, {114, y + 2, 30, 8}, l.NextText());
    y += 16;
    t.Add(Kind::CheckBox, F::Ramping, {6, y, 62, 10}, l.NextText());
    t.Add(Kind::Static, F::RampCaption, {70, y + 1, 40, 8}, l.NextText());
    t.Add(Kind::Edit, F::RampDistance, {112, y, 40, 12}, 0, utControlStyle::Number);
    t.Add(Kind::Static, F::RampUnits, {156, y + 2, 30, 8}, 125);
    y += 16;
    l.Header(F::HeaderBottom);
    return l.Finish(F::UseSelectionOrder, F::SafeZ, F::HomePosition, F::ProjectToolpath, F::ToolpathName);
}
