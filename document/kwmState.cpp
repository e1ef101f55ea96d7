// Window states and the program's list of them in the profile, and the job's window layout.
#include "document/kwmState.h"

#include <algorithm>

#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/settings/utProfile.h"
#include "platform/Text.h"

namespace {

constexpr std::string_view kScreenLayoutValue = "ScreenLayout";
constexpr std::string_view kCountValue = "WindowInfoCount";

std::string EntryValueName(size_t index) { return "WindowInfo" + std::to_string(index); }

} // namespace

// -- kwmState

bool kwmState::Write(std::string_view section, std::string_view valueName) const
{
    if (section.empty() || valueName.empty())
        return false;
    std::string text = "1|" + name + "|";
    for (bool flag : {visible, placed, maximised})
        text += flag ? "1|" : "0|";
    text += FormatScreenRect(rect);
    return ProfileSetString(section, valueName, text);
}

std::unique_ptr<kwmState> kwmState::Read(std::string_view section, std::string_view valueName)
{
    const std::string text = ProfileGetString(section, valueName, "");
    if (text.empty())
        return nullptr;
    // Format, name, three flags, the rectangle, and the empty field after the last '|'.
    const std::vector<std::string_view> fields = SplitLayoutFields(text);
    int format = -1;
    if (fields.size() < 6 || !ParseLayoutInt(fields[0], format) || (format != 0 && format != 1) || fields[1].empty())
        return nullptr;
    auto state = std::make_unique<kwmState>(std::string(fields[1]));
    bool* flags[] = {&state->visible, &state->placed, &state->maximised};
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        if (!ParseLayoutInt(fields[2 + i], value))
            return nullptr;
        *flags[i] = value != 0;
    }
    if (!ParseScreenRect(fields[5], state->rect))
        return nullptr;
    return state;
}

// -- kwmStateList

kwmStateList::kwmStateList() = default;

void kwmStateList::Reset()
{
    m_entries.clear();
    m_layout = std::make_unique<k3dScreenLayout>();
    m_layout->Capture();
    m_differentScreen = false;
}

kwmState* kwmStateList::FindOrAdd(std::string_view name, bool add)
{
    if (name.empty())
        return nullptr;
    for (const std::unique_ptr<kwmState>& entry : m_entries)
        if (EqualsNoCase(entry->name, name))
            return entry.get();
    if (!add)
        return nullptr;
    m_entries.push_back(std::make_unique<kwmState>(std::string(name)));
    return m_entries.back().get();
}

void kwmStateList::Set(const kwmState& state)
{
    if (kwmState* entry = FindOrAdd(state.name, true))
        entry->CopyFrom(state);
}

bool kwmStateList::Save(std::string_view section)
{
    // Entries without the arrangement they belong to could never be loaded again.
    if (section.empty() || !m_layout || !m_layout->SaveToProfile(section, kScreenLayoutValue))
        return false;
    ProfileSetInt(section, kCountValue, static_cast<int>(m_entries.size()));
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i]->Write(section, EntryValueName(i)))
            return false;
    return true;
}

bool kwmStateList::Load(std::string_view section)
{
    if (section.empty() || !m_layout)
        return false;
    k3dScreenLayout stored;
    if (!stored.LoadFromProfile(section, kScreenLayoutValue))
        return false;
    if (!stored.IsSame(*m_layout)) {
        m_differentScreen = true;
        return false;
    }
    const int count = ProfileGetInt(section, kCountValue, 0);
    std::vector<std::unique_ptr<kwmState>> read;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<kwmState> state = kwmState::Read(section, EntryValueName(i));
        if (!state)
            return false;
        read.push_back(std::move(state));
    }
    m_entries = std::move(read);
    return true;
}

kwmStateList& GetWindowStateList()
{
    static kwmStateList list;
    return list;
}

// -- The job's layout

void SaveWindowLayoutOfJob()
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!document || IsJobSetupOpen() || !document->GetSavePaneLayout())
        return;
    GetAppShell().SavePaneLayout();
    document->SaveWindowLayout();
    GetWindowStateList().Save(kwmStateList::kJobSection);
}

void RestoreWindowLayout()
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!document)
        return;
    IKorvaneAppShell& shell = GetAppShell();
    if (GetWindowStateList().Load(kwmStateList::kJobSection)) {
        shell.LoadPaneLayout();
        document->RestoreWindowLayout();
        if (kcICadView* view = document->GetCadView())
            view->OnLayoutRestored();
        return;
    }
    if (KorvaneAppToolbox* toolbox = shell.GetToolbox(IKorvaneAppShell::Toolbox::Drawing))
        toolbox->RemoveForm();
    shell.ShowDrawingToolbox(true, false);
}
