/*
 * Joins the open vectors of the selection end to end within a tolerance and shows beforehand how
 * many open and closed vectors there are now and would be afterwards. Each change of the selection
 * or the tolerance runs a trial join on copies, which also decides whether the button is enabled.
 * The button collects the contours afresh, joins them with the same options and replaces the
 * changed sources in the document as one undo batch. A busy flag keeps the form's own changes to
 * the selection from starting another trial. The tolerance is held in the job's units but stored
 * in millimetres.
 */
#include "forms/drawing/JoinForm.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadObjectList.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourRejoiner.h"
#include "text/txtBlock.h"

namespace {

// The trial and the real join both take their options from here, so the counts shown match what
// the button does. The trial passes null for the group; the join passes the group of ids it will
// then take out of the document.
kdRejoinOptions JoinRejoinOptions(double tolerance, IEntityGroupGuidList* absorbed)
{
    kdRejoinOptions options;
    options.tolerance = tolerance;
    options.allowSameEnds = true;
    options.entityGroup = absorbed;
    return options;
}

// What the join needs to know of the source of an open contour: whether the contour that came
// back under its GUID is still the one that went in.
struct SourceShape {
    int spans = 0;
    gePoint3 start;
};

// All three tests are needed: a contour that has closed on itself may still have its old span
// count, and one that grew may still have its old start. A source of 3 spans that comes back open
// with 3 spans and the same start is untouched; with 5 spans it was joined.
bool JoinedAsItCame(const kdContour& contour, const SourceShape& source)
{
    return !contour.IsClosed() && contour.GetSpanCount() == source.spans && contour.StartPoint() == source.start;
}

// The contours of the selected objects on shown, unlocked layers, one or more an object, each
// carrying its object's GUID; dimensions, bitmaps and component previews give none. A vector's
// contour is copied directly, everything else gives what its own conversion gives.
std::vector<std::unique_ptr<kdContour>> SelectedJoinContours(KorvaneCadDoc& document)
{
    std::vector<std::unique_ptr<kdContour>> out;
    kcSelectionList& selection = document.GetSelection();
    out.reserve(static_cast<size_t>(selection.GetCount()));
    kcCadLayerManager& layers = document.GetLayers();
    const double tolerance = document.GetJoinTolerance();
    kdContourGroup converted(true);
    GUID layerId = GUID::Null();
    bool usable = true, first = true;
    for (kcCadObject* object : selection) {
        // The layer is looked up only when the id differs from the previous object's, which saves
        // a search for each object in a run on one layer. The first flag is needed because an
        // object's id could equal the null id the variable starts with, and its layer would then
        // never be checked.
        if (first || object->GetLayerId() != layerId) {
            first = false;
            layerId = object->GetLayerId();
            const kcCadLayer* layer = layers.FindLayerById(layerId);
            // An id for which no layer is found counts as usable.
            usable = !layer || (layer->IsVisible() && !layer->IsLocked());
        }
        if (!usable || object->IsNonVectorObject() || kcIsComponentPreview(object))
            continue;
        if (auto* vector = dynamic_cast<kcCadContour*>(object)) {
            const kdContour* contour = vector->GetContour();
            if (!contour || contour->IsEmpty())
                continue;
            // A copy is taken because the rejoiner takes over the contours it is given, while the
            // document's own must stay as they are, above all in a trial.
            std::unique_ptr<kdContour> copy = contour->Clone();
            if (!copy)
                continue;
            // Join finds the source object again by this id.
            copy->SetGuid(object->GetId());
            out.push_back(std::move(copy));
            continue;
        }
        // The group is emptied after each object, so it serves for the next one without mixing
        // their contours. One object may add several.
        object->AppendContours(converted, tolerance, nullptr);
        while (std::unique_ptr<kdContour> contour = converted.RemoveFirstContour())
            out.push_back(std::move(contour));
    }
    return out;
}

// Whether the selection holds a group or a text block.
bool HoldsGroupsOrTexts(const kcSelectionList& selection)
{
    for (const kcCadObject* object : selection)
        if (object->IsKindOf(CALVORA_CLASS(kcCadObjectGroup)) || object->IsKindOf(CALVORA_CLASS(txtBlock)))
            return true;
    return false;
}

std::string JoinCountText(int n) { return std::to_string(n); }

// The form's remembered setting: the tolerance in millimetres whatever the job's units.
template <class Tolerance, class Walk> void WalkJoinSettings(Tolerance& toleranceMM, Walk& walk)
{
    // Loading and saving both go through this line, so the key and the default cannot drift apart.
    // The value's type is a template parameter so that saving can pass a constant.
    walk.Double("ToleranceInMM", toleranceMM, JoinForm::kDefaultToleranceMM);
}

} // namespace

