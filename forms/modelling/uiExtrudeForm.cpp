/*
 * Sweeps a vector profile or a component along the collected rails into a mesh grid. What is swept
 * is carried by cross sections on the rails: vector mode uses those already there or makes some
 * from the selected vector for one build, while component mode places them at the rail ends
 * beforehand. Sections keep their own copy of the tiling options, so a changed option has to be
 * passed on by UpdateComponentSectionOptions. BuildShape works on a scratch grid and hands it over
 * only after the whole sweep has succeeded. Switching to the other mode or choosing a component
 * discards the pending shape.
 */
#include "forms/modelling/uiExtrudeForm.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cad/kcCadObject.h"
#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmGroupNode.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpDriveRail.h"
#include "shapes/shpSweepExtruder.h"
#include "shapes/shpSweptShapeInterpolator.h"
#include "shapes/shpZModCurveBuilder.h"

namespace {

// Loading and saving share this name, so changing it would leave the settings stored so far
// unread.
constexpr const char* kSection = "uiExtrudeForm";
// Sections of a component lie at the rail's ends.
constexpr double kEndTolerance = 0.001;

// Sections added for one build alone: they leave every rail however the build ends.
class TemporarySections {
public:
    explicit TemporarySections(const std::vector<std::unique_ptr<shpDriveRail>>& rails) : m_rails(rails) {}
    // Clears the rails completely instead of picking out the added sections, which is right only
    // because SweepVectorSections adds some when no rail has any. Without a call of Added, the
    // sections the rails already had stay.
    ~TemporarySections()
    {
        if (m_added)
            for (const std::unique_ptr<shpDriveRail>& rail : m_rails)
                rail->RemoveAllSections();
    }
    void Added() { m_added = true; }

private:
    // A reference, so the list of rails must outlive this object, as the form's member does for a
    // local of one of its methods.
    const std::vector<std::unique_ptr<shpDriveRail>>& m_rails;
    bool m_added = false;
};

void ShowFailure(const char* text) { ShowMessage(text, uiSweepFormBase::kMessageStyle); }

} // namespace

uiExtrudeForm::uiExtrudeForm(KorvaneCadDoc* document, const GUID& component)
    : uiSweepFormBase(document, false, kUndoName), m_preset(component)
{
    DeclareFormClass("uiExtrudeForm");
    m_shown = m_plain;
    MapCommand(VectorMode, [this] { OnVectorMode(); });
    MapCommand(ComponentMode, [this] { OnComponentMode(); });
    MapCommand(ComponentList, utNotify::SelChange, [this] { OnComponentChosen(); });
    MapCommand(OneCopy, [this] {
        m_tile = false;
        UpdateControls();
        UpdateComponentSectionOptions();
    });
    MapCommand(Tile, [this] {
        m_tile = true;
        UpdateControls();
        UpdateComponentSectionOptions();
    });
    // The flag is flipped, not read from the check box, so the box must show the flag's value from
    // the start. UpdateData(false) in OnInitDialog sees to that.
    MapCommand(FitExactly, [this] {
        m_fitExactly = !m_fitExactly;
        UpdateControls();
        UpdateComponentSectionOptions();
    });
    MapCommand(Mirror, [this] {
        m_mirror = !m_mirror;
        UpdateComponentSectionOptions();
    });
    MapCommand(SquareCorners, [this] {
        m_squareCorners = !m_squareCorners;
        UpdateControls();
    });
    MapCommand(Weave, [this] {
        m_weave = !m_weave;
        UpdateControls();
    });
    MapCommand(PlainWeave, [this] { OnAddBase(false); });
    MapCommand(AddBase, [this] { OnAddBase(true); });
    // The slider edit's value (its drop-down let go) and its focus loss take the overlap; typing
    // takes it when the text ends in a blank.
    MapCommand(Overlap, utNotify::SliderReleased, [this] { OnOverlapValue(); });
    MapCommand(Overlap, utNotify::KillFocus, [this] { OnOverlapValue(); });
    MapCommand(Overlap, utNotify::EditChange, [this] { OnOverlapText(); });
    LoadSettings();
}

uiExtrudeForm::~uiExtrudeForm() = default;

