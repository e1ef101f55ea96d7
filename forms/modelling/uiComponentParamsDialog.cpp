/*
 * Shows the values that the selected components share and writes edits of them back to the nodes.
 * An edit gathers its nodes, records an undo state while they still hold the old values, sets the
 * new ones and rebuilds the composite through RefreshModel. Typed values wait for a timer, which
 * loss of focus, a committed text or closing the form can forestall. While m_updating is set,
 * change notices are taken as the form's own and start no new edit or reload. LoadValues goes
 * before UpdateControls, which reads the check boxes and the points that it sets.
 */
#include "forms/modelling/uiComponentParamsDialog.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/CommonControls.h"
#include "app/KorvaneApp.h"
#include "cad/kcCadObject.h"
#include "components/KorvaneModelManager.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmJobDocument.h"
#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/modelling/uiShapeForm.h"
#include "forms/modelling/uiShapeFormRules.h"
#include "foundation/ge/geUnits.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "tools/mcMaterialBlock.h"

namespace {

using Dlg = uiComponentParamsDialog;

// The list index is stored in the node as its colour mode, so the order is fixed: entry 1 must be
// the own colour and entry 2 the texture.
constexpr unsigned kColourModeTexts[4] = {561, 562, 563, 593};
// The command that rebuilds the composite and marks the job modified.
constexpr int kRebuildCommand = 33331;
// The style of message 869: the information icon.
constexpr unsigned kInformationStyle = 128;
// Picked points closer than this make no line.
constexpr double kPointTolerance = 0.00001;
// Seeds the maximum in GetMaxBaseHeight, which therefore gives no lower value for a selection.
constexpr double kNoBaseHeight = -9999.9;
constexpr int kTextureMode = 2, kOwnColourMode = 1;
constexpr std::uint32_t kWindowColour = 0xFFFFFFu;

// The block's thickness, 0 while it is unset.
double MaterialThickness() { return 2.0 * uiShapeForm::GetHalfMaterialThickness(); }

// Measures the straight distance. An unset point at either end gives false, so a half-picked line
// is not taken for a line.
bool Apart(const gePoint2& a, const gePoint2& b)
{
    return !a.isUnset() && !b.isUnset() && std::hypot(b.x - a.x, b.y - a.y) > kPointTolerance;
}

// Compares each axis by itself and does not test for unset points; CommonLine calls it only when
// both are set.
bool Near(const gePoint2& a, const gePoint2& b)
{
    return std::fabs(a.x - b.x) <= kPointTolerance && std::fabs(a.y - b.y) <= kPointTolerance;
}

// The line and value the selection agrees on: a point is given out only when every set one lies
// on the first; the value is the first non-zero one.
struct LineState {
    gePoint2 start, end;
    double value = 0;
    bool any = false;
};

// Calls read once for each node to fetch its line, value and on flag. The first set start and the
// first set end serve as references for the later nodes. Values of 0, 15 and 30 give 15, and one
// node that is on is enough to set any.
template <class Read> LineState CommonLine(const std::vector<cmObjectNode*>& nodes, Read read)
{
    LineState state;
    bool startDiffers = false, endDiffers = false;
    gePoint2 start, end;
    for (cmObjectNode* node : nodes) {
        gePoint2 a, b;
        double value = 0;
        bool on = false;
        read(*node, a, b, value, on);
        if (!a.isUnset()) {
            if (start.isUnset())
                start = a;
            else if (!Near(a, start))
                startDiffers = true;
        }
        if (!b.isUnset()) {
            if (end.isUnset())
                end = b;
            else if (!Near(b, end))
                endDiffers = true;
        }
        if (state.value == 0 && value != 0)
            state.value = value;
        state.any = state.any || on;
    }
    // A difference at either end withholds both points. Two lines from the same start to (10, 0)
    // and (20, 0) give neither start nor end, while value and any are still reported.
    if (!startDiffers && !endDiffers) {
        state.start = start;
        state.end = end;
    }
    return state;
}

std::string Length(double value) { return FormatLength(value); }

} // namespace