// Removes the objects with these ids from their layers and records the removal for undo. When
// nothing was taken, no undo state is added. The caller opens and closes the batch around it.
void TakeOutVectors(KorvaneCadDoc& document, const keEntityGroup& ids)
{
    std::vector<GUID> guids;
    guids.reserve(ids.GetCount());
    for (size_t i = 0; i < ids.GetCount(); ++i)
        guids.push_back(ids.GetGuid(i));
    // The selection holds pointers to objects, so it is emptied before any of them leave their
    // layers.
    document.ClearSelection();
    std::unique_ptr<kcCadObjectList> taken = document.GetLayers().TakeObjectsById(guids);
    if (taken && !taken->IsEmpty())
        document.AddUndoState(std::make_unique<umVectorDeleteState>(KorvaneCadDoc::UndoDeleteSelection, taken.get()));
}

// Uses up the contours it is given. With 4 open and 1 closed contour, and a rejoin that yields 1
// closed and 1 open, the result is 4 open and 1 closed before, 1 open and 2 closed after. On false
// the counts are only partly filled and must not be shown.
bool CountJoin(std::vector<std::unique_ptr<kdContour>> contours, double tolerance, JoinCounts& counts)
{
    counts = JoinCounts();
    kdContourRejoiner rejoiner;
    for (std::unique_ptr<kdContour>& contour : contours) {
        if (contour->IsClosed()) {
            ++counts.closedBefore;
            continue;
        }
        ++counts.openBefore;
        rejoiner.AddContour(std::move(contour));
    }
    // Closed contours never enter the rejoiner, so its closed count lacks them and they are
    // carried over here.
    counts.closedAfter = counts.closedBefore;
    // With nothing open there is nothing to join, which is a valid result with no open vectors
    // after, not a failure.
    if (counts.openBefore == 0)
        return true;
    if (!rejoiner.Rejoin(JoinRejoinOptions(tolerance, nullptr)))
        return false;
    counts.closedAfter += rejoiner.GetClosedCount();
    counts.openAfter = rejoiner.GetOpenCount();
    return true;
}

JoinForm::JoinForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("JoinForm");
    StartDrawingForm(*this, document, 0, this);
    MapCommand(Tolerance, utNotify::EditChange, [this] { RefreshCounts(); });
    MapCommand(JoinButton, [this] { Join(); });
    // Closing is ignored during a join, because Join goes on using the form's members when its
    // work is done.
    MapCommand(CloseButton, [this] {
        if (!m_busy)
            RemoveDrawingForm(*this);
    });
}

JoinForm::~JoinForm() { Detach(); }

bool JoinForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    double tolerance = kDefaultToleranceMM;
    utSettingsLoad walk(kSection);
    WalkJoinSettings(tolerance, walk);
    // Only a stored value that is no finite number is replaced. A finite one of 0 or less is kept
    // and shown, and leaves the button disabled.
    if (!std::isfinite(tolerance))
        tolerance = kDefaultToleranceMM;
    // The stored 25.4 mm becomes 1 in an inch job. This must come before the fields are written,
    // since the refresh below reads the tolerance back from its field.
    m_tolerance = IsMetric() ? tolerance : tolerance * kInchesPerMillimetre;
    UpdateData(false);
    Window().SetControlText(Units, LoadStringId(IsMetric() ? kMillimetresText : kInchesText));
    RefreshCounts();
    return true;
}

