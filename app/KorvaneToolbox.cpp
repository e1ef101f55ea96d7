// The toolbox model: command groups from toolbar resources, the shown form and the panel's clicks.
#include "app/KorvaneToolbox.h"

#include <algorithm>
#include <utility>

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

// Not owned. OnItemClick sets it just before posting a command, so it is in place when the command
// is handled, and a toolbox that is destroyed clears it if it is the one named here.
KorvaneToolbox* g_commandSource = nullptr;

// Icon n of a toolbar bitmap: the square at n x size across, cut to the bitmap.
std::shared_ptr<const utAlphaBitmap> CutIcon(const utAlphaBitmap& strip, int n, int size)
{
    // With a size of 16, icon 2 starts at 32 and needs a strip at least 48 wide. A square that
    // does not fit across gives no icon at all, while a strip that is too low only makes the icon
    // lower.
    const int left = n * size;
    if (size <= 0 || left + size > strip.width)
        return nullptr;
    auto icon = std::make_shared<utAlphaBitmap>();
    icon->width = size;
    icon->height = std::min(size, strip.height);
    icon->pixels.resize(static_cast<std::size_t>(icon->width) * icon->height);
    for (int y = 0; y < icon->height; ++y)
        for (int x = 0; x < size; ++x)
            icon->pixels[static_cast<std::size_t>(y) * size + x] = strip.At(left + x, y);
    return icon;
}

// Made on first use and shared by the toolboxes that have no paint manager of their own.
const KorvaneTaskPanelPaintManager& StandardPainter()
{
    static const KorvaneTaskPanelPaintManager painter;
    return painter;
}

} // namespace

// -- KorvaneTaskPanelPaintManager

bool KorvaneTaskPanelPaintManager::IsFramedGroup(const KorvaneToolbox& toolbox, const KorvaneTaskPanelGroup& group)
{
    // The form's width is 0 while it has no window, so a form still waiting for its host is not
    // drawn framed.
    if (toolbox.GetFormGroup() != &group || toolbox.GetFormWidth() <= 0)
        return false;
    const auto* form = dynamic_cast<const utTaskPanelDlg*>(toolbox.GetForm());
    return form && form->IsFramed();
}

// Works out the rectangles of a group's caption without drawing anything. The icon is scaled to 32
// across and stands on the caption's lower edge; the text takes what is left beside it.
KorvaneTaskPanelPaintManager::CaptionLayout KorvaneTaskPanelPaintManager::LayoutCaption(const utRect& caption,
                                                                                        bool framed, int iconWidth,
                                                                                        int iconHeight, int outerLeft,
                                                                                        int formWidth)
{
    CaptionLayout layout;
    // The frame follows the form, not the caption: with outerLeft 10 and a form 200 wide it runs
    // from 11 to 209.
    if (framed)
        layout.frame = {outerLeft + 1, caption.top, outerLeft + 1 + formWidth - 2, caption.top + CaptionHeight(true)};
    int textLeft = caption.left + 26;
    if (iconWidth > 0 && iconHeight > 0 && caption.Width() > 32) {
        // Keeps the proportions: an icon of 48 x 24 becomes 32 x 16. Only the bottom is tied to
        // the caption, so a tall icon can reach above its top.
        const int height = iconHeight * 32 / iconWidth;
        const int left = caption.left + (framed ? 6 : 2);
        const int bottom = caption.bottom - (framed ? 3 : 2);
        layout.icon = {left, bottom - height, left + 32, bottom};
        layout.hasIcon = true;
        // Leaves 12 after the icon in both cases: 6 + 32 + 12 = 50 when framed, 2 + 32 + 12 = 46
        // when not.
        textLeft = caption.left + (framed ? 50 : 46);
    }
    layout.text = {textLeft, caption.top + 3, caption.right - 13, caption.bottom - 1};
    return layout;
}

// -- KorvaneTaskPanel

