// The toolpath list: slots, notifications, adding and removing, order, visibility, names,
// tiling, copies, depth checks and the job stream.
#include "toolpaths/mcToolpathManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "components/cmJobDocument.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {
std::vector<mcToolpathMonitor*>& WaitingMonitors()
{
    static std::vector<mcToolpathMonitor*> waiting;
    return waiting;
}

bool SameTextNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

void InvalidateDrawing()
{
    if (cmJobDocument* document = GetActiveDocument())
        document->Invalidate2dView(true);
}

[[noreturn]] void ThrowBadList() { throw SerializeError("mcToolpathManager::Serialize - bad list"); }
} // namespace

// ---- monitors -------------------------------------------------------------------------------

mcToolpathMonitor::mcToolpathMonitor(mcToolpathManager* manager)
{
    if (manager)
        Attach(manager);
    else
        WaitingMonitors().push_back(this);
}

mcToolpathMonitor::~mcToolpathMonitor()
{
    // Not the virtual: a derived part is gone by now.
    if (m_manager) {
        mcToolpathManager* manager = std::exchange(m_manager, nullptr);
        manager->RemoveMonitor(this);
    }
    auto& waiting = WaitingMonitors();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), this), waiting.end());
}

bool mcToolpathMonitor::Attach(mcToolpathManager* manager)
{
    if (!manager)
        return false;
    m_manager = manager;
    manager->AddMonitor(this);
    return true;
}

bool mcToolpathMonitor::Detach()
{
    if (m_manager) {
        mcToolpathManager* manager = std::exchange(m_manager, nullptr);
        manager->RemoveMonitor(this);
    }
    return true;
}

void AttachWaitingToolpathMonitors(mcToolpathManager* manager)
{
    const std::vector<mcToolpathMonitor*> waiting = WaitingMonitors();
    for (mcToolpathMonitor* monitor : waiting)
        monitor->Attach(manager);
}

void DetachWaitingToolpathMonitors()
{
    const std::vector<mcToolpathMonitor*> waiting = WaitingMonitors();
    for (mcToolpathMonitor* monitor : waiting)
        monitor->Detach();
}

// ---- the manager ----------------------------------------------------------------------------

mcToolpathManager::mcToolpathManager() = default;

mcToolpathManager::~mcToolpathManager()
{
    for (mcToolpathMonitor* monitor : std::vector<mcToolpathMonitor*>(m_monitors))
        monitor->Detach();
    while (!m_toolpaths.empty()) {
        std::unique_ptr<mcToolpath> last = std::move(m_toolpaths.back());
        m_toolpaths.pop_back();
        k3dDisplayList::Get().Remove(last.get(), false);
    }
}

mcToolpathManager& mcToolpathManager::Get()
{
    static mcToolpathManager* manager = [] {
        auto* made = new mcToolpathManager; // lives to the end of the program
        InstallToolpathHooks(made->LookupHooks());
        return made;
    }();
    return *manager;
}

mcToolpathHooks mcToolpathManager::LookupHooks()
{
    mcToolpathHooks hooks = InstallToolpathHooks({});
    InstallToolpathHooks(hooks);
    hooks.findToolpath = [this](const GUID& id) -> mcIToolpath* { return FindToolpath(id); };
    return hooks;
}

template <class F> void mcToolpathManager::ForEachMonitor(F f)
{
    // A monitor may leave while others are told.
    const std::vector<mcToolpathMonitor*> monitors = m_monitors;
    for (mcToolpathMonitor* monitor : monitors)
        if (std::find(m_monitors.begin(), m_monitors.end(), monitor) != m_monitors.end())
            f(monitor);
}

void mcToolpathManager::AddMonitor(mcToolpathMonitor* monitor)
{
    if (monitor && std::find(m_monitors.begin(), m_monitors.end(), monitor) == m_monitors.end())
        m_monitors.push_back(monitor);
}

