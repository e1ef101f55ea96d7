/*
 * Runs the window that sets up the cutting of the job into panels. The dialog holds the typed
 * sizes, overlap and mode, while the tiling itself belongs to the toolpath manager and is fetched
 * anew through Tiling for each use. Calculate reads the controls, checks the sizes and has the
 * tiling rebuilt; the tiling's notifications arrive at Reload, which loads its values into the
 * controls. Drawing takes two passes, fills first and then names and cut lines, and neither draws
 * while the window is hidden or the tiling is off.
 */
#include "forms/toolpath/uiToolpathDicerDialog.h"

#include <cmath>
#include <cstdio>

#include "components/cmJobDocument.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

// The select tool's hook reads this on each click, so it must be null once the dialog is gone.
uiToolpathDicerDialog* g_instance = nullptr;

constexpr unsigned Text(int n) { return utTemplateTextId(uiToolpathDicerDialog::kTemplateId, n); }

// The job's material size, 0 by 0 without a block.
void MaterialSize(double& width, double& height)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    width = block ? block->GetWidth() : 0.0;
    height = block ? block->GetHeight() : 0.0;
}

} // namespace

mcDicedBorders DicerBorders(double overlap, int mode)
{
    mcDicedBorders borders;
    if (overlap == 0)
        return borders;
    // The sign is dropped, so an overlap of -5 gives the same borders as 5.
    const double value = std::abs(overlap);
    borders.ColumnOverlap = borders.RowOverlap = value;
    borders.UseColumnOverlap = borders.UseRowOverlap = true;
    if (mode == mcDicedPanelManager::Panels)
        borders.Left = borders.Bottom = value;
    return borders;
}

double DicerPanelCount(double materialWidth, double materialHeight, double width, double height)
{
    if (!(width > 0) || !(height > 0))
        return 0;
    // Each direction counts at least one panel, even on a material of size 0. A 1000 by 600
    // material with 300 by 600 panels gives ceil(3.33) = 4 times 1, so 4. The product stays a
    // double, so a tiny width gives a huge number rather than an integer overflow.
    return std::max(1.0, std::ceil(materialWidth / width)) * std::max(1.0, std::ceil(materialHeight / height));
}

