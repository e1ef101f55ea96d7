/*
 * Sweeps a relief between the first two selected vectors and holds it as a preview until it is
 * kept, discarded or made into a component. The constructor binds the controls to Rebuild, which
 * can start a shape, or RebuildIfPending, which only refreshes one; both lead to BuildSweep, which
 * analyses the selection afresh, fills m_grid and hands it to the model manager as overlay.
 * m_pendingMode ties the methods together: -1 means no shape waits, 0 or 2 is the combine mode of
 * the one that does. The static s_busy stops builds, keeps and discards from running inside one
 * another.
 */
#include "forms/modelling/ui2RailSweepForm.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/KorvaneApp.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadObject.h"
#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/modelling/uiComponentNameDialogs.h"
#include "forms/modelling/uiSweepFormBase.h"
#include "forms/modelling/uiSweepRails.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/settings/utEditValue.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"
#include "shapes/shpCrossSection.h"
#include "shapes/shpTwoRailSweep.h"

// Static, so it is shared by all forms of this class. utWorkingFlag holds it for the length of a
// scope, and the entry points that test it return at once while it is set.
uint8_t ui2RailSweepForm::s_busy = 0;

namespace {

// Gives null both for a null object and for one that is not a vector, so a caller can pass the
// result straight to Usable.
const kdContour* ContourOf(kcCadObject* object)
{
    auto* vector = dynamic_cast<kcCadContour*>(object);
    return vector ? vector->GetContour() : nullptr;
}

bool Usable(const kdContour* contour) { return contour && !contour->IsEmpty() && !contour->IsPoint(); }

gePoint2 Flat(const gePoint3& p) { return {p.x, p.y}; }

// The selected objects in selection order.
std::vector<kcCadObject*> SelectedObjects(KorvaneCadDoc* document)
{
    // Callers index this copy by position: 0 and 1 are the rails, 2 and up the sections. Without a
    // document it is empty, which they catch by its size.
    std::vector<kcCadObject*> objects;
    if (document)
        for (kcCadObject* object : document->GetSelection())
            objects.push_back(object);
    return objects;
}

// The point at fraction t of a contour's length, walked from its end when backwards.
gePoint2 PointAlong(const kdContour& contour, double t, bool backwards)
{
    // The contour is reduced to its start and the end of each span, so a curved span counts with
    // its chord. Only OnDraw uses the result; the sweep gets the real contours.
    std::vector<gePoint2> points{Flat(contour.StartPoint())};
    for (const kdSpan* span : contour.GetSpanList())
        points.push_back(Flat(span->GetEnd()));
    if (backwards)
        std::reverse(points.begin(), points.end());
    double total = 0.0;
    for (size_t i = 1; i < points.size(); ++i)
        total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    // For points (0,0), (10,0), (10,30) and t = 0.5 the total is 40 and want is 20. The first
    // piece takes off 10, and the remaining 10 of the second piece's 30 give f = 1/3, so the point
    // is (10,10).
    double want = std::clamp(t, 0.0, 1.0) * total;
    for (size_t i = 1; i < points.size(); ++i) {
        const double length = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        // The length test keeps a repeated point from causing a division by zero.
        if (want <= length && length > 0.0) {
            const double f = want / length;
            return {points[i - 1].x + f * (points[i].x - points[i - 1].x),
                    points[i - 1].y + f * (points[i].y - points[i - 1].y)};
        }
        want -= length;
    }
    // Reached when rounding leaves a remainder after the last piece, or when the contour has no
    // length at all.
    return points.back();
}

} // namespace