void JoinForm::DoDataExchange(utDataExchange& dx)
{
    if (dx.IsSaving()) {
        // A text that is no number leaves the tolerance as it was; a negative one stays negative.
        double tolerance = m_tolerance;
        if (ReadFormulaField(Window(), Tolerance, tolerance))
            m_tolerance = tolerance;
    } else
        WriteField(Window(), Tolerance, m_tolerance);
}

// The form changes the selection itself, when it drops groups and when it joins; without the busy
// test such a change could start a trial in the middle of that work.
void JoinForm::Changed()
{
    if (!m_busy && HasWindow())
        RefreshCounts();
}

void JoinForm::ClearCounts()
{
    // The fields are blanked instead of showing 0, so that having no result does not look like a
    // count.
    for (int id : {OpenNow, ClosedNow, OpenAfter, ClosedAfter})
        Window().SetControlText(id, "");
    Window().EnableControl(JoinButton, false);
}

// The trial run: reads the tolerance, cleans the selection, collects copies of its contours and
// counts what a join would give. Each way out without a result, once the form has a window and a
// document, leaves the fields blank and the button disabled.
void JoinForm::RefreshCounts()
{
    if (!HasWindow())
        return;
    UpdateData(true);
    // Written as a negated comparison so that a value that is no number is refused too; a test for
    // 0 or less would let it through.
    if (!(m_tolerance > 0)) {
        ClearCounts();
        return;
    }
    if (!m_document)
        return;
    kcSelectionList& selection = m_document->GetSelection();
    if (HoldsGroupsOrTexts(selection)) {
        // Groups and text blocks cannot be joined: they leave the selection at once.
        utWorkingFlag busy(&m_busy);
        int removed = selection.RemoveKindOf(CALVORA_CLASS(kcCadObjectGroup));
        removed += selection.RemoveKindOf(CALVORA_CLASS(txtBlock));
        if (removed > 0)
            m_document->InvalidateCadView(true);
    }
    std::vector<std::unique_ptr<kdContour>> contours = SelectedJoinContours(*m_document);
    if (contours.empty()) {
        // The message is for a selection in which no object gives a usable contour. An empty
        // selection is ordinary and only blanks the counts.
        if (!selection.IsEmpty())
            ShowMessageId(KorvaneCadDoc::TextNoVectors);
        ClearCounts();
        return;
    }
    JoinCounts counts;
    if (!CountJoin(std::move(contours), m_tolerance, counts)) {
        ClearCounts();
        return;
    }
    Window().SetControlText(OpenNow, JoinCountText(counts.openBefore));
    Window().SetControlText(ClosedNow, JoinCountText(counts.closedBefore));
    Window().SetControlText(OpenAfter, JoinCountText(counts.openAfter));
    Window().SetControlText(ClosedAfter, JoinCountText(counts.closedAfter));
    Window().EnableControl(JoinButton, counts.WouldChange());
}