uiComponentParamsDialog::uiComponentParamsDialog(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiComponentParamsDialog");
    SetAutoDelete(true);
    // Button i stands for combine mode i; UpdateControls relies on the same order when it sets the
    // checks.
    for (int i = 0; i < 5; ++i)
        MapCommand(kModeButtons[i], [this, i] { SetCombineMode(i); });
    // The box has already changed when this runs: ApplyTilt reads its new state, and
    // UpdateControls then opens or closes the pick button and the angle field.
    MapCommand(Tilt, [this] {
        ApplyTilt();
        UpdateControls();
    });
    MapCommand(Fade, [this] {
        ApplyFade();
        UpdateControls();
    });
    MapCommand(PickTilt, [this] { StartPick(true); });
    MapCommand(PickFade, [this] { StartPick(false); });
    const Field fields[FieldCount] = {FieldHeight, FieldBase, FieldTilt, FieldFade};
    // Each numeric edit is applied along two paths: typing starts the field's timer, and loss of
    // focus applies at once what is still pending.
    for (Field field : fields) {
        MapCommand(m_fields[field].editId, utNotify::EditChange, [this, field] { OnFieldChanged(field); });
        MapCommand(m_fields[field].editId, utNotify::KillFocus, [this, field] { OnFieldKillFocus(field); });
    }
    // The slider edits' pop-up closing.
    MapCommand(FadeAmount, utNotify::SliderReleased, [this] { Locked([this] { ApplyFade(); }); });
    MapCommand(TiltAngle, utNotify::SliderReleased, [this] { Locked([this] { ApplyTilt(); }); });
    MapCommand(Name, utNotify::EditChange, [this] { OnNameChanged(); });
    MapCommand(ColourMode, utNotify::SelChange, [this] {
        // The texture entry needs a picture as well as a mode, so it goes through ApplyTexture. A
        // negative index means that no entry is selected and is ignored.
        const int index = Window().GetCurSel(ColourMode);
        if (index == kTextureMode)
            ApplyTexture(false);
        else if (index >= 0)
            ApplyColourMode(index);
    });
    MapCommand(Texture, utNotify::SelChange, [this] { ApplyTexture(true); });
    MapCommand(OwnColour, [this] { ApplyOwnColour(); });
    // The slider's notices are turned into scroll codes, so that OnSliderMessage alone decides
    // which of them change the nodes and which only move the numbers.
    for (int id : {int(HeightSlider), int(BaseSlider)}) {
        MapCommand(id, utNotify::Scroll, [this, id] { OnSliderMessage(id, kScrollThumbTrack); });
        MapCommand(id, utNotify::SliderStep, [this, id] { OnSliderMessage(id, shapeform::kScrollLineDown); });
        MapCommand(id, utNotify::SliderReleased, [this, id] { OnSliderMessage(id, kNiceSliderReleasedCapture); });
    }
    MapCommand(CloseButton, [this] { Close(); });
    MapCommand(ResetButton, [this] { Reset(); });
    MapCommand(BakeButton, [this] {
        if (m_document)
            m_document->CreateBakedComponent();
        UpdateControls();
    });
    MapCommand(Highlight, [this] {
        // The highlight setting belongs to the model manager and not to the form, which is why the
        // destructor has to put it back.
        if (KorvaneModelManager* models = Models())
            models->SetSelectionHighlight(!models->GetSelectionHighlight());
        UpdateControls();
        RefreshModel();
    });
    // Without a document there is nothing to monitor. The queries then work on a null model
    // manager and find an empty selection.
    if (!m_document)
        return;
    kcSelectionMonitor::Attach(&m_document->GetSelection());
    if (KorvaneModelManager* models = Models())
        AttachTree(models);
    // The window colour.
    SetBackgroundColour(kWindowColour);
    KorvaneApp::AddFormAccelerators(*this);
}

// The timers go first, since their callbacks hold a pointer to this form. The highlight is put
// back next, and the monitors are detached last.
uiComponentParamsDialog::~uiComponentParamsDialog()
{
    for (int i = 0; i < FieldCount; ++i)
        KillFieldTimer(Field(i));
    KillRenameTimer();
    // The setting would outlive the form, so it is switched on again. The rebuild is spent only
    // when a selected node lies outside every group.
    if (KorvaneModelManager* models = Models(); models && !models->GetSelectionHighlight()) {
        models->SetSelectionHighlight(true);
        bool topLevel = false;
        for (cmObjectNode* node : GetSelection())
            topLevel = topLevel || !node->IsInsideGroup();
        if (topLevel)
            RefreshModel();
    }
    DetachTree();
    kcSelectionMonitor::Detach();
}

KorvaneModelManager* uiComponentParamsDialog::Models() const
{
    return m_document ? m_document->GetModelManager() : nullptr;
}

// Holds a composite update lock for as long as the action runs; leaving the scope releases it,
// also after an early return. Nesting is normal here: a timer locks around ApplyField, and
// ScaleHeights further down locks again.
template <class F> void uiComponentParamsDialog::Locked(F&& action)
{
    cmCompositeUpdateLock lock(Models(), false, false);
    action();
}

bool uiComponentParamsDialog::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    // The lists, units and slider ranges must be in place before LoadValues positions the sliders
    // and UpdateControls selects list entries.
    FillTextureList();
    SetUnitLabels();
    Window().ResetContent(ColourMode);
    for (unsigned text : kColourModeTexts)
        Window().AddString(ColourMode, LoadStringId(text));
    Window().SetRange(HeightSlider, 0, shapeform::kSliderMaximum);
    Window().SetRange(BaseSlider, 0, shapeform::kSliderMaximum);
    for (int i = 0; i < 5; ++i)
        SetImageCommand(kModeImages[i], kModeButtons[i]);
    LoadValues();
    UpdateControls();
    return true;
}

void uiComponentParamsDialog::FillTextureList()
{
    Window().ResetContent(Texture);
    const cmJobDocument* job = GetActiveDocument();
    if (!job)
        return;
    // Entry 0 of the materials is left out of the list.
    for (int i = 1;; ++i) {
        // The first empty name ends the materials. List entry n therefore stands for material n +
        // 1, and both ApplyTexture and UpdateControls convert by that rule.
        const std::string name = job->GetSimulationMaterialName(i);
        if (name.empty())
            break;
        Window().AddString(Texture, name);
    }
}

void uiComponentParamsDialog::SetUnitLabels()
{
    const std::string units = LoadStringId(IsMetric() ? kMillimetresText : kInchesText);
    Window().SetControlText(BaseUnits, units);
    Window().SetControlText(HeightUnits, units);
    // The texts at the slider ends come from the block: a thickness of 20 gives 0 to 20 for the
    // height and -10 to 10 for the base.
    const double t = MaterialThickness();
    Window().SetControlText(HeightFull, Length(t));
    Window().SetControlText(HeightZero, Length(0));
    Window().SetControlText(BasePlus, Length(t * 0.5));
    // 0.0 added: an unset block shows 0, not -0.
    Window().SetControlText(BaseMinus, Length(t * -0.5 + 0.0));
}

void uiComponentParamsDialog::DoDataExchange(utDataExchange& dx) { dx.Colour(OwnColour, m_ownColour); }

