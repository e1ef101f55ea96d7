#pragma once
// Where the copy forms put their copies, and the paste run they share.
//
// The places are plain functions: the block copy's offsets in serpentine order, the circular
// copy's angular step and matrices, and the distances along a vector at which the copies along
// vectors go. The paste run is the loop around them: the selection copied once to the clipboard,
// pasted for every further place and moved there, the whole run one undo step under one name,
// the form disabled and the application busy meanwhile, a progress window whose Cancel keeps the
// copies made so far.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cad/kcCadObjectList.h"
#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePoint.h"

class KorvaneCadDoc;
class cmCompositeUpdateLock;
class uiProgressBar;
class utIDialogWindow;
class utTaskPanelDlg;
class utWorkingFlag;

// More copies than this are made only after the user agrees.
inline constexpr int64_t kCopiesWithoutAsking = 10000;
// The question asked then (Yes goes on).
inline constexpr unsigned kManyCopiesText = 142420;

// The offsets of a rows x columns array, row by row, rising columns in even rows and falling in
// odd ones; the first is (0, 0), the source objects' own place. Empty for a count below 1.
std::vector<gePoint2> BlockCopyOffsets(int rows, int columns, double dx, double dy);
// Whether such an array makes copies: more than one place, and with centre distances no zero
// spacing in a direction that holds several copies. Counted in 64 bits.
bool IsBlockCopyValid(int rows, int columns, bool spacingIsGaps, double xSpacing, double ySpacing);

// The angle in degrees from one item to the next: negative (clockwise) for a positive angle; the
// total shared by all items (not by the gaps) when isTotal. 0 for fewer than 2 items or an angle
// below 0.001 degrees in size.
double CircularCopyStep(double angle, int items, bool isTotal);
// The matrix of item i: the rotation by i steps about the centre, or without rotate the
// translation that carries the box centre to its rotated place.
geMatrix3 CircularCopyTransform(int item, double step, const gePoint2& centre, const gePoint2& boxCentre, bool rotate);

// The copies along a vector of the length: how many, and the distance from one to the next.
// Distance mode: n = L / d truncated, with even spacing one more when the remainder exceeds d / 2
// and the step L / n; n + 1 copies, one less on a closed vector with more than one. Count mode:
// count copies (at least 1), the step L / (count - 1) open and L / count closed. No copies for a
// distance not above 0 or a length that is no number. Counted in 64 bits; nothing is allocated.
struct kcCopiesAlong {
    int64_t count = 0;
    double step = 0;
};
kcCopiesAlong CountCopiesAlong(double length, bool closed, bool useDistance, double distance, bool evenSpacing,
                               int count);
// The distances of those copies from the vector's start (for a count a caller has accepted).
std::vector<double> CopyPositionsAlong(double length, bool closed, bool useDistance, double distance, bool evenSpacing,
                                       int count);

// The value of a number field that may hold a formula; false (value untouched) for an empty
// field, a formula that fails, or a result that is no finite number.
bool ReadFormulaField(const utIDialogWindow& window, int id, double& value);

// A count field: 0 or less reads as the minimum, which is written back.
int ReadCountField(utIDialogWindow& window, int id, int minimum);
// A spin step of a count field: a delta below 1 adds one, any other removes one; a result below
// the minimum is ignored (false), otherwise it is stored and written into the field.
bool StepCountField(utIDialogWindow& window, int id, int& count, int delta, int minimum);
// The size of the selection's box into the two fields when it has one; whether it has.
bool ShowSelectionSize(utIDialogWindow& window, KorvaneCadDoc* document, int widthId, int heightId);

// The start of a copy form's main action: false while busy; otherwise the fields read, and false
// with a beep when the reading left fieldsValid false (a formula that fails, no finite number).
bool ReadFieldsForAction(utTaskPanelDlg& form, bool busy, const bool& fieldsValid);

// The block and circular copies: the selection copied to places 1 to places - 1 (place 0 is the
// source), each paste moved by place(i), as one undo step; the progress is i / places. Then the
// sources and copies selected, the rotation anchor set when given and the selection grouped when
// asked. A refused clipboard or an empty paste ends it with what was made, ungrouped.
void CopySelectionToPlaces(KorvaneCadDoc& document, int undoName, uint8_t* busy, utIDialogWindow* window, int places,
                           const std::function<geMatrix3(int)>& place, bool group, const gePoint2* anchor);