KorvaneTaskPanelGroup& KorvaneTaskPanel::AddGroup(int id)
{
    // Groups are held by pointer, so the references handed out stay good when the vector grows. An
    // id already in use is not refused; FindGroup then returns the first group that has it.
    m_groups.push_back(std::make_unique<KorvaneTaskPanelGroup>());
    m_groups.back()->id = id;
    return *m_groups.back();
}

KorvaneTaskPanelGroup* KorvaneTaskPanel::FindGroup(int id)
{
    for (auto& group : m_groups)
        if (group->id == id)
            return group.get();
    return nullptr;
}

const KorvaneTaskPanelGroup* KorvaneTaskPanel::FindGroup(int id) const
{
    // The cast is harmless here, as the other overload only searches and changes nothing.
    return const_cast<KorvaneTaskPanel*>(this)->FindGroup(id);
}

// Compares addresses and never looks inside the group, so it can be asked about a pointer whose
// group may already be gone, as TryRemoveForm does.
bool KorvaneTaskPanel::HoldsGroup(const KorvaneTaskPanelGroup* group) const
{
    return group && std::any_of(m_groups.begin(), m_groups.end(), [group](const auto& g) { return g.get() == group; });
}

bool KorvaneTaskPanel::RemoveGroup(const KorvaneTaskPanelGroup* group)
{
    auto it = std::find_if(m_groups.begin(), m_groups.end(), [group](const auto& g) { return g.get() == group; });
    if (it == m_groups.end())
        return false;
    // The control form goes first, while its group still exists. The shown form is not handled
    // here: TryRemoveForm has taken it out of the toolbox before it calls this.
    m_owner.RemoveControlOf(group);
    m_groups.erase(it);
    return true;
}

void KorvaneTaskPanel::RemoveAllGroups()
{
    for (const auto& group : m_groups)
        m_owner.RemoveControlOf(group.get());
    m_groups.clear();
}

void KorvaneTaskPanel::SetImage(int imageId, std::shared_ptr<const utAlphaBitmap> image)
{
    // One map serves the whole panel, with command ids as keys for the command icons. A command in
    // two groups therefore has one picture, and the last one set wins.
    m_images[imageId] = std::move(image);
}

const utAlphaBitmap* KorvaneTaskPanel::GetImage(int imageId) const
{
    auto found = m_images.find(imageId);
    return found == m_images.end() ? nullptr : found->second.get();
}

void KorvaneTaskPanel::OnItemClick(unsigned id)
{
    // Id 0 is a gap between commands. During a long operation clicks are dropped, not kept for
    // later.
    if (IsWorking() || id == 0)
        return;
    KorvaneToolbox::SetCommandSource(&m_owner);
    PostMainWindowCommand(static_cast<int>(id));
}

void KorvaneTaskPanel::OnDoubleClick(bool left, Hit hit)
{
    // 0 means that no command is tied to that button. A shown form or a hit on an item also makes
    // the double click do nothing.
    const int command = left ? m_leftDoubleClick : m_rightDoubleClick;
    if (command == 0 || m_owner.HasForm() || hit == Hit::Item)
        return;
    PostMainWindowCommand(command);
}

std::optional<KorvaneTaskPanel::ToolTip> KorvaneTaskPanel::ToolTipFor(const KorvaneTaskPanelItem& item)
{
    // Items with a tooltip of their own get a special width and display time, and one is returned
    // even if its text is empty. For the others an empty text means no tooltip.
    if (HasOwnToolTip(item.id)) {
        m_toolTipText = item.tooltip;
        return ToolTip{m_toolTipText, kOwnToolTipMaxWidth, kOwnToolTipMilliseconds};
    }
    if (!item.tooltip.empty())
        return ToolTip{item.tooltip};
    return std::nullopt;
}

KorvaneTaskPanel::Margins KorvaneTaskPanel::GetMargins() const { return m_owner.GetPanelMargins(); }

// -- KorvaneToolbox

KorvaneToolbox::KorvaneToolbox() : m_panel(*this) {}

