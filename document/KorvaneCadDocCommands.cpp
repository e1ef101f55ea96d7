// The job document's commands: tool switching, the forms and dialogs they open in the main
// frame's toolboxes, the pane layouts, Undo and Redo, and the states of the commands whose
// check marks and texts are the document's.
#include <cfloat>
#include <memory>
#include <utility>

#include "cad/keEntityGroup.h"
#include "cad/txtAutoLayoutData.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3dDocumentView.h"
#include "document/kcCadView.h"
#include "document/kcDrawingAids.h"
#include "document/kcFormNames.h"
#include "document/kcdCommandTable.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utMessages.h"
#include "output/mcRotaryDisplay.h"
#include "platform/MessageBox.h"
#include "text/txtBlock.h"
#include "toolpaths/mcDrawableMaterialBlock.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

using Toolbox = IKorvaneAppShell::Toolbox;

// How a command opens its form: the form's class, the toolbox it goes to, the group, caption and
// icon it is shown with, and the optional steps of the pattern every opener follows.
struct kcdFormOpener {
    // The bits combine with | and OpenForm tests them one by one. Entry 32925, for instance, has
    // SingleForm | Modified, which is 2 | 4 = 6. The refusing bits are tested before any pane
    // changes or form is made, and Modified is applied only once the form has been shown.
    enum Flags : unsigned {
        BusyRefused = 1,       // nothing while busy
        SingleForm = 2,        // nothing while the editing toolbox shows a form
        Modified = 4,          // the job is marked modified
        NoneWithCtrl = 8,      // nothing with Ctrl held
        DrawingPaneFirst = 16, // the drawing toolbox's pane is shown first
        TellsToolbox = 32,     // the form learns whether its toolbox is other than the drawing one
    };
    // FindOpener matches on this. Openers handed straight to OpenForm are not looked up, so the
    // two text openers can both hold 0.
    int id;
    const char* className;
    Toolbox toolbox; // Drawing, Editing or Modelling
    int groupId, captionId, iconId;
    unsigned flags = 0;
    // OpenForm does not read this field. Whoever builds the arguments has to copy it into
    // arguments.mode, as OpenFormById and the text commands do.
    int mode = 0;
};

