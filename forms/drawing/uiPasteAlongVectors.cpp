/*
 * Repeats one object at computed steps along each chosen contour, as a single paste run. Apply
 * reads the fields, takes back its own previous result if that is still the newest undo state,
 * splits the selection into the object and the contours, and has the total confirmed before it
 * pastes. CountCopies and CopiesAlong have to measure a contour in the same way, because the
 * confirmed total comes from the first and the pasting from the second. While m_busy, the flag
 * handed to the run, is set, selection changes and the Close button are ignored.
 */
#include "forms/drawing/uiPasteAlongVectors.h"

#include <cmath>
#include <memory>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadObjectList.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CCircleForm.h"
#include "forms/drawing/CopyPlacements.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utStringTable.h"
#include "text/txtBaseCurve.h"

namespace {

double DefaultCircleDia() { return IsMetric() ? 2.5 : 0.1; }
double DefaultDistance() { return IsMetric() ? 25.0 : 1.0; }

// A length kept per unit; the bare key of older settings read while the unit's key is missing.
std::string UnitKey(const char* key) { return std::string(key) + (IsMetric() ? "MM" : "Inch"); }

// Length is deduced as double when loading and const double when saving, so the same rows serve
// both walks.
template <class Length, class Walk> void WalkLength(Walk& walk, const char* key, Length& length, double fallback)
{
    // The bare key comes first so that the unit's key, read into the same variable, wins when both
    // exist. A metric job reads "Distance" and then "DistanceMM". ReadOnly keeps the bare key out
    // of what is saved.
    walk.Double(key, length, {.def = fallback, .use = utKeyUse::ReadOnly});
    walk.Double(UnitKey(key), length);
}

// Groups may be nested to any depth. One child that is neither a contour nor such a group rules
// out the whole group, and so does an empty group.
bool IsVectorOrVectorGroup(kcCadObject* object)
{
    if (dynamic_cast<kcCadContour*>(object))
        return true;
    auto* group = dynamic_cast<kcCadObjectGroup*>(object);
    if (!group || group->GetChildCount() == 0)
        return false;
    for (kcCadObject* child : group->GetChildren())
        if (!IsVectorOrVectorGroup(child))
            return false;
    return true;
}

// The vector run backwards for the time of the scope, turned back on every way out.
class ReversedScope {
public:
    // m_reversed is set only when Reverse succeeded, so the destructor never turns a contour that
    // was left as it was.
    ReversedScope(kcCadContour& vector, bool reverse) : m_vector(vector), m_reversed(reverse && vector.Reverse()) {}
    ~ReversedScope()
    {
        if (m_reversed)
            m_vector.Reverse();
    }
    // A copy would turn the contour a second time on its way out and leave it backwards.
    ReversedScope(const ReversedScope&) = delete;
    ReversedScope& operator=(const ReversedScope&) = delete;

private:
    kcCadContour& m_vector;
    bool m_reversed;
};

} // namespace

// The form's remembered settings, in the order they are written.
template <class Self, class Walk> void uiPasteAlongVectors::WalkSettings(Self& self, Walk& walk)
{
    // m_reverse has no row here, so the reverse box starts unchecked each time the form is
    // created.
    walk.Bool("CopyObject", self.m_copyObject);
    WalkLength(walk, "CircleDia", self.m_circleDia, DefaultCircleDia());
    walk.Bool("UseDistance", self.m_useDistance);
    WalkLength(walk, "Distance", self.m_distance, DefaultDistance());
    walk.Bool("EvenSpacing", self.m_evenSpacing);
    walk.Int("NumCopies", self.m_numCopies);
    walk.Bool("AlignCopies", self.m_alignCopies);
    walk.Bool("CreateOnNewLayer", self.m_newLayer);
}