ui2RailSweepForm::ui2RailSweepForm(KorvaneCadDoc* document) : uiComponentCreationForm(document, kUndoName)
{
    DeclareFormClass("ui2RailSweepForm");
    SetClearToolbox(true);
    Register();
    s_busy = 0;
    // The start markers in OnDraw follow these two boxes, so the view is redrawn even when no
    // shape waits; with unusable rails nothing would be drawn and the redraw is left out.
    for (int id : {int(Reverse1), int(Reverse2)})
        MapCommand(id, [this] {
            if (AnalyseSelection().railsValid)
                if (KorvaneCadDoc* job = GetDocument())
                    job->InvalidateCadView(true);
            RebuildIfPending();
        });
    // Choosing a result mode or Calculate builds even when nothing waits yet, unlike the options
    // below, which only refresh a waiting shape.
    for (int id : {int(ResultAdd), int(ResultHighest), int(Calculate)})
        MapCommand(id, [this] { Rebuild(); });
    // UpdateControls runs here as well because RebuildIfPending does nothing without a waiting
    // shape, yet the option picture and the availability of FillCentre still depend on these
    // boxes.
    for (int id : {int(StartCap), int(EndCap), int(ScaleWithWidth), int(FillCentre), int(Linear), int(Smooth),
                   int(BetweenSpans)})
        MapCommand(id, [this] {
            RebuildIfPending();
            UpdateControls();
        });
    MapCommand(SpanBySpan, [this] {
        if (KorvaneCadDoc* job = GetDocument())
            job->InvalidateCadView(true);
        RebuildIfPending();
    });
    MapCommand(ExactHeight, [this] {
        const bool on = Window().GetCheck(ExactHeight) == 1;
        for (int id : {int(HeightLabel), int(Height), int(HeightUnits)})
            Window().EnableControl(id, on);
        RebuildIfPending();
    });
    MapCommand(Height, utNotify::EditChange, [this] { OnHeightChanged(); });
    MapCommand(Keep, [this] { KeepShape(); });
    MapCommand(Discard, [this] { DiscardShape(); });
    MapCommand(MakeComponent, [this] { MakeComponentOfShape(); });
    MapCommand(Close, [this] {
        if (m_pendingMode >= 0)
            KeepShape();
        // The toolbox is asked to drop its form only if that form is still this one. Nothing in
        // the handler touches the form after the removal.
        if (KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
            toolbox && toolbox->GetForm() == this)
            toolbox->RemoveForm();
    });
    // A form that failed to start, or has no job, never joins the selection's monitors.
    if (StartFailed() || !document)
        return;
    document->ActivateSelectTool(1, 0);
    kcSelectionMonitor::Attach(&document->GetSelection());
}

ui2RailSweepForm::~ui2RailSweepForm()
{
    // Detached first, so that no selection change reaches a form that is half taken down.
    kcSelectionMonitor::Detach();
    Unregister();
    {
        cmCompositeUpdateLock lock(GetModelManager(), false, false);
        // The manager was given a bare pointer to the grid, so the overlay must be withdrawn
        // before the grid is freed at the end. An overlay set by somebody else is left alone.
        if (KorvaneModelManager* models = GetModelManager();
            models && m_grid && models->GetPreviewOverlay() == m_grid.get())
            models->SetPreviewOverlay(nullptr, -1, false);
        Apply();
    }
    m_grid.reset();
}

bool ui2RailSweepForm::OnInitDialog()
{
    const bool result = uiComponentCreationForm::OnInitDialog();
    Window().SetControlText(HeightUnits, GetUnitsName());
    Window().SetCheck(Linear, 1);
    Window().SetCheck(Smooth, 0);
    // Creates the grid and sets the mode to -1 before the radios are filled, so the dialog opens
    // with ResultAdd chosen.
    Changed();
    UpdateData(false);
    UpdateControls();
    return result;
}

void ui2RailSweepForm::DoDataExchange(utDataExchange& dx)
{
    uiComponentCreationForm::DoDataExchange(dx);
    // Saving turns the radios into a mode even when no shape exists, so m_pendingMode can be 0 or
    // 2 with nothing built; Rebuild puts that right. In the other direction any mode but 2,
    // including -1, shows as ResultAdd.
    if (dx.IsSaving()) {
        if (Window().GetCheck(ResultAdd) == 1)
            m_pendingMode = 0;
        else if (Window().GetCheck(ResultHighest) == 1)
            m_pendingMode = 2;
        return;
    }
    Window().SetCheck(ResultAdd, m_pendingMode == 2 ? 0 : 1);
    Window().SetCheck(ResultHighest, m_pendingMode == 2 ? 1 : 0);
}

bool ui2RailSweepForm::IsEditing() const { return HasPendingPreview(GetDocument()); }

// --- The selection ----------------------------------------------------------------------------