void mcToolpathManager::RemoveMonitor(mcToolpathMonitor* monitor)
{
    m_monitors.erase(std::remove(m_monitors.begin(), m_monitors.end(), monitor), m_monitors.end());
}

// -- queries

mcToolpathManager::List::iterator mcToolpathManager::Find(const mcToolpath* toolpath)
{
    return std::find_if(m_toolpaths.begin(), m_toolpaths.end(), [&](const auto& t) { return t.get() == toolpath; });
}

mcToolpath* mcToolpathManager::GetToolpath(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return std::next(m_toolpaths.begin(), index)->get();
}

mcToolpath* mcToolpathManager::FindToolpath(const GUID& id) const
{
    for (const auto& t : m_toolpaths)
        if (t->GetId() == id)
            return t.get();
    return nullptr;
}

int mcToolpathManager::IndexOf(const GUID& id) const
{
    int i = 0;
    for (const auto& t : m_toolpaths) {
        if (t->GetId() == id)
            return i;
        ++i;
    }
    return -1;
}

int mcToolpathManager::IndexOfToolpath(const mcToolpath* toolpath) const
{
    int i = 0;
    for (const auto& t : m_toolpaths) {
        if (t.get() == toolpath)
            return i;
        ++i;
    }
    return -1;
}

int mcToolpathManager::CountGroupMembers(const GUID& group) const
{
    return static_cast<int>(
        std::count_if(m_toolpaths.begin(), m_toolpaths.end(), [&](const auto& t) { return t->IsInGroup(group); }));
}

mcToolpath* mcToolpathManager::GetGroupMember(const GUID& group, int n) const
{
    for (const auto& t : m_toolpaths)
        if (t->IsInGroup(group) && n-- == 0)
            return t.get();
    return nullptr;
}

void mcToolpathManager::CollectGroup(const GUID& group, std::vector<mcToolpath*>& list) const
{
    for (const auto& t : m_toolpaths)
        if (t->IsInGroup(group) && std::find(list.begin(), list.end(), t.get()) == list.end())
            list.push_back(t.get());
}

mcToolpath* mcToolpathManager::FindGroupInsertPosition(const GUID& group) const
{
    for (const auto& t : m_toolpaths)
        if (t->IsInGroup(group))
            return t.get();
    return m_toolpaths.empty() ? nullptr : m_toolpaths.back().get();
}

mcToolpath* mcToolpathManager::FindGroupLastPosition(const GUID& group) const
{
    for (auto it = m_toolpaths.rbegin(); it != m_toolpaths.rend(); ++it)
        if ((*it)->IsInGroup(group))
            return it->get();
    return m_toolpaths.empty() ? nullptr : m_toolpaths.back().get();
}

int mcToolpathManager::CountVisible() const
{
    return static_cast<int>(
        std::count_if(m_toolpaths.begin(), m_toolpaths.end(), [](const auto& t) { return t->IsVisible(); }));
}

bool mcToolpathManager::NameExists(const std::string& name) const
{
    return std::any_of(m_toolpaths.begin(), m_toolpaths.end(),
                       [&](const auto& t) { return SameTextNoCase(t->GetName(), name); });
}

bool mcToolpathManager::HasDrillBankToolpath() const
{
    return std::any_of(m_toolpaths.begin(), m_toolpaths.end(),
                       [](const auto& t) { return t->GetTool() && t->GetTool()->IsDrillBank(); });
}

// -- slots and notifications

int mcToolpathManager::AllocateSlot()
{
    for (int i = 1; i < 256; ++i)
        if (!m_slots[i]) {
            m_slots[i] = 1;
            return i;
        }
    return 0;
}

void mcToolpathManager::FreeSlot(int number)
{
    if (number >= 1 && number <= 255)
        m_slots[number] = 0;
}

