#pragma once
// The steps every drawing and modelling form takes around its base (uiDrawingPanelDialog), as plain
// functions the forms call, so that each form states only its own values (tool name, select mode,
// undo names).
//
// The order of a form's life:
// - opening: a document command makes the form through its factory, clears the drawing toolbox's
//   command groups (the form sets its clear-toolbox flag) and shows it with its template, caption
//   and icon (KorvaneCadDoc::OpenForm);
// - constructor: the form's settings read, then StartDrawingForm (the clear-toolbox flag, the
//   select tool in the form's mode, the selection monitor attached, the application's shortcuts);
// - window initialisation of a form that drives a tool: InitToolForm, after the base's;
// - closing: CloseDrawingForm (the close button, Esc or a right click in the tool);
// - destructor: EndToolForm, which switches to the select tool only while the form's own tool is
//   active, so a form replaced by another does not undo the new form's tool.
//
// Objects: AddNewObject puts a shape into the active layer with one creation record;
// ReplaceObject swaps an edited object for its rebuilt shape as one undo step (batch begin, the
// old object's delete record, the old object removed, the new one's creation record, the new
// object added to the old one's layer, batch end), the new one keeping the old GUID and
// attributes.

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/services/utControlText.h"
#include "foundation/services/utDialogWindow.h"
#include "foundation/settings/utEditValue.h"

class KorvaneCadDoc;
class kcCadObject;
class kcSelectionMonitor;
class utTaskPanelDlg;
class utToolboxForm;

// Undo names of the shape forms: a replaced shape.
inline constexpr int kReplaceShapeUndoName = 342;
// Button 1's two captions.
inline constexpr unsigned kApplyText = 340, kCreateText = 341;
// The unit labels.
inline constexpr unsigned kMillimetresText = 125, kInchesText = 126;

// The number of a field, and a value written in job units with the default precision.
double ReadField(utIDialogWindow& window, int id);
int ReadFieldInt(utIDialogWindow& window, int id);
void WriteField(utIDialogWindow& window, int id, double value);
// The value with one decimal ("50.0").
void WriteFieldOneDecimal(utIDialogWindow& window, int id, double value);

// A refused main action: 2000 Hz for 250 ms.
void BeepRefused();

// The constructor's steps after the settings were read. Without a job nothing but the flag.
void StartDrawingForm(utTaskPanelDlg& form, KorvaneCadDoc* document, int selectMode, kcSelectionMonitor* monitor);

// What InitToolForm needs of the form, in the order it runs them.
struct uiToolFormInit {
    std::vector<int> unitLabels;          // get string 125 or 126
    std::function<void()> updateControls; // the form's UpdateControls
    std::function<void()> writeValues;    // the values into the fields (may be empty)
    std::string_view toolName;
    // Whether the form can edit the selection, and its selection-changed handler that loads it.
    std::function<bool()> canEditSelection;
    std::function<void()> loadSelection;
};
// The unit labels, the controls, the values, the tool activated, the selection taken over or
// cleared, the focus to the 2D view. Without a job only the first three.
void InitToolForm(utTaskPanelDlg& form, KorvaneCadDoc* document, const uiToolFormInit& steps);

// The keyboard focus to the job's 2D view, so that keys reach the tool.
void FocusCadView(KorvaneCadDoc* document);

// The shared close routine: the form removed from the toolbox that shows it (which deletes it:
// the caller must not touch the form after), then the select tool in mode 0.
void CloseDrawingForm(utToolboxForm& form, KorvaneCadDoc* document);
// The removal alone, leaving the active tool as it is (a form closing because the user picked
// another tool).
void RemoveDrawingForm(utToolboxForm& form);

// The destructor's switch: the select tool in mode 0 while one of the tools is active.
void EndToolForm(KorvaneCadDoc* document, std::initializer_list<std::string_view> toolNames);

// The one selected object, or none (no job, none or several selected).
kcCadObject* SingleSelectedObject(KorvaneCadDoc* document);
// The selection cleared (quietly redrawn) and the status bar refreshed.
void ClearSelectionAndRefresh(KorvaneCadDoc* document);

// Puts a new object into the active layer (made visible when hidden), with one creation record
// of the undo name; selects it alone when asked; refreshes the status bar and the view. The object
// placed, or none (no job, no object, no layer).
kcCadObject* AddNewObject(KorvaneCadDoc* document, std::unique_ptr<kcCadObject> object, int undoName, bool select);

// Replaces old by replacement as one undo step under the name (see above); the new object goes to
// old's layer, else the active layer, made visible when hidden. The new object, or none (no job,
// no replacement, no layer: nothing changed then).
kcCadObject* ReplaceObject(KorvaneCadDoc* document, kcCadObject* old, std::unique_ptr<kcCadObject> replacement,
                           int undoName = kReplaceShapeUndoName);

// Changes an object where it stands as one undo step under the name: batch begin, the delete
// record of the object as it was, the object taken from its layer, changed, its creation record,
// put back into its layer (else the active layer), batch end. The object keeps its GUID and its
// selection. False when nothing could be done.
bool ChangeInPlace(KorvaneCadDoc* document, kcCadObject* object, const std::function<void(kcCadObject&)>& change,
                   int undoName = kReplaceShapeUndoName);
