/*
 * Works out where copies go and makes them by repeated pasting. The first functions are plain
 * arithmetic for block, circular and along-a-vector layouts, followed by helpers that read and
 * step fields. The pasting rests on a run object that opens an undo batch, copies the sources to
 * the clipboard, then pastes and moves one copy at a time; it closes the batch once, however the
 * run ends. The shared copy form checks its fields, asks about large counts and then hands over to
 * the actual copying.
 */
#include "forms/drawing/CopyPlacements.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/services/utDialogWindow.h"
#include "foundation/text/ExpressionEvaluator.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"

namespace {

constexpr double kSmallestAngle = 0.001;

} // namespace

// Rows run back and forth so that neighbours in the list are neighbours in the plane. Two rows of
// three with steps 10 and 5 give (0,0), (10,0), (20,0), (20,5), (10,5), (0,5). The first offset is
// zero, the place of the source itself.
std::vector<gePoint2> BlockCopyOffsets(int rows, int columns, double dx, double dy)
{
    std::vector<gePoint2> offsets;
    if (rows < 1 || columns < 1)
        return offsets;
    offsets.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const int k = j % 2 == 0 ? i : columns - 1 - i;
            offsets.push_back({k * dx, j * dy});
        }
    return offsets;
}

bool IsBlockCopyValid(int rows, int columns, bool spacingIsGaps, double xSpacing, double ySpacing)
{
    // Multiplied in 64 bits, as 50000 by 50000 would overflow an int. A single place is refused
    // because it would add no copy.
    if (rows < 1 || columns < 1 || static_cast<int64_t>(rows) * columns <= 1)
        return false;
    if (!std::isfinite(xSpacing) || !std::isfinite(ySpacing))
        return false;
    if (spacingIsGaps)
        return true;
    // A zero step would stack copies on one another, but it matters only in a direction with more
    // than one place. Gaps may be zero, and returned above.
    return (columns == 1 || xSpacing != 0) && (rows == 1 || ySpacing != 0);
}

double CircularCopyStep(double angle, int items, bool isTotal)
{
    if (items < 2 || !std::isfinite(angle) || std::fabs(angle) < kSmallestAngle)
        return 0;
    // A total angle is divided by the items, not by the spaces between them, so a full turn does
    // not put the last on the first: 360 over 4 gives steps of 90 at 0, 90, 180 and 270. The
    // result has the opposite sign to the typed angle, and 0 means there is nothing valid to do.
    return -(isTotal ? angle / items : angle);
}

geMatrix3 CircularCopyTransform(int item, double step, const gePoint2& centre, const gePoint2& boxCentre, bool rotate)
{
    const geMatrix3 rotation = geMatrix3::rotation(item * step, centre);
    if (rotate)
        return rotation;
    // Without rotation the objects keep their orientation and just the centre of their box travels
    // round. With the box at (10,0), a half turn about the origin moves it to (-10,0), so the
    // shift is (-20,0).
    const gePoint2 moved = rotation * boxCentre;
    return geMatrix3::translation({moved.x - boxCentre.x, moved.y - boxCentre.y});
}

kcCopiesAlong CountCopiesAlong(double length, bool closed, bool useDistance, double distance, bool evenSpacing,
                               int count)
{
    kcCopiesAlong copies;
    if (!std::isfinite(length) || length < 0)
        return copies;
    if (useDistance) {
        if (!(distance > 0) || !std::isfinite(distance))
            return copies;
        const double quotient = std::trunc(length / distance);
        // Beyond this no count is asked for or made.
        if (!(quotient < 1e15))
            return copies;
        int64_t n = static_cast<int64_t>(quotient);
        if (evenSpacing) {
            // Even spacing adjusts the step to fill the length. Length 11 at distance 4 fits twice
            // with 3 left, more than half a distance, so n becomes 3, the step 3.667 and an open
            // vector gets 4 copies. Without it the step stays 4 and the copies stand at 0, 4 and
            // 8.
            if (length - static_cast<double>(n) * distance > distance / 2)
                ++n;
            // With no whole step in the length, the length itself is the step, which avoids
            // dividing by zero.
            copies.step = n == 0 ? length : length / static_cast<double>(n);
        } else {
            copies.step = distance;
        }
        copies.count = n + 1;
        // On a closed vector the last copy would fall on the first, or closer to it than a full
        // step, so it is left out.
        if (closed && copies.count > 1)
            --copies.count;
    } else {
        copies.count = count < 1 ? 1 : count;
        if (copies.count == 1)
            copies.step = length;
        else
            copies.step = length / static_cast<double>(closed ? copies.count : copies.count - 1);
    }
    return copies;
}