namespace {

using F = kcdFormOpener;

// The three colour bytes are equal, so the value reads the same in red-first and blue-first order.
constexpr uint32_t kButtonFaceColour = 0xF0F0F0;
constexpr int kCommandDepthCamera = 33610;

// Messages: nothing selected for plate production, no model to scale, triangulate or slice,
// tiling refused for the XY origin, the question of leaving the rotary display for tiling, a
// flat or empty composite for the draft, tiling refused for drill banks.
constexpr unsigned TextNothingSelected = 480;
constexpr unsigned TextNoModelToScale = 650;
constexpr unsigned TextNoModelToTriangulate = 654;
constexpr unsigned TextNoModelToSlice = 672;
constexpr unsigned TextTilingNeedsLowerLeft = 839;
constexpr unsigned TextTilingLeaveRotary = 864;
constexpr unsigned TextNoModelForDraft = 930;
constexpr unsigned TextTilingNoDrillBanks = 1001;

// Tiling tests this kind alongside the tool's own IsDrillBank, and either one is enough to refuse.
constexpr int32_t kDrillBankToolKind = 13;

// The initialisers follow the field order of kcdFormOpener, so an entry that needs a mode must
// also spell out its flags. The search takes the first match, so ids must stay unique, while the
// order of the entries is free. These entries name only the drawing and editing toolboxes; the
// modelling forms have openers of their own below.
const kcdFormOpener kOpeners[] = {
    {32787, kcForms::CCircleForm.className, Toolbox::Drawing, kcForms::CCircleForm.templateId, 119, 236},
    {32827, kcForms::RectangleForm.className, Toolbox::Drawing, kcForms::RectangleForm.templateId, 213, 234,
     F::Modified, 1},
    {32828, kcForms::PolygonForm.className, Toolbox::Drawing, kcForms::PolygonForm.templateId, 516, 478},
    {32829, kcForms::EllipseForm.className, Toolbox::Drawing, kcForms::EllipseForm.templateId, 214, 32829, F::Modified,
     0},
    {32830, kcForms::uiArcForm.className, Toolbox::Drawing, kcForms::uiArcForm.templateId, 903, 894},
    {32848, kcForms::uiPolylineForm.className, Toolbox::Drawing, kcForms::uiPolylineForm.templateId, 507, 457},
    {32867, kcForms::COffsetForm.className, Toolbox::Drawing, kcForms::COffsetForm.templateId, 120, 166},
    {32925, kcForms::MoveForm.className, Toolbox::Editing, kcForms::MoveForm.templateId, 164, 230,
     F::SingleForm | F::Modified},
    {32926, kcForms::SizeForm.className, Toolbox::Editing, kcForms::SizeForm.templateId, 161, 229, F::Modified},
    {32927, kcForms::RotateForm.className, Toolbox::Editing, kcForms::RotateForm.templateId, 184, 232,
     F::SingleForm | F::Modified},
    {32928, kcForms::MirrorForm.className, Toolbox::Editing, kcForms::MirrorForm.templateId, 185, 233, F::Modified},
    {32929, kcForms::uiAlignmentForm.className, Toolbox::Editing, kcForms::uiAlignmentForm.templateId, 947, 946},
    {32994, kcForms::JoinForm.className, Toolbox::Drawing, kcForms::JoinForm.templateId, 222, 249,
     F::SingleForm | F::Modified},
    {33126, kcForms::uiFitVectorsForm.className, Toolbox::Drawing, kcForms::uiFitVectorsForm.templateId, 417, 347,
     F::BusyRefused | F::Modified},
    {33127, kcForms::uiMeasureForm.className, Toolbox::Editing, kcForms::uiMeasureForm.templateId, 427, 348},
    {33133, kcForms::BlockCopyForm.className, Toolbox::Editing, kcForms::BlockCopyForm.templateId, 487, 424,
     F::NoneWithCtrl | F::Modified},
    {33134, kcForms::uiWrapTextDialog.className, Toolbox::Drawing, kcForms::uiWrapTextDialog.templateId, 495, 426},
    {33144, kcForms::uiPasteAlongVectors.className, Toolbox::Editing, kcForms::uiPasteAlongVectors.templateId, 509,
     458},
    {33155, kcForms::StarForm.className, Toolbox::Drawing, kcForms::StarForm.templateId, 517, 479},
    {33161, kcForms::uiFilletForm.className, Toolbox::Drawing, kcForms::uiFilletForm.templateId, 519, 480},
    {33172, kcForms::uiNestingForm.className, Toolbox::Editing, kcForms::uiNestingForm.templateId, 678, 561},
    {33221, kcForms::uiCurveFitForm.className, Toolbox::Drawing, kcForms::uiCurveFitForm.templateId, 596, 543,
     F::BusyRefused},
    {33252, kcForms::uiTrimForm.className, Toolbox::Drawing, kcForms::uiTrimForm.templateId, 727, 607},
    {33265, kcForms::uiDistortComponentDialog.className, Toolbox::Editing, kcForms::uiDistortComponentDialog.templateId,
     769, 623, F::BusyRefused},
    {33613, kcForms::uiDimensioningForm.className, Toolbox::Editing, kcForms::uiDimensioningForm.templateId, 924, 963,
     F::DrawingPaneFirst},
    {33614, kcForms::uiExtendForm.className, Toolbox::Editing, kcForms::uiExtendForm.templateId, 923, 962},
    {33653, kcForms::uiCircularCopyForm.className, Toolbox::Editing, kcForms::uiCircularCopyForm.templateId, 958, 973,
     F::Modified},
    {33691, kcForms::uiVectorBoundaryForm.className, Toolbox::Editing, kcForms::uiVectorBoundaryForm.templateId, 1002,
     2380, F::TellsToolbox},
};

// The openers with steps of their own; the text form's two modes and the sweep forms.
const kcdFormOpener kPlainTextOpener{
    0, kcForms::PlainTextForm.className, Toolbox::Drawing, kcForms::PlainTextForm.templateId, 366, 344, F::Modified, 0};
// Differs from the plain text opener in form, caption, icon and mode: 1 here, 0 there.
// SelectedTextLayout's answer decides between the two.
const kcdFormOpener kAutoTextOpener{
    0, kcForms::AutoTextForm.className, Toolbox::Drawing, kcForms::AutoTextForm.templateId, 363, 279, F::Modified, 1};
// Carries no flags because OnShapeForm makes the busy test, shows the pane and looks for an open
// form itself before it calls OpenForm.
const kcdFormOpener kShapeOpener{
    33175, kcForms::uiShapeForm.className, Toolbox::Modelling, kcForms::uiShapeForm.templateId, 539, 509};
const kcdFormOpener kTwoRailOpener{
    33179, kcForms::uiTwoRailSweepForm.className, Toolbox::Modelling, kcForms::uiTwoRailSweepForm.templateId, 956, 510};
// Shares its id and icon with kTwoRailOpener. The Ctrl key in OnTwoRailSweepForm picks between
// them, not a search by id.
const kcdFormOpener kOlderTwoRailOpener{
    33179, kcForms::ui2RailSweepForm.className, Toolbox::Modelling, kcForms::ui2RailSweepForm.templateId, 551, 510};
const kcdFormOpener kScaleOpener{
    33228, kcForms::uiScaleModelDialog.className, Toolbox::Modelling, kcForms::uiScaleModelDialog.templateId, 651, 558};
const kcdFormOpener kTriangulateOpener{33229,
                                       kcForms::uiTriangulateModelDialog.className,
                                       Toolbox::Modelling,
                                       kcForms::uiTriangulateModelDialog.templateId,
                                       655,
                                       560};
const kcdFormOpener kSlicingOpener{
    33237, kcForms::uiSlicingDialog.className, Toolbox::Modelling, kcForms::uiSlicingDialog.templateId, 972, 589};
const kcdFormOpener kParamsOpener{33340,
                                  kcForms::uiComponentParamsDialog.className,
                                  Toolbox::Modelling,
                                  kcForms::uiComponentParamsDialog.templateId,
                                  774,
                                  613};
const kcdFormOpener kExtrudeOpener{
    33607, kcForms::uiExtrudeForm.className, Toolbox::Modelling, kcForms::uiExtrudeForm.templateId, 880, 964};
const kcdFormOpener kDraftOpener{
    33608, kcForms::uiAddDraftDialog.className, Toolbox::Modelling, kcForms::uiAddDraftDialog.templateId, 929, 967};

// Searches kOpeners only. An id held by a separate opener, such as 33175 for the shape form, gives
// nullptr, so OpenFormById(33175) answers false.
const kcdFormOpener* FindOpener(int id)
{
    for (const kcdFormOpener& opener : kOpeners)
        if (opener.id == id)
            return &opener;
    return nullptr;
}

bool IsBusy() { return GetWorkingCount() > 0; }

KorvaneAppToolbox* GetToolbox(Toolbox which) { return GetAppShell().GetToolbox(which); }

// A toolbox that does not exist counts as one without a form.
bool ToolboxHasForm(Toolbox which)
{
    const KorvaneAppToolbox* toolbox = GetToolbox(which);
    return toolbox && toolbox->HasForm();
}

// Compares the toolbox pointers, since the editing toolbox is one of the others under a second
// name. The null test keeps two absent toolboxes from counting as the same one.
bool EditingToolboxIs(Toolbox which)
{
    KorvaneAppToolbox* editing = GetToolbox(Toolbox::Editing);
    return editing && editing == GetToolbox(which);
}

// Whether exactly one text block is selected, and then whether it lays itself out (its layout
// data's flag, else its "altdAutoLayout" parameter, added as on when missing).
bool SelectedTextLayout(kcSelectionList& selection, bool& autoLayout)
{
    // Every false return leaves autoLayout untouched, so callers must test the return value before
    // they rely on it.
    if (selection.GetCount() != 1)
        return false;
    auto* text = dynamic_cast<txtBlock*>(selection.GetHead());
    if (!text)
        return false;
    if (txtAutoLayoutData::HasAutoLayout(text)) {
        txtAutoLayoutData data;
        std::string content;
        // Layout data that cannot be loaded counts as automatic: the failed load makes the left
        // side true and data.autoLayout is not read.
        autoLayout = !data.LoadFromObject(text, content) || data.autoLayout;
    } else {
        // Asking can write to the text block here. With neither layout data nor the parameter, the
        // block gets the parameter as true and the answer is true, so OnTextForm then opens the
        // automatic form for it.
        if (!text->HasParameter("altdAutoLayout", utParameter::Bool))
            text->SetBoolParameter("altdAutoLayout", true);
        autoLayout = text->GetBoolParameter("altdAutoLayout", true, false);
    }
    return true;
}

// The component previews leave the selection while components are selected (a modelling form
// works on the tree's selection, not the drawing's). The GUID of the first model preview's
// component is answered; nil when none.
GUID DeselectComponentPreviews(KorvaneCadDoc& document)
{
    GUID first = GUID::Null();
    kcSelectionList& selection = document.GetSelection();
    if (kcCountComponentPreviews(selection) == 0)
        return first;
    // The loop walks a list built from the selection, because RemoveFromSelection changes the
    // selection itself while the loop is running.
    for (kcCadObject* object : kcCadObjectList(selection)) {
        if (!kcIsComponentPreview(object))
            continue;
        // Only a model preview can supply the GUID, and only while none has been found. Other
        // kinds of component preview are still removed below but leave the answer as it is.
        if (auto* preview = dynamic_cast<kcCadModelPreview*>(object); preview && first.IsNull())
            first = preview->GetComponentId();
        document.RemoveFromSelection(object);
    }
    return first;
}

} // namespace