ui2RailSweepForm::Analysis ui2RailSweepForm::AnalyseSelection() const
{
    Analysis a;
    const std::vector<kcCadObject*> objects = SelectedObjects(GetDocument());
    // Without a grid, a manager or two objects every flag stays false, which disables the build
    // and the options that depend on it.
    if (!m_grid || !GetModelManager() || objects.size() < 2)
        return a;
    const kdContour* rail1 = ContourOf(objects[0]);
    const kdContour* rail2 = ContourOf(objects[1]);
    // The rails must be both open or both closed; a mixed pair is refused.
    a.railsValid = Usable(rail1) && Usable(rail2) && rail1->IsClosed() == rail2->IsClosed();
    a.railsSpanMatched = a.railsValid && rail1->GetSpanCount() == rail2->GetSpanCount();
    a.bothClosed = a.railsValid && rail1->IsClosed();
    a.sectionCount = int(objects.size()) - 2;
    a.sectionsValid = a.sectionCount > 0;
    int spans = -1;
    // Blending between spans needs two sections to blend, so a single one starts as not matched.
    a.sectionsSpanMatched = a.sectionCount >= 2;
    for (size_t i = 2; i < objects.size(); ++i) {
        const kdContour* section = ContourOf(objects[i]);
        // Sections must be open. The first bad one settles both flags, so the rest need no look.
        if (!Usable(section) || section->IsClosed()) {
            a.sectionsValid = false;
            a.sectionsSpanMatched = false;
            break;
        }
        // spans is -1 until the first section has been seen. With span counts 4, 5, 5 the second
        // one clears the flag, and nothing later sets it again.
        if (spans >= 0 && section->GetSpanCount() != spans)
            a.sectionsSpanMatched = false;
        spans = section->GetSpanCount();
    }
    // Three objects means two rails and exactly one section. The section itself is not judged
    // here; BuildSweep tests ok first.
    a.singleSpanMatched = a.railsSpanMatched && objects.size() == 3;
    a.ok = a.railsValid && a.sectionsValid;
    return a;
}

// Filling needs closed rails, one section and no scaling with width. It is asked both for enabling
// the control and by BuildSweep, as the box can stay ticked after the selection has changed.
bool ui2RailSweepForm::FillCentreAvailable() const
{
    if (!HasWindow() || Window().GetCheck(ScaleWithWidth) == 1)
        return false;
    const Analysis a = AnalyseSelection();
    return a.railsValid && a.bothClosed && a.sectionCount == 1;
}

// Three sections give 0, 0.5 and 1. One section, or none, gives 0 and 1, so the list has at least
// two places and can be longer than the list of sections.
std::vector<double> ui2RailSweepForm::SectionPlaces(int sections)
{
    std::vector<double> places{0.0};
    if (sections <= 1) {
        places.push_back(1.0);
        return places;
    }
    for (int k = 1; k < sections; ++k) {
        const double t = double(k) / double(sections - 1);
        places.push_back(t > 0.99999 ? 1.0 : t);
    }
    return places;
}

// The numbers are not in a plain binary order, so they are spelled out: with scaling off, a start
// cap and no end cap the result is 554. Each result must also be in kOptionImages, or
// UpdateControls would show no picture.
int ui2RailSweepForm::OptionImage(bool width, bool start, bool end)
{
    if (width)
        return start ? (end ? 546 : 548) : (end ? 547 : 549);
    return start ? (end ? 550 : 554) : (end ? 551 : 555);
}

bool ui2RailSweepForm::UpdateControls()
{
    if (!HasWindow())
        return false;
    const Analysis a = AnalyseSelection();
    SetImageState(kImageOk, a.ok ? 1 : 0);
    SetImageState(kImageFailed, a.ok ? 0 : 1);
    const int shown = OptionImage(Window().GetCheck(ScaleWithWidth) == 1, Window().GetCheck(StartCap) == 1,
                                  Window().GetCheck(EndCap) == 1);
    for (int image : kOptionImages)
        SetImageState(image, image == shown ? 1 : 0);
    Window().SetControlText(Status, LoadStringId(a.ok ? TextAnalysisOk : TextAnalysisFailed) + "\n" +
                                        LoadStringId(a.railsValid ? TextRailsValid : TextRailsInvalid) + "\n" +
                                        LoadStringId(a.sectionsValid ? TextSectionsValid : TextSectionsInvalid) + "\n");
    Window().EnableControl(BetweenSpans, a.sectionsSpanMatched);
    Window().EnableControl(SpanBySpan, a.singleSpanMatched);
    const bool exact = Window().GetCheck(ExactHeight) == 1;
    for (int id : {int(HeightLabel), int(Height), int(HeightUnits)})
        Window().EnableControl(id, exact);
    Window().EnableControl(FillCentre, FillCentreAvailable());
    // Keep and Discard follow m_pendingMode, so code that changes the mode has to call this method
    // for the buttons to agree.
    Window().EnableControl(Keep, m_pendingMode >= 0);
    Window().EnableControl(Discard, m_pendingMode >= 0);
    return a.ok;
}

