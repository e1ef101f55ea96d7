/*
 * Runs the tool database dialog in two modes: the whole list of tools and groups, or a single tool
 * by itself. m_state holds the tools and the current index, while m_pane holds the edits until
 * ApplyPane writes them back. Commands that change the list's structure end in Rebuild, which
 * derives the rows anew and reloads the pane and the buttons. OnOK applies pending edits, checks
 * the choice and saves before it ends the dialog. GetToolDatabasePicker offers all this to other
 * code as a single modal call.
 */
#include "forms/toolpath/mcToolDatabaseDialog.h"

#include <algorithm>
#include <utility>

#include "document/KorvaneAppShell.h"
#include "document/kwmState.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/k3dScreenLayout.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "tools/mcMachineList.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(mcToolDatabaseDialog::kTemplateId, n); }
constexpr unsigned kDeleteGroupQuestion = 799;
constexpr unsigned kApplyChangesQuestion = 256;
constexpr const char* kToolFileFilter = "Tool Definition Files (*.tool;*.tool_db)|*.tool;*.tool_db;||";
constexpr unsigned kCaption = Text(1), kReadOnlyCaption = Text(12);
constexpr unsigned kSingleToolCaption = 259;

// In pixels. A kept rectangle narrower or lower than this is ignored, which also covers the
// all-zero one of a mode that has not been placed yet.
constexpr int kMinimumPlacement = 50;

// The rectangles of the two modes (database, single tool) for the life of the process.
utPixelRect& HeldPlacement(bool singleTool)
{
    static utPixelRect held[2];
    return held[singleTool ? 1 : 0];
}

int Width(const utPixelRect& r) { return r.right - r.left; }
int Height(const utPixelRect& r) { return r.bottom - r.top; }

int Overlap(const utPixelRect& a, const utPixelRect& b)
{
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides must be tested: two negative differences would multiply to a positive area for
    // rectangles that lie apart.
    return w > 0 && h > 0 ? w * h : 0;
}

// The rectangle moved wholly inside the screen it shows most on (the first one when it shows on
// none), cut to that screen's size; unchanged without screens.
utPixelRect PullInside(utPixelRect rect, const std::vector<utPixelRect>& screens)
{
    if (screens.empty())
        return rect;
    const utPixelRect* best = &screens.front();
    // The strict comparison keeps the earlier screen on a tie, and so the first one when no screen
    // is touched.
    for (const utPixelRect& screen : screens)
        if (Overlap(rect, screen) > Overlap(rect, *best))
            best = &screen;
    // Cutting the size first keeps the upper bounds below from falling under the lower ones, which
    // std::clamp requires. On a screen from 0 to 1920, a 400 wide rectangle at 1800 moves to 1520.
    const int w = std::min(Width(rect), Width(*best)), h = std::min(Height(rect), Height(*best));
    const int left = std::clamp(rect.left, best->left, best->right - w);
    const int top = std::clamp(rect.top, best->top, best->bottom - h);
    return {left, top, left + w, top + h};
}

bool IsGroupMarker(const mcTool& entry)
{
    return entry.GetToolType() == ToolGroupBegin || entry.GetToolType() == ToolGroupEnd;
}

// What OK hands back must be a tool of an allowed kind; a group never is where kinds are listed.
bool MayBeChosen(const mcTool& entry, const std::vector<int>& allowed)
{
    if (IsGroupMarker(entry))
        return allowed.empty();
    return IsKindAllowed(entry, allowed);
}

class ToolDatabasePicker : public uiIToolPicker {
public:
    // With edit set, current is opened alone with its kind fixed, and without a current tool there
    // is nothing to do. Otherwise current is only the preselection in the full list. The result is
    // a clone because the dialog and its list end with this call; nullptr means that no tool was
    // chosen.
    std::unique_ptr<mcTool> PickTool(const std::vector<int>& kinds, const mcTool* current, bool edit) override
    {
        mcToolDatabaseEditorParams params;
        params.allowedKinds = kinds;
        if (edit) {
            if (!current)
                return nullptr;
            params.toolToEdit = current;
            params.kindChangeable = false;
        } else {
            params.preselected = current;
        }
        mcToolDatabaseDialog dialog(params);
        if (GetAppShell().RunModalDialog(dialog) != IDOK)
            return nullptr;
        return dialog.CloneSelectedTool();
    }
};

} // namespace