// -- Queries.

std::vector<cmObjectNode*> uiComponentParamsDialog::GetSelection() const
{
    // The selection is collected anew at each call, so the form keeps no node pointers that could
    // outlive their nodes.
    std::vector<cmObjectNode*> nodes;
    if (KorvaneModelManager* models = Models())
        models->GetSelectedNodes(nodes, true);
    return nodes;
}

bool uiComponentParamsDialog::HasSelection(bool* several) const
{
    const size_t count = GetSelection().size();
    if (several)
        *several = count > 1;
    return count > 0;
}

cmObjectNode* uiComponentParamsDialog::GetFirstSelected() const
{
    const std::vector<cmObjectNode*> nodes = GetSelection();
    return nodes.empty() ? nullptr : nodes.front();
}

// Gives -1 for an empty or mixed selection. That matches no button index, so UpdateControls then
// leaves all five mode buttons unchecked.
int uiComponentParamsDialog::GetCommonCombineMode() const
{
    const std::vector<cmObjectNode*> nodes = GetSelection();
    if (nodes.empty())
        return -1;
    const cmCombineMode mode = nodes.front()->GetCombineMode();
    for (const cmObjectNode* node : nodes)
        if (node->GetCombineMode() != mode)
            return -1;
    return int(mode);
}

// Measures the node's height without its tilt and fade. Both are switched off, the range is
// computed, and then the old settings are put back and the range is computed once more, so that
// the node ends with a range that fits its real state.
double uiComponentParamsDialog::GetHeightRange(cmObjectNode* node) const
{
    KorvaneModelManager* models = Models();
    if (!node || !models)
        return 0.0;
    // The switching below must not reach the monitors: OnNodeChanged would load the values, which
    // measures the heights and would come back here. The former state is restored at the end, so a
    // caller that had them off keeps them off.
    const bool notifying = models->MonitorsEnabled();
    models->EnableMonitors(false);
    const float zScale = node->GetZScale();
    const bool useTilt = node->GetUseTilt(), useFade = node->GetUseFade();
    node->SetUseTilt(false);
    node->SetUseFade(false);
    const cmMeshModel* working = models->GetWorkingModel();
    node->ComputeHeightRange(working);
    float lowest = 0, highest = 0;
    node->GetHeightRange(lowest, highest);
    // One missing bound is enough to make the range meaningless, so kNoHeight is given instead;
    // GetMaxHeight skips it.
    const bool missing = lowest == utFloatGrid::NoValue || highest == utFloatGrid::NoValue;
    const double range = missing ? kNoHeight : double(highest) - double(lowest);
    node->SetZScale(zScale);
    node->SetUseTilt(useTilt);
    node->SetUseFade(useFade);
    node->ComputeHeightRange(working);
    models->EnableMonitors(notifying);
    return range;
}

double uiComponentParamsDialog::GetMaxHeight() const
{
    // The search starts at 0, so an empty selection, or one without heights, gives 0, which
    // ScaleHeights takes as nothing to scale.
    double highest = 0.0;
    for (cmObjectNode* node : GetSelection()) {
        const double range = GetHeightRange(node);
        if (range != kNoHeight)
            highest = std::max(highest, range);
    }
    return highest;
}

double uiComponentParamsDialog::GetMaxBaseHeight() const
{
    const std::vector<cmObjectNode*> nodes = GetSelection();
    if (nodes.empty())
        return 0.0;
    double highest = kNoBaseHeight;
    for (const cmObjectNode* node : nodes)
        highest = std::max(highest, double(node->GetZOffset()));
    return highest;
}

bool uiComponentParamsDialog::IsPending(int fieldId) const
{
    for (const FieldTimer& field : m_fields)
        if (field.editId == fieldId)
            return field.pending;
    // The name has no entry in m_fields; its running timer is its only pending mark.
    return fieldId == Name && m_renameTimer != 0;
}

// -- Loading and showing.

void uiComponentParamsDialog::LoadValues()
{
    if (!HasWindow())
        return;
    // The flag keeps the writes below from being taken for typing. It is saved and restored, not
    // cleared, because Transformed can lead here while it is already set.
    const bool wasUpdating = m_updating;
    m_updating = true;
    const std::vector<cmObjectNode*> nodes = GetSelection();
    const LineState tilt = CommonLine(nodes, [](const cmObjectNode& n, gePoint2& a, gePoint2& b, double& v, bool& on) {
        n.GetTiltData(a, b, &v);
        on = n.IsTilted();
    });
    m_tiltStart = tilt.start;
    m_tiltEnd = tilt.end;
    Window().SetControlText(TiltAngle, FormatDouble(tilt.value, 0, 2, 1));

    m_fields[FieldHeight].pending = false;
    Window().SetControlText(Height, Length(GetMaxHeight()));
    // Read back from the edit, so that the stored height equals the text as shown, with the same
    // rounding, and the slider agrees with it.
    m_currentHeight = ReadField(Window(), Height);
    PlaceHeightSlider();

    Window().SetControlText(BaseHeight, Length(GetMaxBaseHeight()));
    m_currentBase = ReadField(Window(), BaseHeight);
    m_fields[FieldBase].pending = false;
    PlaceBaseSlider();

    Window().SetCheck(Tilt, tilt.any ? 1 : 0);

    // The amount is the first node's, whatever it is.
    LineState fade = CommonLine(nodes, [](const cmObjectNode& n, gePoint2& a, gePoint2& b, double& v, bool& on) {
        n.GetFadeData(a, b, &v);
        on = n.IsFaded();
    });
    m_fadeStart = fade.start;
    m_fadeEnd = fade.end;
    // The node holds a fraction and the field shows per cent: 0.25 is written as 25, and
    // ApplyEffect divides by 100 on the way back.
    const double amount = nodes.empty() ? 0.0 : nodes.front()->GetFadeAmount() * 100.0;
    Window().SetControlText(FadeAmount, FormatDouble(amount, 0, 1, 1));
    m_fields[FieldFade].pending = false;
    Window().SetCheck(Fade, fade.any ? 1 : 0);

    // A name belongs to one node. With none or several selected the field is blank and disabled,
    // so nothing can be typed into it.
    Window().EnableControl(Name, nodes.size() == 1);
    Window().SetControlText(Name, nodes.size() == 1 ? nodes.front()->GetName() : std::string());
    m_updating = wasUpdating;
}

