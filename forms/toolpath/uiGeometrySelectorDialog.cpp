/*
 * Turns the dialog's controls into a geometry filter and keeps the job's selection in step with
 * it. A handler brings the change into the caller's filter, then UpdateControls enables the
 * controls from that filter and, when the criteria are usable, has SelectMatching replace the
 * selection and write the summary. The filter is the state and the window only shows it, so
 * controls must be read before UpdateControls or the change has no effect. Copies taken in the
 * constructor let OnCancel undo everything. The two free functions at the end work out the Z of
 * the selected vectors for the summary.
 */
#include "forms/toolpath/uiGeometrySelectorDialog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcGeometryFilter.h"
#include "cad/kcSelectionList.h"
#include "cad/keEntityGroup.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "foundation/params/utParameter.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"

namespace {

constexpr unsigned kMillimetres = 125;
constexpr unsigned kInches = 126;
constexpr unsigned kNoCriteria = 806;
constexpr unsigned kMatching = 807; // objects, closed, open
constexpr unsigned kZDiffers = 919;
constexpr unsigned kZAt = 920; // the middle Z, the units name
constexpr unsigned kNothingSelected = 921;
constexpr unsigned kNoZ = 922;
constexpr unsigned kNoLayerChecked = 955;
constexpr unsigned kMessageIconWarning = 128;
constexpr int kUnchecked = 0, kChecked = 1;

int CheckOf(bool on) { return on ? kChecked : kUnchecked; }

std::string Units() { return LoadStringId(IsMetric() ? kMillimetres : kInches); }

std::string FormatJobLength(double value) { return FormatDouble(value, 0, IsMetric() ? 3 : 4, 1); }

} // namespace

// The filter is dereferenced in the initialiser list and must not be null. Both copies for Cancel
// have to be made here, because OnInitDialog already replaces the selection through
// UpdateControls.
uiGeometrySelectorDialog::uiGeometrySelectorDialog(kcGeometryFilter* filter, bool showUseFilter, bool offerDepth,
                                                   KorvaneCadDoc* document)
    : utTaskPanelDlg(kTemplateId), m_filter(filter), m_showUseFilter(showUseFilter), m_offerDepth(offerDepth),
      m_document(document), m_savedFilter(std::make_unique<kcGeometryFilter>(*filter))
{
    DeclareFormClass("uiGeometrySelectorDialog");
    // Only the pointers are saved, so the selected objects must stay alive while the dialog is
    // open.
    if (m_document)
        for (kcCadObject* object : m_document->GetSelection())
            m_savedSelection.push_back(object);
    for (int id : {SelectOpen, SelectClosed, AnyClosed, CirclesOnly, CirclesAny, CirclesToolDia, CirclesGivenDia})
        MapCommand(id, [this] { OnCriteriaClicked(); });
    // A keystroke merely arms the delay. Leaving the field goes through OnCriteriaClicked, which
    // stops that timer first, so the same text does not cause a second selection run later.
    for (int id : {Diameter, Tolerance}) {
        MapCommand(id, utNotify::EditChange, [this] { OnTyping(); });
        MapCommand(id, utNotify::KillFocus, [this] { OnCriteriaClicked(); });
    }
    for (int id : {AllLayers, OnlyCheckedLayers})
        MapCommand(id, [this] { OnLayersClicked(); });
    MapCommand(DepthFromVectors, [this] { OnDepthClicked(); });
    MapCommand(Ok, [this] { OnOK(); });
    MapCommand(Cancel, [this] { OnCancel(); });
}

// The timer's callback captures this dialog, so a delay still running must be stopped before the
// object goes.
uiGeometrySelectorDialog::~uiGeometrySelectorDialog() { StopTimer(); }

// UpdateControls comes last and makes the first selection, so the job shows the matches as soon as
// the dialog opens; with unusable criteria it clears the selection instead.
bool uiGeometrySelectorDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    LoadControls();
    utIDialogWindow& window = Window();
    if (!m_showUseFilter)
        window.ShowControl(UseFilter, false);
    if (!m_offerDepth)
        for (int id : {DepthFromVectors, DepthOffsetLabel, DepthOffset, DepthUnits})
            window.ShowControl(id, false);
    FillLayerList();
    const std::string units = Units();
    // The template carries the millimetre text, which this replaces with the name of the job's
    // units.
    for (int id : {DiameterUnits, ToleranceUnits, DepthUnits})
        window.SetControlText(id, units);
    UpdateControls();
    return true;
}