// Does the join for real. It shares the collecting step and the options with the trial but none of
// its results, because the trial used up its contours.
void JoinForm::Join()
{
    if (m_busy)
        return;
    UpdateData(true);
    if (!(m_tolerance > 0)) {
        ClearCounts();
        return;
    }
    if (!m_document)
        return;
    std::vector<std::unique_ptr<kdContour>> contours = SelectedJoinContours(*m_document);
    if (contours.empty()) {
        if (!m_document->GetSelection().IsEmpty())
            ShowMessageId(KorvaneCadDoc::TextNoVectors);
        ClearCounts();
        return;
    }
    {
        // Held to the end of this block, so clearing the selection and editing the layers below do
        // not set off a refresh.
        utWorkingFlag busy(&m_busy);
        kdContourRejoiner rejoiner;
        std::map<GUID, SourceShape> sources;
        for (std::unique_ptr<kdContour>& contour : contours) {
            if (contour->IsClosed())
                continue; // closed vectors stay as they are
            // Recorded before the contour is moved into the rejoiner, after which it can no longer
            // be asked.
            sources[contour->GetGuid()] = {contour->GetSpanCount(), contour->StartPoint()};
            rejoiner.AddContour(std::move(contour));
        }
        keEntityGroup replaced;
        if (!sources.empty() && rejoiner.Rejoin(JoinRejoinOptions(m_tolerance, &replaced))) {
            // The contours a join changed keep the GUID of the source whose start they keep; the
            // ones that met nothing came back as they went in and are dropped with their sources
            // left alone.
            std::unique_ptr<kdContourGroup> results = rejoiner.DetachContours();
            kcCadLayerManager& layers = m_document->GetLayers();
            std::vector<std::unique_ptr<kcCadContour>> made;
            while (std::unique_ptr<kdContour> contour = results->RemoveFirstContour()) {
                const GUID id = contour->GetGuid();
                const auto source = sources.find(id);
                if (source != sources.end() && JoinedAsItCame(*contour, source->second))
                    continue;
                auto object = std::make_unique<kcCadContour>(std::move(contour));
                // The source must be looked up while it is still in its layer, so the attributes,
                // parameters and sheet are copied before the vectors are taken out. A result whose
                // id is null or not found goes onto the active sheet.
                if (const kcCadObject* first = id.IsNull() ? nullptr : layers.FindObjectDeep(id)) {
                    object->CopyAttributes(first);
                    object->CopyParameters(first, true, true);
                    object->SetSheetIndex(first->GetSheetIndex());
                    // The result is a new object, so the source whose id it kept has to go as
                    // well, along with the ids the rejoiner entered.
                    replaced.AddGuid(id);
                } else
                    object->SetSheetIndex(layers.GetActiveSheet());
                made.push_back(std::move(object));
            }
            m_document->ClearSelection();
            if (!made.empty()) {
                // Opens the batch that the matching state with false closes. The removal and the
                // creation are recorded between the two, so one undo step covers both.
                m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
                TakeOutVectors(*m_document, replaced);
                kcCadObjectList added(false);
                for (std::unique_ptr<kcCadContour>& object : made) {
                    // The object's own layer comes first and the active layer is the fallback.
                    kcCadLayer* layer = layers.FindLayerById(object->GetLayerId());
                    if (!layer)
                        layer = layers.GetActiveLayer();
                    if (!layer)
                        continue;
                    // The active layer may be a hidden one, and the result would then not be seen.
                    if (!layer->IsVisible())
                        layers.ShowLayer(layer);
                    // The plain pointer is kept because the object is moved into the layer in the
                    // next statement. Only objects the layer accepted reach the list for the undo
                    // record.
                    kcCadContour* placed = object.get();
                    if (layer->AddObject(std::move(object), false))
                        added.AddTail(placed);
                }
                if (!added.IsEmpty())
                    m_document->AddUndoState(std::make_unique<umVectorCreateState>(kUndoName, &added));
                // Added even when no object was placed, so that each opened batch is closed.
                m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
            }
        }
        m_document->InvalidateCadView(true);
    }
    // Stands outside the block so that the busy flag is already released, and works from the
    // selection as the join left it.
    RefreshCounts();
    // A tolerance of 0.5 in an inch job is stored as 12.7. The early returns above skip this, so a
    // tolerance that was refused is not remembered.
    const double toleranceMM = IsMetric() ? m_tolerance : m_tolerance * kMillimetresPerInch;
    utSettingsSave walk(kSection);
    WalkJoinSettings(toleranceMM, walk);
}