void uiComponentParamsDialog::PlaceHeightSlider()
{
    Window().SetPos(HeightSlider, shapeform::SliderFromLimit(m_currentHeight, MaterialThickness()));
}

// The base runs half a thickness to either side of 0, so the half is passed here, where the height
// slider takes the whole.
void uiComponentParamsDialog::PlaceBaseSlider()
{
    Window().SetPos(BaseSlider, shapeform::SliderFromBaseHeight(m_currentBase, MaterialThickness() * 0.5));
}

// Works from the general to the particular: one pass over the template shows or hides the
// controls, and the steps after it correct single ones. It reads the Tilt and Fade boxes from the
// window, so their checks must be set before the call.
bool uiComponentParamsDialog::UpdateControls()
{
    if (!HasWindow())
        return false;
    utIDialogWindow& w = Window();
    bool several = false;
    const bool any = HasSelection(&several);
    w.ShowControl(NoSelection, !any);
    for (int id : kModeImages)
        SetImageState(id, any ? 1 : 0);
    for (int id : kSectionImages)
        SetImageState(id, any ? 1 : 0);
    // Everything but the caption, the header, the painted images' statics and the colour
    // controls (below) shows exactly while something is selected.
    for (const utDialogControl& control : Template().controls) {
        const int id = control.id;
        if (id > 0 && id != NoSelection && id != kHeaderBoxId && id != OwnColour && id != Texture &&
            !(control.style & utControlStyle::Bitmap))
            w.ShowControl(id, any);
    }
    // The pass above hides the close button when nothing is selected; the form must still be
    // closable then.
    w.ShowControl(CloseButton, true);

    const int common = GetCommonCombineMode();
    for (int i = 0; i < 5; ++i)
        w.SetCheck(kModeButtons[i], i == common ? 1 : 0);

    // The colour controls follow the first node alone, even when the selected nodes differ in
    // colour.
    cmObjectNode* first = GetFirstSelected();
    const int colourMode = first ? first->GetColourMode() : -1;
    if (first) {
        w.SetCurSel(ColourMode, colourMode);
        if (colourMode == kOwnColourMode) {
            m_ownColour = first->GetColour();
            w.SetColour(OwnColour, m_ownColour);
        }
        if (colourMode == kTextureMode) {
            std::string name;
            first->GetTextureName(name);
            const std::string trimmed(TrimWhiteSpace(name));
            int index = 0;
            if (!trimmed.empty()) {
                const cmJobDocument* job = GetActiveDocument();
                const int material = job ? job->FindSimulationMaterial(trimmed) : -1;
                // A material's number is one more than its list index, as material 0 is not
                // listed: material 5 selects entry 4. A name that is not found selects entry 2,
                // and a blank name entry 0.
                index = material > 0 ? material - 1 : 2;
            }
            w.SetCurSel(Texture, index);
        }
    }
    // The own colour and the texture list take turns. In modes other than these two the colour
    // button stays visible but disabled.
    w.ShowControl(OwnColour, any && colourMode != kTextureMode);
    w.EnableControl(OwnColour, any && colourMode == kOwnColourMode);
    w.ShowControl(Texture, any && colourMode == kTextureMode);
    w.EnableControl(Texture, colourMode == kTextureMode);

    // Several nodes count as having height without being measured; a single node must have a range
    // above 0, or the height controls are disabled.
    const bool heights = several || (first && GetHeightRange(first) > 0);
    for (int id :
         {int(HeightSlider), int(Height), int(HeightCaption), int(HeightZero), int(HeightFull), int(HeightUnits)})
        w.EnableControl(id, heights);

    KorvaneModelManager* models = Models();
    w.ShowControl(Highlight, any && models);
    w.SetCheck(Highlight, models && models->GetSelectionHighlight() ? 1 : 0);

    // Each step opens the next: the box needs at most one selected node, the pick button needs the
    // box checked, and the value needs a line with both points set.
    const auto effect = [&](int box, int pick, int edit, int label, const gePoint2& a, const gePoint2& b) {
        w.EnableControl(box, !several);
        const bool on = !several && w.GetCheck(box) == 1;
        w.EnableControl(pick, on);
        const bool line = on && !a.isUnset() && !b.isUnset();
        w.EnableControl(edit, line);
        w.EnableControl(label, line);
    };
    effect(Tilt, PickTilt, TiltAngle, TiltAngleLabel, m_tiltStart, m_tiltEnd);
    effect(Fade, PickFade, FadeAmount, FadeLabel, m_fadeStart, m_fadeEnd);
    // A running timer still applies them.
    m_fields[FieldTilt].pending = false;
    m_fields[FieldFade].pending = false;
    return true;
}

// -- Records and the rebuild.