// -- Tools

bool KorvaneCadDoc::ActivateTool(std::string_view name)
{
    kcCadTool* tool = m_tools.Find(name);
    if (!tool)
        return false;
    // The active tool is not set again, so calling this for a tool already in use does not restart
    // it.
    if (tool != m_tools.GetActive())
        m_tools.SetActive(tool, GetCadView());
    // The answer is read back from the tool list instead of being assumed, so it is false if the
    // list did not take the tool.
    return m_tools.GetActive() == tool;
}

bool KorvaneCadDoc::IsToolActive(std::string_view name) const
{
    const kcCadTool* tool = GetActiveTool();
    return tool && tool->IsNamed(name);
}

// Mode and flag go together: the flag is written only when the mode changes. If the tool is
// already in mode 1 with flag 0, a call with (1, 1) changes nothing and repaints nothing.
void KorvaneCadDoc::ActivateSelectTool(uint8_t mode, uint8_t flag)
{
    if (!IsToolActive("kcSelectTool"))
        ActivateTool("kcSelectTool");
    // The active tool is fetched again after the switch. If the switch did not take effect, the
    // cast gives null and the mode is left alone.
    auto* select = dynamic_cast<kcSelectTool*>(GetActiveTool());
    if (select && select->GetSelectionMode() != mode) {
        select->SetSelectionMode(mode);
        select->SetModeFlag(flag);
        InvalidateCadView(true);
    }
}