bool mcToolpathManager::ValidateSlotNumbers()
{
    uint8_t fresh[256] = {};
    bool consistent = true;
    for (const auto& t : m_toolpaths) {
        const int n = t->GetSlotNumber();
        if (fresh[n]) {
            consistent = false;
            break;
        }
        fresh[n] = 1;
    }
    if (consistent)
        consistent = std::equal(std::begin(fresh), std::end(fresh), std::begin(m_slots));
    if (consistent) {
        const int marked = static_cast<int>(std::count(m_slots + 1, m_slots + 256, uint8_t{1}));
        if (marked == GetCount() || GetCount() >= 255)
            return true;
    }
    RenumberSlots();
    return false;
}

void mcToolpathManager::RenumberSlots()
{
    std::fill(std::begin(m_slots), std::end(m_slots), uint8_t{0});
    std::vector<mcToolpath*> waiting;
    for (const auto& t : m_toolpaths) {
        const int n = t->GetSlotNumber();
        if (m_slots[n])
            waiting.push_back(t.get());
        else
            m_slots[n] = 1;
    }
    for (mcToolpath* t : waiting)
        t->SetSlotNumber(AllocateSlot());
}

void mcToolpathManager::NotifyAdded(mcToolpath* toolpath)
{
    ForEachMonitor([&](mcToolpathMonitor* m) { m->OnToolpathAdded(toolpath); });
}

void mcToolpathManager::NotifyRemoved(mcToolpath* toolpath)
{
    FreeSlot(toolpath->GetSlotNumber());
    ForEachMonitor([&](mcToolpathMonitor* m) { m->OnToolpathRemoved(toolpath); });
    toolpath->SetSlotNumber(0);
}

void mcToolpathManager::NotifyChanged(mcToolpath* toolpath)
{
    ForEachMonitor([&](mcToolpathMonitor* m) { m->OnToolpathChanged(toolpath); });
}

void mcToolpathManager::NotifyCurrentChanged(mcToolpath* toolpath)
{
    ForEachMonitor([&](mcToolpathMonitor* m) { m->OnCurrentChanged(toolpath); });
}

void mcToolpathManager::NotifyMoved(mcToolpath* toolpath, int from, int to)
{
    ForEachMonitor([&](mcToolpathMonitor* m) { m->OnToolpathMoved(toolpath, from, to); });
}

void mcToolpathManager::NotifyToolpathsChanged()
{
    ForEachMonitor([](mcToolpathMonitor* m) { m->OnToolpathsChanged(); });
    ValidateSlotNumbers();
}

void mcToolpathManager::NotifyListChanged() { NotifyToolpathsChanged(); }

void mcToolpathManager::Delete(std::unique_ptr<mcToolpath> toolpath)
{
    if (toolpath)
        k3dDisplayList::Get().Remove(toolpath.get(), false);
}

// -- current

void mcToolpathManager::SetCurrent(int index, bool select)
{
    mcToolpath* toolpath = GetToolpath(index);
    if (!toolpath)
        return;
    m_current = index;
    NotifyCurrentChanged(toolpath);
    if (select && toolpath->GetEntityGroup()) {
        mcIToolpathDocument* document = GetActiveToolpathDocument();
        if (!document)
            return;
        document->SelectGroup(toolpath->GetEntityGroup());
        document->ActivateSelectTool();
    }
}

void mcToolpathManager::SetCurrentToolpath(const mcToolpath* toolpath, bool select)
{
    const int index = IndexOfToolpath(toolpath);
    if (index >= 0)
        SetCurrent(index, select);
}

// -- adding

bool mcToolpathManager::InsertAfter(std::unique_ptr<mcToolpath> toolpath, const mcToolpath* after)
{
    if (!toolpath || FindToolpath(toolpath->GetId()))
        return false;
    toolpath->SetSlotNumber(AllocateSlot());
    auto at = m_toolpaths.begin();
    if (after) {
        at = Find(after);
        if (at != m_toolpaths.end())
            ++at;
    }
    mcToolpath* added = toolpath.get();
    at = m_toolpaths.insert(at, std::move(toolpath));
    m_current = static_cast<int>(std::distance(m_toolpaths.begin(), at));
    k3dDisplayList::Get().Add(added, true, false);
    NotifyAdded(added);
    NotifyListChanged();
    SetActiveDocumentModified();
    return true;
}

