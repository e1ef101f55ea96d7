/*
 * Drives a form that carries cross sections along rails to build a relief. Selected vectors become
 * rails, single or in pairs, and sections picked with the selector tool are placed on them at
 * positions from 0 to 1. Calculate reads the controls and builds a shape that is shown as a
 * preview, later to be combined into the edit relief or thrown away; m_pendingMode is -1 when no
 * shape waits. In a pair both rails list the same sections, but the first owns them. Rails and
 * sections remember the revision of their vectors, so later edits can be followed.
 */
#include "forms/modelling/uiSweepFormBase.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/KorvaneApp.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpDriveRail.h"

// Shared by the forms of this kind and held while a shape is committed or discarded, so that a
// call arriving in the middle of either returns at once.
uint8_t uiSweepFormBase::s_busy = 0;

namespace {

// Positions closer than this are the same place on a rail.
constexpr double kSamePlace = 0.00001;

double SquaredDistance(const gePoint2& a, const gePoint2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Strictly less than: points 3 and 4 apart on the axes have a squared distance of 25 and are not
// within 5. A distance of 0 matches nothing, not even the same point.
bool Within(const gePoint2& a, const gePoint2& b, double distance)
{
    return SquaredDistance(a, b) < distance * distance;
}

gePoint2 Flat(const gePoint3& p) { return {p.x, p.y}; }

} // namespace

// The base's remembered settings, first in the derived form's section. "SweepBetweenSpans" is
// written for other programs and never read: each form starts with it. The height is kept per unit.
template <class Self, class Walk> void uiSweepFormBase::WalkBaseSettings(Self& self, Walk& walk)
{
    walk.Bool("SweepBetweenSpans", self.m_betweenSpans, {.use = utKeyUse::WriteOnly});
    walk.Bool("ScaleExactHeight", self.m_scaleToHeight, false);
    walk.Double(IsMetric() ? "ScaleToHeightMM" : "ScaleToHeightInch", self.m_height, {.def = 1.0, .valid = utFinite});
}

// An overlay counts as pending only when it holds something; a grid that was set as the overlay
// and then emptied does not. A missing document or manager means nothing is pending.
bool HasPendingPreview(KorvaneCadDoc* document)
{
    KorvaneModelManager* models = document ? document->GetModelManager() : nullptr;
    const cmMeshModel* preview = models ? models->GetPreviewOverlay() : nullptr;
    return preview && !preview->IsTransparent();
}

// Combines the grid into the edit relief and then empties it, whether or not it could be combined.
// The result tells whether the shape was kept; the message about a lost shape comes up only when
// there was one to lose.
bool CommitShapeGrid(KorvaneModelManager* models, cmMeshModel& grid, int mode)
{
    if (!models)
        return false;
    cmMeshModel* edit = models->GetEditBaseRelief();
    const rlfDrawableRelief* composite = models->GetCompositeRelief();
    // Read before the Reset below, after which the grid is empty in either case.
    const bool hadShape = !grid.IsTransparent();
    // The grid is measured against the composite; after a change of the model's size its cells
    // would no longer match.
    const bool fits = edit && composite && composite->SameSize(grid);
    if (fits)
        edit->CombineReliefs(&grid, cmCombineMode(mode));
    grid.Reset(utFloatGrid::NoValue);
    if (models->GetPreviewOverlay() == &grid)
        models->SetPreviewOverlay(nullptr, -1, false);
    models->UpdateCompositeModel(false, false);
    if (fits)
        SetActiveDocumentModified();
    else if (hadShape)
        ShowMessageId(uiSweepFormBase::TextShapeNotKept, uiSweepFormBase::kMessageStyle);
    return fits;
}

// The counterpart of CommitShapeGrid: the same clearing up without touching the edit relief. An
// overlay that is not this grid stays where it is.
void DiscardShapeGrid(KorvaneModelManager* models, cmMeshModel* grid)
{
    if (grid)
        grid->Reset(utFloatGrid::NoValue);
    if (!models)
        return;
    if (grid && models->GetPreviewOverlay() == grid)
        models->SetPreviewOverlay(nullptr, -1, false);
    models->UpdateCompositeModel(false, false);
}

// Multiplies the whole grid so that its highest and lowest points end up height apart. Heights
// from 2 to 6 with a target of 10 give 10 / 4 = 2.5 and become 5 to 15: the lowest point moves as
// well. A target of 0 flattens the shape to 0. The factor is returned, 1 when nothing was scaled.
double ScaleShapeToHeight(cmMeshModel& grid, double height)
{
    if (!std::isfinite(height) || height < 0.0)
        return 1.0;
    double lowest = DBL_MAX, highest = -DBL_MAX;
    // Cells without a height must not count, or the marker for empty cells would enter the range.
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetColumns(); ++c)
            if (const float h = grid.GetHeight(c, r); h != utFloatGrid::NoValue && std::isfinite(h)) {
                lowest = std::min(lowest, double(h));
                highest = std::max(highest, double(h));
            }
    const double range = highest - lowest;
    // A grid without heights leaves the start values, whose difference is negative; a flat one
    // gives 0. Neither can be stretched.
    if (!(range > 0.0))
        return 1.0;
    const double factor = height / range;
    grid.Multiply(float(factor));
    return factor;
}

uiSweepFormBase::uiSweepFormBase(KorvaneCadDoc* document, bool twoRailMode, int textId)
    : uiComponentCreationForm(document, textId), m_twoRail(twoRailMode)
{
    DeclareFormClass("uiSweepFormBase");
    SetClearToolbox(true);
    Register();
    s_busy = 0;
    m_editingCaption = LoadStringId(TextEditRails);
    MapCommand(BetweenSpans, [this] {
        m_betweenSpans = !m_betweenSpans;
        UpdateControls();
        Redraw2dView();
    });
    MapCommand(ClearButton, [this] { OnClear(); });
    MapCommand(SelectRails, [this] { OnSelectRails(); });
    MapCommand(ExactHeight, [this] {
        m_scaleToHeight = Window().GetCheck(ExactHeight) == 1;
        for (int id : {int(HeightLabel), int(Height), int(HeightUnits)})
            Window().EnableControl(id, m_scaleToHeight);
        // A shape already on show is built again in its own mode, so the preview matches the new
        // setting.
        if (m_pendingMode >= 0)
            BuildShape(m_pendingMode);
    });
    MapCommand(Height, utNotify::EditChange, [this] { OnHeightChanged(); });
    MapCommand(Calculate, [this] { OnCalculate(); });
    MapCommand(Reset, [this] { OnReset(); });
    MapCommand(Close, [this] { OnClose(); });
    if (StartFailed() || !document)
        return;
    document->ActivateSelectTool(1, 0);
    kcSelectionMonitor::Attach(&document->GetSelection());
}

// The order matters: the controls are put to rest first, then the tool, then the watch on the
// selection, and the overlay is taken down before the grid it points to is freed.
uiSweepFormBase::~uiSweepFormBase()
{
    // Changing the tool below can call back into the form; UpdateControls returns at once when
    // this is set.
    m_closing = true;
    KorvaneCadDoc* document = GetDocument();
    if (kcSweepSelectorTool* tool = ActiveSelector()) {
        tool->SetMode(kcSweepSelectorTool::PickingOffQuietly);
        document->ActivateSelectTool(0, 0);
    }
    m_picking = false;
    kcSelectionMonitor::Detach();
    Unregister();
    {
        cmCompositeUpdateLock lock(GetModelManager(), false, false);
        if (KorvaneModelManager* models = GetModelManager(); models && models->GetPreviewOverlay() == m_grid.get())
            models->SetPreviewOverlay(nullptr, -1, false);
        Apply();
    }
    m_rails.clear();
    m_records.clear();
    m_grid.reset();
}