// The layout commands refuse to change panes while this is true, and StepHistory leaves Undo and
// Redo to the sculpting form.
bool KorvaneCadDoc::IsSculpting() const
{
    const KorvaneAppToolbox* toolbox = GetToolbox(Toolbox::Modelling);
    return toolbox && toolbox->ShowsFormOf(kSculptingFormClass);
}

bool KorvaneCadDoc::IsToolpathPreviewFormOpen() const
{
    const KorvaneAppToolbox* toolbox = GetToolbox(Toolbox::Toolpaths);
    return toolbox && toolbox->ShowsFormOf(kSimulationFormClass);
}

// Does nothing while another tool is active; the position is not kept for later.
void KorvaneCadDoc::SetSelectToolAnchor(double x, double y)
{
    if (auto* select = dynamic_cast<kcSelectTool*>(GetActiveTool()))
        select->MoveAnchor({x, y});
}

gePoint2 KorvaneCadDoc::GetSelectToolAnchor() const
{
    if (const auto* select = dynamic_cast<const kcSelectTool*>(GetActiveTool()))
        return select->GetRotationHandle().GetCentre();
    // This pair means that the select tool is not active. Callers must check for it before they
    // calculate with the point.
    return {DBL_MAX, DBL_MAX};
}

bool KorvaneCadDoc::AddRotationHandleMonitor(kcRotationHandleMonitor* monitor)
{
    auto* select = dynamic_cast<kcSelectTool*>(GetActiveTool());
    // Answers false for a null monitor or when another tool is active. Otherwise the answer is the
    // monitor's own, and it is given the address of the handle inside the tool.
    return select && monitor && monitor->Watch(&select->GetRotationHandle());
}

void KorvaneCadDoc::Show3dView() { GetAppShell().Show3dView(); }

void KorvaneCadDoc::OnDrawSmoothPolyline() { ActivateTool("kcDrawSmoothPolylineTool"); }

void KorvaneCadDoc::OnSelectTool()
{
    // Pressing the command while the tool is already active clears the selection. The call below
    // runs in both cases, so a tool left in mode 1 also returns to mode 0.
    if (IsToolActive("kcSelectTool")) {
        ClearSelection();
        GetAppShell().RefreshSelectionStatus();
        InvalidateCadView(true);
    }
    ActivateSelectTool(0, 0);
}

void KorvaneCadDoc::OnEditNodes() { ActivateTool("kcHandleEditTool"); }

void KorvaneCadDoc::OnTextEditTool() { ActivateTool("kcTextEditTool"); }

void KorvaneCadDoc::OnSelectToolMode()
{
    ActivateSelectTool(1, 1);
    // ActivateSelectTool repaints only on a change of mode, so this call makes sure the view is
    // redrawn when the mode was already 1.
    InvalidateCadView(true);
}

// -- Opening forms

bool KorvaneCadDoc::OpenFormById(int id)
{
    // False covers both an unknown id and an opener that OpenForm refused; the caller cannot tell
    // them apart.
    const kcdFormOpener* opener = FindOpener(id);
    if (!opener)
        return false;
    kcFormArguments arguments;
    arguments.mode = opener->mode;
    return OpenForm(*opener, arguments, false);
}

// Callers fill in only what is particular to their form, such as mode or componentId; the document
// and otherToolbox are set here. With paneShown true the modelling pane is not brought up, either
// because the caller has done so or because the pane on show should stay.
bool KorvaneCadDoc::OpenForm(const kcdFormOpener& opener, kcFormArguments& arguments, bool paneShown)
{
    IKorvaneAppShell& shell = GetAppShell();
    if ((opener.flags & F::BusyRefused) && IsBusy())
        return false;
    if ((opener.flags & F::NoneWithCtrl) && IsKeyDown(kKeyControl))
        return false;
    KorvaneAppToolbox* toolbox = shell.GetToolbox(opener.toolbox);
    if (!toolbox)
        return false;
    // The editing toolbox is the drawing or the modelling toolbox; either showing a form keeps it.
    if ((opener.flags & F::SingleForm) && ToolboxHasForm(Toolbox::Editing))
        return false;
    // This happens before the form is made, so a form that cannot be made still leaves the
    // modelling pane showing.
    if (opener.toolbox == Toolbox::Modelling && !paneShown)
        shell.ShowModellingToolbox(false);
    if (opener.flags & F::DrawingPaneFirst)
        shell.ShowDrawingToolbox(false, true);

    arguments.document = this;
    // The editing toolbox is either the drawing or the modelling one, so a pointer that differs
    // from the drawing toolbox tells an editing form that it sits in the modelling toolbox.
    if (opener.flags & F::TellsToolbox)
        arguments.otherToolbox = toolbox != shell.GetToolbox(Toolbox::Drawing);
    std::unique_ptr<utTaskPanelDlg> form = MakeForm(opener.className, arguments);
    // Nothing has been removed from the toolbox yet, so a failure here leaves the form that was
    // open in its place.
    if (!form)
        return false;
    // The form itself decides whether earlier contents go. It has to be asked before the move
    // below, after which this pointer is empty.
    if (form->GetClearToolbox())
        toolbox->RemoveAll();
    if (opener.toolbox == Toolbox::Drawing)
        shell.ShowDrawingToolbox(false, true);
    // The toolbox takes ownership of the form here; the local pointer must not be used afterwards.
    toolbox->ShowForm(std::move(form), opener.groupId, opener.captionId, opener.iconId);
    if (opener.toolbox == Toolbox::Editing)
        shell.ShowEditingToolbox();
    // The job is marked as modified because the form was opened, whether or not the user then
    // changes anything in it. Refused openings return earlier and leave the mark alone.
    if (opener.flags & F::Modified)
        SetModifiedFlag(true);
    return true;
}