KorvaneToolbox::~KorvaneToolbox()
{
    // As RemoveAll, but the form goes even while busy, and the host and splitter, which may be
    // gone already, are not told.
    m_groups.clear();
    m_formGroup = nullptr;
    m_formWidth = 0;
    // Done while m_host is still set, because DestroyForm closes the control windows through it.
    RemoveAllControls();
    // Emptied before the form goes: its window is closed by the direct call below, and DestroyForm
    // then finds no host and does not close it a second time.
    KorvaneTaskPanelHost* host = std::exchange(m_host, nullptr);
    if (m_form) {
        auto* dialog = dynamic_cast<utTaskPanelDlg*>(m_form.get());
        if (host && dialog && dialog->HasWindow())
            host->DestroyFormWindow(*dialog);
        DestroyForm(std::move(m_form));
    }
    m_panel.RemoveAllGroups();
    if (g_commandSource == this)
        g_commandSource = nullptr;
}

KorvaneToolbox* KorvaneToolbox::GetCommandSource() { return g_commandSource; }

void KorvaneToolbox::SetCommandSource(KorvaneToolbox* toolbox) { g_commandSource = toolbox; }

const KorvaneTaskPanelPaintManager& KorvaneToolbox::GetPaintManager() const
{
    return m_painter ? *m_painter : StandardPainter();
}

bool KorvaneToolbox::ShowsFormOf(std::string_view className) const
{
    const auto* form = dynamic_cast<const utTaskPanelDlg*>(m_form.get());
    return form && form->IsFormOf(className);
}

KorvaneAppToolboxGroup* KorvaneToolbox::FindGroup(int groupId)
{
    for (auto& group : m_groups)
        if (group->groupId == groupId)
            return group.get();
    return nullptr;
}

// Creates the group on the first call for an id and adds to it on later ones: items are appended,
// the icon size is replaced, and caption and expandable keep their first values. Both failures
// return before anything has changed, so false leaves the toolbox as it was.
bool KorvaneToolbox::AddGroup(int toolbarId, int groupId, const std::vector<unsigned>& commandIds, int iconSize,
                              bool expandable, int bitmapId)
{
    constexpr unsigned kMinusOne = 0xFFFFFFFFu;
    const utToolbarResource* toolbar = FindToolbarResource(toolbarId);
    // The image set: the toolbar's icons from its own bitmap (-1) or another one, none for 0.
    std::shared_ptr<const utAlphaBitmap> strip;
    if (bitmapId != 0) {
        // The strip is cut by the order of the toolbar's commands, so without the toolbar there is
        // nothing to match its icons to.
        if (!toolbar)
            return false;
        // For -1 the toolbar's own bitmap is taken, or the bitmap with the toolbar's id when it
        // names none.
        const int id = bitmapId == -1 ? (toolbar->bitmapId != 0 ? toolbar->bitmapId : toolbar->id) : bitmapId;
        strip = LoadAlphaBitmap(id);
        if (!strip)
            return false;
    }
    const std::vector<unsigned> known = toolbar ? toolbar->commandIds : std::vector<unsigned>();
    const int size = iconSize > 0 ? iconSize : 16;

    // The command group and the panel's group are separate records with the same id, so each is
    // looked up and made on its own; one may exist without the other.
    KorvaneAppToolboxGroup* group = FindGroup(groupId);
    KorvaneTaskPanelGroup* panelGroup = m_panel.FindGroup(groupId);
    if (!group) {
        m_groups.push_back(std::make_unique<KorvaneAppToolboxGroup>());
        group = m_groups.back().get();
        group->groupId = groupId;
        group->toolbarId = toolbarId;
    }
    if (!panelGroup) {
        panelGroup = &m_panel.AddGroup(groupId);
        panelGroup->caption = LoadStringId(static_cast<unsigned>(groupId));
        panelGroup->expandable = expandable;
    }
    panelGroup->iconSize = size;

    // Icons: the toolbar's commands in order, one icon each (separators have none).
    if (strip) {
        int n = 0;
        for (unsigned id : known) {
            if (id == 0)
                continue;
            // n moves on for each command, even if its icon could not be cut, and not for
            // separators: with commands 101, 0, 102 the second icon belongs to 102.
            if (auto icon = CutIcon(*strip, n++, size))
                m_panel.SetImage(static_cast<int>(id), std::move(icon));
        }
    } else {
        // No strip here: the icons named by the toolbar's text resource, where it has one.
        for (auto& [id, icon] : LoadToolbarIcons(toolbarId, size))
            if (icon)
                m_panel.SetImage(static_cast<int>(id), std::move(icon));
    }
    ++group->imageSets;

    std::vector<unsigned> items;
    // An empty list stands for all of the toolbar's commands, without its separators.
    if (commandIds.empty()) {
        for (unsigned id : known)
            if (id != 0)
                items.push_back(id);
    } else {
        // Gaps are kept and ids the toolbar does not have are dropped: asking a toolbar of 101 and
        // 102 for 102, 0, 555 gives 102 and a gap.
        for (unsigned id : commandIds)
            if (id == 0 || id == kMinusOne || std::find(known.begin(), known.end(), id) != known.end())
                items.push_back(id);
    }
    for (unsigned id : items) {
        group->commandIds.push_back(id);
        KorvaneTaskPanelItem item;
        item.id = id;
        // A gap is an item without picture that cannot be chosen.
        const bool gap = id == 0 || id == kMinusOne;
        item.imageId = gap ? -1 : static_cast<int>(id);
        item.enabled = !gap;
        panelGroup->items.push_back(item);
    }
    if (m_host)
        m_host->Reposition();
    return true;
}