utDialogTemplate mcToolDatabaseDialog::Template()
{
    using Kind = utControlKind;
    using D = mcToolDatabaseDialog;
    // Text(12) is left out of the controls below because it belongs to the title, as the read-only
    // caption.
    utDialogTemplate t(kTemplateId, 420, 240);
    t.Add(Kind::Custom, D::Tree, {6, 6, 160, 180}).className = "mcToolDatabaseTree";
    t.Add(Kind::ListBox, D::ToolList, {170, 6, 60, 180});
    t.Add(Kind::Button, D::NewTool, {6, 192, 50, 14}, Text(2));
    t.Add(Kind::Button, D::NewGroup, {60, 192, 50, 14}, Text(3));
    t.Add(Kind::Button, D::Copy, {114, 192, 50, 14}, Text(4));
    t.Add(Kind::Button, D::Delete, {168, 192, 50, 14}, Text(5));
    t.Add(Kind::Spin, D::UpDown, {222, 192, 10, 14});
    t.Add(Kind::Button, D::Import, {6, 210, 50, 14}, Text(6));
    t.Add(Kind::Button, D::Export, {60, 210, 50, 14}, Text(7));
    t.Add(Kind::Button, D::Spare, {114, 210, 50, 14});
    t.Add(Kind::Static, D::PaneHeading, {240, 6, 174, 8}, Text(8), utControlStyle::Bold);
    t.Add(Kind::Static, D::NameLabel, {240, 20, 40, 8}, Text(9));
    t.Add(Kind::Edit, D::Name, {284, 18, 130, 12});
    t.Add(Kind::Button, D::Apply, {364, 192, 50, 14}, Text(10));
    t.Add(Kind::Button, D::Ok, {306, 220, 50, 14}, Text(11));
    t.Add(Kind::Button, D::Cancel, {364, 220, 50, 14}, Text(13));
    mcToolEditPane::AddControls(t);
    return t;
}

// Kinds from BallNose up to, but not including, DiamondDrag have consecutive icons, so kind n gets
// 140 + n. Their order in the enumeration therefore has to match the icon ids. Kinds outside the
// range, other than DiamondDrag, get 0.
int mcToolDatabaseDialog::KindIcon(int kind)
{
    constexpr int kFirstKindIcon = 140, kDiamondDragIcon = 352;
    if (kind >= BallNose && kind < DiamondDrag)
        return kFirstKindIcon + kind;
    return kind == DiamondDrag ? kDiamondDragIcon : 0;
}