std::vector<double> CopyPositionsAlong(double length, bool closed, bool useDistance, double distance, bool evenSpacing,
                                       int count)
{
    const kcCopiesAlong copies = CountCopiesAlong(length, closed, useDistance, distance, evenSpacing, count);
    std::vector<double> positions;
    positions.reserve(static_cast<size_t>(copies.count));
    for (int64_t i = 0; i < copies.count; ++i)
        positions.push_back(static_cast<double>(i) * copies.step);
    return positions;
}

bool ReadFormulaField(const utIDialogWindow& window, int id, double& value)
{
    std::string result, error;
    // Enter reaches the form as the text with a line feed at its end.
    std::string text = window.GetControlText(id);
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    if (!EvaluateExpression(text, result, error))
        return false;
    char* end = nullptr;
    const double read = std::strtod(result.c_str(), &end);
    if (end == result.c_str() || !std::isfinite(read))
        return false;
    // Written only after every check has passed, so a caller's value survives an empty, faulty or
    // infinite formula.
    value = read;
    return true;
}

int ReadCountField(utIDialogWindow& window, int id, int minimum)
{
    const utControlText text(window, id);
    const int count = ReadEditInt(text);
    // A count of 0 or less is replaced by the minimum, in the field as well, so that the user sees
    // the number used.
    if (count > 0)
        return count;
    window.SetControlText(id, std::to_string(minimum));
    return minimum;
}

bool StepCountField(utIDialogWindow& window, int id, int& count, int delta, int minimum)
{
    // The direction is reversed, as with a Windows up-down control, whose upper arrow sends a
    // negative delta. The count moves by one whatever the size of delta.
    const int next = delta < 1 ? count + 1 : count - 1;
    if (next < minimum)
        return false;
    count = next;
    window.SetControlText(id, std::to_string(next));
    return true;
}

bool ShowSelectionSize(utIDialogWindow& window, KorvaneCadDoc* document, int widthId, int heightId)
{
    if (!document || document->GetSelection().IsEmpty())
        return false;
    const geBox2 box = document->GetSelection().GetExtents();
    if (box.isUnset())
        return false;
    WriteField(window, widthId, box.width());
    WriteField(window, heightId, box.height());
    return true;
}

// fieldsValid is a reference because UpdateData may change it; a copy would hold the answer from
// before the fields were read.
bool ReadFieldsForAction(utTaskPanelDlg& form, bool busy, const bool& fieldsValid)
{
    if (busy)
        return false;
    form.UpdateData(true);
    if (!fieldsValid) {
        BeepRefused();
        return false;
    }
    return true;
}

void CopySelectionToPlaces(KorvaneCadDoc& document, int undoName, uint8_t* busy, utIDialogWindow* window, int places,
                           const std::function<geMatrix3(int)>& place, bool group, const gePoint2* anchor)
{
    kcSelectionList& selection = document.GetSelection();
    kcCadObjectList placed(false);
    // Each paste replaces the selection, so sources and copies are gathered here to be selected
    // together at the end.
    for (kcCadObject* object : selection)
        placed.AddTail(object);
    kcPasteCopyRun run(document, undoName, busy, window);
    if (run.BeginWithSelection()) {
        run.HoldLoop();
        // Starts at 1, since place 0 is where the sources already stand. Every paste comes from
        // the same clipboard contents, so place(i) is measured from the sources and not from the
        // previous copy.
        for (int i = 1; i < places; ++i) {
            if (!run.Paste(place(i)))
                break;
            for (kcCadObject* object : selection)
                placed.AddTail(object);
            // Cancelling ends the loop but does not stop the run: copies made so far stay and are
            // still grouped.
            if (!run.Progress(static_cast<int>(static_cast<double>(i) / places * 100)))
                break;
        }
        run.ReleaseLoop();
    }
    selection.Clear();
    selection.AppendList(placed, true);
    // A stopped run has already closed its undo batch, so grouping now would fall outside it.
    if (run.IsStopped())
        return;
    if (anchor)
        selection.GetRotationAnchor().SetPoint(*anchor);
    if (group)
        document.GroupSelection(document.GetCadView());
    run.End();
}

