/*
 * Keeps a list of rows that mirrors the manager's toolpaths and turns the widget's events into
 * manager calls. Changes flow both ways: the manager's notifications rebuild or patch m_rows and
 * tell the widget, while clicks, checks, renames and drops go to the manager. The m_updating flag
 * stops the loop between the two, since selection and check events that arrive while it is set are
 * ignored. Rows are tied to toolpaths by id and looked up again at each use, so a row index is
 * never taken for a manager index. The free functions at the end write the information lines that
 * the tooltip and the toolbox painter share.
 */
#include "forms/toolpath/uiToolpathListCtrl.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utStringTable.h"
#include "output/forms/mcPanelRules.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

// Sets a flag for a scope and puts the old value back.
class UpdatingScope {
public:
    // The old value is put back, not false, so scopes may nest: when SetCurrent inside
    // OnRowSelected leads to OnCurrentChanged, the end of the inner scope leaves the flag set for
    // the outer one.
    explicit UpdatingScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~UpdatingScope() { m_flag = m_old; }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// The calculations' default tolerance, in inches.
constexpr double kDefaultToleranceInches = 0.0003937007874;

std::string Number(double value, int decimals) { return FormatDouble(value, 0, decimals, 1); }

// A label string and the blank before its value.
std::string Label(unsigned id) { return LoadStringId(id) + " "; }

} // namespace

// A virtual call in a constructor runs this class's RefreshList even when a summary list is being
// built, which is why the summary's constructor calls it once more.
uiToolpathListCtrl::uiToolpathListCtrl(mcToolpathManager* manager) : mcToolpathMonitor(manager) { RefreshList(); }

uiToolpathListCtrl::~uiToolpathListCtrl() { m_window = nullptr; }

void uiToolpathListCtrl::SetWindow(uiIToolpathListWindow* window)
{
    m_window = window;
    // The rows may have been filled before there was a widget, so the new one is brought up to
    // date here.
    if (m_window)
        RefreshList();
}

bool uiToolpathListCtrl::Attach(mcToolpathManager* manager)
{
    // The base goes first because RefreshList reads the rows from GetManager().
    const bool attached = mcToolpathMonitor::Attach(manager);
    RefreshList();
    return attached;
}

bool uiToolpathListCtrl::Detach()
{
    // The rows are emptied by hand because RefreshList returns early without a manager and would
    // leave them standing.
    m_rows.clear();
    if (m_window)
        m_window->RowsReset();
    return mcToolpathMonitor::Detach();
}

int uiToolpathListCtrl::ImageOfToolKind(int kind)
{
    // Kind -1 stands for no tool and gives image 0, kind 3 gives image 4. The table has 12
    // entries, so kind 11 is the first one too high and falls back to 0.
    const int image = kind + 1;
    // A kind the image list has no picture for (a drill bank) shows the first image.
    return image >= 0 && image < int(std::size(kImageIcons)) ? image : 0;
}

// The time stays empty here; the summary list fills it in afterwards.
uiToolpathListRow uiToolpathListCtrl::MakeRow(const mcToolpath& toolpath) const
{
    uiToolpathListRow row;
    row.id = toolpath.GetId();
    row.name = toolpath.GetName();
    row.image = ImageOfToolKind(toolpath.GetTool() ? toolpath.GetTool()->GetToolType() : -1);
    row.checked = HasChecks() && toolpath.IsVisible();
    return row;
}

void uiToolpathListCtrl::RefreshList()
{
    mcToolpathManager* manager = GetManager();
    if (!manager)
        return;
    // Covers the widget calls below: resetting and selecting rows can make the widget report a
    // selection, which must not change the manager's current toolpath.
    UpdatingScope updating(m_updating);
    m_rows.clear();
    for (int i = 0; i < manager->GetCount(); ++i)
        m_rows.push_back(MakeRow(*manager->GetToolpath(i)));
    if (m_window) {
        m_window->RowsReset();
        // Rows were just built in manager order, so the current index is also the row. An index
        // past the end clears the selection.
        m_window->SelectRow(manager->GetCurrent() < RowCount() ? manager->GetCurrent() : -1);
    }
}