// m_pane is built from m_state's allowed kinds, so the class must declare m_state before m_pane:
// members are initialised in the order of declaration. The handlers below capture this, which ties
// them to this one object.
mcToolDatabaseDialog::mcToolDatabaseDialog(const mcToolDatabaseEditorParams& params, std::filesystem::path path,
                                           bool canEdit)
    : utTaskPanelDlg(kTemplateId), m_state(params, std::move(path), canEdit),
      m_pane(m_state.AllowedKinds(), params.kindChangeable, params.showStepdown, IsMetric())
{
    DeclareFormClass("mcToolDatabaseDialog");
    using Pane = mcToolEditPane;
    // Only the pane changes here. The new tool enters the list when ApplyPane runs, from Apply,
    // from OK or from the question asked on a change of row.
    MapCommand(NewTool, [this] {
        if (m_state.IsReadOnly())
            return;
        m_pane.StartNewTool();
        UpdateButtons();
    });
    MapCommand(Pane::Kind, utNotify::SelChange, [this] { m_pane.OnKindChanged(m_state.IsSingleTool()); });
    MapCommand(Pane::AngleSpin, utNotify::SpinUp, [this] { m_pane.OnAngleStep(true); });
    MapCommand(Pane::AngleSpin, utNotify::SpinDown, [this] { m_pane.OnAngleStep(false); });
    MapCommand(Pane::StepoverSpin, utNotify::SpinUp, [this] { m_pane.OnPercentStep(true, true); });
    MapCommand(Pane::StepoverSpin, utNotify::SpinDown, [this] { m_pane.OnPercentStep(true, false); });
    MapCommand(Pane::ClearSpin, utNotify::SpinUp, [this] { m_pane.OnPercentStep(false, true); });
    MapCommand(Pane::ClearSpin, utNotify::SpinDown, [this] { m_pane.OnPercentStep(false, false); });
    MapCommand(Pane::ToolNumberSpin, utNotify::SpinUp, [this] { m_pane.OnToolNumberStep(true); });
    MapCommand(Pane::ToolNumberSpin, utNotify::SpinDown, [this] { m_pane.OnToolNumberStep(false); });
    for (int id :
         {int(Name), int(Pane::ToolNumber), int(Pane::Spindle), int(Pane::Feed), int(Pane::Plunge), int(Pane::Notes)})
        MapCommand(id, utNotify::EditChange, [this] { m_pane.m_modified = true; });
    // The flag selects the stepover pair of fields or the clear pair. It is captured by value
    // because the handlers run long after the loop variable is gone.
    for (bool stepover : {true, false}) {
        MapCommand(stepover ? Pane::Stepover : Pane::Clear, utNotify::EditChange,
                   [this, stepover] { m_pane.OnLengthEdited(stepover); });
        MapCommand(stepover ? Pane::StepoverPercent : Pane::ClearPercent, utNotify::EditChange,
                   [this, stepover] { m_pane.OnPercentEdited(stepover); });
    }
    // The order matters for the name, which is regenerated last, after the diameter and size
    // handlers have run. A diameter edit passes through both of those, an edit of Second through
    // OnSizeEdited alone, and the angle and stepdown through neither.
    for (int id : {int(Pane::Diameter), int(Pane::Angle), int(Pane::Second), int(Pane::Stepdown)})
        MapCommand(id, utNotify::EditChange, [this, id] {
            if (id == Pane::Diameter)
                m_pane.OnDiameterEdited();
            if (id == Pane::Diameter || id == Pane::Second)
                m_pane.OnSizeEdited(id == Pane::Second);
            m_pane.m_modified = true;
            m_pane.RegenerateName();
        });
    MapCommand(Pane::Units, utNotify::SelChange, [this] {
        m_pane.m_modified = true;
        m_pane.RegenerateName();
    });
    MapCommand(Pane::RateUnits, utNotify::SelChange, [this] { m_pane.OnRateUnitsChanged(); });
    MapCommand(Ok, [this] { OnOK(); });
    MapCommand(Cancel, [this] { OnCancel(); });
    MapCommand(NewGroup, [this] { OnNewGroup(); });
    MapCommand(Copy, [this] { OnCopy(); });
    MapCommand(Delete, [this] { OnDelete(); });
    MapCommand(Apply, [this] { OnApply(); });
    MapCommand(Import, [this] { OnImport(); });
    MapCommand(Export, [this] { OnExport(); });
    // The arrows move the entry the way they point: up towards the list's start.
    MapCommand(UpDown, utNotify::SpinUp, [this] { OnStep(-1); });
    MapCommand(UpDown, utNotify::SpinDown, [this] { OnStep(1); });
    // A row number is not an index into the tool list; the index travels as the row's item data.
    // Both are -1 when no row is selected.
    MapCommand(ToolList, utNotify::SelChange, [this] {
        const int row = Window().GetCurSel(ToolList);
        const int index = row < 0 ? -1 : int(Window().GetItemData(ToolList, row));
        // Unapplied edits are asked about before another row takes the pane.
        if (index != m_state.m_currentIndex && m_pane.m_modified) {
            // Yes applies the edits, No drops them and Cancel stays on the current entry. Edits
            // that ApplyPane refuses are treated like Cancel, so they are not lost.
            const int answer = ShowMessageId(kApplyChangesQuestion, MB_YESNOCANCEL);
            if (answer == IDCANCEL || (answer == IDYES && !ApplyPane(false))) {
                // The current row keeps its selection and the pane its edits.
                SelectCurrentRow();
                return;
            }
            m_pane.m_modified = false;
        }
        // A row that SelectEntry refuses does not become current; the rebuild puts the list box
        // back on the entry that still is.
        if (row < 0 || !SelectEntry(int(Window().GetItemData(ToolList, row))))
            Rebuild(m_state.m_currentIndex);
    });
}

// The ordinary entry point: the file and the right to edit come from the program's machine list,
// where the other constructor takes them from its caller.
mcToolDatabaseDialog::mcToolDatabaseDialog(const mcToolDatabaseEditorParams& params)
    : mcToolDatabaseDialog(params, mcMachineList::Program().GetToolDatabasePath(),
                           mcMachineList::Program().CanEditToolDatabase())
{
}

