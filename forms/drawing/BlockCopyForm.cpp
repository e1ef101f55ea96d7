/*
 * Makes a grid of copies of the selection from row, column and spacing values. The constructor
 * loads the saved settings, starts watching the selection and maps the controls. DoDataExchange
 * moves values between the fields and the members, IsCopyValid judges the members, and RunCopy
 * turns them into the offsets that CopySelectionToPlaces works through.
 */
#include "forms/drawing/BlockCopyForm.h"

#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"

// The form's remembered settings, in the order they are written. The units are written for other
// programs and not read back.
template <class Self, class Walk> void BlockCopyForm::WalkSettings(Self& self, Walk& walk)
{
    bool metric = IsMetric();
    walk.Bool("InMM", metric, {.use = utKeyUse::WriteOnly});
    walk.Int("RectNumRows", self.m_rows);
    walk.Int("RectNumColumns", self.m_columns);
    walk.Bool("RectSpacingIsGaps", self.m_spacingIsGaps);
    // The fallback spacing follows the job's units: 100 when metric, else 4. The class gives the
    // two spacings no initial value, so the load in the constructor has to supply them.
    const double spacing = metric ? 100.0 : 4.0;
    walk.Double("RectXSpacing", self.m_xSpacing, spacing);
    walk.Double("RectySpacing", self.m_ySpacing, spacing);
    walk.Bool("RectGroupCopies", self.m_groupCopies);
}

BlockCopyForm::BlockCopyForm(KorvaneCadDoc* document) : uiSelectionCopyForm(document)
{
    DeclareFormClass("BlockCopyForm");
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    // A stored count below 1 is raised to 1. CopyCount is rows times columns less one, so 1 by 1
    // gives 0, while 0 by 3 would give -1.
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
    // Closing deletes the form, so the request is ignored while m_busy is set; RunCopy hands that
    // flag, and the form's window, to the copy.
    MapCommand(CloseButton, [this] {
        if (!m_busy)
            CloseDrawingForm(*this, m_document);
    });
}

BlockCopyForm::~BlockCopyForm()
{
    if (m_document)
        m_document->ActivateSelectTool(0, 0);
    // Ends the watch on the selection that StartDrawingForm began with Attach.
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
        m_rows = ReadCountField(window, Rows, 1);
        m_columns = ReadCountField(window, Columns, 1);
        m_spacingIsGaps = window.GetCheck(GapsRadio) != 0;
        // Both spacings are read into locals and stored only when both fields can be read. With a
        // good X of 50 and an unreadable Y, m_xSpacing keeps its old value too and m_fieldsValid
        // turns false.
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
    return CanCopySelection() && IsBlockCopyValid(m_rows, m_columns, m_spacingIsGaps, m_xSpacing, m_ySpacing);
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
    // Copy needs more than a selection box: the counts and spacings must pass IsCopyValid as well.
    window.EnableControl(CopyButton, IsCopyValid());
}

void BlockCopyForm::OnSpin(int id, int delta)
{
    if (!StepCountField(Window(), id == RowsSpin ? Rows : Columns, id == RowsSpin ? m_rows : m_columns, delta, 1))
        return;
    ReadAndEnable();
}

void BlockCopyForm::RunCopy()
{
    const geBox2 box = m_document->GetSelection().GetExtents();
    double dx = m_xSpacing, dy = m_ySpacing;
    // Offsets run from place to place, so a gap has the selection's own size added. A box 40 wide
    // and 20 high with gaps of 10 gives steps of 50 and 30; centre distances are used as they are.
    if (m_spacingIsGaps) {
        dx += box.width();
        dy += box.height();
    }
    const std::vector<gePoint2> offsets = BlockCopyOffsets(m_rows, m_columns, dx, dy);
    // A 2 by 2 array needs three offsets, as the source fills the first place. The lambda refers
    // to the local offsets, so it must not be kept beyond this call.
    CopySelectionToPlaces(
        *m_document, kUndoName, &m_busy, HasWindow() ? &Window() : nullptr, static_cast<int>(offsets.size()),
        [&offsets](int i) { return geMatrix3::translation(offsets[static_cast<size_t>(i)]); }, m_groupCopies, nullptr);
}

void BlockCopyForm::SaveSettings() const
{
    utSettingsSave walk(kSection);
    // The object is const here but not in the constructor; the Self parameter lets one
    // WalkSettings serve both, so a key added there is loaded and saved alike.
    WalkSettings(*this, walk);
}