bool uiExtrudeForm::OnInitDialog()
{
    const bool result = uiSweepFormBase::OnInitDialog();
    FillComponentList();
    // FillComponentList has already chosen the first row. A preset that is not listed, because it
    // is hidden or is the active component, leaves that choice as it is.
    if (m_preset != GUID::Null())
        for (size_t i = 0; i < m_componentIds.size(); ++i)
            if (m_componentIds[i] == m_preset)
                Window().SetCurSel(ComponentList, int(i));
    // The limit of 95 percent appears again as 0.95 in IsOverlap and in the clamp of
    // OnOverlapValue; the three have to change together.
    Window().SetValueRange(Overlap, 0, 1, 95);
    SetWeaveRanges();
    UpdateData(false);
    UpdateControls();
    return result;
}

// The lower limit of the over scale depends on the base: 50 percent with one, 100 without.
// DoDataExchange clamps to the same limits as fractions, so both places must agree.
void uiExtrudeForm::SetWeaveRanges()
{
    Window().SetValueRange(UnderScale, 0, 1, 100);
    Window().SetValueRange(OverScale, m_addBase ? 50 : 100, 1, 200);
}

namespace {

bool IsOverlap(double overlap) { return std::isfinite(overlap) && overlap >= 0.0 && overlap <= 0.95; }

} // namespace

// The form's remembered settings after the base's, in the order they are written. An overlap out
// of range or a scale that is not a number reads as the default.
template <class Self, class Walk> void uiExtrudeForm::WalkSettings(Self& self, Walk& walk)
{
    // The same walk runs for loading and for saving, so a setting added here is both read and
    // written under one key.
    walk.Bool("SquareCorners", self.m_squareCorners, true);
    walk.Bool("TileComponents", self.m_tile, true);
    walk.Bool("TileComponentsExactly", self.m_fitExactly, true);
    walk.Bool("TileComponentsMirror", self.m_mirror, false);
    walk.Double("ComponentOverlap", self.m_overlap, {.def = 0.0, .valid = IsOverlap});
    walk.Bool("DoWeave", self.m_weave, false);
    walk.Bool("WeaveAddBase", self.m_addBase, false);
    // Each base choice has its own pair of scales, so switching between them brings back the
    // values last used there. Loading checks only that they are finite; the form's limits are
    // applied when DoDataExchange reads the fields.
    walk.Double("WeaveUnderScale", self.m_plain.underFactor, {.def = 0.7, .valid = utFinite});
    walk.Double("WeaveOverScale", self.m_plain.overFactor, {.def = 1.3, .valid = utFinite});
    walk.Double("WeaveUnderAddBase", self.m_withBase.underFactor, {.def = 0.7, .valid = utFinite});
    walk.Double("WeaveOverAddBase", self.m_withBase.overFactor, {.def = 1.3, .valid = utFinite});
}

void uiExtrudeForm::LoadSettings()
{
    LoadBaseSettings(kSection);
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    // m_shown is not stored itself. It is the pair for the current base choice and can be picked
    // only once the walk has loaded both pairs and m_addBase.
    m_shown = m_addBase ? m_withBase : m_plain;
}

void uiExtrudeForm::SaveSettings()
{
    SaveBaseSettings(kSection);
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
}

void uiExtrudeForm::DoDataExchange(utDataExchange& dx)
{
    uiSweepFormBase::DoDataExchange(dx);
    if (dx.IsSaving()) {
        // With weaving off the scale fields are disabled, so their contents are not taken and the
        // stored pairs stay as they are.
        if (!m_weave)
            return;
        m_addBase = Window().GetCheck(AddBase) == 1;
        // The fields hold percent, the members fractions. An under scale typed as 130 becomes 1.3,
        // is clamped to 1.0 and is written back below as 100.
        const double under = std::clamp(ReadField(Window(), UnderScale) / 100.0, 0.0, 1.0);
        const double over = std::clamp(ReadField(Window(), OverScale) / 100.0, m_addBase ? 0.5 : 1.0, 2.0);
        m_shown.underFactor = under;
        m_shown.overFactor = over;
        m_shown.unitEnds = !m_addBase;
        // The values go to two places: m_shown is what the build uses, and the pair of the current
        // base choice is what is saved and brought back by OnAddBase.
        shpWeaveSettings& set = m_addBase ? m_withBase : m_plain;
        set.underFactor = under;
        set.overFactor = over;
        Window().SetControlText(UnderScale, FormatDouble(under * 100.0, 0, 0, 0));
        Window().SetControlText(OverScale, FormatDouble(over * 100.0, 0, 0, 0));
        return;
    }
    Window().SetCheck(VectorMode, m_vectorMode ? 1 : 0);
    Window().SetCheck(ComponentMode, m_vectorMode ? 0 : 1);
    Window().SetCheck(OneCopy, m_tile ? 0 : 1);
    Window().SetCheck(Tile, m_tile ? 1 : 0);
    Window().SetCheck(PlainWeave, m_addBase ? 0 : 1);
    Window().SetCheck(AddBase, m_addBase ? 1 : 0);
    Window().SetCheck(SquareCorners, m_squareCorners ? 1 : 0);
    Window().SetCheck(FitExactly, m_fitExactly ? 1 : 0);
    Window().SetCheck(Mirror, m_mirror ? 1 : 0);
    Window().SetCheck(Weave, m_weave ? 1 : 0);
    m_updatingText = true;
    Window().SetControlText(Overlap, FormatDouble(m_overlap * 100.0, 0, 1, 1));
    Window().SetControlText(UnderScale, FormatDouble(m_shown.underFactor * 100.0, 0, 0, 0));
    Window().SetControlText(OverScale, FormatDouble(m_shown.overFactor * 100.0, 0, 0, 0));
    m_updatingText = false;
}