// The parts are joined from general to particular: caption, machine, material, then the read-only
// note. In single-tool mode the fixed caption stands alone.
std::string mcToolDatabaseDialog::GetTitle() const
{
    if (m_state.IsSingleTool())
        return LoadStringId(kSingleToolCaption);
    std::string title = LoadStringId(kCaption);
    // The machine (and in the material mode the material) whose database this is.
    const mcMachineList& machines = mcMachineList::Program();
    const std::string* machine = machines.GetSelectedMachineName();
    const std::string* material = machines.GetSelectedMaterialName();
    if (machine && machines.GetMode() != mcMachineList::ModeSingle) {
        title += " - " + *machine;
        if (material && machines.GetMode() == mcMachineList::ModeMaterials)
            title += " - " + *material;
    }
    // The note depends on a refused load, not on IsReadOnly, so a list that is read-only for
    // another reason does not get it.
    if (m_state.LoadRefused())
        title += " - " + LoadStringId(kReadOnlyCaption);
    return title;
}

// The template rectangles are recorded before any control moves, as both the compact layout and
// OnSize calculate from them. The pane must be attached before it is filled or shows an entry.
bool mcToolDatabaseDialog::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    utIDialogWindow& window = Window();
    window.ShowControl(Spare, false);
    m_client = window.GetClientRect();
    m_layout.clear();
    // Controls without a positive id cannot be told apart by id, so they are left out of the
    // layout.
    for (const utDialogChild& child : window.Children())
        if (child.id > 0)
            m_layout.emplace_back(child.id, window.GetControlRect(child.id));
    m_pane.Attach(&window);
    m_pane.FillKinds();
    if (m_state.IsSingleTool()) {
        for (int id : {Tree, ToolList, NewTool, NewGroup, Copy, Delete, UpDown, Import, Export, Apply})
            window.ShowControl(id, false);
        // The compact layout: the pane (and OK and Cancel) moved to a 5-pixel margin on the left
        // and up by 5, the window that much smaller.
        constexpr int kMargin = 5;
        // The heading marks the pane's left edge. If it stands at pixel 360, everything on the
        // pane's side moves 355 to the left and ends up at 5.
        const int dx = window.GetControlRect(PaneHeading).left - kMargin;
        for (const auto& [id, rect] : m_layout) {
            const bool treeSide = id == Tree || id == ToolList || id == NewTool || id == NewGroup || id == Copy ||
                                  id == Delete || id == UpDown || id == Import || id == Export || id == Spare;
            if (!treeSide)
                window.MoveControl(id, {rect.left - dx, rect.top - kMargin, rect.right - dx, rect.bottom - kMargin});
        }
        m_compactSize = {m_client.Width() - dx, m_client.Height() - kMargin};
        // The list is hidden in this mode, so the entry is shown directly without Rebuild.
        ShowEntry();
        UpdateButtons();
        RestorePlacement();
        return true;
    }
    // Export stays visible, since it leaves the list as it is and writes to a file that the user
    // picks.
    if (m_state.IsReadOnly())
        for (int id : {NewTool, Copy, Delete, UpDown})
            window.ShowControl(id, false);
    Rebuild(m_state.OpeningIndex());
    // Placement comes last, when m_layout is complete, so that a resize it brings about finds the
    // layout it needs.
    RestorePlacement();
    return true;
}

// Spreads the size gained over the template among the controls. At 100 wider and 40 higher, the
// tree grows by both, the tool list moves 100 right and grows 40 in height, the buttons under them
// move 40 down, and the pane moves 100 right.
void mcToolDatabaseDialog::OnSize(int width, int height)
{
    utTaskPanelDlg::OnSize(width, height);
    // Sizes that arrive before OnInitDialog has recorded the layout are ignored, and the
    // single-tool mode keeps its compact arrangement.
    if (m_state.IsSingleTool() || m_layout.empty() || !HasWindow())
        return;
    // Never smaller than the template's layout.
    const int dx = std::max(0, width - m_client.Width()), dy = std::max(0, height - m_client.Height());
    utIDialogWindow& window = Window();
    // The binding is a copy, so m_layout keeps the template's rectangles. Each call starts from
    // them again, and repeated resizing adds up no error.
    for (auto [id, rect] : m_layout) {
        switch (id) {
        case Tree:
            rect.right += dx;
            rect.bottom += dy;
            break;
        case ToolList:
            rect.left += dx;
            rect.right += dx;
            rect.bottom += dy;
            break;
        case NewTool:
        case NewGroup:
        case Copy:
        case Delete:
        case UpDown:
        case Import:
        case Export:
        case Spare:
            rect.top += dy;
            rect.bottom += dy;
            break;
        // OK and Cancel sit in the bottom right corner: they move down here and then right with
        // the pane.
        case Ok:
        case Cancel:
            rect.top += dy;
            rect.bottom += dy;
            [[fallthrough]];
        default: // the pane
            rect.left += dx;
            rect.right += dx;
            break;
        }
        window.MoveControl(id, rect);
    }
}