std::vector<cmObjectNode*> uiComponentParamsDialog::RecordNodes() const
{
    std::vector<cmObjectNode*> nodes = GetSelection();
    // The node with the active component's id is dropped from the edits that start from this list,
    // although GetMaxHeight and the other queries still count it.
    std::erase_if(nodes, [](const cmObjectNode* node) { return node->GetId() == cmActiveComponentId(); });
    return nodes;
}

// Must be called before the nodes are changed, so that the undo state is built while they hold the
// old values. The mask names the properties that the edit touches.
void uiComponentParamsDialog::RecordChange(int nameId, const std::vector<cmObjectNode*>& nodes, uint32_t mask)
{
    if (m_document && !nodes.empty())
        m_document->AddUndoState(std::make_unique<umComponentPropertyChange>(nameId, nodes, mask));
}

void uiComponentParamsDialog::RefreshModel()
{
    KorvaneModelManager* models = Models();
    if (m_refreshing || !models)
        return;
    // The flag is up while the composite is updated, so a call that comes back here during the
    // update returns at once instead of starting a second one.
    utWorkingFlag busy(&m_refreshing);
    models->UpdateCompositeModel(true, true);
    if (m_document)
        m_document->SetModifiedFlag(true);
}

// -- The edits.

void uiComponentParamsDialog::SetCombineMode(int mode)
{
    const std::vector<cmObjectNode*> nodes = RecordNodes();
    if (nodes.empty() || mode < 0 || mode > 4)
        return;
    Locked([&] {
        RecordChange(kUndoMode, nodes, cmObjectNodeProperties::CopyCombineMode);
        // Without the flag, a change notice from each node would reload the whole form in the
        // middle of the loop; UpdateControls is called once afterwards instead.
        const bool wasUpdating = m_updating;
        m_updating = true;
        for (cmObjectNode* node : nodes)
            node->SetCombineMode(cmCombineMode(mode));
        m_updating = wasUpdating;
        UpdateControls();
        if (m_document)
            m_document->InvalidateCadView(false);
        RefreshModel();
    });
}

void uiComponentParamsDialog::ScaleHeights(double value)
{
    const std::vector<cmObjectNode*> nodes = RecordNodes();
    // One factor serves all nodes, so their proportions hold. With a highest range of 10 and a
    // value of 15 the factor is 1.5, and Z scales of 1 and 2 become 1.5 and 3. It is measured
    // before the loop, as scaling would change it, and a highest of 0 is refused because it is the
    // divisor.
    const double highest = GetMaxHeight();
    if (nodes.empty() || highest == 0.0 || !std::isfinite(value))
        return;
    Locked([&] {
        RecordChange(kUndoHeight, nodes, cmObjectNodeProperties::CopyZ);
        // A Z scale of 0 is ignored by the node: 0 leaves the heights as they are.
        for (cmObjectNode* node : nodes)
            node->SetZScale(value == 0.0 ? 0.0f : float(node->GetZScale() * (value / highest)));
    });
}

void uiComponentParamsDialog::ShiftBaseHeights(double value)
{
    const std::vector<cmObjectNode*> nodes = RecordNodes();
    if (nodes.empty() || !std::isfinite(value))
        return;
    // All nodes move by the same distance, which puts the highest one on the value: offsets of 2
    // and 5 with a value of 8 become 5 and 8. The highest is taken before the loop because the
    // loop itself moves it.
    const double highest = GetMaxBaseHeight();
    Locked([&] {
        RecordChange(kUndoBase, nodes, cmObjectNodeProperties::CopyZ);
        for (cmObjectNode* node : nodes)
            node->SetZOffset(float(value - highest) + node->GetZOffset());
    });
}

void uiComponentParamsDialog::ApplyHeight() { ApplyLevel(FieldHeight); }

void uiComponentParamsDialog::ApplyBaseHeight() { ApplyLevel(FieldBase); }

// Carries a typed height or base height through to the model: it stops the timer, reads the field,
// changes the nodes, moves the slider to match and rebuilds. The flag stays up throughout, so that
// notices from the nodes do not rewrite the field and the slider's move is not taken for a drag.
void uiComponentParamsDialog::ApplyLevel(Field field)
{
    const bool height = field == FieldHeight;
    const bool wasUpdating = m_updating;
    m_updating = true;
    KillFieldTimer(field);
    m_fields[field].pending = false;
    double& current = height ? m_currentHeight : m_currentBase;
    current = ReadField(Window(), m_fields[field].editId);
    if (height) {
        ScaleHeights(current);
        PlaceHeightSlider();
    } else {
        ShiftBaseHeights(current);
        PlaceBaseSlider();
    }
    RefreshModel();
    m_updating = wasUpdating;
}

void uiComponentParamsDialog::ApplyTilt() { ApplyEffect(FieldTilt); }

void uiComponentParamsDialog::ApplyFade() { ApplyEffect(FieldFade); }

void uiComponentParamsDialog::ApplyEffect(Field field)
{
    const bool tilt = field == FieldTilt;
    KillFieldTimer(field);
    const bool wasUpdating = m_updating;
    m_updating = true;
    // The check box decides on or off; the line comes from the stored points and only the value
    // from the edit.
    const bool use = Window().GetCheck(tilt ? Tilt : Fade) == 1;
    const double value = ReadField(Window(), m_fields[field].editId);
    m_fields[field].pending = false;
    // The fade field shows per cent.
    const bool changed = tilt ? SetTiltOnSelection(m_tiltStart, m_tiltEnd, value, use)
                              : SetFadeOnSelection(m_fadeStart, m_fadeEnd, value / 100.0, use);
    if (changed)
        RefreshModel();
    m_updating = wasUpdating;
}