void uiToolpathListCtrl::OnToolpathChanged(mcToolpath* toolpath)
{
    const int row = FindRow(toolpath);
    if (row < 0)
        return;
    UpdatingScope updating(m_updating);
    // MakeRow returns an empty time, so the old text is carried over or the summary's second
    // column would go blank.
    const std::string time = m_rows[row].time;
    m_rows[row] = MakeRow(*toolpath);
    m_rows[row].time = time;
    if (m_window)
        m_window->RowChanged(row);
}

void uiToolpathListCtrl::OnCurrentChanged(mcToolpath* toolpath)
{
    const int row = FindRow(toolpath);
    if (row < 0 || !m_window)
        return;
    UpdatingScope updating(m_updating);
    m_window->SelectRow(row);
    m_window->RowChanged(-1); // the bold row moved
}

void uiToolpathListCtrl::SetBackgroundColour(uint32_t colour)
{
    m_background = colour;
    if (m_window)
        m_window->RowChanged(-1);
}

mcToolpath* uiToolpathListCtrl::GetToolpathAt(int row) const
{
    if (row < 0 || row >= RowCount() || !GetManager())
        return nullptr;
    return GetManager()->FindToolpath(m_rows[row].id);
}

int uiToolpathListCtrl::ManagerIndexOfRow(int row) const
{
    // The row is translated through its id, which stays right even if the manager's order has
    // changed since the rows were built.
    if (row < 0 || row >= RowCount() || !GetManager())
        return -1;
    return GetManager()->IndexOf(m_rows[row].id);
}

int uiToolpathListCtrl::FindRow(const mcToolpath* toolpath) const
{
    if (!toolpath)
        return -1;
    for (int row = 0; row < RowCount(); ++row)
        if (m_rows[row].id == toolpath->GetId())
            return row;
    return -1;
}

bool uiToolpathListCtrl::IsCurrentRow(int row) const
{
    const mcToolpath* current = GetManager() ? GetManager()->GetCurrentToolpath() : nullptr;
    return current && row >= 0 && row < RowCount() && m_rows[row].id == current->GetId();
}

std::optional<uint32_t> uiToolpathListCtrl::SwatchColour(int row) const
{
    const mcToolpath* toolpath = GetToolpathAt(row);
    if (!toolpath || !toolpath->GetUseSimulationColour())
        return std::nullopt;
    return toolpath->GetSimulationColour();
}

void uiToolpathListCtrl::OnRowSelected(int row, bool leftButtonDown)
{
    // A selection counts only when it comes from a list on screen and not from the list's own
    // update.
    if (m_updating || !m_window || !m_window->IsListVisible())
        return;
    const int index = ManagerIndexOfRow(row);
    if (index < 0)
        return;
    UpdatingScope updating(m_updating);
    GetManager()->SetCurrent(index, leftButtonDown);
}

void uiToolpathListCtrl::OnCheckChanged(int row, bool checked)
{
    if (m_updating || !m_window || !m_window->IsListVisible() || !HasChecks())
        return;
    const int index = ManagerIndexOfRow(row);
    if (index < 0)
        return;
    UpdatingScope updating(m_updating);
    // The row takes the new state before the manager is called, so that a notification during the
    // call finds it already up to date.
    m_rows[row].checked = checked;
    GetManager()->SetVisibleAt(index, checked, true);
}

void uiToolpathListCtrl::OnItemClick(int row)
{
    // Unlike OnRowSelected this tests neither m_updating nor the list's visibility, and it passes
    // true whatever the button state.
    const int index = ManagerIndexOfRow(row);
    if (index >= 0)
        GetManager()->SetCurrent(index, true);
}

void uiToolpathListCtrl::OnItemDoubleClick(int row)
{
    const int index = ManagerIndexOfRow(row);
    if (index < 0)
        return;
    // The toolpath becomes current before the tests below, so a double click selects it even when
    // no editor opens.
    GetManager()->SetCurrent(index, true);
    if (IsWorking())
        return;
    // Without a material block there is nothing to edit against: a tone of 3000 Hz for 250 ms
    // answers instead.
    if (!GetJobMaterialBlock()) {
        Beep(3000, 250);
        return;
    }
    GetManager()->EditToolpath(GetManager()->GetCurrent());
}

void uiToolpathListCtrl::OnItemRightClick(int row)
{
    if (!m_window || !m_window->IsListVisible() || ManagerIndexOfRow(row) < 0)
        return;
    utPixelPoint at = m_window->CursorPosition();
    at.x += 2;
    at.y += 2;
    // A result of 0 means that no command was picked. CarryOutCommand looks the row up again,
    // because the rows may have changed while the menu was open.
    if (const int command = TrackPopupMenu(kMenuId, at))
        CarryOutCommand(command, row);
}