void KorvaneCadDoc::OnTextForm()
{
    bool autoLayout = false;
    const bool oneText = SelectedTextLayout(m_selection, autoLayout);
    // The automatic form needs exactly one selected text block that lays itself out. No selection,
    // several objects or another kind of object all lead to the plain form.
    const kcdFormOpener& opener = oneText && autoLayout ? kAutoTextOpener : kPlainTextOpener;
    kcFormArguments arguments;
    arguments.mode = opener.mode;
    OpenForm(opener, arguments, false);
}

void KorvaneCadDoc::OnAutoLayoutTextForm()
{
    bool autoLayout = true;
    const bool oneText = SelectedTextLayout(m_selection, autoLayout);
    // The mirror image of OnTextForm: the plain form opens only for a single text block with
    // automatic layout off. With nothing selected this command therefore opens the automatic form,
    // where OnTextForm opens the plain one.
    const kcdFormOpener& opener = oneText && !autoLayout ? kPlainTextOpener : kAutoTextOpener;
    kcFormArguments arguments;
    arguments.mode = opener.mode;
    OpenForm(opener, arguments, false);
}

void KorvaneCadDoc::OnSizeForm()
{
    // An open form in the drawing toolbox is kept and the command does nothing. The opener for
    // 32926 has no SingleForm flag, so OpenForm would not stop it.
    if (EditingToolboxIs(Toolbox::Drawing) && ToolboxHasForm(Toolbox::Drawing))
        return;
    // While a modelling form occupies the shared toolbox, the select tool goes into mode 1
    // instead, and the modelling form stays open.
    if (EditingToolboxIs(Toolbox::Modelling) && ToolboxHasForm(Toolbox::Modelling)) {
        ActivateSelectTool(1, 0);
        return;
    }
    OpenFormById(32926);
}

void KorvaneCadDoc::OnCircularCopyForm()
{
    // Ctrl turns the command into a tool switch: no form opens and the job is not marked as
    // modified.
    if (IsKeyDown(kKeyControl)) {
        ActivateTool("kcContourSelectorTool");
        return;
    }
    OpenFormById(33653);
}

void KorvaneCadDoc::OnShapeForm()
{
    if (IsBusy())
        return;
    // The key is read once, since it decides three things: whether Shift with Alt matters, whether
    // previews are deselected, and the form's mode. Ctrl takes precedence, so Ctrl, Shift and Alt
    // together still go on with mode 1.
    const bool ctrl = IsKeyDown(kKeyControl);
    // Shift and Alt together choose no form: the command is accepted and does nothing.
    if (!ctrl && IsKeyDown(kKeyShift) && IsKeyDown(kKeyAlt))
        return;
    GetAppShell().ShowModellingToolbox(false);
    if (!ctrl)
        DeselectComponentPreviews(*this);
    // By now the pane is showing and, without Ctrl, the previews have left the selection. A second
    // press with the form open still has those two effects.
    if (ToolboxHasForm(Toolbox::Modelling))
        return;
    kcFormArguments arguments;
    arguments.mode = ctrl ? 1 : 0;
    OpenForm(kShapeOpener, arguments, true);
}

void KorvaneCadDoc::OnTwoRailSweepForm()
{
    if (IsBusy())
        return;
    GetAppShell().ShowModellingToolbox(false);
    kcFormArguments arguments;
    // The Ctrl path leaves component previews selected and does not look for an open form. Whether
    // an existing form is cleared then depends on the new form's GetClearToolbox.
    if (IsKeyDown(kKeyControl)) {
        OpenForm(kOlderTwoRailOpener, arguments, true);
        return;
    }
    DeselectComponentPreviews(*this);
    if (ToolboxHasForm(Toolbox::Modelling))
        return;
    OpenForm(kTwoRailOpener, arguments, true);
}

void KorvaneCadDoc::OnScaleModelForm() { OpenModelGridForm(kScaleOpener, false, TextNoModelToScale); }