bool uiComponentParamsDialog::SetTiltOnSelection(const gePoint2& start, const gePoint2& end, double angle, bool use)
{
    return SetEffectOnSelection(true, start, end, angle, use);
}

bool uiComponentParamsDialog::SetFadeOnSelection(const gePoint2& start, const gePoint2& end, double fraction, bool use)
{
    return SetEffectOnSelection(false, start, end, fraction, use);
}

bool uiComponentParamsDialog::SetEffectOnSelection(bool tilt, const gePoint2& start, const gePoint2& end, double value,
                                                   bool use)
{
    const std::vector<cmObjectNode*> nodes = RecordNodes();
    if (nodes.empty())
        return false;
    // A request without both points turns the effect off.
    if (start.isUnset() || end.isUnset())
        use = false;
    // Comparing first means that applying the same values again leaves no undo step, and the false
    // result spares ApplyEffect the rebuild.
    const bool differs = std::any_of(nodes.begin(), nodes.end(), [&](const cmObjectNode* node) {
        return tilt ? node->TiltWouldChange(start, end, value, use) : node->FadeWouldChange(start, end, value, use);
    });
    if (!differs)
        return false;
    Locked([&] {
        RecordChange(tilt ? kUndoTilt : kUndoFade, nodes,
                     tilt ? cmObjectNodeProperties::CopyTilt : cmObjectNodeProperties::CopyFade);
        for (cmObjectNode* node : nodes) {
            if (tilt) {
                // The model clamps the angle to -80 .. 80 degrees.
                if (use)
                    node->SetTiltData(start, end, value);
                // Switching off changes only this flag. The line and the angle are written only
                // with use on, so the node is not given new ones here.
                if (node->GetUseTilt() != use)
                    node->SetUseTilt(use);
            } else {
                if (use) {
                    node->SetFadeData(start, end, value);
                    node->SetUseFade(true);
                }
                if (node->GetUseFade() != use)
                    node->SetUseFade(use);
            }
        }
    });
    return true;
}

void uiComponentParamsDialog::ApplyColourMode(int mode)
{
    UpdateData(true);
    const std::vector<cmObjectNode*> nodes = RecordNodes();
    // One differing node is enough to set the mode on all of them. If they all have it already, no
    // undo state is recorded, but the controls are still brought up to date below.
    if (!nodes.empty() && std::any_of(nodes.begin(), nodes.end(),
                                      [mode](const cmObjectNode* node) { return node->GetColourMode() != mode; })) {
        Locked([&] {
            RecordChange(kUndoColour, nodes, cmObjectNodeProperties::CopyColour);
            for (cmObjectNode* node : nodes)
                node->SetColourMode(mode);
            RefreshModel();
        });
    }
    UpdateControls();
}

void uiComponentParamsDialog::ApplyOwnColour()
{
    // Fetches the colour from the button into m_ownColour, which the comparison and the setters
    // below use.
    UpdateData(true);
    const std::vector<cmObjectNode*> nodes = RecordNodes();
    if (nodes.empty() || std::none_of(nodes.begin(), nodes.end(),
                                      [this](const cmObjectNode* node) { return node->GetColour() != m_ownColour; }))
        return;
    RecordChange(kUndoColour, nodes, cmObjectNodeProperties::CopyColour);
    for (cmObjectNode* node : nodes)
        node->SetColour(m_ownColour);
    PostMainWindowCommand(kRebuildCommand);
}

void uiComponentParamsDialog::ApplyTexture(bool fromMaterialList)
{
    const cmJobDocument* job = GetActiveDocument();
    if (!job)
        return;
    const int chosen = Window().GetCurSel(Texture);
    // List entry n is material n + 1; with no entry chosen, material 2 is tried first.
    int index = chosen < 0 ? 2 : chosen + 1;
    int count = 0;
    // Counts from material 0, which the list leaves out, so count is the full number of materials
    // and serves for the wrap below.
    while (!job->GetSimulationMaterialName(count).empty())
        ++count;
    if (job->GetSimulationMaterialPicture(index).empty()) {
        // The next material, wrapping round, that has both a name and a picture.
        index = -1;
        const int from = chosen < 0 ? 2 : chosen + 1;
        // With 6 materials and material 5 lacking a picture, the tries are 0, 1, 2, 3 and 4. The
        // start itself is not tried again. If none fits, the method returns before an undo state
        // is recorded.
        for (int k = 1; k < count && index < 0; ++k) {
            const int i = (from + k) % count;
            if (!job->GetSimulationMaterialName(i).empty() && !job->GetSimulationMaterialPicture(i).empty())
                index = i;
        }
        if (index < 0)
            return;
    }
    const std::vector<cmObjectNode*> nodes = RecordNodes();
    if (nodes.empty())
        return;
    const std::string picture = job->GetSimulationMaterialPicture(index);
    const std::string name = job->GetSimulationMaterialName(index);
    bool refused = false;
    Locked([&] {
        utWorkingFlag busy;
        if (m_document) {
            if (fromMaterialList)
                m_document->AddUndoState(std::make_unique<umComponentMaterialChange>(kUndoColour, nodes));
            else
                RecordChange(kUndoColour, nodes, cmObjectNodeProperties::CopyColour);
        }
        for (cmObjectNode* node : nodes) {
            // A node that takes no texture is passed over, and the remaining ones still get
            // theirs.
            if (!node->CanTakeTexture()) {
                refused = true;
                continue;
            }
            // A picture that cannot be read leaves the node's colour as it was.
            if (node->SetTextureImage(picture, name))
                node->SetColourMode(kTextureMode);
        }
        RefreshModel();
    });
    UpdateControls();
    // Shown once, however many nodes refused, and after the lock is released, so that no lock is
    // held while the message waits for an answer.
    if (refused)
        ShowMessageId(kTextNoTexture, kInformationStyle);
}