void ui2RailSweepForm::Changed()
{
    if (m_grid) {
        // The question comes before the reset below, which would wipe the shape it asks about. A
        // transparent grid is dropped without asking.
        if (m_pendingMode >= 0 && !m_grid->IsTransparent()) {
            if (ShowMessageId(TextKeepShape, MB_YESNO) == IDYES)
                KeepShape();
            else
                DiscardShape();
        }
        m_grid->Reset(utFloatGrid::NoValue);
    } else if (KorvaneModelManager* models = GetModelManager()) {
        // The grid starts as a clone of the relief being edited, so the two share their layout. If
        // there is no such relief, or the clone has no cells, m_grid stays null and the next
        // change tries again.
        if (cmMeshModel* edit = models->GetEditBaseRelief()) {
            m_grid = edit->Clone(false);
            if (m_grid && m_grid->GetColumns() > 0 && m_grid->GetRows() > 0)
                m_grid->Reset(utFloatGrid::NoValue);
            else
                m_grid.reset();
        }
    }
    m_pendingMode = -1;
    UpdateControls();
}

// --- The build --------------------------------------------------------------------------------

void ui2RailSweepForm::Rebuild()
{
    // Reading the radios sets the mode; a build that did not run leaves the state it found.
    const int before = m_pendingMode;
    UpdateData(true);
    // BuildSweep can fail in two ways. If it refuses to start, the mode just read from the radios
    // is still there and the earlier one returns, for example from 2 back to -1. If the sweep
    // itself fails, it has already wiped the grid and set -1, and the test for >= 0 keeps that
    // from being undone.
    if (!BuildSweep(m_pendingMode) && m_pendingMode >= 0)
        m_pendingMode = before;
    UpdateControls();
}

void ui2RailSweepForm::RebuildIfPending()
{
    if (m_pendingMode >= 0)
        BuildSweep(m_pendingMode);
}

// A blank typed at the end is the signal to rebuild. "5.2 " is written back as "5.2" and built;
// "5.2" alone does nothing, so half-typed numbers do not start a sweep, and a field of blanks is
// ignored.
void ui2RailSweepForm::OnHeightChanged()
{
    if (m_updatingText || m_pendingMode < 0)
        return;
    const std::string text = Window().GetControlText(Height);
    const size_t end = text.find_last_not_of(" \t");
    if (end == std::string::npos || end + 1 == text.size())
        return;
    const std::string kept = text.substr(0, end + 1);
    // Writing the text can raise the same change notice again; the flag makes that inner call
    // return at once.
    m_updatingText = true;
    Window().SetControlText(Height, kept.substr(kept.find_first_not_of(" \t")));
    m_updatingText = false;
    BuildSweep(m_pendingMode);
}