// Settings are loaded before UpdateData(false), which writes them to the controls, and the tool is
// active before Changed, which makes the grid only while picking is on.
bool uiSweepFormBase::OnInitDialog()
{
    const bool result = uiComponentCreationForm::OnInitDialog();
    m_pickingCaption = Window().GetControlText(SelectRails);
    Window().SetControlText(HeightUnits, GetUnitsName());
    LoadSettings();
    if (KorvaneCadDoc* document = GetDocument()) {
        if (KorvaneModelManager* models = GetModelManager())
            models->ClearWorkingModel();
        // The selected vectors are noted before the tool changes and added again after the mode is
        // set, so the user's choice survives whatever the tool does to the selection.
        std::vector<kcCadObject*> remembered;
        for (kcCadObject* object : document->GetSelection())
            if (object && object->GetContour())
                remembered.push_back(object);
        if (document->ActivateTool("kcSweepSelectorTool"))
            m_picking = true;
        SetToolMode(kcSweepSelectorTool::PlainSelection);
        for (kcCadObject* object : remembered)
            document->AddToSelection(object);
    }
    Changed();
    UpdateData(false);
    UpdateControls();
    return result;
}

void uiSweepFormBase::DoDataExchange(utDataExchange& dx)
{
    uiComponentCreationForm::DoDataExchange(dx);
    if (dx.IsSaving()) {
        // Reading the controls puts the mode at 0, even when no shape was pending; a caller that
        // needs the old value must keep it, as Rebuild does.
        m_pendingMode = 0;
        m_betweenSpans = Window().GetCheck(BetweenSpans) == 1;
        m_scaleToHeight = Window().GetCheck(ExactHeight) == 1;
        utControlText text(Window(), Height);
        bool valid = false;
        const double height = ReadEditValue(text, nullptr, &valid);
        if (valid && std::isfinite(height))
            m_height = height;
        return;
    }
    Window().SetCheck(BetweenSpans, m_betweenSpans ? 1 : 0);
    Window().SetCheck(ExactHeight, m_scaleToHeight ? 1 : 0);
    utControlText text(Window(), Height);
    // Writing the field can report a change as typing does; the flag keeps OnHeightChanged from
    // acting on it.
    m_updatingText = true;
    WriteEditValue(text, m_height, IsMetric(), -1);
    m_updatingText = false;
}

void uiSweepFormBase::LoadBaseSettings(const char* section)
{
    m_betweenSpans = true;
    utSettingsLoad walk(section);
    WalkBaseSettings(*this, walk);
}

void uiSweepFormBase::SaveBaseSettings(const char* section) const
{
    utSettingsSave walk(section);
    WalkBaseSettings(*this, walk);
}

// Sets the controls from the rails, their sections and whether the tool is picking, and returns
// whether Calculate is enabled. While the form closes or has no window it does nothing and returns
// false.
bool uiSweepFormBase::UpdateControls()
{
    if (m_closing || !HasWindow())
        return false;
    bool ready = false;
    if (!m_rails.empty()) {
        // A pair of rails can be swept only with sections on both, so here every rail must have
        // one. For single rails one rail with a section is enough.
        if (m_twoRail)
            ready =
                std::all_of(m_rails.begin(), m_rails.end(), [](const auto& r) { return !r->GetSections().empty(); });
        else
            ready =
                std::any_of(m_rails.begin(), m_rails.end(), [](const auto& r) { return !r->GetSections().empty(); });
    }
    bool calculate = false;
    bool modeControls = false;
    if (!m_rails.empty()) {
        Window().EnableControl(ClearButton, true);
        // Without placed sections IsSectionReady can still allow it, though not while another tool
        // is active.
        calculate = ready || (ActiveSelector() && IsSectionReady());
        if (m_picking) {
            Window().SetControlText(SelectRails, m_pickingCaption);
            Window().EnableControl(BetweenSpans, IsSpanOptionAvailable());
            modeControls = true;
        } else {
            Window().SetControlText(SelectRails, m_editingCaption);
            Window().EnableControl(BetweenSpans, false);
        }
    } else {
        Window().EnableControl(ClearButton, false);
        Window().SetControlText(SelectRails, m_pickingCaption);
        Window().EnableControl(BetweenSpans, false);
    }
    Window().EnableControl(ExactHeight, modeControls);
    for (int id : {int(HeightLabel), int(Height), int(HeightUnits)})
        Window().EnableControl(id, modeControls && m_scaleToHeight);
    EnableControls(modeControls);
    EnableModeControls(modeControls);
    Window().EnableControl(Calculate, calculate);
    return calculate;
}

// --- Tool and selection ----------------------------------------------------------------------

kcSweepSelectorTool* uiSweepFormBase::ActiveSelector() const
{
    KorvaneCadDoc* document = GetDocument();
    return document ? dynamic_cast<kcSweepSelectorTool*>(document->GetActiveTool()) : nullptr;
}

void uiSweepFormBase::Redraw2dView(bool erase) const
{
    if (KorvaneCadDoc* document = GetDocument())
        document->InvalidateCadView(erase);
}

bool uiSweepFormBase::SetToolMode(int mode)
{
    kcSweepSelectorTool* tool = ActiveSelector();
    if (!tool)
        return false;
    tool->SetMode(mode);
    m_picking = true;
    return true;
}

void uiSweepFormBase::OnToolDeactivated()
{
    // Only the flag goes down. The rails, their sections and the grid stay, so EnsurePicking can
    // take the work up again.
    m_picking = false;
    Redraw2dView();
}

bool uiSweepFormBase::IsEditing() const { return HasPendingPreview(GetDocument()); }

// Makes the preview grid the first time it is called with picking on, by cloning the edit relief
// so that the size matches. A call that finds no grid puts the pending mode at -1, since there is
// nothing to commit.
void uiSweepFormBase::Changed()
{
    const bool hadGrid = m_grid != nullptr;
    if (m_picking && !m_grid)
        if (KorvaneModelManager* models = GetModelManager())
            if (cmMeshModel* edit = models->GetEditBaseRelief()) {
                m_grid = edit->Clone(false);
                if (m_grid && m_grid->GetColumns() > 0 && m_grid->GetRows() > 0)
                    m_grid->Reset(utFloatGrid::NoValue);
                else
                    m_grid.reset();
            }
    if (!hadGrid)
        m_pendingMode = -1;
    UpdateControls();
}

void uiSweepFormBase::Transformed()
{
    if (m_picking)
        Changed();
}

// Answers the tool's question whether a vector may be selected. While sections are being picked,
// it takes an open vector that is not itself a rail; without a tool the mode counts as 0.
bool uiSweepFormBase::CanPickContour(kcCadObject* object, kcSweepSelectorTool* tool)
{
    const int mode = tool ? tool->GetMode() : 0;
    if (mode == kcSweepSelectorTool::FormHandlesMouse)
        return false;
    if (mode == kcSweepSelectorTool::RailsAndSections)
        return IsSectionCandidate(object) != nullptr;
    return true;
}

bool uiSweepFormBase::PlacementPick(kcICadView*, const gePoint2&, bool& handled)
{
    handled = false;
    return false;
}

// --- Rails ------------------------------------------------------------------------------------

void uiSweepFormBase::ClearRails()
{
    m_rails.clear();
    m_records.clear();
    m_equalSpans = true;
}

// Turns the selection into rails and returns 0, or a code for ReportCode: 1 without a document or
// model manager, 2 when nothing usable is selected, 3 for an odd number of rails in two-rail mode.
// The old rails are gone in each case; the selection is cleared on success alone, so after a
// failure the user can add to it.
int uiSweepFormBase::CollectRails()
{
    ClearRails();
    KorvaneCadDoc* document = GetDocument();
    if (!document || !GetModelManager())
        return 1;
    const double tolerance = GetJobBaseTolerance();
    for (kcCadObject* object : document->GetSelection()) {
        if (!object)
            continue;
        kdContourGroup contours;
        object->AppendContours(contours, tolerance, nullptr);
        for (kdContour* contour : contours.GetContourList()) {
            if (!contour || contour->IsEmpty() || contour->IsPoint())
                continue;
            // The object's id and revision go with the rail; RefreshRails compares them later to
            // find a vector that was edited. An object with several contours gives several rails
            // with the same id.
            auto rail = std::make_unique<shpDriveRail>(contour, object->GetId(), uint32_t(object->GetRevision()), 0);
            if (rail->GetPolyline() && rail->GetLength() > 0.0)
                m_rails.push_back(std::move(rail));
        }
    }
    if (m_rails.empty())
        return 2;
    if (m_twoRail) {
        if (m_rails.size() % 2 != 0) {
            ClearRails();
            return 3;
        }
        // Consecutive rails pair up: the first owns the pair's sections.
        for (size_t i = 0; i + 1 < m_rails.size(); i += 2) {
            // A rail's number is set when it is made, so both are made again, as 1 and 2. With
            // four rails the pairs are 0 with 1 and 2 with 3, in the order of the selection.
            auto first = std::make_unique<shpDriveRail>(m_rails[i]->GetSourceClone(), m_rails[i]->GetSourceId(),
                                                        m_rails[i]->GetReferenceWord(), 1);
            auto second = std::make_unique<shpDriveRail>(
                m_rails[i + 1]->GetSourceClone(), m_rails[i + 1]->GetSourceId(), m_rails[i + 1]->GetReferenceWord(), 2);
            first->SetPartner(second.get());
            second->SetPartner(first.get());
            m_rails[i] = std::move(first);
            m_rails[i + 1] = std::move(second);
        }
    }
    document->ClearSelection();
    Redraw2dView(false);
    if (document->ActivateTool("kcSweepSelectorTool"))
        m_picking = true;
    SetToolMode(kcSweepSelectorTool::RailsAndSections);
    return 0;
}