bool mcToolpathManager::Add(std::unique_ptr<mcToolpath> toolpath)
{
    const mcToolpath* last = m_toolpaths.empty() ? nullptr : m_toolpaths.back().get();
    return InsertAfter(std::move(toolpath), last);
}

bool mcToolpathManager::AddOrReplace(std::unique_ptr<mcToolpath> toolpath, bool group)
{
    if (!toolpath)
        return false;
    const GUID groupId = toolpath->GetGroupId();
    const bool inGroup = group && !groupId.IsNull();
    mcToolpath* added = toolpath.get();
    mcToolpath* old = FindToolpath(toolpath->GetId());
    if (!old) {
        const mcToolpath* after = inGroup ? FindGroupInsertPosition(groupId) : nullptr;
        const bool inserted = InsertAfter(std::move(toolpath), after);
        if (inserted && inGroup)
            RemoveGroupMembers(groupId, added, true);
        return inserted;
    }
    auto at = Find(old);
    FreeSlot(old->GetSlotNumber());
    old->SetSlotNumber(0);
    toolpath->SetSlotNumber(AllocateSlot());
    toolpath->SetUseSimulationColour(old->GetUseSimulationColour());
    toolpath->SetSimulationColour(old->GetSimulationColour());
    Delete(std::exchange(*at, std::move(toolpath)));
    m_current = static_cast<int>(std::distance(m_toolpaths.begin(), at));
    if (inGroup)
        RemoveGroupMembers(groupId, added, false);
    k3dDisplayList::Get().Add(added, true, false);
    NotifyChanged(added);
    NotifyCurrentChanged(added);
    NotifyListChanged();
    SetActiveDocumentModified();
    return true;
}

// -- removing

void mcToolpathManager::RemoveGroupMembers(const GUID& group, const mcToolpath* keep, bool colour)
{
    mcToolpath* kept = nullptr;
    if (keep) {
        auto at = Find(keep);
        kept = at == m_toolpaths.end() ? nullptr : at->get();
    }
    int index = 0;
    for (auto it = m_toolpaths.begin(); it != m_toolpaths.end();) {
        mcToolpath* t = it->get();
        if (!t->IsInGroup(group) || t == keep) {
            ++it;
            ++index;
            continue;
        }
        if (colour && kept) {
            kept->SetSimulationColour(t->GetSimulationColour());
            kept->SetUseSimulationColour(t->GetUseSimulationColour());
        }
        std::unique_ptr<mcToolpath> member = std::move(*it);
        it = m_toolpaths.erase(it);
        NotifyRemoved(member.get());
        Delete(std::move(member));
        if (index < m_current)
            --m_current;
    }
    if (m_current >= GetCount())
        m_current = GetCount() - 1;
    SetActiveDocumentModified();
    NotifyListChanged();
}

bool mcToolpathManager::Remove(const GUID& id)
{
    const int index = IndexOf(id);
    if (index < 0)
        return false;
    RemoveAt(index);
    return true;
}

void mcToolpathManager::RemoveAt(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    auto at = std::next(m_toolpaths.begin(), index);
    std::unique_ptr<mcToolpath> removed = std::move(*at);
    m_toolpaths.erase(at);
    NotifyRemoved(removed.get());
    Delete(std::move(removed));
    if (m_current >= GetCount())
        m_current = GetCount() - 1;
    NotifyCurrentChanged(GetToolpath(m_current));
    SetActiveDocumentModified();
    NotifyListChanged();
}

void mcToolpathManager::RemoveAll()
{
    m_current = 0;
    while (!m_toolpaths.empty()) {
        std::unique_ptr<mcToolpath> last = std::move(m_toolpaths.back());
        m_toolpaths.pop_back();
        NotifyRemoved(last.get());
        Delete(std::move(last));
    }
    NotifyToolpathsChanged();
    // A form left open would edit toolpaths that are gone.
    if (GetMainWindow())
        RemoveToolpathToolboxForm();
}