uiPasteAlongVectors::uiPasteAlongVectors(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiPasteAlongVectors");
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    // The negated comparison also catches NaN, which a plain "<= 0" would let through. Infinity
    // passes it and needs the second test.
    if (!(m_circleDia > 0) || !std::isfinite(m_circleDia))
        m_circleDia = DefaultCircleDia();
    if (!(m_distance > 0) || !std::isfinite(m_distance))
        m_distance = DefaultDistance();
    if (m_numCopies < 1)
        m_numCopies = 1;
    StartDrawingForm(*this, document, 0, this);

    // UpdateControls looks at m_copyObject and m_useDistance, not at the radio buttons, so the
    // window's state has to be taken over first.
    for (int id : {DistanceRadio, CountRadio, ObjectRadio, CircleRadio})
        MapCommand(id, [this] {
            UpdateData(true);
            UpdateControls();
        });
    MapCommand(CountSpin, utNotify::SpinUp, [this] { OnSpin(-1); });
    MapCommand(CountSpin, utNotify::SpinDown, [this] { OnSpin(1); });
    MapCommand(ApplyButton, [this] { Apply(); });
    MapCommand(CloseButton, [this] {
        // The run in Apply holds the addresses of m_busy and of the window, so the form must not
        // go away before the run ends.
        if (!m_busy)
            CloseDrawingForm(*this, m_document);
    });
}

uiPasteAlongVectors::~uiPasteAlongVectors() { Detach(); }

bool uiPasteAlongVectors::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    const std::string units = LoadStringId(IsMetric() ? kMillimetresText : kInchesText);
    Window().SetControlText(DistanceUnits, units);
    Window().SetControlText(CircleUnits, units);
    UpdateControls();
    return true;
}

void uiPasteAlongVectors::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& window = Window();
    if (dx.IsSaving()) {
        m_copyObject = window.GetCheck(ObjectRadio) != 0;
        m_useDistance = window.GetCheck(DistanceRadio) != 0;
        // Both lengths are read into locals and taken together. When either field is unreadable,
        // both members keep their earlier values and m_fieldsValid tells Apply to stop.
        double dia = m_circleDia, distance = m_distance;
        m_fieldsValid = ReadFormulaField(window, CircleDia, dia) && ReadFormulaField(window, Distance, distance);
        if (m_fieldsValid) {
            // A readable number that is zero or negative is replaced, and the field shows the
            // replacement: -3 in a metric job becomes 2.5.
            if (!(dia > 0)) {
                dia = DefaultCircleDia();
                WriteField(window, CircleDia, dia);
            }
            if (!(distance > 0)) {
                distance = DefaultDistance();
                WriteField(window, Distance, distance);
            }
            m_circleDia = dia;
            m_distance = distance;
        }
        m_numCopies = ReadCountField(window, NumCopies, 1);
        m_evenSpacing = window.GetCheck(EvenCheck) != 0;
        m_alignCopies = window.GetCheck(AlignCheck) != 0;
        m_newLayer = window.GetCheck(NewLayerCheck) != 0;
        m_reverse = window.GetCheck(ReverseCheck) != 0;
    } else {
        window.SetCheck(ObjectRadio, m_copyObject ? 1 : 0);
        window.SetCheck(CircleRadio, m_copyObject ? 0 : 1);
        window.SetCheck(DistanceRadio, m_useDistance ? 1 : 0);
        window.SetCheck(CountRadio, m_useDistance ? 0 : 1);
        WriteField(window, CircleDia, m_circleDia);
        WriteField(window, Distance, m_distance);
        window.SetControlText(NumCopies, std::to_string(m_numCopies));
        window.SetCheck(EvenCheck, m_evenSpacing ? 1 : 0);
        window.SetCheck(AlignCheck, m_alignCopies ? 1 : 0);
        window.SetCheck(NewLayerCheck, m_newLayer ? 1 : 0);
        window.SetCheck(ReverseCheck, m_reverse ? 1 : 0);
    }
}

// Order matters in object mode: the first selected object may be of any kind, and the ones after
// it must be vectors. A text followed by two contours is valid there but not in circle mode, where
// the first object is tested too.
bool uiPasteAlongVectors::IsSelectionValid() const
{
    if (!m_document)
        return false;
    kcSelectionList& selection = m_document->GetSelection();
    if (selection.IsEmpty() || (m_copyObject && selection.GetCount() < 2))
        return false;
    bool first = true;
    for (kcCadObject* object : selection) {
        if (!(first && m_copyObject) && !IsVectorOrVectorGroup(object))
            return false;
        first = false;
    }
    return true;
}