utDialogTemplate uiToolpathDicerDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 140, 214);
    t.Add(Kind::CheckBox, kTiling, {6, 4, 128, 10}, Text(1));
    t.Add(Kind::Static, kCaption, {6, 18, 128, 8}, Text(2), Style::Bold);
    t.Add(Kind::RadioButton, kModePanels, {6, 30, 70, 10}, Text(3));
    t.Add(Kind::RadioButton, kModeColumns, {6, 42, 70, 10}, Text(4));
    t.Add(Kind::RadioButton, kModeRows, {6, 54, 70, 10}, Text(5));
    // The three pictures share one rectangle; UpdateControls shows the one of the current mode and
    // hides the others.
    for (int i = 0; i < 3; ++i)
        t.Add(Kind::Static, kModeImages[i], {80, 30, 40, 34}, 0, Style::Bitmap).imageId = unsigned(kModeImages[i]);
    t.Add(Kind::Static, kWidthLabel, {6, 72, 50, 8}, Text(6));
    t.Add(Kind::Edit, kWidth, {60, 70, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, kWidthUnits, {112, 72, 24, 8});
    t.Add(Kind::Static, kHeightLabel, {6, 88, 50, 8}, Text(7));
    t.Add(Kind::Edit, kHeight, {60, 86, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, kHeightUnits, {112, 88, 24, 8});
    t.Add(Kind::Static, kOverlapLabel, {6, 104, 50, 8}, Text(8));
    t.Add(Kind::Edit, kOverlap, {60, 102, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, kOverlapUnits, {112, 104, 24, 8});
    t.Add(Kind::Button, kCalculate, {6, 120, 62, 14}, Text(9));
    t.Add(Kind::Button, kReset, {72, 120, 62, 14}, Text(10));
    t.Add(Kind::Static, kPanelsCaption, {6, 142, 128, 8}, Text(11), Style::Bold);
    t.Add(Kind::ComboBox, kPanels, {6, 152, 128, 80}, 0, Style::DropDownList);
    t.Add(Kind::CheckBox, kAllPanels, {6, 170, 128, 10}, Text(12));
    t.Add(Kind::Button, kClose, {6, 194, 128, 14}, Text(13), Style::TaskPanelButton);
    return t;
}

uiToolpathDicerDialog* uiToolpathDicerDialog::Instance() { return g_instance; }

// The dialog's remembered settings: read when it opens, written by each tiling it lays out.
template <class Self, class Walk> void uiToolpathDicerDialog::WalkSettings(Self& self, Walk& walk)
{
    // Loading and saving both pass through this list, so the keys of the two cannot drift apart. A
    // renamed key loses the value stored under its old name.
    walk.Double("PanelWidth", self.m_width);
    walk.Double("PanelHeight", self.m_height);
    walk.Double("PanelOverlap", self.m_overlap);
    walk.Int("DoPanelTileMode", self.m_mode);
}

uiToolpathDicerDialog::uiToolpathDicerDialog(mcToolpathManager* manager)
    : utTaskPanelDlg(kTemplateId), m_manager(manager)
{
    DeclareFormClass("uiToolpathDicerDialog");
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    g_instance = this;
    // The hook goes through g_instance instead of capturing this, and answers false when no dicer
    // exists. The hook it displaces is kept for the destructor to put back.
    m_replacedHook =
        InstallSelectPanelHook([](const gePoint2& point) { return g_instance && g_instance->SelectPanelAt(point); });
    MapCommand(kCalculate, [this] { Calculate(); });
    MapCommand(kReset, [this] { OnReset(); });
    MapCommand(kTiling, [this] { OnTiling(); });
    MapCommand(kAllPanels, [this] { OnAllPanels(); });
    MapCommand(kModePanels, [this] { OnMode(0); });
    MapCommand(kModeColumns, [this] { OnMode(1); });
    MapCommand(kModeRows, [this] { OnMode(2); });
    MapCommand(kPanels, utNotify::SelChange, [this] { OnPanelChosen(); });
    MapCommand(kClose, [this] { OnClose(); });
}

uiToolpathDicerDialog::~uiToolpathDicerDialog()
{
    // Only the dicer that is still the current instance puts the earlier hook back; one that has
    // been superseded must not remove its successor's hook.
    if (g_instance == this) {
        g_instance = nullptr;
        InstallSelectPanelHook(std::move(m_replacedHook));
    }
}

mcToolpathManager& uiToolpathDicerDialog::Toolpaths() const
{
    return m_manager ? *m_manager : mcToolpathManager::Get();
}

mcDicedPanelManager* uiToolpathDicerDialog::Tiling(bool create) const
{
    // Without create the answer can be null, and callers that only look pass false so that looking
    // does not make a tiling.
    return Toolpaths().GetDicedPanelManager(create);
}

bool uiToolpathDicerDialog::OnInitDialog()
{
    const bool result = utTaskPanelDlg::OnInitDialog();
    ShowUnits();
    FillPanelList();
    UpdateControls();
    kcdDrawDocEventCB::Register();
    // DrawPanels and SelectPanelAt both test this flag, so panels are neither drawn nor picked
    // until the window has been set up.
    m_shown = true;
    return result;
}

void uiToolpathDicerDialog::DoDataExchange(utDataExchange& dx)
{
    // The order of the ids gives the mode's number: panels 0, columns 1, rows 2. The ids
    // themselves are not in that order, so the list must keep it.
    dx.Radio({kModePanels, kModeColumns, kModeRows}, m_mode);
    if (dx.IsSaving()) {
        dx.Text(kWidth, m_width);
        dx.Text(kHeight, m_height);
        dx.Text(kOverlap, m_overlap);
        return;
    }
    // When loading, an existing tiling wins over the values held here, including the remembered
    // settings; without one the held values are shown as they are.
    const mcDicedPanelManager* tiling = Tiling(false);
    if (tiling) {
        int mode = m_mode;
        tiling->GetTileSettings(m_width, m_height, mode);
        m_mode = mode;
        const mcDicedBorders& borders = tiling->GetBorders();
        // The tiling keeps two overlaps but the form has one field. DicerBorders sets both alike,
        // so their mean gives the typed value back: (10 + 10) / 2 = 10.
        m_overlap = (borders.ColumnOverlap + borders.RowOverlap) / 2;
        // The first exchange used the mode held before the tiling's was fetched, so the buttons
        // are set once more.
        dx.Radio({kModePanels, kModeColumns, kModeRows}, m_mode);
    }
    bool on = tiling && tiling->IsEnabled();
    // Without a tiling the box for all panels shows ticked and the tiling box unticked.
    bool all = !tiling || tiling->IsPreviewInPlace();
    dx.Check(kTiling, on);
    dx.Check(kAllPanels, all);
    Window().SetControlText(kWidth, FormatLength(m_width));
    Window().SetControlText(kHeight, FormatLength(m_height));
    Window().SetControlText(kOverlap, FormatLength(m_overlap));
}

bool uiToolpathDicerDialog::UpdateControls()
{
    if (!HasWindow())
        return false;
    utIDialogWindow& window = Window();
    for (int i = 0; i < 3; ++i)
        window.ShowControl(kModeImages[i], i == m_mode);
    const mcDicedPanelManager* tiling = Tiling(false);
    const bool on = tiling && tiling->IsEnabled();
    for (int id : {kModePanels, kModeColumns, kModeRows})
        window.EnableControl(id, on);
    // Columns run the full height of the material and rows its full width, so mode 1 needs only
    // the width field and mode 2 only the height field.
    for (int id : {kWidthLabel, kWidth, kWidthUnits})
        window.EnableControl(id, on && (m_mode == 0 || m_mode == 1));
    for (int id : {kHeightLabel, kHeight, kHeightUnits})
        window.EnableControl(id, on && (m_mode == 0 || m_mode == 2));
    for (int id :
         {kOverlapLabel, kOverlap, kOverlapUnits, kCalculate, kReset, kPanelsCaption, kCaption, kPanels, kAllPanels})
        window.EnableControl(id, on);
    // The tiling box stays usable while the rest is greyed, since it is the way to switch the
    // tiling on.
    window.EnableControl(kTiling, true);
    ShowUnits();
    return true;
}

void uiToolpathDicerDialog::ShowUnits()
{
    if (!HasWindow())
        return;
    const std::string units = LoadStringId(IsMetric() ? 125 : 126);
    for (int id : {kWidthUnits, kHeightUnits, kOverlapUnits})
        Window().SetControlText(id, units);
}

std::string uiToolpathDicerDialog::PanelEntry(int index) const
{
    const mcDicedPanelManager* tiling = Tiling(false);
    const mcDicedPanel* panel = tiling ? tiling->GetPanel(index) : nullptr;
    if (!panel)
        return {};
    const std::string format = LoadStringId(kPanelEntryString);
    char text[256];
    // The panel's name is the only argument passed, so string 801 must use it as a single %s. An
    // entry longer than the buffer is cut at 255 characters.
    std::snprintf(text, sizeof text, format.c_str(), panel->GetName().c_str());
    return text;
}

void uiToolpathDicerDialog::FillPanelList()
{
    if (!HasWindow())
        return;
    utIDialogWindow& window = Window();
    // Entries are added in panel order, because OnPanelChosen and SelectPanelAt use the list
    // position as the panel's index.
    window.ResetContent(kPanels);
    const mcDicedPanelManager* tiling = Tiling(false);
    if (!tiling)
        return;
    for (int i = 0; i < tiling->GetPanelCount(); ++i)
        window.AddString(kPanels, PanelEntry(i));
    // A current panel outside the tiling's range leaves the list without a selection being set.
    if (tiling->GetCurrentPanel() >= 0 && tiling->GetCurrentPanel() < tiling->GetPanelCount())
        window.SetCurSel(kPanels, tiling->GetCurrentPanel());
}

void uiToolpathDicerDialog::Reload()
{
    // A notification that arrives while the controls are being loaded must not start another load.
    // OnTiling raises the same flag to hold loads off while it makes a tiling.
    if (!HasWindow() || m_reloading)
        return;
    m_reloading = true;
    UpdateData(false);
    UpdateControls();
    m_reloading = false;
}

void uiToolpathDicerDialog::RedrawViews()
{
    if (cmJobDocument* document = GetActiveDocument()) {
        document->Invalidate2dView(true);
        document->Invalidate3dView();
    }
}

void uiToolpathDicerDialog::Calculate()
{
    // The controls are read first, so the checks below work on what is typed now; a failed read
    // leaves the tiling untouched.
    if (!HasWindow() || !UpdateData(true))
        return;
    double materialWidth = 0, materialHeight = 0;
    MaterialSize(materialWidth, materialHeight);
    double width = m_width, height = m_height;
    // The direction that is not cut takes the material's full size. Without a material block that
    // size is 0, so columns and rows stop at the check below, while panels mode can still go on
    // with its two typed sizes.
    switch (m_mode) {
    case mcDicedPanelManager::Panels: break;
    case mcDicedPanelManager::Columns: height = materialHeight; break;
    case mcDicedPanelManager::Rows: width = materialWidth; break;
    default: return;
    }
    // Not-a-number fails both tests too.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return;
    // The tiling lays out every panel asked for: a tiny width must not make millions of them.
    if (DicerPanelCount(materialWidth, materialHeight, width, height) > double(kMaximumPanels)) {
        ShowMessageId(kTooManyPanelsString);
        return;
    }
    // Settings are stored only after the sizes have passed, so a refused size is not remembered.
    // The typed width and height are stored, not the material size put in for columns or rows.
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
    mcDicedPanelManager* tiling = Tiling(true);
    if (!tiling)
        return;
    tiling->Rebuild(width, height, m_mode, DicerBorders(m_overlap, m_mode));
    FillPanelList();
    RedrawViews();
}

void uiToolpathDicerDialog::OnPanelChosen()
{
    mcDicedPanelManager* tiling = Tiling(false);
    if (!tiling)
        return;
    tiling->SetCurrentPanel(Window().GetCurSel(kPanels));
    RedrawViews();
}

void uiToolpathDicerDialog::OnTiling()
{
    if (mcDicedPanelManager* tiling = Tiling(false)) {
        // Switching an existing tiling on or off keeps its layout; Reload then brings the controls
        // into line with it.
        tiling->SetEnabled(!tiling->IsEnabled());
        Reload();
    } else {
        // The new tiling's notifications would load its empty sizes over the ones just typed.
        const bool reloading = std::exchange(m_reloading, true);
        Tiling(true)->SetEnabled(true);
        m_reloading = reloading;
        // Calculate reads the typed sizes, which the raised flag has kept in the controls. If it
        // refuses them the tiling stays enabled without being laid out, and UpdateControls then
        // frees the fields for a correction.
        Calculate();
        UpdateControls();
    }
    RedrawViews();
}

void uiToolpathDicerDialog::OnAllPanels()
{
    // A tiling is made here if there is none, since the choice is kept in the tiling and not in
    // the dialog.
    mcDicedPanelManager* tiling = Tiling(true);
    tiling->SetPreviewInPlace(!tiling->IsPreviewInPlace());
    Reload();
    RedrawViews();
}

void uiToolpathDicerDialog::OnMode(int mode)
{
    // Changes only the held mode and which fields can be used; the panels stay as they are until
    // Calculate.
    m_mode = mode;
    UpdateControls();
}

void uiToolpathDicerDialog::OnReset()
{
    Toolpaths().ResetDicedPanelManager();
    // Reload refreshes the fields but not the panel list, so the list is refilled separately.
    Reload();
    FillPanelList();
    UpdateControls();
    RedrawViews();
}

void uiToolpathDicerDialog::OnClose()
{
    // With Control held down the button does nothing: the window stays and the tiling keeps its
    // state.
    if (IsKeyDown(kKeyControl))
        return;
    HideAndDisable();
}

void uiToolpathDicerDialog::Show(bool shown)
{
    // The flag is set even when no callback is installed, so drawing and picking follow it either
    // way.
    m_shown = shown;
    if (show)
        show(shown);
}

void uiToolpathDicerDialog::ShowAndRefresh()
{
    Show(true);
    if (Tiling(false)) {
        Reload();
        RedrawViews();
    }
}

void uiToolpathDicerDialog::HideAndDisable()
{
    Show(false);
    if (mcDicedPanelManager* tiling = Tiling(false)) {
        // The tiling is switched off but not reset, so its layout is there when the window is
        // shown again. Showing does not switch it back on.
        tiling->SetEnabled(false);
        RedrawViews();
    }
}

bool uiToolpathDicerDialog::SelectPanelAt(const gePoint2& point)
{
    mcDicedPanelManager* tiling = Tiling(false);
    if (!tiling || !m_shown || !HasWindow())
        return false;
    const int panel = tiling->FindPanel(point);
    if (panel < 0)
        return false;
    // The list selection is set first because OnPanelChosen takes the panel from it.
    Window().SetCurSel(kPanels, panel);
    OnPanelChosen();
    return true;
}

void uiToolpathDicerDialog::OnDocumentReady(IKorvaneDocument*)
{
    ShowUnits();
    kcdDrawDocEventCB::Register();
}

void uiToolpathDicerDialog::OnDocumentOpened(IKorvaneDocument*, const std::string&)
{
    ShowUnits();
    kcdDrawDocEventCB::Register();
}

bool uiToolpathDicerDialog::OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before)
{
    if (document && view)
        DrawPanels(*view, before);
    return false;
}

void uiToolpathDicerDialog::DrawPanels(IKorvaneGraphicsView& drawn, bool before)
{
    const mcDicedPanelManager* tiling = Tiling(false);
    if (!m_shown || !tiling || !tiling->IsEnabled())
        return;
    IKorvaneGraphicsView* view = &drawn;
    // Pen and brush get the same colour. The fifth corner repeats the first, so the outline
    // closes, while the polygon uses only four.
    auto fill = [view](const geBox2& box, uint32_t colour) {
        const gePoint2 corners[5] = {box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}, box.min};
        view->SetBrush(colour, nullptr);
        view->SetPen(colour, false, true);
        view->DrawPolygon(corners, 4);
        view->DrawPolyline(corners, 5, false);
    };
    if (before) {
        const mcDicedPanel* current = tiling->GetCurrentPanelObject();
        if (!current)
            return;
        const geBox2& inner = current->GetBox();
        const geBox2& outer = current->GetExtendedBox();
        // The extended box is filled before the panel itself, which would otherwise be covered by
        // it. With equal sizes there is no overlap to show and the fill is left out.
        if (outer.width() != inner.width() || outer.height() != inner.height())
            fill(outer, 0xE6E6FAu); // red 250, green 230, blue 230
        fill(inner, 0xF0F0F0u);
        return;
    }
    const uint32_t previous = view->GetPenColour();
    for (int i = 0; i < tiling->GetPanelCount(); ++i) {
        const mcDicedPanel* panel = tiling->GetPanel(i);
        const geBox2& box = panel->GetBox();
        // Both differences are made absolute, as the screen's y can run opposite to the world's
        // and make b.y smaller than a.y.
        const utPixelPoint a = view->WorldToScreen(box.min), b = view->WorldToScreen(box.max);
        const int boxWidth = std::abs(b.x - a.x), boxHeight = std::abs(b.y - a.y);
        const utPixelPoint centre = view->WorldToScreen({(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2});
        // Colours hold red in the low byte: the current panel's name is red 200, the others are
        // grey 180.
        const uint32_t colour = i == tiling->GetCurrentPanel() ? 0x0000C8u : 0xB4B4B4u;
        // The text's size in pixels is the view's to tell; a name wider or taller than its box
        // stays out.
        int32_t textWidth = 0, textHeight = 0;
        if (view->MeasureText(panel->GetName(), textWidth, textHeight) && textWidth < boxWidth &&
            textHeight < boxHeight)
            view->DrawText(panel->GetName(), centre.x, centre.y, nullptr, nullptr, true, 3, colour);
    }
    // Cut line positions are offsets from the material's lower left corner, so with box.min.x at
    // 50 a column line of 300 is drawn at x = 350. Without a block there is no corner to measure
    // from and no lines are drawn.
    if (const mcMaterialBlock* block = GetJobMaterialBlock()) {
        const geBox3& box = block->GetBox();
        view->SetPen(0x00C8C8u, false, true); // red 200, green 200, blue 0
        for (int i = 0; i < tiling->GetColumnLineCount(); ++i) {
            const double x = box.min.x + tiling->GetColumnLine(i);
            const gePoint2 line[2] = {{x, box.min.y}, {x, box.max.y}};
            view->DrawPolyline(line, 2, false);
        }
        for (int i = 0; i < tiling->GetRowLineCount(); ++i) {
            const double y = box.min.y + tiling->GetRowLine(i);
            const gePoint2 line[2] = {{box.min.x, y}, {box.max.x, y}};
            view->DrawPolyline(line, 2, false);
        }
    }
    // Puts back the pen colour read before the names and lines were drawn.
    view->SetPen(previous, false, true);
}