void uiSweepFormBase::ReportCode(int code)
{
    switch (code) {
    case 0: return;
    case 1: ShowMessage("Extrude / Sweep Internal Error", kMessageStyle); return;
    case 2: ShowMessageId(m_twoRail ? TextNoRailsTwoRail : TextNoRailsExtrude, kMessageStyle); return;
    case 3: ShowMessageId(TextOddRails, kMessageStyle); return;
    default: ShowMessage("Extrude / Sweep unknown error code " + std::to_string(code), kMessageStyle);
    }
}

// Brings the rails up to date with the drawing. False means a rail's vector is gone or could not
// be taken over, and EnsurePicking then treats the rails as unusable; no rails at all count as up
// to date.
bool uiSweepFormBase::RefreshRails()
{
    if (m_rails.empty())
        return true;
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return false;
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        kcCadObject* object = document->GetLayers().FindObjectById(rail->GetSourceId());
        if (!object)
            return false;
        auto* vector = dynamic_cast<kcCadContour*>(object);
        // An object that is not a kcCadContour keeps the rail it gave at first, and so does one
        // whose revision has not moved.
        if (!vector || uint32_t(vector->GetRevision()) == rail->GetReferenceWord())
            continue;
        const kdContour* contour = vector->GetContour();
        if (!contour || contour->IsEmpty() || contour->IsPoint())
            continue;
        if (!rail->Assign(contour, object->GetId(), uint32_t(object->GetRevision())))
            return false;
    }
    return true;
}

// Returns to picking after another tool was used, with rails and sections brought up to date in
// that order. False means there are no usable rails; the tool is then asked for plain selection,
// ready for new ones.
bool uiSweepFormBase::EnsurePicking()
{
    if (m_picking)
        return true;
    KorvaneCadDoc* document = GetDocument();
    if (document && document->ActivateTool("kcSweepSelectorTool"))
        m_picking = true;
    if (m_rails.empty() || !RefreshRails()) {
        UpdateControls();
        SetToolMode(kcSweepSelectorTool::PlainSelection);
        return false;
    }
    RefreshSections();
    SetToolMode(kcSweepSelectorTool::RailsAndSections);
    UpdateControls();
    Redraw2dView();
    return true;
}

// One button with two uses: after another tool it first tries to resume with the present rails,
// and it collects new ones when picking is already on or nothing could be resumed.
void uiSweepFormBase::OnSelectRails()
{
    if (!m_picking && EnsurePicking())
        return;
    const int code = CollectRails();
    if (code == 0)
        AfterRailsCollected();
    else
        ReportCode(code);
    UpdateControls();
}

// --- Buttons ----------------------------------------------------------------------------------

void uiSweepFormBase::OnClear()
{
    ClearRails();
    DiscardPendingShape();
    if (ActiveSelector())
        SetToolMode(kcSweepSelectorTool::PlainSelection);
    UpdateControls();
    Redraw2dView();
}

bool uiSweepFormBase::Rebuild()
{
    // Reading the controls makes the mode Add; a failed build leaves the shape that was pending
    // (or none) as it was.
    const int pending = m_pendingMode;
    UpdateData(true);
    const bool built = BuildShape(m_pendingMode);
    if (!built)
        m_pendingMode = pending;
    SaveSettings();
    return built;
}

void uiSweepFormBase::OnCalculate()
{
    if (!m_picking && !EnsurePicking())
        return;
    Rebuild();
}

void uiSweepFormBase::OnReset()
{
    KorvaneModelManager* models = GetModelManager();
    cmMeshModel* edit = models ? models->GetEditBaseRelief() : nullptr;
    if (!edit)
        return;
    edit->Reset(utFloatGrid::NoValue);
    if (m_grid)
        m_grid->Reset(utFloatGrid::NoValue);
    models->UpdateCompositeModel(false, false);
    if (KorvaneCadDoc* document = GetDocument())
        document->Invalidate3dView();
    Redraw2dView();
}

void uiSweepFormBase::OnClose()
{
    if (m_pendingMode >= 0)
        CommitPendingShape();
    // The toolbox may by now show another form, which must not be removed. The call comes last
    // because this form may not outlive it.
    if (KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
        toolbox && toolbox->GetForm() == this)
        toolbox->RemoveForm();
}

// Acts while a shape is on show and only when the text ends in a space or tab: 12 with a space
// after it is written back as 12 and rebuilds, while 12 alone does nothing, so half-typed numbers
// do not start a build.
void uiSweepFormBase::OnHeightChanged()
{
    if (m_updatingText || m_pendingMode < 0)
        return;
    const std::string text = Window().GetControlText(Height);
    const size_t end = text.find_last_not_of(" \t");
    const std::string trimmedEnd = end == std::string::npos ? std::string() : text.substr(0, end + 1);
    if (trimmedEnd.size() == text.size() || trimmedEnd.empty())
        return;
    const size_t start = trimmedEnd.find_first_not_of(" \t");
    m_updatingText = true;
    Window().SetControlText(Height, trimmedEnd.substr(start));
    m_updatingText = false;
    Rebuild();
}

// --- The shape --------------------------------------------------------------------------------

std::unique_ptr<cmMeshModel> uiSweepFormBase::MakeScratchGrid() const
{
    // A build can go into a copy of the grid's size, so that a failed one leaves the shown shape
    // as it was; without a grid there is no size to copy.
    if (!m_grid)
        return nullptr;
    std::unique_ptr<cmMeshModel> scratch = m_grid->Clone(false);
    if (scratch)
        scratch->Reset(utFloatGrid::NoValue);
    return scratch;
}

// First half of a change of shape; ShowPreview is the second. In between the old grid waits in
// m_retiredGrid, since the overlay may still point to it. A null shape leaves everything as it is.
void uiSweepFormBase::TakeShape(std::unique_ptr<cmMeshModel> built)
{
    if (!built)
        return;
    // The grid shown until now stays alive until the preview moves to the new one, so that the
    // composite is rebuilt once, for the new shape.
    m_retiredGrid = std::move(m_grid);
    m_grid = std::move(built);
}

void uiSweepFormBase::ShowPreview(int mode)
{
    if (KorvaneModelManager* models = GetModelManager(); models && m_grid)
        models->SetPreviewOverlay(m_grid.get(), mode, true);
    m_retiredGrid.reset();
}

void uiSweepFormBase::ApplyExactHeight()
{
    if (m_scaleToHeight && m_grid)
        ScaleShapeToHeight(*m_grid, m_height);
}

// Makes the waiting shape part of the edit relief. Afterwards nothing is pending, even if the
// shape did not fit, because CommitShapeGrid empties the grid either way. A nested call while one
// is running returns false and changes nothing.
bool uiSweepFormBase::CommitPendingShape()
{
    if (s_busy)
        return false;
    utWorkingFlag working(&s_busy);
    KorvaneModelManager* models = GetModelManager();
    bool kept = false;
    if (m_grid && m_pendingMode >= 0 && models)
        kept = CommitShapeGrid(models, *m_grid, m_pendingMode);
    m_pendingMode = -1;
    UpdateControls();
    return kept;
}