void KorvaneCadDoc::OnTriangulateModelForm() { OpenModelGridForm(kTriangulateOpener, true, TextNoModelToTriangulate); }

void KorvaneCadDoc::OpenModelGridForm(const kcdFormOpener& opener, bool workingRelief, unsigned message)
{
    if (IsBusy() || !m_modelManager)
        return;
    GetAppShell().ShowModellingToolbox(false);
    // The scale form works on the second working grid, the triangulation on the working relief.
    const cmMeshModel* grid = workingRelief ? static_cast<const cmMeshModel*>(m_modelManager->GetWorkingModel())
                                            : m_modelManager->GetActiveComponentModel();
    // Without a grid the command ends silently, though the modelling pane has already been shown.
    if (!grid)
        return;
    const rlfDrawableRelief* composite = m_modelManager->GetCompositeRelief();
    // The message appears only when both the grid and the composite are transparent. A transparent
    // grid beneath a composite that is not transparent still opens the form, and so does a missing
    // composite.
    if (grid->IsTransparent() && composite && composite->IsTransparent()) {
        ShowMessageId(message);
        return;
    }
    kcFormArguments arguments;
    OpenForm(opener, arguments, true);
}

void KorvaneCadDoc::OnSlicingForm()
{
    // There is no busy test here, and the opener has no BusyRefused flag, so this form can open
    // while work is running.
    if (!m_modelManager || !m_modelManager->GetWorkingModel())
        return;
    const rlfDrawableRelief* composite = m_modelManager->GetCompositeRelief();
    if (!composite)
        return;
    float lowest = 0, highest = 0;
    // A false answer means the composite gave no height range, and the two zeros above must not be
    // taken for one.
    if (!composite->GetTrueMinMaxZ(lowest, highest)) {
        ShowMessageId(TextNoModelToSlice);
        return;
    }
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // A slicing form needs a real block: a missing one, an unset box or a width or height of zero
    // or less ends the command without a message.
    if (!block || block->GetBox().isUnset() || block->GetWidth() <= 0 || block->GetHeight() <= 0)
        return;
    kcFormArguments arguments;
    // Both heights are widened before the subtraction, so the difference is not rounded to float.
    // Heights of -2.5 and 7.5 give a range of 10.
    arguments.heightRange = double(highest) - double(lowest);
    // The difference between top and bottom does not depend on where Z zero lies: a box from -18
    // to 0 and one from 0 to 18 both give 18.
    arguments.materialThickness = block->GetBox().max.z - block->GetBox().min.z;
    // The slicing form keeps to whichever pane is shown.
    OpenForm(kSlicingOpener, arguments, true);
}

// Goes round OpenForm because it clears the toolbox whatever the form's GetClearToolbox says, and
// because it needs the form again after it has been shown.
void KorvaneCadDoc::OnComponentParamsForm()
{
    if (IsBusy())
        return;
    IKorvaneAppShell& shell = GetAppShell();
    shell.ShowModellingToolbox(false);
    KorvaneAppToolbox* toolbox = shell.GetToolbox(Toolbox::Modelling);
    if (!m_modelManager || !toolbox)
        return;
    kcFormArguments arguments;
    arguments.document = this;
    std::unique_ptr<utTaskPanelDlg> form = MakeForm(kParamsOpener.className, arguments);
    if (!form)
        return;
    // The raw pointer is taken before ownership moves to the toolbox and is used only for the
    // UpdateControls call at the end.
    utTaskPanelDlg* shown = form.get();
    toolbox->RemoveAll();
    toolbox->ShowForm(std::move(form), kParamsOpener.groupId, kParamsOpener.captionId, kParamsOpener.iconId);
    shell.FitModellingToolbox();
    shown->UpdateControls();
}

void KorvaneCadDoc::OnExtrudeForm()
{
    if (IsBusy())
        return;
    GetAppShell().ShowModellingToolbox(false);
    // The GUID has to be collected while the previews are being deselected; afterwards the
    // selection no longer shows which component was meant. It stays nil when no model preview was
    // selected, and it is dropped if a modelling form is already open.
    const GUID component = DeselectComponentPreviews(*this);
    if (ToolboxHasForm(Toolbox::Modelling))
        return;
    kcFormArguments arguments;
    arguments.componentId = component;
    OpenForm(kExtrudeOpener, arguments, true);
}

void KorvaneCadDoc::OnAddDraftForm()
{
    if (IsBusy() || !m_modelManager)
        return;
    GetAppShell().ShowModellingToolbox(false);
    const rlfDrawableRelief* composite = m_modelManager->GetCompositeRelief();
    float lowest = 0, highest = 0;
    // The order of the tests matters: the composite must exist before it is asked, and the heights
    // are compared only after a successful answer. Equal heights, say 3 and 3, mean a flat model
    // and bring up the message.
    if (!composite || !composite->GetTrueMinMaxZ(lowest, highest) || lowest == highest) {
        ShowMessageId(TextNoModelForDraft);
        return;
    }
    kcFormArguments arguments;
    OpenForm(kDraftOpener, arguments, true);
}