bool uiExtrudeForm::UpdateControls() { return uiSweepFormBase::UpdateControls(); }

// The groups narrow step by step: the tiling options need component mode and tiling, whereas the
// weave fields need only weaving and work in both modes.
void uiExtrudeForm::EnableModeControls(bool enable)
{
    if (!HasWindow())
        return;
    const bool vector = enable && m_vectorMode;
    const bool component = enable && !m_vectorMode;
    const bool tiled = component && m_tile;
    const bool weave = enable && m_weave;
    for (int id : {int(ModeHeading), int(VectorMode), int(ComponentMode), int(Weave)})
        Window().EnableControl(id, enable);
    for (int id : {int(VectorLabel), int(SquareCorners), int(BetweenSpans)})
        Window().EnableControl(id, vector);
    for (int id : {int(ComponentList), int(OneCopy), int(Tile)})
        Window().EnableControl(id, component);
    for (int id : {int(FitExactly), int(OverlapLabel), int(Overlap), int(OverlapUnits), int(Mirror)})
        Window().EnableControl(id, tiled);
    for (int id : {int(PlainWeave), int(AddBase), int(UnderLabel), int(UnderUnits), int(UnderScale), int(OverLabel),
                   int(OverUnits), int(OverScale)})
        Window().EnableControl(id, weave);
}

// Vector mode asks for exactly one selected object that can be a section; component mode asks for
// a chosen component that can still be found.
bool uiExtrudeForm::IsSectionReady()
{
    if (!m_vectorMode)
        return ChosenComponent() != nullptr;
    KorvaneCadDoc* document = GetDocument();
    return document && document->GetSelection().GetCount() == 1 &&
           IsSectionCandidate(document->GetSelection().GetHead()) != nullptr;
}

// --- Components -------------------------------------------------------------------------------

void uiExtrudeForm::FillComponentList()
{
    Window().ResetContent(ComponentList);
    m_componentIds.clear();
    KorvaneModelManager* models = GetModelManager();
    if (!models)
        return;
    const cmObjectNode* active = models->GetActiveComponentNode();
    const cmGroupNode& root = models->GetRoot();
    cmGroupNode::Position position = root.GetHeadPosition();
    while (cmObjectNode* node = root.GetNext(position)) {
        if (!node->IsVisible() || node == active)
            continue;
        const int row = Window().AddString(ComponentList, node->GetName());
        // The row carries an index into m_componentIds, not a node pointer. A component removed
        // since the list was filled is then looked up by id and not reached through a stale
        // pointer.
        Window().SetItemData(ComponentList, row, std::intptr_t(m_componentIds.size()));
        m_componentIds.push_back(node->GetId());
    }
    if (!m_componentIds.empty())
        Window().SetCurSel(ComponentList, 0);
}

// Null in vector mode as well, so UpdateComponentSectionOptions needs no test of the mode.
cmObjectNode* uiExtrudeForm::ChosenComponent() const
{
    KorvaneModelManager* models = GetModelManager();
    if (m_vectorMode || !models || !HasWindow())
        return nullptr;
    const int row = Window().GetCurSel(ComponentList);
    if (row < 0 || row >= Window().GetCount(ComponentList))
        return nullptr;
    const std::intptr_t index = Window().GetItemData(ComponentList, row);
    if (index < 0 || size_t(index) >= m_componentIds.size())
        return nullptr;
    return models->FindNodeById(m_componentIds[size_t(index)]);
}