void uiSweepFormBase::DiscardPendingShape()
{
    if (s_busy)
        return;
    utWorkingFlag working(&s_busy);
    m_pendingMode = -1;
    if (KorvaneModelManager* models = GetModelManager()) {
        DiscardShapeGrid(models, m_grid.get());
        Redraw2dView();
        UpdateControls();
    } else if (m_grid) {
        m_grid->Reset(utFloatGrid::NoValue);
    }
}

// Commits the waiting shape and then clears grid, rails and selection, so that the shape is in the
// edit relief and the form starts over with plain selection. The commit must come first, since it
// needs the grid.
void uiSweepFormBase::OnBeforeApply()
{
    if (m_pendingMode >= 0)
        CommitPendingShape();
    if (m_grid)
        m_grid->Reset(utFloatGrid::NoValue);
    m_pendingMode = -1;
    ClearRails();
    Redraw2dView();
    if (ActiveSelector())
        SetToolMode(kcSweepSelectorTool::PlainSelection);
    if (KorvaneCadDoc* document = GetDocument())
        document->ClearSelection();
}

void uiSweepFormBase::OnAfterApply()
{
    if (m_grid)
        m_grid->Reset(utFloatGrid::NoValue);
    m_pendingMode = -1;
}

// --- Sections: the candidate ------------------------------------------------------------------

const kdContour* uiSweepFormBase::IsSectionCandidate(kcCadObject* object) const
{
    // A section is an open vector that serves as no rail; the test goes by id, so it holds even
    // after the vector was edited. The result is the vector's own contour, which the drawing
    // keeps.
    auto* vector = dynamic_cast<kcCadContour*>(object);
    if (!vector || !vector->GetContour() || vector->IsClosed())
        return nullptr;
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails)
        if (rail->GetSourceId() == object->GetId())
            return nullptr;
    return vector->GetContour();
}

// Fills the candidate from the given object or, with null, from the one selected object; none or
// several selected count as no candidate. The contour is borrowed from the drawing, so the
// candidate is for use at once and not for keeping.
bool uiSweepFormBase::GetSectionCandidate(kcCadObject* object, Candidate& candidate) const
{
    KorvaneCadDoc* document = GetDocument();
    if (!object) {
        if (!document || document->GetSelection().GetCount() != 1)
            return false;
        object = document->GetSelection().GetHead();
    }
    const kdContour* contour = IsSectionCandidate(object);
    if (!contour)
        return false;
    KorvaneModelManager* models = GetModelManager();
    rlfDrawableRelief* composite = models ? models->GetCompositeRelief() : nullptr;
    if (!composite || composite->GetColumns() <= 0 || composite->GetRows() <= 0)
        return false;
    candidate.contour = contour;
    candidate.id = object->GetId();
    candidate.revision = uint32_t(object->GetRevision());
    // A quarter of the relief's pixel size, so 0.4 gives 0.1, finer than the grid can show.
    candidate.tolerance = composite->GetPixelSize() * 0.25;
    return true;
}

// --- Sections: the tool's questions -----------------------------------------------------------

shpDriveRail* uiSweepFormBase::FindRailAt(const gePoint2& point, double distance, double* position)
{
    // The first rail within reach wins, in list order, and not the nearest one.
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        gePoint2 at = point;
        gePoint2 vertex;
        // A vertex within reach takes the place of the point, so a click near a corner gives the
        // corner's own position. The distance is then measured from that vertex.
        if (rail->NearestPointWithin(point, distance, vertex))
            at = vertex;
        gePoint2 nearest = at;
        const double t = rail->GetParameter(at, &nearest);
        if (rail->GetPolyline() && Within(nearest, at, distance)) {
            if (position)
                *position = t;
            return rail.get();
        }
    }
    return nullptr;
}

// Finds the rail under the point and whether the selected vector already has a section there. It
// needs exactly one selected object, the section to place; an x of DBL_MAX stands for no point.
uiSweepFormBase::RailHit uiSweepFormBase::HitRailPoint(const gePoint2& point, double distance)
{
    RailHit hit;
    KorvaneCadDoc* document = GetDocument();
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x == DBL_MAX || !(distance > 0.0) ||
        m_rails.empty() || !document || document->GetSelection().GetCount() != 1)
        return hit;
    double position = 0.0;
    shpDriveRail* rail = FindRailAt(point, distance, &position);
    if (!rail)
        return hit;
    hit.found = true;
    hit.rail = rail;
    hit.position = position;
    const GUID& selected = document->GetSelection().GetHead()->GetId();
    for (const shpCrossSection* section : rail->GetSections()) {
        // The second rail of a pair measures the shared sections by their second position.
        const double own = rail->GetRailNumber() == 2 ? section->GetPosition2() : section->GetPosition1();
        if (Within(rail->GetPoint(own), rail->GetPoint(position), distance) && section->GetSourceId() == selected)
            hit.sameSection = true;
    }
    return hit;
}

// Tells whether the selected vector may be placed at the point: a rail is hit and does not already
// have that vector there. The rail is handed back in the second case too.
bool uiSweepFormBase::TestPoint(const gePoint2& point, double tolerance, bool& consumed, shpDriveRail** rail)
{
    consumed = false;
    const RailHit hit = HitRailPoint(point, tolerance);
    if (rail)
        *rail = hit.rail;
    return hit.found && !hit.sameSection;
}

int uiSweepFormBase::HitSectionHandle(const gePoint2& point, double tolerance, shpCrossSection** section)
{
    const sweeprails::SectionHit hit = sweeprails::HitSection(m_rails, m_twoRail, point, tolerance);
    if (section)
        *section = hit.section;
    return hit.part;
}

shpDriveRail* uiSweepFormBase::HitRailEnd(const gePoint2& point, double distance)
{
    // Ends are tried on the whole list first, so an end within reach beats another rail that
    // merely passes by.
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        const kdContour* polygon = rail->GetPolyline();
        if (!polygon)
            continue;
        if (Within(Flat(polygon->StartPoint()), point, distance) || Within(Flat(polygon->EndPoint()), point, distance))
            return rail.get();
    }
    return FindRailAt(point, distance, nullptr);
}

bool uiSweepFormBase::HitRail(const gePoint2& point, double tolerance, shpDriveRail** rail)
{
    shpDriveRail* found = HitRailEnd(point, tolerance);
    if (rail)
        *rail = found;
    return found != nullptr;
}

// Part 3 is the handle on the second rail of a pair. Both rails list the section, so the search
// skips second rails and finds the owner; for part 3 its partner is returned instead.
shpDriveRail* uiSweepFormBase::FindDragRail(shpCrossSection* section, int part)
{
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        if (m_twoRail && rail->GetRailNumber() == 2)
            continue;
        const auto& list = rail->GetSections();
        if (std::find(list.begin(), list.end(), section) == list.end())
            continue;
        return m_twoRail && part == 3 ? rail->GetPartner() : rail.get();
    }
    return nullptr;
}

shpDriveRail* uiSweepFormBase::GetSectionRail(shpCrossSection* section, int kind)
{
    return FindDragRail(section, kind);
}

void uiSweepFormBase::MoveSection(shpCrossSection* section, shpDriveRail* rail, int part, const gePoint2& point)
{
    if (!section || !rail || !std::isfinite(point.x) || !std::isfinite(point.y) || point.x == DBL_MAX)
        return;
    const double t = std::clamp(rail->GetParameter(point, nullptr), 0.0, 1.0);
    // The section keeps its place in the lists; only its positions change.
    double p1 = section->GetPosition1(), p2 = section->GetPosition2();
    // On a single rail both positions are kept equal. In a pair part 2 moves the first position
    // and other parts the second, so each end can be dragged alone.
    if (!m_twoRail)
        p1 = p2 = t;
    else if (part == 2)
        p1 = t;
    else
        p2 = t;
    section->SetPositions(p1, p2);
}

bool uiSweepFormBase::SetSectionPosition(shpCrossSection* section, shpDriveRail* rail, int kind, const gePoint2& point)
{
    if (!section || !rail)
        return false;
    MoveSection(section, rail, kind, point);
    return true;
}