// -- order

bool mcToolpathManager::MoveToolpath(mcToolpath* toolpath, int newIndex)
{
    const int from = IndexOfToolpath(toolpath);
    if (from < 0 || newIndex < 0 || newIndex >= GetCount() || newIndex == from)
        return false;
    auto at = std::next(m_toolpaths.begin(), from);
    std::unique_ptr<mcToolpath> moving = std::move(*at);
    m_toolpaths.erase(at);
    m_toolpaths.insert(std::next(m_toolpaths.begin(), newIndex), std::move(moving));
    NotifyMoved(toolpath, from, newIndex);
    SetCurrent(newIndex, true);
    return true;
}

bool mcToolpathManager::MoveCurrentUp()
{
    if (GetCount() < 2 || m_current <= 0 || m_current >= GetCount())
        return false;
    auto at = std::next(m_toolpaths.begin(), m_current);
    std::iter_swap(at, std::prev(at));
    mcToolpath* moved = std::prev(at)->get();
    --m_current;
    SetActiveDocumentModified();
    NotifyMoved(moved, m_current + 1, m_current);
    NotifyListChanged();
    return true;
}

bool mcToolpathManager::MoveCurrentDown()
{
    if (GetCount() < 2 || m_current < 0 || m_current >= GetCount() - 1)
        return false;
    auto at = std::next(m_toolpaths.begin(), m_current);
    std::iter_swap(at, std::next(at));
    mcToolpath* moved = std::next(at)->get();
    ++m_current;
    SetActiveDocumentModified();
    NotifyMoved(moved, m_current - 1, m_current);
    NotifyListChanged();
    return true;
}

// -- properties

void mcToolpathManager::SetToolpathNotes(const GUID& id, const std::string& notes)
{
    if (mcToolpath* t = FindToolpath(id)) {
        t->SetNotes(notes);
        NotifyChanged(t);
    }
}

void mcToolpathManager::SetToolpathName(const GUID& id, const std::string& name)
{
    if (mcToolpath* t = FindToolpath(id)) {
        t->SetName(name);
        if (!name.empty() && t->HasParameter("mcBaseToolpathName", utParameter::String))
            t->SetString("mcBaseToolpathName", name);
        NotifyChanged(t);
    }
}

void mcToolpathManager::SetToolpathUseSimulationColour(const GUID& id, bool use)
{
    if (mcToolpath* t = FindToolpath(id)) {
        t->SetUseSimulationColour(use);
        NotifyChanged(t);
    }
}

void mcToolpathManager::SetToolpathSimulationColour(const GUID& id, uint32_t rgb)
{
    if (mcToolpath* t = FindToolpath(id)) {
        t->SetSimulationColour(rgb);
        NotifyChanged(t);
    }
}

// -- visibility

void mcToolpathManager::SetVisible(mcToolpath* toolpath, bool visible, bool update)
{
    if (!toolpath || toolpath->IsVisible() == visible)
        return;
    toolpath->k3dDrawable::SetVisible(visible, update);
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (update && document && document->FindToolpathPreview(toolpath->GetId()))
        InvalidateDrawing();
    NotifyChanged(toolpath);
}

void mcToolpathManager::SetVisibleAt(int index, bool visible, bool update)
{
    SetVisible(GetToolpath(index), visible, update);
}

void mcToolpathManager::SetToolpathVisible(const GUID& id, bool visible, bool update)
{
    SetVisible(FindToolpath(id), visible, update);
}

void mcToolpathManager::HideAll()
{
    bool any = false;
    for (const auto& t : m_toolpaths)
        if (t->IsVisible()) {
            t->k3dDrawable::SetVisible(false, false);
            NotifyChanged(t.get());
            any = true;
        }
    if (!any)
        return;
    k3dDisplayList::Get().RedrawAll();
    NotifyToolpathsChanged();
    if (!PumpWaitingMessages())
        return;
    InvalidateDrawing();
}