// With null, the sections of all rails are removed and set anew. With one rail, only that rail is
// filled and nothing is removed first, so the callers pass a rail that has no sections.
bool uiExtrudeForm::PlaceComponentSections(shpDriveRail* only)
{
    // Set again only at the very end, so each early return also switches off picking at the rail
    // ends, as HitPlacementEnd tests this flag.
    m_componentsPlaced = false;
    if (!only)
        for (const std::unique_ptr<shpDriveRail>& rail : m_rails)
            rail->RemoveAllSections();
    KorvaneModelManager* models = GetModelManager();
    cmObjectNode* node = ChosenComponent();
    if (!GetDocument() || m_rails.empty() || !node || !models)
        return false;
    geBox2 bounds;
    geMatrix3 ancestors = geMatrix3::identity();
    if (!node->GetRealWorldBounds(bounds, ancestors) || bounds.isUnset())
        return false;
    const double width = bounds.max.y - bounds.min.y;
    // The negated comparison refuses a NaN width too, which `width < 1e-10` would let through.
    if (!(width >= 1e-10))
        return false;
    // A box outline stands in for the component. Its width is the component's extent in y and its
    // height a tenth of that: an extent of 50 gives a box of 50 by 5.
    kdContour profile;
    profile.MoveTo2D({0, 0});
    profile.LineTo2D({0, 0.1 * width});
    profile.LineTo2D({width, 0.1 * width});
    profile.LineTo2D({width, 0});
    const rlfDrawableRelief* composite = models->GetCompositeRelief();
    if (!composite || composite->GetColumns() <= 0)
        return false;
    const double tolerance = composite->GetPixelSize() * 0.5;
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        if (only && rail.get() != only)
            continue;
        for (double position : {0.0, 1.0}) {
            auto section = std::make_unique<shpCrossSection>(&profile, position, tolerance, node->GetId(), nullptr,
                                                             m_tile, m_overlap, m_fitExactly, m_mirror);
            // A section that the rail accepts passes into its ownership, hence the release only
            // after AddSection has succeeded. An invalid or refused one is freed by the
            // unique_ptr.
            if (section->IsValid() && rail->AddSection(section.get()))
                section.release();
        }
    }
    Redraw2dView();
    m_componentsPlaced = true;
    return true;
}

shpDriveRail* uiExtrudeForm::HitPlacementEnd(const gePoint2& point, double distance, bool* holdsSections) const
{
    if (holdsSections)
        *holdsSections = false;
    // The negated test turns down a NaN distance along with negative ones.
    if (m_vectorMode || !m_componentsPlaced || !(distance >= 0.0))
        return nullptr;
    // The first rail with an end in reach wins, so where two rails share an end point the earlier
    // one in the list is taken.
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        const kdContour* polygon = rail->GetPolyline();
        if (!polygon || polygon->GetSpanList().empty())
            continue;
        const gePoint2 start{polygon->StartPoint().x, polygon->StartPoint().y};
        const gePoint2 end{polygon->EndPoint().x, polygon->EndPoint().y};
        if ((start - point).length() <= distance || (end - point).length() <= distance) {
            if (holdsSections)
                *holdsSections = !rail->GetSections().empty();
            return rail.get();
        }
    }
    return nullptr;
}

bool uiExtrudeForm::TogglePlacementAt(const gePoint2& point, double distance)
{
    bool holdsSections = false;
    shpDriveRail* rail = HitPlacementEnd(point, distance, &holdsSections);
    if (!rail)
        return false;
    bool changed = true;
    if (holdsSections)
        sweeprails::ClearRailSections(*rail);
    else
        changed = PlaceComponentSections(rail) && !rail->GetSections().empty();
    // A failed placement (the component gone) ends placement by mouse until the next one.
    Redraw2dView();
    GatherSectionData();
    return changed;
}