// Returning false has two meanings for callers: before the grid is reset the earlier shape and
// mode are untouched, after it the shape is gone and the mode is -1.
bool ui2RailSweepForm::BuildSweep(int mode)
{
    if (s_busy)
        return false;
    utWorkingFlag working(&s_busy);
    const Analysis a = AnalyseSelection();
    KorvaneModelManager* models = GetModelManager();
    if (!m_grid || !a.ok || !models)
        return false;
    m_grid->Reset(utFloatGrid::NoValue);
    const std::vector<kcCadObject*> objects = SelectedObjects(GetDocument());
    const kdContour* rail1 = ContourOf(objects[0]);
    const kdContour* rail2 = ContourOf(objects[1]);
    const kdContour* firstSection = ContourOf(objects[2]);
    const double cell = m_grid->GetPixelSize();
    const double tolerance = GetJobBaseTolerance();
    const bool back1 = Window().GetCheck(Reverse1) == 1, back2 = Window().GetCheck(Reverse2) == 1;
    const bool width = Window().GetCheck(ScaleWithWidth) == 1;
    const bool spans = Window().GetCheck(BetweenSpans) == 1;
    const bool startCap = Window().GetCheck(StartCap) == 1, endCap = Window().GetCheck(EndCap) == 1;
    const bool smooth = Window().GetCheck(Smooth) == 1;
    // A ticked box is not enough, since a disabled control may keep its tick.
    const bool fill = Window().GetCheck(FillCentre) == 1 && FillCentreAvailable();
    bool built = true;
    {
        uiProgressBar progress("", false);
        if (a.singleSpanMatched && Window().GetCheck(SpanBySpan) == 1) {
            // The split already applies the rail's direction, which is why each piece is then
            // swept with its reverse flags off.
            std::unique_ptr<kdContourGroup> pieces1 = SplitContourIntoSpans(rail1, back1);
            std::unique_ptr<kdContourGroup> pieces2 = SplitContourIntoSpans(rail2, back2);
            // Equal counts are required because the loop walks the second list in step with the
            // first without checking for its end.
            built = pieces1 && pieces2 && pieces1->GetCount() == pieces2->GetCount();
            if (built) {
                auto p2 = pieces2->GetContourList().begin();
                for (kdContour* piece1 : pieces1->GetContourList()) {
                    shpTwoRailSweep sweep(piece1, false, *p2++, false, tolerance, cell, 0.3);
                    // Each pair of pieces is a small sweep of its own with the one section at both
                    // its ends, and they all write into the same grid. The first failure stops the
                    // loop and fails the whole build.
                    built = !sweep.IsInvalid() && sweep.AddCrossSection(firstSection, 0, 0, smooth, smooth) &&
                            sweep.AddCrossSection(firstSection, 1, 1, smooth, smooth) &&
                            sweep.Build(width, spans, startCap, endCap, m_grid.get(), &progress);
                    if (!built)
                        break;
                }
            }
        } else {
            shpTwoRailSweep sweep(rail1, back1, rail2, back2, tolerance, cell, 0.3);
            const std::vector<double> places = SectionPlaces(int(objects.size()) - 2);
            built = !sweep.IsInvalid();
            // With one section there are three objects and two places: k = 1 asks for index 3 and
            // the limit brings it back to 2.
            for (size_t k = 0; built && k < places.size(); ++k) {
                // A single section stands at both ends.
                const kdContour* section = ContourOf(objects[std::min(2 + k, objects.size() - 1)]);
                built = sweep.AddCrossSection(section, places[k], places[k], smooth, smooth);
            }
            if (built)
                built =
                    sweep.Build(width, spans && sweep.AllSameSpanCount(), startCap, endCap, m_grid.get(), &progress);
        }
    }
    // The grid was cleared before the sweep, so there is no earlier shape to return to.
    if (!built) {
        // Nothing is left waiting: no half-built shape shows.
        m_pendingMode = -1;
        DiscardShapeGrid(models, m_grid.get());
        UpdateControls();
        return false;
    }
    m_pendingMode = mode;
    // Stays 1 when no exact height is wanted or the text is not a number; the shape then keeps its
    // own height. Otherwise it records the scaling for the fill below.
    double factor = 1.0;
    if (Window().GetCheck(ExactHeight) == 1) {
        utControlText text(Window(), Height);
        bool valid = false;
        const double height = ReadEditValue(text, nullptr, &valid);
        if (valid)
            factor = ScaleShapeToHeight(*m_grid, height);
    }
    if (fill) {
        // The inner rail is the one with the smaller area. The sign depends on the direction of
        // the contour, so absolute values are compared: 256 against -64 picks the second rail.
        const bool firstInner = std::fabs(rail1->ComputeSignedArea()) <= std::fabs(rail2->ComputeSignedArea());
        // This sweep is never built. It only serves to read the section's height at the inner
        // rail, at 0 for the first rail and 1 for the second. The grid has been scaled by now, so
        // that height is multiplied by the same factor to meet the shape's edge.
        shpTwoRailSweep ends(rail1, back1, rail2, back2, tolerance, cell, 0.3);
        if (!ends.IsInvalid() && ends.AddCrossSection(firstSection, 0, 0, smooth, smooth)) {
            const float height = float(ends.GetSections().front()->GetProfileHeight(firstInner ? 0.0 : 1.0) * factor);
            shpTwoRailSweep::FillInsideContour(firstInner ? rail1 : rail2, height, m_grid.get());
        }
    }
    // The manager gets a bare pointer; the form goes on owning the grid and reuses it for the next
    // build.
    models->SetPreviewOverlay(m_grid.get(), m_pendingMode, true);
    if (KorvaneCadDoc* job = GetDocument())
        job->InvalidateCadView(true);
    UpdateControls();
    return true;
}

bool ui2RailSweepForm::KeepShape()
{
    if (s_busy)
        return false;
    utWorkingFlag working(&s_busy);
    bool kept = false;
    if (m_grid && m_pendingMode >= 0)
        kept = CommitShapeGrid(GetModelManager(), *m_grid, m_pendingMode);
    // The mode is cleared even when the commit fails, so the return value is the only sign of
    // failure. A call while busy leaves the waiting shape as it is.
    m_pendingMode = -1;
    UpdateControls();
    return kept;
}