bool KorvaneToolbox::AddImage(int bitmapId, int imageId)
{
    std::shared_ptr<const utAlphaBitmap> image = LoadAlphaBitmap(bitmapId);
    if (!image)
        return false;
    m_panel.SetImage(imageId, std::move(image));
    return true;
}

void KorvaneToolbox::ShowForm(std::unique_ptr<utToolboxForm> form, int groupId, int captionId, int iconId)
{
    ShowFormGroup(std::move(form), groupId, captionId, iconId);
}

// Takes the form over in every case; a null result means it is not shown and is gone. The form
// shown before is removed first, so if the new window cannot be made the toolbox is left with no
// form.
KorvaneTaskPanelGroup* KorvaneToolbox::ShowFormGroup(std::unique_ptr<utToolboxForm> form, int groupId, int captionId,
                                                     int iconId)
{
    if (!form)
        return nullptr;
    const std::string caption = captionId != 0 ? LoadStringId(static_cast<unsigned>(captionId)) : std::string();
    // TryRemoveForm also answers false when the panel had already dropped the group. m_form is
    // empty then, and the new form may go ahead; only a form that is still there blocks it.
    if (m_formGroup && !TryRemoveForm() && m_form) {
        // The shown form stays (a long operation runs): the new one is not shown.
        DestroyForm(std::move(form));
        return nullptr;
    }
    KorvaneTaskPanelGroup& group = m_panel.AddGroup(groupId);
    group.special = true;
    if (!caption.empty())
        group.caption = caption;

    int width = 0, height = 0;
    auto* dialog = dynamic_cast<utTaskPanelDlg*>(form.get());
    // Without a host the form is taken in with width and height 0, and SetHost makes its window
    // later.
    if (dialog && m_host && !m_host->CreateFormWindow(*dialog, groupId, width, height)) {
        m_panel.RemoveGroup(&group);
        form.reset();
        return nullptr;
    }
    m_form = std::move(form);
    m_formGroup = &group;
    group.iconId = iconId;
    KorvaneTaskPanelItem item;
    // The item only points at the form; m_form owns it. The item must therefore go no later than
    // the form.
    item.form = m_form.get();
    item.height = height;
    group.items.push_back(item);
    m_formWidth = width;

    if (dialog) {
        const KorvaneTaskPanelPaintManager& painter = GetPaintManager();
        dialog->SetBackgroundColour(painter.FormBackgroundColour());
        dialog->SetButtonColour(painter.ButtonColour());
    }
    group.expanded = true;
    group.expandable = false;
    if (m_host) {
        // The panel is laid out before the group is scrolled to, so that its position is the new
        // one.
        m_host->Reposition();
        m_host->EnsureVisible(group);
    }
    // A full-height form takes the other pane's room; TryRemoveForm shows that pane again.
    if (m_splitter && dialog && dialog->IsFullHeight())
        m_splitter->ShowOtherPane(false);
    return &group;
}