// The result tells whether the point lies at a rail end. `handled` is a separate answer, true only
// for a hover over the end of a rail with sections, where the cursor has been set here.
bool uiExtrudeForm::PlacementPick(kcICadView* view, const gePoint2& point, bool& handled)
{
    handled = false;
    if (!view)
        return false;
    const double distance = view->GetPickTolerance();
    bool holdsSections = false;
    if (!HitPlacementEnd(point, distance, &holdsSections))
        return false;
    // The tool holds the mouse from a press to its release; a hover reaches the form only
    // without it.
    const kcSweepSelectorTool* tool = ActiveSelector();
    if (tool && tool->IsCaptured()) {
        TogglePlacementAt(point, distance);
        return true;
    }
    if (holdsSections) {
        view->SetCursor(kcSweepSelectorTool::kCursorSection);
        handled = true;
    }
    return true;
}

void uiExtrudeForm::UpdateComponentSectionOptions()
{
    cmObjectNode* node = ChosenComponent();
    if (!node)
        return;
    // Loading and OnOverlapValue keep the overlap within 0 to 0.95; a value outside 0 to 1 would
    // be passed on as no overlap.
    const double overlap = m_overlap >= 0.0 && m_overlap < 1.0 ? m_overlap : 0.0;
    // Placed sections are changed where they are instead of being placed anew, so rails the user
    // has emptied stay empty. Sections of another component, which a choice made with Shift can
    // leave behind, keep their options.
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails)
        for (double position : {0.0, 1.0})
            for (shpCrossSection* section : rail->GetSections())
                if (std::fabs(section->GetPosition1() - position) < kEndTolerance && section->HasComponentId() &&
                    section->GetComponentId() == node->GetId())
                    section->SetTileOptions(m_tile, overlap, m_fitExactly, m_mirror);
}

void uiExtrudeForm::OnVectorMode()
{
    // Only a real change of mode clears the rails. Pressing the button again in vector mode keeps
    // the sections already on them and the pending shape.
    if (!m_vectorMode) {
        for (const std::unique_ptr<shpDriveRail>& rail : m_rails)
            rail->RemoveAllSections();
        Redraw2dView();
        DiscardPendingShape();
    }
    m_vectorMode = true;
    if (!m_rails.empty())
        SetToolMode(kcSweepSelectorTool::RailsAndSections);
    UpdateControls();
}

void uiExtrudeForm::OnComponentMode()
{
    // Has to come first: while m_vectorMode is set, ChosenComponent returns null and
    // PlaceComponentSections would place nothing.
    m_vectorMode = false;
    DiscardPendingShape();
    PlaceComponentSections(nullptr);
    if (!m_rails.empty())
        SetToolMode(kcSweepSelectorTool::FormHandlesMouse);
    UpdateControls();
}

void uiExtrudeForm::OnComponentChosen()
{
    DiscardPendingShape();
    // With Shift the newly chosen component goes only to rails without sections, so different
    // rails can carry different components. Without it, each rail gets the new one.
    if (IsKeyDown(kKeyShift)) {
        for (const std::unique_ptr<shpDriveRail>& rail : m_rails)
            if (rail->GetSections().empty())
                PlaceComponentSections(rail.get());
    } else {
        PlaceComponentSections(nullptr);
    }
    UpdateControls();
}

void uiExtrudeForm::OnAddBase(bool addBase)
{
    m_addBase = addBase;
    // Must come before UpdateData(false), which fills the scale fields from m_shown.
    m_shown = addBase ? m_withBase : m_plain;
    SetWeaveRanges();
    UpdateData(false);
}

void uiExtrudeForm::OnOverlapValue()
{
    const double value = ReadField(Window(), Overlap) / 100.0;
    // Input that does not read as a finite number leaves the overlap unchanged. An entry of 120
    // becomes 1.2 and is clamped to 0.95.
    if (std::isfinite(value))
        m_overlap = std::clamp(value, 0.0, 0.95);
    UpdateComponentSectionOptions();
}

void uiExtrudeForm::OnOverlapText()
{
    // Set while the form itself writes the field, here or in DoDataExchange, since that write
    // could bring control back to this method.
    if (m_updatingText)
        return;
    const std::string text = Window().GetControlText(Overlap);
    const size_t end = text.find_last_not_of(" \t");
    // Blanks alone, or no blank at the end, mean that typing is not finished. For "12 " the last
    // other character is at 1 and the size is 3, so the text is cut to "12" and taken.
    if (end == std::string::npos || end + 1 == text.size())
        return;
    const std::string kept = text.substr(0, end + 1);
    m_updatingText = true;
    // `kept` ends in a character that is not blank, so the search for the first such character
    // cannot fail.
    Window().SetControlText(Overlap, kept.substr(kept.find_first_not_of(" \t")));
    m_updatingText = false;
    OnOverlapValue();
}