void ui2RailSweepForm::DiscardShape()
{
    if (s_busy)
        return;
    utWorkingFlag working(&s_busy);
    m_pendingMode = -1;
    KorvaneModelManager* models = GetModelManager();
    DiscardShapeGrid(models, m_grid.get());
    if (models) {
        if (KorvaneCadDoc* job = GetDocument())
            job->InvalidateCadView(true);
        UpdateControls();
    }
}

bool ui2RailSweepForm::MakeComponentOfShape()
{
    KorvaneModelManager* models = GetModelManager();
    if (!m_grid || m_pendingMode < 0 || !models || s_busy)
        return false;
    bool made = false;
    {
        // The flag is held through the name dialog, so nothing can rebuild or discard the shape
        // meanwhile. Its scope must end before DiscardShape below, which would otherwise return
        // without doing anything.
        utWorkingFlag working(&s_busy);
        std::string name = LoadStringId(TextComponentName);
        if (!IsKeyDown(kKeyShift)) {
            uiComponentNameDialog dialog(name);
            if (GetAppShell().RunModalDialog(dialog) != IDOK)
                return false; // the shape keeps waiting
            name = dialog.GetName();
        }
        // The mode is cast straight to cmCombineMode, so the values 0 and 2 set from the radios
        // have to match that type. A null result leaves the shape waiting.
        made = models->AddComponentFromRelief(m_grid.get(), cmCombineMode(m_pendingMode), true, name, false, nullptr,
                                              true, true) != nullptr;
    }
    if (made)
        DiscardShape();
    return made;
}

void ui2RailSweepForm::OnBeforeApply()
{
    // A waiting shape is committed first, because the reset that follows would wipe it.
    if (m_pendingMode >= 0)
        KeepShape();
    if (m_grid)
        m_grid->Reset(utFloatGrid::NoValue);
    m_pendingMode = -1;
}

void ui2RailSweepForm::OnAfterApply()
{
    if (m_grid)
        m_grid->Reset(utFloatGrid::NoValue);
    m_pendingMode = -1;
}

// --- Drawing ----------------------------------------------------------------------------------

bool ui2RailSweepForm::OnDraw(KorvaneCadDoc*, IKorvaneGraphicsView* view, bool before)
{
    const std::vector<kcCadObject*> objects = SelectedObjects(GetDocument());
    // Drawing happens only in the pass after the job's own, and the result is false on every path.
    if (before || !view || objects.size() < 2)
        return false;
    const Analysis a = AnalyseSelection();
    if (!a.railsValid)
        return false;
    const kdContour* rail1 = ContourOf(objects[0]);
    const kdContour* rail2 = ContourOf(objects[1]);
    const bool back1 = HasWindow() && Window().GetCheck(Reverse1) == 1;
    const bool back2 = HasWindow() && Window().GetCheck(Reverse2) == 1;
    if (a.sectionsValid) {
        // The view's pen colour is put back after the lines, so later drawing does not inherit
        // this one.
        const uint32_t kept = view->GetPenColour();
        view->SetPen(sweeprails::kChevronColour, false, true);
        // Dividing by 9 makes the ten lines run from 0 to 1 with both ends included. Each joins
        // equal fractions of the two rails' lengths, so a wrongly reversed rail shows as crossing
        // lines.
        for (int i = 0; i < 10; ++i) {
            const gePoint2 line[2] = {PointAlong(*rail1, i / 9.0, back1), PointAlong(*rail2, i / 9.0, back2)};
            view->DrawPolyline(line, 2, false);
        }
        view->SetPen(kept, false, true);
    }
    view->DrawMarker(PointAlong(*rail1, 0.0, back1), 3, sweeprails::Rgb(0, 0, 200), false, false, 0);
    view->DrawMarker(PointAlong(*rail2, 0.0, back2), 3, sweeprails::Rgb(200, 0, 0), false, false, 0);
    if (a.sectionsValid)
        for (size_t i = 2; i < objects.size(); ++i) {
            const kdContour* section = ContourOf(objects[i]);
            // The marker stands where the section is taken to begin, which is its end point when
            // it runs backward.
            const bool backward = IsBackwardSection(section);
            view->DrawMarker(Flat(backward ? section->EndPoint() : section->StartPoint()), 3,
                             sweeprails::Rgb(0, 0, 200), false, false, 0);
        }
    return false;
}