void KorvaneToolbox::RemoveForm() { TryRemoveForm(); }

// True means there is no form any more. False has two meanings, busy with the form kept or form
// gone with its group already lost, so callers look at m_form or m_formGroup to tell them apart.
bool KorvaneToolbox::TryRemoveForm()
{
    if (!m_formGroup)
        return true;
    if (IsWorking()) {
        ShowMessage("Error: Removing dialog box while app is working !");
        return false;
    }
    // The members are emptied before anything is destroyed, so a call that comes back in meanwhile
    // finds no form to remove.
    KorvaneTaskPanelGroup* group = std::exchange(m_formGroup, nullptr);
    std::unique_ptr<utToolboxForm> form = std::move(m_form);
    m_formWidth = 0;
    const auto* dialog = dynamic_cast<const utTaskPanelDlg*>(form.get());
    // Noted now, because the form no longer exists when the splitter is told.
    const bool fullHeight = dialog && dialog->IsFullHeight();
    if (m_panel.Groups().empty() || !m_panel.HoldsGroup(group)) {
        // The panel dropped the group by itself: the form and its window must still go.
        DestroyForm(std::move(form));
        return false;
    }
    // The group goes before the form, since its item points at the form.
    m_panel.RemoveGroup(group);
    DestroyForm(std::move(form));
    if (m_splitter && fullHeight)
        m_splitter->ShowOtherPane(true);
    if (m_host)
        m_host->Reposition();
    return true;
}

// Closes the window first, then the object. The control flag only chooses which of the host's two
// calls closes the window. A form that is no utTaskPanelDlg is simply deleted with the pointer on
// return.
void KorvaneToolbox::DestroyForm(std::unique_ptr<utToolboxForm> form, bool control)
{
    auto* dialog = dynamic_cast<utTaskPanelDlg*>(form.get());
    if (!dialog)
        return;
    if (m_host && dialog->HasWindow()) {
        if (control)
            m_host->DestroyControlWindow(*dialog);
        else
            m_host->DestroyFormWindow(*dialog);
    }
    if (dialog->IsAutoDelete()) {
        // Ownership is given up first, as the form deletes itself in the next call; otherwise it
        // would be deleted twice.
        form.release();
        dialog->PostNcDestroy(); // deletes itself
    }
}

bool KorvaneToolbox::AddControlForm(KorvaneTaskPanelGroup& group, std::unique_ptr<utTaskPanelDlg> form, int templateId)
{
    if (!form)
        return false;
    // A group must belong to this panel and can have one control form. A refused form is
    // destroyed, so the caller never gets it back.
    if (!m_panel.HoldsGroup(&group) || GetControlForm(group)) {
        DestroyForm(std::move(form), true);
        return false;
    }
    const KorvaneTaskPanelPaintManager& painter = GetPaintManager();
    form->SetBackgroundColour(painter.FormBackgroundColour());
    form->SetButtonColour(painter.ButtonColour());
    KorvaneTaskPanelItem item;
    item.form = form.get();
    // Added before the window is made, because MakeControlWindow writes the window's height into
    // this item.
    group.items.push_back(item);
    m_controls.push_back({&group, std::move(form), templateId});
    if (m_host && !MakeControlWindow(m_controls.back())) {
        // Takes back both entries made above; each is still the last in its list.
        group.items.pop_back();
        std::unique_ptr<utToolboxForm> refused = std::move(m_controls.back().form);
        m_controls.pop_back();
        DestroyForm(std::move(refused), true);
        return false;
    }
    if (m_host)
        m_host->Reposition();
    return true;
}

