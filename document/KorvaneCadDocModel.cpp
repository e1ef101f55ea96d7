// The job document's model commands: the composite's volume, a boundary vector around
// components, components made of the simulated material and over the material block, the cross
// section along a measured line, and the job's notes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmInstanceNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcFormNames.h"
#include "document/kcINotesDialog.h"
#include "document/kcdReliefLowering.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"

namespace {

// Carries out the job's model commands and edits its notes. The model commands work on reliefs
// borrowed from the model manager: the composite is read for volume, cross section and base
// origin, the working relief is rendered to trace a boundary, and the simulation relief or a
// snapshot of it becomes a component. Borrowed reliefs are shared state, so the working relief is
// emptied after use and the simulation relief is lowered only while it is being added. Results go
// to the document as contours, layer objects or component nodes, and a false return means that
// none was made.
constexpr const char* kNotesParameter = "Notes";
constexpr double kSamePointTolerance = 1e-6;

// The composite's height, stored, at every cell point of the grid, or no height where it has none;
// with difference the grid's own height less that, where both have one.
void TakeCompositeHeights(cmMeshModel& grid, const cmMeshModel& composite, bool difference)
{
    // This is a marker, not a height, so a subtraction must not use it: where either side has it,
    // the difference has it too.
    constexpr float none = utFloatGrid::NoValue;
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetColumns(); ++c) {
            // Going through world coordinates lets the two grids differ in origin and cell size.
            const gePoint2 point = grid.CellToWorld(c, r);
            const float model = composite.GetInterpolated(point.x, point.y);
            const float own = grid.Get(c, r);
            if (!difference)
                grid.SetHeight(c, r, model);
            else
                grid.SetHeight(c, r, model == none || own == none ? none : own - model);
        }
}

} // namespace

// -- Volume

std::string KorvaneCadDoc::GetModelVolumeText()
{
    // Without a manager or a composite the text is empty, which OnModelVolume takes as nothing to
    // show.
    const rlfDrawableRelief* composite = m_modelManager ? m_modelManager->GetCompositeRelief() : nullptr;
    if (!composite)
        return {};
    char text[160];
    std::snprintf(text, sizeof text, "The approximate volume of the composite model is %4.4f %s",
                  composite->GetVolume(), IsMetric() ? "cubic mm" : "cubic inches");
    return text;
}

void KorvaneCadDoc::OnModelVolume()
{
    const std::string text = GetModelVolumeText();
    if (!text.empty())
        ShowMessage(text);
}

// -- Boundary around components

bool KorvaneCadDoc::CreateComponentBoundary()
{
    if (!m_modelManager)
        return false;
    utWorkingFlag busy;
    std::vector<cmObjectNode*> selected;
    m_modelManager->GetSelectedNodes(selected, false);
    if (selected.empty()) {
        ShowMessageId(TextNoComponentForBoundary);
        return false;
    }
    std::unique_ptr<kdContourGroup> outline;
    {
        // The composite shows the working relief: it is rendered again (once) only when the
        // working relief held heights before, since it ends empty.
        cmCompositeUpdateLock lock(m_modelManager.get(), true, true);
        rlfDrawableRelief* working = m_modelManager->GetWorkingModel();
        if (!working)
            return false;
        if (!working->IsTransparent())
            m_modelManager->ClearWorkingModel();
        // The included flags are set for this one render; ExcludeAll clears them straight after,
        // so a later render of the working relief does not pick these nodes up.
        for (cmObjectNode* node : selected)
            node->SetIncluded(true);
        m_modelManager->RenderWorkingModel();
        m_modelManager->ExcludeAll();
        {
            // The inner block ends the progress window as soon as the outline is traced.
            std::unique_ptr<utProgressWindow> progress =
                CreateProgressWindow(LoadStringId(TextBoundaryProgress), true, false, 0);
            outline = working->CreateOutline(progress.get());
        }
        // The outline is an object of its own by now, so the shared relief can be emptied. This
        // comes before the outline is tested, so a failed or empty trace leaves no heights behind
        // either.
        working->Reset(utFloatGrid::NoValue);
        working->OnModified(false);
    }
    if (!outline || outline->GetCount() == 0)
        return false;
    // One contour is a plain vector; several stay together as one group object.
    const bool asGroup = outline->GetCount() > 1;
    // The count was taken beforehand because the outline is given away here; a null result is
    // reported as false.
    const bool made = AddContourGroup(std::move(outline), asGroup, true, UndoComponentBoundary, false, nullptr, -1,
                                      GUID::Null()) != nullptr;
    InvalidateCadView(true);
    return made;
}