// The pointer belongs to the list and is good only until that entry is replaced or removed. It is
// nullptr when the index is -1 or out of range.
mcTool* mcToolDatabaseDialog::CurrentEntry()
{
    mcToolList& tools = m_state.GetTools();
    const int index = m_state.m_currentIndex;
    return index >= 0 && size_t(index) < tools.size() ? tools[size_t(index)].get() : nullptr;
}

// Makes an entry current without rebuilding the rows. The end marker of a group and kinds that are
// not allowed are refused before anything changes, so on false the former entry is still current.
bool mcToolDatabaseDialog::SelectEntry(int index)
{
    const mcToolList& tools = m_state.GetTools();
    if (index < 0 || size_t(index) >= tools.size())
        return false;
    const mcTool& entry = *tools[size_t(index)];
    if (entry.GetToolType() == ToolGroupEnd || !IsKindAllowed(entry, m_state.AllowedKinds()))
        return false;
    m_state.m_currentIndex = index;
    ShowEntry();
    UpdateButtons();
    // The list and the tree show the entry chosen in either.
    SelectCurrentRow();
    // The callback is optional and runs last, when the index, the pane, the buttons and the list
    // box already agree.
    if (onCurrentChanged)
        onCurrentChanged();
    return true;
}

// Finds the row by its item data. A row that is already selected is not set again, and if no row
// carries the current index the selection stays as it is.
void mcToolDatabaseDialog::SelectCurrentRow()
{
    utIDialogWindow& window = Window();
    for (int i = 0; i < window.GetCount(ToolList); ++i)
        if (int(window.GetItemData(ToolList, i)) == m_state.m_currentIndex && window.GetCurSel(ToolList) != i)
            window.SetCurSel(ToolList, i);
}

// A target outside the list reaches DropEntry as nullptr, whereas a dragged index outside it is
// refused here. The entry's index changes with the move, so the rebuild selects it at the place
// DropEntry returns.
bool mcToolDatabaseDialog::DropOnEntry(int dragged, int target, bool lowerHalf)
{
    mcToolList& tools = m_state.GetTools();
    const auto entryAt = [&tools](int index) {
        return index >= 0 && size_t(index) < tools.size() ? tools[size_t(index)].get() : nullptr;
    };
    const mcTool* draggedEntry = entryAt(dragged);
    if (!draggedEntry || m_state.IsReadOnly())
        return false;
    const std::optional<size_t> moved = DropEntry(tools, draggedEntry, entryAt(target), lowerHalf);
    if (!moved)
        return false;
    Rebuild(int(*moved));
    return true;
}

// Renames in the list at once, without waiting for Apply. Only m_rows is refreshed, not the list
// box, so a caller that needs the new name there must call Rebuild, as ApplyPane does for groups.
bool mcToolDatabaseDialog::RenameEntry(int index, const std::string& name)
{
    mcToolList& tools = m_state.GetTools();
    if (name.empty() || index < 0 || size_t(index) >= tools.size() || m_state.IsReadOnly())
        return false;
    tools[size_t(index)]->SetName(name);
    if (index == m_state.m_currentIndex)
        Window().SetControlText(Name, name);
    m_rows = BuildToolTreeRows(tools, m_state.AllowedKinds());
    return true;
}

// Changes the marker and the derived rows but does not call Rebuild, so the current entry and any
// unapplied edits in the pane stay untouched.
void mcToolDatabaseDialog::SetGroupExpanded(int index, bool expanded)
{
    mcToolList& tools = m_state.GetTools();
    if (index < 0 || size_t(index) >= tools.size() || tools[size_t(index)]->GetToolType() != ToolGroupBegin)
        return;
    if (auto* marker = dynamic_cast<mcToolGroupMarker*>(tools[size_t(index)].get()))
        marker->SetExpanded(expanded);
    m_rows = BuildToolTreeRows(tools, m_state.AllowedKinds());
}