bool ConfirmCopyCount(int64_t copies)
{
    if (copies <= kCopiesWithoutAsking)
        return true;
    std::string text = LoadStringId(kManyCopiesText);
    const std::string marker = "%d";
    // The number is put in by hand because it has 64 bits, while %d formats an int.
    if (const size_t at = text.find(marker); at != std::string::npos)
        text.replace(at, marker.size(), std::to_string(copies));
    return ShowMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

utFormDisabledScope::utFormDisabledScope(utIDialogWindow* window) : m_window(window)
{
    if (!m_window)
        return;
    for (const utDialogChild& child : m_window->Children())
        if (child.id > 0 && m_window->IsControlEnabled(child.id)) {
            m_window->EnableControl(child.id, false);
            m_disabled.push_back(child.id);
        }
}

utFormDisabledScope::~utFormDisabledScope()
{
    if (m_window)
        for (int id : m_disabled)
            m_window->EnableControl(id, true);
}

kcPasteCopyRun::kcPasteCopyRun(KorvaneCadDoc& document, int undoName, uint8_t* busy, utIDialogWindow* window)
    : m_document(document), m_undoName(undoName), m_working(std::make_unique<utWorkingFlag>(busy, nullptr)),
      m_disabled(std::make_unique<utFormDisabledScope>(window))
{
}

// Closes the batch even when the caller returns early; both calls do nothing if already made.
kcPasteCopyRun::~kcPasteCopyRun()
{
    ReleaseLoop();
    End();
}

bool kcPasteCopyRun::AfterCopy(bool copied)
{
    if (!copied) {
        // The clipboard still holds what it held: pasting it would copy something else.
        End();
        m_stopped = true;
    }
    return copied;
}

bool kcPasteCopyRun::BeginWithSelection()
{
    m_document.AddUndoState(std::make_unique<umBatchUndoRedoState>(m_undoName, true));
    m_begun = true;
    return AfterCopy(m_document.CopySelection());
}

bool kcPasteCopyRun::BeginWithObjects(const kcCadObjectList& objects)
{
    m_document.AddUndoState(std::make_unique<umBatchUndoRedoState>(m_undoName, true));
    m_begun = true;
    return AfterCopy(m_document.CopyToClipboard(&objects));
}

// ReleaseLoop lets go in the reverse order, the progress bar before the update lock.
void kcPasteCopyRun::HoldLoop()
{
    if (!m_lock)
        m_lock = std::make_unique<cmCompositeUpdateLock>(m_document.GetModelManager(), true, true);
    if (!m_progress)
        m_progress = std::make_unique<uiProgressBar>(" ", true);
}

void kcPasteCopyRun::ReleaseLoop()
{
    m_progress.reset();
    m_lock.reset();
}

bool kcPasteCopyRun::Paste(const geMatrix3& matrix, bool ownLayers)
{
    if (m_stopped)
        return false;
    kcSelectionList& selection = m_document.GetSelection();
    // After a paste the selection is taken to be the new copy, so an empty one counts as failure
    // and stops the run for good.
    if (!m_document.DoEditPaste(ownLayers, true) || selection.IsEmpty()) {
        End();
        m_stopped = true;
        return false;
    }
    ++m_pastes;
    // Recorded before the transform is applied, while the copy is still where it was pasted.
    m_document.AddUndoState(std::make_unique<umVectorTransformState>(m_undoName, &selection, matrix));
    selection.TransformAll(matrix);
    return true;
}

bool kcPasteCopyRun::Progress(int percent)
{
    // Without a progress bar there is nothing to cancel, so the loop goes on.
    if (!m_progress)
        return true;
    m_progress->SetPercentProgress(percent);
    return !m_progress->IsCancelled();
}

void kcPasteCopyRun::End()
{
    // Closes only a batch that was opened, and only once, which lets failure paths, callers and
    // the destructor all call it.
    if (!m_begun || m_ended)
        return;
    m_ended = true;
    m_document.AddUndoState(std::make_unique<umBatchUndoRedoState>(m_undoName, false));
}

void uiSelectionCopyForm::Copy()
{
    // The order matters: the fields are read before the copy is judged or counted, and the user is
    // asked last, once the copy is known to be possible.
    if (!ReadFieldsForAction(*this, m_busy != 0, m_fieldsValid) || !IsCopyValid() || !ConfirmCopyCount(CopyCount()))
        return;
    RunCopy();
    // The copy's own selection changes came while the form was busy: the new size shown now.
    Changed();
    SaveSettings();
    GetAppShell().RefreshSelectionStatus();
    m_document->InvalidateCadView(true);
    FocusCadView(m_document);
}

void uiSelectionCopyForm::Changed()
{
    if (m_busy || !HasWindow())
        return;
    EnableControls(ShowSelectionSize(Window(), m_document, kSelectionWidth, kSelectionHeight));
}

void uiSelectionCopyForm::OnFieldChanged()
{
    // Edit changes that arrive while the dialog is still being filled are ignored, as reading then
    // would take in half-filled fields.
    if (m_initialised)
        ReadAndEnable();
}

void uiSelectionCopyForm::ReadAndEnable()
{
    UpdateData(true);
    EnableControls(m_document && !m_document->GetSelection().GetExtents().isUnset());
}

bool uiSelectionCopyForm::CanCopySelection()
{
    if (!m_document || !m_fieldsValid)
        return false;
    kcSelectionList& selection = m_document->GetSelection();
    return !selection.IsEmpty() && !selection.GetExtents().isUnset();
}