// -- Component of the simulation

bool KorvaneCadDoc::CreateComponentFromSimulation()
{
    if (IsWorking() || !m_modelManager)
        return false;
    KorvaneModelManager& models = *m_modelManager;
    cmMeshModel* relief = models.GetSimulationRelief();
    if (!relief)
        return false;
    const bool ctrl = IsKeyDown(kKeyControl);
    const bool shift = IsKeyDown(kKeyShift);
    // With no key the simulation relief is used as it is. Shift takes the composite's heights at
    // the simulation's cells, Ctrl the simulation less the composite, and Ctrl wins when both are
    // held.
    if (ctrl || shift) {
        const rlfDrawableRelief* composite = models.GetCompositeRelief();
        // The heights are about to be overwritten, so the work moves to a snapshot; the last
        // condition also points relief at it, and the simulation itself stays untouched.
        if (!composite || !models.SnapshotSimulation() || !(relief = models.GetSimulationSnapshot()))
            return false;
        // With Ctrl, a simulated height of 4 over a composite height of 6 gives -2.
        TakeCompositeHeights(*relief, *composite, ctrl);
    }
    cmInstanceNode* node = nullptr;
    {
        // The component takes heights above the model's Z base; the simulation relief, lent as
        // it is, gets its own heights back on every way out of the add.
        kcdReliefLowering lowered(relief, static_cast<float>(models.GetModelZBase()));
        // The add has to run while the lowering object lives. With a Z base of 2, a height of 5 is
        // handed over as 3.
        node = models.AddComponentFromRelief(relief, cmCombineMode::Add, true, LoadStringId(TextSimulationComponent),
                                             false, nullptr, true, true);
    }
    return node != nullptr;
}

// -- Base component

bool KorvaneCadDoc::CreateBaseComponent()
{
    if (IsWorking() || !m_modelManager)
        return false;
    KorvaneModelManager& models = *m_modelManager;
    geBox3 box;
    int columns = 0, rows = 0;
    GetSimulationGrid(box, columns, rows, false, BaseComponentCells);
    // A grid needs at least two cells each way, and an unset box has no size to give it.
    if (box.isUnset() || columns < 2 || rows < 2)
        return false;
    auto relief = std::make_unique<cmMeshModel>(columns, rows, box.max.x - box.min.x, box.max.y - box.min.y);
    if (relief->IsEmpty())
        return false;
    const rlfDrawableRelief* composite = models.GetCompositeRelief();
    // The base takes the composite's origin so that both start at the same corner; without a
    // composite the box's lower corner serves. The size comes from the box in both cases.
    relief->SetOrigin(composite ? composite->GetOriginX() : static_cast<float>(box.min.x),
                      composite ? composite->GetOriginY() : static_cast<float>(box.min.y), 0.0f);
    // Zero is a real height, unlike the no-height marker, so the whole rectangle counts as part of
    // the component.
    relief->Reset(0.0f);

    const std::string name = LoadStringId(TextBaseComponent);
    cmInstanceNode* node =
        models.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, name, false, nullptr, false, false);
    if (!node)
        return false;
    // Until the preview is on its layer, deleting it takes the component out of the tree again.
    auto preview = std::make_unique<kcCadModelPreview>(node);
    node->SetPreviewId(preview->GetId());

    // Opened before the layer is looked up, so that a newly made layer and the component undo
    // together; both ways out below close it.
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoBaseComponent, true));
    kcCadLayer* layer = m_layers.FindLayerByName(name);
    if (!layer) {
        const auto& all = m_layers.GetLayers();
        // The new layer goes in front of the first ordinary one: with two system layers leading
        // the list, the index is 2. If there are only system layers, the search stops at the end
        // and the layer is appended.
        const auto firstOrdinary =
            std::find_if(all.begin(), all.end(), [](const kcCadLayer* l) { return !l->IsSystemLayer(); });
        umUndoList created;
        layer = m_layers.CreateLayer(name, static_cast<int32_t>(firstOrdinary - all.begin()), 0, false, true, false,
                                     &created);
        for (std::unique_ptr<umUndoRedoState>& record : created.Release())
            AddUndoState(std::move(record));
    }
    if (!layer || !layer->AddObject(std::move(preview), true)) {
        preview.reset(); // the component goes with it
        // Closing the batch and undoing it takes back a layer made just above; the undo runs only
        // when the closing state was accepted.
        if (AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoBaseComponent, false)))
            OnEditUndo();
        return false;
    }
    AddUndoState(std::make_unique<umComponentCreate>(UndoBaseComponent, node, false));
    AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoBaseComponent, false));
    SetModifiedFlag(true);
    InvalidateCadView(true);
    return true;
}