// Each radio pair is driven by one flag and its negation, so exactly one button of a pair is set:
// selectCircles checks CirclesOnly and clears AnyClosed, and onlyOnLayers does the same for the
// layer choice.
void uiGeometrySelectorDialog::LoadControls()
{
    utIDialogWindow& window = Window();
    const kcGeometryFilter& f = *m_filter;
    window.SetCheck(SelectOpen, CheckOf(f.selectOpen));
    window.SetCheck(SelectClosed, CheckOf(f.selectClosed));
    window.SetCheck(AnyClosed, CheckOf(!f.selectCircles));
    window.SetCheck(CirclesOnly, CheckOf(f.selectCircles));
    window.SetCheck(CirclesAny, CheckOf(f.circMatchAll));
    window.SetCheck(CirclesToolDia, CheckOf(f.matchToolDia));
    window.SetCheck(CirclesGivenDia, CheckOf(f.matchCircleDia));
    window.SetControlText(Diameter, FormatJobLength(f.circDia));
    window.SetControlText(Tolerance, FormatJobLength(f.circTol));
    window.SetCheck(AllLayers, CheckOf(!f.onlyOnLayers));
    window.SetCheck(OnlyCheckedLayers, CheckOf(f.onlyOnLayers));
    window.SetCheck(UseFilter, CheckOf(useFilter));
    window.SetCheck(DepthFromVectors, CheckOf(f.setDepthFromGeometry));
    // A formula wins over the number: while one is kept, the field shows its text and not the
    // stored offset.
    window.SetControlText(DepthOffset,
                          f.depthOffsetFormula.empty() ? FormatJobLength(f.depthOffset) : f.depthOffsetFormula);
}

void uiGeometrySelectorDialog::ReadControls()
{
    utIDialogWindow& window = Window();
    kcGeometryFilter& f = *m_filter;
    auto checked = [&window](int id) { return window.GetCheck(id) == kChecked; };
    f.selectOpen = checked(SelectOpen);
    f.selectClosed = checked(SelectClosed);
    f.selectCircles = checked(CirclesOnly);
    f.circMatchAll = checked(CirclesAny);
    f.matchToolDia = checked(CirclesToolDia);
    f.matchCircleDia = checked(CirclesGivenDia);
    // The local starts at the present value and is stored only when the field reads as a number,
    // so half-typed text leaves the filter alone. The sign is dropped: -6.5 is kept as 6.5.
    if (double d = f.circDia; ReadNumberField(window, Diameter, d))
        f.circDia = std::fabs(d);
    if (double t = f.circTol; ReadNumberField(window, Tolerance, t))
        f.circTol = std::fabs(t);
    f.onlyOnLayers = checked(OnlyCheckedLayers);
    useFilter = checked(UseFilter);
    f.setDepthFromGeometry = checked(DepthFromVectors);
    // Negative offsets are allowed; a text that is no number is kept as the offset's formula.
    if (double offset = f.depthOffset; ReadNumberField(window, DepthOffset, offset)) {
        f.depthOffset = offset;
        // The formula has to go once a number is typed, or LoadControls would show it in place of
        // that number.
        f.depthOffsetFormula.clear();
    }
}

// Rebuilds the rows and the window's list together. The ticks come from the filter, so a refill
// keeps the user's choice of layers.
void uiGeometrySelectorDialog::FillLayerList()
{
    if (!m_document)
        return;
    // While this is set, both layer check handlers ignore the window; otherwise check changes
    // reported during the fill would be taken for the user's and edit the filter's names.
    m_fillingLayers = true;
    m_rows.clear();
    utIDialogWindow& window = Window();
    window.ResetContent(LayerList);
    for (kcCadLayer* layer : m_document->GetLayers().GetLayers()) {
        if (!layer || layer->IsSystemLayer())
            continue;
        LayerRow row;
        row.name = layer->GetName();
        row.layer = layer;
        // Visible counts 1 and hidden 2, and a lock adds 2: a locked visible layer gets 1 + 2 = 3,
        // a locked hidden one 2 + 2 = 4.
        row.image = (layer->IsVisible() ? 1 : 2) + (layer->IsLocked() ? 2 : 0);
        row.checked = m_filter->IsLayerAccepted(layer, false);
        const int index = window.AddString(LayerList, row.name);
        // The size before push_back is the index this row is about to get. Storing it with the
        // item ties the list entry to its row even if the list puts its strings in another order.
        window.SetItemData(LayerList, index, static_cast<std::intptr_t>(m_rows.size()));
        m_rows.push_back(std::move(row));
    }
    m_fillingLayers = false;
}

// Refuses one case only: ticking an unticked row whose layer is hidden. Clearing a tick stays
// possible, so a layer hidden after it was chosen can still be taken out. During a fill, or for a
// row out of range, the answer is true and the window goes ahead.
bool uiGeometrySelectorDialog::OnLayerCheckChanging(int row, bool checked) const
{
    if (m_fillingLayers || row < 0 || row >= static_cast<int>(m_rows.size()))
        return true;
    const LayerRow& r = m_rows[static_cast<size_t>(row)];
    return !(checked && !r.checked && r.layer && !r.layer->IsVisible());
}