// --- Sections: placing ------------------------------------------------------------------------

namespace {

// A copy of the section at other positions; none when it cannot be made.
std::unique_ptr<shpCrossSection> CopyAt(const shpCrossSection& section, double p1, double p2)
{
    std::unique_ptr<shpCrossSection> copy = section.Clone();
    if (copy)
        copy->SetPositions(p1, p2);
    return copy;
}

// The section made from the candidate, or none when it yields no profile.
std::unique_ptr<shpCrossSection> MakeSection(const uiSweepFormBase::Candidate& c, double p1, double p2)
{
    auto section = std::make_unique<shpCrossSection>(c.contour, c.id, c.revision, p1, p2, true, c.tolerance);
    if (!section->IsValid())
        return nullptr;
    return section;
}

// Inserts into the rail (and its partner's list); ownership goes to the first or single rail.
bool InsertInto(shpDriveRail& rail, shpDriveRail* partner, std::unique_ptr<shpCrossSection> section)
{
    if (!section || !rail.AddSection(section.get()))
        return false;
    // Released once the first list has accepted it; up to then a refusal frees the section through
    // the unique_ptr.
    shpCrossSection* raw = section.release();
    // If the partner refuses, the section leaves the first list before it is deleted, so neither
    // list points to freed memory and both keep the same sections.
    if (partner && !partner->AddSection(raw)) {
        rail.DetachSection(raw);
        delete raw;
        return false;
    }
    return true;
}

} // namespace

bool uiSweepFormBase::AddSectionAt(const gePoint2& point, double distance)
{
    const bool placed = m_twoRail ? AddTwoRailSectionAt(point, distance) : AddSectionAtRail(point, distance);
    UpdateControls();
    return placed;
}

// The first click on rails without sections ignores where on the rail it landed and puts the
// vector at both ends of every such rail. A clicked rail that already has sections gets it at the
// click, in place of a section that lies there.
bool uiSweepFormBase::AddSectionAtRail(const gePoint2& point, double distance)
{
    const RailHit hit = HitRailPoint(point, distance);
    Candidate candidate;
    if (!hit.found || !GetSectionCandidate(nullptr, candidate))
        return false;
    bool ok = true;
    for (const std::unique_ptr<shpDriveRail>& railPtr : m_rails) {
        shpDriveRail& rail = *railPtr;
        if (rail.GetSections().empty()) {
            InsertInto(rail, nullptr, MakeSection(candidate, 0.0, 0.0));
            InsertInto(rail, nullptr, MakeSection(candidate, 1.0, 1.0));
            continue;
        }
        if (&rail != hit.rail)
            continue;
        double position = hit.position;
        const kdContour* polygon = rail.GetPolyline();
        // Near an end the position is made exactly 0 or 1, because the handling of closed rails
        // compares with those values. On a closed rail the two ends are one place, and 0 is used.
        if (Within(Flat(polygon->StartPoint()), point, distance))
            position = 0.0;
        else if (!rail.IsClosed() && Within(Flat(polygon->EndPoint()), point, distance))
            position = 1.0;
        if (shpCrossSection* near = rail.FindSectionNear(position, distance)) {
            // The new section takes the exact position of the one it replaces, read before that
            // one is taken off.
            position = near->GetPosition1();
            sweeprails::TakeSectionOff(rail, near);
            // On a closed rail 0 and 1 are the same place, so the copy at 1 goes with the section
            // at 0 unless another still stands at 0.
            if (position == 0.0 && rail.IsClosed() && !sweeprails::SectionAtPosition(rail, 0.0, true))
                if (shpCrossSection* twin = sweeprails::SectionAtPosition(rail, 1.0, true))
                    sweeprails::TakeSectionOff(rail, twin);
        }
        std::unique_ptr<shpCrossSection> made = MakeSection(candidate, position, position);
        if (!made) {
            ok = false;
            break;
        }
        // made is empty after the move; the section lives on in the rail, so this pointer can
        // still be copied from.
        const shpCrossSection* placed = made.get();
        if (!InsertInto(rail, nullptr, std::move(made))) {
            ok = false;
            break;
        }
        // A closed rail with sections only at 0 and 1 has lost both above. The new one at 0 is
        // then alone, and a copy at 1 gives the rail two ends again.
        if (rail.GetSections().size() == 1 && position == 0.0)
            InsertInto(rail, nullptr, CopyAt(*placed, 1.0, 1.0));
    }
    GatherSectionData();
    return ok;
}

// Places the vector at both ends of each rail or pair; in a pair one section object serves both
// rails. It stops at the first failure, and what was placed before stays.
bool uiSweepFormBase::AddSectionToAllRails(const kdContour* contour, const GUID& id, uint32_t revision,
                                           double tolerance)
{
    const Candidate candidate{contour, id, revision, tolerance};
    bool ok = true;
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        if (m_twoRail && rail->GetRailNumber() != 1)
            continue;
        shpDriveRail* partner = m_twoRail ? rail->GetPartner() : nullptr;
        if (!InsertInto(*rail, partner, MakeSection(candidate, 0.0, 0.0)) ||
            !InsertInto(*rail, partner, MakeSection(candidate, 1.0, 1.0))) {
            ok = false;
            break;
        }
    }
    GatherSectionData();
    return ok;
}

// Works on a pair through either rail. With no sections anywhere the vector goes to both ends of
// all pairs; otherwise it replaces a section near the click or goes in as a new one. The clicked
// rail then gives one position, and the other is worked out from the sections already there.
bool uiSweepFormBase::AddTwoRailSectionAt(const gePoint2& point, double distance)
{
    const RailHit hit = HitRailPoint(point, distance);
    Candidate candidate;
    if (!hit.found || !GetSectionCandidate(nullptr, candidate))
        return false;
    const bool any =
        std::any_of(m_rails.begin(), m_rails.end(), [](const auto& rail) { return !rail->GetSections().empty(); });
    if (!any)
        return AddSectionToAllRails(candidate.contour, candidate.id, candidate.revision, candidate.tolerance);
    shpDriveRail* clicked = hit.rail;
    shpDriveRail* first = clicked->GetRailNumber() == 2 ? clicked->GetPartner() : clicked;
    shpDriveRail* second = first ? first->GetPartner() : nullptr;
    if (!first || !second)
        return false;
    const bool clickedIsFirst = clicked == first;
    double position = hit.position;
    const kdContour* polygon = clicked->GetPolyline();
    if (Within(Flat(polygon->StartPoint()), point, distance))
        position = 0.0;
    else if (!clicked->IsClosed() && Within(Flat(polygon->EndPoint()), point, distance))
        position = 1.0;
    double p1 = position, p2 = position;
    shpCrossSection* near = nullptr;
    for (shpCrossSection* section : clicked->GetSections()) {
        const double own = clickedIsFirst ? section->GetPosition1() : section->GetPosition2();
        if (Within(clicked->GetPoint(own), clicked->GetPoint(position), distance)) {
            near = section;
            break;
        }
    }
    if (near) {
        // Both positions are taken over before the old section is removed, after which near must
        // not be used.
        p1 = near->GetPosition1();
        p2 = near->GetPosition2();
        sweeprails::TakeSectionOff(*first, near);
    } else {
        const double other = sweeprails::InterpolateOtherPosition(first->GetSections(), position, clickedIsFirst);
        p1 = clickedIsFirst ? position : other;
        p2 = clickedIsFirst ? other : position;
    }
    std::unique_ptr<shpCrossSection> made = MakeSection(candidate, p1, p2);
    if (!made) {
        GatherSectionData();
        return false;
    }
    const shpCrossSection* placed = made.get();
    if (!InsertInto(*first, second, std::move(made))) {
        GatherSectionData();
        return false;
    }
    // When both rails are closed, a section at the start needs a copy at 1 to close the loop; it
    // is left out if either rail has one there.
    if (position == 0.0 && first->IsClosed() && second->IsClosed() &&
        !sweeprails::SectionAtPosition(*first, 1.0, true) && !sweeprails::SectionAtPosition(*second, 1.0, false))
        InsertInto(*first, second, CopyAt(*placed, 1.0, 1.0));
    GatherSectionData();
    return true;
}