void mcToolpathManager::SetAllVisible(bool visible, bool update, int exceptIndex)
{
    bool previewShown = false;
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    for (const auto& t : m_toolpaths) {
        if (t->IsVisible() == visible)
            continue;
        t->k3dDrawable::SetVisible(visible, false);
        NotifyChanged(t.get());
        if (update && document && document->FindToolpathPreview(t->GetId()))
            previewShown = true;
    }
    if (mcToolpath* except = GetToolpath(exceptIndex); except && except->IsVisible() == visible) {
        except->k3dDrawable::SetVisible(!visible, false);
        NotifyChanged(except);
    }
    if (update) {
        k3dDisplayList::Get().RedrawAll();
        if (previewShown)
            InvalidateDrawing();
    }
    NotifyToolpathsChanged();
}

void mcToolpathManager::InvalidateAllBounds()
{
    for (const auto& t : m_toolpaths)
        t->InvalidateBounds();
}

// -- names

void mcToolpathManager::MakeUniqueName(mcToolpath* toolpath)
{
    if (!toolpath)
        return;
    const std::string name = toolpath->GetName();
    std::string base = name;
    int n = 0;
    if (!name.empty() && name.back() == ']') {
        const size_t close = name.size() - 1;
        size_t digits = close;
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        if (digits < close && digits > 0 && name[digits - 1] == '[') {
            n = std::atoi(name.substr(digits, close - digits).c_str());
            base = name.substr(0, digits - 1);
            // Only the blank that "%s [%d]" put there goes: "Profile[3]" keeps its last letter.
            if (!base.empty() && base.back() == ' ')
                base.pop_back();
            while (!base.empty() && std::isspace(static_cast<unsigned char>(base.back())))
                base.pop_back();
        }
    }
    for (int k = 1; k <= 100; ++k) {
        char number[16];
        std::snprintf(number, sizeof number, " [%d]", n + k);
        const std::string candidate = base + number;
        if (NameExists(candidate))
            continue;
        toolpath->SetName(candidate);
        if (toolpath->HasParameter("mcBaseToolpathName", utParameter::String))
            toolpath->SetString("mcBaseToolpathName", candidate);
        return;
    }
}

// -- tiling

mcDicedPanelManager* mcToolpathManager::GetDicedPanelManager(bool create)
{
    if (!m_tiling && create) {
        const mcMaterialBlock* block = GetJobMaterialBlock();
        const double width = block ? block->GetWidth() : 0.0;
        const double height = block ? block->GetHeight() : 0.0;
        m_tiling = std::make_unique<mcDicedPanelManager>(width, height, mcDicedPanelManager::Panels, mcDicedBorders());
    }
    return m_tiling.get();
}

void mcToolpathManager::ResetDicedPanelManager()
{
    if (GetWorkingCount() <= 0)
        m_tiling.reset();
}

// -- simulation and copies

bool mcToolpathManager::SimulateToolpath(int index, cmMeshModel* target, k3dIGraphicsView* view, int flags)
{
    mcToolpath* toolpath = GetToolpath(index);
    if (!toolpath)
        return false;
    if (!toolpath->HasParameter("_SimulationMinZ", utParameter::Double))
        return toolpath->Simulate(target, view, nullptr, nullptr, flags);
    const double minZ = toolpath->GetDouble("_SimulationMinZ", 0.0, false);
    std::unique_ptr<SerialObject> copy = DuplicateToolpath(toolpath);
    auto* limited = dynamic_cast<mcToolpath*>(copy.get());
    if (!limited)
        return false;
    limited->LimitDepth(minZ);
    // The copy's own answer: a simulation that failed is not reported as done.
    return limited->Simulate(target, view, nullptr, nullptr, flags);
}