void uiToolpathListCtrl::CarryOutCommand(int command, int row)
{
    mcToolpathManager* manager = GetManager();
    const int index = ManagerIndexOfRow(row);
    if (!manager || index < 0)
        return;
    // The last argument of SetAllVisible is the odd one out, or -1 for none: kShowOnly on index 2
    // hides all with 2 as the exception, and kHideOnly shows all with 2 as the exception.
    switch (command) {
    case kShowAll: manager->SetAllVisible(true, true, -1); break;
    case kHideAll: manager->SetAllVisible(false, true, -1); break;
    case kHideOnly: manager->SetAllVisible(true, true, index); break;
    case kShowOnly: manager->SetAllVisible(false, true, index); break;
    case kShow: manager->SetVisibleAt(index, true, true); break;
    case kHide: manager->SetVisibleAt(index, false, true); break;
    case kDelete: manager->RemoveAt(index); break;
    case kRename:
        if (BeginLabelEdit(row) && m_window)
            m_window->StartLabelEdit(row);
        break;
    case kEdit: manager->EditToolpath(index); break;
    case kCopy: manager->CopyAt(index); break;
    // Not done here but posted to the main window as its own command; the clicked row plays no
    // part beyond having to be valid.
    case kRecalculateAll: PostMainWindowCommand(kRecalculateAllCommand); break;
    default: break;
    }
}

bool uiToolpathListCtrl::BeginLabelEdit(int row)
{
    const mcToolpath* toolpath = GetToolpathAt(row);
    if (!toolpath)
        return false;
    m_editing = true;
    m_editedId = toolpath->GetId();
    return true;
}

bool uiToolpathListCtrl::EndLabelEdit(const std::optional<std::string>& text)
{
    if (!m_editing)
        return false;
    // Cleared before the checks, so a refused name ends the edit too and a second call returns
    // false.
    m_editing = false;
    mcToolpathManager* manager = GetManager();
    // The edited row's toolpath, found again by its id: the edit may have begun from the menu of a
    // row that is not the current one, and that toolpath may be gone by now.
    mcToolpath* toolpath = manager ? manager->FindToolpath(m_editedId) : nullptr;
    if (!toolpath || !text || text->empty())
        return false;
    // Outer blanks are dropped before the tests: "  Pocket 1 " is compared and stored as "Pocket
    // 1", and a name of blanks alone is refused.
    const std::string name(TrimWhiteSpace(*text));
    if (name.empty() || manager->NameExists(name))
        return false;
    // A stored name that differs only by outer blanks counts as unchanged.
    if (std::string(TrimWhiteSpace(toolpath->GetName())) == name)
        return false;
    manager->SetToolpathName(toolpath->GetId(), name);
    return true;
}

bool uiToolpathListCtrl::BeginDrag(int row)
{
    if (!GetToolpathAt(row))
        return false;
    m_dragSource = row;
    // Forgets the target of an earlier drag, so a drop without any DragOver moves nothing.
    m_dropTarget = -1;
    m_dragging = true;
    return true;
}

void uiToolpathListCtrl::DragOver(int row)
{
    // Leaving the rows clears the target, so a drop outside the list does nothing even after
    // passing over a row.
    if (m_dragging)
        m_dropTarget = row >= 0 && row < RowCount() ? row : -1;
}

bool uiToolpathListCtrl::Drop()
{
    if (!m_dragging)
        return false;
    // The drag state is reset before the move, because MoveToolpath can lead to OnToolpathMoved
    // and a rebuild of the rows. Both rows are resolved through their ids beforehand: source 0 and
    // target 2 move row 0's toolpath to the index of row 2's.
    m_dragging = false;
    const int source = std::exchange(m_dragSource, -1);
    const int target = std::exchange(m_dropTarget, -1);
    if (source < 0 || target < 0 || source == target)
        return false;
    mcToolpath* toolpath = GetToolpathAt(source);
    const int index = ManagerIndexOfRow(target);
    return toolpath && index >= 0 && GetManager()->MoveToolpath(toolpath, index);
}

void uiToolpathListCtrl::CancelDrag()
{
    m_dragging = false;
    m_dragSource = m_dropTarget = -1;
}