// --- Sections: removing and copying -----------------------------------------------------------

bool uiSweepFormBase::DeleteSection(shpCrossSection* section, shpDriveRail* rail)
{
    if (!section || !rail)
        return false;
    if (m_twoRail) {
        shpDriveRail* first = rail->GetRailNumber() == 2 ? rail->GetPartner() : rail;
        shpDriveRail* second = first ? first->GetPartner() : nullptr;
        if (!first || !second)
            return false;
        // Copied first, since the section itself is taken off in the loop below.
        const double p = section->GetPosition1();
        const double q = section->GetPosition2();
        // Every section at that first position, once, from both lists.
        for (shpDriveRail* list : {second, first})
            while (shpCrossSection* at = sweeprails::SectionAtPosition(*list, p, true))
                sweeprails::TakeSectionOff(*first, at);
        if (first->IsClosed() && second->IsClosed()) {
            // A section at 0 on both rails looks for its copy at 1 and the other way round; -1
            // means there is none to look for.
            const double twinAt = p == 0.0 && q == 0.0 ? 1.0 : (p == 1.0 && q == 1.0 ? 0.0 : -1.0);
            if (twinAt >= 0.0) {
                shpCrossSection* a = first->FindSectionNear(twinAt, kSamePlace);
                shpCrossSection* b = second->FindSectionNear(twinAt, kSamePlace);
                // Removed only when both rails find the same section there, so a section that
                // merely touches one of the ends stays.
                if (a && a == b)
                    sweeprails::TakeSectionOff(*first, a);
            }
        }
    } else {
        const double p = section->GetPosition1();
        sweeprails::TakeSectionOff(*rail, section);
        // On a closed rail the section at the other end is in the same place and goes as well. The
        // exact comparison works because sections placed at an end are given exactly 0 or 1.
        if (rail->IsClosed() && !rail->GetSections().empty()) {
            if (p == 0.0) {
                if (shpCrossSection* twin = sweeprails::SectionAtPosition(*rail, 1.0, true))
                    sweeprails::TakeSectionOff(*rail, twin);
            } else if (p == 1.0) {
                if (shpCrossSection* twin = sweeprails::SectionAtPosition(*rail, 0.0, true))
                    sweeprails::TakeSectionOff(*rail, twin);
            }
        }
    }
    GatherSectionData();
    return true;
}

// Replaces the section by copies at the span ends of its rail, or of both rails of the pair. The
// section is gone after a success, so callers must not use it.
bool uiSweepFormBase::CopySectionToSpanEnds(shpCrossSection* section, shpDriveRail* rail)
{
    if (!section || !rail)
        return false;
    if (m_twoRail) {
        shpDriveRail* first = rail->GetRailNumber() == 2 ? rail->GetPartner() : rail;
        shpDriveRail* second = first ? first->GetPartner() : nullptr;
        const kdContour* a = first ? first->GetSourceClone() : nullptr;
        const kdContour* b = second ? second->GetSourceClone() : nullptr;
        // Ends are paired by index, first with first and so on, which needs the same number of
        // spans on both rails.
        if (!a || !b || a->GetSpanCount() != b->GetSpanCount()) {
            ShowMessageId(TextSpansDiffer, kMessageStyle);
            return false;
        }
        std::vector<double> ends1, ends2;
        if (!sweeprails::SpanEndPositions(*first, ends1) || !sweeprails::SpanEndPositions(*second, ends2) ||
            ends1.size() != ends2.size())
            return false;
        // The copies are made before the section leaves the lists.
        std::vector<std::unique_ptr<shpCrossSection>> copies;
        for (size_t i = 0; i < ends1.size(); ++i)
            copies.push_back(CopyAt(*section, ends1[i], ends2[i]));
        if (std::any_of(copies.begin(), copies.end(), [](const auto& c) { return !c; }))
            return false;
        sweeprails::TakeSectionOff(*first, section);
        for (std::unique_ptr<shpCrossSection>& copy : copies)
            InsertInto(*first, second, std::move(copy));
    } else {
        std::vector<double> ends;
        if (!sweeprails::SpanEndPositions(*rail, ends))
            return false;
        std::vector<std::unique_ptr<shpCrossSection>> copies;
        for (double t : ends)
            copies.push_back(CopyAt(*section, t, t));
        if (std::any_of(copies.begin(), copies.end(), [](const auto& c) { return !c; }))
            return false;
        sweeprails::TakeSectionOff(*rail, section);
        for (std::unique_ptr<shpCrossSection>& copy : copies)
            InsertInto(*rail, nullptr, std::move(copy));
    }
    GatherSectionData();
    return true;
}

void uiSweepFormBase::ClearRailSections(shpDriveRail* rail)
{
    if (!rail)
        return;
    sweeprails::ClearRailSections(*rail);
    GatherSectionData();
}

void uiSweepFormBase::ReverseRail(shpDriveRail* rail, bool moveVector)
{
    if (!rail)
        return;
    rail->Reverse();
    KorvaneCadDoc* document = GetDocument();
    if (!moveVector || rail->GetSourceId() == GUID::Null() || !document)
        return;
    auto* vector = dynamic_cast<kcCadContour*>(document->GetLayers().FindObjectById(rail->GetSourceId()));
    if (!vector)
        return;
    // The drawing's vector changes: the change is the user's to undo. The rail is rebuilt from
    // it at the next refresh, as for any edit of the vector.
    document->AddUndoState(std::make_unique<umVectorModifyState>(GetUndoNameId(), vector));
    vector->Reverse();
}

bool uiSweepFormBase::SetRailStart(shpDriveRail* rail, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    if (!rail || !document)
        return false;
    auto* vector = dynamic_cast<kcCadContour*>(document->GetLayers().FindObjectById(rail->GetSourceId()));
    kdContour* contour = vector ? vector->GetContour() : nullptr;
    if (!contour || contour->IsEmpty())
        return false;
    int index = -1;
    double parameter = 0.0;
    contour->FindClosestPoint(point, &index, &parameter);
    kdSpan* span = contour->GetSpan(index);
    if (!span)
        return false;
    // The parameter runs from 0 to 1 along the span; within 1e-9 of either end the point counts as
    // the node itself and no span needs splitting.
    const bool atNode = parameter <= 1e-9 || parameter >= 1.0 - 1e-9;
    if (atNode && !contour->IsClosed())
        return false;
    // A node of a closed vector: the span that starts there becomes the first.
    kdSpan* startSpan = span;
    // At the end of a span the wanted start is the next span. The first call steps over the span
    // itself and the second returns the one after it, wrapping from the last to the first.
    if (atNode && parameter >= 1.0 - 1e-9) {
        kdContour::Position position = contour->FindSpanPosition(span);
        contour->GetNextSpanWrapped(position);
        startSpan = contour->GetNextSpanWrapped(position);
        if (!startSpan)
            return false;
    }
    // The drawing's vector changes: the change is the user's to undo, as any edit of its nodes.
    document->AddUndoState(std::make_unique<umVectorModifyState>(GetUndoNameId(), vector));
    // At a node another span becomes the first; elsewhere the span is cut at the parameter so that
    // a node exists there to start from.
    const bool changed = atNode ? contour->SetStartSpan(startSpan) : contour->SplitSpan(span, parameter, true);
    if (!changed)
        return false;
    // The contour was changed directly, so the vector is told by hand. The rail takes the new
    // revision below, and RefreshRails then sees no difference.
    vector->IncrementRevision();
    vector->InvalidateExtents();
    return rail->Assign(contour, vector->GetId(), uint32_t(vector->GetRevision()));
}