// Brings everything derived from the list back in step after a change: rows, list box, pane and
// buttons. An index outside the list leaves nothing current. The pane is reloaded, so edits still
// wanted must be applied beforehand.
void mcToolDatabaseDialog::Rebuild(int select)
{
    const mcToolList& tools = m_state.GetTools();
    m_rows = BuildToolTreeRows(tools, m_state.AllowedKinds());
    m_state.m_currentIndex = select >= 0 && size_t(select) < tools.size() ? select : -1;
    utIDialogWindow& window = Window();
    window.ResetContent(ToolList);
    for (const mcToolTreeRow& row : m_rows) {
        const int added = window.AddString(ToolList, row.entry->GetName().value_or(std::string()));
        const std::optional<size_t> index = IndexOfEntry(tools, row.entry);
        // The index into the whole list is stored because the rows are filtered by the allowed
        // kinds and need not line up with it. SelectEntry refuses the -1 of an entry that was not
        // found.
        window.SetItemData(ToolList, added, index ? std::intptr_t(*index) : -1);
        window.SetItemImage(ToolList, added, KindIcon(row.entry->GetToolType()));
        if (index && int(*index) == m_state.m_currentIndex)
            window.SetCurSel(ToolList, added);
    }
    ShowEntry();
    UpdateButtons();
    if (onRowsChanged)
        onRowsChanged();
}

// Without an entry the name is emptied and disabled, and the pane is loaded with nullptr. An entry
// counts as locked through its own lock or because the whole list is read-only.
void mcToolDatabaseDialog::ShowEntry()
{
    const mcTool* entry = m_state.IsSingleTool() ? m_state.GetSingleTool() : CurrentEntry();
    Window().SetControlText(Name, entry ? entry->GetName().value_or(std::string()) : std::string());
    const bool locked = entry && (entry->IsLocked() || m_state.IsReadOnly());
    Window().EnableControl(Name, entry && !locked);
    m_pane.LoadTool(entry, m_state.IsSingleTool(), locked);
    // There is no Apply in this mode: OnOK does the applying. The button is hidden after each
    // LoadTool.
    if (m_state.IsSingleTool())
        Window().ShowControl(Apply, false);
}

void mcToolDatabaseDialog::UpdateButtons()
{
    utIDialogWindow& window = Window();
    if (m_state.IsSingleTool()) {
        window.EnableControl(Ok, m_state.GetSingleTool() != nullptr);
        return;
    }
    const mcTool* entry = CurrentEntry();
    // A new tool in the pane is kept by Apply and by OK, also where nothing was selected.
    const bool adding = m_pane.m_addingNew && !m_state.IsReadOnly();
    for (int id : {Copy, Export})
        window.EnableControl(id, entry != nullptr);
    // A locked entry does not disable OK, since choosing a tool does not change it.
    window.EnableControl(Ok, entry || adding);
    // Only the entry's own lock is tested because OnInitDialog hides this button when the list is
    // read-only.
    window.EnableControl(Delete, entry && !entry->IsLocked());
    window.EnableControl(Apply, (entry || adding) && !m_state.IsReadOnly());
}

void mcToolDatabaseDialog::OnNewGroup()
{
    const std::optional<size_t> begin = InsertNewGroup(m_state.GetTools(), CurrentEntry(), IsMetric());
    // If no group was inserted, the former entry stays current. OnCopy falls back in the same way.
    Rebuild(begin ? int(*begin) : m_state.m_currentIndex);
}

void mcToolDatabaseDialog::OnCopy()
{
    const mcTool* entry = CurrentEntry();
    if (!entry)
        return;
    const std::optional<size_t> first = CopyEntry(m_state.GetTools(), entry);
    Rebuild(first ? int(*first) : m_state.m_currentIndex);
}

