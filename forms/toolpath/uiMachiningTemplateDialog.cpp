/*
 * Turns a form's tool and stored filter into a vector selection, and keeps a label saying whether
 * that selection still belongs to the filter. A click runs OnSelectVectors, which asks the derived
 * form for its tool, lets RunGeometrySelector edit m_filter and then selects the matches. Changed
 * answers selection notifications by clearing m_filter.filterUsed, unless FormChangingSelection is
 * set. The free functions supply the tool width, checked number input and a cut depth taken from
 * the selection's Z range.
 */
#include "forms/toolpath/uiMachiningTemplateDialog.h"

#include <cmath>
#include <memory>
#include <string>

#include "cad/keEntityGroup.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

bool FormChangingSelection = false;

double FilterToolWidth(const mcTool* tool, double cutDepth, bool metric)
{
    if (!tool)
        return 0.0;
    const float radius = tool->GetProfileRadius(static_cast<float>(cutDepth), metric);
    // The no-value marker has to be caught before the doubling, or the filter would be given a
    // tool about 20 million units wide.
    if (radius == utFloatGrid::NoValue)
        return 2.0 * tool->GetFlatRadius(metric);
    return 2.0 * radius;
}

bool ReadNumberField(utIDialogWindow& window, int id, double& value)
{
    // The exchange works on a copy, so neither a failed read nor an infinity or NaN overwrites the
    // caller's last good number.
    double read = value;
    utDataExchange dx(window, true);
    dx.Text(id, read);
    if (dx.Failed() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool DepthFromMaterialAtSelection(const kcGeometryFilter& filter, const mcToolpath& toolpath, double startDepth,
                                  bool showMessage, double& cutDepth)
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    const mcMaterialBlock* block = GetJobMaterialBlock();
    double minZ = 0.0, maxZ = 0.0;
    bool nothingFound = false;
    std::string reason;
    if (document && block && GetSelectionZRange(document, minZ, maxZ, nothingFound, reason)) {
        // With a middle Z that DepthToZ turns into 3, a start depth of 1 and a filter offset of
        // 0.5, the cut depth is |3 - 1 + 0.5| = 2.5. cutDepth is written only on this path.
        cutDepth = std::fabs(block->DepthToZ((minZ + maxZ) / 2) - startDepth + filter.GetDepthOffset());
        return true;
    }
    if (showMessage)
        ShowMessage(mcFormatText("%s\n\n%s", {toolpath.GetName(), reason}), 128);
    return false;
}

uiMachiningTemplateDialog::uiMachiningTemplateDialog(bool headers) : m_headers(headers)
{
    MapCommand(IdSelectVectors, [this] { OnSelectVectors(); });
    if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
        (void)kcSelectionMonitor::Attach(&document->GetSelection());
}

uiMachiningTemplateDialog::~uiMachiningTemplateDialog() = default;

bool uiMachiningTemplateDialog::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    if (m_headers)
        for (int id : {IdHeaderTop, IdHeaderBottom})
            SetUpHeader(id);
    return true;
}

void uiMachiningTemplateDialog::SetUpHeader(int id)
{
    // The FindHeader test makes a second call for the same id do nothing, so a derived form may
    // repeat an id already set up here.
    if (!HasWindow() || !Window().HasControl(id) || FindHeader(id))
        return;
    auto box = std::make_unique<utXPGroupBox>();
    box->AttachToDialogControl(*this, id);
    box->ApplyStandardLook();
    // The boxes are held by pointer, so a box keeps its address when the vector grows and what
    // FindHeader handed out stays usable.
    m_headerBoxes.emplace_back(id, std::move(box));
}

const utXPGroupBox* uiMachiningTemplateDialog::FindHeader(int id) const
{
    for (const auto& [boxId, box] : m_headerBoxes)
        if (boxId == id)
            return box.get();
    return nullptr;
}

bool uiMachiningTemplateDialog::UpdateControls()
{
    ShowSelectionSource();
    if (!HasWindow())
        return ReadyWithoutWindow();
    return UpdateWindowControls(Window());
}

void uiMachiningTemplateDialog::ShowSelectionSource()
{
    if (!m_selectionControls || !HasWindow() || !Window().HasControl(IdSelectionSource))
        return;
    Window().SetControlText(IdSelectionSource,
                            LoadStringId(m_filter.filterUsed ? TextSelectedByFilter : TextSelectedByHand));
}

void uiMachiningTemplateDialog::OnRefreshControls()
{
    // A number edit holding no number keeps the data's last good value.
    (void)UpdateData(true);
    (void)UpdateControls();
}

void uiMachiningTemplateDialog::Changed()
{
    if (FormChangingSelection || !m_filter.filterUsed)
        return;
    m_filter.filterUsed = false;
    ShowSelectionSource();
}

bool uiMachiningTemplateDialog::RunGeometrySelector(KorvaneCadDoc& document)
{
    // Cancel puts the filter and the selection back itself.
    uiGeometrySelectorDialog dialog(&m_filter, true, SupportsDepthFromVectors(), &document);
    // The dialog edits m_filter through the pointer but keeps its own useFilter, which is seeded
    // here and copied back only on OK.
    dialog.useFilter = m_filter.filterUsed;
    if (GetAppShell().RunModalDialog(dialog) != IDOK)
        return false;
    m_filter.filterUsed = dialog.useFilter;
    return true;
}

void uiMachiningTemplateDialog::OnSelectVectors()
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!document)
        return;
    double cutDepth = 0.0;
    const mcTool* tool = GetSelectedTool(&cutDepth);
    const double width = FilterToolWidth(tool, cutDepth, IsMetric());
    // Without a tool, or with a width of 0, the tool criterion is switched off and its diameter
    // set to 0, so no earlier tool's size lingers in the filter.
    m_filter.allowToolDia = width > 0;
    m_filter.SetToolDiameter(width > 0 ? width : 0.0);
    m_filter.allowOpen = true;
    // Kept in a local because selecting the group clears the member. With Ctrl held this earlier
    // value is the one restored; otherwise it is read again after the dialog.
    bool filterUsed = m_filter.filterUsed;
    if (!IsKeyDown(kKeyControl)) {
        // Covers the dialog only: selection changes made while it is open must not clear
        // filterUsed. The scope has ended by the time SelectGroup runs.
        uiFormChangingSelectionScope changing;
        if (!RunGeometrySelector(*document))
            return;
        filterUsed = m_filter.filterUsed;
    }
    std::unique_ptr<keEntityGroup> group = m_filter.SelectMatching(document->GetLayerManager(), nullptr, nullptr);
    if (group) {
        // The new selection is the filter's: the hand-change notification below clears the flag,
        // which then takes the dialog's answer.
        (void)document->SelectGroup(group.get());
        m_filter.filterUsed = filterUsed;
    } else {
        // Without a group the selection is not replaced here, so whatever is selected cannot be
        // credited to the filter.
        m_filter.filterUsed = false;
    }
    ShowSelectionSource();
}