void uiSweepFormBase::SwapRails(shpDriveRail* rail)
{
    if (!rail || !m_twoRail || !rail->GetPartner())
        return;
    shpDriveRail* first = rail->GetRailNumber() == 2 ? rail->GetPartner() : rail;
    shpDriveRail* second = first->GetPartner();
    // The list holds the pair's rails in pair order: the second becomes the owning first.
    const auto a = std::find_if(m_rails.begin(), m_rails.end(), [&](const auto& r) { return r.get() == first; });
    const auto b = std::find_if(m_rails.begin(), m_rails.end(), [&](const auto& r) { return r.get() == second; });
    if (a == m_rails.end() || b == m_rails.end())
        return;
    // A copy of the list, because detaching changes the original while the loop runs.
    std::vector<shpCrossSection*> sections = first->GetSections();
    for (shpCrossSection* section : sections) {
        // Detached from both old rails, so that the sections are not freed with them further down.
        first->DetachSection(section);
        second->DetachSection(section);
        section->SetPositions(section->GetPosition2(), section->GetPosition1());
    }
    auto newFirst =
        std::make_unique<shpDriveRail>(second->GetSourceClone(), second->GetSourceId(), second->GetReferenceWord(), 1);
    auto newSecond =
        std::make_unique<shpDriveRail>(first->GetSourceClone(), first->GetSourceId(), first->GetReferenceWord(), 2);
    newFirst->SetPartner(newSecond.get());
    newSecond->SetPartner(newFirst.get());
    for (shpCrossSection* section : sections) {
        newFirst->AddSection(section);
        newSecond->AddSection(section);
    }
    *a = std::move(newFirst);
    *b = std::move(newSecond);
    GatherSectionData();
}

// --- Sections following their vectors -----------------------------------------------------------

bool uiSweepFormBase::RefreshSections()
{
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return false;
    bool changed = false;
    bool ok = true;
    for (const std::unique_ptr<shpDriveRail>& railPtr : m_rails) {
        shpDriveRail& rail = *railPtr;
        // Second rails are left out: their sections are those of the first, which handles them for
        // both.
        if (rail.GetRailNumber() == 2 || rail.GetSections().empty())
            continue;
        shpDriveRail* partner = rail.GetPartner();
        std::vector<shpCrossSection*> gone;
        const std::vector<shpCrossSection*> sections = rail.GetSections();
        for (shpCrossSection* section : sections) {
            if (!section->HasSourceId())
                continue;
            kcCadObject* object = document->GetLayers().FindObjectById(section->GetSourceId());
            if (!object) {
                gone.push_back(section);
                continue;
            }
            if (uint32_t(object->GetRevision()) == section->GetReferenceWord())
                continue;
            // The new section is made first; the old one goes only when the new one is sound.
            Candidate candidate;
            std::unique_ptr<shpCrossSection> made;
            if (GetSectionCandidate(object, candidate))
                made = MakeSection(candidate, section->GetPosition1(), section->GetPosition2());
            if (!made) {
                ok = false;
                gone.push_back(section);
                continue;
            }
            // The new section comes from the vector alone, so the smoothing choices are carried
            // over by hand.
            made->SetEaseIn(section->GetEaseIn());
            made->SetEaseOut(section->GetEaseOut());
            sweeprails::TakeSectionOff(rail, section);
            InsertInto(rail, partner, std::move(made));
            changed = true;
        }
        for (shpCrossSection* section : gone) {
            DeleteSection(section, &rail);
            changed = true;
        }
    }
    if (changed) {
        m_records.clear();
        GatherSectionData();
    }
    return ok;
}

void uiSweepFormBase::GatherSectionData()
{
    KorvaneCadDoc* document = GetDocument();
    // The gathering itself knows nothing of the document: it asks through this function for a
    // vector's ends and span count. found is set only for a vector that exists and is not empty.
    m_equalSpans = sweeprails::GatherSectionData(m_rails, m_records, [document](const GUID& id) {
        sweeprails::SectionVectorInfo info;
        auto* vector = document ? dynamic_cast<kcCadContour*>(document->GetLayers().FindObjectById(id)) : nullptr;
        const kdContour* contour = vector ? vector->GetContour() : nullptr;
        if (contour && !contour->IsEmpty()) {
            info.found = true;
            info.start = Flat(contour->StartPoint());
            info.end = Flat(contour->EndPoint());
            info.spans = contour->GetSpanCount();
        }
        return info;
    });
}

const sweeprails::uiEF_SectionData* uiSweepFormBase::GetSectionData(const GUID& id) const
{
    for (const sweeprails::uiEF_SectionData& record : m_records)
        if (record.id == id)
            return &record;
    return nullptr;
}

// --- The menus --------------------------------------------------------------------------------

bool uiSweepFormBase::ShowSectionMenu(shpCrossSection* section, kcICadView*, int32_t x, int32_t y)
{
    shpDriveRail* rail = FindDragRail(section, 2);
    if (!section || !rail)
        return false;
    utPopupMenuState state;
    // One side smoothed is enough for the check mark, and the command then turns both off;
    // otherwise it turns both on.
    const bool smooth = section->GetEaseIn() || section->GetEaseOut();
    if (smooth)
        state.checked.push_back(MenuSmooth);
    if (m_twoRail) {
        const shpDriveRail* partner = rail->GetPartner();
        const kdContour* a = rail->GetSourceClone();
        const kdContour* b = partner ? partner->GetSourceClone() : nullptr;
        if (!a || !b || a->GetSpanCount() != b->GetSpanCount())
            state.greyed.push_back(MenuCopyToSpanEnds);
    }
    switch (TrackPopupMenu(kSectionMenu, {x + 2, y + 2}, state)) {
    case MenuSmooth:
        section->SetEaseIn(!smooth);
        section->SetEaseOut(!smooth);
        return true;
    case MenuDeleteSection:
        DeleteSection(section, rail);
        UpdateControls();
        return true;
    case MenuCopyToSpanEnds:
        CopySectionToSpanEnds(section, rail);
        UpdateControls();
        return true;
    default: return false;
    }
}

bool uiSweepFormBase::ShowRailMenu(shpDriveRail* rail, kcICadView* view, int32_t x, int32_t y, const gePoint2& point)
{
    if (!rail)
        return false;
    // Ctrl held as the menu opens leaves the drawing's vector as it is.
    const bool moveVector = !IsKeyDown(kKeyControl);
    const double distance = view ? view->GetPickTolerance() : 0.0;
    gePoint2 node;
    // A node counts as near only on a closed rail with a vertex within reach; the command to start
    // at a node can be chosen in that case alone.
    const bool nearNode = rail->IsClosed() && rail->NearestPointWithin(point, distance, node);
    utPopupMenuState state;
    // An open rail has no free choice of start. On a closed one exactly one of the two start
    // commands remains, depending on whether a node is near.
    if (!rail->IsClosed()) {
        state.greyed.push_back(MenuStartAtNode);
        state.removed.push_back(MenuClosedRail);
        state.removed.push_back(MenuStartHere);
    } else if (nearNode) {
        state.removed.push_back(MenuStartHere);
    } else {
        state.removed.push_back(MenuStartAtNode);
    }
    if (!m_twoRail)
        state.removed.push_back(MenuSwapRails);
    switch (TrackPopupMenu(kRailMenu, {x + 2, y + 2}, state)) {
    case MenuReverseRail: ReverseRail(rail, moveVector); return true;
    case MenuStartAtNode:
        SetRailStart(rail, node);
        ClearRailSections(rail);
        UpdateControls();
        return true;
    case MenuClearRail:
        ClearRailSections(rail);
        UpdateControls();
        return true;
    case MenuSwapRails: SwapRails(rail); return true;
    case MenuClosedRail: return true;
    case MenuStartHere: SetRailStart(rail, point); return true;
    default: return false;
    }
}

// --- Drawing ----------------------------------------------------------------------------------

bool uiSweepFormBase::OnDraw(KorvaneCadDoc*, IKorvaneGraphicsView* view, bool before)
{
    if (before || !view || !m_picking || m_rails.empty())
        return false;
    // Sizes given in pixels are turned into drawing units, so marks keep their size on screen when
    // the zoom changes. The lower bound keeps the spacing above 0 when zoomed far in.
    const double markerSize = view->PixelsToWorld(6);
    const double spacing = std::max(0.0001, view->PixelsToWorld(60));
    if (!m_twoRail) {
        for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
            DrawRail(view, *rail, markerSize, spacing);
            DrawExtrudeSections(view, *rail, markerSize);
        }
        return false;
    }
    for (const std::unique_ptr<shpDriveRail>& rail : m_rails) {
        if (rail->GetRailNumber() != 1 || !rail->GetPartner())
            continue;
        DrawRail(view, *rail, markerSize, spacing);
        DrawRail(view, *rail->GetPartner(), markerSize, spacing);
        DrawTwoRailSweepSections(view, *rail, *rail->GetPartner(), markerSize);
    }
    return false;
}