// Needs m_host to be set; both callers see to that.
bool KorvaneToolbox::MakeControlWindow(Control& control)
{
    auto& form = static_cast<utTaskPanelDlg&>(*control.form);
    int width = 0, height = 0;
    if (!m_host->CreateControlWindow(form, control.templateId, width, height))
        return false;
    for (KorvaneTaskPanelItem& item : control.group->items)
        if (item.form == &form)
            item.height = height;
    return true;
}

// A null host is only noted. With a real one, the forms that already have a window are left alone.
void KorvaneToolbox::SetHost(KorvaneTaskPanelHost* host)
{
    m_host = host;
    if (!host)
        return;
    // The toolbox may be filled before its widget exists (a pane's content comes after its first
    // show, and a command may show a form in a toolbox whose pane never showed): its controls and
    // its form get their windows now, and the form is brought into sight. One whose window cannot
    // be made stays without.
    bool made = false;
    // The call stands before "|| made" on purpose: the other way round, the first success would
    // keep the remaining controls from getting windows.
    for (Control& control : m_controls)
        if (!static_cast<utTaskPanelDlg&>(*control.form).HasWindow())
            made = MakeControlWindow(control) || made;
    bool formMade = false;
    if (auto* dialog = dynamic_cast<utTaskPanelDlg*>(m_form.get()); dialog && m_formGroup && !dialog->HasWindow()) {
        int width = 0, height = 0;
        if (host->CreateFormWindow(*dialog, m_formGroup->id, width, height)) {
            for (KorvaneTaskPanelItem& item : m_formGroup->items)
                if (item.form == m_form.get())
                    item.height = height;
            m_formWidth = width;
            formMade = true;
        }
    }
    // One layout serves all the windows just made, and it comes before the form is scrolled into
    // view.
    if (made || formMade)
        host->Reposition();
    if (formMade)
        host->EnsureVisible(*m_formGroup);
}

utTaskPanelDlg* KorvaneToolbox::GetControlForm(const KorvaneTaskPanelGroup& group) const
{
    for (const Control& control : m_controls)
        if (control.group == &group)
            return static_cast<utTaskPanelDlg*>(control.form.get());
    return nullptr;
}

void KorvaneToolbox::RemoveControlOf(const KorvaneTaskPanelGroup* group)
{
    auto it = std::find_if(m_controls.begin(), m_controls.end(),
                           [group](const Control& control) { return control.group == group; });
    if (it == m_controls.end())
        return;
    std::unique_ptr<utToolboxForm> form = std::move(it->form);
    // The entry is erased before the form is destroyed, so a nested call finds nothing left to
    // remove. The group's item still points at the form, which is why the callers drop the group
    // afterwards.
    m_controls.erase(it);
    DestroyForm(std::move(form), true);
}

void KorvaneToolbox::RemoveAllControls()
{
    // Ends because each call erases one entry, found by the group of the last one.
    while (!m_controls.empty())
        RemoveControlOf(m_controls.back().group);
}

void KorvaneToolbox::RemoveAll()
{
    TryRemoveForm();
    m_groups.clear();
    if (m_formGroup) {
        // The form stayed (busy): keep its group, drop the command groups.
        auto& groups = m_panel.Groups();
        // Runs backwards because RemoveGroup erases from this same vector: with three groups the
        // indexes are 2, 1, 0, and an erasure moves only those already visited.
        for (std::size_t i = groups.size(); i-- > 0;)
            if (groups[i].get() != m_formGroup)
                m_panel.RemoveGroup(groups[i].get());
    } else {
        m_panel.RemoveAllGroups();
    }
    if (m_host)
        m_host->Reposition();
}