bool uiPasteAlongVectors::UpdateControls()
{
    utIDialogWindow& window = Window();
    window.EnableControl(ObjectLabel, m_copyObject);
    for (int id : {CircleLabel, CircleDia, CircleUnits})
        window.EnableControl(id, !m_copyObject);
    // The two source radio buttons are left alone even when the selection is invalid. With a
    // single contour selected, object mode is refused, and switching to the circle is what makes
    // the selection usable.
    const bool valid = IsSelectionValid();
    for (int id : {Caption, DistanceRadio, CountRadio, ApplyButton})
        window.EnableControl(id, valid);
    for (int id : {Distance, DistanceUnits, EvenCheck})
        window.EnableControl(id, valid && m_useDistance);
    for (int id : {NumCopies, CountSpin})
        window.EnableControl(id, valid && !m_useDistance);
    return true;
}

void uiPasteAlongVectors::Changed()
{
    if (m_busy || !HasWindow())
        return;
    // With another selection the next Apply is a new job, so it must add to the earlier copies
    // instead of replacing them.
    m_lastUndo = GUID{};
    UpdateControls();
}

void uiPasteAlongVectors::OnSpin(int delta) { StepCountField(Window(), NumCopies, m_numCopies, delta, 1); }

void uiPasteAlongVectors::Apply()
{
    if (!ReadFieldsForAction(*this, m_busy != 0, m_fieldsValid) || !m_document || !IsSelectionValid())
        return;
    kcSelectionList& selection = m_document->GetSelection();
    GUID newest{};
    // Any edit made since the last Apply has a newer id, and then the earlier copies stay.
    // Otherwise a spacing changed from 25 to 10 replaces the first result.
    if (!utUuidIsNil(m_lastUndo) && m_document->GetLastUndoStateId(newest) && newest == m_lastUndo) {
        m_document->OnEditUndo();
        m_lastUndo = GUID{};
        if (selection.IsEmpty())
            return;
    }

    // The object and the vectors.
    std::unique_ptr<kcCadObject> circle;
    // Only borrowed: it points at a document object or at circle, which therefore has to outlive
    // the run.
    kcCadObject* object = nullptr;
    std::vector<kcCadObject*> vectors;
    // The pointers are collected here because the selection is cleared before the pasting and
    // rebuilt from this list afterwards.
    for (kcCadObject* selected : selection)
        vectors.push_back(selected);
    if (m_copyObject) {
        object = vectors.front();
        vectors.erase(vectors.begin());
    } else {
        // Where the circle is built makes no difference, since each copy is moved relative to the
        // centre of its extents.
        circle = CCircleForm::CreateCircle(m_circleDia, {0, 0});
        object = circle.get();
    }
    if (!object)
        return;
    const geBox2 extents = object->GetExtents();
    if (extents.isUnset())
        return;
    const gePoint2 reference{(extents.min.x + extents.max.x) / 2, (extents.min.y + extents.max.y) / 2};

    int64_t total = 0;
    for (kcCadObject* vector : vectors)
        total += CountCopies(*vector);
    if (!ConfirmCopyCount(total))
        return;

    kcCadObjectList copied(false);
    copied.AddTail(object);
    {
        // The inner scope destroys the run before the controls are updated below. If it cannot
        // begin, the selection has not been touched yet.
        kcPasteCopyRun run(*m_document, kUndoName, &m_busy, HasWindow() ? &Window() : nullptr);
        if (!run.BeginWithObjects(copied))
            return;
        m_document->ClearSelection();
        // The layer is created after the run has begun, and its undo records go to the document,
        // so one undo removes the layer along with the copies.
        if (m_newLayer) {
            umUndoList created;
            kcCadLayerManager& layers = m_document->GetLayers();
            if (layers.CreateLayer(std::nullopt, -1, 0, true, true, false, &created))
                for (std::unique_ptr<umUndoRedoState>& record : created.Release())
                    m_document->AddUndoState(std::move(record));
        }
        for (kcCadObject* vector : vectors)
            if (!CopiesAlongObject(run, *vector, reference))
                break;
        run.End();
        m_document->ClearSelection();
        // The object goes back first, so that a repeated Apply finds the same roles. The circle is
        // not selected, as it never belonged to the document.
        if (m_copyObject)
            m_document->GetSelection().Add(object, true, true);
        for (kcCadObject* vector : vectors)
            m_document->GetSelection().Add(vector, true, true);
        m_document->GetSelection().NotifyChanged();
        m_document->InvalidateCadView(true);
        // Settings are remembered only here, after a run, so values that were typed but never
        // applied are forgotten.
        SaveSettings();
        // Read after End, so that the id is that of the finished step.
        m_document->GetLastUndoStateId(m_lastUndo);
    }
    UpdateControls();
    GetAppShell().RefreshSelectionStatus();
}