void uiSweepFormBase::DrawRail(IKorvaneGraphicsView* view, const shpDriveRail& rail, double markerSize,
                               double spacing) const
{
    const kdContour* polygon = rail.GetPolyline();
    if (!polygon)
        return;
    view->SetPen(sweeprails::RailColour(rail.GetRailNumber()), false, true);
    // The polygon is the source vector at its own tolerance, finer than a pixel at working zoom.
    std::vector<gePoint2> points;
    points.push_back(Flat(polygon->StartPoint()));
    for (const kdSpan* span : polygon->GetSpanList())
        points.push_back(Flat(span->GetEnd()));
    view->DrawPolyline(points.data(), int(points.size()), false);
    view->SetPen(sweeprails::kChevronColour, false, true);
    const sweeprails::RailPath path(rail);
    const int count = sweeprails::ChevronCount(rail.GetLength(), spacing);
    for (int i = 0; i < count; ++i) {
        // Five chevrons stand at 0, 0.25, 0.5, 0.75 and 1; a single one stands at 0, which also
        // avoids a division by 0.
        const double t = count > 1 ? double(i) / (count - 1) : 0.0;
        gePoint2 chevron[3];
        sweeprails::ChevronPoints(path.Point(t), path.Tangent(t), markerSize, chevron);
        view->DrawPolyline(chevron, 3, false);
    }
    if (!rail.FindSectionNear(0.0, kSamePlace))
        view->DrawMarker(Flat(polygon->StartPoint()), 3, sweeprails::kStartMarkerColour, false, false, 0);
}

void uiSweepFormBase::DrawExtrudeSections(IKorvaneGraphicsView* view, const shpDriveRail& rail, double markerSize) const
{
    const auto& sections = rail.GetSections();
    if (sections.empty())
        return;
    struct SectionInfo {
        double position;
        double width;
    };
    std::vector<SectionInfo> infos;
    for (const shpCrossSection* section : sections)
        infos.push_back({section->GetPosition1(), section->GetWidth()});
    // On a closed rail the width runs on from the last section back to the first, so the first is
    // repeated at 1 unless a section already stands there.
    if (rail.IsClosed() && infos.back().position <= 0.99999 && infos.front().position == 0.0)
        infos.push_back({1.0, infos.front().width});
    // More sections mean fewer lines between each two: two entries give n = 10 and 8 lines, four
    // give max(4, 10 / 3) = 4 and 2 lines.
    int n = infos.size() == 1 ? 10 : std::max(4, 10 / int(infos.size() - 1));
    if (n * int(infos.size()) < 10)
        ++n;
    const sweeprails::RailPath path(rail);
    view->SetPen(sweeprails::kWidthLineColour, false, true);
    for (size_t k = 0; k + 1 < infos.size(); ++k) {
        // Steps 0 and n - 1 would fall on the sections themselves, which get their own line below.
        for (int step = 1; step < n - 1; ++step) {
            const double f = double(step) / (n - 1);
            const double t = infos[k].position + f * (infos[k + 1].position - infos[k].position);
            const double half = (infos[k].width + f * (infos[k + 1].width - infos[k].width)) / 2.0;
            const gePoint2 p = path.Point(t);
            const gePoint2 tangent = path.Tangent(t);
            // The line stands across the rail: with tangent (1, 0) and half 2 it runs from 2 below
            // the point to 2 above it.
            const gePoint2 line[2] = {{p.x + tangent.y * half, p.y - tangent.x * half},
                                      {p.x - tangent.y * half, p.y + tangent.x * half}};
            view->DrawPolyline(line, 2, false);
        }
    }
    for (const shpCrossSection* section : sections) {
        const double t = section->GetPosition1();
        const gePoint2 p = path.Point(t);
        const gePoint2 tangent = path.Tangent(t);
        const double half = section->GetWidth() / 2.0;
        const gePoint2 a{p.x + tangent.y * half, p.y - tangent.x * half};
        const gePoint2 b{p.x - tangent.y * half, p.y + tangent.x * half};
        DrawSectionMarker(view, *section, a, b, true, markerSize);
    }
}

void uiSweepFormBase::DrawTwoRailSweepSections(IKorvaneGraphicsView* view, const shpDriveRail& first,
                                               const shpDriveRail& second, double markerSize) const
{
    const auto& sections = first.GetSections();
    if (sections.empty())
        return;
    const size_t count = sections.size();
    int n = count == 1 ? 10 : std::max(4, 10 / int(count - 1));
    if (n * int(count) < 10)
        ++n;
    const sweeprails::RailPath firstPath(first), secondPath(second);
    view->SetPen(sweeprails::kWidthLineColour, false, true);
    for (size_t k = 0; k + 1 < count; ++k)
        for (int step = 1; step < n - 1; ++step) {
            // Both positions move by the same fraction, so each line joins matching places on the
            // two rails even when the rails differ in length.
            const double f = double(step) / (n - 1);
            const double a =
                sections[k]->GetPosition1() + f * (sections[k + 1]->GetPosition1() - sections[k]->GetPosition1());
            const double b =
                sections[k]->GetPosition2() + f * (sections[k + 1]->GetPosition2() - sections[k]->GetPosition2());
            const gePoint2 line[2] = {firstPath.Point(a), secondPath.Point(b)};
            view->DrawPolyline(line, 2, false);
        }
    for (const shpCrossSection* section : sections)
        DrawSectionMarker(view, *section, firstPath.Point(section->GetPosition1()),
                          secondPath.Point(section->GetPosition2()), false, markerSize);
}

// Draws the section as a line from a to b, with end markers whose colour ties it to its vector in
// the drawing. Without a source vector both ends are white.
void uiSweepFormBase::DrawSectionMarker(IKorvaneGraphicsView* view, const shpCrossSection& section, const gePoint2& a,
                                        const gePoint2& b, bool withCentre, double) const
{
    view->SetPen(sweeprails::kSectionLineColour, false, true);
    const gePoint2 line[2] = {a, b};
    view->DrawPolyline(line, 2, false);
    // Kind 2 is a filled square, kind 3 an outlined one.
    const bool endFilled = !m_twoRail;
    if (withCentre) {
        const uint32_t colour =
            section.GetEaseIn() || section.GetEaseOut() ? sweeprails::kSmoothColour : sweeprails::kWhite;
        view->DrawMarker({(a.x + b.x) / 2, (a.y + b.y) / 2}, 3, colour, false, !endFilled, colour);
    }
    if (!section.HasSourceId()) {
        view->DrawMarker(a, 3, sweeprails::kWhite, false, endFilled, sweeprails::kWhite);
        view->DrawMarker(b, 3, sweeprails::kWhite, false, endFilled, sweeprails::kWhite);
        return;
    }
    const sweeprails::uiEF_SectionData* record = GetSectionData(section.GetSourceId());
    const uint32_t colour = sweeprails::GroupColour(record ? record->group : 0);
    // Only a carries the group's colour; the white marker at b tells the two ends apart.
    view->DrawMarker(a, 3, colour, false, endFilled, colour);
    if (record) {
        // A section used backward has its a end at the vector's end point, so the coloured marker
        // goes there.
        const gePoint2 start = section.IsBackward() ? record->end : record->start;
        if (start.x != DBL_MAX) {
            view->DrawMarker(start, 3, colour, false, true, colour);
            if (m_betweenSpans && !m_equalSpans) {
                const utPixelPoint at = view->WorldToScreen(start);
                view->DrawText(std::to_string(record->spans), at.x + 4, at.y + 4, nullptr, nullptr, false, -1, colour);
            }
        }
    }
    view->DrawMarker(b, 3, sweeprails::kWhite, false, endFilled, sweeprails::kWhite);
    if (record && record->start.x != DBL_MAX && record->end.x != DBL_MAX) {
        view->SetPen(sweeprails::kWidthLineColour, false, true);
        const gePoint2 chord[2] = {record->start, record->end};
        view->DrawPolyline(chord, 2, false);
    }
}