// -- Cross section

bool KorvaneCadDoc::CreateCrossSection(const gePoint2& start, const gePoint2& end)
{
    const gePoint2 line = end - start;
    const double length = line.length();
    // Written as a negated comparison so that a length that is not a number is refused along with
    // points that coincide.
    if (!(length >= kSamePointTolerance))
        return false;
    const rlfDrawableRelief* relief = m_modelManager ? m_modelManager->GetCompositeRelief() : nullptr;
    float lowest = 0, highest = 0;
    // Only the result matters here: it is false for a composite without heights, and the two
    // values are not used further.
    if (!relief || !relief->GetTrueMinMaxZ(lowest, highest)) {
        std::string text;
        if (!LookupString(TextNoModelForSection, text))
            text = kNoModelForSectionText;
        ShowMessage(text);
        return false;
    }
    const double step = relief->GetPixelSize();
    const gePoint2 direction = line * (1.0 / length);
    // The direction turned a quarter to the left: a line running along x, (1, 0), gives (0, 1), so
    // heights rise above it.
    const gePoint2 left{-direction.y, direction.x};
    // Rounded down, so no sample passes the end: length 10 with step 0.3 gives 33 samples, the
    // last at 9.9. A step of zero gives none, leaving a straight line.
    const int steps = step > 0 ? static_cast<int>(length / step) : 0;

    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D(start);
    for (int i = 1; i <= steps; ++i) {
        // Each point is worked out from the start, so rounding does not add up along the line.
        const gePoint2 point = start + direction * (i * step);
        int column = 0, row = 0;
        double fx = 0, fy = 0;
        relief->GetCellAndFraction(point.x, point.y, column, row, fx, fy);
        // The cell's own height is taken, without interpolation. Points off the model and cells
        // without a height count as 0 and lie on the line itself.
        float height = relief->PointIsOnModel(column, row) ? relief->Get(column, row) : 0.0f;
        if (height == utFloatGrid::NoValue)
            height = 0.0f;
        // On a line from (0, 0) along x, a height of 2 at distance 3 becomes the point (3, 2).
        contour->LineTo2D(point + left * height);
    }
    contour->LineTo2D(end);
    // Drops points within the job's tolerance; without a reduced contour the full one is kept.
    if (std::unique_ptr<kdContour> reduced = contour->CreateReduced(GetUnitsTolerance()))
        contour = std::move(reduced);

    auto vector = std::make_unique<kcCadContour>(std::move(contour));
    // Kept for the undo record, as the layer owns the vector after the move; it is used only when
    // the add succeeded.
    const kcCadContour* made = vector.get();
    kcCadLayer* layer = m_layers.GetActiveLayer();
    const bool added = layer && layer->AddObject(std::move(vector), true);
    if (added)
        AddUndoState(std::make_unique<umVectorCreateState>(UndoCrossSection, made));
    InvalidateCadView(true);
    return added;
}

// -- Notes

void KorvaneCadDoc::EditJobNotes()
{
    kcFormArguments arguments;
    arguments.document = this;
    std::unique_ptr<utTaskPanelDlg> form = MakeForm(kcForms::uiNotesDialog.className, arguments);
    // The cast gives null both for a form that could not be made and for one of another kind, and
    // the command then ends quietly.
    auto* dialog = dynamic_cast<kcINotesDialog*>(form.get());
    if (!dialog)
        return;
    const std::string notes = GetNotes();
    dialog->SetNotes(notes, m_noteRect);
    if (GetAppShell().RunModalDialog(*form) != IDOK)
        return;
    // Confirming without an edit must not mark the job as modified; the window rectangle is
    // remembered in either case.
    if (dialog->IsTextChanged()) {
        GetParameters().SetString(kNotesParameter, dialog->GetNotes());
        SetModifiedFlag(true);
    }
    m_noteRect = dialog->GetRect();
}