void uiExtrudeForm::AfterRailsCollected()
{
    // In vector mode the sections are left to the selector tool. Component mode places them at
    // once, because the rails just collected need sections before anything can be swept along
    // them.
    if (m_vectorMode) {
        SetToolMode(kcSweepSelectorTool::RailsAndSections);
        return;
    }
    SetToolMode(kcSweepSelectorTool::FormHandlesMouse);
    DiscardPendingShape();
    PlaceComponentSections(nullptr);
    if (!m_rails.empty())
        SetToolMode(kcSweepSelectorTool::FormHandlesMouse);
    UpdateControls();
}

// --- The build --------------------------------------------------------------------------------

bool uiExtrudeForm::BuildShape(int mode)
{
    // Refuses a build started while another is running. The flag set below is bound to the scope
    // of the function, so each early return ends it too.
    if (s_busy)
        return false;
    utWorkingFlag working(&s_busy);
    KorvaneModelManager* models = GetModelManager();
    std::unique_ptr<cmMeshModel> scratch = MakeScratchGrid();
    if (!scratch || !models)
        return false;
    const double cell = scratch->GetPixelSize();
    if (m_rails.empty()) {
        ShowMessageId(TextNoRails, kMessageStyle);
        return false;
    }
    if (!m_vectorMode && !ChosenComponent()) {
        ShowMessageId(TextNoComponent, kMessageStyle);
        return false;
    }
    bool swept = false;
    {
        // The block ends the life of the builder, the polygon group and the progress bar before
        // the result is taken over and shown. They refer to one another and go in reverse order.
        uiProgressBar progress("", false);
        // Holds the rails' own polylines, not copies, so the rails must keep them until the
        // builder is done.
        kdContourGroup polygons(false);
        for (const std::unique_ptr<shpDriveRail>& rail : m_rails)
            if (rail->GetPolyline())
                polygons.AddContour(const_cast<kdContour*>(rail->GetPolyline()));
        // One builder serves all rails. The sweeps later ask it for a z curve by the same polyline
        // pointer that was put into the group here.
        shpZModCurveBuilder builder(&polygons, GetJobBaseTolerance(), m_weave, &m_shown, &progress);
        if (builder.IsEmpty()) {
            ShowFailure("Failed to create z modulation contour");
            return false;
        }
        // The base belongs to weaving, and m_addBase keeps its value while weaving is off, so it
        // counts only together with m_weave.
        const bool addBase = m_addBase && m_weave;
        swept = m_vectorMode ? SweepVectorSections(*scratch, builder, addBase, cell, &progress)
                             : SweepComponents(*scratch, builder, addBase, cell, &progress);
    }
    // The scratch grid is freed here, and nothing of a partial sweep reaches the form.
    if (!swept)
        return false;
    TakeShape(std::move(scratch));
    m_pendingMode = mode;
    ApplyExactHeight();
    ShowPreview(mode);
    Redraw2dView();
    UpdateControls();
    return true;
}

