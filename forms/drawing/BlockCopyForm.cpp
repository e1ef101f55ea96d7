#include "forms/drawing/BlockCopyForm.h"

#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/CopyPlacements.h"
#include "forms/drawing/DrawingFormPattern.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utProfile.h"

BlockCopyForm::BlockCopyForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("BlockCopyForm");
    const double spacing = IsMetric() ? 100.0 : 4.0;
    ProfileGetBool(kSection, "InMM", IsMetric());
    m_rows = ProfileGetInt(kSection, "RectNumRows", m_rows);
    m_columns = ProfileGetInt(kSection, "RectNumColumns", m_columns);
    m_spacingIsGaps = ProfileGetBool(kSection, "RectSpacingIsGaps", m_spacingIsGaps);
    m_xSpacing = ProfileGetDouble(kSection, "RectXSpacing", spacing);
    m_ySpacing = ProfileGetDouble(kSection, "RectySpacing", spacing);
    m_groupCopies = ProfileGetBool(kSection, "RectGroupCopies", m_groupCopies);
    if (m_rows < 1)
        m_rows = 1;
    if (m_columns < 1)
        m_columns = 1;
    StartDrawingForm(*this, document, 1, this);

    for (int id : {Rows, Columns, XSpacing, YSpacing})
        MapCommand(id, utNotify::EditChange, [this] { OnFieldChanged(); });
    for (int id : {GapsRadio, CentresRadio})
        MapCommand(id, [this] { OnFieldChanged(); });
    for (int id : {RowsSpin, ColumnsSpin}) {
        MapCommand(id, utNotify::SpinUp, [this, id] { OnSpin(id, -1); });
        MapCommand(id, utNotify::SpinDown, [this, id] { OnSpin(id, 1); });
    }
    MapCommand(CopyButton, [this] { Copy(); });
    MapCommand(CloseButton, [this] {
        if (!m_busy)
            CloseDrawingForm(*this, m_document);
    });
}

BlockCopyForm::~BlockCopyForm()
{
    if (m_document)
        m_document->ActivateSelectTool(0, 0);
    Detach();
}

bool BlockCopyForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    Changed();
    m_initialised = true;
    return true;
}

void BlockCopyForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& window = Window();
    if (dx.IsSaving()) {
        int rows = ReadFieldInt(window, Rows);
        int columns = ReadFieldInt(window, Columns);
        if (rows <= 0) {
            rows = 1;
            window.SetControlText(Rows, "1");
        }
        if (columns <= 0) {
            columns = 1;
            window.SetControlText(Columns, "1");
        }
        m_rows = rows;
        m_columns = columns;
        m_spacingIsGaps = window.GetCheck(GapsRadio) != 0;
        double x = m_xSpacing, y = m_ySpacing;
        m_fieldsValid = ReadFormulaField(window, XSpacing, x) && ReadFormulaField(window, YSpacing, y);
        if (m_fieldsValid) {
            m_xSpacing = x;
            m_ySpacing = y;
        }
        m_groupCopies = window.GetCheck(GroupCheck) != 0;
    } else {
        window.SetControlText(Rows, std::to_string(m_rows));
        window.SetControlText(Columns, std::to_string(m_columns));
        window.SetCheck(GapsRadio, m_spacingIsGaps ? 1 : 0);
        window.SetCheck(CentresRadio, m_spacingIsGaps ? 0 : 1);
        WriteField(window, XSpacing, m_xSpacing);
        WriteField(window, YSpacing, m_ySpacing);
        window.SetCheck(GroupCheck, m_groupCopies ? 1 : 0);
    }
}

bool BlockCopyForm::IsCopyValid()
{
    if (!m_document || !m_fieldsValid)
        return false;
    kcSelectionList& selection = m_document->GetSelection();
    if (selection.IsEmpty() || selection.GetExtents().isUnset())
        return false;
    return IsBlockCopyValid(m_rows, m_columns, m_spacingIsGaps, m_xSpacing, m_ySpacing);
}