// -- Dialogs and program-wide windows

void KorvaneCadDoc::OnPlateProduction()
{
    if (m_selection.IsEmpty()) {
        ShowMessageId(TextNothingSelected);
        return;
    }
    kcFormArguments arguments;
    arguments.document = this;
    // The dialog belongs to this statement and is destroyed once the modal run returns, unlike the
    // modeless windows below, which are kept between uses.
    if (std::unique_ptr<utTaskPanelDlg> dialog = MakeForm(kcForms::uiPlateProductionDialog.className, arguments))
        GetAppShell().RunModalDialog(*dialog);
}

void KorvaneCadDoc::OnSnappingDialog()
{
    if (IsBusy())
        return;
    kcFormArguments arguments;
    arguments.document = this;
    if (std::unique_ptr<utTaskPanelDlg> dialog = MakeForm(kcForms::uiSnappingDialog.className, arguments))
        GetAppShell().RunModalDialog(*dialog);
}

void KorvaneCadDoc::OnToolpathTiling()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // Only a block with another origin is refused; a job without a material block passes this
    // test.
    if (block && block->GetXYOrigin() != mcMaterialBlock::XYLowerLeft) {
        ShowMessageId(TextTilingNeedsLowerLeft);
        return;
    }
    // Every toolpath is examined before the rotary question is asked, so a refusal here leaves the
    // 3D display as it was. Toolpaths without a tool are passed over.
    for (int i = 0; i < m_manager->GetCount(); ++i) {
        const mcToolpath* toolpath = m_manager->GetToolpath(i);
        const mcTool* tool = toolpath ? toolpath->GetTool() : nullptr;
        if (tool && (tool->GetKind() == kDrillBankToolKind || tool->IsDrillBank())) {
            ShowMessageId(TextTilingNoDrillBanks);
            return;
        }
    }
    if (IsRotaryWrapActive()) {
        // Any answer other than Yes ends the command with the rotary display still on.
        if (ShowMessageId(TextTilingLeaveRotary, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        if (m_3dView)
            m_3dView->SetRotaryDisplay(false);
    }
    // The command toggles the dicer: a shown one hides (its own cancel, which also turns tiling
    // off), a hidden one shows itself and reloads (its refresh), and the first press makes it.
    IKorvaneAppShell& shell = GetAppShell();
    // A reference to the program's own slot, not a copy: the assignment further down stores the
    // dialog there, and it outlives this command.
    std::unique_ptr<utToolboxForm>& held = GetProgramPanels().toolpathTiling;
    // An empty slot gives a null cast and falls through to making the dialog. Once it exists, the
    // command ends inside this branch.
    if (auto* dialog = dynamic_cast<utTaskPanelDlg*>(held.get())) {
        if (shell.IsModelessWindowShown(*dialog))
            dialog->OnCancel();
        else
            dialog->Refresh();
        return;
    }
    kcFormArguments arguments;
    arguments.document = this;
    arguments.templateId = kcForms::uiToolpathDicerDialog.templateId;
    arguments.backgroundColour = kButtonFaceColour;
    held = MakeForm(kcForms::uiToolpathDicerDialog.className, arguments);
    auto* dialog = dynamic_cast<utTaskPanelDlg*>(held.get());
    // If no dialog could be made, the slot stays empty and the next press tries again. The second
    // test avoids showing a dialog that is already up.
    if (dialog && !shell.IsModelessWindowShown(*dialog))
        shell.ShowModelessWindow(*dialog);
}

void KorvaneCadDoc::OnDepthCameraWizard()
{
    if (IsBusy() || !m_modelManager)
        return;
    IKorvaneAppShell& shell = GetAppShell();
    // A false answer ends this run before the wizard is made or shown. The command's id is passed
    // along so that the shell can issue it again.
    if (!shell.CloseDrawingFormAndRepost(kCommandDepthCamera))
        return;
    if (utTaskPanelDlg* wizard = DepthCameraWizard())
        shell.ShowModelessWindow(*wizard);
}

// Makes the wizard on the first call and hands back the same one later. The program's panels own
// it, so callers must not delete it, and the answer is null when it could not be made.
utTaskPanelDlg* KorvaneCadDoc::DepthCameraWizard()
{
    std::unique_ptr<utToolboxForm>& held = GetProgramPanels().depthCameraWizard;
    if (!held) {
        kcFormArguments arguments;
        arguments.document = this;
        arguments.templateId = kcForms::uiKinectWizardDialog.templateId;
        held = MakeForm(kcForms::uiKinectWizardDialog.className, arguments);
    }
    return dynamic_cast<utTaskPanelDlg*>(held.get());
}

// -- Layouts

void KorvaneCadDoc::OnSwitchToolbox()
{
    if (IsBusy() || IsSculpting() || !m_modelManager)
        return;
    IKorvaneAppShell& shell = GetAppShell();
    // Switches to whichever pane is not showing: a visible modelling toolbox gives way to the
    // drawing one, and in any other state the modelling toolbox appears.
    if (shell.IsModellingToolboxVisible())
        shell.ShowDrawingToolbox(false, false);
    else
        shell.ShowModellingToolbox(false);
}

void KorvaneCadDoc::OnModellingLayout()
{
    if (!IsBusy() && !IsSculpting())
        GetAppShell().ShowDesignPanes();
}

void KorvaneCadDoc::OnDrawingLayout()
{
    if (!IsBusy() && !IsSculpting())
        GetAppShell().ShowDrawingPanes();
}

// -- Undo and Redo

void KorvaneCadDoc::OnEditUndo() { StepHistory(true); }

void KorvaneCadDoc::OnEditRedo() { StepHistory(false); }

// A step passes three gates before it reaches the document's history: the busy test, an open
// modelling form that takes or blocks it, and the count of available steps. Undo and Redo share
// this path so that they treat forms, selection and views alike.
void KorvaneCadDoc::StepHistory(bool undo)
{
    if (IsBusy())
        return;
    // The shape and sweep forms take the step while they edit a relief; the sculpting form keeps
    // its own history.
    if (KorvaneAppToolbox* toolbox = GetToolbox(Toolbox::Modelling); toolbox && toolbox->HasForm()) {
        if (toolbox->ShowsFormOf(kShapeFormClass) || toolbox->ShowsFormOf(kTwoRailSweepFormClass) ||
            toolbox->ShowsFormOf(kSweepFormBaseClass)) {
            // Only a form that is in the middle of an edit takes the step. An open shape or sweep
            // form that is not editing lets it through to the document's history.
            if (auto* form = dynamic_cast<kcIModellingFormUndo*>(toolbox->GetForm()); form && form->IsEditing()) {
                form->ResetForUndo();
                return;
            }
        } else if (toolbox->ShowsFormOf(kSculptingFormClass)) {
            return;
        }
    }
    // Returning here when there is nothing to step through avoids a needless repaint and keeps the
    // active tool from being told of a step that did not happen.
    if ((undo ? m_undo.GetUndoCount() : m_undo.GetRedoCount()) == 0)
        return;

    // The group is made before the step because the step can leave the selection empty, and by
    // then it would be too late to note what was selected.
    keEntityGroup selected(this, false, false);
    {
        // The inner braces end the lock's life as soon as the step is done, before the selection
        // is restored and the views are redrawn.
        cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
        if (undo)
            m_undo.Undo(this);
        else
            m_undo.Redo(this);
    }
    // A selection that the step itself left behind takes precedence; the earlier one comes back
    // only when nothing is selected.
    if (m_selection.IsEmpty() && selected.GetCount() > 0)
        selected.SelectInDocument(this, true);

    for (kcICadView* view : m_views)
        view->Invalidate(true);
    if (m_3dView)
        m_3dView->Invalidate();
    // The tool is told last, when the history, the selection and the repaint requests are settled,
    // and it learns the direction of the step.
    if (kcCadTool* tool = GetActiveTool())
        tool->OnUndoRedo(undo);
}

// -- The states of the commands

void KorvaneCadDoc::OnUpdateAlwaysEnabled(kcICommandState& state) { state.Enable(true); }

void KorvaneCadDoc::OnUpdateGuideLines(kcICommandState& state)
{
    state.Enable(m_guides != nullptr);
    // The null test is repeated here because the check is still set when the command is disabled;
    // without guides it shows as unchecked.
    state.SetCheck(m_guides && m_guides->AreVisible() ? 1 : 0);
}

void KorvaneCadDoc::OnUpdateTransparentModel(kcICommandState& state)
{
    state.Enable(m_modelManager != nullptr);
    const rlfDrawableRelief* composite = m_modelManager ? m_modelManager->GetCompositeRelief() : nullptr;
    // Any transparency above zero counts as checked, however slight; a missing manager or
    // composite gives an unchecked command.
    state.SetCheck(composite && composite->GetTransparency() > 0.0f ? 1 : 0);
}

void KorvaneCadDoc::OnUpdateMaterialIn3d(kcICommandState& state)
{
    // The command needs both material drawables and the 3D view; if one of the three is missing,
    // it is disabled.
    state.Enable(m_flatMaterial && m_rotaryMaterial && m_3dView);
    state.SetCheck(IsMaterialBlockShown3d() ? 1 : 0);
}

void KorvaneCadDoc::OnUpdateWorkingPreview(kcICommandState& state)
{
    state.Enable(true);
    state.SetCheck(IsWorkingPreviewOn() ? 1 : 0);
}

void KorvaneCadDoc::OnUpdateEditUndo(kcICommandState& state)
{
    // The enabled state and the text come from one answer, so the menu text always belongs to the
    // same step as its availability.
    const kcCommandState item = GetUndoCommandState();
    state.Enable(item.enabled);
    state.SetText(item.text);
}

void KorvaneCadDoc::OnUpdateEditRedo(kcICommandState& state)
{
    const kcCommandState item = GetRedoCommandState();
    state.Enable(item.enabled);
    state.SetText(item.text);
}