std::unique_ptr<SerialObject> mcToolpathManager::DuplicateToolpath(const SerialObject* object)
{
    if (!object)
        return nullptr;
    try {
        // The original lives unchanged until the copy is read, so its move buffer is read straight
        // from its own memory into the copy's.
        LendingMemoryStream file(4096);
        {
            Archive store(file, Archive::Store);
            store.WriteObject(object);
        }
        file.Rewind();
        Archive load(file, Archive::Load);
        return std::unique_ptr<SerialObject>(load.ReadObject(object->GetRuntimeClass()));
    } catch (const std::exception&) {
        return nullptr;
    }
}

// -- depth check

void mcToolpathManager::CheckDepthsAgainstMaterial(bool notice)
{
    if (notice && !m_toolpaths.empty()) {
        ShowMessageId(237);
        return;
    }
    if (GetRotaryWrapState().IsActive() || m_toolpaths.empty())
        return;
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block || block->GetBox().isUnset())
        return;
    const geBox3& material = block->GetBox();
    const std::string units = GetUnitsName();
    std::string lines;
    for (const auto& t : m_toolpaths) {
        const geBox3& bounds = t->GetBounds();
        if (bounds.isUnset() || bounds.min.z - material.min.z >= -0.001)
            continue;
        const std::string depth = FormatDouble(material.max.z - bounds.min.z, 0, 3, 3);
        lines += mcFormatText(LoadStringId(239), {t->GetName(), depth, units}) + "\n";
    }
    if (lines.empty())
        return;
    const std::string thickness = FormatDouble(material.max.z - material.min.z, 0, 3, 3);
    ShowMessage(mcFormatText(LoadStringId(238), {thickness, units}) + lines + LoadStringId(240));
}

// -- persistence

bool mcToolpathManager::KeepWithout3dData(const mcToolpath& toolpath)
{
    auto& object = const_cast<mcToolpath&>(toolpath);
    const std::string_view form = object.GetString("EditingDialog", "", false);
    return form != "uiRoughMachineForm" && form != "uiFinishMachineForm";
}

void mcToolpathManager::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        std::vector<const mcToolpath*> kept;
        int32_t current = 0;
        int index = 0;
        for (const auto& t : m_toolpaths) {
            if (!m_saveFilter || m_saveFilter(*t)) {
                if (index == m_current)
                    current = static_cast<int32_t>(kept.size());
                kept.push_back(t.get());
            }
            ++index;
        }
        if (!m_saveFilter)
            current = m_current;
        ar << ArchiveVersion << static_cast<int32_t>(kept.size());
        for (const mcToolpath* t : kept) {
            StepFileProgress();
            ar.WriteObject(t);
        }
        ar << current;
        ar.Write(m_slots, sizeof m_slots);
        ar.WriteObject(m_tiling.get());
        return;
    }

    // Everything is read before the list changes, so a refused stream leaves the job as it was.
    int32_t version = 0, count = 0;
    ar >> version;
    if (version < 0 || version > ArchiveVersion)
        ThrowWrongVersion("mcToolpathManager::Serialize");
    ar >> count;
    if (count < 0)
        ThrowBadList();
    std::vector<std::unique_ptr<mcToolpath>> read;
    for (int32_t i = 0; i < count; ++i) {
        StepFileProgress();
        SerialObject* object = ar.ReadObject(mcToolpath::ThisClass());
        if (!object || !ar.LastReadWasNew())
            ThrowBadList();
        read.emplace_back(static_cast<mcToolpath*>(object));
    }
    int32_t current = 0;
    ar >> current;
    uint8_t slots[256];
    if (version >= 2)
        ar.Read(slots, sizeof slots);
    std::unique_ptr<mcDicedPanelManager> tiling;
    if (version >= 3) {
        SerialObject* object = ar.ReadObject(mcDicedPanelManager::ThisClass());
        if (object && !ar.LastReadWasNew())
            ThrowBadList();
        tiling.reset(static_cast<mcDicedPanelManager*>(object));
    }

    for (auto& t : read)
        Add(std::move(t)); // a toolpath already listed is dropped
    m_current = current;
    if (version >= 2)
        std::copy(std::begin(slots), std::end(slots), std::begin(m_slots));
    if (version >= 3)
        m_tiling = std::move(tiling);
}