void BlockCopyForm::EnableControls(bool hasBox)
{
    utIDialogWindow& window = Window();
    if (!hasBox) {
        window.SetControlText(SelectionWidth, "");
        window.SetControlText(SelectionHeight, "");
    }
    for (int id : {Rows, RowsSpin, RowsLabel, Columns, ColumnsSpin, ColumnsLabel, GapsRadio, CentresRadio, XSpacing,
                   YSpacing, XLabel, YLabel, SpacingLabel, GroupCheck})
        window.EnableControl(id, hasBox);
    SetImageState(GapsPicture, m_spacingIsGaps ? 1 : 0);
    SetImageState(CentresPicture, m_spacingIsGaps ? 0 : 1);
    window.EnableControl(CopyButton, IsCopyValid());
}

void BlockCopyForm::OnFieldChanged()
{
    if (!m_initialised)
        return;
    UpdateData(true);
    EnableControls(m_document && !m_document->GetSelection().GetExtents().isUnset());
}

void BlockCopyForm::OnSpin(int id, int delta)
{
    int& count = id == RowsSpin ? m_rows : m_columns;
    const int next = delta < 1 ? count + 1 : count - 1;
    if (next < 1)
        return;
    count = next;
    Window().SetControlText(id == RowsSpin ? Rows : Columns, std::to_string(next));
    UpdateData(true);
    EnableControls(m_document && !m_document->GetSelection().GetExtents().isUnset());
}

void BlockCopyForm::Changed()
{
    if (m_busy || !HasWindow())
        return;
    if (m_document && !m_document->GetSelection().IsEmpty()) {
        const geBox2 box = m_document->GetSelection().GetExtents();
        if (!box.isUnset()) {
            EnableControls(true);
            WriteField(Window(), SelectionWidth, box.width());
            WriteField(Window(), SelectionHeight, box.height());
            return;
        }
    }
    EnableControls(false);
}

void BlockCopyForm::Copy()
{
    if (m_busy)
        return;
    UpdateData(true);
    if (!m_fieldsValid) {
        BeepRefused();
        return;
    }
    if (!IsCopyValid())
        return;
    if (!ConfirmCopyCount(static_cast<int64_t>(m_rows) * m_columns - 1))
        return;
    RunCopy();
    SaveSettings();
    GetAppShell().RefreshSelectionStatus();
    m_document->InvalidateCadView(true);
    FocusCadView(m_document);
}

void BlockCopyForm::RunCopy()
{
    kcSelectionList& selection = m_document->GetSelection();
    const geBox2 box = selection.GetExtents();
    kcCadObjectList placed(false);
    for (kcCadObject* object : selection)
        placed.AddTail(object);
    kcPasteCopyRun run(*m_document, kUndoName, &m_busy, HasWindow() ? &Window() : nullptr);
    if (!run.BeginWithSelection()) {
        selection.Clear();
        selection.AppendList(placed, true);
        return;
    }
    double dx = m_xSpacing, dy = m_ySpacing;
    if (m_spacingIsGaps) {
        dx += box.width();
        dy += box.height();
    }
    const std::vector<gePoint2> offsets = BlockCopyOffsets(m_rows, m_columns, dx, dy);
    const double places = static_cast<double>(offsets.size());
    run.HoldLoop();
    for (size_t i = 1; i < offsets.size(); ++i) {
        if (!run.Paste(geMatrix3::translation(offsets[i])))
            break;
        for (kcCadObject* object : selection)
            placed.AddTail(object);
        if (!run.Progress(static_cast<int>(static_cast<double>(i) / places * 100)))
            break;
    }
    run.ReleaseLoop();
    selection.Clear();
    selection.AppendList(placed, true);
    if (run.IsStopped())
        return;
    if (m_groupCopies)
        m_document->GroupSelection(m_document->GetCadView());
    run.End();
}

void BlockCopyForm::SaveSettings() const
{
    ProfileSetBool(kSection, "InMM", IsMetric());
    ProfileSetInt(kSection, "RectNumRows", m_rows);
    ProfileSetInt(kSection, "RectNumColumns", m_columns);
    ProfileSetBool(kSection, "RectSpacingIsGaps", m_spacingIsGaps);
    ProfileSetDouble(kSection, "RectXSpacing", m_xSpacing);
    ProfileSetDouble(kSection, "RectySpacing", m_ySpacing);
    ProfileSetBool(kSection, "RectGroupCopies", m_groupCopies);
}
