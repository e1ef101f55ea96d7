/*
 * Draws a boundary around the selected vectors, or around the selected components when the form is
 * made in component mode. Calculate reads the fields, takes the source contours from
 * SourceContours, has BoundaryOf wrap them and, if asked, OffsetOutwards push the result out, then
 * adds it to the document as one undo step and selects it. Each stage hands on a contour group it
 * owns, and a null group means failure, which Calculate turns into a message. The options live in
 * members that are loaded in the constructor and saved after a successful run and again in the
 * destructor.
 */
#include "forms/drawing/uiVectorBoundaryForm.h"

#include <cmath>
#include <utility>
#include <vector>

#include "app/KorvaneApp.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadObjectList.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/umDocumentUndoStates.h"
#include "document/umUndoRedoManager.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/GroupBoundaries.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourTree.h"

namespace {

constexpr unsigned kBoundaryNoVectorsText = 102, kBoundaryOutliningText = 803, kBoundaryNoComponentsText = 806;
constexpr unsigned kBoundaryNoneText = 1009, kBoundaryNoOffsetText = 1010;
constexpr unsigned kBoundaryMessageBox = 128;
// The gap bridged with Ctrl held, in tolerances of the first contour.
constexpr double kGapTolerances = 10.0;
constexpr int kOutlineAnimationMs = 1000;

} // namespace

// The form's remembered settings, in the order they are written. A distance that is not a number
// reads as none.
template <class Self, class Walk> void uiVectorBoundaryForm::WalkSettings(Self& self, Walk& walk)
{
    // One walk serves both loading and saving, so a key added here is read and written alike.
    walk.Bool("OffsetBoundary", self.m_offsetBoundary, true);
    walk.Double("OffsetDistance", self.m_offsetDistance, {.def = 0.0, .valid = utFinite});
    walk.Bool("ConvexBoundary", self.m_convexBoundary, false);
}

uiVectorBoundaryForm::uiVectorBoundaryForm(KorvaneCadDoc* document, bool componentMode)
    : m_document(document), m_componentMode(componentMode)
{
    DeclareFormClass("uiVectorBoundaryForm");
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    // The distance is kept as a size without sign, here and in DoDataExchange: a stored -2.5
    // becomes 2.5.
    m_offsetDistance = std::fabs(m_offsetDistance);
    KorvaneApp::AddFormAccelerators(*this);
    // The exchange must come first, because UpdateControls enables the distance field from the
    // member and not from the check box.
    MapCommand(OffsetCheck, [this] {
        UpdateData(true);
        UpdateControls();
    });
    MapCommand(CalculateButton, [this] { Calculate(); });
    MapCommand(CloseButton, [this] {
        // The destructor saves the members, not the window's contents, so the fields are read
        // before the form is removed.
        UpdateData(true);
        RemoveDrawingForm(*this);
    });
}

uiVectorBoundaryForm::~uiVectorBoundaryForm() { SaveSettings(); }

bool uiVectorBoundaryForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    Window().SetControlText(Units, LoadStringId(IsMetric() ? kMillimetresText : kInchesText));
    UpdateControls();
    return true;
}

void uiVectorBoundaryForm::DoDataExchange(utDataExchange& dx)
{
    dx.Check(OffsetCheck, m_offsetBoundary);
    dx.Check(ConvexCheck, m_convexBoundary);
    if (dx.IsSaving()) {
        // A text that is no number leaves the distance as it was.
        double distance = m_offsetDistance;
        if (ReadFormulaField(Window(), Distance, distance))
            m_offsetDistance = std::fabs(distance);
    } else
        WriteField(Window(), Distance, m_offsetDistance);
}

bool uiVectorBoundaryForm::UpdateControls()
{
    // Calculate disables these controls while it works and relies on this call to bring them back.
    for (int id : {OffsetCheck, ConvexCheck, CalculateButton, CloseButton})
        Window().EnableControl(id, true);
    Window().EnableControl(Distance, m_offsetBoundary);
    return true;
}

void uiVectorBoundaryForm::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
}

// The result is null when there is nothing to wrap or no single hull is found. The gap counts only
// for an outline that is not convex; when that outline is missing or empty, the convex hull takes
// its place.
std::unique_ptr<kdContourGroup> uiVectorBoundaryForm::BoundaryOf(const kdContourGroup& group, bool convex, double gap)
{
    if (group.IsEmpty())
        return nullptr;
    if (!convex) {
        std::unique_ptr<kdContourGroup> outline =
            gap > 0 ? OffsetBoundaryOfGroup(&group, gap, nullptr) : BoundaryOfGroup(&group, true);
        if (outline && !outline->IsEmpty())
            return outline;
    }
    std::unique_ptr<kdContourGroup> hull = BoundaryOfGroup(&group, false);
    // One hull around everything, or none.
    if (!hull || hull->GetCount() != 1)
        return nullptr;
    return hull;
}