// Deleting a group needs a confirmation first; a single tool goes without one. Locked entries are
// left alone.
void mcToolDatabaseDialog::OnDelete()
{
    mcTool* entry = CurrentEntry();
    if (!entry || entry->IsLocked())
        return;
    if (entry->GetToolType() == ToolGroupBegin && ShowMessageId(kDeleteGroupQuestion, MB_OKCANCEL) != IDOK)
        return;
    // The index is kept because entry must not be used once it has been detached. The entry that
    // moves up into this place becomes current: after deleting index 4 of five, count is 4 and
    // next is 3; after deleting the only one, next is -1.
    const int index = m_state.m_currentIndex;
    (void)DetachEntry(m_state.GetTools(), entry); // the detached entries go with the list
    const int count = int(m_state.GetTools().size());
    int next = index < count ? index : count - 1;
    // The entry now in that place may be a group's end: show its group instead.
    if (next >= 0 && m_state.GetTools()[size_t(next)]->GetToolType() == ToolGroupEnd) {
        const std::optional<size_t> begin = FindGroupBegin(m_state.GetTools(), size_t(next));
        next = begin ? int(*begin) : -1;
    }
    Rebuild(next);
}

// Without a result from StepEntry nothing has moved, and skipping Rebuild then leaves the pane as
// it is.
void mcToolDatabaseDialog::OnStep(int step)
{
    if (m_state.m_currentIndex < 0 || m_state.IsReadOnly())
        return;
    const std::optional<size_t> moved = StepEntry(m_state.GetTools(), size_t(m_state.m_currentIndex), step);
    if (moved)
        Rebuild(int(*moved));
}

void mcToolDatabaseDialog::OnImport()
{
    if (m_state.IsReadOnly())
        return;
    const std::optional<std::string> path = ShowOpenFileDialog({"tool", kToolFileFilter, true});
    if (!path)
        return;
    // A file read only in part is not taken at all: the reader has said what was wrong with it.
    mcToolList read;
    // Reading into a separate list keeps the database untouched when the load fails or the file
    // holds no tools.
    if (!m_state.Load(read, *path) || read.empty())
        return;
    const std::optional<size_t> first =
        ImportEntries(m_state.GetTools(), CurrentEntry(), std::move(read), IsMetric(), *path);
    if (first)
        Rebuild(int(*first));
}

// Writes the current entry or, for a group, everything from its begin marker to its end marker: a
// group from index 3 to 7 gives five entries. A group whose end is not found is not exported.
void mcToolDatabaseDialog::OnExport()
{
    const mcToolList& tools = m_state.GetTools();
    const int index = m_state.m_currentIndex;
    if (index < 0 || size_t(index) >= tools.size())
        return;
    size_t last = size_t(index);
    if (tools[last]->GetToolType() == ToolGroupBegin) {
        const std::optional<size_t> end = FindGroupEnd(tools, last);
        if (!end)
            return;
        last = *end;
    }
    const std::optional<std::string> path =
        ShowSaveFileDialog({"tool", tools[size_t(index)]->GetName().value_or(std::string()), kToolFileFilter});
    if (!path)
        return;
    // Copies keep their ids: the file holds the same tools.
    mcToolList entries;
    // The list owns its entries, so the export needs copies. Each clone is made with the tool's
    // own unit setting, which may differ from one tool to the next.
    for (size_t i = size_t(index); i <= last; ++i)
        entries.push_back(tools[i]->Clone(tools[i]->IsMetric()));
    (void)m_state.Save(entries, *path); // the writer reports its own failure
}

void mcToolDatabaseDialog::OnApply() { (void)ApplyPane(false); }

// Moves the pane's content into m_state. False means that the edits were refused and the caller
// must not go on; true also covers the cases with nothing to change, such as a locked entry. The
// selecting flag is passed on to the pane's check and is set only by OnOK.
bool mcToolDatabaseDialog::ApplyPane(bool selecting)
{
    if (m_state.IsSingleTool()) {
        std::unique_ptr<mcTool> tool = m_pane.BuildCheckedTool(selecting, m_state.WrongKindText(), true);
        if (!tool)
            return false;
        m_state.SetSingleTool(std::move(tool));
        m_pane.m_modified = false;
        return true;
    }
    // True rather than false, so that OnOK can still go on to choose a tool from a read-only list.
    if (m_state.IsReadOnly())
        return true;
    mcTool* entry = CurrentEntry();
    if (!m_pane.m_addingNew) {
        if (!entry || entry->IsLocked())
            return true;
        if (entry->GetToolType() == ToolGroupBegin) {
            // A group takes the name and notes; it stays the same marker.
            const std::string name = Window().GetControlText(Name);
            // Renaming comes first because it can fail, for instance on an empty name; the notes
            // are then left alone as well.
            if (!RenameEntry(m_state.m_currentIndex, name))
                return false;
            entry->SetNotes(Window().GetControlText(mcToolEditPane::Notes));
            Rebuild(m_state.m_currentIndex);
            return true;
        }
    }
    std::unique_ptr<mcTool> tool = m_pane.BuildCheckedTool(selecting, m_state.WrongKindText(), false);
    if (!tool)
        return false;
    mcToolList& tools = m_state.GetTools();
    int index = m_state.m_currentIndex;
    if (m_pane.m_addingNew || !entry) {
        mcToolList entries;
        entries.push_back(std::move(tool));
        const std::optional<size_t> at = InsertEntries(tools, entry, entry != nullptr, entries);
        if (!at)
            return false;
        index = int(*at);
    } else {
        // The assignment destroys the old tool, so entry is invalid from here on and only the
        // index is used.
        tools[size_t(index)] = std::move(tool);
    }
    Rebuild(index);
    return true;
}