// The reverse option is left out because direction does not change a length. A group gives the sum
// of its children: two contours with six copies each count as 12. Unusable curves and other
// objects add nothing.
int64_t uiPasteAlongVectors::CountCopies(kcCadObject& object) const
{
    if (auto* vector = dynamic_cast<kcCadContour*>(&object)) {
        txtBaseCurve curve(vector->GetContour());
        if (!curve.IsUsable() || !curve.BuildPolyline())
            return 0;
        curve.ComputeLengths();
        return CountCopiesAlong(curve.GetTotalLength(), vector->IsClosed(), m_useDistance, m_distance, m_evenSpacing,
                                m_numCopies)
            .count;
    }
    int64_t total = 0;
    if (auto* group = dynamic_cast<kcCadObjectGroup*>(&object))
        for (kcCadObject* child : group->GetChildren())
            total += CountCopies(*child);
    return total;
}

// Walks a group depth first. A false from any contour passes up through every level and ends the
// loop in Apply as well.
bool uiPasteAlongVectors::CopiesAlongObject(kcPasteCopyRun& run, kcCadObject& object, const gePoint2& reference)
{
    if (auto* vector = dynamic_cast<kcCadContour*>(&object))
        return CopiesAlong(run, *vector, reference);
    if (auto* group = dynamic_cast<kcCadObjectGroup*>(&object))
        for (kcCadObject* child : group->GetChildren())
            if (!CopiesAlongObject(run, *child, reference))
                return false;
    return true;
}

bool uiPasteAlongVectors::CopiesAlong(kcPasteCopyRun& run, kcCadContour& vector, const gePoint2& reference)
{
    // Declared before the curve, so that the curve is built from the reversed contour and is gone
    // before the contour is turned back.
    const ReversedScope reversed(vector, m_reverse);
    txtBaseCurve curve(vector.GetContour());
    // A contour that gives no usable curve is skipped, and true lets the next one go on.
    if (!curve.IsUsable() || !curve.BuildPolyline())
        return true;
    curve.ComputeLengths();
    const kcCopiesAlong copies = CountCopiesAlong(curve.GetTotalLength(), vector.IsClosed(), m_useDistance, m_distance,
                                                  m_evenSpacing, m_numCopies);
    if (copies.count == 0)
        return false;
    run.HoldLoop();
    txtCurveCursor cursor;
    cursor.Init(&curve, 0, 0);
    bool pasted = true;
    for (int64_t i = 0; i < copies.count; ++i) {
        // The position is worked out from the index, not added up, so rounding errors do not grow.
        // With a step of 25 the copies stand at 0, 25 and 50.
        cursor.Restart(static_cast<double>(i) * copies.step, 0);
        const gePoint2 point = cursor.GetPoint();
        // Brings the reference onto the curve: with the reference at (20, 5) and the curve point
        // at (100, 50) the copy moves by (80, 45).
        geMatrix3 matrix = geMatrix3::translation({point.x - reference.x, point.y - reference.y});
        if (m_alignCopies) {
            // The normal is on the left of the direction of travel.
            const gePoint2 normal = cursor.GetNormal();
            // The arctangent gives the angle of travel, and 90 is taken off so that an object
            // drawn upright points along the vector. Travel straight up has the normal (-1, 0) and
            // gives 90 - 90 = 0, no turn; travel to the right has (0, 1) and gives -90.
            const double degrees = std::atan2(-normal.x, normal.y) * 180 / M_PI - 90;
            // The turn is about the object's original centre, so it has to act before the move.
            // The other way round, the copy would swing away from the curve.
            matrix = matrix * geMatrix3::rotation(degrees, reference);
        }
        if (!run.Paste(matrix, !m_newLayer)) {
            pasted = false;
            break;
        }
        // Divided as doubles, since integer division would give 0 throughout: copy index 3 of 12
        // reports 25.
        if (!run.Progress(static_cast<int>(static_cast<double>(i) / static_cast<double>(copies.count) * 100)))
            break;
    }
    // The loop is left only by break, so this always matches the HoldLoop above.
    run.ReleaseLoop();
    return pasted;
}

void uiPasteAlongVectors::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
}