// All or nothing: if one contour cannot be offset the whole result is null, so a boundary is never
// returned with parts missing.
std::unique_ptr<kdContourGroup> uiVectorBoundaryForm::OffsetOutwards(const kdContourGroup& boundary, double distance)
{
    // The same small length in either unit: 0.001 mm is about 0.00004 inch.
    const double tolerance = IsMetric() ? 0.001 : 0.00004;
    auto gathered = std::make_unique<kdContourGroup>(true);
    for (const kdContour* contour : boundary.GetContourList()) {
        // Each contour is offset in a group of its own, so neighbouring contours do not take part
        // in each other's offset. The copy leaves the caller's boundary untouched.
        kdContourGroup one(true);
        std::unique_ptr<kdContour> copy = contour->Clone();
        if (!copy || !one.AddContour(std::move(copy)))
            return nullptr;
        std::unique_ptr<kdContourGroup> offset =
            one.CreateOffset(distance, 0, 1, true, false, nullptr, false, false, nullptr, nullptr);
        if (!offset || offset->IsEmpty())
            return nullptr;
        // An offset may come back as several nested contours; the tree sorts them by nesting so
        // that only the outermost are kept.
        const kdContourTree tree(offset.get(), false, false, tolerance, nullptr);
        std::unique_ptr<kdContourGroup> outer = tree.HasFailed() ? nullptr : tree.CreateTopLevelGroup();
        if (!outer)
            return nullptr;
        // Ownership moves over one contour at a time until the group is empty and hands back null.
        while (std::unique_ptr<kdContour> kept = outer->RemoveFirstContour())
            gathered->AddContour(std::move(kept));
    }
    return gathered;
}

std::unique_ptr<kdContourGroup> uiVectorBoundaryForm::SourceContours()
{
    if (!m_componentMode) {
        keEntityGroup objects(m_document, true, true);
        if (objects.GetCount() == 0)
            return nullptr;
        return m_document->ContoursFromGroup(&objects, false, false, false, nullptr, nullptr);
    }
    KorvaneModelManager* models = m_document->GetModelManager();
    if (!models)
        return nullptr;
    std::vector<cmObjectNode*> nodes;
    models->GetSelectedNodes(nodes, false);
    if (nodes.empty())
        return nullptr;
    // The included marks are raised just for this render and dropped right after it, so that the
    // working model is built from the selected components.
    for (cmObjectNode* node : nodes)
        node->SetIncluded(true);
    models->ClearWorkingModel();
    models->RenderWorkingModel();
    for (cmObjectNode* node : nodes)
        node->SetIncluded(false);
    std::unique_ptr<kdContourGroup> outline;
    if (rlfDrawableRelief* working = models->GetWorkingModel()) {
        std::unique_ptr<utProgressWindow> progress =
            CreateProgressWindow(LoadStringId(kBoundaryOutliningText), true, true, kOutlineAnimationMs);
        outline = working->CreateOutline(progress.get());
    }
    // The working model is only scratch space here, so it is emptied again once the outline has
    // been taken, whether or not there was one.
    models->ClearWorkingModel();
    // An empty outline becomes null so that Calculate reports missing components (806). Vector
    // contours are not checked this way: an empty group goes on to BoundaryOf and ends as no
    // boundary (1009).
    if (outline && outline->IsEmpty())
        outline.reset();
    return outline;
}

void uiVectorBoundaryForm::Calculate()
{
    if (!m_document)
        return;
    // Ctrl is read before anything slow starts, so letting go of it during the outlining makes no
    // difference.
    const bool ctrl = IsKeyDown(kKeyControl);
    UpdateData(true);
    for (int id : {OffsetCheck, Distance, ConvexCheck, CalculateButton, CloseButton})
        Window().EnableControl(id, false);
    // The work sits in a lambda so that each early return still reaches UpdateControls below,
    // which enables the controls again.
    [&] {
        std::unique_ptr<kdContourGroup> sources = SourceContours();
        if (!sources) {
            ShowMessageId(m_componentMode ? kBoundaryNoComponentsText : kBoundaryNoVectorsText, kBoundaryMessageBox);
            return;
        }
        // With Ctrl held and a first contour of tolerance 0.01, the gap is 10 * 0.01 = 0.1;
        // without Ctrl it is 0, which selects the plain outline.
        const double gap =
            ctrl && !sources->IsEmpty() ? kGapTolerances * sources->GetContourList().front()->GetTolerance() : 0.0;
        std::unique_ptr<kdContourGroup> boundary = BoundaryOf(*sources, m_convexBoundary, gap);
        sources.reset();
        if (!boundary) {
            ShowMessageId(kBoundaryNoneText, kBoundaryMessageBox);
            return;
        }
        // A distance of 0 counts as no offset, and the boundary is used as it is.
        if (m_offsetBoundary && m_offsetDistance != 0) {
            boundary = OffsetOutwards(*boundary, m_offsetDistance);
            if (!boundary) {
                ShowMessageId(kBoundaryNoOffsetText, kBoundaryMessageBox);
                return;
            }
        }
        // The states flagged true and false open and close the batch, so everything between them
        // undoes together. The selection state is added before the selection is cleared.
        m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
        m_document->AddUndoState(std::make_unique<umSelectionState>(kUndoName, m_document));
        m_document->ClearSelection();
        kcCadObjectList made(false);
        m_document->AddContourGroup(std::move(boundary), false, true, kVectorUndoName, false, &made, -1, GUID::Null());
        // The selection was cleared above, so after this it holds only what was made, and an empty
        // selection means that nothing was added.
        m_document->GetSelection().AppendList(made, true);
        m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
        // An empty result leaves no undo step.
        if (m_document->GetSelection().IsEmpty())
            m_document->GetUndoManager().PopLastState();
        else
            SaveSettings();
        m_document->InvalidateCadView(true);
    }();
    UpdateControls();
}