bool uiExtrudeForm::SweepVectorSections(cmMeshModel& grid, shpZModCurveBuilder& builder, bool addBase, double cell,
                                        utProgressBar* progress)
{
    // Declared before the first section is added, so that each return below, a failed sweep
    // included, removes the added ones.
    TemporarySections temporary(m_rails);
    const bool any =
        std::any_of(m_rails.begin(), m_rails.end(), [](const auto& rail) { return !rail->GetSections().empty(); });
    // Sections already on any rail take precedence; the selected vector is used only when all
    // rails are empty.
    if (!any) {
        KorvaneCadDoc* document = GetDocument();
        if (!document || document->GetSelection().GetCount() != 1) {
            ShowMessageId(TextNoSection, kMessageStyle);
            return false;
        }
        KorvaneModelManager* models = GetModelManager();
        const rlfDrawableRelief* composite = models ? models->GetCompositeRelief() : nullptr;
        if (!composite || composite->GetColumns() <= 0)
            return false;
        kcCadObject* object = document->GetSelection().GetHead();
        if (const kdContour* contour = IsSectionCandidate(object)) {
            const double tolerance = composite->GetPixelSize() * 0.5;
            // The same vector goes to both ends, 0 and 1, which gives a rail the two sections that
            // the sweep below asks for.
            for (const std::unique_ptr<shpDriveRail>& rail : m_rails)
                for (double position : {0.0, 1.0}) {
                    auto section = std::make_unique<shpCrossSection>(
                        contour, object->GetId(), uint32_t(object->GetRevision()), position, true, tolerance);
                    if (section->IsValid() && rail->AddSection(section.get())) {
                        section.release();
                        temporary.Added();
                    }
                }
        }
    }
    const double tolerance = GetJobBaseTolerance();
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        // There is nothing to interpolate between with fewer than two sections. Such a rail is
        // skipped and does not count as a failure.
        if (rail->GetSections().size() < 2)
            continue;
        auto interpolator =
            std::make_unique<shpMultipleVectorSweptShapeInterpolator>(rail->GetSections(), cell, m_betweenSpans, 0.3);
        if (interpolator->IsInvalid()) {
            ShowFailure("Failed to create sweep shape data");
            return false;
        }
        // The extruder gets a plain pointer to the interpolator, which is declared first and so
        // outlives it.
        shpSweepExtruder extruder(interpolator.get(), m_squareCorners, addBase, tolerance, cell);
        const kdContour* modulation = m_weave ? builder.GetZCurve(rail->GetPolyline()) : nullptr;
        if (!extruder.Extrude(rail->GetPolyline(), modulation, &grid, progress))
            return false;
    }
    return true;
}

bool uiExtrudeForm::SweepComponents(cmMeshModel& grid, shpZModCurveBuilder& builder, bool addBase, double cell,
                                    utProgressBar* progress)
{
    // The order of the members matters: they are destroyed in reverse, so the extruder goes before
    // the interpolator it points to. Moving a node leaves that pointer valid, since the
    // interpolator itself stays where it is on the heap.
    struct ExtruderNode {
        GUID id;
        std::unique_ptr<shpComponentSweptShapeInterpolator> interpolator;
        std::unique_ptr<shpSweepExtruder> extruder;
    };
    // Rails with the same component share one interpolator and extruder. The tiling options come
    // from the first rail that needs the component.
    std::vector<ExtruderNode> nodes;
    KorvaneModelManager* models = GetModelManager();
    if (!models)
        return false;
    const double tolerance = GetJobBaseTolerance();
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        // A rail the user has emptied by a click at its end is left out of the sweep.
        if (rail->GetSections().empty())
            continue;
        const shpCrossSection* first = nullptr;
        // The section at the start of the rail alone decides which component is swept along it. A
        // position of 0.0004 still counts as the start, 0.002 does not.
        for (const shpCrossSection* section : rail->GetSections())
            if (std::fabs(section->GetPosition1()) < kEndTolerance) {
                first = section;
                break;
            }
        if (!first || !first->HasComponentId())
            return false;
        bool tile = false, fitExactly = false, mirror = false;
        double overlap = 0.0;
        first->GetTileOptions(&tile, &overlap, &fitExactly, &mirror);
        auto found = std::find_if(nodes.begin(), nodes.end(),
                                  [&](const ExtruderNode& n) { return n.id == first->GetComponentId(); });
        if (found == nodes.end()) {
            cmObjectNode* node = models->FindNodeById(first->GetComponentId());
            if (!node)
                return false;
            ExtruderNode made;
            made.id = first->GetComponentId();
            made.interpolator =
                std::make_unique<shpComponentSweptShapeInterpolator>(node, tile, fitExactly, overlap, mirror, cell);
            if (made.interpolator->IsInvalid()) {
                ShowFailure("Failed to create sweep shape data");
                return false;
            }
            // Components are never squared at the corners.
            made.extruder =
                std::make_unique<shpSweepExtruder>(made.interpolator.get(), false, addBase, tolerance, cell);
            nodes.push_back(std::move(made));
            // push_back may move the elements and invalidates the end iterator in `found`, so it
            // is set anew.
            found = nodes.end() - 1;
        }
        // m_weave is not tested here, unlike in the vector sweep; the builder was given it when it
        // was made.
        const kdContour* modulation = builder.IsEmpty() ? nullptr : builder.GetZCurve(rail->GetPolyline());
        if (!found->extruder->Extrude(rail->GetPolyline(), modulation, &grid, progress))
            return false;
    }
    return true;
}