void uiComponentParamsDialog::Rename()
{
    KillRenameTimer();
    const std::vector<cmObjectNode*> nodes = GetSelection();
    if (nodes.size() != 1 || !HasWindow())
        return;
    // A blank name is refused: the old one stays and shows again.
    const std::string name(TrimWhiteSpace(Window().GetControlText(Name)));
    const bool wasUpdating = m_updating;
    // Keeps the form's own write from starting a new rename timer, and the node's name notice from
    // reloading the form.
    m_updating = true;
    if (name.empty()) {
        Window().SetControlText(Name, nodes.front()->GetName());
    } else {
        Locked([&] {
            RecordChange(kUndoName, nodes, cmObjectNodeProperties::CopyName);
            nodes.front()->SetName(name);
        });
    }
    m_updating = wasUpdating;
}

void uiComponentParamsDialog::Reset()
{
    Locked([&] {
        for (cmObjectNode* node : RecordNodes()) {
            node->SetZScale(1.0f);
            node->SetZOffset(0.0f);
        }
        RefreshModel();
    });
    // Brings the fields and sliders back in line with the nodes, whose Z scale and offset were set
    // without going through the edits.
    LoadValues();
}

void uiComponentParamsDialog::Close()
{
    if (IsWorking())
        return;
    // The close button takes no focus from a field: what was typed and not applied yet is
    // applied now, as its timer would have done.
    Locked([this] {
        // Applying a field raises m_updating, which stops OnNodeChanged from loading over the
        // typed values of the fields that are still waiting.
        const Field fields[FieldCount] = {FieldHeight, FieldBase, FieldTilt, FieldFade};
        for (Field field : fields)
            if (m_fields[field].timer != 0 || m_fields[field].pending)
                ApplyField(field);
        if (m_renameTimer != 0)
            Rename();
    });
    for (int i = 0; i < FieldCount; ++i)
        KillFieldTimer(Field(i));
    // Removing the form deletes it: nothing of it is touched after.
    if (KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Modelling);
        toolbox && toolbox->GetForm() == this)
        toolbox->RemoveForm();
}

void uiComponentParamsDialog::OnLButtonDblClk(int x, int y)
{
    // Only a double click close to the zero mark counts. It puts the highest base on 0, and the
    // other nodes move along by the same distance.
    if (!HasWindow() || !shapeform::NearMark(Window().GetControlRect(BaseZeroMark), x, y))
        return;
    Window().SetControlText(BaseHeight, Length(0));
    m_currentBase = 0;
    m_fields[FieldBase].pending = false;
    Locked([this] {
        ShiftBaseHeights(0);
        RefreshModel();
    });
}

// -- The sliders.

void uiComponentParamsDialog::ApplySlider(int id)
{
    // Works from the values that OnSliderMessage stored, so a release applies the last dragged
    // position without reading the slider again.
    Locked([&] {
        if (id == HeightSlider)
            ScaleHeights(m_currentHeight);
        else
            ShiftBaseHeights(m_currentBase);
        RefreshModel();
    });
}

// Handles a drag in stages: each move updates the stored value and the number shown, the codes
// that SliderMessageRebuilds accepts change the nodes too, and the release applies the stored
// value.
void uiComponentParamsDialog::OnSliderMessage(int id, int code)
{
    if (m_updating || !HasWindow())
        return;
    const double t = MaterialThickness();
    if (code == kNiceSliderReleasedCapture) {
        ApplySlider(id);
        return;
    }
    // Stops the text written below from being taken for typing. It can simply be cleared at the
    // end, because the method returns early when it is already set.
    m_updating = true;
    const int p = Window().GetPos(id);
    if (id == HeightSlider) {
        m_currentHeight = shapeform::LimitFromSlider(p, t);
        Window().SetControlText(Height, Length(m_currentHeight));
        // The slider's value replaces a typed one that was still waiting.
        m_fields[FieldHeight].pending = false;
    } else {
        m_currentBase = shapeform::BaseHeightFromSlider(p, t * 0.5);
        Window().SetControlText(BaseHeight, Length(m_currentBase));
        m_fields[FieldBase].pending = false;
    }
    if (shapeform::SliderMessageRebuilds(code)) {
        ApplySlider(id);
    }
    m_updating = false;
}

// -- Edit timing.

void uiComponentParamsDialog::OnFieldChanged(Field field)
{
    // The height field's timer stops even for the form's own writes; the others' only for typing.
    if (field == FieldHeight)
        KillFieldTimer(field);
    if (m_updating)
        return;
    KillFieldTimer(field);
    const int id = m_fields[field].editId;
    // A text that counts as committed is written back in the form given and applied now, without
    // the delay. The flag around the write stops it from coming back here as another edit.
    if (std::optional<std::string> committed = shapeform::CommittedText(Window().GetControlText(id))) {
        m_updating = true;
        Window().SetControlText(id, *committed);
        m_updating = false;
        Locked([&] { ApplyField(field); });
        return;
    }
    // Loss of focus and Close look at this mark to see whether typed text still has to be applied.
    m_fields[field].pending = true;
    StartFieldTimer(field);
}

void uiComponentParamsDialog::OnFieldKillFocus(Field field)
{
    KillFieldTimer(field);
    // Passing through a field without typing leaves the mark false, so the nodes are not touched
    // and no undo state appears.
    if (m_fields[field].pending)
        Locked([&] { ApplyField(field); });
}