// Above kCopiesWithoutAsking copies the user is asked; false when the answer is No.
bool ConfirmCopyCount(int64_t copies);

// The controls of a form disabled for the time of the scope, enabled again when it ends (only
// those that were enabled).
class utFormDisabledScope {
public:
    explicit utFormDisabledScope(utIDialogWindow* window);
    ~utFormDisabledScope();
    utFormDisabledScope(const utFormDisabledScope&) = delete;
    utFormDisabledScope& operator=(const utFormDisabledScope&) = delete;

private:
    utIDialogWindow* m_window;
    std::vector<int> m_disabled;
};

// One run of pastes. Begin opens the undo batch and puts what is to be copied on the clipboard;
// each Paste puts the clipboard's objects into the job and moves them by the matrix; End closes
// the batch once (the destructor does when nothing else did).
class kcPasteCopyRun {
public:
    // busy is the form's flag (set for the run), window the form's controls (disabled).
    kcPasteCopyRun(KorvaneCadDoc& document, int undoName, uint8_t* busy, utIDialogWindow* window);
    ~kcPasteCopyRun();
    kcPasteCopyRun(const kcPasteCopyRun&) = delete;
    kcPasteCopyRun& operator=(const kcPasteCopyRun&) = delete;

    // The batch begun and the selection (or the objects) on the clipboard. False when the
    // clipboard refused: the batch is closed then and nothing may be pasted, since the clipboard
    // still holds whatever it held before.
    bool BeginWithSelection();
    bool BeginWithObjects(const kcCadObjectList& objects);
    // The composite updates held back and the progress window shown until ReleaseLoop.
    void HoldLoop();
    void ReleaseLoop();
    // One paste onto the objects' own layers (ownLayers), moved by the matrix with its own record;
    // the pasted objects are the selection then. False when the paste gave nothing: the batch is
    // closed and the run stopped.
    bool Paste(const geMatrix3& matrix, bool ownLayers = true);
    // The progress; false when Cancel was pressed.
    bool Progress(int percent);
    // The batch's end marker, once.
    void End();
    bool IsStopped() const { return m_stopped; }
    int GetPasteCount() const { return m_pastes; }

private:
    bool AfterCopy(bool copied);

    KorvaneCadDoc& m_document;
    int m_undoName;
    std::unique_ptr<utWorkingFlag> m_working;
    std::unique_ptr<utFormDisabledScope> m_disabled;
    std::unique_ptr<cmCompositeUpdateLock> m_lock;
    std::unique_ptr<uiProgressBar> m_progress;
    bool m_begun = false;
    bool m_ended = false;
    bool m_stopped = false;
    int m_pastes = 0;
};

// The base of the block and circular copy forms: a form over the selection that shows its size
// (1012 and 1013), re-reads its fields and applies its enable rule on every change, and copies the
// selection with its Copy button. The derived form gives the rule, the count, the copy and its
// settings.
class uiSelectionCopyForm : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    static constexpr int kSelectionWidth = 1012, kSelectionHeight = 1013;

    explicit uiSelectionCopyForm(KorvaneCadDoc* document) : m_document(document) {}

    // The copy button: nothing while busy; the fields read (a field that is no number refuses
    // with a beep); nothing for a copy that is not valid or a count the user declines; then the
    // copy, the settings, the status bar, the view and its focus.
    void Copy();
    // The enable rule; hasBox tells whether the selection has a box.
    virtual void EnableControls(bool hasBox) = 0;
    virtual bool IsCopyValid() = 0;
    bool IsBusy() const { return m_busy != 0; }

protected:
    // The selection's size shown and the enable rule (nothing while a copy runs).
    void Changed() override;
    // A field changed: read again and the enable rule (nothing before initialisation).
    void OnFieldChanged();
    void ReadAndEnable();
    // A job, valid fields and a selection with a box.
    bool CanCopySelection();
    virtual int64_t CopyCount() const = 0;
    virtual void RunCopy() = 0;
    virtual void SaveSettings() const = 0;

    KorvaneCadDoc* m_document;
    bool m_fieldsValid = true;
    bool m_initialised = false;
    uint8_t m_busy = 0;
};