void mcToolDatabaseDialog::OnOK()
{
    // Unapplied edits are applied as the choice; refused ones keep the dialog open.
    if (m_pane.m_modified && !ApplyPane(true))
        return;
    // The single-tool mode saves no database; its result stays in m_state for the caller to fetch.
    if (!m_state.IsSingleTool()) {
        const mcTool* entry = CurrentEntry();
        if (!entry)
            return;
        if (!MayBeChosen(*entry, m_state.AllowedKinds())) {
            ShowMessage(m_state.WrongKindText());
            return;
        }
        // The writer reports a failure; the dialog then stays open with the edits, which the
        // user may save once the folder can be written, or give up with Cancel.
        if (!m_state.SaveOnOk())
            return;
    }
    RememberPlacement();
    // Set only at the very end: each early return above leaves it unset, and the dialog stays
    // open.
    m_endAnswer = IDOK;
}

// Nothing is saved, so changes to the list since the dialog opened do not reach the database file.
// The placement is remembered all the same.
void mcToolDatabaseDialog::OnCancel()
{
    RememberPlacement();
    m_endAnswer = IDCANCEL;
}

// These names are the keys of the kept window states. Changing one would lose the placement stored
// under it.
const char* mcToolDatabaseDialog::LayoutName() const
{
    return m_state.IsSingleTool() ? "ToolpathDatabaseSingleTool" : "ToolpathDatabaseAllTools";
}

void mcToolDatabaseDialog::RememberPlacement()
{
    if (!m_placement)
        return;
    const utPixelRect rect = m_placement->GetRect();
    if (Width(rect) <= 0 || Height(rect) <= 0)
        return;
    // The rectangle is held for this run in any case, and goes to the window state list only if
    // the user preserves dialog layouts.
    HeldPlacement(m_state.IsSingleTool()) = rect;
    if (!GetWindowPreserveDialogLayout())
        return;
    kwmState state(LayoutName());
    state.visible = true;
    state.placed = true;
    state.rect = rect;
    GetWindowStateList().Set(state);
}

void mcToolDatabaseDialog::RestorePlacement()
{
    if (!m_placement)
        return;
    // A stored placement takes precedence over the one held in this run, provided that layouts are
    // preserved.
    utPixelRect rect = HeldPlacement(m_state.IsSingleTool());
    if (GetWindowPreserveDialogLayout())
        if (const kwmState* stored = GetWindowStateList().Find(LayoutName()))
            rect = stored->rect;
    if (Width(rect) < kMinimumPlacement || Height(rect) < kMinimumPlacement)
        return;
    if (m_state.IsSingleTool()) {
        // The single tool's window keeps its own size.
        const utPixelRect now = m_placement->GetRect();
        // Only the position is taken over: a kept corner at 40, 60 and a present size of 300 by
        // 200 give 40, 60, 340, 260.
        rect = {rect.left, rect.top, rect.left + Width(now), rect.top + Height(now)};
    }
    // The screens may have changed since the rectangle was kept, so it is fitted to the present
    // ones.
    m_placement->MoveTo(PullInside(rect, GetMonitorRects()));
}

// Empties both rectangles, which RestorePlacement then ignores as too small. Placements in the
// window state list are not affected.
void mcToolDatabaseDialog::ForgetHeldPlacements()
{
    HeldPlacement(false) = {};
    HeldPlacement(true) = {};
}

uiIToolPicker& GetToolDatabasePicker()
{
    // Created on the first call and shared by all callers, which works because the picker has no
    // data of its own.
    static ToolDatabasePicker picker;
    return picker;
}