// The filter knows its layers by name. Clearing a tick removes every entry equal to that name,
// while ticking adds the name only if it is absent, so the list gains no duplicates here and a
// repeated tick does not run the selection again.
void uiGeometrySelectorDialog::OnLayerCheckChanged(int row, bool checked)
{
    if (m_fillingLayers || row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    LayerRow& r = m_rows[static_cast<size_t>(row)];
    r.checked = checked;
    std::vector<std::string>& names = m_filter->layerNames;
    if (!checked) {
        names.erase(std::remove(names.begin(), names.end(), r.name), names.end());
        UpdateControls();
    } else if (std::find(names.begin(), names.end(), r.name) == names.end()) {
        names.push_back(r.name);
        UpdateControls();
    }
}

// Works from the filter alone and reads no control, so it can also run after a handler that
// changed the filter directly. It is the one way to a new selection, and so has to follow each
// change of the criteria.
bool uiGeometrySelectorDialog::UpdateControls()
{
    utIDialogWindow& window = Window();
    const kcGeometryFilter& f = *m_filter;
    window.EnableControl(SelectOpen, f.allowOpen);
    window.EnableControl(AnyClosed, f.selectClosed);
    window.EnableControl(CirclesOnly, f.selectClosed);
    window.EnableControl(CirclesAny, f.selectClosed && f.selectCircles);
    window.EnableControl(CirclesGivenDia, f.selectClosed && f.selectCircles);
    window.EnableControl(CirclesToolDia, f.selectClosed && f.selectCircles && f.allowToolDia);
    const bool sizes = f.selectCircles && !f.circMatchAll;
    for (int id : {DiameterLabel, Diameter, DiameterUnits, ToleranceLabel, Tolerance, ToleranceUnits})
        window.EnableControl(id, sizes);

    // An open-vectors flag counts only where the filter allows open vectors at all; a flag left
    // set in a filter that does not allow them must not enable the layer controls.
    const bool something = f.selectClosed || (f.allowOpen && f.selectOpen) || f.selectCircles;
    for (int id : {LayersHeader, AllLayers, OnlyCheckedLayers})
        window.EnableControl(id, something);
    window.EnableControl(LayerList, something && f.onlyOnLayers);

    if (f.IsUsable()) {
        window.EnableControl(UseFilter, true);
        window.EnableControl(DepthFromVectors, true);
        for (int id : {DepthOffsetLabel, DepthOffset, DepthUnits})
            window.EnableControl(id, f.setDepthFromGeometry);
        SelectMatching();
    } else {
        // With no usable criteria nothing can match, so the previous matches are cleared rather
        // than left highlighted beside a summary that says otherwise.
        if (m_document) {
            m_document->ClearSelection();
            m_document->InvalidateCadView(true);
        }
        window.SetControlText(Summary, LoadStringId(kNoCriteria));
        for (int id : {UseFilter, DepthFromVectors, DepthOffsetLabel, DepthOffset, DepthUnits})
            window.EnableControl(id, false);
    }
    return true;
}

// Replaces the whole selection, including vectors picked by hand before the dialog opened; those
// come back only through OnCancel. When the filter returns no group the selection stays empty and
// the object count is 0.
void uiGeometrySelectorDialog::SelectMatching()
{
    if (!m_document)
        return;
    m_document->ClearSelection();
    int open = 0, closed = 0;
    std::unique_ptr<keEntityGroup> matching = m_filter->SelectMatching(&m_document->GetLayers(), &open, &closed);
    int objects = 0;
    if (matching) {
        objects = static_cast<int>(matching->GetCount());
        matching->SelectInDocument(m_document, true);
    }
    // The string takes closed before open, the reverse of the order in which the filter hands the
    // counts back.
    std::string summary =
        mcFormatText(LoadStringId(kMatching), {std::to_string(objects), std::to_string(closed), std::to_string(open)});
    // The Z range is read from the document's selection, so the matches must already be selected.
    // The text is appended whether or not a common Z was found, since on failure it holds the
    // reason.
    if (m_filter->setDepthFromGeometry) {
        double minZ = 0, maxZ = 0;
        bool nothing = true;
        std::string text;
        GetSelectionZRange(m_document, minZ, maxZ, nothing, text);
        summary += text;
    }
    Window().SetControlText(Summary, summary);
    m_document->InvalidateCadView(true);
}

void uiGeometrySelectorDialog::OnCriteriaClicked()
{
    StopTimer();
    ReadControls();
    UpdateControls();
}

// The controls are read first because the refilled rows take their ticks from the filter.
void uiGeometrySelectorDialog::OnLayersClicked()
{
    ReadControls();
    FillLayerList();
    UpdateControls();
}

void uiGeometrySelectorDialog::OnDepthClicked()
{
    // The box's own state is not read here: the flag simply turns over.
    m_filter->setDepthFromGeometry = !m_filter->setDepthFromGeometry;
    UpdateControls();
}

// Each keystroke restarts the delay, so a run of typing causes one selection: keys at 0, 300 and
// 600 ms lead to a single run at about 1350 ms.
void uiGeometrySelectorDialog::OnTyping()
{
    StopTimer();
    m_timer = GetTimerHost().StartTimer(kTypingDelayMs, false, [this] { OnTimer(); });
}

void uiGeometrySelectorDialog::OnTimer()
{
    m_timer = 0; // a single-shot timer that fired is no longer running
    ReadControls();
    UpdateControls();
}

// An id of 0 means that no timer runs, so this may be called at any time and more than once.
void uiGeometrySelectorDialog::StopTimer()
{
    if (m_timer)
        GetTimerHost().KillTimer(m_timer);
    m_timer = 0;
}

void uiGeometrySelectorDialog::OnOK()
{
    // OK can come within the typing delay, before the last text has reached the filter. The timer
    // is stopped and the controls are read here so that the value is not lost.
    StopTimer();
    ReadControls();
    const kcGeometryFilter& f = *m_filter;
    if (f.onlyOnLayers && f.layerNames.empty() && (f.selectOpen || f.selectClosed) && useFilter) {
        ShowMessageId(kNoLayerChecked, kMessageIconWarning);
        return;
    }
    EndDialog(IDOK);
}

// The timer goes first, since a late tick would read the abandoned controls into the filter again
// after it was restored. The saved filter is assigned into the caller's object, so the caller's
// pointer stays valid.
void uiGeometrySelectorDialog::OnCancel()
{
    StopTimer();
    // Criteria tried and abandoned must not reach the caller: the filter and the selection go back
    // to what they were at opening.
    *m_filter = *m_savedFilter;
    if (m_document) {
        m_document->ClearSelection();
        for (kcCadObject* object : m_savedSelection)
            m_document->AddToSelection(object);
        m_document->InvalidateCadView(true);
    }
    EndDialog(IDCANCEL);
}

// Only records the answer; closing the window is left to whoever reads GetEndAnswer.
void uiGeometrySelectorDialog::EndDialog(int answer) { m_endAnswer = answer; }

// -- Z of the vectors

bool GetObjectDxfZ(kcCadObject* object, double& minZ, double& maxZ, bool& first)
{
    if (auto* contour = dynamic_cast<kcCadContour*>(object)) {
        if (!contour->HasParameter("DXF_Z", utParameter::Double))
            return false;
        const double z = contour->GetDoubleParameter("DXF_Z", 0.0, false);
        // The first Z found sets both ends. Widening from the initial zeros instead would draw 0
        // into the range: vectors at 5 and 7 would give 0 to 7 and not 5 to 7.
        if (first) {
            minZ = maxZ = z;
            first = false;
        } else {
            minZ = std::min(minZ, z);
            maxZ = std::max(maxZ, z);
        }
        return true;
    }
    // The members share the caller's range and first flag, so nested groups widen one common
    // range. A failure part way leaves the range as widened so far, which is why the result must
    // be checked before the range is used.
    if (auto* group = dynamic_cast<kcCadObjectGroup*>(object)) {
        for (kcCadObject* member : group->GetChildren())
            if (!GetObjectDxfZ(member, minZ, maxZ, first))
                return false;
        return true;
    }
    return false;
}

// When the Z values differ the answer is false but nothingFound is already cleared and the range
// is filled in, so a caller can tell differing heights from missing ones.
bool GetSelectionZRange(KorvaneCadDoc* document, double& minZ, double& maxZ, bool& nothingFound, std::string& text)
{
    if (!document) {
        text = "INVALID DATA";
        return false;
    }
    minZ = maxZ = 0.0;
    nothingFound = true;
    const kcSelectionList& selection = document->GetSelection();
    if (selection.IsEmpty()) {
        text = LoadStringId(kNothingSelected);
        return false;
    }
    bool first = true;
    for (kcCadObject* object : selection)
        if (!GetObjectDxfZ(object, minZ, maxZ, first)) {
            text = LoadStringId(kNoZ);
            return false;
        }
    nothingFound = false;
    // The inch figure is 0.01 mm divided by 25.4. In a metric job 5.000 and 5.008 pass as one
    // height and the text gives their middle, 5.004.
    const double tolerance = IsMetric() ? 0.01 : 0.00039370078740157485;
    if (std::fabs(minZ - maxZ) > tolerance) {
        text = LoadStringId(kZDiffers);
        return false;
    }
    text = mcFormatText(LoadStringId(kZAt), {FormatDouble((minZ + maxZ) / 2.0, 0, 4, 1), Units()});
    return true;
}