void uiComponentParamsDialog::ApplyField(Field field)
{
    switch (field) {
    case FieldHeight: ApplyHeight(); break;
    case FieldBase: ApplyBaseHeight(); break;
    case FieldTilt: ApplyTilt(); break;
    case FieldFade: ApplyFade(); break;
    default: break;
    }
}

void uiComponentParamsDialog::StartFieldTimer(Field field)
{
    m_fields[field].timer = GetTimerHost().StartTimer(kFieldDelayMs, false, [this, field] {
        // The timer has fired, so its id is dropped first; otherwise the KillFieldTimer call
        // inside the apply methods would try to stop it again.
        m_fields[field].timer = 0;
        Locked([&] { ApplyField(field); });
    });
}

void uiComponentParamsDialog::KillFieldTimer(Field field)
{
    if (m_fields[field].timer != 0)
        GetTimerHost().KillTimer(m_fields[field].timer);
    m_fields[field].timer = 0;
}

void uiComponentParamsDialog::KillRenameTimer()
{
    if (m_renameTimer != 0)
        GetTimerHost().KillTimer(m_renameTimer);
    m_renameTimer = 0;
}

void uiComponentParamsDialog::OnNameChanged()
{
    if (m_updating)
        return;
    // Each keystroke starts the delay afresh, so a name typed without pause leads to one rename
    // and one undo step.
    KillRenameTimer();
    m_renameTimer = GetTimerHost().StartTimer(kRenameDelayMs, false, [this] {
        m_renameTimer = 0;
        Rename();
    });
}

// -- Notifications.

void uiComponentParamsDialog::ForgetPickPoints() { m_tiltStart = m_tiltEnd = m_fadeStart = m_fadeEnd = gePoint2(); }

void uiComponentParamsDialog::Transformed()
{
    if (!HasWindow())
        return;
    // The stored points date from before the move; LoadValues then takes the current ones from the
    // nodes.
    ForgetPickPoints();
    LoadValues();
    UpdateControls();
}

void uiComponentParamsDialog::OnNodeChanged(cmObjectNode*)
{
    // Notices that arrive during the form's own writes are dropped, since a reload would overwrite
    // the field just being applied.
    if (!HasWindow() || m_updating)
        return;
    LoadValues();
    UpdateControls();
}

void uiComponentParamsDialog::OnNodeNameChanged(cmObjectNode*)
{
    if (!HasWindow() || m_updating)
        return;
    if (HasSelection())
        LoadValues();
    UpdateControls();
}

void uiComponentParamsDialog::OnNodeSelected(cmObjectNode*) { OnSelectionNotice(false); }

void uiComponentParamsDialog::OnNodeDeselected(cmObjectNode*) { OnSelectionNotice(true); }

// Serves both selection notices. The picked points are forgotten even during an update; the reload
// is left out then.
void uiComponentParamsDialog::OnSelectionNotice(bool deselected)
{
    if (!HasWindow())
        return;
    // Points picked for the old selection are not the new one's.
    ForgetPickPoints();
    if (m_updating)
        return;
    // When the last node is deselected the fields keep their old text, as UpdateControls hides
    // them anyway.
    if (!deselected || HasSelection())
        LoadValues();
    UpdateControls();
}

void uiComponentParamsDialog::StartPick(bool tilt)
{
    if (!m_document || !m_document->ActivateTool("kcMeasureTool"))
        return;
    if (auto* tool = dynamic_cast<kcMeasureTool*>(m_document->GetActiveTool())) {
        // The target is set before the tool's mode, because OnMeasure uses it to tell whether the
        // points belong to the tilt or to the fade.
        SetPickTarget(tilt);
        tool->SetMode(kcMeasureTool::ModeDistance, m_document->GetCadView());
    }
}

void uiComponentParamsDialog::OnMeasureChanged(kcMeasureTool* tool)
{
    if (!tool || !HasWindow())
        return;
    // The tool's first-point state is passed on as dragging, so such points are shown but not yet
    // applied to the nodes.
    OnMeasure(tool->GetFirstPoint(), tool->GetSecondPoint(), tool->GetState() == kcMeasureTool::StateFirstPoint);
}

bool uiComponentParamsDialog::OnMeasureDone(kcMeasureTool* tool)
{
    if (tool && HasWindow())
        OnMeasure(tool->GetFirstPoint(), tool->GetSecondPoint(), false);
    return false;
}

// Routes the measured line to the tilt or the fade points. During a drag it only stores them and
// updates the controls; a finished measure also returns to the select tool and applies the effect.
void uiComponentParamsDialog::OnMeasure(const gePoint2& first, const gePoint2& second, bool dragging)
{
    gePoint2& start = m_pickTilt ? m_tiltStart : m_fadeStart;
    gePoint2& end = m_pickTilt ? m_tiltEnd : m_fadeEnd;
    if (dragging) {
        if (second.isUnset()) {
            // A second point that is unset clears the line; one that merely lies too close to the
            // first leaves the previous line in place.
            start = end = gePoint2();
        } else if (Apart(first, second)) {
            start = first;
            end = second;
            UpdateControls();
        }
        return;
    }
    if (Apart(first, second)) {
        start = first;
        end = second;
        UpdateControls();
        if (m_document)
            m_document->ActivateSelectTool(1, 0);
        // The apply methods read the points just stored, together with the check box and the value
        // field, so the line must be stored before this call.
        Locked([this] { m_pickTilt ? ApplyTilt() : ApplyFade(); });
    } else if (first.isUnset()) {
        // Only a measure without a first point clears the line. One that is too short keeps the
        // points stored before.
        start = end = gePoint2();
    }
}