std::string uiToolpathListCtrl::TooltipText(int row) const
{
    mcToolpath* toolpath = GetToolpathAt(row);
    if (!toolpath)
        return {};
    std::string text;
    for (const std::string& line : ToolpathInfoLines(*toolpath)) {
        // The test is on the text so far, so an unnamed tool's empty first line leaves no blank
        // line at the top.
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

void uiToolpathSummaryListCtrl::RefreshList()
{
    // The base rebuilds the rows with empty times and resets the widget, so the times must come
    // second; RefreshTimes then announces each row again.
    uiToolpathListCtrl::RefreshList();
    RefreshTimes();
}

void uiToolpathSummaryListCtrl::RefreshTimes()
{
    for (int row = 0; row < RowCount(); ++row)
        if (mcToolpath* toolpath = GetToolpathAt(row)) {
            m_rows[row].time = FormatMachiningTime(toolpath->GetMachiningTime(false));
            if (m_window)
                m_window->RowChanged(row);
        }
}

double ToolpathMaximumDepth(mcToolpath& toolpath)
{
    const geBox3& bounds = toolpath.GetBounds();
    // Unset bounds count as a lowest Z of 0. With an origin depth of 20 and a lowest Z of 15 the
    // depth is 5; without a material block a lowest Z of -5 also gives 5.
    const double lowest = bounds.isUnset() ? 0.0 : bounds.min.z;
    const mcMaterialBlock* block = GetJobMaterialBlock();
    return (block ? block->GetZOriginDepth() : 0.0) - lowest;
}

bool IsDefaultToolpathTolerance(double tolerance, bool metric)
{
    // Compared in inches with a band of 1 percent: 0.01 mm and 0.01005 mm pass as the default,
    // 0.011 mm is 10 percent off and does not.
    const double inches = metric ? tolerance * kInchesPerMillimetre : tolerance;
    return std::abs(inches - kDefaultToleranceInches) <= kDefaultToleranceInches * 0.01;
}

std::vector<std::string> ToolpathInfoLines(mcToolpath& toolpath)
{
    const bool metric = IsMetric();
    const int d = metric ? 3 : 4;
    const std::string units = GetUnitsName();
    std::vector<std::string> lines;
    const mcTool* tool = toolpath.GetTool();
    if (tool) {
        const mcToolData& data = tool->GetData();
        lines.push_back(tool->GetName().value_or(std::string()));
        lines.push_back(Label(181) + std::to_string(data.m_toolNumber));
        lines.push_back(Label(171) + Number(data.m_feedRate, d) + " " + data.GetRateUnitsText());
        lines.push_back(Label(172) + Number(data.m_plungeRate, d) + " " + data.GetRateUnitsText());
        lines.push_back(Label(173) + std::to_string(data.m_spindleSpeed));
    }
    lines.push_back(Label(170) + Number(ToolpathMaximumDepth(toolpath), d) + " " + units);
    lines.push_back(Label(217) + FormatDuration(toolpath.GetMachiningTime(false)));
    if (toolpath.HasParameter("_ActiveSheetWhenCalculated", utParameter::Int)) {
        const int sheet = toolpath.GetInt("_ActiveSheetWhenCalculated", 0, false);
        // A sheet number of 0 or less is not shown.
        if (sheet > 0)
            lines.push_back(Label(975) + std::to_string(sheet));
    }
    // Adds a line only when the tolerance differs from the default, with one decimal more than the
    // other lengths: four in millimetres, five in inches. The ": " after the label is what
    // DrawPanelInfo looks for when it picks these lines out.
    auto tolerance = [&](int label, const char* key) {
        const double value = toolpath.GetDouble(key, 0.0, false);
        if (!IsDefaultToolpathTolerance(value, metric))
            lines.push_back(LoadStringId(label) + ": " + Number(value, d + 1) + " " + units);
    };
    // The first key found wins, so at most one line carries label 764; the 3D tolerance below is
    // independent and may add a second line.
    if (toolpath.HasParameter("_2dToolpathTolerance", utParameter::Double))
        tolerance(764, "_2dToolpathTolerance");
    else if (toolpath.HasParameter("_ChamfrelToolpathTolerance", utParameter::Double))
        tolerance(764, "_ChamfrelToolpathTolerance");
    if (toolpath.HasParameter("_3dToolpathTolerance", utParameter::Double))
        tolerance(763, "_3dToolpathTolerance");
    return lines;
}
